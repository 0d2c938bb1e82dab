/*
 * Implements events as a thin layer over WaitObject: Set and Reset change its count directly under
 * its mutex, and both waits go through WaitObject::Wait.
 */
#include "os/Event.h"

namespace travik {
namespace os {

Event::Event(bool manualReset, bool initiallySignalled)
    : m_Object(new WaitObject(manualReset ? WaitObject::kManualResetEvent : WaitObject::kAutoResetEvent,
                              initiallySignalled ? 1 : 0)) {}

Event::~Event() { delete m_Object; }

int32_t Event::Set() {
  pthread_mutex_lock(&m_Object->mutex);
  // Setting stores 1 instead of adding, so two Sets before any wait leave the same state as one.
  m_Object->count = 1;
  if (m_Object->waiters != 0) pthread_cond_broadcast(&m_Object->condition);
  pthread_mutex_unlock(&m_Object->mutex);
  return 0;
}

int32_t Event::Reset() {
  pthread_mutex_lock(&m_Object->mutex);
  m_Object->count = 0;
  pthread_mutex_unlock(&m_Object->mutex);
  return 0;
}

WaitResult Event::Wait(bool interruptible) { return m_Object->Wait(kInfiniteTimeout, interruptible); }
WaitResult Event::Wait(uint32_t timeoutMs, bool interruptible) { return m_Object->Wait(timeoutMs, interruptible); }

}  // namespace os
}  // namespace travik
