/*
 * Resolves the bundle, caches and home folders from a settable override first and from the
 * environment or the executable's link second, and turns backup flags into an extended attribute.
 * The overrides share one table behind one mutex, which a getter holds only while it looks at its
 * override. The caches default builds on the home folder, so overriding home moves it too, unless
 * XDG_CACHE_HOME is absolute or the caches path is itself overridden.
 */
#include "Runtime/Foundation/Files/PlatformHost.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

struct HostOverrides {
  std::mutex lock;
  std::string bundlePath;
  std::string cachesPath;
  std::string homeFolder;
  bool homeSet = false;
};

// Function-local: asked for from static initialisers of other units.
HostOverrides& Overrides() {
  static HostOverrides overrides;
  return overrides;
}

EngineString AbsoluteEnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return EngineString();
  return EngineString(value);
}

// readlink writes no terminating zero, so the returned length bounds the path; an error (-1) or an
// empty link gives an empty folder.
EngineString ExecutableFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (length <= 0) return EngineString();
  return ParentDirectory(std::string_view(path, static_cast<size_t>(length)));
}

}  // namespace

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
    // The lock must end with this block: GetHostHomeFolder below takes the same non-recursive
    // mutex, and still holding it there would deadlock.
    HostOverrides& overrides = Overrides();
    std::lock_guard<std::mutex> lock(overrides.lock);
    if (!overrides.cachesPath.empty()) return EngineString(std::string_view(overrides.cachesPath));
  }
  EngineString base = AbsoluteEnvironmentFolder("XDG_CACHE_HOME");
  if (base.empty()) {
    const EngineString home = GetHostHomeFolder();
    if (home.empty() || home[0] != '/') return EngineString();
    base = JoinPath(home.view(), ".cache");
  }
  // With HOME=/home/u and nothing else set, this gives /home/u/.cache/orvex.
  return JoinPath(base.view(), "orvex");
}

void SetHostCachesPath(const char* path) {
  HostOverrides& overrides = Overrides();
  std::lock_guard<std::mutex> lock(overrides.lock);
  overrides.cachesPath = path != nullptr ? path : "";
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

bool SetHostExcludeFromBackup(const char* path, bool exclude) {
  if (exclude) {
    const char value = 1;
    return setxattr(path, kExcludeFromBackupAttribute, &value, 1, 0) == 0;
  }
  // The call fails when the attribute is not there, so clearing an unmarked file answers false.
  return removexattr(path, kExcludeFromBackupAttribute) == 0;
}

bool ApplyNoBackupFlag(const char* path, uint32_t mask, uint32_t values) {
  constexpr uint32_t kBits = kFileFlagExcludeFromBackup | kFileFlagDontBackup;
  if ((mask & kBits) == 0) return true;
  // Mask 0x8 with values 0 gets through and removes the attribute; a values bit sets it, whichever
  // of the two bits the mask names.
  if ((mask & kFileFlagDontBackup) != 0 || (values & kBits) != 0)
    return SetHostExcludeFromBackup(path, (values & kBits) != 0);
  return true;
}
