// The class library's reflection classes as the runtime fills them: type objects, the omitted-argument
// values, and type names resolved against the program's own core library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ClassLibraryTestSupport.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Reflection.h"
#include "vm/String.h"
#include "vm/Type.h"
#include "vm/TypeNameReader.h"

using travik::vm::Class;
using travik::vm::Reflection;

namespace {

// Classes are looked up in the image the runtime itself uses, so the tests can compare class
// pointers by address.
TravikClass* Corlib(const char* namespaceName, const char* name) {
  return Class::FromName(travik::vm::Image::GetCorlib(), namespaceName, name);
}

TEST(ReflectionObjects, TypeObjectsAndMissingValuesOfTheClassLibrary) {
  // These are plain tests without a fixture, so each starts the runtime itself. It has to happen
  // before the first lookup, which needs the core library loaded.
  ASSERT_TRUE(classlib_test::EnsureStarted());
  TravikClass* int32 = Corlib("System", "Int32");
  ASSERT_NE(nullptr, int32);
  TravikObject* type = Reflection::GetTypeObject(int32->byValueType);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(Corlib("System", "MonoType"), type->klass);
  // A type has one type object. Managed code compares types by reference, so a second request must
  // return the same address.
  EXPECT_EQ(type, Reflection::GetTypeObject(int32->byValueType));
  // The managed object keeps the address of the runtime's type record in its handle field, and the
  // cast reads it through the class library's own layout.
  EXPECT_EQ(reinterpret_cast<intptr_t>(int32->byValueType), reinterpret_cast<System_MonoType_o*>(type)->typeHandle);
  // The way back: the type object leads to the class it was made from.
  EXPECT_EQ(int32, Class::FromSystemType(type));

  // The argument holds parameter attributes. With 0x0010 set the omitted argument becomes
  // Missing.Value, and without it DBNull.Value.
  TravikObject* missing = Reflection::GetMissingParameterValue(0x0010);
  TravikObject* dbNull = Reflection::GetMissingParameterValue(0);
  ASSERT_NE(nullptr, missing);
  ASSERT_NE(nullptr, dbNull);
  EXPECT_EQ(Corlib("System.Reflection", "Missing"), missing->klass);
  EXPECT_EQ(Corlib("System", "DBNull"), dbNull->klass);
  // The value is a singleton that callers recognise by reference, so it must not be created anew
  // for each call.
  EXPECT_EQ(missing, Reflection::GetMissingParameterValue(0x0010));
}

TEST(ReflectionObjects, TypeNamesOfTheClassLibrary) {
  ASSERT_TRUE(classlib_test::EnsureStarted());
  const std::string text = "System.String[], mscorlib";
  travik::vm::ParsedTypeName parsed;
  // The parsed record is filled only by a successful parse, so a failure ends the test before the
  // record is resolved.
  ASSERT_TRUE(travik::vm::TypeNameReader(text.data(), text.size(), &parsed, false).ParseType(true));
  const TravikType* type = Class::FromParsedTypeName(parsed, false, false);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ("System.String[]", travik::vm::Type::GetName(type, travik::vm::Type::kNameFormatReflection));
  const std::string qualified = travik::vm::Type::GetName(type, travik::vm::Type::kNameFormatAssemblyQualified);
  // A position of 0 means the name starts with this text. The version digits after it are left
  // open.
  EXPECT_EQ(0u, qualified.find("System.String[], mscorlib, Version=")) << qualified;
}

// The internal calls as the program's class library binds them: its own classes, records and layouts.
TEST(ReflectionObjects, ReflectionCallsThroughTheClassLibrary) {
  ASSERT_TRUE(classlib_test::EnsureStarted());
  TravikClass* int32 = Corlib("System", "Int32");
  TravikClass* object = Corlib("System", "Object");
  auto* int32Type = reinterpret_cast<System_MonoType_o*>(Reflection::GetTypeObject(int32->byValueType));
  // Int32 and its by-reference form are separate type records of one class, each with its own type
  // object. Only the by-reference name ends in "&".
  auto* byRef = reinterpret_cast<System_MonoType_o*>(Reflection::GetTypeObject(int32->byReferenceType));
  EXPECT_EQ("Int32&", classlib_test::Utf8(System_MonoType_get_Name(byRef, nullptr)));
  EXPECT_EQ("System.Int32", classlib_test::Utf8(System_MonoType_getFullName(int32Type, true, false, nullptr)));
  // 9 is TypeCode.Int32, and 18 below is TypeCode.String.
  EXPECT_EQ(9, System_Type_GetTypeCodeInternal(nullptr, reinterpret_cast<System_Type_o*>(int32Type), nullptr));
  const System_Type_o* stringType =
      reinterpret_cast<System_Type_o*>(Reflection::GetTypeObject(Corlib("System", "String")->byValueType));
  EXPECT_EQ(18, System_Type_GetTypeCodeInternal(nullptr, const_cast<System_Type_o*>(stringType), nullptr));
  EXPECT_EQ(reinterpret_cast<System_Type_o*>(Reflection::GetTypeObject(Corlib("System", "ValueType")->byValueType)),
            System_MonoType_get_BaseType(int32Type, nullptr));

  // Object's public instance methods, each once and reflected as Int32's when asked through Int32.
  TravikArray* methods = System_MonoType_GetMethodsByName(int32Type, travik::vm::String::New("ToString"), 16 | 4, false,
                                                          nullptr, nullptr);
  // 16 | 4 in the call above is BindingFlags.Public | BindingFlags.Instance. The length check must
  // come before element 0 is read.
  ASSERT_NE(nullptr, methods);
  ASSERT_GE(methods->length, 1u);
  TravikObject* first = static_cast<TravikObject**>(TravikArrayElements(methods))[0];
  TravikObject* reflectedType = nullptr;
  // The call returns the method's record and hands back, through the second argument, the type the
  // method was asked for on.
  const MethodInfo* toString = Reflection::GetMethodRecord(first, &reflectedType);
  EXPECT_EQ(reinterpret_cast<TravikObject*>(int32Type), reflectedType);
  EXPECT_STREQ("ToString", toString->name);

  System_Reflection_MonoMethodInfo_t info = {};
  System_Reflection_MonoMethodInfo_get_method_info(nullptr, reinterpret_cast<intptr_t>(toString), &info, nullptr);
  // The declaring type is taken from the record's own class, because it need not be the type the
  // method was reflected through.
  EXPECT_EQ(reinterpret_cast<System_Type_o*>(Reflection::GetTypeObject(toString->klass->byValueType)), info.declaringType);
  EXPECT_EQ(stringType, info.returnType);
  EXPECT_EQ(toString->flags, info.attributes);

  // The program ships no resources file for the core library.
  auto* assembly = reinterpret_cast<System_Reflection_Assembly_o*>(System_MonoType_get_Assembly(int32Type, nullptr));
  ASSERT_NE(nullptr, assembly);
  // -1 is no valid size, so finding it again afterwards shows that a failed lookup leaves the
  // output alone.
  int32_t size = -1;
  System_Reflection_Module_o* module = nullptr;
  EXPECT_EQ(0, System_Reflection_Assembly_GetManifestResourceInternal(assembly, travik::vm::String::New("any"), &size, &module,
                                                                       nullptr));
  EXPECT_EQ(-1, size);
  EXPECT_EQ(0u, classlib_test::Utf8(System_Reflection_Assembly_get_fullname(assembly, nullptr)).find("mscorlib, Version=2.0.5.0"));
  EXPECT_NE(nullptr, object);
}

}  // namespace
