#pragma once
// A recursive lock: the same thread may take it again and must release it as often.
#include <pthread.h>

#include "Runtime/Foundation/Base/NonCopyable.h"

class Mutex : public NonCopyable {
 public:
  Mutex();
  ~Mutex();

  void Lock() {
    if (pthread_mutex_trylock(&m_Mutex) != 0) LockContended();
  }
  void Unlock() { pthread_mutex_unlock(&m_Mutex); }
  bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }

  class AutoLock : public NonCopyable {
   public:
    explicit AutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
    ~AutoLock() { m_Mutex->Unlock(); }

   private:
    Mutex* m_Mutex;
  };

 private:
  void LockContended();

  pthread_mutex_t m_Mutex;
};
