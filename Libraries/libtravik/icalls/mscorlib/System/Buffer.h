#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Buffer {
 public:
  // False, copying nothing, when a range runs past its array.
  static bool BlockCopyInternal(TravikArray* src, int32_t srcOffset, TravikArray* dst, int32_t dstOffset, int32_t count);
  static int32_t ByteLengthInternal(TravikArray* array);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
