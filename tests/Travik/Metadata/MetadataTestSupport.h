#pragma once
// The runtime starts once per process: tests that need the metadata share one start, made on first use.
// Start-up failures run in child processes instead (see MetadataStartupTests.cpp).
#include <gtest/gtest.h>

#include <string>

#include "TravikApi.h"
#include "TravikRecords.h"
#include "vm/Exception.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/MetadataCache.h"
#include "BuildPaths.h"

namespace metadata_test {

inline const char* DataFolder() { return build_paths::kTravikTestDataDir; }

inline std::string MetadataFilePath() {
  std::string path = DataFolder();
  path += "/Metadata/global-metadata.dat";
  return path;
}

// The whole runtime start, on the test main thread, which it attaches; a start that fails ends the
// process with its message.
inline bool EnsureStarted() {
  static const bool started = [] {
    travik_set_data_dir(DataFolder());
    travik_init("Travik Root Domain");
    return true;
  }();
  return started;
}

// What a test reads of a raised managed exception.
struct Raised {
  std::string namespaceName;
  std::string name;
  std::string message;
};

inline Raised Describe(const TravikException* exception) {
  if (exception == nullptr) return Raised{};
  return Raised{exception->klass->namespaceName, exception->klass->name,
                travik::vm::Exception::GetMessageUtf8(exception)};
}

inline Raised Describe(const TravikExceptionWrapper& wrapper) { return Describe(wrapper.exception); }

inline std::u16string Chars(TravikString* string) {
  return std::u16string(TravikStringChars(string), static_cast<size_t>(string->length));
}

// An object of the class with zeroed fields, without running the class's static constructor (which
// Object::New runs): for tests that must leave the constructor for a later test to observe.
inline TravikObject* NewWithoutStaticConstructor(TravikClass* klass) {
  travik::vm::Class::Init(klass);
  return travik::vm::Object::AllocateScanned(klass->instanceSize, klass);
}

// Tests of the started runtime: the shared start, and classes of the core library by name.
class StartedRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EnsureStarted()); }

  static TravikClass* Get(const char* namespaceName, const char* name) {
    TravikClass* klass = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), namespaceName, name);
    EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
    return klass;
  }
};

}  // namespace metadata_test
