#include "Runtime/Foundation/Files/ApplicationFolders.h"

#include <string>

#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Files/FileOperations.h"

namespace {

// Function-local statics: the folder may be asked for from static initialisers of other units.
Mutex& DocumentsPathLock() {
  static Mutex lock;
  return lock;
}

std::string& DocumentsPath() {
  static std::string path;
  return path;
}

}  // namespace

const char* GetSharedCacheFolderName() {
  // The folder may or may not exist yet; callers create it under that name either way.
  return "Shared";
}

EngineString GetDocumentsPath() {
  Mutex::AutoLock lock(DocumentsPathLock());
  return EngineString(std::string_view(DocumentsPath()));
}

void SetDocumentsPath(const char* path) {
  Mutex::AutoLock lock(DocumentsPathLock());
  DocumentsPath() = path != nullptr ? path : "";
}

EngineString GetPersistentDataFolder() {
  EngineString folder = GetDocumentsPath();
  if (folder.empty()) return folder;
  if (DirectoryExists(folder.c_str()) || CreateDirectoryRecursive(folder)) return folder;
  return EngineString();
}
