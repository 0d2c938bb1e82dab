#include "Runtime/Foundation/Files/ApplicationFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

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

struct HostOverrides {
  std::mutex lock;
  std::string bundlePath;
  std::string cachesPath;
  std::string libraryPath;
  std::string homeFolder;
  bool homeSet = false;
};

// Function-local too.
HostOverrides& Overrides() {
  static HostOverrides overrides;
  return overrides;
}

EngineString AbsoluteEnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return EngineString();
  return EngineString(value);
}

EngineString ExecutableFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return EngineString();
  return ParentDirectory(std::string_view(path, static_cast<size_t>(length)));
}

}  // namespace

// "orvex" below the folder the variable names, else below that folder of the home; empty when neither is
// absolute.
static EngineString UserFolderDefault(const char* variable, const char* belowHome) {
  EngineString base = AbsoluteEnvironmentFolder(variable);
  if (base.empty()) {
    const EngineString home = GetHostHomeFolder();
    if (home.empty() || home[0] != '/') return EngineString();
    base = JoinPath(home.view(), belowHome);
  }
  return JoinPath(base.view(), "orvex");
}

EngineString GetHostBundlePath() {
  {
    HostOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> lock(overrides.lock);
    if (!overrides.bundlePath.empty()) return EngineString(std::string_view(overrides.bundlePath));
  }
  return ExecutableFolder();
}

void SetHostBundlePath(const char* path) {
  HostOverrides& overrides = Overrides();
  std::lock_guard<std::mutex> lock(overrides.lock);
  overrides.bundlePath = path != nullptr ? path : "";
}

EngineString GetHostCachesPath() {
  {
    HostOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> lock(overrides.lock);
    if (!overrides.cachesPath.empty()) return EngineString(std::string_view(overrides.cachesPath));
  }
  return UserFolderDefault("XDG_CACHE_HOME", ".cache");
}

void SetHostCachesPath(const char* path) {
  HostOverrides& overrides = Overrides();
  std::lock_guard<std::mutex> lock(overrides.lock);
  overrides.cachesPath = path != nullptr ? path : "";
}

EngineString GetHostLibraryPath() {
  {
    HostOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> lock(overrides.lock);
    if (!overrides.libraryPath.empty()) return EngineString(std::string_view(overrides.libraryPath));
  }
  return UserFolderDefault("XDG_DATA_HOME", ".local/share");
}

void SetHostLibraryPath(const char* path) {
  HostOverrides& overrides = Overrides();
  std::lock_guard<std::mutex> lock(overrides.lock);
  overrides.libraryPath = path != nullptr ? path : "";
}

EngineString GetHostHomeFolder() {
  {
    HostOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> lock(overrides.lock);
    if (overrides.homeSet) return EngineString(std::string_view(overrides.homeFolder));
  }
  const char* home = std::getenv("HOME");
  return EngineString(home != nullptr ? home : "");
}

void SetHostHomeFolder(const char* path) {
  HostOverrides& overrides = Overrides();
  std::lock_guard<std::mutex> lock(overrides.lock);
  overrides.homeSet = path != nullptr && path[0] != '\0';
  overrides.homeFolder = overrides.homeSet ? path : "";
}

EngineString GetUserConfigFolder() {
  const EngineString home = GetHostHomeFolder();
  if (home.empty()) return EngineString();
  const EngineString folder = JoinPath(home.view(), kUserConfigFolder);
  if (!DirectoryExists(folder.c_str())) {
    ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
    // The first component may be missing in a fresh home too; both stay private to the user.
    const EngineString parent = ParentDirectory(folder.view());
    if (!DirectoryExists(parent.c_str())) mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
  }
  return folder;
}

EngineString ApplicationContentsFolder(std::string_view applicationFolder) { return ParentDirectory(applicationFolder); }

EngineString DataFolderOfContents(std::string_view contentsFolder) { return JoinPath(contentsFolder, "Data"); }

EngineString ManagedFolderOfData(std::string_view dataFolder) { return JoinPath(dataFolder, "Managed"); }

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
