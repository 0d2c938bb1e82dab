#pragma once
// Objects that arrive together are woken in a fixed class order: game managers,
// assets, canvases, rect transforms, rigid bodies, 2D colliders, game objects
// and other components, animators, script behaviours. Waking resolves each item
// again by instance ID, so an object destroyed by an earlier wake-up of the
// same batch is skipped.
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

class AfterLoadQueue {
 public:
  struct Item {
    Object* object;
    int32_t instanceID;
    int32_t classID;
  };
  static constexpr int kListCount = 10;

  explicit AfterLoadQueue(MemLabel label);

  static int QueueIndexOfClass(int classID);

  void Add(Object& object);
  // Room for count items in lists 1 to 9; game managers are few.
  void Reserve(size_t count);
  // Under the object-registry lock: every item enters the instance-ID map.
  void RegisterAllInInstanceIDMap();
  // List by list, each sorted by ascending instance ID.
  void RunAfterLoadSortedByInstanceID(int mode);
  // List by list in the order added, script behaviours sorted by execution
  // order.
  void RunAfterLoad(int mode, bool checkConsistency);
  void Clear();
  // Empties every list, keeping the memory of those that held items, for a caller that fills the queue
  // again.
  void ClearKeepingMemory();

  const dynamic_array<Item>& List(int index) const { return m_Lists[index]; }

 private:
  // How many items ahead the registration and the wake-ups fetch their objects' lines.
  static constexpr size_t kRegisterLookahead = 8;
  void WakeList(const dynamic_array<Item>& list, int mode);
  // Before the first wake-up: what a damaged file can leave of the hierarchy is made whole, as no
  // consistency check runs on a batch read from a file (GameObject::AddMissingTransformAfterRead,
  // Transform::RepairReadLinks).
  void RepairReadHierarchy();

  dynamic_array<Item> m_Lists[kListCount];
  // The list of the class added last: a batch mostly holds runs of one class, and deciding a class's
  // list walks the class registry up to three times.
  int m_LastClassID = -1;
  int m_LastListIndex = 0;
};

// The execution order of a behaviour's script; 0 for anything else.
int32_t ScriptExecutionOrderOfObject(int32_t instanceID);
