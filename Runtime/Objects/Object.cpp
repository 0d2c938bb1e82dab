#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/NewObjectEntry.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RuntimeIDCounter.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"

namespace {
constexpr int32_t kFirstRuntimeCounter = -10;
}  // namespace

namespace object_registry_detail {
ShardedInstanceIDMap* gInstanceIDMap = nullptr;
constinit RuntimeIDCounter gRuntimeInstanceIDCounter{kFirstRuntimeCounter};
constinit thread_local int tRegistryDepth = 0;
}  // namespace object_registry_detail

using object_registry_detail::gInstanceIDMap;
using object_registry_detail::gRuntimeInstanceIDCounter;
using object_registry_detail::NextRuntimeInstanceID;
using object_registry_detail::tRegistryDepth;

namespace {

constexpr int32_t kReservedRuntimeCounter = -10000;

ObjectRegistryLock* gObjectRegistryLock = nullptr;
MemoryPool* gEventNodePool = nullptr;
bool gImmediateDestroyForbidden = false;

PersistentManagerHooks gPersistentManagerHooks = {};
ScriptingObjectHooks gScriptingObjectHooks = {};

// One step on the map in the ID's shard (through its bias or under its lock), or under the registry
// lock this thread holds. A shard held by a taker of the registry lock (which may keep it for a whole
// batch) is not spun on: the step sleeps on the taker's mutex until it lets go, then tries again.
// Forced inline, as are the steps given it: the ID is hashed once, for its shard and its bucket both.
#define ORVEX_SHARD_STEP __attribute__((always_inline))
template <class Step>
ORVEX_SHARD_STEP inline auto WithShardOfHash(uint32_t hash, Step step) {
  ShardedInstanceIDMap::Shard& shard = gInstanceIDMap->ShardOfHash(hash);
  if (tRegistryDepth > 0) return step(shard.map);
  return ShardedInstanceIDMap::StepOn(
      shard,
      [](AllocatorLock& lock) {
        while (!lock.LockUnless([] { return gObjectRegistryLock->IsHeldByAnotherThread(); }))
          gObjectRegistryLock->WaitForHolder();
      },
      step);
}
template <class Step>
ORVEX_SHARD_STEP inline auto WithShardOf(int32_t instanceID, Step step) {
  return WithShardOfHash(InstanceIDMap::Hash(instanceID), step);
}

Object* LookupUnderLock(int32_t instanceID) {
  return WithShardOf(instanceID, [instanceID](InstanceIDMap& map) ORVEX_SHARD_STEP { return map.Lookup(instanceID); });
}

// A rebuild of the shard that the insertion causes leaves the array it replaced for freeing after the
// shard's lock is released, so other threads do not wait on the shard while the allocator takes it back.
// The ID is the object's and the hash the ID's, passed by a caller that knows them: a producer that
// fetched the ID's bucket ahead hashed it before the object's construction, which the compiler cannot
// see through, so it would hash it again here.
ORVEX_SHARD_STEP inline void InsertUnderShardLock(Object* object, int32_t instanceID, uint32_t hash) {
  void* retired = nullptr;
  WithShardOfHash(hash, [&](InstanceIDMap& map) ORVEX_SHARD_STEP { return map.Insert(instanceID, hash, object, retired); });
  InstanceIDMap::FreeRetired(retired);
}
ORVEX_SHARD_STEP inline void InsertUnderShardLock(Object* object, int32_t instanceID) {
  InsertUnderShardLock(object, instanceID, InstanceIDMap::Hash(instanceID));
}

void* ResolveForAsyncOperation(int instanceID) { return PPtr<Object>(instanceID).Resolve(); }

Object* CastIfDerived(Object* object, int classID) {
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), classID) ? object : nullptr;
}

template <class Collect>
void CollectObjectsOfType(int classID, Collect collect) {
  ObjectRegistryLock::AutoLock lock(*gObjectRegistryLock);
  for (ShardedInstanceIDMap::Iterator it = gInstanceIDMap->Begin(); it != gInstanceIDMap->End(); ++it) {
    Object* object = it->second;
    if (object != nullptr && IsDerivedFrom(object->GetCachedClassID(), classID)) collect(object);
  }
}

}  // namespace

// Hooks.

void SetPersistentManagerHooks(const PersistentManagerHooks& hooks) { gPersistentManagerHooks = hooks; }
const PersistentManagerHooks& GetPersistentManagerHooks() { return gPersistentManagerHooks; }
void SetScriptingObjectHooks(const ScriptingObjectHooks& hooks) { gScriptingObjectHooks = hooks; }
const ScriptingObjectHooks& GetScriptingObjectHooks() { return gScriptingObjectHooks; }

// Static set-up.

void InitializeObjectModel(void*) {
  gObjectRegistryLock = NewObjectWithLabel<ObjectRegistryLock>(kMemBaseObject, __FILE__, __LINE__);
  gInstanceIDMap = NewObjectWithLabel<ShardedInstanceIDMap>(kMemBaseObject, __FILE__, __LINE__);
  CreateClassRegistryContainers();
  SetInstanceIDResolver(&ResolveForAsyncOperation);
}

void CleanupObjectModel(void*) {
  // Objects still alive are left alone: their memory belongs to allocators that are going away.
  SetInstanceIDResolver(nullptr);
  DestroyClassRegistryContainers();
  DeleteObjectWithLabel(gInstanceIDMap, kMemBaseObject);
  gInstanceIDMap = nullptr;
  DeleteObjectWithLabel(gObjectRegistryLock, kMemBaseObject);
  gObjectRegistryLock = nullptr;
}

void CreateEventNodePool(void*) {
  static_assert(sizeof(ObjectEventNode) == 24 || sizeof(void*) != 8);
  gEventNodePool = NewObjectWithLabel<MemoryPool>(kMemManager, __FILE__, __LINE__, false, "EventManager",
                                                  static_cast<int>(sizeof(ObjectEventNode)), 4096, kMemPoolAlloc, 16);
}

void DestroyEventNodePool(void*) {
  DeleteObjectWithLabel(gEventNodePool, kMemManager);
  gEventNodePool = nullptr;
}

MemoryPool* GetEventNodePool() { return gEventNodePool; }

ObjectRegistryLock& GetObjectRegistryLock() {
  assert(gObjectRegistryLock != nullptr && "the object model's static initialiser has not run");
  return *gObjectRegistryLock;
}
void LockObjectRegistry() { GetObjectRegistryLock().Lock(); }
void UnlockObjectRegistry() { GetObjectRegistryLock().Unlock(); }

// The registry lock.

// Takers queue on the mutex first, so at most one of them collects shards at a time and the others
// sleep; the shards are taken in order, each once its single step in flight is done.
void ObjectRegistryLock::Lock() {
  if (tRegistryDepth++ > 0) return;
  m_Takers.Lock();
  m_Held.store(true, std::memory_order_relaxed);
  gInstanceIDMap->LockAllShards();
}

bool ObjectRegistryLock::TryLock() {
  if (tRegistryDepth > 0) {
    ++tRegistryDepth;
    return true;
  }
  if (!m_Takers.TryLock()) return false;
  m_Held.store(true, std::memory_order_relaxed);
  gInstanceIDMap->LockAllShards();
  tRegistryDepth = 1;
  return true;
}

void ObjectRegistryLock::Unlock() {
  assert(tRegistryDepth > 0 && "the registry lock is released by a thread that does not hold it");
  if (--tRegistryDepth > 0) return;
  gInstanceIDMap->UnlockAllShards();
  m_Held.store(false, std::memory_order_relaxed);
  m_Takers.Unlock();
}

bool ObjectRegistryLock::IsHeldByCurrentThread() const { return tRegistryDepth > 0; }

// Only a hint for the single steps, which never rely on it: the shards' locks order every access.
bool ObjectRegistryLock::IsHeldByAnotherThread() const {
  return tRegistryDepth == 0 && m_Held.load(std::memory_order_relaxed);
}

void ObjectRegistryLock::WaitForHolder() {
  m_Takers.Lock();
  m_Takers.Unlock();
}


// Object.

// The entry hint lives in the flag's padding: objects stay their size.
static_assert(sizeof(void*) != 8 || sizeof(Object) == 40);

Object::~Object() = default;

int Object::GetSuperClassID(int classID) {
  const ClassRecord* record = FindClassRecord(classID);
  return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

const char* Object::GetClassName() const { return ClassIDToName(GetCachedClassID()); }

void Object::SetHideFlags(int flags) {
  m_Flags = (m_Flags & ~kHideFlagsMask) | ((static_cast<uint32_t>(flags) << kHideFlagsShift) & kHideFlagsMask);
}

void Object::SetInstanceIDAndClassBits(int32_t instanceID) {
  m_InstanceID = instanceID;
  WriteClassBits();
}

void Object::WriteClassBits() {
  m_Flags = (m_Flags & ~kClassIDMask) | (static_cast<uint32_t>(GetClassID()) << kClassIDShift);
}

void Object::AllocateInstanceID() {
  // Nobody can reach the object before it is in the map, so its ID and class bits are written before
  // its shard is taken: every thread producing objects waits for the map insertion only.
  WriteClassBits();
  m_InstanceID = NextRuntimeInstanceID();
  RegisterInstanceID();
}

void Object::RegisterInstanceID() {
  const uint32_t hash = InstanceIDMap::Hash(m_InstanceID);
  KeepEntryHint(hash);
  InsertUnderShardLock(this, m_InstanceID, hash);
}

void Object::SetClassIDAndRegister() {
  assert(tRegistryDepth > 0 && "entering an object without the shard's lock needs the registry lock");
  SetInstanceIDAndClassBits(m_InstanceID);
  KeepEntryHint(InstanceIDMap::Hash(m_InstanceID));
  GetInstanceIDMap().Insert(this);
}

// Where the entry was made when the object kept it, else (an object never entered, or entered under
// another ID, or in a shard with more buckets than the hint tells apart) by the ID's hash: only the
// ID's own shard and bucket hold its entry, so the first look never erases another object's.
namespace {
ORVEX_SHARD_STEP inline bool EraseProbingFrom(uint32_t start, int32_t instanceID, const Object* object) {
  return WithShardOfHash(start, [start, instanceID, object](InstanceIDMap& map) ORVEX_SHARD_STEP {
    return map.EraseProbingFrom(start, instanceID, object);
  });
}
// Out of the first look's way: it is rare, and inline it would make every erasure keep more registers.
__attribute__((noinline, cold)) void EraseByHash(int32_t instanceID, const Object* object) {
  EraseProbingFrom(InstanceIDMap::Hash(instanceID), instanceID, object);
}
}  // namespace

ORVEX_SHARD_STEP inline void Object::EraseEntry() {
  if (!EraseProbingFrom(EntryHint(), m_InstanceID, this)) [[unlikely]]
    EraseByHash(m_InstanceID, this);
}

__attribute__((noinline)) void Object::EraseEntryOutOfLine() { EraseEntry(); }

// Where the hint says, in a step that calls nothing; a miss or a step that cannot be made so leaves
// the erasure to EraseEntry, out of line.
ORVEX_SHARD_STEP inline void Object::EraseEntryCallingOutOnlyToFallBack() {
  // The hint's low bits are the home bucket's (EntryHint), its top byte picks the shard.
  const uint32_t start = m_EntryHashLow;
  const int32_t instanceID = m_InstanceID;
  if (tRegistryDepth == 0 &&
      ShardedInstanceIDMap::TryStepWithoutCalls(gInstanceIDMap->ShardOfHashTop(m_EntryHashTop), [&](InstanceIDMap& map) ORVEX_SHARD_STEP {
        return map.EraseProbingFrom(start, instanceID, this);
      })) [[likely]]
    return;
  EraseEntryOutOfLine();
}

void Object::SetCachedScriptingObject(void* managedObject) {
  if (managedObject != nullptr) {
    // The binding code only gives a wrapper to objects without one; a second would leak the first handle.
    assert(m_CachedScriptingObject == nullptr);
    m_GCHandle = gScriptingObjectHooks.gcHandleNew != nullptr ? gScriptingObjectHooks.gcHandleNew(managedObject) : 0;
    __atomic_store_n(&m_CachedScriptingObject, managedObject, __ATOMIC_RELEASE);
    return;
  }
  if (m_CachedScriptingObject == nullptr) return;
  if (gScriptingObjectHooks.setCachedPtr != nullptr) gScriptingObjectHooks.setCachedPtr(m_CachedScriptingObject, nullptr);
  if (m_GCHandle != 0 && gScriptingObjectHooks.gcHandleFree != nullptr) gScriptingObjectHooks.gcHandleFree(m_GCHandle);
  m_GCHandle = 0;
  __atomic_store_n(&m_CachedScriptingObject, nullptr, __ATOMIC_RELEASE);
}

namespace {
std::atomic<uint32_t> gObjectStructureVersion{0};
}  // namespace

const std::atomic<uint32_t>& ObjectStructureVersion() { return gObjectStructureVersion; }
void BumpObjectStructureVersion() { gObjectStructureVersion.fetch_add(1, std::memory_order_relaxed); }

namespace {
// Only game objects and components are what structure caches hold; the many other objects made and
// destroyed (on any thread) leave the shared count alone. Before the registry knows its classes every
// destruction moves it.
__attribute__((always_inline)) inline void BumpStructureVersionFor(int classID) {
  if (!IsOutsideHierarchyClass(classID)) BumpObjectStructureVersion();
}
}  // namespace

void Object::PrepareDestroy() {
  BumpStructureVersionFor(GetCachedClassID());
  assert((tRegistryDepth > 0 || !DestroyNeedsRegistryLock()) && "these destruction steps run under the registry lock");
  if (m_EventList != nullptr) {
    InvokeEvent(kObjectEventDestroy);
    for (ObjectEventNode* node = m_EventList; node != nullptr;) {
      ObjectEventNode* next = node->next;
      gEventNodePool->Deallocate(node);
      node = next;
    }
    m_EventList = nullptr;
  }
  EraseEntry();
  // Object's own step does nothing: a class that keeps it is not called.
  if ((m_DestroyTraits & kReleasesNothing) == 0) ReleaseBeforeDestroy();
  m_InstanceID = 0;
  if (m_CachedScriptingObject != nullptr) {
    if (gScriptingObjectHooks.setInstanceID != nullptr) gScriptingObjectHooks.setInstanceID(m_CachedScriptingObject, 0);
    SetCachedScriptingObject(nullptr);
  }
}

void Object::PrepareDestroyEntryOnly() {
  // The factory's trait spares the registry's bit for the common objects.
  if ((m_DestroyTraits & kOutsideHierarchy) == 0) BumpStructureVersionFor(GetCachedClassID());
  EraseEntryCallingOutOnlyToFallBack();
  m_InstanceID = 0;
}

void Object::AddEventCallback(ObjectEventCallback callback, void* userData) {
  void* block = gEventNodePool->AllocateBlock();
  if (block == nullptr) return;  // out of memory, already reported
  m_EventList = new (block) ObjectEventNode{userData, m_EventList, callback};
}

void Object::RemoveEventCallback(ObjectEventCallback callback, void* userData) {
  for (ObjectEventNode** link = &m_EventList; *link != nullptr; link = &(*link)->next) {
    ObjectEventNode* node = *link;
    if (node->callback == callback && node->userData == userData) {
      *link = node->next;
      gEventNodePool->Deallocate(node);
      return;
    }
  }
}

bool Object::HasEventCallback(ObjectEventCallback callback, void* userData) const {
  for (const ObjectEventNode* node = m_EventList; node != nullptr; node = node->next)
    if (node->callback == callback && node->userData == userData) return true;
  return false;
}

void Object::InvokeEvent(int eventKind) {
  for (ObjectEventNode* node = m_EventList; node != nullptr;) {
    // Read before the call: the callback may remove its own node.
    ObjectEventNode* next = node->next;
    node->callback(node->userData, this, eventKind);
    node = next;
  }
}

void Object::FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sort) {
  const size_t first = result.size();
  CollectObjectsOfType(classID, [&](Object* object) { result.push_back(object); });
  if (sort)
    std::sort(result.begin() + first, result.end(),
              [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

void Object::FindAllInstanceIDsOfType(int classID, dynamic_array<int32_t>& result, bool sort) {
  const size_t first = result.size();
  CollectObjectsOfType(classID, [&](Object* object) { result.push_back(object->GetInstanceID()); });
  if (sort) std::sort(result.begin() + first, result.end());
}

// Creation.

Object* object_registry_detail::InsertNewObjectOutOfLine(Object* object, int32_t instanceID, uint32_t hash) {
  InsertUnderShardLock(object, instanceID, hash);
  return object;
}

Object* ProduceThroughFactory(const ClassRecord& record, MemLabel label) {
  if (record.factory == nullptr) return nullptr;
  // As the classes' own producers (ProduceRegistered): the ID first, its bucket fetched meanwhile.
  const int32_t instanceID = NextRuntimeInstanceID();
  uint32_t hash = InstanceIDMap::Hash(instanceID);
  gInstanceIDMap->PrefetchForInsertionOfHash(hash);
  Object* object = record.factory(label, CreationMode::Register);
  if (object == nullptr) return nullptr;
  // The shard's and the bucket's addresses are a few steps from the hash: the compiler would otherwise
  // keep the fetch's across the factory's call, on the stack, and read them back.
  __asm__("" : "+r"(hash));
  // Nobody can reach the object before it is in the map, so its ID and class bits are written before
  // its shard is taken. The class factories write the class bits themselves, from the type they build.
  object->m_InstanceID = instanceID;
  if ((object->m_Flags & Object::kClassIDMask) == 0) object->WriteClassBits();
  object->KeepEntryHint(hash);
  return object_registry_detail::EnterNewObject(object, instanceID, hash);
}

Object* ProduceObject(int classID, int32_t instanceID, MemLabel label, CreationMode mode) {
  // A class without a factory produces nothing: its producer (ProduceThroughFactory) answers null.
  const ClassRecord* record = FindClassRecord(classID);
  if (record == nullptr) return nullptr;
  // An object with its ID given, or one entered later or under the registry lock: the ways other than
  // the common one, out of its way so that it keeps fewer values across the factory's call.
  auto produceOtherwise = [](const ClassRecord& record, int32_t instanceID, MemLabel label, CreationMode mode)
                              __attribute__((noinline)) -> Object* {
    if (record.factory == nullptr) return nullptr;
    assert((mode != CreationMode::LockHeld || tRegistryDepth > 0) && "CreationMode::LockHeld needs the registry lock");
    const bool enters = instanceID == 0 || mode != CreationMode::Deferred;
    const int32_t id = instanceID != 0 ? instanceID : NextRuntimeInstanceID();
    const uint32_t hash = enters ? InstanceIDMap::Hash(id) : 0;
    if (enters) gInstanceIDMap->PrefetchForInsertionOfHash(hash);
    Object* object = record.factory(label, mode);
    if (object == nullptr) return nullptr;
    object->m_InstanceID = id;
    if ((object->m_Flags & Object::kClassIDMask) == 0) object->WriteClassBits();
    if (!enters) return object;
    object->KeepEntryHint(hash);
    if (mode == CreationMode::LockHeld)
      GetInstanceIDMap().Insert(object);
    else
      InsertUnderShardLock(object, id, hash);
    return object;
  };
  if (instanceID != 0 || mode != CreationMode::Register) [[unlikely]]
    return produceOtherwise(*record, instanceID, label, mode);
  // The last call, the class's own producer: the ID, the construction and the entry are its steps.
  return record->producer(*record, label);
}

int32_t AllocateRuntimeInstanceID() { return NextRuntimeInstanceID(); }

void ReserveLowInstanceIDs() {
  // Through the counter, so that an ID another thread takes meanwhile is never handed out again.
  gRuntimeInstanceIDCounter.LowerTo(kReservedRuntimeCounter);
}

// Lookup.

Object* ResolvePPtr(const int32_t* instanceID) {
  const int32_t id = *instanceID;
  if (id == 0) return nullptr;
  if (Object* object = LookupUnderLock(id)) return object;
  return ReadObjectByInstanceID(id);
}

Object* ReadObjectByInstanceID(int32_t instanceID) {
  // Runtime objects are never on disk.
  if (instanceID <= 0) return nullptr;
  if (gPersistentManagerHooks.loadObjectByInstanceID == nullptr) return nullptr;
  return gPersistentManagerHooks.loadObjectByInstanceID(instanceID);
}

Object* LookupObjectInMemory(int32_t instanceID) { return LookupUnderLock(instanceID); }

Object* LookupObjectInMemory(int32_t instanceID, uint32_t& shardErasures) {
  return WithShardOf(instanceID, [&](InstanceIDMap& map) {
    shardErasures = map.ErasureCount();
    return map.Lookup(instanceID);
  });
}

uint32_t ShardErasuresOf(int32_t instanceID) { return gInstanceIDMap->ErasureCount(instanceID); }

Object* LookupObjectLocked(int32_t instanceID, int flags) {
  if ((flags & 1) == 0) return PPtr<Object>(instanceID).Resolve();
  if (Object* object = LookupUnderLock(instanceID)) return object;
  return gPersistentManagerHooks.getObjectBeingLoaded != nullptr ? gPersistentManagerHooks.getObjectBeingLoaded(instanceID)
                                                                 : nullptr;
}

bool IsObjectAvailable(int32_t instanceID) {
  if (LookupUnderLock(instanceID) != nullptr) return true;
  return gPersistentManagerHooks.isInstanceIDOnDisk != nullptr && gPersistentManagerHooks.isInstanceIDOnDisk(instanceID);
}

void FilterOutLoadedInstanceIDs(int32_t* instanceIDs, int count) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  for (int i = 0; i < count; ++i)
    if (gInstanceIDMap->Lookup(instanceIDs[i]) != nullptr) instanceIDs[i] = 0;
}

FileReference InstanceIDToFileReference(int32_t instanceID) {
  if (instanceID == 0) return {0, 0};
  if (gPersistentManagerHooks.instanceIDToFileReference != nullptr)
    return gPersistentManagerHooks.instanceIDToFileReference(instanceID);
  return {0, instanceID};
}

int32_t FileReferenceToInstanceID(FileReference reference) {
  if (gPersistentManagerHooks.fileReferenceToInstanceID != nullptr)
    return gPersistentManagerHooks.fileReferenceToInstanceID(reference);
  if (reference.fileID != 0 || reference.pathID < INT32_MIN || reference.pathID > INT32_MAX) return 0;
  return static_cast<int32_t>(reference.pathID);
}

Object* ResolveReferenceForTransfer(int32_t instanceID, bool withoutLoad) {
  if (!withoutLoad) return PPtr<Object>(instanceID).Resolve();
  if (instanceID == 0) return nullptr;
  if (gPersistentManagerHooks.findOrProduceObjectNoLoad != nullptr)
    return gPersistentManagerHooks.findOrProduceObjectNoLoad(instanceID);
  return LookupUnderLock(instanceID);
}

// Destruction.

namespace {

// The destructor and the free under the object's label. Flattened: the free's common case (the label's
// heap) is inline in the header, and one call less is a fair share of destroying a small object.
__attribute__((flatten)) void FreeObjectMemory(Object* object) {
  const MemLabel label = object->GetMemoryLabel();
  object->~Object();
  // Most objects live under the object label, whose heap the free then finds at a fixed place.
  if (label == kMemBaseObject) [[likely]]
    FreeWithLabel(object, kMemBaseObject);
  else
    FreeWithLabel(object, label);
}

// Out of the common way: it calls out under the lock anyway, and inline its values would be kept
// across the erasure's steps too.
__attribute__((noinline)) void PrepareDestroyUnderRegistryLock(Object* object) {
  ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
  object->PrepareDestroy();
}

// Once PrepareDestroy has taken the object out of the map no other thread can reach it, so its
// destructor and its free run after unlocking: the allocators' locks never nest inside the registry
// lock, and other threads wait only for the map update. An object with nothing to release but its
// entry takes only its shard, inside PrepareDestroyEntryOnly. Its callers are flattened: the erasure,
// the destructor's call and the free are then one call's steps.
__attribute__((always_inline)) inline void DeleteNonNullUnderLock(Object* object) {
  if (object->DestroyNeedsRegistryLock())
    PrepareDestroyUnderRegistryLock(object);
  else
    object->PrepareDestroyEntryOnly();
  FreeObjectMemory(object);
}

}  // namespace

__attribute__((flatten)) void DestroySingleObject(Object* object) {
  if (object == nullptr) return;
  if (object->IsPersistent()) {
    if (gPersistentManagerHooks.makeObjectUnpersistent != nullptr)
      gPersistentManagerHooks.makeObjectUnpersistent(object->GetInstanceID(), 1);
    object->SetIsPersistent(false);
  }
  DeleteNonNullUnderLock(object);
}

void UnloadObject(int32_t instanceID) {
  if (gPersistentManagerHooks.makeObjectUnpersistent != nullptr)
    gPersistentManagerHooks.makeObjectUnpersistent(instanceID, 0);
  Object* object = nullptr;
  {
    // Looked up and taken out of the map under one take of the lock, so no other thread can delete it
    // in between.
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    object = gInstanceIDMap->Lookup(instanceID);
    if (object == nullptr) return;
    object->SetIsPersistent(false);
    object->PrepareDestroy();
  }
  DeleteObjectMemory(object);
}

__attribute__((flatten)) void DeleteObjectUnderLock(Object* object) {
  if (object == nullptr) return;
  DeleteNonNullUnderLock(object);
}

void DeleteObjectNoLock(Object* object) {
  if (object == nullptr) return;
  object->PrepareDestroy();
  DeleteObjectMemory(object);
}

void DeleteObjectMemory(Object* object) {
  if (object == nullptr) return;
  FreeObjectMemory(object);
}

void DeleteObjectsMemory(Object** objects, size_t count) {
  // Destructors run in the array's order, as one by one; a block is freed only later, when the run of its
  // label ends, so no destructor ever sees memory that the one-by-one order would have kept.
  void** blocks = reinterpret_cast<void**>(objects);
  size_t runStart = 0;
  MemLabel runLabel = kMemDefault;
  size_t kept = 0;
  // On the deletion thread the objects were last written on another core: every line of theirs is a
  // transfer from that core's cache. Asked for some objects ahead (the blocks' headers, where the heaps
  // keep theirs, and the first lines), the transfers overlap instead of each waiting for the last.
  constexpr size_t kPrefetchAhead = 8;
  auto prefetch = [](const Object* object) {
    const char* p = reinterpret_cast<const char*>(object);
    __builtin_prefetch(p - 24, 1);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + 64, 1);
    __builtin_prefetch(p + 128, 1);
  };
  for (size_t i = 0; i < kPrefetchAhead && i < count; ++i)
    if (objects[i] != nullptr) prefetch(objects[i]);
  for (size_t i = 0; i < count; ++i) {
    Object* object = objects[i];
    if (i + kPrefetchAhead < count && objects[i + kPrefetchAhead] != nullptr) prefetch(objects[i + kPrefetchAhead]);
    if (object == nullptr) continue;
    const MemLabel label = object->GetMemoryLabel();
    if (kept > runStart && label != runLabel) {
      GetMemoryManager().DeallocateBatch(blocks + runStart, kept - runStart, runLabel);
      runStart = kept;
    }
    runLabel = label;
    object->~Object();
    blocks[kept++] = object;
  }
  if (kept > runStart) GetMemoryManager().DeallocateBatch(blocks + runStart, kept - runStart, runLabel);
}

void SetImmediateDestroyForbidden(bool forbidden) { gImmediateDestroyForbidden = forbidden; }
bool IsImmediateDestroyForbidden() { return gImmediateDestroyForbidden; }

// Casts.

Object* CastToGameObject(Object* object) { return CastIfDerived(object, kClassIDGameObject); }
Object* CastToComponent(Object* object) { return CastIfDerived(object, kClassIDComponent); }
Object* CastToMonoBehaviour(Object* object) { return CastIfDerived(object, kClassIDMonoBehaviour); }
