// Key descriptions scripts hand the GUI event's parser. Whatever the text, it gives a key-down event whose
// modifiers are those of its leading prefix characters (plus or minus the function-key flag the key names
// set), and a single character after the prefix is the key code. The sanitizer sees reads past the text.
#include <cstdint>
#include <string>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikRecords.h"
#include "vm/String.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_key_description"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each byte one UTF-16 unit, so that every input is some text.
  const std::u16string units(data, data + size);
  TravikString* text = travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
  OrvexEngine_Event_o* event = OrvexEngine_Event_KeyboardEvent(nullptr, text, nullptr);
  FUZZ_CHECK(event != nullptr);
  FUZZ_CHECK(OrvexEngine_Event_get_rawType(event, nullptr) == 4);
  int32_t prefix = 0;
  size_t at = 0;
  for (; at < units.size(); ++at) {
    const char16_t c = units[at];
    const int32_t bit = c == u'&' ? 4 : c == u'^' ? 2 : c == u'%' ? 8 : c == u'#' ? 1 : 0;
    if (bit == 0) break;
    prefix |= bit;
  }
  const int32_t modifiers = OrvexEngine_Event_get_modifiers(event, nullptr);
  FUZZ_CHECK((modifiers & ~64) == prefix);
  const int32_t keyCode = OrvexEngine_Event_get_keyCode(event, nullptr);
  FUZZ_CHECK(keyCode >= 0 && keyCode <= 0xFFFF);
  if (units.size() - at == 1) {
    FUZZ_CHECK(keyCode != 0 || units[at] == 0);
    if (prefix != 0) FUZZ_CHECK(OrvexEngine_Event_get_character(event, nullptr) == 0);
  }
  if (at == units.size()) FUZZ_CHECK(keyCode == 0);
  OrvexEngine_Event_Finalize(event, nullptr);
  return 0;
}
