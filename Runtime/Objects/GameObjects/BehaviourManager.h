#pragma once
// The per-frame update lists of live behaviours. Each manager keeps, per execution-order key, an active
// list (walked every pass) and a pending list (behaviours added since the last pass). Hooks may add,
// remove, enable and disable behaviours of the very manager walking them; the walk moves each node
// through a private list so that whatever a hook does to other nodes, the walk never follows a stale
// link. Main thread only.
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class Behaviour;

// Embedded by a behaviour once per manager it can join. A node whose previous link is null is in no
// list; a node unlinks itself when its behaviour goes away.
using BehaviourListNode = IntrusiveListNode<Behaviour>;
using BehaviourList = IntrusiveList<Behaviour>;

// Walks a list whose members may be removed or re-added by the code run for each of them: construction
// moves every node into a private list; each step moves the first private node back to the end of the
// walked list and hands it out. Nodes left over (a hook threw) go back to the end, in order.
class SafeListIterator {
 public:
  explicit SafeListIterator(BehaviourList& list) : m_List(list) { m_Private.append(list); }
  SafeListIterator(const SafeListIterator&) = delete;
  SafeListIterator& operator=(const SafeListIterator&) = delete;
  ~SafeListIterator() { m_List.append(m_Private); }

  // The next node, or null when the walk is done.
  BehaviourListNode* Next() { return m_Private.move_front_to_back_of(m_List); }
  // The node the next step hands out unless a hook removes it first; null when none is left.
  BehaviourListNode* Peek() { return m_Private.front(); }

 private:
  BehaviourList& m_List;
  BehaviourList m_Private;
};

class BaseBehaviourManager {
 public:
  BaseBehaviourManager() = default;
  BaseBehaviourManager(const BaseBehaviourManager&) = delete;
  BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
  virtual ~BaseBehaviourManager();
  virtual void Update() = 0;

  // Appends the node to the key's pending list, unlinking it from wherever it was; the key's lists are
  // made on its first use and kept until the manager goes.
  void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
  // Unlinks the node from any list (of any key or of a walk in progress); nothing when it is in none.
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
    BehaviourList active;
    BehaviourList pending;
  };
  using ListMap = std::map<int32_t, Lists*, std::less<int32_t>, LabelledStlAllocator<std::pair<const int32_t, Lists*>, kMemManager>>;
  ListMap m_Lists;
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
