#include "icalls/mscorlib/System/Double.h"

#include "os/Locale.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

bool Double::ParseImpl(const char* bytes, double* result) {
  *result = 0;
  if (bytes == nullptr || *bytes == '\0') return false;
  char* end = nullptr;
  *result = os::Locale::StringToDouble(bytes, &end);
  return end != nullptr && *end == '\0';
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
