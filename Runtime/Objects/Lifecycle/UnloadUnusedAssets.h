#pragma once
// Unloading unused assets: a stop-the-world mark-and-sweep over every object in the instance-ID map.
// Roots are scene components, objects kept by hide flag 32, the managers, what managed code still
// references and what subsystems mark from GarbageCollectorRootCallbacks; references are followed from
// there, and everything left unmarked is deleted through the batch deletion. Asset bundles are neither
// roots nor walked, so what only they reach is unloaded.
//
// Main thread only; nothing may create or destroy objects while a run marks.
#include <atomic>
#include <cstdint>
#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/SparseHashAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialize/ReferenceRemapper.h"

class Object;

// One object of a run and its word: class ID in bits 0-28, then marked, persistent and kept.
struct CollectedObjectEntry {
  static constexpr uint32_t kClassIDMask = (1u << 29) - 1;
  static constexpr uint32_t kMarked = 1u << 29;
  static constexpr uint32_t kPersistent = 1u << 30;
  static constexpr uint32_t kKept = 1u << 31;

  Object* object;
  uint32_t word;

  int ClassID() const { return static_cast<int>(word & kClassIDMask); }
  bool IsMarked() const { return (word & kMarked) != 0; }
  bool IsPersistent() const { return (word & kPersistent) != 0; }
  bool IsKept() const { return (word & kKept) != 0; }
};

// The hide flag that keeps an object through a run.
constexpr int kHideFlagDontUnloadUnusedAsset = 32;
// The remapper's flags while marking.
constexpr uint32_t kCollectorTransferFlags = 0x2002000;

// Classes whose objects are marked when reached but whose references are never followed: leaf assets
// and the managers that only name other objects. By exact class ID.
bool IsNoReferenceWalkClass(int classID);

struct GarbageCollectorState {
  using Mapping = google::dense_hash_map<int32_t, uint32_t, InstanceIDHash, std::equal_to<int32_t>,
                                         SparseHashAllocator<std::pair<const int32_t, uint32_t>, kMemTempAlloc>>;

  GarbageCollectorState();

  dynamic_array<CollectedObjectEntry> objects;
  dynamic_array<uint32_t> roots;
  // Instance ID -> entry index, for the entries not marked when it was built.
  Mapping mapping;
  bool includeScriptingReferences = false;
};

// The managed runtime's reachability walk and the script components' share of a run. All null until
// the scripting bridge fills the table; then managed references keep nothing alive.
struct UnloadScriptingHooks {
  // Reports batches of reached managed objects of the engine-object base class to report(userData).
  // Returns the walk's handle; null when no walk can be made.
  void* (*livenessBegin)(int capacity, void (*report)(void* const* managedObjects, int count, void* userData),
                         void* userData);
  // From the managed static fields.
  void (*livenessFromStatics)(void* walk);
  // From a script component's managed object and those of its active coroutines.
  void (*livenessFromBehaviour)(void* walk, Object& behaviour);
  void (*livenessEnd)(void* walk);
  // The instance ID a managed engine object stores; 0 for none.
  int32_t (*getInstanceIDOfManagedObject)(void* managedObject);
  // The script asset a script component runs (its m_Script), 0 for none.
  int32_t (*getScriptInstanceID)(Object& behaviour);
  // The behaviour's disable callbacks before it is unloaded.
  void (*willUnloadScriptObject)(Object& behaviour);
};
void SetUnloadScriptingHooks(const UnloadScriptingHooks& hooks);

class GenericSlowGarbageCollector : public GenerateIDFunctor {
 public:
  explicit GenericSlowGarbageCollector(GarbageCollectorState& state);

  // Marks through MarkInstanceID and leaves the reference as it is.
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

  // 0, an ID without a candidate entry and an entry already marked do nothing; otherwise the entry is
  // marked and, unless its class is never walked, queued for walking (on the root list while seeding).
  void MarkInstanceID(int32_t instanceID);
  void SetSeedingRoots(bool seeding) { m_SeedingRoots = seeding; }

  // Walks from every root, newest first, and from whatever they reach.
  void MarkFromRoots(int frozenRootCount);
  void ProcessObjectReferences(uint32_t index);

  GarbageCollectorState& State() { return *m_State; }
  void* ScriptingWalk() const { return m_ScriptingWalk; }
  void SetScriptingWalk(void* walk) { m_ScriptingWalk = walk; }
  int ProcessedRootCount() const { return m_ProcessedRoots; }

 private:
  void DrainStack();

  GarbageCollectorState* m_State;
  dynamic_array<uint32_t> m_Stack;
  ReferenceRemapper m_Remapper;
  void* m_ScriptingWalk = nullptr;
  std::atomic<int> m_RemainingRoots{0};
  int m_ProcessedRoots = 0;
  bool m_SeedingRoots = false;
};

// For GarbageCollectorRootCallbacks, which receive the collector as a plain pointer.
void MarkInstanceID(int32_t instanceID, void* collector);

// The whole run; returns when the unreached objects are unlinked (their memory is freed on the deletion
// thread). Prints the number unloaded and the stage times to the console.
void UnloadUnusedAssets(bool includeScriptingReferences);
