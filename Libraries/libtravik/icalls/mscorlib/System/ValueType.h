#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// Field-by-field equality and hashing of boxed values. Fields the natives cannot compare themselves
// (references, structs, pointers) come back as boxed values in `fields` for the managed caller.
class ValueType {
 public:
  // `fields`: pairs (this value, that value) in field order, null when every field was compared here.
  static bool InternalEquals(TravikObject* self, TravikObject* that, TravikArray** fields);
  // `fields`: the values left for the caller to mix in, null when none.
  static int32_t InternalGetHashCode(TravikObject* self, TravikArray** fields);
};

class Enum {
 public:
  static TravikObject* get_value(TravikObject* self);
  static int32_t compare_value_to(TravikObject* self, TravikObject* other);
  static int32_t get_hashcode(TravikObject* self);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
