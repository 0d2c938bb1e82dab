/*
 * Wraps a heap-allocated recursive pthread mutex whose constructor and destructor bracket its
 * life, so no thread may hold it at destruction.
 */
#include "os/NativeMutex.h"

namespace travik {
namespace os {

NativeMutex::NativeMutex() : m_Mutex(new pthread_mutex_t) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m_Mutex, &attributes);
  // The mutex keeps no link to the attributes after initialisation.
  pthread_mutexattr_destroy(&attributes);
}

NativeMutex::~NativeMutex() {
  pthread_mutex_destroy(m_Mutex);
  delete m_Mutex;
}

void NativeMutex::Lock() { pthread_mutex_lock(m_Mutex); }
void NativeMutex::Unlock() { pthread_mutex_unlock(m_Mutex); }

}  // namespace os
}  // namespace travik
