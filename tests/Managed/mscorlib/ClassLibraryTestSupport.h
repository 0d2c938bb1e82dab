#pragma once
// The runtime starts once per process, on the program's own metadata and class library: every test of
// this executable shares that start, made on first use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TravikApi.h"
#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "BuildPaths.h"

namespace classlib_test {

inline bool EnsureStarted() {
  static std::string error;
  static const bool started = [] {
    travik::gc::GarbageCollector::Initialize();
    travik::utils::StartupCallbacks::RunAll();
    return travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error);
  }();
  EXPECT_TRUE(started) << error;
  return started;
}

inline std::u16string Chars(TravikString* string) {
  return std::u16string(TravikStringChars(string), static_cast<size_t>(string->length));
}

inline std::string Utf8(TravikString* string) {
  std::string text;
  for (char16_t unit : Chars(string)) text.push_back(static_cast<char>(unit));
  return text;
}

// "Namespace.Class: message" of the managed exception `call` raises (no ": " without a message), then
// " (parameter)" for argument exceptions that name one; empty when it raises none.
template <typename Call>
std::string Raised(Call&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    const TravikClass* klass = wrapper.exception->klass;
    std::string text = std::string(klass->namespaceName) + "." + klass->name;
    const std::string message = travik::vm::Exception::GetMessageUtf8(wrapper.exception);
    if (!message.empty()) text += ": " + message;
    TravikClass* argument = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System", "ArgumentException");
    if (travik::vm::Class::IsSubclassOf(wrapper.exception->klass, argument, false) || wrapper.exception->klass == argument) {
      TravikString* parameter = reinterpret_cast<TravikArgumentException*>(wrapper.exception)->paramName;
      if (parameter != nullptr) text += " (" + Utf8(parameter) + ")";
    }
    return text;
  }
  return std::string();
}

// The object a virtual or interface method (of `owner`, by name and parameter count) dispatches to on
// `target`, called with `args`; a raised exception fails the test with its class and message.
inline TravikObject* CallThrough(TravikClass* owner, const char* name, int count, TravikObject* target,
                                 std::vector<void*> args = {}) {
  const MethodInfo* declared = travik::vm::Class::GetMethodFromName(owner, name, count);
  EXPECT_NE(nullptr, declared) << owner->name << "::" << name;
  const MethodInfo* method = travik_object_get_virtual_method(target, declared);
  EXPECT_NE(nullptr, method) << owner->name << "::" << name;
  TravikException* exception = nullptr;
  TravikObject* result = travik_runtime_invoke(method, target, args.data(), &exception);
  EXPECT_EQ(nullptr, exception) << owner->name << "::" << name << ": "
                                << (exception != nullptr ? std::string(exception->klass->name) + " " +
                                                               travik::vm::Exception::GetMessageUtf8(exception)
                                                         : std::string());
  return result;
}

class ClassLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EnsureStarted()); }

  static TravikClass* Get(const char* namespaceName, const char* name) {
    TravikClass* klass = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), namespaceName, name);
    EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
    return klass;
  }
};

}  // namespace classlib_test
