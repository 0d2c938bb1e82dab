/*
 * Forwards the handle verbs to the mutex or event that each handle owns and deletes, passing true
 * so that the waits are interruptible.
 */
#include "os/Handle.h"

#include "os/Event.h"
#include "os/Mutex.h"

namespace travik {
namespace os {

MutexHandle::~MutexHandle() { delete m_Mutex; }

bool MutexHandle::Wait() {
  m_Mutex->Lock(true);
  return true;
}

// False for any wait result but success, whereas EventHandle gives false only on a timeout.
bool MutexHandle::Wait(uint32_t ms) { return m_Mutex->TryLock(ms, true); }
void MutexHandle::Signal() { m_Mutex->Unlock(); }

EventHandle::~EventHandle() { delete m_Event; }

bool EventHandle::Wait() {
  m_Event->Wait(true);
  return true;
}

bool EventHandle::Wait(uint32_t ms) { return m_Event->Wait(ms, true) != kWaitTimeout; }
void EventHandle::Signal() { m_Event->Set(); }

}  // namespace os
}  // namespace travik
