#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

// Sequentially consistent; each returns the value found, swapped or not.
class Interlocked {
 public:
  static int32_t CompareExchange(int32_t* location, int32_t value, int32_t comparand);
  static int64_t CompareExchange(int64_t* location, int64_t value, int64_t comparand);
  static void* CompareExchange(void** location, void* value, void* comparand);
};

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
