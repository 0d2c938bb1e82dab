#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "utils/NonCopyable.h"

namespace travik {
namespace os {

class Thread;

enum WaitResult : int32_t {
  kWaitSuccess = 0,
  kWaitFailure = 1,
  kWaitTimeout = 2,
};

// No limit for any time-out in milliseconds.
const uint32_t kInfiniteTimeout = 0xFFFFFFFFu;

// The record behind every waitable primitive, with the one wait they share. An interruptible wait also
// runs the calls other threads queue for the waiting thread; such a call may throw, which is how
// interruption and abort arrive.
class WaitObject : public utils::NonCopyable {
 public:
  enum Type : int32_t {
    kMutex = 0,
    kManualResetEvent = 1,
    kAutoResetEvent = 2,
    kSemaphore = 3,
  };

  WaitObject(Type type, uint32_t count);
  ~WaitObject();

  WaitResult Wait(uint32_t timeoutMs, bool interruptible);

  Type type;
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  // Events and mutexes: 1 signalled or free. Semaphores: the current count.
  uint32_t count;
  uint32_t waiters = 0;
  // Mutex only. Read without the lock by the owning thread on re-entry.
  std::atomic<Thread*> owner{nullptr};
  std::atomic<int32_t> recursion{0};
  // Semaphore only.
  uint32_t maximum = 0;
};

// Held while a queued call wakes a blocked thread and while any wait object is destroyed, so a wake-up
// never reaches a destroyed condition.
pthread_mutex_t& GlobalOSMutex();

}  // namespace os
}  // namespace travik
