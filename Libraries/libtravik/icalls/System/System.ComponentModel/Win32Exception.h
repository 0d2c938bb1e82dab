#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace ComponentModel {

class Win32Exception {
 public:
  // The OS layer's message of the code, or a text naming the code when the table has none.
  static TravikString* W32ErrorMessage(int32_t code);
};

}  // namespace ComponentModel
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
