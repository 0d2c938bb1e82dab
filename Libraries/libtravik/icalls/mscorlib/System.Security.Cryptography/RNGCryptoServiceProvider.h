#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Security {
namespace Cryptography {

// Random bytes from the operating system's random device; a seed has no effect on them.
class RNGCryptoServiceProvider {
 public:
  static bool RngOpen();
  static void* RngInitialize(TravikArray* seed);
  // The provider used, or null when the device failed twice.
  static void* RngGetBytes(void* handle, TravikArray* data);
  static void RngClose(void* handle);
};

}  // namespace Cryptography
}  // namespace Security
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
