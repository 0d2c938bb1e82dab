#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace CompilerServices {

class RuntimeHelpers {
 public:
  static int32_t get_OffsetToStringData();
  // Copies the field's constant data over the array's elements.
  static void InitializeArray(TravikArray* array, const FieldInfo* field);
};

}  // namespace CompilerServices
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
