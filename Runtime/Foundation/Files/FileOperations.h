#pragma once
// Creating, deleting and moving files and folders through the file system, and uniquely named
// temporary cache folders. These answer false when the file system refuses and log nothing themselves.
#include "Runtime/Foundation/Containers/EngineString.h"

// True when the path is (now) a directory; an existing file answers false.
bool CreateDirectoryAtPath(const char* path, bool recursive);
// True when the path and all its parents exist as directories.
bool CreateDirectoryRecursive(const EngineString& path);
// True when the path is (now) a file; an existing directory answers false.
bool CreateFileAtPath(const char* path);
// False when the path does not exist.
bool DeleteFileOrDirectory(const char* path, bool recursive);
// Replaces an existing destination file. Fails when the destination's folder is missing or the
// destination is an existing directory, except for a rename that changes only letter case.
bool MoveFileOrDirectory(const char* source, const char* destination);
// base followed directly by a new GUID's text (end base with '/'); the empty string after attempts
// failures, each logged as a warning.
EngineString CreateTemporaryCacheFolder(const char* base, int attempts);
