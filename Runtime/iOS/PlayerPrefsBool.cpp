/*
 * Maps a flag to one of two exact texts and back, with the caller's default covering a key that
 * holds neither.
 */
#include "Runtime/iOS/PlayerPrefsBool.h"

#include "Runtime/Settings/PlayerPrefs.h"

bool GetPlayerPrefsBool(const char* key, bool defaultValue) {
  const EngineString text = PlayerPrefs::GetString(key, "");
  if (text.view() == "yes") return true;
  if (text.view() == "no") return false;
  return defaultValue;
}

void SetPlayerPrefsBool(const char* key, bool value) { PlayerPrefs::SetString(key, value ? "yes" : "no"); }
