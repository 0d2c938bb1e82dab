/*
 * Wraps one pthread key per object, so each thread reads back only the pointer it stored itself; a
 * failed store is reported as a runtime error code.
 */
#include "os/ThreadLocalValue.h"

#include "os/ErrorCodes.h"

namespace travik {
namespace os {

ThreadLocalValue::ThreadLocalValue() { pthread_key_create(&m_Key, nullptr); }
ThreadLocalValue::~ThreadLocalValue() { pthread_key_delete(m_Key); }

int32_t ThreadLocalValue::SetValue(void* value) {
  return pthread_setspecific(m_Key, value) == 0 ? kErrorCodeSuccess : kErrorCodeGeneralFailure;
}

int32_t ThreadLocalValue::GetValue(void** value) {
  *value = pthread_getspecific(m_Key);
  return kErrorCodeSuccess;
}

}  // namespace os
}  // namespace travik
