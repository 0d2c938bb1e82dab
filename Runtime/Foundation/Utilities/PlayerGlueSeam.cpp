#include "Runtime/Foundation/Utilities/PlayerGlueSeam.h"

#include <map>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"

namespace {

// Function-local statics: preferences may be read from static initialisers of other units.
Mutex& GlueLock() {
  static Mutex lock;
  return lock;
}

std::map<std::string, std::string>& Preferences() {
  static std::map<std::string, std::string> preferences;
  return preferences;
}

std::string& DocumentsPath() {
  static std::string path;
  return path;
}

}  // namespace

namespace PlayerPrefs {

EngineString GetString(const char* key, const char* defaultValue) {
  Mutex::AutoLock lock(GlueLock());
  auto found = Preferences().find(key != nullptr ? key : "");
  if (found == Preferences().end()) return EngineString(defaultValue != nullptr ? defaultValue : "");
  return EngineString(std::string_view(found->second));
}

bool SetString(const char* key, const char* value) {
  Mutex::AutoLock lock(GlueLock());
  Preferences()[key != nullptr ? key : ""] = value != nullptr ? value : "";
  return true;
}

void DeleteAll() {
  Mutex::AutoLock lock(GlueLock());
  Preferences().clear();
}

}  // namespace PlayerPrefs

EngineString GetDocumentsPath() {
  Mutex::AutoLock lock(GlueLock());
  return EngineString(std::string_view(DocumentsPath()));
}

void SetDocumentsPath(const char* path) {
  Mutex::AutoLock lock(GlueLock());
  DocumentsPath() = path != nullptr ? path : "";
}
