#pragma once
// Files by path: each call binds an entry to the path, which picks the handler that serves it, and
// answers what that handler answers (false, 0 or empty when unbound).
#include <cstdint>
#include <set>

#include "Runtime/Foundation/Containers/EngineString.h"

// Unchanged when a mounted handler calls the path absolute, else made absolute by the local handler
// ("~" is the home folder, anything relative joins the current directory).
EngineString ToAbsolutePath(const char* path);
bool IsAbsoluteFilePath(const char* path);

// A file about to be opened, looked up once: its path made absolute, whether a file (not a folder) is
// there, and its length (0 when it cannot be examined). An opener reports "not found" from this instead of
// asking FileExists first and then resolving the path a second time to open it.
struct FoundFile {
  EngineString path;
  bool found = false;
  uint64_t length = 0;
};
FoundFile FindFile(const char* path);

// Of the absolute path.
bool DirectoryExists(const char* path);
// Exists and is not a directory (of the absolute path).
bool FileExists(const char* path);
bool PathExists(const char* path);
bool IsFileLocked(const char* path);
// 0 when the file cannot be examined.
uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t values);
// Recursive.
bool DeletePath(const char* path);
// True when the (absolute) path is a directory already or was created; only the last level is made. A
// failure is printed to the console.
bool CreateDirectory(const char* path);
// The paths one level below the folder that pass the filter (EnumerationFilter bits).
bool GetFolderContents(const char* path, uint32_t filter, std::set<EngineString>& contents);
// False (the text left as it was) when the file cannot be opened; false and empty when fewer bytes than
// its size could be read.
bool ReadStringFromFile(EngineString& text, const char* path);
bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size);
// Creates or empties the file.
bool WriteBytesToFile(const void* data, uint64_t size, const char* path);
