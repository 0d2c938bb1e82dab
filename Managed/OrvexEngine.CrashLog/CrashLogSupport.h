#pragma once
// What the crash-log service's bodies share: its test seams (the level-load clock and the reachability
// probe), texts and boxes.
#include <cstdint>
#include <string>

#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace orvex_crash_log {

// Seconds on the level-load clock: the engine's, or the tests' when one is set.
using LevelClock = float (*)();
void SetLevelClockForTests(LevelClock clock);
float LevelTime();

// The reachability test: starts an echo to the address and answers whether it is done. The engine's is
// OrvexEngine.Ping, found by name (null when the engine assembly has none: never done); the tests may
// install their own.
struct PingProbe {
  TravikObject* (*start)(TravikString* address) = nullptr;
  bool (*isDone)(TravikObject* ping) = nullptr;
};
void SetPingProbeForTests(const PingProbe* probe);
TravikObject* StartPing(TravikString* address);
bool PingDone(TravikObject* ping);

inline TravikString* Text(const char16_t* units) {
  return travik::vm::String::NewUtf16(units, static_cast<int32_t>(std::char_traits<char16_t>::length(units)));
}
inline bool IsNullOrEmpty(const TravikString* text) { return text == nullptr || text->length == 0; }
inline std::u16string Units(TravikString* text) { return text != nullptr ? std::u16string(TravikStringChars(text), size_t(text->length)) : std::u16string(); }
inline TravikString* FromUnits(const std::u16string& units) { return travik::vm::String::NewUtf16(units.data(), int32_t(units.size())); }
// The text with every "{0}" replaced by the argument (the only composite format these addresses use).
TravikString* FormatFirst(TravikString* format, TravikString* argument);

}  // namespace orvex_crash_log
