#pragma once
#include <pthread.h>

#include <cstdint>

#include "utils/NonCopyable.h"

namespace travik {
namespace os {

// One thread-specific key, without a destructor, for the life of this object.
class ThreadLocalValue : public utils::NonCopyable {
 public:
  ThreadLocalValue();
  ~ThreadLocalValue();

  // 0, or 31 when the system refuses the value.
  int32_t SetValue(void* value);
  // Null when this thread never set one; always 0.
  int32_t GetValue(void** value);

 private:
  pthread_key_t m_Key;
};

}  // namespace os
}  // namespace travik
