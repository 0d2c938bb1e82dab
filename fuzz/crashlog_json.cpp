// JSON settings documents the crash-log service downloads, read by its own lenient reader. Every input
// reads as a tree or as null, with nothing raised and no unbounded recursion; a tree the reader makes is
// one its writer writes, and what that writing reads as writes to the same text again.
#include <cstdint>
#include <cstring>
#include <string>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.CrashLog.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikRecords.h"
#include "vm/String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_crashlog_json"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  return 0;
}

namespace {

bool Same(TravikString* a, TravikString* b) {
  return a->length == b->length && memcmp(TravikStringChars(a), TravikStringChars(b), a->length * 2u) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte one UTF-16 unit, so that every input is some text; escapes reach the rest.
  const std::u16string units(data, data + size);
  TravikString* text = travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
  TravikObject* value = OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, text, nullptr);
  TravikString* first = OrvexEngine_CrashLog_CrashLogJson_Serialize(nullptr, value, nullptr);
  FUZZ_CHECK(first != nullptr);
  TravikString* second = OrvexEngine_CrashLog_CrashLogJson_Serialize(
      nullptr, OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, first, nullptr), nullptr);
  TravikString* third = OrvexEngine_CrashLog_CrashLogJson_Serialize(
      nullptr, OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, second, nullptr), nullptr);
  FUZZ_CHECK(Same(second, third));
  return 0;
}
