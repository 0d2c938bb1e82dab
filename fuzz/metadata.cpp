// The managed metadata file ("global-metadata.dat"): the load-time checks against the registered tables
// of the test assembly, and after a load that succeeds the readers that follow the file's indexes
// without checks (class set-up, string literals, field constants). The input is the whole file; the
// cache is shut down after each input so the next one loads afresh in the same process.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Foundation/Files/TemporaryFolder.h"
#include "FuzzCheck.h"
#include "TravikRecords.h"
#include "metadata/MetadataValidation.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/MetadataCache.h"

using travik::vm::Class;
using travik::vm::MetadataCache;

namespace {

std::string gDataFolder;

// Entries of a section, from the section table at the head of the file (offset, then byte size).
uint32_t SectionCount(const uint8_t* file, uint32_t slot, size_t entrySize) {
  uint32_t bytes;
  std::memcpy(&bytes, file + slot + 4, sizeof(bytes));
  return static_cast<uint32_t>(bytes / entrySize);
}

void ReadEverything(const uint8_t* file) {
  const uint32_t types = MetadataCache::GetTypeDefinitionCount();
  for (uint32_t i = 0; i < types; ++i) {
    TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(static_cast<int32_t>(i));
    FUZZ_CHECK(klass != nullptr);
    Class::Init(klass);
    for (uint16_t f = 0; f < klass->fieldCount && klass->fields != nullptr; ++f) {
      const TravikFieldDefaultValue* constant = MetadataCache::GetFieldDefaultValueForField(&klass->fields[f]);
      if (constant != nullptr) (void)MetadataCache::GetFieldDefaultValueDataFromIndex(constant->dataIndex);
    }
  }
  const int32_t literals =
      static_cast<int32_t>(SectionCount(file, kTravikSectionStringLiterals, sizeof(TravikStringLiteral)));
  for (int32_t i = 0; i < literals; ++i) FUZZ_CHECK(MetadataCache::GetStringLiteral(i) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::utils::StartupCallbacks::RunAll();
  // The cache maps "<data folder>/Metadata/global-metadata.dat": one folder per process, removed with
  // what is in it when the process ends.
  static TemporaryFolder folder("orvex-fuzz-metadata-");
  FUZZ_CHECK(folder.IsValid());
  gDataFolder = folder.Path();
  std::filesystem::create_directories(gDataFolder + "/Metadata");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem;
  const bool valid = size > 0 && travik::metadata::ValidateMetadata(data, size, *MetadataCache::GetCodeRegistration(),
                                                                    *MetadataCache::GetMetadataRegistration(), &problem);
  FUZZ_CHECK(valid == problem.empty() || size == 0);
  {
    std::ofstream out(gDataFolder + "/Metadata/global-metadata.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const bool loaded = MetadataCache::Initialize(gDataFolder, &error);
  // Loading runs the same checks: the two agree, and a refusal says why.
  FUZZ_CHECK(loaded == valid);
  FUZZ_CHECK(loaded || !error.empty());
  if (loaded) {
    ReadEverything(data);
    MetadataCache::Shutdown();
  }
  return 0;
}
