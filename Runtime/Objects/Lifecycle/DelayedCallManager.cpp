#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"

#include <cfloat>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"

// Only what is in memory counts: a call must never make its object load.
// The map is read through its global on the hit path: the run then keeps no pointer of its own across the
// callbacks. The map exists from the object model's static initialiser on; the miss path asserts it.
inline Object* DelayedCallManager::FindLiveObject(int32_t instanceID) {
  // IDs of one class step by 2: the slot is the ID over 2, modulo the slot count.
  static_assert((kFoundOwners & (kFoundOwners - 1)) == 0);
  FoundOwner& found = m_FoundOwners[(static_cast<uint32_t>(instanceID) >> 1) & (kFoundOwners - 1)];
  // ID 0 needs no test of its own: it is never kept, and the empty slots it may meet hold no object.
  // The miss is the branch marked, so that the hit is the straight way through the run's code.
  if (found.instanceID != instanceID ||
      found.erasures != object_registry_detail::gInstanceIDMap->ErasureCountOfShard(found.shard)) [[unlikely]]
    return LookUpLiveObject(instanceID, found);
  return found.object;
}

Object* DelayedCallManager::LookUpLiveObject(int32_t instanceID, FoundOwner& found) {
  if (instanceID == 0) return nullptr;
  uint32_t erasures;
  Object* object = LookupObjectInMemory(instanceID, erasures);
  // Only a hit is kept: an insertion, which the count does not see, may make a miss stale.
  if (object != nullptr)
    found = FoundOwner{instanceID, erasures, object, static_cast<uint32_t>(ShardedInstanceIDMap::ShardIndex(instanceID))};
  return object;
}

DelayedCallManager::DelayedCallManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Due(kMemNewDelete), m_WalkLater(m_Later.end()), m_RunCounter(0) {}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::ReleaseBeforeDestroy() {
  ClearAll();
  Super::ReleaseBeforeDestroy();
}

template <class LaterIterator>
const DelayedCallManager::Entry* DelayedCallManager::Earlier(size_t& due, LaterIterator later, LaterIterator laterEnd,
                                                            bool& fromDue) const {
  const Entry* const lane = m_Due.data();
  while (due < m_DueEnd && lane[due].order == 0) ++due;
  const bool dueLeft = due < m_DueEnd;
  if (later == laterEnd) {
    fromDue = true;
    return dueLeft ? &lane[due] : nullptr;
  }
  fromDue = dueLeft && Before(lane[due], *later);
  return fromDue ? &lane[due] : &*later;
}

void DelayedCallManager::RemoveLater(Later::iterator it) {
  if (it == m_WalkLater) ++m_WalkLater;
  if (m_SpareCount < kSpareNodes)
    m_Spare[m_SpareCount++] = m_Later.extract(it);
  else
    m_Later.erase(it);
}

inline void DelayedCallManager::RemoveDue(size_t index) {
  // The slot stays, emptied: walks hold positions in the lane. The head moves past it only when it was
  // the head, without looking for the next live slot: the head is a lower bound of the first live slot,
  // and every reader of the lane skips the emptied slots between the two.
  m_Due.data()[index].order = 0;
  if (index == m_DueHead) [[likely]]
    m_DueHead = index + 1;
  else
    ++m_DueDeadPastHead;
}

inline void DelayedCallManager::TidyDue() {
  // Closed up once the dead slots outnumber the live ones by a margin, so that each slot is moved a
  // bounded number of times however calls come and go. Dead slots before the head cost a walk nothing.
  // The dead are the slots before the head and those emptied past it; the live the rest of the lane.
  if (2 * (m_DueHead + m_DueDeadPastHead) >= m_DueEnd + kDueDeadMargin) [[unlikely]]
    CloseUpDue();
}

void DelayedCallManager::CloseUpDue() {
  Entry* const lane = m_Due.data();
  size_t kept = 0;
  for (size_t i = m_DueHead; i < m_DueEnd; ++i)
    if (lane[i].order != 0) lane[kept++] = lane[i];
  m_DueEnd = kept;
  m_DueLast = kept != 0 ? lane[kept - 1].call.dueTime : -HUGE_VAL;
  m_DueHead = 0;
  m_DueDeadPastHead = 0;
}

void DelayedCallManager::Insert(const DelayedCall& call) {
  const uint64_t order = ++m_QueueOrder;
  // A walk in progress meets a call that may still run in it exactly when the call sorts after the
  // entry the walk visited last. (A call queued by a callback waits for a later run anyway.)
  const bool mayRunInWalk = m_Walking != 0 && call.runStamp != m_RunCounter;
  const bool afterWalk = mayRunInWalk && Before(m_WalkLastDue, m_WalkLastOrder, call.dueTime, order);
  if (call.dueTime <= GetFrameClockCurrentTime() && (mayRunInWalk ? afterWalk : true) &&
      !EarlierDue(call.dueTime, m_DueLast)) {
    // Growth from 16 slots by doubling, ahead of the append, so that CallDelayed's appends stay in place.
    if (m_DueEnd == m_Due.size()) m_Due.resize_uninitialized(m_DueEnd < 16 ? 16 : m_DueEnd * 2);
    m_Due.data()[m_DueEnd++] = Entry{call, order};
    m_DueLast = call.dueTime;
    if (afterWalk) m_WalkDueEnd = m_DueEnd;
    return;
  }
  Later::iterator it;
  if (m_SpareCount == 0) {
    it = m_Later.insert(Entry{call, order});
  } else {
    Later::node_type& node = m_Spare[--m_SpareCount];
    node.value() = Entry{call, order};
    it = m_Later.insert(std::move(node));
  }
  if (afterWalk && (m_WalkLater == m_Later.end() || Before(*it, *m_WalkLater))) m_WalkLater = it;
}

void DelayedCallManager::QueueSlowly(DelayedCallback callback, int32_t object, void* userData, CleanupCallback cleanup,
                                     int32_t flags, float delaySeconds, float repeatRate) {
  DelayedCall call;
  call.dueTime = DueTimeOf(flags, delaySeconds);
  call.frameGate = (flags & kDelayedCallNextFrame) ? GetFrameClock().frameCount + 1 : -1;
  call.repeatRate = repeatRate;
  call.userData = userData;
  call.callback = callback;
  call.cleanup = cleanup;
  call.object = object;
  call.flags = flags;
  call.runStamp = m_RunCounter;
  Insert(call);
}

[[gnu::always_inline]] inline void DelayedCallManager::RunSingle(const DelayedCall& call, bool fromDue, size_t index,
                                                                Later::iterator laterIt) {
  // Read before the callbacks, which may move the due lane.
  const DelayedCallback callback = call.callback;
  const CleanupCallback cleanup = call.cleanup;
  void* const userData = call.userData;
  Object* object = FindLiveObject(call.object);
  fromDue ? RemoveDue(index) : RemoveLater(laterIt);
  // A call whose object is gone only runs its clean-up.
  if (object != nullptr) [[likely]]
    callback(object, userData);
  if (cleanup != nullptr) cleanup(userData);
}

[[gnu::aligned(64)]] void DelayedCallManager::Update(int modeMask) {
  const FrameClock& clock = GetFrameClock();
  const double now = clock.inFixedStep ? clock.fixedStepTime : clock.frameTime;
  // The run's stamp is the counter itself: only a clear or a nested run moves it, and either ends the walk.
  ++m_RunCounter;

  const int walking = m_Walking++;
  // The due-lane cursor stays here: nothing but this walk moves it. What callbacks may change, the
  // lane's end for this walk and the later-lane cursor (a clear or a nested run ends the walk by
  // emptying both), is read again after every call.
  size_t due = m_DueHead;
  m_WalkDueEnd = m_DueEnd;
  // A later lane whose first call is not due takes no part: the walk would stop at that call, and
  // every due-lane call sorting after it is not due either.
  const bool laterDue = !m_Later.empty() && m_Later.begin()->call.dueTime <= now;
  // Between runs the later-lane cursor rests at the lane's end (every walk leaves it there), so only a run
  // started from a callback of another sets it for a walk of the due lane alone.
  if (laterDue)
    m_WalkLater = m_Later.begin();
  else if (walking != 0)
    m_WalkLater = m_Later.end();
  // Read from the manager after every callback instead of kept in registers saved around the calls; a
  // nested run that sets them again ends this walk before they are read.
  m_WalkNow = now;
  m_WalkFrameCount = clock.frameCount;
  bool ended = false;
  if (!laterDue) [[likely]] {
    // Nearly every run: the due lane alone, until a repeating call puts its copy in the later lane
    // ahead of the walk (a callback's queuing never does: it waits for a later run).
    for (;;) {
      if (due >= m_WalkDueEnd) {
        ended = true;
        break;
      }
      Entry& entry = m_Due.data()[due];
      const DelayedCall& call = entry.call;
      const size_t index = due++;
      if (entry.order == 0) continue;
      // A due time that does not compare (NaN) ends the run like a later one.
      if (!(call.dueTime <= m_WalkNow)) [[unlikely]] {
        due = index;
        ended = true;
        break;
      }
      // No test of the run stamp: within the walk's end of this lane lie calls queued before the run
      // and repeating copies sorting after the walk's place, whose stamps are older; every other call
      // queued during the run is appended beyond that end.
      if ((call.flags & modeMask) == 0 || call.frameGate > m_WalkFrameCount) continue;
      if (Repeats(call)) [[unlikely]] {
        // Only the copy a repeating call queues may still run in this walk; its place depends on the
        // key of the entry visited last.
        m_WalkLastDue = call.dueTime;
        m_WalkLastOrder = entry.order;
        RunRepeating(entry, true, index, m_Later.end(), m_RunCounter, m_WalkFrameCount);
        if (m_WalkLater != m_Later.end()) break;
        continue;
      }
      const DelayedCallback callback = call.callback;
      void* const userData = call.userData;
      Object* object = FindLiveObject(call.object);
      RemoveDue(index);
      if (object != nullptr) [[likely]]
        callback(object, userData);
      // The emptied slot keeps its fields while a walk runs (slots are reused only by a close-up, which
      // waits for the last walk, and growth copies them): the clean-up is read there again, where the lane
      // is now, rather than kept across the callback.
      const DelayedCall& ran = m_Due.data()[index].call;
      if (ran.cleanup != nullptr) ran.cleanup(ran.userData);
    }
  }
  if (ended) [[likely]] {
    // The walk of the due lane alone never moved the later-lane cursor from the lane's end. The walk's
    // end is read only while a walk runs: the last run leaves it, and a run started from a callback
    // empties it, which ends the run it was started from.
    if (--m_Walking == 0) [[likely]]
      TidyDue();
    else
      m_WalkDueEnd = 0;
    return;
  }
  for (;;) {
    // Both lanes, read together in (due time, queue order).
    const size_t dueEnd = m_WalkDueEnd;
    Entry* const lane = m_Due.data();
    while (due < dueEnd && lane[due].order == 0) ++due;
    const Later::iterator laterIt = m_WalkLater;
    const Entry* entry;
    bool fromDue;
    if (laterIt == m_Later.end()) {
      if (due >= dueEnd) break;
      entry = &lane[due];
      fromDue = true;
    } else if (due < dueEnd && Before(lane[due], *laterIt)) {
      entry = &lane[due];
      fromDue = true;
    } else {
      entry = &*laterIt;
      fromDue = false;
    }
    const DelayedCall& call = entry->call;
    if (!(call.dueTime <= m_WalkNow)) break;
    const size_t index = due;
    if (fromDue)
      ++due;
    else
      ++m_WalkLater;
    if ((call.flags & modeMask) == 0 || call.runStamp == m_RunCounter || call.frameGate > m_WalkFrameCount) continue;
    if (Repeats(call)) [[unlikely]] {
      m_WalkLastDue = call.dueTime;
      m_WalkLastOrder = entry->order;
      RunRepeating(*entry, fromDue, index, laterIt, m_RunCounter, m_WalkFrameCount);
      continue;
    }
    RunSingle(call, fromDue, index, laterIt);
  }
  EndWalk();
  if (--m_Walking == 0) TidyDue();
}

void DelayedCallManager::RunRepeating(const Entry& entry, bool fromDue, size_t due, Later::iterator laterIt,
                                      uint64_t run, int32_t frameCount) {
  const DelayedCall call = entry.call;
  Object* object = FindLiveObject(call.object);
  if (object == nullptr) {
    fromDue ? RemoveDue(due) : RemoveLater(laterIt);
    if (call.cleanup != nullptr) call.cleanup(call.userData);
    return;
  }
  DelayedCall again = call;
  again.dueTime += static_cast<double>(call.repeatRate);
  if (call.flags & kDelayedCallNextFrame) again.frameGate = frameCount + 1;
  // A rate too small to move the due time (or an infinite due time) would put the copy right back in
  // the walk's path for ever; such a call runs once per run instead.
  if (again.dueTime == call.dueTime) again.runStamp = run;
  // Queued after every entry so far: a copy still due and sorting after this entry is met again in this
  // run, so that a short rate catches up. The clean-up does not run.
  Insert(again);
  fromDue ? RemoveDue(due) : RemoveLater(laterIt);
  call.callback(object, call.userData);
}

void DelayedCallManager::ClearAll() {
  // Calls queued by the callbacks below are given only their clean-up: there is no later run for them,
  // and a run-on-clear callback that queued another would otherwise never let the clear end.
  const uint64_t run = ++m_RunCounter;
  // Always taking the first entry also reaches calls queued during the clear ahead of the walk, so
  // every clean-up runs. Every due-lane slot before the cursor has been emptied; new ones come after.
  size_t due = m_DueHead;
  for (;;) {
    bool fromDue;
    const Entry* first = Earlier(due, m_Later.begin(), m_Later.end(), fromDue);
    if (first == nullptr) break;
    const DelayedCall call = first->call;
    fromDue ? RemoveDue(due) : RemoveLater(m_Later.begin());
    if ((call.flags & kDelayedCallRunOnClear) && call.runStamp != run) {
      if (Object* object = FindLiveObject(call.object)) call.callback(object, call.userData);
    }
    if (call.cleanup != nullptr) call.cleanup(call.userData);
  }
  // A run that called the clear ends with it.
  EndWalk();
  if (m_Walking == 0) TidyDue();
}

template <class Selector>
void DelayedCallManager::CancelWhere(Selector select) {
  dynamic_array<DelayedCall> removed(kMemTempAlloc);
  size_t due = m_DueHead;
  Later::iterator later = m_Later.begin();
  for (;;) {
    bool fromDue;
    const Entry* entry = Earlier(due, later, m_Later.end(), fromDue);
    if (entry == nullptr) break;
    // A copy: a match function may queue calls, which can move the due lane.
    const DelayedCall call = entry->call;
    if (fromDue) {
      const size_t index = due++;
      if (select(call)) {
        removed.push_back(call);
        RemoveDue(index);
      }
    } else {
      const Later::iterator it = later++;
      if (select(call)) {
        removed.push_back(call);
        RemoveLater(it);
      }
    }
  }
  if (m_Walking == 0) TidyDue();
  for (const DelayedCall& call : removed)
    if (call.cleanup != nullptr) call.cleanup(call.userData);
}

void DelayedCallManager::CancelCallDelayed(int32_t object, DelayedCallback callback, ShouldCancelCall match,
                                           void* matchData) {
  CancelWhere([&](const DelayedCall& call) {
    return call.object == object && call.callback == callback && (match == nullptr || match(call.userData, matchData));
  });
}

void DelayedCallManager::CancelCallDelayed2(int32_t object, DelayedCallback callbackA, DelayedCallback callbackB) {
  CancelWhere([&](const DelayedCall& call) {
    return call.object == object && (call.callback == callbackA || call.callback == callbackB);
  });
}

bool DelayedCallManager::HasDelayedCall(int32_t object, DelayedCallback callback, ShouldCancelCall match,
                                        void* matchData) const {
  size_t due = m_DueHead;
  Later::const_iterator later = m_Later.begin();
  for (;;) {
    bool fromDue;
    const Entry* entry = Earlier(due, later, m_Later.end(), fromDue);
    if (entry == nullptr) return false;
    const DelayedCall call = entry->call;
    if (fromDue)
      ++due;
    else
      ++later;
    if (call.object == object && call.callback == callback && (match == nullptr || match(call.userData, matchData)))
      return true;
  }
}
