#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Array {
 public:
  static int32_t GetRank(TravikArray* self);
  static int32_t GetLength(TravikArray* self, int32_t dimension);
  static int32_t GetLowerBound(TravikArray* self, int32_t dimension);
  static TravikArray* Clone(TravikArray* self);
  // Zeroes `length` elements from the flattened index; the managed caller checks the range.
  static void ClearInternal(TravikArray* array, int32_t index, int32_t length);
  // False, copying nothing, when the managed caller must copy element by element.
  static bool FastCopy(TravikArray* source, int32_t sourceIndex, TravikArray* dest, int32_t destIndex, int32_t length);
  // Elements by index per dimension (checked against the bounds) or by flattened position (unchecked).
  static TravikObject* GetValue(TravikArray* self, TravikArray* indices);
  static TravikObject* GetValueImpl(TravikArray* self, int32_t position);
  static void SetValue(TravikArray* self, TravikObject* value, TravikArray* indices);
  // Stores a boxed primitive into a primitive element only by a widening conversion.
  static void SetValueImpl(TravikArray* self, TravikObject* value, int32_t position);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
