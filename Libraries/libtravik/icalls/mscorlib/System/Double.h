#pragma once
#include <cstdint>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Double {
 public:
  // NUL-terminated bytes; true only when the whole text was a number. `result` is 0 otherwise.
  static bool ParseImpl(const char* bytes, double* result);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
