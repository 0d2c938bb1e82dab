#pragma once
// Stands in for two services of the player glue until that layer exists: the platform's user defaults
// behind the player preferences, and the application's documents folder. The preferences live in
// memory for the life of the process; the documents folder is empty (no persistent data folder) until
// the platform layer names one.
#include "Runtime/Foundation/Containers/EngineString.h"

namespace PlayerPrefs {
// The text stored under the key, or defaultValue when nothing is stored there.
EngineString GetString(const char* key, const char* defaultValue);
// Always true.
bool SetString(const char* key, const char* value);
// Forgets every key (tests, shutdown).
void DeleteAll();
}  // namespace PlayerPrefs

// The documents folder, the base of the persistent data folder; may be empty.
EngineString GetDocumentsPath();
// The platform layer names it at start-up.
void SetDocumentsPath(const char* path);
