/*
 * Destroys objects at once or after a delay and frees their memory in batches, on a separate
 * thread when one is running. DestroyObjectImmediate picks the path by class: a component is
 * checked, deactivated, notified and taken off its game object, while a game object goes with its
 * hierarchy. The hierarchy path runs its notifications first and only then collects objects into a
 * BatchDelete. Committing a batch prepares its objects under the registry lock on the calling
 * thread, and hands over the memory afterwards.
 */
#include "Runtime/Objects/GameObjects/DestroyObject.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr const char* kDestroyedMultipleTimes =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char* kGameObjectBeingActivated =
    "Cannot destroy GameObject while it is being activated or deactivated.";
constexpr uint32_t kStreamBufferSize = 0x100000;
constexpr int32_t kDelayedDestroyFlags = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallRunOnClear;

// Script code run by a destroy step may destroy the object itself; only the map knows.
bool IsAlive(int32_t instanceID) { return instanceID != 0 && LookupObjectInMemory(instanceID) != nullptr; }

// The deletion thread and its stream share one block.
struct BatchDeleteThread {
  Thread thread;
  ThreadedStreamBuffer stream;
};
constexpr size_t kBatchDeleteBlockSize = 512;
// The state is built in a raw block of this size, so outgrowing it has to fail the build.
static_assert(sizeof(BatchDeleteThread) <= kBatchDeleteBlockSize);

// Null means batches are freed by the committing thread. Creating and committing a batch both test
// this pointer, so it must not change while a batch is open.
BatchDeleteThread* gBatchDelete = nullptr;
// Without the thread, batches live here and are freed at commit.
Object* gLocalSlots[BatchDelete::kMaxBatchDelete];

// Each message is a count followed by that many object slots, and a count of 0 ends the loop. The
// count is the batch's capacity, written before it is known how many slots will be filled, so the
// tail may hold null slots.
void* BatchDeleteThreadMain(void* userData) {
  ThreadedStreamBuffer& stream = *static_cast<ThreadedStreamBuffer*>(userData);
  for (;;) {
    const uint32_t count = stream.ReadValueType<uint32_t>();
    if (count == 0) break;
    // The slots were written as Object* at an 8-byte aligned address, and nobody reads them again
    // before PublishReads: they are used in place.
    const uint8_t* slots = stream.GetReadDataPointer(count * sizeof(Object*), 8);
    DeleteObjectsMemory(reinterpret_cast<Object**>(const_cast<uint8_t*>(slots)), count);
    stream.PublishReads();
  }
  return nullptr;
}

// Takes the unforced path, so the check for dependent components is made when the delay runs out,
// not when the destroy was requested.
void DelayedDestroyCallback(Object* object, void*) { DestroyObjectImmediate(object, false); }

// For a script the result points into storage, so it lasts only as long as the caller keeps that
// string unchanged. A script class named Door gives "Door (Script)"; without a script or a name
// hook the class name is returned and storage stays untouched.
const char* RemovedComponentName(const Component& component, EngineString& storage) {
  ScriptingClassPtr script = GetComponentScriptClass(component);
  const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
  if (script == nullptr || hooks.getClassName == nullptr) return component.GetClassName();
  const char* name = hooks.getClassName(script);
  storage = name != nullptr ? name : "";
  storage += " (Script)";
  return storage.c_str();
}

bool IsScriptBeingDestroyed(const Component& component) {
  if (!IsDerivedFrom(component.GetCachedClassID(), kClassIDMonoBehaviour)) return false;
  const ComponentScriptingHooks& hooks = GetComponentScriptingHooks();
  return hooks.isScriptBeingDestroyed != nullptr && hooks.isScriptBeingDestroyed(component);
}

void DestroyComponent(Component& component, bool force) {
  // Read up front because the callbacks below may free the component, after which only the ID can
  // still be used.
  const int32_t id = component.GetInstanceID();
  if (IsScriptBeingDestroyed(component)) {
    ORVEX_LOG_ERROR(kDestroyedMultipleTimes);
    return;
  }
  GameObject* gameObject = component.GetGameObjectPtr();
  if (gameObject == nullptr) {
    component.WillDestroyGameObject();
    if (IsAlive(id)) DestroySingleObject(&component);
    return;
  }
  if (IsImmediateDestroyForbidden()) {
    ORVEX_LOG_ERROR_OBJECT(
        "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks "
        "or OnValidate. You must use Destroy instead.",
        id);
    return;
  }
  if (gameObject->IsDestroying()) {
    ORVEX_LOG_ERROR(kDestroyedMultipleTimes);
    return;
  }
  if (gameObject->IsActivating()) {
    ORVEX_LOG_ERROR_OBJECT("Cannot destroy Component while GameObject is being activated or deactivated.",
                           gameObject->GetInstanceID());
    return;
  }
  // force skips only CanRemoveComponent, that is the dependency check and its Transform refusal.
  // The checks above and the RectTransform refusal below apply either way.
  if (!force) {
    EngineString error;
    if (!CanRemoveComponent(component, &error)) {
      ORVEX_LOG_ERROR_OBJECT(error.c_str(), id);
      return;
    }
  }
  // CanRemoveComponent compares with the exact Transform class ID, so a RectTransform gets past it
  // and needs this refusal of its own.
  if (component.GetCachedClassID() == kClassIDRectTransform) {
    const EngineString text = FormatString(
        "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' "
        "on the game object instead. Destroying the RectTransform component is not allowed.",
        gameObject->GetName());
    ORVEX_LOG_ERROR_OBJECT(text.c_str(), id);
    return;
  }

  if (gameObject->IsActive()) {
    component.Deactivate(1);
    // If a callback has already destroyed the component, going on would touch freed memory and
    // destroy it a second time.
    if (!IsAlive(id)) return;
  }
  component.WillDestroyGameObject();
  if (!IsAlive(id)) return;
  // The step above may have run scripts that moved the component.
  GameObject* owner = component.GetGameObjectPtr();
  const int index = owner != nullptr ? owner->GetComponentIndex(&component) : -1;
  if (index < 0)
    ORVEX_LOG_ERROR_OBJECT("Component Removing internal failure", id);
  else
    owner->RemoveComponentAtIndex(index);
  // Also reached after the failure logged above: the component is destroyed even when no game
  // object lists it.
  DestroySingleObject(&component);
}

// Looks one level up only. Destroying the child takes it out of this parent's children, which must
// not happen while the parent is switching state.
bool IsParentBeingActivated(GameObject& gameObject) {
  Transform* transform = gameObject.GetTransform();
  Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
  GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
  return parentObject != nullptr && parentObject->IsActivating();
}

// Every refusal comes before the first side effect, so a refused call leaves the hierarchy as it
// was.
void DestroyGameObject(GameObject& gameObject) {
  const int32_t id = gameObject.GetInstanceID();
  if (IsImmediateDestroyForbidden()) {
    ORVEX_LOG_ERROR_OBJECT(
        "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
        "or OnValidate. You must use Destroy instead.",
        id);
    return;
  }
  if (gameObject.IsDestroying()) {
    ORVEX_LOG_ERROR(kDestroyedMultipleTimes);
    return;
  }
  if (gameObject.IsActivating() || IsParentBeingActivated(gameObject)) {
    ORVEX_LOG_ERROR_OBJECT(kGameObjectBeingActivated, id);
    return;
  }
  DestroyGameObjectHierarchy(gameObject);
}

// The children of a game object, copied: the walks below detach children as they go. Most game
// objects have a few children, which stay in the copy itself; more take one temporary block.
class ChildrenCopy {
 public:
  explicit ChildrenCopy(GameObject& gameObject) {
    Transform* transform = gameObject.GetTransform();
    const int count = transform != nullptr ? transform->GetChildCount() : 0;
    // With 3 children the inline array is used; with 5, one block of 5 is taken. Children without
    // a game object are skipped, so m_Count can end up below count.
    if (count > kInline) {
      m_More.resize_uninitialized(size_t(count));
      m_Data = m_More.data();
    }
    for (int i = 0; i < count; ++i)
      if (GameObject* child = transform->GetChild(i).GetGameObjectPtr()) m_Data[m_Count++] = child;
  }
  // m_Data may point at this object's own m_Inline, so a copy would go on reading the source's
  // array.
  ChildrenCopy(const ChildrenCopy&) = delete;
  ChildrenCopy& operator=(const ChildrenCopy&) = delete;
  GameObject* const* begin() const { return m_Data; }
  GameObject* const* end() const { return m_Data + m_Count; }

 private:
  static constexpr int kInline = 4;
  GameObject* m_Inline[kInline];
  dynamic_array<GameObject*> m_More{kMemTempAlloc};
  GameObject** m_Data = m_Inline;
  int m_Count = 0;
};

// Notifies parents before children and adds up the slots the batch will need. A root with 3
// components and one child with 2 gives 4 + 3 = 7. A game object being activated is skipped with
// everything below it and adds nothing.
void WillDestroyGameObjectHierarchy(GameObject& gameObject, int& counter) {
  if (gameObject.IsActivating()) {
    ORVEX_LOG_ERROR_OBJECT(kGameObjectBeingActivated, gameObject.GetInstanceID());
    return;
  }
  gameObject.WillDestroyGameObject();
  // Counted after the notification, whose callbacks may have changed the component list. The total
  // is still only an estimate, since AddToBatchDelete opens another batch when it falls short.
  counter += gameObject.GetComponentCount() + 1;
  const ChildrenCopy children(gameObject);
  for (GameObject* child : children) WillDestroyGameObjectHierarchy(*child, counter);
}

void DetachWithNotification(GameObject& gameObject) {
  if (Transform* transform = gameObject.GetTransform()) transform->RemoveFromParent(true);
}

// A game object that outlives its destroyed parent becomes a root. Detaching leaves the parent link
// as it is (the rest of a destroyed hierarchy never reads it again), so the survivor's is cleared here:
// it would otherwise point at freed memory.
void DetachSurvivor(GameObject& gameObject) {
  Transform* transform = gameObject.GetTransform();
  if (transform == nullptr || transform->GetParent() == nullptr) return;
  transform->RemoveFromParent(true);
  transform->SetParentInternal(nullptr);
}

// Adds children first, then components, then the game object itself. The order matters because a
// batch that fills up is committed in the middle of the walk and its memory may be freed at once:
// a surviving child must detach while its parent's Transform still exists, and the component
// container is read until its last entry has been added.
void CollectGameObjectHierarchyForDestroy(GameObject& gameObject, BatchDelete& batch) {
  if (gameObject.IsActivating()) {
    // The survivor keeps its whole subtree, since the return comes before its children are
    // visited.
    DetachSurvivor(gameObject);
    ORVEX_LOG_ERROR_OBJECT(kGameObjectBeingActivated, gameObject.GetInstanceID());
    return;
  }
  const ChildrenCopy children(gameObject);
  for (GameObject* child : children) CollectGameObjectHierarchyForDestroy(*child, batch);
  for (const ComponentPair& pair : gameObject.GetComponentContainer()) AddToBatchDelete(batch, pair.component);
  AddToBatchDelete(batch, &gameObject);
}

}  // namespace

// Null is ignored, and force has an effect only for components. Classes without a rule of their
// own are destroyed directly, with no notification from here.
void DestroyObjectImmediate(Object* object, bool force) {
  if (object == nullptr) return;
  const int classID = object->GetCachedClassID();
  if (IsDerivedFrom(classID, kClassIDComponent)) {
    DestroyComponent(*static_cast<Component*>(object), force);
  } else if (IsDerivedFrom(classID, kClassIDGameObject)) {
    DestroyGameObject(*static_cast<GameObject*>(object));
  } else if (IsDerivedFrom(classID, kClassIDAssetBundle)) {
    ORVEX_LOG_ERROR_OBJECT(
        "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an AssetBundle.",
        object->GetInstanceID());
  } else {
    DestroySingleObject(object);
  }
}

void DestroyObjectDelayed(Object* object, float delaySeconds) {
  if (object == nullptr) return;
  DelayedCallManager* manager = GetDelayedCallManager();
  assert(manager != nullptr && "the delayed-call manager is not loaded");
  // Where asserts are compiled out, a missing manager means the request is dropped and the object
  // stays.
  if (manager == nullptr) return;
  // The object is registered by instance ID, not by pointer, so the pending call holds no address
  // that could go stale.
  manager->CallDelayed(&DelayedDestroyCallback, object->GetInstanceID(), nullptr, nullptr, kDelayedDestroyFlags,
                       delaySeconds, 0.0f);
}

bool CanRemoveComponent(const Component& component, EngineString* error) {
  GameObject* gameObject = component.GetGameObjectPtr();
  // This refusal leaves error as it was; the other two fill it in, and success clears it.
  if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0) return false;
  const int removedClass = component.GetCachedClassID();
  if (removedClass == kClassIDTransform) {
    if (error != nullptr)
      *error = FormatString(
          "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' "
          "on the game object instead. Destroying the transform component is not allowed.",
          gameObject->GetName());
    return false;
  }

  ScriptingClassPtr removedScript = GetComponentScriptClass(component);
  int sameKind = 0;
  EngineString dependents;
  for (const ComponentPair& pair : gameObject->GetComponentContainer()) {
    if (pair.component == nullptr) continue;
    const bool sameScript = removedScript != nullptr && GetComponentScriptClass(*pair.component) == removedScript;
    // The component counts itself, so 1 means it is the last of its kind.
    if (pair.classID == removedClass || sameScript) ++sameKind;
    const dynamic_array<int32_t>& required = FindRequiredComponents(pair.classID);
    // The match is on the exact class ID: a requirement that names a base class does not count as
    // depending on a derived component.
    if (std::find(required.begin(), required.end(), removedClass) == required.end()) continue;
    if (!dependents.empty()) dependents += ", ";
    dependents += ClassIDToName(pair.classID);
  }
  // A second component of the same kind still satisfies the dependents. With two of the kind and
  // one dependent, sameKind is 2 and removal is allowed; once one is gone, sameKind is 1 and
  // removing the other is refused.
  if (sameKind < 2 && !dependents.empty()) {
    if (error != nullptr) {
      EngineString nameStorage;
      *error = FormatString("Can't remove %s because %s depends on it", RemovedComponentName(component, nameStorage),
                            dependents.c_str());
    }
    return false;
  }
  if (error != nullptr) error->clear();
  return true;
}

// Deactivation and the notification pass finish before a batch is opened, because a destroy
// started from one of their callbacks opens a batch of its own. Only the root is detached here;
// the links inside the hierarchy go away with it.
void DestroyGameObjectHierarchy(GameObject& gameObject) {
  gameObject.Deactivate(2);
  int counter = 0;
  WillDestroyGameObjectHierarchy(gameObject, counter);
  DetachWithNotification(gameObject);
  // A game object that was counted adds at least 1, so zero means the root itself was skipped as
  // being activated.
  if (counter == 0) return;
  BatchDelete batch = CreateBatchDelete(counter);
  CollectGameObjectHierarchyForDestroy(gameObject, batch);
  CommitBatchDelete(batch);
}

// gBatchDelete is set last, once the thread is known to run. If the block or the thread cannot be
// had it stays null, and batches are freed where they are committed.
void InitializeBatchDelete() {
  assert(gBatchDelete == nullptr);
  void* block =
      AllocateWithLabel(kBatchDeleteBlockSize, alignof(BatchDeleteThread), kMemGarbageCollector, 0, __FILE__, __LINE__);
  if (block == nullptr) return;
  BatchDeleteThread* state = new (block) BatchDeleteThread();
  state->stream.Create(ThreadedStreamBuffer::kModeThreaded, kStreamBufferSize);
  state->thread.SetName("BatchDeleteObjects");
  state->thread.SetPriority(kBelowNormalPriority);
  state->thread.Run(&BatchDeleteThreadMain, &state->stream);
  if (!state->thread.IsRunning()) {
    // Nobody would read the stream: batches are freed where they are committed instead.
    state->~BatchDeleteThread();
    FreeWithLabel(block, kMemGarbageCollector);
    return;
  }
  gBatchDelete = state;
}

// The thread reads messages in order, so batches published before the zero are freed before it
// exits. The wait has to come before the destructor, as the thread reads the stream until then.
// Later batches fall back to gLocalSlots.
void ShutdownBatchDelete() {
  BatchDeleteThread* state = gBatchDelete;
  if (state == nullptr) return;
  state->stream.WriteValueType<uint32_t>(0);
  state->stream.PublishWrites();
  state->thread.WaitForExit(true);
  gBatchDelete = nullptr;
  state->~BatchDeleteThread();
  FreeWithLabel(state, kMemGarbageCollector);
}

bool IsBatchDeleteThreadRunning() { return gBatchDelete != nullptr; }

// Only one batch may be open at a time: without the thread all batches share gLocalSlots, and with
// it their messages share one stream. A larger count is cut to kMaxBatchDelete, so the caller has
// to be ready to continue in further batches.
BatchDelete CreateBatchDelete(int count) {
  assert(count > 0 && "a count of 0 would end the deletion thread");
  const int capacity = std::clamp(count, 1, BatchDelete::kMaxBatchDelete);
  BatchDelete batch{capacity, 0, gLocalSlots};
  if (gBatchDelete != nullptr) {
    ThreadedStreamBuffer& stream = gBatchDelete->stream;
    stream.WriteValueType<uint32_t>(static_cast<uint32_t>(capacity));
    // Size and alignment must match the reader's GetReadDataPointer call, or the two sides would
    // disagree on where the slots and the next count begin.
    batch.objects = reinterpret_cast<Object**>(stream.GetWriteDataPointer(capacity * sizeof(Object*), 8));
  }
  return batch;
}

void AddToBatchDelete(BatchDelete& batch, Object* object) {
  // A persistent object gives up that state before it is prepared for destruction; with no hook
  // installed, only the flag is cleared.
  if (object != nullptr && object->IsPersistent()) {
    const PersistentManagerHooks& hooks = GetPersistentManagerHooks();
    if (hooks.makeObjectUnpersistent != nullptr) hooks.makeObjectUnpersistent(object->GetInstanceID(), 1);
    object->SetIsPersistent(false);
  }
  // With a capacity of 7, the eighth object commits the first 7 and goes into slot 0 of a new
  // batch of the largest size. The caller's batch is replaced in place, so its final commit covers
  // the last one.
  if (batch.count == batch.capacity) {
    CommitBatchDelete(batch);
    batch = CreateBatchDelete(BatchDelete::kMaxBatchDelete);
  }
  batch.objects[batch.count++] = object;
}

// Preparing must be finished before the memory is handed over, since the deletion thread may free
// it at once. The batch's slots must not be touched after this call.
void CommitBatchDelete(BatchDelete& batch) {
  {
    // Each erasure from the map is a miss on a bucket of its own; fetching the buckets a few objects
    // ahead overlaps them with the work on the objects before.
    constexpr int kPrefetchAhead = 8;
    ShardedInstanceIDMap& map = GetInstanceIDMap();
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    // Fetches the first 8 buckets, and the main loop then fetches one more per step. For 20
    // objects this covers 0 to 7, then steps 0 to 11 cover 8 to 19, so each is asked for once.
    for (int i = 0; i < kPrefetchAhead && i < batch.count; ++i)
      if (batch.objects[i] != nullptr) map.PrefetchHomeBucket(batch.objects[i]->GetInstanceID());
    for (int i = 0; i < batch.count; ++i) {
      if (i + kPrefetchAhead < batch.count && batch.objects[i + kPrefetchAhead] != nullptr)
        map.PrefetchHomeBucket(batch.objects[i + kPrefetchAhead]->GetInstanceID());
      if (batch.objects[i] != nullptr) batch.objects[i]->PrepareDestroy();
    }
    // The reader goes by the capacity already written, so unused slots have to be null instead of
    // whatever the buffer held.
    for (int i = batch.count; i < batch.capacity; ++i) batch.objects[i] = nullptr;
  }
  if (gBatchDelete != nullptr) {
    gBatchDelete->stream.PublishWrites();
  } else {
    DeleteObjectsMemory(batch.objects, size_t(batch.capacity));
  }
}

// Works through the IDs in chunks of at most kMaxBatchDelete. The objects go straight into the
// slots, so neither the destroy notifications nor the persistence step of AddToBatchDelete run
// here.
void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, int count) {
  while (count > 0) {
    BatchDelete batch = CreateBatchDelete(count);
    {
      ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
      // The capacity never exceeds the remaining count, so the read stays inside instanceIDs. A
      // lookup that yields null leaves a null slot, which the commit skips.
      for (int i = 0; i < batch.capacity; ++i) batch.objects[i] = GetInstanceIDMap().Lookup(instanceIDs[i]);
    }
    batch.count = batch.capacity;
    CommitBatchDelete(batch);
    instanceIDs += batch.capacity;
    count -= batch.capacity;
  }
}
