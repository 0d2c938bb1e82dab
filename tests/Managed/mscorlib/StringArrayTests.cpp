// Strings, arrays, buffers and the core object services of the class library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "icalls/CoreClasses.h"
#include "icalls/mscorlib/System.Runtime.CompilerServices/RuntimeHelpers.h"
#include "icalls/mscorlib/System.Text/Encoding.h"
#include "icalls/mscorlib/System/Array.h"
#include "icalls/mscorlib/System/Object.h"
#include "icalls/mscorlib/System/String.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using travik::icalls::mscorlib::System::Array;
using travik::icalls::mscorlib::System::String;

TravikString* Managed(const char* text) { return travik::vm::String::New(text); }

// Builds the separator array. The class comes in as an argument because a free function cannot use
// the fixture's Get. No units give an array of length 0, which the split test uses as "no
// separators".
TravikArray* Chars(const std::u16string& units, TravikClass* charClass) {
  TravikArray* array = travik::vm::Array::New(charClass, static_cast<int32_t>(units.size()));
  memcpy(TravikArrayElements(array), units.data(), units.size() * sizeof(char16_t));
  return array;
}

// Reads the elements as string references, so the array must hold strings. The result compares
// number, order and text of the pieces at once.
std::vector<std::string> Pieces(TravikArray* array) {
  std::vector<std::string> pieces;
  for (uint32_t i = 0; i < array->length; ++i)
    pieces.push_back(classlib_test::Utf8(static_cast<TravikString**>(TravikArrayElements(array))[i]));
  return pieces;
}

class StringTest : public ClassLibraryTest {};

TEST_F(StringTest, SplitCountsRemovesEmptiesAndKeepsTheRestInTheLastPiece) {
  TravikClass* charClass = Get("System", "Char");
  // The count limits the number of pieces, and an options value of 1 drops the empty ones.
  struct Case {
    const char* text;
    const char16_t* separators;
    int32_t count;
    int32_t options;
    std::vector<std::string> pieces;
  };
  // With a count of 2, "a,b,c" stops after "a" and returns the rest unsplit as "b,c". When empty
  // pieces are dropped they do not use up the count: in ",,a,,b,," the second piece starts at "b",
  // not at the empty text after "a". If everything is dropped the result is an empty array, not
  // null.
  const std::vector<Case> cases = {
      {"a,,b", u",", 100, 0, {"a", "", "b"}},
      {"a,,b", u",", 100, 1, {"a", "b"}},
      {",a,", u",", 2, 1, {"a"}},
      {"a,b,c", u",", 2, 0, {"a", "b,c"}},
      // The last piece keeps its trailing separators when the count, not the text, ended the pieces.
      {",,a,,b,,", u",", 2, 1, {"a", "b,,"}},
      {",,a,,b,,", u",", 3, 1, {"a", "b"}},
      {"a;b,c", u",;", 100, 0, {"a", "b", "c"}},
      {"a,", u",", 100, 0, {"a", ""}},
      {",,,", u",", 100, 1, {}},
      {"", u",", 100, 1, {}},
      {"a,b", u",", 1, 0, {"a,b"}},
  };
  for (const Case& c : cases) {
    TravikArray* result = String::InternalSplit(Managed(c.text), Chars(c.separators, charClass), c.count, c.options);
    EXPECT_EQ(c.pieces, Pieces(result)) << c.text << " count " << c.count << " options " << c.options;
  }
  // Nothing to split on: the very string comes back.
  TravikString* abc = Managed("abc");
  TravikArray* whole = String::InternalSplit(abc, Chars(u"", charClass), 5, 0);
  ASSERT_EQ(1u, whole->length);
  // Compares addresses, not text: the element must be the string passed in and not a copy.
  EXPECT_EQ(abc, static_cast<TravikString**>(TravikArrayElements(whole))[0]);
  // The managed Split without separators breaks on white space.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "", "c"}),
            Pieces(System_String_Split(Managed("a b\t\nc"), nullptr, nullptr)));
}

// The message carries the source path, the line number and the function name, and the comparison
// is literal, so each of them has to match.
TEST_F(StringTest, UnsupportedConstructorRedirectNamesItsSourceLineAndReason) {
  EXPECT_EQ("System.NotSupportedException: libtravik/icalls/mscorlib/System/String(24) : Unsupported internal call "
            "for Travik:String::RedirectToCreateString - \"All String constructors should be redirected to "
            "String.CreateString.\"",
            Raised([] { String::RedirectToCreateString(); }));
}

TEST_F(StringTest, AllocationConcatenationAndEquality) {
  // The string comes back with its length set and its units zeroed, ready to be filled.
  TravikString* blank = String::InternalAllocateStr(3);
  EXPECT_EQ(3, blank->length);
  EXPECT_EQ(std::u16string(3, u'\0'), classlib_test::Chars(blank));
  // Index 3 lies just past the three units and holds the terminator, which the length does not
  // count.
  EXPECT_EQ(0, TravikStringChars(blank)[3]);
  // Null operands count as empty text, so only "ab" remains.
  TravikString* joined = System_String_Concat(nullptr, Managed("ab"), nullptr, nullptr);
  EXPECT_EQ("ab", classlib_test::Utf8(joined));
  // Equality goes by content, as the two strings were created separately. A null operand compares
  // unequal and does not raise.
  EXPECT_TRUE(System_String_Equals_Pair(nullptr, joined, Managed("ab"), nullptr));
  EXPECT_FALSE(System_String_Equals_Pair(nullptr, joined, nullptr, nullptr));
  // Managed code adds this many bytes to a string reference to reach its first character, so the
  // value must match the runtime's string layout.
  EXPECT_EQ(20, travik::icalls::mscorlib::System::Runtime::CompilerServices::RuntimeHelpers::get_OffsetToStringData());
  // Index 2 is the terminator's place. It exists in memory, but managed code may not read it.
  EXPECT_EQ("System.IndexOutOfRangeException",
            Raised([&] { System_String_get_Chars(joined, 2, nullptr); }));
}

class ArrayTest : public ClassLibraryTest {};

// Copies the raw values in, which works because an Int32 array stores them side by side without
// boxes.
TravikArray* Ints(const std::vector<int32_t>& values, TravikClass* intClass) {
  TravikArray* array = travik::vm::Array::New(intClass, static_cast<int32_t>(values.size()));
  memcpy(TravikArrayElements(array), values.data(), values.size() * sizeof(int32_t));
  return array;
}

// Reads all elements in storage order. For an array of several dimensions the length is the total,
// so the rows follow one another.
std::vector<int32_t> Values(TravikArray* array) {
  const int32_t* data = static_cast<const int32_t*>(TravikArrayElements(array));
  return std::vector<int32_t>(data, data + array->length);
}

TEST_F(ArrayTest, FastCopyUnboxesObjectsIntoValuesAndRefusesWhatItCannotCopy) {
  TravikClass* intClass = Get("System", "Int32");
  TravikArray* objects = travik::vm::Array::New(Get("System", "Object"), 3);
  // Only slots 0 and 2 are filled. Slot 1 stays null, and a null copied into a value array is
  // written as 0, which gives 1, 0, 3 over the nines.
  int32_t one = 1, three = 3;
  static_cast<TravikObject**>(TravikArrayElements(objects))[0] = travik::vm::Object::Box(intClass, &one);
  static_cast<TravikObject**>(TravikArrayElements(objects))[2] = travik::vm::Object::Box(intClass, &three);
  TravikArray* ints = Ints({9, 9, 9}, intClass);
  EXPECT_TRUE(Array::FastCopy(objects, 0, ints, 0, 3));
  EXPECT_EQ((std::vector<int32_t>{1, 0, 3}), Values(ints));

  // A string cannot be unboxed into an Int32. The copy answers false here and does not raise.
  static_cast<TravikObject**>(TravikArrayElements(objects))[1] = reinterpret_cast<TravikObject*>(Managed("x"));
  EXPECT_FALSE(Array::FastCopy(objects, 0, ints, 0, 3));
  EXPECT_EQ((std::vector<int32_t>{1, 0, 3}), Values(ints));
  // Ranges past either end, and negative ones, copy nothing.
  EXPECT_FALSE(Array::FastCopy(ints, 1, ints, 0, 3));
  // False tells the caller that no fast copy was made; a bad range does not raise at this level.
  EXPECT_FALSE(Array::FastCopy(ints, 1, ints, 0, -1));

  // Overlapping moves within one array.
  TravikArray* row = Ints({1, 2, 3, 4, 5}, intClass);
  // The ranges share four elements. Copying forward one by one would read values already
  // overwritten and spread the 1 through the whole row.
  EXPECT_TRUE(Array::FastCopy(row, 0, row, 1, 4));
  EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 3, 4}), Values(row));
  // Int32 elements cannot be moved as a block into the wider Int64 elements, so the fast path
  // declines.
  EXPECT_FALSE(Array::FastCopy(Ints({1}, intClass), 0, travik::vm::Array::New(Get("System", "Int64"), 1), 0, 1));

  // A down-cast copy checks every element first.
  TravikArray* strings = travik::vm::Array::New(Get("System", "String"), 2);
  // The first source element is still a boxed Int32. Unlike the unboxing case above, a failed cast
  // between reference types raises, and the untouched slot 0 shows that nothing was stored before.
  EXPECT_EQ("System.InvalidCastException: At least one element in the source array could not be cast down to the "
            "destination array type.",
            Raised([&] { Array::FastCopy(objects, 0, strings, 0, 2); }));
  EXPECT_EQ(nullptr, static_cast<TravikObject**>(TravikArrayElements(strings))[0]);
}

TEST_F(ArrayTest, BoundsCloneAndClearOfAMultiDimensionalArray) {
  TravikClass* intClass = Get("System", "Int32");
  TravikClass* matrixClass = travik::vm::Class::GetArrayClass(intClass, 2);
  // Two rows of three, with the first dimension counted from 2. Valid indexes are 2 to 3 and 0 to
  // 2.
  const int32_t lengths[] = {2, 3};
  const int32_t lowerBounds[] = {2, 0};
  TravikArray* matrix = travik::vm::Array::NewMultiDimensional(matrixClass, lengths, lowerBounds);
  // The six elements lie in one block, row after row, so a flat index reaches them all.
  for (int i = 0; i < 6; ++i) static_cast<int32_t*>(TravikArrayElements(matrix))[i] = i + 1;
  EXPECT_EQ(2, Array::GetRank(matrix));
  EXPECT_EQ(3, Array::GetLength(matrix, 1));
  EXPECT_EQ(2, Array::GetLowerBound(matrix, 0));
  // Dimensions count from 0, so rank 2 allows only 0 and 1. Both 2 and -1 must be refused.
  EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { Array::GetLength(matrix, 2); }));
  EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { Array::GetLowerBound(matrix, -1); }));

  TravikArray* copy = Array::Clone(matrix);
  ASSERT_NE(matrix, copy);
  EXPECT_EQ(matrix->klass, copy->klass);
  // The clone has to keep the lower bounds as well as the lengths, or index 2 would mean another
  // row in the copy.
  EXPECT_EQ(2, Array::GetLowerBound(copy, 0));
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6}), Values(copy));
  // Start and count are flat. Clearing three elements from index 1 takes the rest of the first row
  // and the first element of the second.
  Array::ClearInternal(copy, 1, 3);
  EXPECT_EQ((std::vector<int32_t>{1, 0, 0, 0, 5, 6}), Values(copy));
  // The original still has its values, so the clone has storage of its own.
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6}), Values(matrix));
}

TEST_F(ArrayTest, BlockCopyChecksRangesWithoutWrapping) {
  TravikClass* byteClass = Get("System", "Byte");
  TravikArray* small = travik::vm::Array::New(byteClass, 10);
  TravikArray* large = travik::vm::Array::New(byteClass, 40);
  // The values run from 1 to 10, so any byte that arrives tells which index it came from, and 0
  // means not written.
  for (int i = 0; i < 10; ++i) static_cast<uint8_t*>(TravikArrayElements(small))[i] = static_cast<uint8_t>(i + 1);
  auto* src = reinterpret_cast<System_Array_o*>(small);
  auto* dst = reinterpret_cast<System_Array_o*>(large);
  // 20 bytes do not fit in a source of 10. The call reports a bad range by returning false.
  EXPECT_FALSE(System_Buffer_BlockCopyInternal(nullptr, src, 0, dst, 0, 20, nullptr));
  // INT32_MAX + 2 wraps to a negative number in 32 bits and would then look smaller than the
  // array's size, so the range has to be compared without that wrap.
  EXPECT_FALSE(System_Buffer_BlockCopyInternal(nullptr, src, 8, dst, INT32_MAX, 2, nullptr));
  EXPECT_EQ(0, static_cast<uint8_t*>(TravikArrayElements(large))[0]);
  // Both ranges fit: 2 + 8 reaches the source's end at 10, and 30 + 8 = 38 stays below 40. Source
  // index 2 holds 3 and lands at 30, and index 9 holds 10 and lands at 37.
  EXPECT_TRUE(System_Buffer_BlockCopyInternal(nullptr, src, 2, dst, 30, 8, nullptr));
  EXPECT_EQ(3, static_cast<uint8_t*>(TravikArrayElements(large))[30]);
  EXPECT_EQ(10, static_cast<uint8_t*>(TravikArrayElements(large))[37]);
  // Within one array the bytes move as if through a buffer.
  EXPECT_TRUE(System_Buffer_BlockCopyInternal(nullptr, src, 0, src, 1, 9, nullptr));
  EXPECT_EQ(1, static_cast<uint8_t*>(TravikArrayElements(small))[1]);
  EXPECT_EQ(9, static_cast<uint8_t*>(TravikArrayElements(small))[9]);
  // The size counts bytes, not elements: 40 values of 4 bytes make 160.
  EXPECT_EQ(160, System_Buffer_ByteLength(nullptr, reinterpret_cast<System_Array_o*>(Ints(std::vector<int32_t>(40), Get("System", "Int32"))), nullptr));
  // A null array raises, whereas a bad range only returns false.
  EXPECT_EQ("System.ArgumentNullException (dest)",
            Raised([&] { System_Buffer_BlockCopyInternal(nullptr, src, 0, nullptr, 0, 1, nullptr); }));
  // Raw bytes must not be copied over references, so an array of objects is refused whatever the
  // range.
  TravikArray* objects = travik::vm::Array::New(Get("System", "Object"), 1);
  EXPECT_EQ("System.ArgumentException: Object must be an array of primitives. (src)",
            Raised([&] { System_Buffer_BlockCopy(nullptr, reinterpret_cast<System_Array_o*>(objects), 0, dst, 0, 1, nullptr); }));
}

TEST_F(ArrayTest, InitializeArrayRefusesReferencesAndFieldsWithoutData) {
  namespace helpers = travik::icalls::mscorlib::System::Runtime::CompilerServices;
  // The length is an ordinary instance field with no initial data stored in the program. That
  // makes it a real field that the call still has to refuse.
  const FieldInfo* lengthField = travik::vm::Class::GetFieldFromName(Get("System", "String"), "length");
  ASSERT_NE(nullptr, lengthField);
  TravikArray* objects = travik::vm::Array::New(Get("System", "Object"), 2);
  // The field would be refused as well, so this message shows that the array's element type is
  // checked first.
  EXPECT_EQ("System.ArgumentException: Cannot initialize array containing references (array)",
            Raised([&] { helpers::RuntimeHelpers::InitializeArray(objects, lengthField); }));
  TravikArray* bytes = travik::vm::Array::New(Get("System", "Byte"), 2);
  EXPECT_EQ("System.ArgumentException: Field doesn't have an RVA (field_handle)",
            Raised([&] { helpers::RuntimeHelpers::InitializeArray(bytes, lengthField); }));
}

class ObjectServicesTest : public ClassLibraryTest {};

TEST_F(ObjectServicesTest, HashCloneFinalizerSuppressionAndCodePage) {
  TravikObject* object = travik::vm::Object::New(Get("System", "Object"));
  // The expected hash is the low half of the address, shifted by 3 and multiplied in unsigned
  // arithmetic, where overflow simply wraps. An address of 0x10 gives 2 * 0x9E3779B1, cut to
  // 0x3C6EF362. The value is stable only while the object keeps its address.
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
  EXPECT_EQ(static_cast<int32_t>((address >> 3) * 0x9E3779B1u),
            travik::icalls::mscorlib::System::Object::InternalGetHashCode(object));
  EXPECT_EQ(System_Object_GetHashCode(object, nullptr), System_Object_GetHashCode(object, nullptr));

  // Random is a handy subject, as it has a field that refers to another object.
  TravikObject* random = travik::vm::Object::New(Get("System", "Random"));
  System_Random_ctor(reinterpret_cast<System_Random_o*>(random), 42, nullptr);
  TravikObject* twin = System_Object_MemberwiseClone(random, nullptr);
  EXPECT_EQ(random->klass, twin->klass);
  // A shallow copy: the seed table is shared, so the two draw from one state.
  EXPECT_EQ(reinterpret_cast<System_Random_o*>(random)->SeedArray, reinterpret_cast<System_Random_o*>(twin)->SeedArray);

  EXPECT_EQ("System.ArgumentNullException (obj)",
            Raised([] { System_GC_SuppressFinalize(nullptr, nullptr, nullptr); }));
  // A highest generation of 0 means managed code sees a single one.
  EXPECT_EQ(0, System_GC_get_MaxGeneration(nullptr, nullptr));

  // The code page comes back through the pointer, and the null result means there is no name to go
  // with it. The second call starts from 5 to show that the old value has no influence.
  int32_t codePage = 0;
  EXPECT_EQ(nullptr, travik::icalls::mscorlib::System::Text::Encoding::InternalCodePage(&codePage));
  EXPECT_EQ(0x10000003, codePage);
  codePage = 5;
  EXPECT_EQ(nullptr, travik::icalls::mscorlib::System::Text::Encoding::InternalCodePage(&codePage));
  EXPECT_EQ(0x10000003, codePage);
}

TEST_F(ObjectServicesTest, RandomRepeatsItsSequenceForOneSeedAndKeepsToItsRanges) {
  // Each call makes a separate generator, so two with the same seed share no state.
  auto make = [&](int32_t seed) {
    auto* random = reinterpret_cast<System_Random_o*>(travik::vm::Object::New(Get("System", "Random")));
    System_Random_ctor(random, seed, nullptr);
    return random;
  };
  System_Random_o* a = make(12345);
  System_Random_o* b = make(12345);
  System_Random_o* c = make(-12345);  // the seed's magnitude counts
  bool differs = false;
  for (int i = 0; i < 1000; ++i) {
    // The two generators must make the same draws in the same order. One extra draw on either side
    // would put every later comparison out of step.
    const int32_t x = System_Random_Next_Range(a, -5, 5, nullptr);
    EXPECT_EQ(x, System_Random_Next_Range(b, -5, 5, nullptr));
    // The lower bound can be drawn and the upper one cannot, so the values run from -5 to 4.
    EXPECT_GE(x, -5);
    EXPECT_LT(x, 5);
    const double d = System_Random_NextDouble(c, nullptr);
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
    const int32_t next = System_Random_Next(a, nullptr);
    EXPECT_EQ(next, System_Random_Next(b, nullptr));
    // Each pass compares with the first value of a new generator seeded with 1, and one difference
    // is enough. Once it is found, the short circuit makes no more generators.
    differs = differs || next != System_Random_Next(make(1), nullptr);
  }
  EXPECT_TRUE(differs);
  // Equal bounds are not tested here, only a lower bound above the upper one.
  EXPECT_EQ("System.ArgumentOutOfRangeException (minValue)",
            Raised([&] { System_Random_Next_Range(a, 2, 1, nullptr); }));
}

}  // namespace

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using travik::icalls::mscorlib::System::Array;

class ArrayElementTest : public ClassLibraryTest {
 protected:
  // T must be the C++ type that fits the named class, because only the address of the value is
  // handed over.
  template <typename T>
  TravikObject* Box(const char* name, T value) {
    return travik::vm::Object::Box(Get("System", name), &value);
  }
  TravikArray* Of(const char* name, int32_t length) { return travik::vm::Array::New(Get("System", name), length); }
};

TEST_F(ArrayElementTest, SetValueWidensPrimitivesAndRefusesNarrowing) {
  TravikArray* shorts = Of("Int16", 1);
  // A Byte is unsigned, so 200 must not turn into -56 on the way. The SByte below has to keep its
  // sign instead.
  Array::SetValueImpl(shorts, Box("Byte", uint8_t{200}), 0);
  EXPECT_EQ(200, static_cast<int16_t*>(TravikArrayElements(shorts))[0]);
  Array::SetValueImpl(shorts, Box("SByte", int8_t{-3}), 0);
  EXPECT_EQ(-3, static_cast<int16_t*>(TravikArrayElements(shorts))[0]);
  TravikArray* floats = Of("Single", 1);
  // 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. Int32 to Single
  // still counts as widening despite that loss.
  Array::SetValueImpl(floats, Box("Int32", int32_t{16777217}), 0);
  EXPECT_EQ(16777216.0f, static_cast<float*>(TravikArrayElements(floats))[0]);
  TravikArray* doubles = Of("Double", 1);
  // 2^63 has the top bit set. Read as signed it would come out negative, but as a power of two it
  // fits a double exactly.
  Array::SetValueImpl(doubles, Box("UInt64", uint64_t{1} << 63), 0);
  EXPECT_EQ(9223372036854775808.0, static_cast<double*>(TravikArrayElements(doubles))[0]);

  struct Refused {
    TravikArray* array;
    TravikObject* value;
  };
  // Size alone does not decide: UInt16 is wider than SByte but cannot hold its negative values,
  // and Boolean takes no number at all. The small values would fit in several of these, yet they
  // are refused by type.
  const Refused refused[] = {
      {Of("Int32", 1), Box("UInt32", uint32_t{1})},   // same size, unsigned into signed
      {Of("Single", 1), Box("Double", 1.0)},
      {Of("Byte", 1), Box("Int16", int16_t{1})},
      {Of("UInt16", 1), Box("SByte", int8_t{1})},
      {Of("Boolean", 1), Box("Int32", int32_t{1})},
  };
  for (const Refused& r : refused)
    EXPECT_EQ("System.ArgumentException: not a widening conversion (value)",
              Raised([&] { Array::SetValueImpl(r.array, r.value, 0); }))
        << r.array->klass->name << " " << r.value->klass->name;
  // A string for a value element, or a number for a string element, is a failed cast and not a
  // failed widening, so another exception is raised.
  EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'String' to type 'Int32'.",
            Raised([&] { Array::SetValueImpl(Of("Int32", 1), reinterpret_cast<TravikObject*>(travik::vm::String::New("1")), 0); }));
  EXPECT_EQ("System.InvalidCastException: Unable to cast object of type 'Int32' to type 'String'.",
            Raised([&] { Array::SetValueImpl(Of("String", 1), Box("Int32", int32_t{1}), 0); }));
  // A null clears the slot.
  TravikArray* ints = Of("Int32", 1);
  // The slot starts at 5, since a new array already holds 0 and would not show that it was
  // cleared.
  static_cast<int32_t*>(TravikArrayElements(ints))[0] = 5;
  Array::SetValueImpl(ints, nullptr, 0);
  EXPECT_EQ(0, static_cast<int32_t*>(TravikArrayElements(ints))[0]);

  // Array.Copy falls back to these stores when the element classes differ.
  TravikArray* longs = Of("Int64", 2);
  TravikArray* source = Of("Int32", 2);
  // A negative value shows that the sign is carried into the upper half of the Int64.
  static_cast<int32_t*>(TravikArrayElements(source))[0] = -7;
  static_cast<int32_t*>(TravikArrayElements(source))[1] = 9;
  System_Array_Copy(nullptr, reinterpret_cast<System_Array_o*>(source), 0, reinterpret_cast<System_Array_o*>(longs), 0, 2, nullptr);
  EXPECT_EQ(-7, static_cast<int64_t*>(TravikArrayElements(longs))[0]);
  EXPECT_EQ(9, static_cast<int64_t*>(TravikArrayElements(longs))[1]);
}

TEST_F(ArrayElementTest, GetValueChecksEachIndexAgainstItsDimension) {
  TravikClass* intClass = Get("System", "Int32");
  // A 2 by 2 matrix whose first index runs from 2 to 3 and whose second runs from 0 to 1.
  const int32_t lengths[] = {2, 2};
  const int32_t lowerBounds[] = {2, 0};
  TravikArray* matrix =
      travik::vm::Array::NewMultiDimensional(travik::vm::Class::GetArrayClass(intClass, 2), lengths, lowerBounds);
  for (int i = 0; i < 4; ++i) static_cast<int32_t*>(TravikArrayElements(matrix))[i] = 10 + i;
  // Packs one index per dimension into the Int32 array that the calls expect.
  auto indices = [&](int32_t a, int32_t b) {
    TravikArray* array = Of("Int32", 2);
    static_cast<int32_t*>(TravikArrayElements(array))[0] = a;
    static_cast<int32_t*>(TravikArrayElements(array))[1] = b;
    return array;
  };
  // The lower bounds come off first: (3 - 2) * 2 + (1 - 0) = 3, and flat element 3 holds 13.
  TravikObject* element = Array::GetValue(matrix, indices(3, 1));
  EXPECT_EQ(13, *static_cast<int32_t*>(travik::vm::Object::Unbox(element)));
  EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { Array::GetValue(matrix, indices(1, 0)); }));
  // The second index is one too high, though its flat position (2 - 2) * 2 + 2 = 2 is inside the
  // storage. Each dimension must be checked alone, or this would read the element at (3, 0).
  EXPECT_EQ("System.IndexOutOfRangeException", Raised([&] { Array::GetValue(matrix, indices(2, 2)); }));
  // One index for two dimensions is a wrong argument and not a wrong index, hence the other
  // exception.
  EXPECT_EQ("System.ArgumentException", Raised([&] { Array::GetValue(matrix, Of("Int32", 1)); }));
  EXPECT_EQ("System.ArgumentNullException (idxs)", Raised([&] { Array::SetValue(matrix, nullptr, nullptr); }));
  // The store widens as SetValueImpl does, so an Int16 of -1 arrives as an Int32 of -1. Index (2,
  // 1) is flat element 1.
  Array::SetValue(matrix, Box("Int16", int16_t{-1}), indices(2, 1));
  EXPECT_EQ(-1, static_cast<int32_t*>(TravikArrayElements(matrix))[1]);
}

}  // namespace
