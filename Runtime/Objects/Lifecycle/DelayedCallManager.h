#pragma once
// The engine's one queue of work that must run later on the main thread: at a time on the engine
// clock, not before the next frame, at a given point of the player loop, or repeatedly at a fixed
// rate. Every call belongs to an object by instance ID and dies quietly with it. The player loop runs
// the due calls of one mode at each of its fixed points; nothing here is serialized.
//
// Main thread only, no locks. Callbacks and clean-ups may queue and cancel calls while a run or a
// clear is walking the queue.
#include <cmath>
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"

using DelayedCallback = void (*)(Object* object, void* userData);
// Releases the user data; runs exactly once per call, however the call ends.
using CleanupCallback = void (*)(void* userData);
// (the queued call's user data, the caller's match data) -> true to select the call.
using ShouldCancelCall = bool (*)(void* callUserData, void* matchData);

// The flags word: time base and options when queuing, mode membership when running.
enum DelayedCallFlags : int32_t {
  // Queuing: time base includes the fixed-step time. Running: end of every fixed step.
  kDelayedCallFixedStep = 1,
  // Queuing: time base includes the frame time. Running: after the scripts' update and late update.
  kDelayedCallFrame = 2,
  // Running: early in the frame, before the time update.
  kDelayedCallEarlyFrame = 4,
  // Queuing: not before the next frame.
  kDelayedCallNextFrame = 8,
  // Running: once a scene load has been integrated.
  kDelayedCallSceneLoaded = 16,
  // Running: after all cameras have rendered, before the frame is presented.
  kDelayedCallEndOfFrame = 32,
  // The callback also runs when the queue is cleared, as long as its object is alive.
  kDelayedCallRunOnClear = 64,
};

struct DelayedCall {
  // Seconds on the engine clock at or after which the call may run.
  double dueTime;
  // -1: any frame; else the smallest frame count at which the call may run.
  int32_t frameGate;
  // Seconds added to the due time after each run.
  float repeatRate;
  // The rate is not 0 (NaN counts as not 0).
  bool repeat;
  void* userData;
  DelayedCallback callback;
  CleanupCallback cleanup;  // may be null
  // Instance ID of the owner; 0 never resolves.
  int32_t object;
  int32_t flags;
  // The run counter when the call was queued: a call queued during a run waits for a later one.
  int32_t runStamp;
};

class DelayedCallManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDDelayedCallManager;

  DelayedCallManager(MemLabel label, CreationMode mode);
  // Frees what is left without running anything: ClearAll has already run the clean-ups when the
  // manager went through the object model's destruction.
  ~DelayedCallManager() override;

  // Clears the queue before the base step takes the manager out of its slot.
  void ReleaseBeforeDestroy() override;
  int GetClassID() const override { return kClassIDDelayedCallManager; }

  // Runs the due calls whose flags share a bit with the mask.
  virtual void Update(int modeMask);

  // Queues one call. Any flags, delay and rate are accepted.
  void CallDelayed(DelayedCallback callback, int32_t object, void* userData, CleanupCallback cleanup, int32_t flags,
                   float delaySeconds, float repeatRate);
  // Removes every call of the object with the callback (and, with a match function, that it selects),
  // running their clean-ups but not the callbacks.
  void CancelCallDelayed(int32_t object, DelayedCallback callback, ShouldCancelCall match, void* matchData);
  // Removes every call of the object whose callback is either one, running their clean-ups.
  void CancelCallDelayed2(int32_t object, DelayedCallback callbackA, DelayedCallback callbackB);
  bool HasDelayedCall(int32_t object, DelayedCallback callback, ShouldCancelCall match, void* matchData) const;
  // Runs the callbacks of the run-on-clear calls whose objects are alive, every clean-up, and empties
  // the queue.
  void ClearAll();

 private:
  // NaN due times would break the tree's ordering; they sort after every number, where a run stops.
  struct EarlierDue {
    bool operator()(const DelayedCall& a, const DelayedCall& b) const {
      return !std::isnan(a.dueTime) && (std::isnan(b.dueTime) || a.dueTime < b.dueTime);
    }
  };
  // A multiset inserts after every equal key, which gives calls with equal due times queue order.
  using Queue = std::multiset<DelayedCall, EarlierDue, LabelledStlAllocator<DelayedCall, kMemNewDelete>>;

  // Every removal goes through here so that a walk in progress never lands on a freed node. The node
  // is kept for the next queuing while the spare stock has room: a resumed wait queues its next one
  // from its own callback, so a steady frame takes and gives back the same few nodes.
  void Remove(Queue::iterator it);
  void Insert(const DelayedCall& call);
  // Removes the selected calls first and only then runs their clean-ups, which may change the queue.
  template <class Selector>
  void CancelWhere(Selector select);

  // Enough for the waits one callback queues; a burst of cancels frees what does not fit.
  static constexpr int kSpareNodes = 32;

  // The owners found by recent runs, each valid while no object has left the instance-ID map since: a
  // frame's resumes mostly meet the same owners again, and the registry lock is then not taken.
  struct FoundOwner {
    int32_t instanceID = 0;
    uint32_t erasures = 0;
    Object* object = nullptr;
  };
  static constexpr int kFoundOwners = 64;
  Object* FindLiveObject(int32_t instanceID);

  FoundOwner m_FoundOwners[kFoundOwners];
  Queue m_Queue;
  Queue::node_type m_Spare[kSpareNodes];
  int m_SpareCount = 0;
  // The entry the walk visits next.
  Queue::iterator m_Next;
  int32_t m_RunCounter;
};

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed)
// or holds another class. Inline: a frame asks five times.
inline DelayedCallManager* GetDelayedCallManager() {
  return ManagerOfClass<DelayedCallManager>(kManagerSlotDelayedCallManager);
}
