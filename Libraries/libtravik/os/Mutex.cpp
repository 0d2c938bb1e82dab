/*
 * Builds a recursive mutex on a WaitObject whose count is 1 while it is free. The owner field lets
 * the holding thread enter again without waiting, and recursion counts the Unlock calls still due.
 */
#include "os/Mutex.h"

#include "os/Thread.h"

namespace travik {
namespace os {

Mutex::Mutex(bool initiallyOwned) : m_Object(new WaitObject(WaitObject::kMutex, 1)) {
  if (initiallyOwned) Lock(false);
}

Mutex::~Mutex() { delete m_Object; }

void Mutex::Lock(bool interruptible) { TryLock(kInfiniteTimeout, interruptible); }

bool Mutex::TryLock(uint32_t timeoutMs, bool interruptible) {
  Thread* self = Thread::GetCurrentThread();
  // Relaxed order is enough: only this thread stores its own pointer here, so a match cannot be
  // stale.
  if (m_Object->owner.load(std::memory_order_relaxed) == self) {
    m_Object->recursion.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  if (m_Object->Wait(timeoutMs, interruptible) != kWaitSuccess) return false;
  m_Object->owner.store(self, std::memory_order_relaxed);
  m_Object->recursion.store(1, std::memory_order_relaxed);
  return true;
}

void Mutex::Unlock() {
  if (m_Object->recursion.fetch_sub(1, std::memory_order_relaxed) - 1 != 0) return;
  pthread_mutex_lock(&m_Object->mutex);
  m_Object->count = 1;
  // Clearing the owner before the mutex is released keeps this store from overwriting the next
  // holder's pointer.
  m_Object->owner.store(nullptr, std::memory_order_relaxed);
  if (m_Object->waiters != 0) pthread_cond_signal(&m_Object->condition);
  pthread_mutex_unlock(&m_Object->mutex);
}

}  // namespace os
}  // namespace travik
