// Array allocation: lengths, bounds, element clearing and the sizes that cannot be represented.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Metadata/MetadataTestSupport.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"

using travik::vm::Array;
using travik::vm::Class;

namespace {

// Allocates managed arrays and checks both what the Array accessors report and what the header
// holds. Vectors come from New or NewOfClass, arrays with several dimensions or a lower bound from
// NewMultiDimensional. Refused lengths surface as a wrapped managed exception, which RaisedBy
// flattens into text for comparison.
class ArrayTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Gives "Name: message" for a managed exception and an empty string when the call returns
  // normally, so a missing exception fails the comparison. Other C++ exceptions pass through.
  static std::string RaisedBy(const std::function<void()>& call) {
    try {
      call();
    } catch (const TravikExceptionWrapper& wrapper) {
      const metadata_test::Raised e = metadata_test::Describe(wrapper);
      return e.name + ": " + e.message;
    }
    return "";
  }
};

TEST_F(ArrayTest, VectorsHaveTheirLengthAndClearedElements) {
  TravikClass* int32 = Get("System", "Int32");
  // Every round leaves its array full of -1, so a later round that is handed the same memory fails
  // unless New clears it.
  for (int round = 0; round < 16; ++round) {
    TravikArray* array = Array::New(int32, 100);
    ASSERT_EQ(100u, Array::GetLength(array));
    EXPECT_EQ(nullptr, array->bounds);
    EXPECT_EQ(400u, Array::GetByteLength(array));
    auto* elements = static_cast<int32_t*>(Array::GetFirstElementAddress(array));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(0, elements[i]);
    for (int i = 0; i < 100; ++i) elements[i] = -1;
  }
  EXPECT_EQ(0u, Array::GetLength(Array::New(int32, 0)));
  TravikArray* three = Array::New(int32, 3);
  // Index 2 with 4-byte elements lies 2 * 4 = 8 bytes past the first.
  EXPECT_EQ(static_cast<char*>(Array::GetFirstElementAddress(three)) + 8, Array::GetElementAddress(three, 4, 2));
  EXPECT_EQ(reinterpret_cast<char*>(three) + kTravikArrayElementsOffset, Array::GetFirstElementAddress(three));
}

TEST_F(ArrayTest, MultiDimensionalArraysCarryTheirBounds) {
  TravikClass* int32 = Get("System", "Int32");
  const int32_t lengths[] = {2, 3};
  TravikArray* matrix = Array::NewMultiDimensional(Class::GetArrayClass(int32, 2), lengths, nullptr);
  ASSERT_EQ(6u, matrix->length);
  ASSERT_NE(nullptr, matrix->bounds);
  EXPECT_EQ(2u, matrix->bounds[0].length);
  EXPECT_EQ(0, matrix->bounds[0].lowerBound);
  EXPECT_EQ(3u, matrix->bounds[1].length);
  EXPECT_EQ(24u, Array::GetByteLength(matrix));

  TravikClass* bounded = Class::GetBoundedArrayClass(int32, 1, true);
  const int32_t four[] = {4};
  const int32_t zero[] = {0};
  const int32_t five[] = {5};
  // A lower bound of zero needs no bounds record even for the bounded class; a lower bound of 5
  // does.
  EXPECT_EQ(nullptr, Array::NewMultiDimensional(bounded, four, zero)->bounds);
  TravikArray* shifted = Array::NewMultiDimensional(bounded, four, five);
  ASSERT_NE(nullptr, shifted->bounds);
  EXPECT_EQ(4u, shifted->bounds[0].length);
  EXPECT_EQ(5, shifted->bounds[0].lowerBound);
}

TEST_F(ArrayTest, NegativeLengthsOverflowAndHugeOnesAreOutOfMemory) {
  TravikClass* int64 = Get("System", "Int64");
  TravikClass* vector = Class::GetArrayClass(int64, 1);
  const std::string overflow = "OverflowException: Arithmetic operation resulted in an overflow.";
  EXPECT_EQ(overflow, RaisedBy([&] { Array::NewOfClass(vector, -1); }));
  const int32_t negative[] = {2, -3};
  // One negative dimension is enough, whatever the others are.
  EXPECT_EQ(overflow, RaisedBy([&] { Array::NewMultiDimensional(Class::GetArrayClass(int64, 2), negative, nullptr); }));
  // 8-byte elements: these byte sizes pass 32 bits, and must never wrap into a short array.
  EXPECT_EQ(0u, RaisedBy([&] { Array::NewOfClass(vector, INT32_MAX); }).find("OutOfMemoryException"));
  // 0x20000000 * 8 is exactly 2^32, which 32-bit arithmetic would turn into 0 bytes.
  EXPECT_EQ(0u, RaisedBy([&] { Array::NewOfClass(vector, 0x20000000); }).find("OutOfMemoryException"));
  // Here the element count itself is 2^32, before any element size is applied.
  const int32_t wide[] = {0x10000, 0x10000};
  EXPECT_EQ(0u, RaisedBy([&] { Array::NewMultiDimensional(Class::GetArrayClass(int64, 2), wide, nullptr); })
                    .find("OutOfMemoryException"));
}

}  // namespace
