/*
 * Runs one mark-and-sweep pass over the loaded objects and deletes those that nothing in use
 * refers to. The instance-ID map is copied into an array, the roots are picked out, and the
 * instance IDs of the remaining entries are mapped to their array indices. The collector then
 * marks outward from the roots through that map, and entries left unmarked go to the batch
 * deletion. Root list, stack and map all hold array indices, so the array must not be reordered
 * once the map is built.
 */
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// The manager slots a run keeps alive.
constexpr int kRootManagerSlotCount = 23;
constexpr int kHideFlagKeptBit = kHideFlagDontUnloadUnusedAsset;
// How many objects ahead the walks over the object array fetch.
constexpr size_t kPrefetchDistance = 8;

UnloadScriptingHooks gScriptingHooks = {};

// Gathers class, persistence and keep flag in one word, so later stages can mostly decide from the
// array without touching the object. The marked bit starts clear.
uint32_t EntryWord(const Object& object) {
  uint32_t word = static_cast<uint32_t>(object.GetCachedClassID()) & CollectedObjectEntry::kClassIDMask;
  if (object.IsPersistent()) word |= CollectedObjectEntry::kPersistent;
  if (object.GetHideFlags() & kHideFlagKeptBit) word |= CollectedObjectEntry::kKept;
  return word;
}

// Remove takes the entry out of the run altogether, so it is neither marked nor deleted by it.
// Root marks it from the start, and Candidate leaves it to be deleted unless something reaches it.
enum class EntryFate { Remove, Root, Candidate };

EntryFate DecideEntry(const CollectedObjectEntry& entry) {
  const int classID = entry.ClassID();
  // Bundles are unloaded by their own call only, and what only they reach is not in use.
  if (classID == kClassIDAssetBundle) return EntryFate::Remove;
  // Scripts stay: a scene loaded later binds its behaviours to them while it is read, which a script read
  // again by that load could not serve (its cache is built when it is integrated).
  if (classID == kClassIDMonoScript) return EntryFate::Root;
  if (!entry.IsPersistent()) {
    // Scene game objects and transforms are reached through their components, which are all roots.
    if (classID == kClassIDGameObject || classID == kClassIDTransform) return EntryFate::Remove;
    if (classID == kClassIDMonoBehaviour) {
      // An unattached script object falls through to the last test, so it survives only by its
      // keep flag or by being reached.
      if (static_cast<Component*>(entry.object)->IsAttached()) return EntryFate::Root;
    } else if (IsDerivedFrom(classID, kClassIDComponent)) {
      return EntryFate::Root;
    }
  }
  return entry.IsKept() ? EntryFate::Root : EntryFate::Candidate;
}

// The whole object array, then the roots picked out of it; what cannot matter is dropped by moving the
// last entry into its place.
void FindLiveObjects(GarbageCollectorState& state) {
  {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    const ShardedInstanceIDMap& map = GetInstanceIDMap();
    state.objects.reserve(map.Size());
    for (ShardedInstanceIDMap::Iterator it = map.Begin(); it != map.End(); ++it)
      state.objects.push_back(CollectedObjectEntry{it->second, 0});
    // Map order scatters the objects over the heap: fetch a few ahead while reading each one's flags.
    const size_t count = state.objects.size();
    for (size_t i = 0; i < count; ++i) {
      if (i + kPrefetchDistance < count) __builtin_prefetch(state.objects[i + kPrefetchDistance].object);
      state.objects[i].word = EntryWord(*state.objects[i].object);
    }
  }
  state.roots.reserve(state.objects.size());
  size_t i = 0;
  while (i < state.objects.size()) {
    CollectedObjectEntry& entry = state.objects[i];
    const EntryFate fate = DecideEntry(entry);
    if (fate == EntryFate::Remove) {
      // The moved entry has not been looked at yet, so i stays put and the next round decides it.
      // With entries A, B, C and B removed, C moves to index 1 and is judged there. Entries before
      // i never move, which keeps the indices already in roots valid.
      entry = state.objects.back();
      state.objects.pop_back();
      continue;
    }
    if (fate == EntryFate::Root) {
      entry.word |= CollectedObjectEntry::kMarked;
      if (!IsNoReferenceWalkClass(entry.ClassID())) state.roots.push_back(static_cast<uint32_t>(i));
    }
    ++i;
  }
}

void CreateObjectMapping(GarbageCollectorState& state) {
  // Room for every entry at most half full: twice as many buckets as entries.
  state.mapping.resize(state.objects.size());
  const size_t count = state.objects.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count && !state.objects[i + kPrefetchDistance].IsMarked())
      __builtin_prefetch(state.objects[i + kPrefetchDistance].object);
    const CollectedObjectEntry& entry = state.objects[i];
    // Roots are already marked and stay out of the map, so a later reference to one simply ends at
    // the failed look-up.
    if (!entry.IsMarked()) state.mapping.insert({entry.object->GetInstanceID(), static_cast<uint32_t>(i)});
  }
}

// The object the map holds, never a load.
Object* LookupLoaded(int32_t instanceID) {
  return LookupObjectInMemory(instanceID);
}

void MarkManagedBatch(void* const* managedObjects, int count, void* userData) {
  auto* collector = static_cast<GenericSlowGarbageCollector*>(userData);
  for (int i = 0; i < count; ++i)
    collector->MarkInstanceID(gScriptingHooks.getInstanceIDOfManagedObject != nullptr
                                  ? gScriptingHooks.getInstanceIDOfManagedObject(managedObjects[i])
                                  : 0);
}

bool ScriptingWalkAvailable() {
  return gScriptingHooks.livenessBegin != nullptr && gScriptingHooks.livenessEnd != nullptr;
}

float Milliseconds(uint64_t ticks) { return static_cast<float>(TicksToNanoseconds(ticks)) * 1e-9f * 1000.0f; }

}  // namespace

void SetUnloadScriptingHooks(const UnloadScriptingHooks& hooks) { gScriptingHooks = hooks; }

// Both the root selection and MarkInstanceID consult this. Adding a class that does hold
// references would leave what only it reaches unmarked, and so deleted.
bool IsNoReferenceWalkClass(int classID) {
  switch (classID) {
    case kClassIDTexture:
    case kClassIDTexture2D:
    case kClassIDMesh:
    case kClassIDTagManager:
    case kClassIDRenderTexture:
    case kClassIDCubemap:
    case kClassIDMonoScript:
    case kClassIDTexture3D:
    case kClassIDAssetBundle:
    case kClassIDResourceManager:
    case kClassIDNetworkManager:
    case kClassIDPreloadData:
    // Reserved IDs that no class of this system registers.
    case 158:
    case 171:
      return true;
    default:
      return false;
  }
}

// The dense hash map needs its empty key before the first insertion, and neither reserved key may
// ever be an object's instance ID.
GarbageCollectorState::GarbageCollectorState() : objects(kMemDynamicArray), roots(kMemDynamicArray) {
  mapping.set_empty_key(InstanceIDMap::kEmptyKey);
  mapping.set_deleted_key(InstanceIDMap::kDeletedKey);
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector(GarbageCollectorState& state)
    : m_State(&state), m_Stack(kMemDynamicArray), m_Remapper(kCollectorTransferFlags, false) {
  // The remapper calls back into this very object through the pointer, so the collector must stay
  // where it was constructed.
  m_Remapper.SetGenerateIDFunctor(this);
  // An entry is pushed at most once, because it is marked first, so the stack never outgrows this
  // reservation.
  m_Stack.reserve(state.objects.size());
}

int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) {
  (void)metaFlags;
  MarkInstanceID(instanceID);
  return instanceID;
}

void GenericSlowGarbageCollector::MarkInstanceID(int32_t instanceID) {
  if (instanceID == 0) return;
  auto it = m_State->mapping.find(instanceID);
  // Misses are normal: the ID may belong to a root, to an entry dropped at the start such as an
  // asset bundle, or to no loaded object. The reference has no effect in any of these cases.
  if (it == m_State->mapping.end()) return;
  const uint32_t index = it->second;
  CollectedObjectEntry& entry = m_State->objects[index];
  if (entry.IsMarked()) return;
  // Marking before queueing ends reference cycles: if A and B refer to each other, the second
  // visit to A returns above.
  entry.word |= CollectedObjectEntry::kMarked;
  if (IsNoReferenceWalkClass(entry.ClassID())) return;
  (m_SeedingRoots ? m_State->roots : m_Stack).push_back(index);
}

void MarkInstanceID(int32_t instanceID, void* collector) {
  static_cast<GenericSlowGarbageCollector*>(collector)->MarkInstanceID(instanceID);
}

// An explicit stack keeps long reference chains from deepening the call stack. Walking an entry
// can push more, hence the test on every round.
void GenericSlowGarbageCollector::DrainStack() {
  while (!m_Stack.empty()) {
    const uint32_t index = m_Stack.back();
    m_Stack.pop_back();
    ProcessObjectReferences(index);
  }
}

void GenericSlowGarbageCollector::MarkFromRoots(int frozenRootCount) {
  // fetch_sub returns the value before the subtraction, so a count of 3 yields the indices 2, 1
  // and 0, then -1, which ends the loop.
  m_RemainingRoots.store(frozenRootCount, std::memory_order_relaxed);
  // Roots are claimed from the end of the list; the claim is atomic so that further threads could share
  // the work, though a run here claims them all on one.
  for (int root = m_RemainingRoots.fetch_sub(1, std::memory_order_acq_rel) - 1; root >= 0;
       root = m_RemainingRoots.fetch_sub(1, std::memory_order_acq_rel) - 1) {
    if (root >= static_cast<int>(kPrefetchDistance))
      __builtin_prefetch(m_State->objects[m_State->roots[static_cast<size_t>(root) - kPrefetchDistance]].object);
    ProcessObjectReferences(m_State->roots[static_cast<size_t>(root)]);
    ++m_ProcessedRoots;
    DrainStack();
  }
  // With no roots the loop body never runs, yet the root callbacks and the static-field walk may
  // have queued entries; they are handled here.
  DrainStack();
}

void GenericSlowGarbageCollector::ProcessObjectReferences(uint32_t index) {
  const CollectedObjectEntry& entry = m_State->objects[index];
  Object& object = *entry.object;
  switch (entry.ClassID()) {
    case kClassIDGameObject:
      if (entry.IsPersistent()) static_cast<GameObject&>(object).CollectReferences(*this);
      return;
    case kClassIDTransform: {
      Transform& transform = static_cast<Transform&>(object);
      if (entry.IsPersistent()) transform.CollectReferences(*this);
      // Marking children and parent spreads through the whole hierarchy, so reaching one
      // persistent transform keeps the others connected to it. A missing parent gives ID 0, which
      // is ignored.
      for (int i = 0; i < transform.GetChildCount(); ++i) MarkInstanceID(transform.GetChild(i).GetInstanceID());
      MarkInstanceID(transform.GetParent() != nullptr ? transform.GetParent()->GetInstanceID() : 0);
      return;
    }
    case kClassIDMonoBehaviour:
      // With scripting references included, the script asset and the managed walk are followed
      // here; without them a behaviour takes the general transfer below.
      if (m_State->includeScriptingReferences) {
        if (entry.IsPersistent()) static_cast<Component&>(object).CollectReferences(*this);
        if (gScriptingHooks.getScriptInstanceID != nullptr) MarkInstanceID(gScriptingHooks.getScriptInstanceID(object));
        if (m_ScriptingWalk != nullptr && gScriptingHooks.livenessFromBehaviour != nullptr)
          gScriptingHooks.livenessFromBehaviour(m_ScriptingWalk, object);
        return;
      }
      break;
    default:
      break;
  }
  // Every other class reports each of its reference fields through its own transfer.
  object.VirtualTransfer(m_Remapper);
}

void UnloadUnusedAssets(bool includeScriptingReferences) {
  const uint64_t start = GetAbsoluteTimeTicks();
  auto objectCount = [] {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    return static_cast<int>(GetInstanceIDMap().Size());
  };
  const int startCount = objectCount();

  GarbageCollectorState state;
  state.includeScriptingReferences = includeScriptingReferences;
  FindLiveObjects(state);
  const uint64_t found = GetAbsoluteTimeTicks();

  CreateObjectMapping(state);
  const uint64_t mapped = GetAbsoluteTimeTicks();

  {
    GenericSlowGarbageCollector collector(state);
    // Managers not yet marked go through MarkInstanceID, which queues them as roots while seeding
    // is on. The loop covers slots 0 to 22, the global managers; the active scene's slots 23 to 26
    // are not seeded here.
    collector.SetSeedingRoots(true);
    for (int slot = 0; slot < kRootManagerSlotCount; ++slot)
      if (Object* manager = ManagerPtrByIndex(slot)) collector.MarkInstanceID(manager->GetInstanceID());
    collector.SetSeedingRoots(false);

    const bool walkManaged = includeScriptingReferences && ScriptingWalkAvailable();
    if (walkManaged)
      collector.SetScriptingWalk(
          gScriptingHooks.livenessBegin(static_cast<int>(state.objects.size()), &MarkManagedBatch, &collector));
    // Counted after the managers are seeded. What the callbacks and the managed walk mark from
    // here on goes on the stack, so the root list no longer grows.
    const int frozenRoots = static_cast<int>(state.roots.size());
    GetGlobalCallbacks().GarbageCollectorRootCallbacks.Invoke(static_cast<void*>(&collector));
    if (walkManaged && collector.ScriptingWalk() != nullptr && gScriptingHooks.livenessFromStatics != nullptr)
      gScriptingHooks.livenessFromStatics(collector.ScriptingWalk());
    collector.MarkFromRoots(frozenRoots);
    // The walk has to outlive MarkFromRoots, since the behaviours visited there continue it.
    if (walkManaged && collector.ScriptingWalk() != nullptr) gScriptingHooks.livenessEnd(collector.ScriptingWalk());
  }
  const uint64_t marked = GetAbsoluteTimeTicks();

  if (objectCount() != startCount)
    ORVEX_LOG_ERROR("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

  dynamic_array<int32_t> unused(kMemTempAlloc);
  dynamic_array<int32_t> scripts(kMemTempAlloc);
  for (const CollectedObjectEntry& entry : state.objects) {
    if (entry.IsMarked()) continue;
    const int32_t id = entry.object->GetInstanceID();
    unused.push_back(id);
    if (entry.ClassID() == kClassIDMonoBehaviour) scripts.push_back(id);
  }
  if (gScriptingHooks.willUnloadScriptObject != nullptr) {
    // Each ID is looked up again because an earlier callback may have destroyed the object; one no
    // longer in memory is skipped.
    for (int32_t id : scripts)
      if (Object* behaviour = LookupLoaded(id)) gScriptingHooks.willUnloadScriptObject(*behaviour);
  }
  if (!unused.empty()) BatchDeleteObjectsByInstanceID(unused.data(), static_cast<int>(unused.size()));
  // The time printed for deletion therefore also covers the object count check and the script
  // callbacks.
  const uint64_t deleted = GetAbsoluteTimeTicks();

  const int nowCount = objectCount();
  ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", startCount - nowCount,
                nowCount);
  ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                Milliseconds(deleted - start), Milliseconds(found - start), Milliseconds(mapped - found),
                Milliseconds(marked - mapped), Milliseconds(deleted - marked));
}
