#pragma once
// The runtime starts once per process: tests that need the metadata share one start, made on first use.
// Start-up failures run in child processes instead (see MetadataStartupTests.cpp).
#include <gtest/gtest.h>

#include <string>

#include "TravikRecords.h"
#include "utils/StartupCallbacks.h"
#include "vm/MetadataCache.h"

namespace metadata_test {

inline const char* DataFolder() { return TRAVIK_TEST_DATA_DIR; }

inline std::string MetadataFilePath() { return std::string(TRAVIK_TEST_DATA_DIR) + "/Metadata/global-metadata.dat"; }

inline bool EnsureStarted() {
  static std::string error;
  static const bool started = [] {
    travik::utils::StartupCallbacks::RunAll();
    return travik::vm::MetadataCache::Initialize(DataFolder(), &error);
  }();
  EXPECT_TRUE(started) << error;
  return started;
}

inline std::u16string Chars(TravikString* string) {
  return std::u16string(TravikStringChars(string), static_cast<size_t>(string->length));
}

}  // namespace metadata_test
