#pragma once
// The player preferences' store, read by the settings (the chosen quality level), the scripts' bindings
// and the platform glue; it stands in for the platform's user defaults. The preferences live in memory;
// once the platform layer names a store file they are read from it and Sync writes them back. (The
// documents folder, which the glue also names, is kept by the file system that needs it: FileSystem.h.)
//
// The store file is a binary property list of one dictionary, as the device keeps its user defaults:
// integers as integers, texts as strings; values of other kinds another writer left there are kept as
// they are and read as no integer and no text. Every '@' of a key is stored as '_'. The text store of
// earlier players (a first line "OrvexPrefs 1", then per key a line "<kind> <key length> <value length>"
// followed by the key's bytes, the value's bytes and a line end) is still read.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

namespace PlayerPrefs {
// The text stored under the key, or defaultValue when nothing or no text is stored there.
EngineString GetString(const char* key, const char* defaultValue);
// Always true.
bool SetString(const char* key, const char* value);
// The integer stored under the key (a boolean as 0 or 1), or defaultValue when nothing or no integer is
// stored there: a real number never reads as an integer.
int32_t GetInt(const char* key, int32_t defaultValue);
void SetInt(const char* key, int32_t value);
bool HasKey(const char* key);
// Forgets the key; nothing happens when nothing is stored under it.
void DeleteKey(const char* key);
// Forgets every key (tests, shutdown); the store file, if any, is left until the next Sync.
void DeleteAll();

// Names the store file (null: memory only) and replaces the preferences with its contents; a missing
// file gives none. A damaged file is reported; the entries before the damage are kept.
void SetStoreFile(const char* path);
// Writes the preferences to the store file when they changed since it was read or written; true when
// nothing needed writing or the write succeeded. The file is replaced as a whole, never half written.
bool Sync();

// The entries of a store file's bytes, added to the preferences in memory; false when they are damaged
// (a text store keeps the entries before the damage, a property list none).
bool ParseStore(const char* bytes, size_t size);
}  // namespace PlayerPrefs
