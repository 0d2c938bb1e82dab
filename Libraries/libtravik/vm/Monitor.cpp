#include "vm/Monitor.h"

#include <atomic>
#include <cstdint>
#include <limits>

#include "os/Event.h"
#include "os/Semaphore.h"
#include "os/Thread.h"
#include "utils/LockFreeStack.h"
#include "vm/Exception.h"
#include "vm/Thread.h"

namespace travik {
namespace vm {

namespace {

const uint64_t kUnowned = 0;
const uint64_t kFree = ~uint64_t{0};

// One per thread inside Wait, reused.
struct WaitRecord {
  utils::LockFreeStackNode link;  // first: the pool's link
  std::atomic<WaitRecord*> next{nullptr};
  os::Event event{false, false};
  std::atomic<int32_t> inUse{0};
};

// One per locked object, reused. Only the owner touches the recursion count.
struct MonitorRecord {
  utils::LockFreeStackNode link;  // first: the pool's link
  std::atomic<uint64_t> owner{kFree};
  int32_t recursion = 1;
  os::Semaphore entry{0, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())};
  std::atomic<int32_t> entering{0};
  os::Event detached{false, false};
  std::atomic<WaitRecord*> waitList{nullptr};
};

// Both pools are process-wide and never give memory back: a slow thread may still read a record that has
// gone back to its pool or been attached elsewhere.
utils::LockFreeStack g_MonitorPool;
utils::LockFreeStack g_WaitPool;

std::atomic<MonitorRecord*>& Word(TravikObject* object) {
  static_assert(sizeof(std::atomic<MonitorRecord*>) == sizeof(void*), "the monitor word is one pointer");
  return *reinterpret_cast<std::atomic<MonitorRecord*>*>(&object->monitor);
}

uint64_t Self() { return static_cast<uint64_t>(os::Thread::CurrentThreadId()); }

MonitorRecord* TakeMonitorRecord() {
  if (utils::LockFreeStackNode* node = g_MonitorPool.Pop()) return reinterpret_cast<MonitorRecord*>(node);
  return new MonitorRecord();
}

WaitRecord* TakeWaitRecord() {
  if (utils::LockFreeStackNode* node = g_WaitPool.Pop()) return reinterpret_cast<WaitRecord*>(node);
  return new WaitRecord();
}

// The wait-sleep-join bit of the calling managed thread, when the thread is attached.
void MarkWaiting(bool waiting) {
  TravikThread* thread = Thread::Current();
  if (thread == nullptr) return;
  if (waiting)
    Thread::SetState(thread, Thread::kWaitSleepJoin);
  else
    Thread::ClearState(thread, Thread::kWaitSleepJoin);
}

[[noreturn]] void RaiseSynchronizationLock(const char* message) {
  Exception::Raise(Exception::GetSynchronizationLockException(message));
}

MonitorRecord* CheckOwned(TravikObject* object) {
  MonitorRecord* record = Word(object).load();
  if (record == nullptr) RaiseSynchronizationLock("Object is not locked.");
  if (record->owner.load() != Self()) RaiseSynchronizationLock("Object has not been locked by this thread.");
  return record;
}

// Stops counting the caller among the threads waiting to enter.
int32_t LeaveEntering(MonitorRecord* record) {
  const int32_t previous = record->entering.fetch_sub(1);
  MarkWaiting(false);
  return previous;
}

// The wait on the entry semaphore; an interruption of the thread propagates with the count given back.
bool WaitToEnter(TravikObject* object, MonitorRecord* record, int32_t timeoutMs, bool* retry) {
  const uint64_t self = Self();
  *retry = false;
  try {
    for (;;) {
      if (Word(object).load() != record) {
        LeaveEntering(record);
        record->detached.Set();
        *retry = true;
        return false;
      }
      uint64_t expected = kUnowned;
      if (record->owner.compare_exchange_strong(expected, self)) {
        LeaveEntering(record);
        return true;
      }
      const os::WaitResult result = timeoutMs == -1 ? record->entry.Wait(true)
                                                    : record->entry.Wait(static_cast<uint32_t>(timeoutMs), true);
      if (result == os::kWaitTimeout) {
        const int32_t previous = LeaveEntering(record);
        // The last waiter may have timed out in the very moment the owner left for a thread that no longer
        // waits: one more try keeps the monitor from staying unowned with nobody to take it.
        if (previous == 1 && Word(object).load() == record) {
          expected = kUnowned;
          if (record->owner.compare_exchange_strong(expected, self)) return true;
        } else if (Word(object).load() != record) {
          record->detached.Set();
        }
        return false;
      }
    }
  } catch (...) {
    LeaveEntering(record);
    throw;
  }
}

void UnlinkWaitRecord(MonitorRecord* record, WaitRecord* wait) {
  for (;;) {
    WaitRecord* head = record->waitList.load();
    if (head == wait) {
      WaitRecord* next = wait->next.load();
      if (record->waitList.compare_exchange_strong(head, next)) return;
      continue;
    }
    for (WaitRecord* previous = head; previous != nullptr; previous = previous->next.load()) {
      if (previous->next.load() == wait) {
        previous->next.store(wait->next.load());
        return;
      }
    }
    return;  // a pulse took it off already
  }
}

}  // namespace

bool Monitor::TryEnter(TravikObject* object, int32_t timeoutMs) {
  const uint64_t self = Self();
  for (;;) {
    MonitorRecord* record = Word(object).load();
    if (record == nullptr) {
      MonitorRecord* fresh = TakeMonitorRecord();
      fresh->owner.exchange(self);
      if (Word(object).compare_exchange_strong(record, fresh)) return true;
      // Another thread attached a record first.
      fresh->owner.store(kFree);
      g_MonitorPool.Push(&fresh->link);
      continue;
    }
    if (record->owner.load() == self) {
      ++record->recursion;
      return true;
    }
    if (timeoutMs == 0) return false;
    record->entering.fetch_add(1);
    MarkWaiting(true);
    bool retry = false;
    if (WaitToEnter(object, record, timeoutMs, &retry)) return true;
    if (!retry) return false;
  }
}

void Monitor::Exit(TravikObject* object) {
  MonitorRecord* record = CheckOwned(object);
  if (record->recursion - 1 >= 1) {
    --record->recursion;
    return;
  }
  if (record->entering.load() != 0) {
    record->owner.store(kUnowned);
    record->entry.Post(1);  // at the maximum already: the sleepers are awake anyway
    return;
  }
  if (record->waitList.load() != nullptr) {
    // Stays attached: the threads inside Wait take the lock back on this record.
    record->owner.store(kUnowned);
    // A thread that counted itself in after the load above may have failed its try while this thread still
    // owned the monitor, and sleeps on the entry semaphore: with the lock free, it must be woken. Both
    // sides store before they load, so at least one of them sees the other.
    if (record->entering.load() != 0) record->entry.Post(1);
    return;
  }
  Word(object).store(nullptr);
  // Threads that loaded the word before it changed may still count themselves in; each sees the change,
  // leaves and signals the event. Nobody counted in: nothing to wait for, and no OS call on this path.
  if (record->entering.load() != 0) {
    record->detached.Reset();
    for (int32_t entering = record->entering.load(); entering != 0; entering = record->entering.load()) {
      record->entry.Post(static_cast<uint32_t>(entering));
      record->detached.Wait(1, false);
    }
  }
  // The push publishes the record; nothing reads its owner between this store and the push's barrier.
  record->owner.store(kFree, std::memory_order_release);
  g_MonitorPool.Push(&record->link);
}

void Monitor::Pulse(TravikObject* object) {
  MonitorRecord* record = CheckOwned(object);
  WaitRecord* head = record->waitList.load();
  if (head == nullptr) return;
  WaitRecord* next = head->next.load();
  if (record->waitList.compare_exchange_strong(head, next)) head->next.store(nullptr);
  head->event.Set();
}

void Monitor::PulseAll(TravikObject* object) {
  MonitorRecord* record = CheckOwned(object);
  while (record->waitList.load() != nullptr) Pulse(object);
}

bool Monitor::Wait(TravikObject* object, int32_t timeoutMs) {
  MonitorRecord* record = CheckOwned(object);
  const int32_t recursion = record->recursion;
  record->recursion = 1;
  WaitRecord* wait = nullptr;
  bool timedOut = false;
  bool raised = false;
  TravikExceptionWrapper kept{nullptr};
  if (timeoutMs != 0) {
    wait = TakeWaitRecord();
    wait->inUse.store(1);
    WaitRecord* head = record->waitList.load();
    do {
      wait->next.store(head);
    } while (!record->waitList.compare_exchange_weak(head, wait));
    Exit(object);
    MarkWaiting(true);
    try {
      const os::WaitResult result =
          timeoutMs == -1 ? wait->event.Wait(true) : wait->event.Wait(static_cast<uint32_t>(timeoutMs), true);
      timedOut = result == os::kWaitTimeout;
    } catch (const TravikExceptionWrapper& wrapper) {
      kept = wrapper;
      raised = true;
    }
    MarkWaiting(false);
  } else {
    Exit(object);
  }
  Enter(object);
  MonitorRecord* current = Word(object).load();
  current->recursion = recursion;
  if (wait != nullptr) {
    UnlinkWaitRecord(current, wait);
    wait->next.store(nullptr);
    wait->inUse.store(0);
    wait->event.Reset();
    g_WaitPool.Push(&wait->link);
  }
  if (raised) throw kept;
  return !timedOut;
}

bool Monitor::IsLocked(TravikObject* object) {
  MonitorRecord* record = Word(object).load();
  if (record == nullptr) return false;
  const uint64_t owner = record->owner.load();
  return owner != kUnowned && owner != kFree;
}

bool Monitor::IsOwnedByCurrentThread(TravikObject* object) {
  MonitorRecord* record = Word(object).load();
  return record != nullptr && record->owner.load() == Self();
}

}  // namespace vm
}  // namespace travik
