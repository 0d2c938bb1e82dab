/*
 * Keeps the preferences in one map behind one mutex, which each of the three functions holds for
 * its whole body.
 */
#include "Runtime/iOS/PlayerGlueSeam.h"

#include <map>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// Function-local statics: preferences may be read from static initialisers of other units.
Mutex& PreferencesLock() {
  static Mutex lock;
  return lock;
}

std::map<std::string, std::string>& Preferences() {
  static std::map<std::string, std::string> preferences;
  return preferences;
}

}  // namespace

namespace PlayerPrefs {

EngineString GetString(const char* key, const char* defaultValue) {
  Mutex::AutoLock lock(PreferencesLock());
  auto found = Preferences().find(key != nullptr ? key : "");
  if (found == Preferences().end()) return EngineString(defaultValue != nullptr ? defaultValue : "");
  // Built under the lock, since another thread could change or erase the found text once it is
  // released.
  return EngineString(std::string_view(found->second));
}

bool SetString(const char* key, const char* value) {
  Mutex::AutoLock lock(PreferencesLock());
  // A null value still makes an entry, so GetString then finds it and skips its default.
  Preferences()[key != nullptr ? key : ""] = value != nullptr ? value : "";
  return true;
}

void DeleteAll() {
  Mutex::AutoLock lock(PreferencesLock());
  Preferences().clear();
}

}  // namespace PlayerPrefs
