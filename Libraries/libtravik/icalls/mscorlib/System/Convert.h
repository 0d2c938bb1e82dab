#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Convert {
 public:
  // Base64 text (white space allowed between units) to a new byte array.
  static TravikArray* InternalFromBase64String(TravikString* text, bool allowWhitespaceOnly);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
