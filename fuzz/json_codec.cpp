// JSON text that analytics configuration and scripts hand the engine's codec. Every input either fails
// to read (nothing raised) or reads as a tree the writer writes; what it writes reads again, and from
// the second writing on the text no longer changes (the first may still: a negative zero reads as an
// integer). The sanitizer sees any read past the text the reader walks.
#include <cstdint>
#include <cstring>
#include <string>

#include "BuildPaths.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  FUZZ_CHECK(travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error));
  // Strings are made without their class being set up; the runtime's start would set it up first.
  travik::vm::Class::Init(travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System", "String"));
  return 0;
}

namespace {

// The text written from what `text` reads as, or null when it does not read.
TravikString* ReadAndWrite(TravikString* text) {
  TravikObject* value = nullptr;
  if (!OrvexEngine_Json_JsonCodec_TryParse(nullptr, text, &value, nullptr)) return nullptr;
  TravikString* written = OrvexEngine_Json_JsonCodec_Serialize(nullptr, value, nullptr);
  // What the reader makes, the writer can always write: finite numbers, strings, and no deeper nesting.
  FUZZ_CHECK(written != nullptr);
  return written;
}

bool Same(TravikString* a, TravikString* b) {
  return a->length == b->length && memcmp(TravikStringChars(a), TravikStringChars(b), a->length * 2u) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte one UTF-16 unit, so that every input is some text; escapes reach the rest.
  const std::u16string units(data, data + size);
  TravikString* text = travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
  TravikString* first = ReadAndWrite(text);
  if (first == nullptr) return 0;
  TravikString* second = ReadAndWrite(first);
  FUZZ_CHECK(second != nullptr);
  TravikString* third = ReadAndWrite(second);
  FUZZ_CHECK(third != nullptr && Same(second, third));
  return 0;
}
