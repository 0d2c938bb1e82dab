#pragma once
// Stands in for the platform's user defaults behind the player preferences until the player glue
// exists. The preferences live in memory for the life of the process. (The documents folder, which the glue
// also names, is kept by the file system that needs it: FileSystem.h.)
#include "Runtime/Foundation/Containers/EngineString.h"

namespace PlayerPrefs {
// The text stored under the key, or defaultValue when nothing is stored there.
EngineString GetString(const char* key, const char* defaultValue);
// Always true.
bool SetString(const char* key, const char* value);
// Forgets every key (tests, shutdown).
void DeleteAll();
}  // namespace PlayerPrefs
