#pragma once
// The social records' fixed texts, one each, shared by the records and the Game Center platform (which
// compares the local user's ID with the placeholder to see that the profile was never filled).
#include <cstring>

#include "TravikRecords.h"
#include "vm/String.h"

namespace orvex_social {

constexpr const char* kPlaceholderUserID = "0";
constexpr const char* kDefaultUserName = "Nobody";
constexpr const char* kDefaultAchievementID = "unknown";
constexpr const char* kDefaultLeaderboardText = "unnamed";
// The records' text forms: the profiles, achievements and descriptions join their values with the one
// separator; scores and leaderboards put a label before each value.
constexpr const char* kTextSeparator = " - ";

inline TravikString* Text(const char* utf8) { return travik::vm::String::New(utf8); }

// True when the managed string holds exactly the ASCII text.
inline bool SameText(TravikString* string, const char* ascii) {
  if (string == nullptr) return false;
  const size_t length = std::strlen(ascii);
  if (static_cast<size_t>(travik::vm::String::GetLength(string)) != length) return false;
  const char16_t* units = travik::vm::String::GetChars(string);
  for (size_t i = 0; i < length; ++i)
    if (units[i] != static_cast<char16_t>(ascii[i])) return false;
  return true;
}

}  // namespace orvex_social
