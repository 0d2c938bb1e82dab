/*
 * Wraps a process-private POSIX semaphore, with m_Created tracking whether there is one to
 * destroy.
 */
#include "Runtime/Foundation/Threads/Semaphore.h"

#include <cassert>
#include <cerrno>

Semaphore::Semaphore() { Create(); }

Semaphore::~Semaphore() { Destroy(); }

void Semaphore::Create() {
  // Does nothing on the constructor's call, because m_Created is still false.
  Destroy();
  const int result = sem_init(&m_Semaphore, 0, 0);
  assert(result == 0);
  (void)result;
  m_Created = true;
}

void Semaphore::Destroy() {
  if (!m_Created) return;
  sem_destroy(&m_Semaphore);
  m_Created = false;
}

void Semaphore::WaitForSignal() {
  assert(m_Created);
  // A signal handler interrupts the wait without consuming a signal: wait again.
  while (sem_wait(&m_Semaphore) != 0) {
    assert(errno == EINTR);
  }
}

void Semaphore::Signal() {
  assert(m_Created);
  sem_post(&m_Semaphore);
}

// Two pending signals become none, as the new semaphore starts at 0.
void Semaphore::Reset() {
  Destroy();
  Create();
}
