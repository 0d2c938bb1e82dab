#pragma once
#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// The entry points of one domain that this runtime does not provide.
class AppDomain {
 public:
  [[noreturn]] static void InternalGetProcessGuid();
  [[noreturn]] static void InternalSetContext();
  [[noreturn]] static void LoadAssemblyRaw();
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
