#pragma once
// The shell's text joins and log lines: managed strings joined as the scripts' concatenation joins them
// (a null part is empty), and the log's message object.
#include <initializer_list>
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/String.h"

namespace game_text {

inline std::u16string Units(TravikString* text) {
  if (text == nullptr) return {};
  return std::u16string(travik_string_chars(text), static_cast<size_t>(travik_string_length(text)));
}

inline TravikString* FromUnits(const std::u16string& units) {
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

inline TravikString* Text(const std::string& utf8) { return travik::vm::String::NewUtf8(utf8.c_str()); }

inline TravikString* Join(std::initializer_list<TravikString*> parts) {
  std::u16string joined;
  for (TravikString* part : parts) joined += Units(part);
  return FromUnits(joined);
}

inline TravikString* Number(int64_t value) {
  const std::string digits = std::to_string(value);
  return Text(digits);
}

inline void Log(TravikString* line) { OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(line), nullptr); }
inline void LogError(TravikString* line) { OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(line), nullptr); }
inline void LogWarning(TravikString* line) { OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(line), nullptr); }

}  // namespace game_text
