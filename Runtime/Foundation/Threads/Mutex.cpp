#include "Runtime/Foundation/Threads/Mutex.h"

#include "Runtime/Foundation/Threads/SpinWaitHint.h"

Mutex::Mutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_Mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_Mutex); }

void Mutex::LockContended() {
  // Engine locks guard short sections. A holder on another core usually lets go within a few hundred
  // cycles, far sooner than a sleeping waiter can be woken, so spin briefly before sleeping: without
  // it, contended locks convoy through the kernel at microseconds per hand-over.
  for (int spin = 0; spin < 128; ++spin) {
    SpinWaitHint();
    if (pthread_mutex_trylock(&m_Mutex) == 0) return;
  }
  pthread_mutex_lock(&m_Mutex);
}
