#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Diagnostics {

class Stopwatch {
 public:
  // Wall-clock 100-nanosecond units since 1970.
  static int64_t GetTimestamp();
};

}  // namespace Diagnostics
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
