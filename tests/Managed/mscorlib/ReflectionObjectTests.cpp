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
#include "vm/Type.h"
#include "vm/TypeNameReader.h"

using travik::vm::Class;
using travik::vm::Reflection;

namespace {

TravikClass* Corlib(const char* namespaceName, const char* name) {
  return Class::FromName(travik::vm::Image::GetCorlib(), namespaceName, name);
}

TEST(ReflectionObjects, TypeObjectsAndMissingValuesOfTheClassLibrary) {
  ASSERT_TRUE(classlib_test::EnsureStarted());
  TravikClass* int32 = Corlib("System", "Int32");
  ASSERT_NE(nullptr, int32);
  TravikObject* type = Reflection::GetTypeObject(int32->byValueType);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ(Corlib("System", "MonoType"), type->klass);
  EXPECT_EQ(type, Reflection::GetTypeObject(int32->byValueType));
  EXPECT_EQ(reinterpret_cast<intptr_t>(int32->byValueType), reinterpret_cast<System_MonoType_o*>(type)->typeHandle);
  EXPECT_EQ(int32, Class::FromSystemType(type));

  TravikObject* missing = Reflection::GetMissingParameterValue(0x0010);
  TravikObject* dbNull = Reflection::GetMissingParameterValue(0);
  ASSERT_NE(nullptr, missing);
  ASSERT_NE(nullptr, dbNull);
  EXPECT_EQ(Corlib("System.Reflection", "Missing"), missing->klass);
  EXPECT_EQ(Corlib("System", "DBNull"), dbNull->klass);
  EXPECT_EQ(missing, Reflection::GetMissingParameterValue(0x0010));
}

TEST(ReflectionObjects, TypeNamesOfTheClassLibrary) {
  ASSERT_TRUE(classlib_test::EnsureStarted());
  const std::string text = "System.String[], mscorlib";
  travik::vm::ParsedTypeName parsed;
  ASSERT_TRUE(travik::vm::TypeNameReader(text.data(), text.size(), &parsed, false).ParseType(true));
  const TravikType* type = Class::FromParsedTypeName(parsed, false, false);
  ASSERT_NE(nullptr, type);
  EXPECT_EQ("System.String[]", travik::vm::Type::GetName(type, travik::vm::Type::kNameFormatReflection));
  const std::string qualified = travik::vm::Type::GetName(type, travik::vm::Type::kNameFormatAssemblyQualified);
  EXPECT_EQ(0u, qualified.find("System.String[], mscorlib, Version=")) << qualified;
}

}  // namespace
