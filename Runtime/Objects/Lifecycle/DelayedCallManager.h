#pragma once
// The engine's one queue of work that must run later on the main thread: at a time on the engine
// clock, not before the next frame, at a given point of the player loop, or repeatedly at a fixed
// rate. Every call belongs to an object by instance ID and dies quietly with it. The player loop runs
// the due calls of one mode at each of its fixed points; nothing here is serialized.
//
// Main thread only, no locks. Callbacks and clean-ups may queue and cancel calls while a run or a
// clear is walking the queue.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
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
  // The run counter when the call was queued: a call queued during a run waits for a later one. 64 bits:
  // several runs a frame take a 32-bit count round in a few months of play, and a call queued that
  // many runs ago would then look queued by the run in progress.
  uint64_t runStamp;
  // -1: any frame; else the smallest frame count at which the call may run.
  int32_t frameGate;
  int32_t flags;
  // Instance ID of the owner; 0 never resolves.
  int32_t object;
  // Seconds added to the due time after each run; the call repeats when the rate is not 0 (NaN counts as
  // not 0), which Repeats reads from the rate's bits.
  float repeatRate;
  void* userData;
  DelayedCallback callback;
  CleanupCallback cleanup;  // may be null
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

  // Runs the due calls whose flags share a bit with the mask. Final: the player loop's calls through the
  // manager's own type are direct.
  virtual void Update(int modeMask) final;

  // Queues one call. Any flags, delay and rate are accepted. Inline: a resume queues its next one.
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

  // A session's worth of runs in one step, for the tests of long sessions.
  void SetRunCounterForTests(uint64_t counter) { m_RunCounter = counter; }

 private:
  // A queued call and its place in queue order, which orders calls of equal due times across the two
  // lanes below.
  struct Entry {
    DelayedCall call;
    // The queue-order counter when the call was queued; 0 marks an emptied slot of the due lane. The
    // counter moves on before every queuing into the later lane or through Insert, but not for the
    // common append, which takes its value as it is: within the due lane the slots give the order, and an
    // appended call whose order equals a later-lane call's was queued after that call, which is what the
    // strict comparison of orders in Before says.
    uint64_t order;
  };
  // NaN due times would break the ordering; they sort after every number, where a run stops.
  static bool EarlierDue(double a, double b) { return !std::isnan(a) && (std::isnan(b) || a < b); }
  // Due-time order, then queue order: the order a run visits entries in.
  static bool Before(double dueA, uint64_t orderA, double dueB, uint64_t orderB) {
    if (EarlierDue(dueA, dueB)) return true;
    if (EarlierDue(dueB, dueA)) return false;
    return orderA < orderB;
  }
  static bool Before(const Entry& a, const Entry& b) { return Before(a.call.dueTime, a.order, b.call.dueTime, b.order); }
  // Every bit but the sign's is 0 only for the two zeros, the only rates equal to 0: one test of the word,
  // and no flag of its own for the queuing to write.
  static bool Repeats(const DelayedCall& call) {
    uint32_t bits;
    std::memcpy(&bits, &call.repeatRate, sizeof(bits));
    return (bits & 0x7fffffffu) != 0;
  }
  struct LaterDue {
    bool operator()(const Entry& a, const Entry& b) const { return EarlierDue(a.call.dueTime, b.call.dueTime); }
  };
  // A multiset inserts after every equal key, which gives calls with equal due times queue order.
  using Later = std::multiset<Entry, LaterDue, LabelledStlAllocator<Entry, kMemNewDelete>>;

  // The queue is two sorted lanes, read together in (due time, queue order):
  // - the due lane: calls already due when queued whose due time is not below the lane's last,
  //   appended to a flat array. Nearly every call is one (a resume in the next frame, a start, a wait
  //   for the fixed step or the frame's end), so the common queuing is an append and the common removal
  //   empties a slot at the front; emptied slots are closed up while no run walks the lane;
  // - the later lane: every other call, in a balanced tree (logarithmic queuing and removal).
  // The array's elements are the lane's slots, of which the first m_DueEnd are in use: the common
  // append then writes one slot and the end, with no growth test of the array's own.
  dynamic_array<Entry> m_Due;
  size_t m_DueEnd = 0;
  // The due time of the lane's last slot in use, live or emptied (minus infinity while none is): what an
  // append must not sort below, kept apart so that the common append reads no slot.
  double m_DueLast = -HUGE_VAL;
  // The due lane's first slot that may hold a call. It moves only past a removed head, so every slot
  // before it is dead.
  size_t m_DueHead = 0;
  // The slots at or past the head emptied since the last close-up: with the slots before the head, the
  // dead ones. The common removal, the head's, and the common append then count nothing.
  size_t m_DueDeadPastHead = 0;
  // The lane is closed up once its dead slots outnumber the live ones by this margin.
  static constexpr size_t kDueDeadMargin = 32;
  Later m_Later;

  void Insert(const DelayedCall& call);
  // The run of a single call: out of the queue, then its callback (when its object lives) and clean-up.
  void RunSingle(const DelayedCall& call, bool fromDue, size_t index, Later::iterator laterIt);
  // The run of a repeating call: its copy queued one rate later, then the callback.
  void RunRepeating(const Entry& entry, bool fromDue, size_t due, Later::iterator laterIt, uint64_t run,
                    int32_t frameCount);
  static double DueTimeOf(int32_t flags, float delaySeconds);
  // CallDelayed's way for a call its in-place append does not take: a full due lane, or the later lane.
  // The arguments are CallDelayed's own, so that the call is a jump.
  void QueueSlowly(DelayedCallback callback, int32_t object, void* userData, CleanupCallback cleanup, int32_t flags,
                   float delaySeconds, float repeatRate);
  void RemoveDue(size_t index);
  // Every removal from the later lane goes through here so that a walk in progress never lands on a
  // freed node. The node is kept for the next queuing while the spare stock has room.
  void RemoveLater(Later::iterator it);
  // Empties or closes up the due lane once enough of it is dead; only while no run walks it.
  void TidyDue();
  void CloseUpDue();
  // The earlier of the two lanes' entries at the cursors, or null when both lanes are done; moves the
  // due cursor past emptied slots first. fromDue tells which lane the entry is in.
  template <class LaterIterator>
  const Entry* Earlier(size_t& due, LaterIterator later, LaterIterator laterEnd, bool& fromDue) const;
  // Removes the selected calls first and only then runs their clean-ups, which may change the queue.
  template <class Selector>
  void CancelWhere(Selector select);

  // Enough for the waits one callback queues; a burst of cancels frees what does not fit.
  static constexpr int kSpareNodes = 32;

  // The owners found by recent runs, each valid while no object has left its shard of the instance-ID
  // map since: a frame's resumes mostly meet the same owners again, and the shard is then not locked.
  // The shard's index is kept with them, so that the hit reads the shard's count without hashing the ID.
  struct FoundOwner {
    int32_t instanceID = 0;
    uint32_t erasures = 0;
    Object* object = nullptr;
    uint32_t shard = 0;
  };
  static constexpr int kFoundOwners = 64;
  Object* FindLiveObject(int32_t instanceID);
  Object* LookUpLiveObject(int32_t instanceID, FoundOwner& found);

  FoundOwner m_FoundOwners[kFoundOwners];
  Later::node_type m_Spare[kSpareNodes];
  int m_SpareCount = 0;
  // The walk of a run in progress: where the due lane ends for it, the entry it visits next in the later
  // lane, and the key of the repeating entry it ran last. A removal moves the later-lane cursor on from
  // the entry it removes; the copy a repeating call queues is met by the walk when it sorts after that
  // entry (a due-lane append moves the lane's end, a later-lane insert before the cursor moves the cursor
  // back) and goes to the later lane, where the walk has passed, when it sorts before. Emptying both ends
  // the walk: a clear does, and so does a run started from a callback, when it ends. Between runs the
  // later-lane cursor is the lane's end; the due lane's end for the walk is left as the last run had it,
  // since only a walk reads it.
  size_t m_WalkDueEnd = 0;
  Later::iterator m_WalkLater;
  // The clock as the run in progress read it: the time it runs the calls due at, and its frame count.
  double m_WalkNow = 0.0;
  int32_t m_WalkFrameCount = 0;
  double m_WalkLastDue = 0.0;
  uint64_t m_WalkLastOrder = 0;
  void EndWalk() {
    m_WalkDueEnd = 0;
    m_WalkLater = m_Later.end();
  }
  // Runs in progress (a callback may start another): the due lane is tidied only when none is.
  int m_Walking = 0;
  // From 1: a live call's order is never 0.
  uint64_t m_QueueOrder = 1;
  uint64_t m_RunCounter;
};

// The time base of the flags plus the delay, in double precision. Inline: constant flags fold it.
[[gnu::always_inline]] inline double DelayedCallManager::DueTimeOf(int32_t flags, float delaySeconds) {
  const FrameClock& clock = GetFrameClock();
  double timeBase = DBL_MAX;
  if (flags & kDelayedCallFixedStep) timeBase = clock.fixedStepTime;
  if ((flags & kDelayedCallFrame) && clock.frameTime < timeBase) timeBase = clock.frameTime;
  if ((flags & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0) timeBase = GetFrameClockCurrentTime();
  return static_cast<double>(delaySeconds) + timeBase;
}

// Always inline: a caller's constant flags, delay and rate fold the time base and the lane test.
[[gnu::always_inline]] inline void DelayedCallManager::CallDelayed(DelayedCallback callback, int32_t object,
                                                                   void* userData, CleanupCallback cleanup,
                                                                   int32_t flags, float delaySeconds,
                                                                   float repeatRate) {
  const FrameClock& clock = GetFrameClock();
  const double dueTime = DueTimeOf(flags, delaySeconds);
  // Queued with the current run stamp, the call cannot run in a walk in progress: the due lane takes it
  // whenever it is due and keeps the lane sorted. Written in place, the common queuing's one copy. (A due
  // time at or before now is a number, so it sorts at or after the lane's last exactly when it is not
  // below it.) Every other way, growth included, is one call in tail position, so that the common way
  // keeps nothing in callee-saved registers.
  const size_t end = m_DueEnd;
  Entry* const lane = m_Due.data();
  if (dueTime <= GetFrameClockCurrentTime() && dueTime >= m_DueLast && end != m_Due.size()) [[likely]] {
    m_DueEnd = end + 1;
    m_DueLast = dueTime;
    Entry& entry = lane[end];
    entry.call.dueTime = dueTime;
    entry.call.frameGate = (flags & kDelayedCallNextFrame) ? clock.frameCount + 1 : -1;
    entry.call.runStamp = m_RunCounter;
    entry.call.flags = flags;
    entry.call.object = object;
    entry.call.repeatRate = repeatRate;
    entry.call.userData = userData;
    entry.call.callback = callback;
    entry.call.cleanup = cleanup;
    entry.order = m_QueueOrder;
    return;
  }
  QueueSlowly(callback, object, userData, cleanup, flags, delaySeconds, repeatRate);
}

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed)
// or holds another class. Inline: a frame asks five times.
inline DelayedCallManager* GetDelayedCallManager() {
  return ManagerOfClass<DelayedCallManager>(kManagerSlotDelayedCallManager);
}
