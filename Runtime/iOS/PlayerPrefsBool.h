#pragma once
// Yes/no flags kept as the texts "yes" and "no" in the player preferences.

// True for a stored "yes", false for "no", defaultValue for anything else (also "Yes") or nothing.
bool GetPlayerPrefsBool(const char* key, bool defaultValue);
void SetPlayerPrefsBool(const char* key, bool value);
