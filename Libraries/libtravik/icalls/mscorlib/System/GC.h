#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class GC {
 public:
  static void SuppressFinalize(TravikObject* obj);
  // One full collection whatever the generation.
  static void InternalCollect(int32_t generation);
  static int32_t get_MaxGeneration();
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
