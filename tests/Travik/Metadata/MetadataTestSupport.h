#pragma once
// The runtime starts once per process: tests that need the metadata share one start, made on first use.
// Start-up failures run in child processes instead (see MetadataStartupTests.cpp).
#include <gtest/gtest.h>

#include <string>

#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/MetadataCache.h"

namespace metadata_test {

inline const char* DataFolder() { return TRAVIK_TEST_DATA_DIR; }

inline std::string MetadataFilePath() { return std::string(TRAVIK_TEST_DATA_DIR) + "/Metadata/global-metadata.dat"; }

inline bool EnsureStarted() {
  static std::string error;
  static const bool started = [] {
    // The collector starts on the test main thread, which it registers.
    travik::gc::GarbageCollector::Initialize();
    travik::utils::StartupCallbacks::RunAll();
    return travik::vm::MetadataCache::Initialize(DataFolder(), &error);
  }();
  EXPECT_TRUE(started) << error;
  return started;
}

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
