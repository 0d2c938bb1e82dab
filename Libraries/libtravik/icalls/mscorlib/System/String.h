#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class String {
 public:
  static TravikString* InternalAllocateStr(int32_t length);
  // Splits on any unit of `separators`; bit 0 of `options` removes empty entries; at most `count` pieces,
  // the last holding the rest.
  static TravikArray* InternalSplit(TravikString* self, TravikArray* separators, int32_t count, int32_t options);
  [[noreturn]] static void RedirectToCreateString();
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
