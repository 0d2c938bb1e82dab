#pragma once
// The per-frame update lists of live behaviours. Each manager keeps, per execution-order key, an active
// list (walked every pass) and a pending list (behaviours added since the last pass). Hooks may add,
// remove, enable and disable behaviours of the very manager walking them.
//
// A list is a flat array of (behaviour, node, direct call) slots, so that a pass reads its members in
// order from one block instead of chasing links through thousands of objects, calls those with a direct
// call without reading their objects at all, and asks for the others' memory ahead of their calls. A node knows its slot: leaving a list empties the slot, and the holes are closed up,
// keeping the order, when no walk is in progress. A walk only ever empties slots of the active arrays
// (additions go to the pending ones), so whatever a hook does, the walk never calls a behaviour that
// has left and never misses one that stayed. Main thread only.
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

class Behaviour;
class BehaviourListNode;
class GameObject;

struct BehaviourSlots;

// A member's per-frame call in a form the walk can make without reading the member itself: a function,
// and what its call reads, which the member keeps current while it is listed (a slot joins without one,
// and the walk calls the hook). Reading each member's object is most of a walk's memory traffic; the
// slots are read in order from one block. The walk hands the function the list and the slot it reached,
// and the function calls that member and those after it, below end, whose slots name the same function,
// returning the index of the first slot it did not call: one walk step per run of members instead of one
// call per member. Its calls may add, remove and run passes as hooks may, so it reads the list's array
// again after each call, and it stops at an emptied slot (which names no function).
using BehaviourDirectFunction = size_t (*)(BehaviourSlots& list, size_t first, size_t end);
struct BehaviourDirectCall {
  BehaviourDirectFunction function = nullptr;
  void* target = nullptr;
  const void* method = nullptr;
  GameObject* gameObject = nullptr;
};

struct BehaviourSlot {
  Behaviour* owner;
  BehaviourListNode* node;
  BehaviourDirectCall direct;
};

struct BehaviourSlots {
  std::vector<BehaviourSlot, LabelledStlAllocator<BehaviourSlot, kMemManager>> slots;
  // Emptied slots not yet closed up.
  uint32_t holes = 0;
};

// Embedded by a behaviour once per manager it can join. A node is in at most one list; it leaves it when
// its behaviour goes away.
class BehaviourListNode {
 public:
  explicit BehaviourListNode(Behaviour* inOwner = nullptr) : owner(inOwner) {}
  BehaviourListNode(const BehaviourListNode&) = delete;
  BehaviourListNode& operator=(const BehaviourListNode&) = delete;
  ~BehaviourListNode() { RemoveFromList(); }

  bool IsInList() const { return m_List != nullptr; }
  void RemoveFromList() {
    if (m_List == nullptr) return;
    m_List->slots[m_Index] = BehaviourSlot{nullptr, nullptr, {}};
    ++m_List->holes;
    m_List = nullptr;
  }
  // Replaces the direct call of the node's slot; nothing when it is in no list (joining clears it). The
  // member calls this whenever anything the call reads changes, before the walk can reach the slot.
  void SetDirectCall(const BehaviourDirectCall& direct) {
    if (m_List != nullptr) m_List->slots[m_Index].direct = direct;
  }

  Behaviour* owner = nullptr;

 private:
  friend class BaseBehaviourManager;
  BehaviourSlots* m_List = nullptr;
  uint32_t m_Index = 0;
};

class BaseBehaviourManager {
 public:
  BaseBehaviourManager() = default;
  BaseBehaviourManager(const BaseBehaviourManager&) = delete;
  BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
  virtual ~BaseBehaviourManager();
  virtual void Update() = 0;

  // Appends the node to the key's pending list, taking it out of wherever it was; the key's lists are
  // made on its first use and kept until the manager goes.
  void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
  // Takes the node out of any list (of any key or of a walk in progress); nothing when it is in none.
  void RemoveBehaviour(BehaviourListNode& node);
  // Moves each key's pending list, in order, to the end of its active list.
  void IntegrateLists();
  // Nothing has ever joined: a pass would integrate and walk nothing, so the frame skips it.
  bool IsEmpty() const { return m_Lists.empty(); }

 protected:
  // The pass: integrate, then walk each key's active list in ascending key order calling Hook.
  template <void (Behaviour::*Hook)()>
  void CommonUpdate();

 private:
  struct Lists {
    BehaviourSlots active;
    BehaviourSlots pending;
  };
  // Closes up the list's holes in order, telling each moved node its new slot.
  static void CloseHoles(BehaviourSlots& list);
  using ListMap = std::map<int32_t, Lists*, std::less<int32_t>, LabelledStlAllocator<std::pair<const int32_t, Lists*>, kMemManager>>;
  ListMap m_Lists;
  // Walks in progress (a hook may run another pass): holes are closed up only when none is.
  int m_Walking = 0;
};

// Per-frame update (the script update step).
class BehaviourManager final : public BaseBehaviourManager {
 public:
  void Update() override;
};

// Fixed-step update, once per step of the fixed-step loop.
class FixedBehaviourManager final : public BaseBehaviourManager {
 public:
  void Update() override;
};

// Late update, after the script update step.
class LateBehaviourManager final : public BaseBehaviourManager {
 public:
  void Update() override;
};

// A further per-frame update after the native send-message queue.
class UpdateManager final : public BaseBehaviourManager {
 public:
  void Update() override;
};

// The global instances. Valid between CreateBehaviourManagers and DestroyBehaviourManagers. Inline:
// every frame asks for each of them.
extern BehaviourManager* gBehaviourManager;
extern FixedBehaviourManager* gFixedBehaviourManager;
extern LateBehaviourManager* gLateBehaviourManager;
extern UpdateManager* gUpdateManager;
inline BehaviourManager& GetBehaviourManager() {
  assert(gBehaviourManager != nullptr);
  return *gBehaviourManager;
}
inline FixedBehaviourManager& GetFixedBehaviourManager() {
  assert(gFixedBehaviourManager != nullptr);
  return *gFixedBehaviourManager;
}
inline LateBehaviourManager& GetLateBehaviourManager() {
  assert(gLateBehaviourManager != nullptr);
  return *gLateBehaviourManager;
}
inline UpdateManager& GetUpdateManager() {
  assert(gUpdateManager != nullptr);
  return *gUpdateManager;
}

// Behaviour's class initialisation and clean-up callbacks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
