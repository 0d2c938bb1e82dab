#pragma once
#include <pthread.h>

#include "utils/NonCopyable.h"

namespace travik {
namespace os {

// Recursive: the runtime re-enters its class, handle-table and per-thread locks.
class NativeMutex : public utils::NonCopyable {
 public:
  NativeMutex();
  ~NativeMutex();
  void Lock();
  void Unlock();

 private:
  pthread_mutex_t* m_Mutex;
};

class NativeMutexLock : public utils::NonCopyable {
 public:
  explicit NativeMutexLock(NativeMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
  ~NativeMutexLock() { m_Mutex.Unlock(); }

 private:
  NativeMutex& m_Mutex;
};

}  // namespace os
}  // namespace travik
