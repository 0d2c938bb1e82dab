#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Managed arrays: the elements start at offset 32; a general array's bounds block follows the elements.
class Array {
 public:
  static TravikArray* New(TravikClass* elementClass, int32_t length);
  // A negative length raises System.OverflowException; a byte size beyond 32 bits raises
  // System.OutOfMemoryException, so no array is ever shorter than its length.
  static TravikArray* NewOfClass(TravikClass* arrayClass, int32_t length);
  // `lowerBounds` may be null (all 0).
  static TravikArray* NewMultiDimensional(TravikClass* arrayClass, const int32_t* lengths, const int32_t* lowerBounds);
  static uint32_t GetLength(const TravikArray* array) { return array->length; }
  static uint32_t GetByteLength(const TravikArray* array);
  static void* GetFirstElementAddress(TravikArray* array) { return TravikArrayElements(array); }
  static void* GetElementAddress(TravikArray* array, uint32_t elementSize, uint32_t index) {
    return static_cast<char*>(TravikArrayElements(array)) + static_cast<size_t>(elementSize) * index;
  }
};

}  // namespace vm
}  // namespace travik
