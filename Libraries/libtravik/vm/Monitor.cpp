#include "vm/Monitor.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

#include "utils/LockFreeStack.h"
#include "vm/Exception.h"

namespace travik {
namespace vm {

namespace {

// One waiting thread, on its own stack; a pulse marks the oldest and takes it off the list.
struct WaitNode {
  bool released = false;
};

struct MonitorRecord {
  utils::LockFreeStackNode link;  // first: the pool's link
  std::mutex mutex;
  std::condition_variable entered;  // an owner left
  std::condition_variable pulsed;
  pthread_t owner;
  bool owned = false;
  int32_t recursion = 0;
  int32_t entering = 0;  // threads blocked in Enter or re-entering after Wait
  std::deque<WaitNode*> waiters;  // oldest first; only threads still waiting for a pulse
  int32_t waking = 0;             // pulsed waiters that have not taken the lock back yet
};

utils::LockFreeStack g_Pool;

std::atomic<MonitorRecord*>& Word(TravikObject* object) {
  static_assert(sizeof(std::atomic<MonitorRecord*>) == sizeof(void*), "the monitor word is one pointer");
  return *reinterpret_cast<std::atomic<MonitorRecord*>*>(&object->monitor);
}

MonitorRecord* Acquire() {
  if (utils::LockFreeStackNode* node = g_Pool.Pop()) return reinterpret_cast<MonitorRecord*>(node);
  return new MonitorRecord();
}

bool OwnedByCaller(const MonitorRecord* record) {
  return record->owned && pthread_equal(record->owner, pthread_self());
}

// The record attached to the object, locked; attaches one when `attach` and none is there. Null when
// there is none and `attach` is false.
MonitorRecord* LockRecord(TravikObject* object, bool attach, std::unique_lock<std::mutex>* lock) {
  std::atomic<MonitorRecord*>& word = Word(object);
  for (;;) {
    MonitorRecord* record = word.load(std::memory_order_acquire);
    if (record == nullptr) {
      if (!attach) return nullptr;
      MonitorRecord* fresh = Acquire();
      if (!word.compare_exchange_strong(record, fresh, std::memory_order_acq_rel)) {
        g_Pool.Push(&fresh->link);
        continue;
      }
      record = fresh;
    }
    std::unique_lock<std::mutex> held(record->mutex);
    // Detached (and perhaps reused for another object) between the load and the lock: look again.
    if (word.load(std::memory_order_acquire) != record) continue;
    *lock = std::move(held);
    return record;
  }
}

// Called with the record locked and nobody owning it.
void DetachIfUnused(TravikObject* object, MonitorRecord* record, std::unique_lock<std::mutex>* lock) {
  if (record->owned || record->entering != 0 || !record->waiters.empty() || record->waking != 0) return;
  Word(object).store(nullptr, std::memory_order_release);
  lock->unlock();
  g_Pool.Push(&record->link);
}

[[noreturn]] void RaiseSynchronizationLock(const char* message) {
  Exception::Raise(Exception::GetSynchronizationLockException(message));
}

MonitorRecord* LockOwned(TravikObject* object, std::unique_lock<std::mutex>* lock) {
  MonitorRecord* record = LockRecord(object, false, lock);
  if (record == nullptr || !record->owned) RaiseSynchronizationLock("Object is not locked.");
  if (!OwnedByCaller(record)) RaiseSynchronizationLock("Object has not been locked by this thread.");
  return record;
}

void TakeOwnership(MonitorRecord* record, std::unique_lock<std::mutex>& lock, int32_t recursion) {
  ++record->entering;
  record->entered.wait(lock, [record] { return !record->owned; });
  --record->entering;
  record->owned = true;
  record->owner = pthread_self();
  record->recursion = recursion;
}

}  // namespace

void Monitor::Enter(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockRecord(object, true, &lock);
  if (OwnedByCaller(record)) {
    ++record->recursion;
    return;
  }
  TakeOwnership(record, lock, 1);
}

void Monitor::Exit(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockOwned(object, &lock);
  if (--record->recursion > 0) return;
  record->owned = false;
  if (record->entering != 0) {
    record->entered.notify_one();
    return;
  }
  DetachIfUnused(object, record, &lock);
}

bool Monitor::IsHeld(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockRecord(object, false, &lock);
  return record != nullptr && record->owned;
}

bool Monitor::IsOwnedByCurrentThread(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockRecord(object, false, &lock);
  return record != nullptr && OwnedByCaller(record);
}

void Monitor::Pulse(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockOwned(object, &lock);
  if (record->waiters.empty()) return;
  record->waiters.front()->released = true;
  record->waiters.pop_front();
  ++record->waking;
  record->pulsed.notify_all();
}

void Monitor::PulseAll(TravikObject* object) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockOwned(object, &lock);
  for (WaitNode* node : record->waiters) node->released = true;
  record->waking += static_cast<int32_t>(record->waiters.size());
  record->waiters.clear();
  record->pulsed.notify_all();
}

bool Monitor::Wait(TravikObject* object, int32_t milliseconds) {
  std::unique_lock<std::mutex> lock;
  MonitorRecord* record = LockOwned(object, &lock);
  const int32_t recursion = record->recursion;
  record->owned = false;
  record->recursion = 0;
  if (record->entering != 0) record->entered.notify_one();
  WaitNode node;
  record->waiters.push_back(&node);
  if (milliseconds < 0) {
    record->pulsed.wait(lock, [&node] { return node.released; });
  } else {
    record->pulsed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&node] { return node.released; });
  }
  const bool signalled = node.released;
  if (signalled) {
    --record->waking;
  } else {
    for (auto it = record->waiters.begin(); it != record->waiters.end(); ++it) {
      if (*it == &node) {
        record->waiters.erase(it);
        break;
      }
    }
  }
  TakeOwnership(record, lock, recursion);
  return signalled;
}

}  // namespace vm
}  // namespace travik
