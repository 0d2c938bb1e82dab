/*
 * Checks what the runtime builds from the generated metadata: classes, fields, constants, methods,
 * virtual tables, generic instances and custom attributes. Most tests look up a class by name,
 * fetch a member record from it, and compare that with a hand-worked value or with the generated
 * C++ mirror struct or function. Lookups must keep giving the same record, so many checks compare
 * addresses. The runtime is started by the fixture and its classes are shared, so static storage
 * written by one test is seen by the next. The last test loads native libraries and needs no
 * runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Field.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/LibraryLoader.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"

using metadata_test::Chars;
using travik::vm::Class;
using travik::vm::Field;
using travik::vm::GenericClass;
using travik::vm::Image;
using travik::vm::MetadataCache;

namespace {

class MetadataTest : public metadata_test::StartedRuntimeTest {};

TEST_F(MetadataTest, ClassesResolveByNamespaceAndName) {
  const TravikImage* corlib = Image::GetCorlib();
  ASSERT_NE(nullptr, corlib);
  EXPECT_STREQ("mscorlib.dll", corlib->name);
  TravikClass* object = Get("System", "Object");
  TravikClass* counter = Get("Travik.Tests", "Counter");
  ASSERT_TRUE(object && counter);
  EXPECT_STREQ("Counter", counter->name);
  EXPECT_STREQ("Travik.Tests", counter->namespaceName);
  EXPECT_EQ(corlib, counter->image);
  EXPECT_EQ(object, counter->parent);
  EXPECT_EQ(nullptr, object->parent);
  // The same record on every lookup.
  EXPECT_EQ(counter, Get("Travik.Tests", "Counter"));
  // A generic definition goes by its arity name.
  EXPECT_NE(nullptr, Image::ClassFromName(corlib, "System.Collections.Generic", "List`1"));
  EXPECT_EQ(nullptr, Image::ClassFromName(corlib, "System.Collections.Generic", "List"));
  // The name exists, but in Travik.Tests: a lookup has to match namespace and name together.
  EXPECT_EQ(nullptr, Image::ClassFromName(corlib, "System", "Counter"));
}

TEST_F(MetadataTest, NestedTypesAreNotFoundByTheirSimpleName) {
  // Neither the enclosing type's namespace nor an empty one finds the nested type. It is reached
  // only from its declaring class, as below.
  EXPECT_EQ(nullptr, Image::ClassFromName(Image::GetCorlib(), "Travik.Tests", "Nested"));
  EXPECT_EQ(nullptr, Image::ClassFromName(Image::GetCorlib(), "", "Nested"));
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // Has to hold before the next line, which takes nestedTypesStart as the index of an existing
  // nested type.
  ASSERT_EQ(1, counter->nestedTypeCount);
  TravikClass* nested = MetadataCache::GetNestedTypeFromIndex(counter->typeDefinition->nestedTypesStart);
  EXPECT_STREQ("Nested", nested->name);
  EXPECT_EQ(counter, nested->declaringType);
}

TEST_F(MetadataTest, GetTypesSkipsTheModuleType) {
  std::vector<TravikClass*> types;
  Image::GetTypes(Image::GetCorlib(), false, &types);
  // typeCount includes the module type, so the list is exactly one shorter. The vector starts
  // empty, which makes its size the number of types added.
  ASSERT_EQ(Image::GetCorlib()->typeCount - 1, types.size());
  for (TravikClass* klass : types) EXPECT_STRNE("<Module>", klass->name);
  EXPECT_STREQ("Object", types.front()->name);
}

// Checks the kind in each type descriptor together with the class bits, which answer different
// questions: DayOfWeek and Mixed share one kind, and only the enum bit tells them apart.
TEST_F(MetadataTest, ValueTypesEnumsAndPrimitivesCarryTheirKinds) {
  TravikClass* int32 = Get("System", "Int32");
  TravikClass* day = Get("System", "DayOfWeek");
  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  ASSERT_TRUE(int32 && day && mixed);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(int32->byValueType));
  EXPECT_EQ(kTravikTypeString, TravikTypeKind(Get("System", "String")->byValueType));
  EXPECT_EQ(kTravikTypeObject, TravikTypeKind(Get("System", "Object")->byValueType));
  EXPECT_EQ(kTravikTypeValueType, TravikTypeKind(mixed->byValueType));
  EXPECT_EQ(kTravikTypeClass, TravikTypeKind(Get("Travik.Tests", "Counter")->byValueType));
  // An enum keeps kind 0x11 but its element and cast class are the underlying integral class.
  EXPECT_EQ(kTravikTypeValueType, TravikTypeKind(day->byValueType));
  // Day values are handled as plain Int32 through these two fields, whereas the struct Mixed below
  // is its own element class.
  EXPECT_EQ(int32, day->elementClass);
  EXPECT_EQ(int32, day->castTargetClass);
  EXPECT_TRUE(day->bits & kTravikClassEnum);
  EXPECT_TRUE(day->bits & kTravikClassValueType);
  EXPECT_EQ(Get("System", "Enum"), day->parent);
  EXPECT_TRUE(mixed->bits & kTravikClassValueType);
  EXPECT_FALSE(mixed->bits & kTravikClassEnum);
  EXPECT_EQ(mixed, mixed->elementClass);
  // Structs of blittable fields, enums and the numeric primitives are blittable; bool and classes are not.
  EXPECT_TRUE(mixed->bits & kTravikClassBlittable);
  EXPECT_TRUE(day->bits & kTravikClassBlittable);
  EXPECT_TRUE(int32->bits & kTravikClassBlittable);
  EXPECT_FALSE(Get("System", "Boolean")->bits & kTravikClassBlittable);
  EXPECT_FALSE(Get("Travik.Tests", "Counter")->bits & kTravikClassBlittable);
  // The by-reference descriptor differs only in bit 30.
  EXPECT_EQ(mixed->byValueType->bits | kTravikTypeByRefBit, mixed->byReferenceType->bits);
  // The two descriptors are separate records, so a by-reference type can be told from its value
  // type by address as well as by its bits.
  EXPECT_NE(mixed->byValueType, mixed->byReferenceType);
  // The declared [Serializable] sets the type attribute bit.
  EXPECT_TRUE(Get("System", "Object")->flags & 0x2000);
  EXPECT_TRUE(Get("System", "String")->flags & 0x100);  // sealed
}

// Offsets by natural alignment, worked out by hand: an 8-byte aligned 16-byte header, then each field at
// the next multiple of its alignment.
TEST_F(MetadataTest, InstanceFieldOffsetsFollowNaturalAlignment) {
  struct Expected {
    const char* namespaceName;
    const char* klass;
    const char* field;
    int32_t offset;
  };
  // In Counter, `name` takes 16 to 24 and `day` 24 to 28. `maybe` needs only 4-byte alignment, so
  // it follows at 28 and its 8 bytes end at 36. The reference `numbers` then moves up to 40, and
  // `words` follows at 48. Derived's `extra` starts at 56, where Counter ends.
  const Expected cases[] = {
      {"Travik.Tests", "Mixed", "a", 16},     {"Travik.Tests", "Mixed", "b", 24},
      {"Travik.Tests", "Mixed", "c", 32},     {"Travik.Tests", "Mixed", "d", 40},
      {"Travik.Tests", "Counter", "name", 16}, {"Travik.Tests", "Counter", "day", 24},
      {"Travik.Tests", "Counter", "maybe", 28}, {"Travik.Tests", "Counter", "numbers", 40},
      {"Travik.Tests", "Counter", "words", 48}, {"Travik.Tests", "Derived", "extra", 56},
      {"System", "String", "m_stringLength", 16}, {"System", "String", "m_firstChar", 20},
      {"System", "Int32", "m_value", 16},
  };
  for (const Expected& c : cases) {
    TravikClass* klass = Get(c.namespaceName, c.klass);
    ASSERT_NE(nullptr, klass);
    const FieldInfo* field = Class::GetFieldFromName(klass, c.field);
    // Stops before the offset is read, and names the field that is missing from the table of
    // cases.
    ASSERT_NE(nullptr, field) << c.klass << "::" << c.field;
    EXPECT_EQ(c.offset, field->offset) << c.klass << "::" << c.field;
    EXPECT_TRUE(Field::IsInstance(field));
  }
  // `words` starts at 48 and is an 8-byte reference, which gives 56.
  EXPECT_EQ(56u, Get("Travik.Tests", "Counter")->instanceSize);
  EXPECT_EQ(64u, Get("Travik.Tests", "Derived")->instanceSize);
  EXPECT_EQ(16u + 32u, Get("Travik.Tests", "Mixed")->instanceSize);  // boxed: header + unboxed size
  // 16 bytes of header and 4 of value: the size is not rounded up to a multiple of 8.
  EXPECT_EQ(20u, Get("System", "Int32")->instanceSize);
  // The runtime's string record and the declared System.String agree.
  EXPECT_EQ(kTravikStringCharsOffset, static_cast<size_t>(Class::GetFieldFromName(Get("System", "String"), "m_firstChar")->offset));
}

// Instance, static, thread-static and literal fields sit in one array in the order of declaration.
// Where a field's value is kept follows from its offset and flags, not from its place in the
// array.
TEST_F(MetadataTest, FieldsComeInDeclarationOrderWithStaticAndThreadStaticOffsets) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // Init runs first because the test goes on to look at the static storage block, not only at the
  // field records.
  Class::Init(counter);
  const char* names[] = {"name", "day", "maybe", "numbers", "words", "s_count", "s_total", "s_label",
                         "t_depth", "Limit", "Greeting", "Today"};
  ASSERT_EQ(sizeof(names) / sizeof(names[0]), counter->fieldCount);
  for (size_t i = 0; i < counter->fieldCount; ++i) {
    EXPECT_STREQ(names[i], counter->fields[i].name);
    EXPECT_EQ(counter, counter->fields[i].parent);
  }
  const FieldInfo* count = Class::GetFieldFromName(counter, "s_count");
  const FieldInfo* total = Class::GetFieldFromName(counter, "s_total");
  const FieldInfo* label = Class::GetFieldFromName(counter, "s_label");
  const FieldInfo* depth = Class::GetFieldFromName(counter, "t_depth");
  const FieldInfo* limit = Class::GetFieldFromName(counter, "Limit");
  // Static offsets count from the start of the class's static block, which has no object header.
  // `s_count` takes 4 bytes at 0, `s_total` is aligned up to 8, the reference `s_label` follows at
  // 16, and the block ends at 24.
  EXPECT_EQ(0, count->offset);
  EXPECT_EQ(8, total->offset);
  EXPECT_EQ(16, label->offset);
  EXPECT_EQ(24u, counter->staticFieldsSize);
  ASSERT_NE(nullptr, counter->staticFields);
  EXPECT_TRUE(Field::IsNormalStatic(count));
  EXPECT_FALSE(Field::IsThreadStatic(count));
  // A thread-static field has no place in the shared block. Its offset is the marker -1, so it
  // must not be added to staticFields, and its 4 bytes are counted in a size of their own.
  EXPECT_EQ(-1, depth->offset);
  EXPECT_TRUE(Field::IsThreadStatic(depth));
  EXPECT_FALSE(Field::IsNormalStatic(depth));
  EXPECT_EQ(4u, counter->threadStaticFieldsSize);
  // A literal belongs to none of the three storage groups. Its value comes from the default-value
  // data, which is why code that walks the fields has to allow for a fourth case.
  EXPECT_FALSE(Field::IsInstance(limit));
  EXPECT_FALSE(Field::IsNormalStatic(limit));
  EXPECT_FALSE(Field::IsThreadStatic(limit));
  // Masking leaves out other flags the field may carry, such as its visibility, so only these
  // three are required.
  EXPECT_EQ(kTravikFieldStatic | kTravikFieldLiteral | kTravikFieldHasDefault,
            Field::GetFlags(limit) & (kTravikFieldStatic | kTravikFieldLiteral | kTravikFieldHasDefault));
  // Field types: an enum field is a value type of the enum's class; the generic instance is kind 0x15.
  EXPECT_EQ(Get("System", "DayOfWeek"), Class::FromType(Class::GetFieldFromName(counter, "day")->type));
  EXPECT_EQ(kTravikTypeGenericInst, TravikTypeKind(Class::GetFieldFromName(counter, "maybe")->type));
  EXPECT_EQ(kTravikTypeString, TravikTypeKind(Class::GetFieldFromName(counter, "name")->type));
}

// Each read or write must touch exactly as many bytes as the field's type has. The destinations
// are made larger than needed and filled with a known pattern, so that a copy that is too wide
// shows up.
TEST_F(MetadataTest, FieldValuesCopyTheirTypesWidth) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  TravikObject* object = metadata_test::NewWithoutStaticConstructor(counter);
  // The mirror is a typed view of the same object. Values written through it are read back by way
  // of the field records, so the two layouts are checked against each other.
  auto* mirror = static_cast<Travik_Tests_Counter_o*>(object);
  mirror->day = 4;
  mirror->name = travik_codegen_string_new("n", 1);
  // All bits are set beforehand. Reading the 4-byte enum value 4 changes the low half only and
  // leaves 0xFFFFFFFF00000004.
  int64_t day = -1;
  Field::GetValue(object, Class::GetFieldFromName(counter, "day"), &day);
  // An enum field copies its underlying 4 bytes and leaves the rest alone.
  EXPECT_EQ(4, static_cast<int32_t>(day & 0xFFFFFFFF));
  EXPECT_EQ(-1, static_cast<int32_t>(day >> 32));
  TravikString* name = nullptr;
  // For a reference field the destination receives the reference itself, so the address of a
  // pointer variable is passed.
  Field::GetValue(object, Class::GetFieldFromName(counter, "name"), &name);
  EXPECT_EQ(mirror->name, name);
  int32_t value = 6;
  Field::SetValue(object, Class::GetFieldFromName(counter, "day"), &value);
  EXPECT_EQ(6, mirror->day);
  // A reference-type generic instance copies the reference.
  mirror->numbers = reinterpret_cast<System_Collections_Generic_List_1_System_Int32_o*>(object);
  void* numbers = nullptr;
  Field::GetValue(object, Class::GetFieldFromName(counter, "numbers"), &numbers);
  EXPECT_EQ(static_cast<void*>(object), numbers);

  TravikObject* attribute = travik::vm::Object::New(Get("System", "ObsoleteAttribute"));
  static_cast<System_ObsoleteAttribute_o*>(attribute)->_error = true;
  // The second byte is a guard: a bool is one byte wide, so 0x55 has to survive the read.
  uint8_t flag[2] = {0, 0x55};
  Field::GetValue(attribute, Class::GetFieldFromName(attribute->klass, "_error"), flag);
  EXPECT_EQ(1, flag[0]);
  EXPECT_EQ(0x55, flag[1]);

  // A struct value copies the struct's unboxed size and no more; a null source zero-fills it.
  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  Travik_Tests_Mixed_t source = {7, 2.5, -3, {99}};
  // Eight bytes more than the struct needs, all set to 0xAB below, to catch a write past its end.
  unsigned char destination[sizeof(Travik_Tests_Mixed_t) + 8];
  memset(destination, 0xAB, sizeof(destination));
  Field::SetValueRaw(mixed->byValueType, destination, &source, true);
  // Comparing the raw bytes covers the padding between the fields too, so the value has to be
  // copied as one block.
  EXPECT_EQ(0, memcmp(destination, &source, sizeof(source)));
  EXPECT_EQ(0xAB, destination[sizeof(source)]);
  // The destination still holds the source's bytes from the copy before, so zeros here can only
  // come from this call.
  Field::SetValueRaw(mixed->byValueType, destination, nullptr, true);
  for (size_t i = 0; i < sizeof(source); ++i) ASSERT_EQ(0, destination[i]);
  EXPECT_EQ(0xAB, destination[sizeof(source)]);

  // Static storage: set through the mirror, read through the field record.
  static_cast<Travik_Tests_Counter_StaticFields*>(counter->staticFields)->s_total = 1234567890123LL;
  int64_t total = 0;
  Field::StaticGetValue(Class::GetFieldFromName(counter, "s_total"), &total);
  EXPECT_EQ(1234567890123LL, total);
  // Starts at 99 so that the expected 0 has to be written by the call. Nothing in this test sets
  // `t_depth`, and a thread's copy starts out as zero.
  int32_t depth = 99;
  Field::StaticGetValue(Class::GetFieldFromName(counter, "t_depth"), &depth);
  EXPECT_EQ(0, depth);
}

// Literal fields have no static storage, so StaticGetValue has to decode them from the constant
// data. Each destination has the width of the field's type, since that is how much is written.
TEST_F(MetadataTest, ConstantsDecodeFromTheDefaultValueData) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  int32_t limit = 0;
  Field::StaticGetValue(Class::GetFieldFromName(counter, "Limit"), &limit);
  EXPECT_EQ(42, limit);
  int32_t today = 0;
  Field::StaticGetValue(Class::GetFieldFromName(counter, "Today"), &today);
  EXPECT_EQ(3, today);  // Wednesday
  TravikString* greeting = nullptr;
  Field::StaticGetValue(Class::GetFieldFromName(counter, "Greeting"), &greeting);
  ASSERT_NE(nullptr, greeting);
  // The accented letter must come out as a single UTF-16 unit, which makes the text five units
  // long.
  EXPECT_EQ(u"h\u00e9llo", Chars(greeting));
  EXPECT_EQ(Get("System", "String"), greeting->klass);

  int32_t minValue = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "Int32"), "MinValue"), &minValue);
  EXPECT_EQ(INT32_MIN, minValue);
  int64_t longMin = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "Int64"), "MinValue"), &longMin);
  EXPECT_EQ(INT64_MIN, longMin);
  uint16_t charMax = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "Char"), "MaxValue"), &charMax);
  EXPECT_EQ(0xFFFF, charMax);
  double epsilon = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "Double"), "Epsilon"), &epsilon);
  // This is the smallest positive double. Exact comparison is right here: the literal rounds to
  // that same value, and any loss on the way would give zero or another multiple of it.
  EXPECT_EQ(4.94065645841247e-324, epsilon);
  // Enum members are literal fields of the enum.
  int32_t saturday = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "DayOfWeek"), "Saturday"), &saturday);
  EXPECT_EQ(6, saturday);
  int32_t all = 0;
  Field::StaticGetValue(Class::GetFieldFromName(Get("System", "AttributeTargets"), "All"), &all);
  // 32767 is 0x7FFF, the fifteen lowest bits set.
  EXPECT_EQ(32767, all);
  // A field without a default value has no entry and no data.
  EXPECT_EQ(nullptr, MetadataCache::GetFieldDefaultValueForField(Class::GetFieldFromName(counter, "s_count")));
  // No entry means null from both calls, so a caller has to test the pointer before it decodes
  // anything.
  EXPECT_EQ(nullptr, Field::GetData(Class::GetFieldFromName(counter, "s_count")));
  EXPECT_NE(nullptr, Field::GetData(Class::GetFieldFromName(counter, "Limit")));
}

TEST_F(MetadataTest, MethodsCarryTheirCodeInvokerAndParameters) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // The last argument is the number of parameters, which is part of the lookup, so Add is found
  // only with 4.
  const MethodInfo* add = Class::GetMethodFromName(counter, "Add", 4);
  ASSERT_NE(nullptr, add);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Counter_Add), add->methodPointer);
  EXPECT_EQ(counter, add->klass);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(add->returnType));
  EXPECT_TRUE(add->flags & 0x0010);  // static
  ASSERT_EQ(4, add->parameterCount);
  const char* names[] = {"a", "b", "label", "day"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(names[i], add->parameters[i].name);
    // Positions count from zero and match the index in the array.
    EXPECT_EQ(i, add->parameters[i].position);
  }
  EXPECT_EQ(kTravikTypeString, TravikTypeKind(add->parameters[2].parameterType));
  // Called through its invoker, as the embedding API will: value arguments by address.
  int32_t a = 7, b = 5, day = 1;
  // Value types go in by address, while the string parameter is a reference and goes in directly,
  // here as null.
  void* args[] = {&a, &b, nullptr, &day};
  int32_t result = 0;
  ASSERT_NE(nullptr, add->invoker);
  // Add is static, so the object argument is null. The int result is written to the address given
  // last: 7 + 5 is 12.
  add->invoker(add->methodPointer, add, nullptr, args, &result);
  EXPECT_EQ(12, result);
  // The record is the one the definition index gives.
  const int32_t index = static_cast<int32_t>(add->methodDefinition - MetadataCache::GetMethodDefinitionFromIndex(0));
  // Definitions lie in one array, so the distance from record 0 is the index, and looking it up
  // must lead back to the same method record.
  EXPECT_EQ(add, MetadataCache::GetMethodFromDefinitionIndex(index));
  // With the top three bits clear, the encoded form of a definition is the plain index.
  EXPECT_EQ(add, MetadataCache::GetMethodFromEncodedIndex(static_cast<uint32_t>(index)));
  // Zero is kept for "no method" in the encoded form. The line below asks for 0xC0000000, which is
  // tag 6 with index 0: the empty method spec, which names no method either.
  EXPECT_EQ(nullptr, MetadataCache::GetMethodFromEncodedIndex(0));
  EXPECT_EQ(nullptr, MetadataCache::GetMethodFromEncodedIndex(0xC0000000u));

  // Properties become special-name accessor methods; constructors keep their reserved names.
  const MethodInfo* length = Class::GetMethodFromName(Get("System", "String"), "get_Length", 0);
  ASSERT_NE(nullptr, length);
  EXPECT_TRUE(length->flags & 0x0800);
  EXPECT_NE(nullptr, Class::GetMethodFromName(counter, ".cctor", 0));
  // Methods of a generic definition have no code of their own: it is per instance.
  const MethodInfo* listAdd = Class::GetMethodFromName(Get("System.Collections.Generic", "List`1"), "Add", 1);
  ASSERT_NE(nullptr, listAdd);
  EXPECT_EQ(nullptr, listAdd->methodPointer);
  // The parameter's type is still the class parameter T, since nothing has been inflated in the
  // definition.
  EXPECT_EQ(kTravikTypeVar, TravikTypeKind(listAdd->parameters[0].parameterType));
  // An engine internal call's code is its generated wrapper.
  const MethodInfo* twice = Class::GetMethodFromName(Get("Travik.Tests", "NativeCalls"), "Twice", 1);
  ASSERT_NE(nullptr, twice);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&Travik_Tests_NativeCalls_Twice), twice->methodPointer);
  EXPECT_TRUE(twice->implementationFlags & 0x1000);
}

// Defaults are found by method and parameter. The entry gives a data index and a type index, and
// the bytes have to be decoded according to that type.
TEST_F(MetadataTest, ParameterDefaultsDecode) {
  const MethodInfo* add = Class::GetMethodFromName(Get("Travik.Tests", "Counter"), "Add", 4);
  ASSERT_NE(nullptr, add);
  // The first parameter has no default, which is reported as null and not as an entry with a zero
  // value.
  EXPECT_EQ(nullptr, MetadataCache::GetParameterDefaultValueForParameter(add, &add->parameters[0]));
  const TravikParameterDefaultValue* b = MetadataCache::GetParameterDefaultValueForParameter(add, &add->parameters[1]);
  const TravikParameterDefaultValue* label = MetadataCache::GetParameterDefaultValueForParameter(add, &add->parameters[2]);
  const TravikParameterDefaultValue* day = MetadataCache::GetParameterDefaultValueForParameter(add, &add->parameters[3]);
  ASSERT_TRUE(b && label && day);
  int32_t bValue = 0;
  // memcpy is used because the data is a packed run of bytes, and reading an int through a cast
  // pointer would need an aligned address.
  memcpy(&bValue, MetadataCache::GetParameterDefaultValueDataFromIndex(b->dataIndex), 4);
  EXPECT_EQ(5, bValue);
  const uint8_t* text = MetadataCache::GetParameterDefaultValueDataFromIndex(label->dataIndex);
  uint32_t length = 0;
  // A string default is stored as a 4-byte length followed by its characters. The length bounds
  // the text, so the check does not count on a terminator.
  memcpy(&length, text, 4);
  EXPECT_EQ("sum", std::string(reinterpret_cast<const char*>(text + 4), length));
  int32_t dayValue = 0;
  memcpy(&dayValue, MetadataCache::GetParameterDefaultValueDataFromIndex(day->dataIndex), 4);
  EXPECT_EQ(5, dayValue);  // Friday
  // An enum default is stored as its underlying type.
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(MetadataCache::GetTypeFromIndex(day->typeIndex)));
}

// Describe's first run fills its usage slots, so it has to be called before any of them is read.
// The slots hold different things: strings, classes, types, fields and methods, each checked
// against an ordinary lookup.
TEST_F(MetadataTest, UsageListFillsEverySlotOnTheMethodsFirstRun) {
  TravikString* hello = Travik_Tests_Counter_Describe(nullptr, nullptr);
  ASSERT_NE(nullptr, hello);
  EXPECT_EQ(u"Hello, metadata", Chars(hello));
  // Strings keep a zero after their last character, so reading at index `length` is allowed and
  // native code can treat the characters as terminated.
  EXPECT_EQ(0, TravikStringChars(hello)[hello->length]);
  ASSERT_NE(nullptr, Travik_Tests_Counter_Describe_use_empty);
  EXPECT_EQ(0, Travik_Tests_Counter_Describe_use_empty->length);
  EXPECT_EQ(0, TravikStringChars(Travik_Tests_Counter_Describe_use_empty)[0]);

  TravikClass* int32 = Get("System", "Int32");
  EXPECT_EQ(int32, Travik_Tests_Counter_Describe_use_int32Class);
  // A class found through a usage slot has been initialized already, so the method body can use it
  // without a check of its own.
  EXPECT_TRUE(TravikClassHasBit(int32, kTravikClassInitialized));

  TravikClass* listOfInt = Travik_Tests_Counter_Describe_use_listOfInt;
  ASSERT_NE(nullptr, listOfInt);
  EXPECT_STREQ("List`1", listOfInt->name);
  ASSERT_NE(nullptr, listOfInt->genericClass);
  EXPECT_EQ(Get("System.Collections.Generic", "List`1"), GenericClass::GetDefinition(listOfInt->genericClass));
  ASSERT_EQ(1u, listOfInt->genericClass->context.classInstantiation->argumentCount);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(listOfInt->genericClass->context.classInstantiation->arguments[0]));
  EXPECT_EQ(kTravikTypeGenericInst, TravikTypeKind(listOfInt->byValueType));

  const TravikType* listOfString = Travik_Tests_Counter_Describe_use_listOfString;
  // This slot holds a type and not a class, so the argument is reached through the type's
  // generic-class record.
  ASSERT_NE(nullptr, listOfString);
  EXPECT_EQ(kTravikTypeGenericInst, TravikTypeKind(listOfString));
  EXPECT_EQ(kTravikTypeString, TravikTypeKind(listOfString->data.genericClass->context.classInstantiation->arguments[0]));
  // Two instances of one definition are two classes.
  EXPECT_NE(listOfInt, Class::FromType(listOfString));

  EXPECT_EQ(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "s_count"), Travik_Tests_Counter_Describe_use_countField);
  ASSERT_NE(nullptr, Travik_Tests_Counter_Describe_use_toString);
  EXPECT_STREQ("ToString", Travik_Tests_Counter_Describe_use_toString->name);
  EXPECT_EQ(Get("System", "Object"), Travik_Tests_Counter_Describe_use_toString->klass);
  ASSERT_NE(nullptr, Travik_Tests_Counter_Describe_use_equals);
  EXPECT_EQ(1, Travik_Tests_Counter_Describe_use_equals->parameterCount);

  // Resolving again stores nothing new.
  const void* before[] = {Travik_Tests_Counter_Describe_use_hello, Travik_Tests_Counter_Describe_use_int32Class,
                          Travik_Tests_Counter_Describe_use_listOfInt, Travik_Tests_Counter_Describe_use_countField,
                          Travik_Tests_Counter_Describe_use_toString};
  // Describe's is the first usage list of the test assembly.
  MetadataCache::ResolveMethodUsages(0);
  const void* after[] = {Travik_Tests_Counter_Describe_use_hello, Travik_Tests_Counter_Describe_use_int32Class,
                         Travik_Tests_Counter_Describe_use_listOfInt, Travik_Tests_Counter_Describe_use_countField,
                         Travik_Tests_Counter_Describe_use_toString};
  // The addresses must not change: generated code reads the slots directly, and a second
  // resolution that made new records would break comparisons by address.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(before[i], after[i]);
}

// Takes the two generic fields of Counter as examples: Nullable<int>, a value type with special
// element rules, and a list, which follows the rules for an ordinary class.
TEST_F(MetadataTest, GenericInstanceClassesAreMadeOnceWithTheirArguments) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  const TravikType* maybe = Class::GetFieldFromName(counter, "maybe")->type;
  TravikClass* nullableOfInt = Class::FromType(maybe);
  ASSERT_NE(nullptr, nullableOfInt);
  // Asking again with the same type gives the same class, so classes can be compared by address.
  EXPECT_EQ(nullableOfInt, Class::FromType(maybe));
  EXPECT_STREQ("Nullable`1", nullableOfInt->name);
  EXPECT_STREQ("System", nullableOfInt->namespaceName);
  EXPECT_TRUE(nullableOfInt->bits & kTravikClassValueType);
  // Nullable<T>'s element and cast class are T's class.
  EXPECT_EQ(Get("System", "Int32"), nullableOfInt->elementClass);
  EXPECT_EQ(Get("System", "Int32"), nullableOfInt->castTargetClass);
  // The marker for a class that has no thread-static storage; zero could be taken for a real
  // offset.
  EXPECT_EQ(-1, nullableOfInt->threadStaticFieldsOffset);

  TravikClass* words = Class::FromType(Class::GetFieldFromName(counter, "words")->type);
  ASSERT_NE(nullptr, words);
  // Unlike Nullable, a reference-type instance is its own element class.
  EXPECT_EQ(words, words->elementClass);
  EXPECT_EQ(Get("System", "Object"), words->parent);
  EXPECT_EQ(kTravikTypeGenericInst, TravikTypeKind(words->byValueType));
  EXPECT_EQ(words->byValueType->bits | kTravikTypeByRefBit, words->byReferenceType->bits);
}

TEST_F(MetadataTest, GenericInstanceCodeIsRegisteredPerSharedInstance) {
  // List<int> has its own code; List<string> shares List<object>'s. Four methods of List<T> for each of
  // List<int> and List<object>, Util::Identity<T> for int, string and object, Source<int>'s three, and
  // System.Array's get_Item<int>, IndexOf<string> and the IndexOf<object> it shares.
  const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
  const TravikCodeRegistration* code = MetadataCache::GetCodeRegistration();
  // The groups named above add up as 4 + 4 + 3 + 3 + 3 = 17. Using a further generic instance in
  // the test assembly can add entries, and this number then has to follow.
  ASSERT_EQ(17u, registration->genericMethodTableCount);
  std::vector<TravikMethodPointer> pointers;
  for (uint32_t i = 0; i < registration->genericMethodTableCount; ++i) {
    const TravikGenericMethodFunctions& entry = registration->genericMethodTable[i];
    // Converting to unsigned lets one comparison catch both ends: -1 becomes 4294967295 and fails.
    // It is fatal because the index is used right after.
    ASSERT_LT(static_cast<uint32_t>(entry.methodIndex), code->genericMethodCodeCount);
    ASSERT_LT(static_cast<uint32_t>(entry.invokerIndex), code->invokerCount);
    // Table entries hold indices, not pointers. The code and its invoker are looked up in two
    // separate arrays, so an entry's two indices need not be equal.
    pointers.push_back(code->genericMethodCode[entry.methodIndex]);
  }
  auto has = [&](TravikMethodPointer p) { return std::find(pointers.begin(), pointers.end(), p) != pointers.end(); };
  EXPECT_TRUE(has(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Int32)));
  EXPECT_TRUE(has(reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Object)));
  // Calling one through its invoker with a value argument.
  for (uint32_t i = 0; i < registration->genericMethodTableCount; ++i) {
    const TravikGenericMethodFunctions& entry = registration->genericMethodTable[i];
    // Finds the entry by its code pointer, because the position in the table is up to the
    // generator.
    if (code->genericMethodCode[entry.methodIndex] !=
        reinterpret_cast<TravikMethodPointer>(&System_Collections_Generic_List_1_Add_System_Int32))
      continue;
    // A zeroed list serves as the receiver. It starts with `_size` 0, so one successful Add leaves
    // 1.
    System_Collections_Generic_List_1_System_Int32_o list = {};
    int32_t item = 3;
    void* args[] = {&item};
    // The item is passed by address as for any value type. The result pointer is null because Add
    // returns nothing.
    code->invokers[entry.invokerIndex](code->genericMethodCode[entry.methodIndex], nullptr, &list, args, nullptr);
    EXPECT_EQ(1, list._size);
  }
}

// Reads one virtual-table entry from the metadata. The entries of all classes lie in one table,
// and a class's part begins at vtableStart, so slot 4 is entry vtableStart + 4. There is no range
// check: the slot must be below virtualTableCount, or the entry belongs to something else. The
// entry is an encoded index, so it can name a plain method or a method spec.
const MethodInfo* SlotMethod(const TravikClass* klass, int slot) {
  const TravikTypeDefinition* def = klass->typeDefinition;
  return MetadataCache::GetMethodFromEncodedIndex(MetadataCache::GetVTableMethodFromIndex(def->vtableStart + slot));
}

// Works down the chain Object, Counter, Derived. A class's table starts with its parent's slots in
// the same order, which is what lets a call through a base type use the same slot number for every
// derived class.
TEST_F(MetadataTest, VirtualTablesHoldOverridesInheritedSlotsAndInterfaceOffsets) {
  TravikClass* object = Get("System", "Object");
  TravikClass* counter = Get("Travik.Tests", "Counter");
  ASSERT_EQ(4, object->typeDefinition->virtualTableCount);
  const char* objectSlots[] = {"ToString", "GetHashCode", "Equals", "Finalize"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(objectSlots[i], SlotMethod(object, i)->name);
    EXPECT_EQ(object, SlotMethod(object, i)->klass);
    // The slot stored in the method record must be the position at which the table holds it, or
    // virtual calls would pick another method.
    EXPECT_EQ(i, SlotMethod(object, i)->slot);
  }
  // Counter overrides ToString in slot 0, inherits 1-3, and puts IComparable's one method at 4.
  ASSERT_EQ(5, counter->typeDefinition->virtualTableCount);
  EXPECT_EQ(counter, SlotMethod(counter, 0)->klass);
  EXPECT_EQ(reinterpret_cast<TravikMethodPointer>(&Travik_Tests_Counter_ToString), SlotMethod(counter, 0)->methodPointer);
  // An inherited slot holds the parent's own method record, not a copy made for Counter.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(SlotMethod(object, i), SlotMethod(counter, i));
  ASSERT_EQ(1, counter->typeDefinition->interfaceOffsetCount);
  const TravikInterfaceOffsetPair* pair = MetadataCache::GetInterfaceOffsetsFromIndex(counter->typeDefinition->interfaceOffsetsStart);
  EXPECT_EQ(Get("System", "IComparable"), Class::FromType(MetadataCache::GetTypeFromIndex(pair->interfaceTypeIndex)));
  // An interface method's slot is the interface's offset plus the method's place within the
  // interface. CompareTo is the first, so 4 + 0 = 4.
  EXPECT_EQ(4, pair->offset);
  const MethodInfo* compareTo = SlotMethod(counter, 4);
  EXPECT_STREQ("CompareTo", compareTo->name);
  EXPECT_EQ(counter, compareTo->klass);
  EXPECT_EQ(4, compareTo->slot);
  // A plain public method that implements an interface method is emitted virtual and final.
  EXPECT_EQ(0x0040 | 0x0020, compareTo->flags & (0x0040 | 0x0020));
  // Derived inherits the whole table and the interface offset.
  TravikClass* derived = Get("Travik.Tests", "Derived");
  ASSERT_EQ(5, derived->typeDefinition->virtualTableCount);
  // Derived overrides nothing, so all five entries are Counter's records, including the ToString
  // override in slot 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SlotMethod(counter, i), SlotMethod(derived, i));
  EXPECT_EQ(1, derived->typeDefinition->interfaceOffsetCount);
  // Non-virtual methods have no slot.
  EXPECT_EQ(0xFFFF, Class::GetMethodFromName(counter, "Add", 4)->slot);
}

// A class derived from List<int> inherits Clear from an instance, not from the definition. The
// definition's method has no code of its own, so the table must name the method together with its
// class argument.
TEST_F(MetadataTest, InheritedSlotsOfAGenericInstanceAreMethodSpecs) {
  TravikClass* list = Get("System.Collections.Generic", "List`1");
  TravikClass* plain = Get("Travik.Tests", "PlainIntList");
  TravikClass* overriding = Get("Travik.Tests", "IntList");
  ASSERT_EQ(5, list->typeDefinition->virtualTableCount);
  const MethodInfo* clear = SlotMethod(list, 4);
  ASSERT_NE(nullptr, clear);
  EXPECT_STREQ("Clear", clear->name);
  // IntList overrides Clear, so its slot 4 holds its own method, unlike PlainIntList's slot
  // checked below.
  EXPECT_EQ(overriding, SlotMethod(overriding, 4)->klass);
  ASSERT_EQ(5, plain->typeDefinition->virtualTableCount);
  const uint32_t encoded = MetadataCache::GetVTableMethodFromIndex(plain->typeDefinition->vtableStart + 4);
  // The top three bits are the tag and the lower 29 the index. With tag 6 the index selects a
  // method spec: 0xC0000005 would mean spec 5.
  ASSERT_EQ(6u, encoded >> 29);
  const TravikMethodSpec& spec = MetadataCache::GetMetadataRegistration()->methodSpecs[encoded & 0x1FFFFFFF];
  // The spec is taken apart by hand: it must name the definition's Clear, with Int32 as the one
  // class argument.
  EXPECT_EQ(clear, MetadataCache::GetMethodFromDefinitionIndex(spec.methodDefinitionIndex));
  const TravikGenericInst* inst = MetadataCache::GetMetadataRegistration()->instantiations[spec.classInstantiationIndex];
  ASSERT_EQ(1u, inst->argumentCount);
  EXPECT_EQ(kTravikTypeI4, TravikTypeKind(inst->arguments[0]));
  // Clear has no type parameters of its own, and -1 stands for a missing instantiation.
  EXPECT_EQ(-1, spec.methodInstantiationIndex);
}

// Attributes come in two steps with separate caches: first only their classes, then objects that
// have been constructed. Both caches are asked twice, since each must be built once and handed out
// again.
TEST_F(MetadataTest, CustomAttributesResolveToClassesAndConstructedObjects) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // Zero is the index of "no attributes", so anything else means that Counter has some.
  ASSERT_NE(0, counter->customAttributeIndex);
  const TravikCustomAttributesCache* types = MetadataCache::GetCustomAttributeTypes(counter->customAttributeIndex);
  ASSERT_NE(nullptr, types);
  ASSERT_EQ(2, types->count);
  // In this first cache the entries are class pointers stored in an array of object pointers. They
  // have to be cast back and must not be used as objects.
  EXPECT_EQ(Get("System", "ObsoleteAttribute"), reinterpret_cast<TravikClass*>(types->attributes[0]));
  EXPECT_EQ(Get("System", "AttributeUsageAttribute"), reinterpret_cast<TravikClass*>(types->attributes[1]));
  EXPECT_EQ(types, MetadataCache::GetCustomAttributeTypes(counter->customAttributeIndex));

  TravikCustomAttributesCache* cache = MetadataCache::GetCustomAttributesCache(counter->customAttributeIndex);
  ASSERT_NE(nullptr, cache);
  ASSERT_EQ(2, cache->count);
  // In the second cache the entries are real objects, in the same order as the classes above, so
  // the mirror struct can read their fields.
  auto* obsolete = static_cast<System_ObsoleteAttribute_o*>(cache->attributes[0]);
  EXPECT_EQ(Get("System", "ObsoleteAttribute"), obsolete->klass);
  ASSERT_NE(nullptr, obsolete->_message);
  EXPECT_EQ(u"use Counter2", Chars(obsolete->_message));
  EXPECT_TRUE(obsolete->_error);
  auto* usage = static_cast<System_AttributeUsageAttribute_o*>(cache->attributes[1]);
  EXPECT_EQ(8, usage->m_attributeTarget);  // AttributeTargets.Struct
  EXPECT_FALSE(usage->m_allowMultiple);
  // The same cache comes back, so the attribute constructors do not run again on a later request.
  EXPECT_EQ(cache, MetadataCache::GetCustomAttributesCache(counter->customAttributeIndex));

  // A named argument that sets a property runs its setter.
  TravikClass* usageClass = Get("System", "AttributeUsageAttribute");
  TravikCustomAttributesCache* own = MetadataCache::GetCustomAttributesCache(usageClass->customAttributeIndex);
  ASSERT_NE(nullptr, own);
  ASSERT_EQ(1, own->count);
  EXPECT_TRUE(static_cast<System_AttributeUsageAttribute_o*>(own->attributes[0])->m_allowMultiple);
  // 4 is AttributeTargets.Class, passed to the constructor, while the named argument above is
  // applied through the setter after construction.
  EXPECT_EQ(4, static_cast<System_AttributeUsageAttribute_o*>(own->attributes[0])->m_attributeTarget);

  // Index 0 gives null from both lookups, so a type without attributes, such as Mixed below, needs
  // no empty cache.
  EXPECT_EQ(nullptr, MetadataCache::GetCustomAttributeTypes(0));
  EXPECT_EQ(nullptr, MetadataCache::GetCustomAttributesCache(0));
  EXPECT_EQ(0, Get("Travik.Tests", "Mixed")->customAttributeIndex);
}

TEST_F(MetadataTest, AssemblyRecordCarriesVersionAndKeyToken) {
  const TravikAssemblyDefinition* assembly = MetadataCache::GetAssemblyDefinitionFromIndex(Image::GetCorlib()->assemblyIndex);
  ASSERT_NE(nullptr, assembly);
  EXPECT_STREQ("mscorlib", MetadataCache::GetStringFromIndex(assembly->nameIndex));
  // -1 means that the assembly has no culture, so it must not be used as a string index.
  EXPECT_EQ(-1, assembly->cultureIndex);
  EXPECT_EQ(2, assembly->major);
  EXPECT_EQ(0, assembly->minor);
  EXPECT_EQ(5, assembly->build);
  EXPECT_EQ(0, assembly->revision);
  const uint8_t token[8] = {0x7c, 0xec, 0x85, 0xd7, 0xbe, 0xa7, 0x79, 0x8e};
  EXPECT_EQ(0, memcmp(token, assembly->publicKeyToken, 8));
  // An index of -1 gives null instead of reading before the first record.
  EXPECT_EQ(nullptr, MetadataCache::GetAssemblyDefinitionFromIndex(-1));
}

TEST(LibraryLoaderTest, OpensByNameUnchanged) {
  // This is the full glibc file name, nine characters long, so the test needs a Linux system with
  // glibc.
  void* libc = travik::vm::LibraryLoader::LoadDynamicLibrary("libc.so.6", 9);
  EXPECT_NE(nullptr, libc);
  // The length bounds the name: the trailing garbage is not part of it.
  EXPECT_NE(nullptr, travik::vm::LibraryLoader::LoadDynamicLibrary("libc.so.6XYZ", 9));
  // A library that cannot be found is reported as null, so callers have to test the handle. The
  // name is 28 characters long and is passed whole.
  EXPECT_EQ(nullptr, travik::vm::LibraryLoader::LoadDynamicLibrary("libtravik-no-such-library.so", 28));
}

}  // namespace
