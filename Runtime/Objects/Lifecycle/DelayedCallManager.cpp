#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"

#include <cfloat>
#include <iterator>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/InstanceIDMap.h"

// Only what is in memory counts: a call must never make its object load.
Object* DelayedCallManager::FindLiveObject(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  const InstanceIDMap& map = GetInstanceIDMap();
  FoundOwner& found = m_FoundOwners[(static_cast<uint32_t>(instanceID) >> 1) % kFoundOwners];
  if (found.instanceID == instanceID && found.erasures == map.ErasureCount()) return found.object;
  Object* object;
  uint32_t erasures;
  {
    Mutex::AutoLock lock(GetObjectRegistryLock());
    object = map.Lookup(instanceID);
    erasures = map.ErasureCount();
  }
  // Only a hit is kept: an insertion, which the count does not see, may make a miss stale.
  if (object != nullptr) found = FoundOwner{instanceID, erasures, object};
  return object;
}

DelayedCallManager::DelayedCallManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_Next(m_Queue.end()), m_RunCounter(0) {}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::ReleaseBeforeDestroy() {
  ClearAll();
  Super::ReleaseBeforeDestroy();
}

void DelayedCallManager::Remove(Queue::iterator it) {
  if (it == m_Next) ++m_Next;
  if (m_SpareCount < kSpareNodes)
    m_Spare[m_SpareCount++] = m_Queue.extract(it);
  else
    m_Queue.erase(it);
}

void DelayedCallManager::Insert(const DelayedCall& call) {
  if (m_SpareCount == 0) {
    m_Queue.insert(call);
    return;
  }
  Queue::node_type& node = m_Spare[--m_SpareCount];
  node.value() = call;
  m_Queue.insert(std::move(node));
}

void DelayedCallManager::CallDelayed(DelayedCallback callback, int32_t object, void* userData, CleanupCallback cleanup,
                                     int32_t flags, float delaySeconds, float repeatRate) {
  const FrameClock& clock = GetFrameClock();
  double timeBase = DBL_MAX;
  if (flags & kDelayedCallFixedStep) timeBase = clock.fixedStepTime;
  if ((flags & kDelayedCallFrame) && clock.frameTime < timeBase) timeBase = clock.frameTime;
  if ((flags & (kDelayedCallFixedStep | kDelayedCallFrame)) == 0) timeBase = GetFrameClockCurrentTime();

  DelayedCall call;
  call.dueTime = static_cast<double>(delaySeconds) + timeBase;
  call.frameGate = (flags & kDelayedCallNextFrame) ? clock.frameCount + 1 : -1;
  call.repeatRate = repeatRate;
  call.repeat = repeatRate != 0.0f;
  call.userData = userData;
  call.callback = callback;
  call.cleanup = cleanup;
  call.object = object;
  call.flags = flags;
  call.runStamp = m_RunCounter;
  Insert(call);
}

void DelayedCallManager::Update(int modeMask) {
  const double now = GetFrameClockCurrentTime();
  const int32_t frameCount = GetFrameClock().frameCount;
  const int32_t run = ++m_RunCounter;

  Queue::iterator it = m_Queue.begin();
  // A due time that does not compare (NaN) ends the run like a later one.
  while (it != m_Queue.end() && it->dueTime <= now) {
    m_Next = std::next(it);
    const DelayedCall call = *it;
    if ((call.flags & modeMask) == 0 || call.runStamp == run || call.frameGate > frameCount) {
      it = m_Next;
      continue;
    }

    Object* object = FindLiveObject(call.object);
    if (object == nullptr) {
      Remove(it);
      if (call.cleanup != nullptr) call.cleanup(call.userData);
    } else if (call.repeat) {
      DelayedCall again = call;
      again.dueTime += static_cast<double>(call.repeatRate);
      if (call.flags & kDelayedCallNextFrame) again.frameGate = frameCount + 1;
      // A rate too small to move the due time (or an infinite due time) would put the copy right back
      // in the walk's path for ever; such a call runs once per run instead.
      if (again.dueTime == call.dueTime) again.runStamp = run;
      Insert(again);
      // The copy may have landed between this entry and the saved one; a copy still due must be met
      // again in this run, so that a short rate catches up.
      m_Next = std::next(it);
      Remove(it);
      call.callback(object, call.userData);
    } else {
      Remove(it);
      call.callback(object, call.userData);
      if (call.cleanup != nullptr) call.cleanup(call.userData);
    }
    it = m_Next;
  }
  m_Next = m_Queue.end();
}

void DelayedCallManager::ClearAll() {
  // Calls queued by the callbacks below are given only their clean-up: there is no later run for them,
  // and a run-on-clear callback that queued another would otherwise never let the clear end.
  const int32_t run = ++m_RunCounter;
  // Always taking the first entry also reaches calls queued during the clear ahead of the walk, so
  // every clean-up runs.
  while (!m_Queue.empty()) {
    Queue::iterator it = m_Queue.begin();
    const DelayedCall call = *it;
    Remove(it);
    if ((call.flags & kDelayedCallRunOnClear) && call.runStamp != run) {
      if (Object* object = FindLiveObject(call.object)) call.callback(object, call.userData);
    }
    if (call.cleanup != nullptr) call.cleanup(call.userData);
  }
  m_Next = m_Queue.end();
}

template <class Selector>
void DelayedCallManager::CancelWhere(Selector select) {
  dynamic_array<DelayedCall> removed(kMemTempAlloc);
  for (Queue::iterator it = m_Queue.begin(); it != m_Queue.end();) {
    Queue::iterator next = std::next(it);
    if (select(*it)) {
      removed.push_back(*it);
      Remove(it);
    }
    it = next;
  }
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
  for (const DelayedCall& call : m_Queue)
    if (call.object == object && call.callback == callback && (match == nullptr || match(call.userData, matchData)))
      return true;
  return false;
}
