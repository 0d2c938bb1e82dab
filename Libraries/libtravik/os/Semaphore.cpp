/*
 * Implements a counting semaphore on a shared wait object: Post raises the count under the
 * object's mutex and signals its condition, while both Wait forms hand over to the object's own
 * wait.
 */
#include "os/Semaphore.h"

namespace travik {
namespace os {

Semaphore::Semaphore(uint32_t initialCount, uint32_t maximumCount)
    : m_Object(new WaitObject(WaitObject::kSemaphore, initialCount)) {
  m_Object->maximum = maximumCount;
}

Semaphore::~Semaphore() { delete m_Object; }

bool Semaphore::Post(uint32_t releaseCount, int32_t* previousCount) {
  pthread_mutex_lock(&m_Object->mutex);
  const uint32_t old = m_Object->count;
  // Added in 64 bits, because a count of 0xFFFFFFFF plus 1 would wrap to 0 in 32 and pass the
  // check.
  if (static_cast<uint64_t>(old) + releaseCount > m_Object->maximum) {
    pthread_mutex_unlock(&m_Object->mutex);
    return false;
  }
  m_Object->count = old + releaseCount;
  // One waiter is woken here; each waiter that takes a unit wakes the next.
  pthread_cond_signal(&m_Object->condition);
  pthread_mutex_unlock(&m_Object->mutex);
  if (previousCount != nullptr) *previousCount = static_cast<int32_t>(old);
  return true;
}

WaitResult Semaphore::Wait(bool interruptible) { return m_Object->Wait(kInfiniteTimeout, interruptible); }
WaitResult Semaphore::Wait(uint32_t timeoutMs, bool interruptible) { return m_Object->Wait(timeoutMs, interruptible); }

}  // namespace os
}  // namespace travik
