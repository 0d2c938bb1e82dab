// Object operations: allocation by kind, boxing, type tests, dispatch, clones and identity hashes.
#include <gtest/gtest.h>

#include <cstring>

#include "Metadata/MetadataTestSupport.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using travik::vm::Class;
using travik::vm::Object;

namespace {

// Checks the basic operations on objects, with a fresh object for each check and no state carried
// from one test to the next. Classes are looked up by name with Get, objects come from Object::New
// or Object::Box, and the results are read straight from memory, through the object header or the
// generated field structs. The checks therefore depend on those structs matching the runtime's
// layout. The hash test is the exception: it works on made-up addresses and creates no object.
class ObjectTest : public metadata_test::StartedRuntimeTest {};

TEST_F(ObjectTest, NewObjectsAreZeroedWhateverTheirKind) {
  // Square has no references (pointer-free memory, cleared by the runtime); Node is typed.
  for (const char* name : {"Square", "Node"}) {
    TravikClass* klass = Get("Travik.Tests", name);
    // One fresh object could be zero by luck; repeating gives the allocator the chance to hand out
    // memory dirtied in an earlier round.
    for (int i = 0; i < 64; ++i) {
      TravikObject* object = Object::New(klass);
      ASSERT_EQ(klass, object->klass);
      EXPECT_EQ(nullptr, object->monitor);
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(object);
      // Starts behind the header, whose two fields are checked above. instanceSize counts the
      // header too, so it is the end offset and not the number of field bytes.
      for (size_t b = sizeof(TravikObject); b < klass->instanceSize; ++b) ASSERT_EQ(0, bytes[b]) << name << " byte " << b;
      // Dirty the memory so a reuse without clearing would show.
      memset(reinterpret_cast<char*>(object) + sizeof(TravikObject), 0xA5, klass->instanceSize - sizeof(TravikObject));
    }
  }
}

TEST_F(ObjectTest, BoxingCopiesValuesAndPassesReferencesThrough) {
  TravikClass* int32 = Get("System", "Int32");
  const int32_t value = 1234;
  TravikObject* boxed = Object::Box(int32, &value);
  ASSERT_NE(nullptr, boxed);
  EXPECT_EQ(int32, boxed->klass);
  EXPECT_EQ(value, *static_cast<int32_t*>(Object::Unbox(boxed)));

  TravikObject* square = Object::New(Get("Travik.Tests", "Square"));
  // For a reference class Box takes the address of the variable holding the reference, as it does
  // for values, but returns that reference and makes no new object.
  EXPECT_EQ(square, Object::Box(Get("Travik.Tests", "Square"), &square));

  // The closed generic class is reached through the type of a field declared with it.
  TravikClass* nullable = Class::FromType(Class::GetFieldFromName(Get("Travik.Tests", "Counter"), "maybe")->type);
  // The value is set while the flag is not: the null result shows that hasValue alone decides and
  // that 77 is ignored.
  System_Nullable_1_System_Int32_t maybe{77, false};
  EXPECT_EQ(nullptr, Object::Box(nullable, &maybe));
  maybe.hasValue = true;
  TravikObject* some = Object::Box(nullable, &maybe);
  ASSERT_NE(nullptr, some);
  EXPECT_EQ(int32, some->klass);  // a boxed Int32, not a boxed Nullable
  EXPECT_EQ(77, *static_cast<int32_t*>(Object::Unbox(some)));

  System_Nullable_1_System_Int32_t filled{0, false};
  Object::NullableInit(&filled, boxed, nullable);
  EXPECT_TRUE(filled.hasValue);
  EXPECT_EQ(1234, filled.value);
  // filled still holds 1234 from the call before, so this shows that null actively clears the
  // flag.
  Object::NullableInit(&filled, nullptr, nullable);
  EXPECT_FALSE(filled.hasValue);
}

TEST_F(ObjectTest, IsInstFollowsAssignability) {
  TravikObject* square = Object::New(Get("Travik.Tests", "Square"));
  // IsInst gives back the same object on a match and null otherwise; it does not raise.
  EXPECT_EQ(square, Object::IsInst(square, Get("Travik.Tests", "Shape")));
  EXPECT_EQ(square, Object::IsInst(square, Get("Travik.Tests", "IShape")));
  EXPECT_EQ(square, Object::IsInst(square, Get("System", "Object")));
  EXPECT_EQ(nullptr, Object::IsInst(square, Get("Travik.Tests", "INamed")));
  EXPECT_EQ(nullptr, Object::IsInst(square, Get("System", "String")));
  for (TravikClass* klass : {Get("Travik.Tests", "Shape"), Get("Travik.Tests", "IShape"), Get("System", "String")})
    EXPECT_EQ(nullptr, Object::IsInst(nullptr, klass));
}

TEST_F(ObjectTest, VirtualAndInterfaceCallsReachTheOverride) {
  TravikClass* squareClass = Get("Travik.Tests", "Square");
  auto* square = reinterpret_cast<Travik_Tests_Square_o*>(Object::New(squareClass));
  square->side = 7;
  square->sides = 4;
  const MethodInfo* shapeArea = Class::GetMethodFromName(Get("Travik.Tests", "Shape"), "Area", 0);
  const MethodInfo* interfaceArea = Class::GetMethodFromName(Get("Travik.Tests", "IShape"), "Area", 0);
  const MethodInfo* describe = Class::GetMethodFromName(Get("Travik.Tests", "Shape"), "Describe", 0);
  for (const MethodInfo* declared : {shapeArea, interfaceArea}) {
    const MethodInfo* target = Object::GetVirtualMethod(square, declared);
    ASSERT_NE(nullptr, target);
    EXPECT_EQ(squareClass, target->klass);
    int32_t result = 0;
    // Calls the invoker directly: Area has no parameters, so the argument list is null, and the
    // result is written unboxed into result. A side of 7 gives 49.
    target->invoker(target->methodPointer, target, square, nullptr, &result);
    EXPECT_EQ(49, result);
  }
  // Through the table the way generated code indexes it: the slot's code is its method's body.
  const TravikVirtualTableSlot& slot = squareClass->vtable[describe->slot];
  EXPECT_EQ(slot.method->methodPointer, slot.code);
  EXPECT_EQ(104, travik::CallMethodBody<int32_t>(slot.method, square));
  // Non-virtual and final methods come back unchanged.
  const MethodInfo* compareTo = Class::GetMethodFromName(Get("Travik.Tests", "Counter"), "CompareTo", 1);
  EXPECT_EQ(compareTo, Object::GetVirtualMethod(square, compareTo));
  const MethodInfo* ctor = Class::GetMethodFromName(Get("System", "Object"), ".ctor", 0);
  EXPECT_EQ(ctor, Object::GetVirtualMethod(square, ctor));
}

TEST_F(ObjectTest, InterfaceMethodOfAnInterfaceTheClassDoesNotImplementGivesNull) {
  TravikObject* square = Object::New(Get("Travik.Tests", "Square"));
  const MethodInfo* name = Class::GetMethodFromName(Get("Travik.Tests", "INamed"), "Name", 0);
  // Makes sure the look-up worked, so that the null below can only come from the dispatch.
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(nullptr, Object::GetVirtualMethod(square, name));
}

TEST_F(ObjectTest, ClonesCopyFieldsButNotTheMonitor) {
  auto* node = reinterpret_cast<Travik_Tests_Node_o*>(Object::New(Get("Travik.Tests", "Node")));
  node->value = 99;
  node->label = travik_codegen_string_new("n", 1);
  // Merely a non-null marker, not a real monitor record, which is why the field is set back to
  // null at the end.
  node->monitor = node;  // as if locked
  auto* copy = reinterpret_cast<Travik_Tests_Node_o*>(Object::Clone(node));
  ASSERT_NE(node, copy);
  EXPECT_EQ(node->klass, copy->klass);
  EXPECT_EQ(nullptr, copy->monitor);
  EXPECT_EQ(99, copy->value);
  // The clone is shallow: both nodes refer to the same string object.
  EXPECT_EQ(node->label, copy->label);
  node->monitor = nullptr;
}

TEST_F(ObjectTest, IdentityHashIgnoresTheHighAddressBits) {
  // These addresses point to no object, which is fine as long as GetHash uses the address and
  // never reads through it. Both have the same low 32 bits, 0x00001000.
  const auto low = reinterpret_cast<const TravikObject*>(uintptr_t{0x1000});
  const auto high = reinterpret_cast<const TravikObject*>(uintptr_t{0x700000001000});
  EXPECT_EQ(Object::GetHash(low), Object::GetHash(high));
  // 0x1000 >> 3 is 0x200, and the unsigned product wraps at 32 bits, giving 0x6EF36200.
  EXPECT_EQ((0x1000u >> 3) * 2654435761u, Object::GetHash(low));
}

}  // namespace
