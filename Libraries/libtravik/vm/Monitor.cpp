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
  // The part of the entering threads that sleep, or are about to sleep, on the entry semaphore; the others
  // spin. A leaving owner posts only when someone sleeps: the post takes the semaphore's own lock.
  std::atomic<int32_t> sleeping{0};
  // 1 from a leaving owner's post until a sleeper has taken that post and looks at the owner again: owners
  // leaving meanwhile would only wake further threads to find the lock taken.
  std::atomic<int32_t> waking{0};
  os::Event detached{false, false};
  std::atomic<WaitRecord*> waitList{nullptr};
};

// Both pools are process-wide and never give memory back: a slow thread may still read a record that has
// gone back to its pool or been attached elsewhere.
utils::LockFreeStack g_MonitorPool;
utils::LockFreeStack g_WaitPool;

// A few monitor records kept by each thread in front of the shared pool: an uncontended lock block takes
// and gives back its record with no locked instruction and no shared cache line. What a thread holds at
// its end goes to the shared pool. A record here is as free as one in the pool (owner -1, nobody counted
// in), so a slow thread that still holds a pointer to it sees the same as before.
struct ThreadRecordCache {
  static const int kCapacity = 4;
  MonitorRecord* records[kCapacity];
  int count = 0;
  ~ThreadRecordCache() {
    while (count != 0) g_MonitorPool.Push(&records[--count]->link);
  }
};
thread_local ThreadRecordCache t_RecordCache;

std::atomic<MonitorRecord*>& Word(TravikObject* object) {
  static_assert(sizeof(std::atomic<MonitorRecord*>) == sizeof(void*), "the monitor word is one pointer");
  return *reinterpret_cast<std::atomic<MonitorRecord*>*>(&object->monitor);
}

uint64_t Self() { return static_cast<uint64_t>(os::Thread::CurrentThreadId()); }

MonitorRecord* TakeMonitorRecord() {
  ThreadRecordCache& cache = t_RecordCache;
  if (cache.count != 0) return cache.records[--cache.count];
  if (utils::LockFreeStackNode* node = g_MonitorPool.Pop()) return reinterpret_cast<MonitorRecord*>(node);
  return new MonitorRecord();
}

// The owner is already -1 and nobody is counted in.
void GiveBackMonitorRecord(MonitorRecord* record) {
  ThreadRecordCache& cache = t_RecordCache;
  if (cache.count != ThreadRecordCache::kCapacity) {
    cache.records[cache.count++] = record;
    return;
  }
  g_MonitorPool.Push(&record->link);
}

// How often an entering thread tries for the lock before it sleeps: lock blocks are mostly short, and a
// thread that sleeps costs its waker the semaphore's lock and both of them a system call. Kept short, since
// a spinning thread only burns the time of an owner that has been preempted.
const int kSpinTries = 20;

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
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

// Takes an attached, unowned monitor. The plain load first keeps spinning threads from bouncing the line.
bool TryOwn(MonitorRecord* record, uint64_t self) {
  uint64_t expected = kUnowned;
  return record->owner.load() == kUnowned && record->owner.compare_exchange_strong(expected, self);
}

// The caller is counted among the entering threads of the record it found on the object. It spins a
// little, then sleeps on the entry semaphore; an interruption of the thread propagates with the counts
// given back.
bool WaitToEnter(TravikObject* object, MonitorRecord* record, int32_t timeoutMs, bool* retry) {
  const uint64_t self = Self();
  *retry = false;
  bool sleeping = false;
  bool marked = false;
  auto stopSleeping = [&] {
    if (sleeping) record->sleeping.fetch_sub(1);
    sleeping = false;
  };
  // Stops counting the caller among the threads waiting to enter; the previous count.
  auto leave = [&]() -> int32_t {
    stopSleeping();
    if (marked) MarkWaiting(false);
    marked = false;
    return record->entering.fetch_sub(1);
  };
  try {
    for (int tries = 0;; ++tries) {
      if (Word(object).load() != record) {
        leave();
        record->detached.Set();
        *retry = true;
        return false;
      }
      if (TryOwn(record, self)) {
        leave();
        return true;
      }
      if (tries < kSpinTries) {
        SpinPause();
        continue;
      }
      if (!sleeping) {
        // Counted before the last look at the word and the owner: an owner leaving after that look sees
        // the sleeper and posts, and one that left before it is seen by the look.
        record->sleeping.fetch_add(1);
        sleeping = true;
        if (!marked) MarkWaiting(true);
        marked = true;
        continue;
      }
      const os::WaitResult result = timeoutMs == -1 ? record->entry.Wait(true)
                                                    : record->entry.Wait(static_cast<uint32_t>(timeoutMs), true);
      if (result == os::kWaitTimeout) {
        const int32_t previous = leave();
        // The last waiter may have timed out in the very moment the owner left for a thread that no longer
        // waits: one more try keeps the monitor from staying unowned with nobody to take it.
        if (previous == 1 && Word(object).load() == record) {
          if (TryOwn(record, self)) return true;
        } else if (Word(object).load() != record) {
          record->detached.Set();
        }
        return false;
      }
      // This thread took a post, maybe not the one meant for it: the next leaving owner posts again.
      record->waking.store(0);
      // Woken: spin again before sleeping once more, uncounted, so that owners leaving meanwhile do not post
      // for a thread that is awake.
      stopSleeping();
      tries = 0;
    }
  } catch (...) {
    leave();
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
      // Nobody else can reach the record until the compare-and-swap below publishes it with its owner;
      // a slow thread holding a stale pointer finds the owner -1 or this thread, and takes neither.
      MonitorRecord* fresh = TakeMonitorRecord();
      fresh->owner.store(self, std::memory_order_relaxed);
      if (Word(object).compare_exchange_strong(record, fresh)) return true;
      // Another thread attached a record first.
      fresh->owner.store(kFree, std::memory_order_relaxed);
      GiveBackMonitorRecord(fresh);
      continue;
    }
    if (record->owner.load() == self) {
      ++record->recursion;
      return true;
    }
    if (timeoutMs == 0) return false;
    record->entering.fetch_add(1);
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
  // Threads wait to enter, or inside Wait: the record stays attached for them to take the lock on it.
  if (record->entering.load() != 0 || record->waitList.load() != nullptr) {
    record->owner.store(kUnowned);
    // The spinning threads see the owner go; a sleeper counted itself before its last look at the owner.
    // Both sides store before they load, so at least one of them sees the other. A post at the maximum
    // fails, and the sleepers are awake anyway.
    if (record->sleeping.load() != 0 && record->waking.load() == 0 && record->waking.exchange(1) == 0)
      record->entry.Post(1);
    return;
  }
  Word(object).store(nullptr);
  // Threads that loaded the word before it changed may still count themselves in; each sees the change,
  // leaves and signals the event. Nobody counted in: nothing to wait for, and no OS call on this path.
  if (record->entering.load() != 0) {
    record->detached.Reset();
    for (int32_t entering = record->entering.load(); entering != 0; entering = record->entering.load()) {
      if (const int32_t sleeping = record->sleeping.load()) record->entry.Post(static_cast<uint32_t>(sleeping));
      record->detached.Wait(1, false);
    }
  }
  // Private to this thread from here until a compare-and-swap attaches it again.
  record->owner.store(kFree, std::memory_order_relaxed);
  GiveBackMonitorRecord(record);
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
