// Text that reaches the engine assembly's text helpers from scripts and from the runtime: composite
// format strings scripts hand the engine's formatting, and stack text the engine cleans up before a log
// entry stores it. Each helper either raises its managed exception or gives a text; the sanitizer sees
// any read or write past the texts they walk.
#include <cstdint>
#include <cstring>
#include <string>

#include "BuildPaths.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "TravikRecords.h"
#include "gc/GarbageCollector.h"
#include "icalls/CoreClasses.h"
#include "mscorlib.h"
#include "utils/StartupCallbacks.h"
#include "vm/Array.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  FUZZ_CHECK(travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error));
  return 0;
}

namespace {

// Each byte one UTF-16 unit, so that every input is some string.
TravikString* Units(const uint8_t* data, size_t size) {
  std::u16string units(data, data + size);
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

template <typename Call>
void Guarded(Call&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  if (data == nullptr) data = &kNothing;
  TravikString* text = Units(data, size);
  TravikArray* arguments = travik::vm::Array::New(travik::icalls::ObjectClass(), 2);
  static_cast<TravikObject**>(TravikArrayElements(arguments))[0] = reinterpret_cast<TravikObject*>(travik::vm::String::New("first"));
  Guarded([&] {
    TravikString* formatted = OrvexEngine_EngineString_Format(nullptr, text, arguments, nullptr);
    FUZZ_CHECK(formatted != nullptr);
  });
  Guarded([&] { OrvexEngine_StackTraceUtility_SetProjectFolder(nullptr, travik::vm::String::New("TravikTOBEIMPLEMENTED"), nullptr); });
  for (bool strip : {false, true})
    Guarded([&] { FUZZ_CHECK(OrvexEngine_StackTraceUtility_PostprocessStacktrace(nullptr, text, strip, nullptr) != nullptr); });
  Guarded([&] { OrvexEngine_StackTraceUtility_IsSystemStacktraceType(nullptr, reinterpret_cast<TravikObject*>(text), nullptr); });
  return 0;
}
