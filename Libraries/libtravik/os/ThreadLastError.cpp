#include "os/ThreadLastError.h"

#include <cstdint>

#include "os/ThreadLocalValue.h"

namespace travik {
namespace os {

namespace {

ThreadLocalValue& LastError() {
  // Never destroyed: threads may still store errors while the process exits.
  static ThreadLocalValue* value = new ThreadLocalValue();
  return *value;
}

}  // namespace

void ThreadLastError::Store(int32_t code) {
  LastError().SetValue(reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

}  // namespace os
}  // namespace travik
