#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Object {
 public:
  // The address hash: stable for the object's life, since the collector never moves objects.
  static int32_t InternalGetHashCode(TravikObject* obj);
  static TravikObject* MemberwiseClone(TravikObject* self);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
