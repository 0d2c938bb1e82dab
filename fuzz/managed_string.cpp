// Managed strings made from the UTF-8 that native code and scripts hand the runtime (String::NewLen):
// valid text becomes exactly the UTF-16 units an independent converter gives, terminated; anything
// else gives the empty string and raises nothing. The characters are counted before the string is
// allocated and then converted into it unchecked, so a count that disagreed with the conversion would
// write past the string: the sanitizer sees that.
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include <utf8.h>

#include "Foundation/Files/TemporaryFolder.h"
#include "FuzzCheck.h"
#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"
#include "BuildPaths.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  // The cache maps "<data folder>/Metadata/global-metadata.dat"; the test assembly's file is copied there,
  // into a folder of this process's own, removed with what is in it when the process ends.
  static TemporaryFolder data("orvex-fuzz-string-");
  FUZZ_CHECK(data.IsValid());
  const std::filesystem::path folder = data.Path();
  std::filesystem::create_directories(folder / "Metadata");
  std::filesystem::copy_file(build_paths::kFuzzMetadataFile, folder / "Metadata" / "global-metadata.dat",
                             std::filesystem::copy_options::overwrite_existing);
  std::string error;
  FUZZ_CHECK(travik::vm::MetadataCache::Initialize(folder.string(), &error));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data != nullptr ? data : reinterpret_cast<const uint8_t*>(""));
  const bool valid = utf8::is_valid(text, text + size);
  // A managed exception escaping here ends the run, as a failed property does.
  TravikString* string = travik::vm::String::NewLen(text, static_cast<uint32_t>(size));
  std::u16string expected;
  if (valid) utf8::utf8to16(text, text + size, std::back_inserter(expected));
  FUZZ_CHECK(string->length == static_cast<int32_t>(expected.size()));
  FUZZ_CHECK(std::u16string(TravikStringChars(string), expected.size()) == expected);
  FUZZ_CHECK(TravikStringChars(string)[string->length] == 0);
  return 0;
}
