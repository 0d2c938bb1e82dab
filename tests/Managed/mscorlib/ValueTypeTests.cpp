// Equality and hashing of boxed values, and the enum base's value services.
#include <gtest/gtest.h>

#include <cmath>

#include "ClassLibraryTestSupport.h"
#include "icalls/mscorlib/System/ValueType.h"
#include "mscorlib.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using travik::icalls::mscorlib::System::Enum;
using travik::icalls::mscorlib::System::ValueType;

// Boxes values of named classes and passes them both to the native comparison and hash functions
// and to the managed methods built on them. The native side settles primitive fields and enums
// itself; reference fields it hands back in an array, and the managed Equals and GetHashCode
// finish the work from there. The tests therefore check the native result, the array and the
// managed answer together.
class ValueTypeTest : public ClassLibraryTest {
 protected:
  // The class looked up by name, not T, says what the bytes at &value mean, so T must match its
  // size: int64_t{7} for Int64, int32_t for DayOfWeek.
  template <typename T>
  TravikObject* Box(const char* namespaceName, const char* name, T value) {
    return travik::vm::Object::Box(Get(namespaceName, name), &value);
  }
  // Key and value may be null; the tests below use both.
  TravikObject* Entry(TravikObject* key, TravikObject* value) {
    System_Collections_DictionaryEntry_t entry;
    System_Collections_DictionaryEntry_ctor(&entry, key, value, nullptr);
    return Box("System.Collections", "DictionaryEntry", entry);
  }
};

TEST_F(ValueTypeTest, PrimitiveFieldsCompareNativelyAndNaNIsNeverEqual) {
  // Starts as a non-null dummy, so the null check after the call proves that InternalEquals wrote
  // it.
  TravikArray* fields = reinterpret_cast<TravikArray*>(1);
  EXPECT_TRUE(ValueType::InternalEquals(Box("System", "Int32", 7), Box("System", "Int32", 7), &fields));
  EXPECT_EQ(nullptr, fields);
  EXPECT_FALSE(ValueType::InternalEquals(Box("System", "Int32", 7), Box("System", "Int32", 8), &fields));
  // The same number in another class is not equal.
  EXPECT_FALSE(ValueType::InternalEquals(Box("System", "Int32", 7), Box("System", "Int64", int64_t{7}), &fields));
  EXPECT_FALSE(ValueType::InternalEquals(Box("System", "Double", std::nan("")), Box("System", "Double", std::nan("")), &fields));
  // The two zeros differ in their bits, so this passes only if doubles are compared as numbers.
  EXPECT_TRUE(ValueType::InternalEquals(Box("System", "Double", 0.0), Box("System", "Double", -0.0), &fields));
  EXPECT_EQ("System.ArgumentNullException (that)",
            Raised([&] { ValueType::InternalEquals(Box("System", "Int32", 7), nullptr, &fields); }));
  EXPECT_EQ(7, System_ValueType_GetHashCode(reinterpret_cast<System_ValueType_o*>(Box("System", "Int32", 7)), nullptr));
}

TEST_F(ValueTypeTest, ReferenceFieldsComeBackInPairsForTheManagedEquals) {
  TravikObject* one = Box("System", "Int32", 1);
  TravikObject* a = Entry(one, Box("System", "Int32", 2));
  TravikObject* b = Entry(Box("System", "Int32", 1), Box("System", "Int32", 2));
  TravikArray* fields = nullptr;
  // False here means undecided, not unequal: a and b hold equal values in separate boxes, and the
  // non-null array asks the caller to go on.
  EXPECT_FALSE(ValueType::InternalEquals(a, b, &fields));
  ASSERT_NE(nullptr, fields);
  // Two reference fields from each of two entries, with a's key first.
  ASSERT_EQ(4u, fields->length);
  EXPECT_EQ(one, static_cast<TravikObject**>(TravikArrayElements(fields))[0]);
  // The managed Equals compares each pair with the values' own Equals.
  EXPECT_TRUE(System_ValueType_Equals(reinterpret_cast<System_ValueType_o*>(a), b, nullptr));
  EXPECT_FALSE(System_ValueType_Equals(reinterpret_cast<System_ValueType_o*>(a), Entry(one, Box("System", "Int32", 3)), nullptr));
  // A null against a boxed 2 is unequal and must not raise; two null keys, next, are equal.
  EXPECT_FALSE(System_ValueType_Equals(reinterpret_cast<System_ValueType_o*>(a), Entry(one, nullptr), nullptr));
  EXPECT_TRUE(System_ValueType_Equals(reinterpret_cast<System_ValueType_o*>(Entry(nullptr, one)), Entry(nullptr, one), nullptr));

  TravikArray* values = nullptr;
  // No primitive field adds to the hash, so it is 0 and both references come back for the managed
  // side, which combines their own hashes: 1 ^ 2 = 3.
  EXPECT_EQ(0, ValueType::InternalGetHashCode(a, &values));
  ASSERT_NE(nullptr, values);
  EXPECT_EQ(2u, values->length);
  EXPECT_EQ(1 ^ 2, System_ValueType_GetHashCode(reinterpret_cast<System_ValueType_o*>(a), nullptr));
}

TEST_F(ValueTypeTest, EnumsCompareHashAndUnboxThroughTheirUnderlyingType) {
  TravikObject* monday = Box("System", "DayOfWeek", int32_t{1});
  TravikObject* friday = Box("System", "DayOfWeek", int32_t{5});
  TravikArray* fields = nullptr;
  EXPECT_TRUE(ValueType::InternalEquals(monday, Box("System", "DayOfWeek", int32_t{1}), &fields));
  EXPECT_FALSE(ValueType::InternalEquals(monday, friday, &fields));
  // Only the order is returned, -1, not the difference 1 - 5 = -4.
  EXPECT_EQ(-1, Enum::compare_value_to(monday, friday));
  EXPECT_EQ(1, Enum::compare_value_to(friday, monday));
  EXPECT_EQ(5, Enum::get_hashcode(friday));
  TravikObject* value = Enum::get_value(friday);
  // The new box is of the underlying Int32, no longer of the enum.
  EXPECT_EQ(Get("System", "Int32"), value->klass);
  EXPECT_EQ(5, *static_cast<int32_t*>(travik::vm::Object::Unbox(value)));
  EXPECT_EQ(nullptr, Enum::get_value(nullptr));
  // The text form names the enumerator holding the value, or gives the value when none does.
  auto text = [](TravikObject* value) {
    return classlib_test::Utf8(System_Enum_ToString(reinterpret_cast<System_Enum_o*>(value), nullptr));
  };
  EXPECT_EQ("Sunday", text(Box("System", "DayOfWeek", int32_t{0})));
  EXPECT_EQ("Friday", text(friday));
  EXPECT_EQ("-3", text(Box("System", "DayOfWeek", int32_t{-3})));
  // The Int32 holds 1 just as monday does, yet it is refused for its class.
  EXPECT_EQ("System.ArgumentException: Object must be the same type as the enum.",
            Raised([&] { System_Enum_CompareTo(reinterpret_cast<System_Enum_o*>(monday), Box("System", "Int32", 1), nullptr); }));
}

}  // namespace
