// The keyboard scene's probe body. Start opens the on-screen keyboard with an empty text; each Update
// prints a "keyboard: ..." line with what the handle answers (text, active, done, cancelled) and whether
// the engine's input holds the keys 'h' (104) and 'j' (106), so a run shows which of the host's keys
// typed into the keyboard and which reached the scripts' input.
#include <cstdio>
#include <string>

#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace {

ScriptingGCHandle gKeyboard = 0;
int gUpdates = 0;

std::string Bit(bool value) { return value ? "1" : "0"; }

}  // namespace

void Match_KeyboardProbe_Start(Match_KeyboardProbe_o*, const MethodInfo*) {
  constexpr int32_t kDefaultKeyboard = 0;
  OrvexEngine_TouchScreenKeyboard_o* keyboard = OrvexEngine_TouchScreenKeyboard_Open_NotSecure(
      nullptr, ScriptingStringNew(""), kDefaultKeyboard, true, false, nullptr);
  gKeyboard = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(keyboard));
  std::printf("keyboard: opened, supported %s\n",
              Bit(OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr)).c_str());
  std::fflush(stdout);
}

void Match_KeyboardProbe_Update(Match_KeyboardProbe_o*, const MethodInfo*) {
  auto* keyboard = reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(ScriptingGCHandleGetTarget(gKeyboard));
  const std::string text = ScriptingStringToStdString(OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr)).c_str();
  std::printf("keyboard: update %d text '%s' active %s done %s canceled %s keys %s%s\n", gUpdates++, text.c_str(),
              Bit(OrvexEngine_TouchScreenKeyboard_get_active(keyboard, nullptr)).c_str(),
              Bit(OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr)).c_str(),
              Bit(OrvexEngine_TouchScreenKeyboard_get_wasCanceled(keyboard, nullptr)).c_str(),
              Bit(OrvexEngine_Input_GetKey(nullptr, 104, nullptr)).c_str(),
              Bit(OrvexEngine_Input_GetKey(nullptr, 106, nullptr)).c_str());
  std::fflush(stdout);
}
