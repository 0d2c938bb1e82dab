#pragma once
// What the file system asks of the platform: the application's folder, its caches folder, the home
// folder, and the attribute that keeps a file out of the device backup.
//
// The platform host proper is built later; until then this is a small settable table inside the
// foundation with Linux defaults, and tests point its folders at temporary ones. An empty override
// restores the default.
#include "Runtime/Foundation/Containers/EngineString.h"

// The folder of the running executable.
EngineString GetHostBundlePath();
void SetHostBundlePath(const char* path);

// $XDG_CACHE_HOME/orvex, else $HOME/.cache/orvex; empty when neither variable names an absolute folder.
// The folder is not created.
EngineString GetHostCachesPath();
void SetHostCachesPath(const char* path);

// $HOME, empty when unset.
EngineString GetHostHomeFolder();
void SetHostHomeFolder(const char* path);

// Linux lets unprivileged processes write only the "user." namespace, so the flag lives there.
constexpr const char* kExcludeFromBackupAttribute = "user.com.apple.MobileBackup";

// Sets the attribute (one byte 1) or removes it; true when the system call succeeds.
bool SetHostExcludeFromBackup(const char* path, bool exclude);

// Bits 0x1 and 0x8 of mask and values both mean "excluded from backup". A mask with neither bit, or with
// only 0x1 while the values clear it, changes nothing and answers true.
bool ApplyNoBackupFlag(const char* path, uint32_t mask, uint32_t values);
