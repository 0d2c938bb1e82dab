/*
 * Answers path queries and moves file bytes in or out of memory, through a short-lived entry or
 * accessor bound to the path or by asking the file system directly. The checks that tell files
 * from folders, and CreateDirectory, make the path absolute first; the other calls that bind an
 * entry hand it over as given. Nothing is remembered between calls, so two answers about one path
 * can disagree if the file changes in between.
 */
#include "Runtime/Foundation/Files/PathFunctions.h"

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

EngineString ToAbsolutePath(const char* path) { return GetFileSystem().ToAbsolutePath(path); }

bool IsAbsoluteFilePath(const char* path) { return GetFileSystem().IsAbsolutePath(path); }

bool DirectoryExists(const char* path) {
  const FileEntry entry(ToAbsolutePath(path).c_str());
  return entry.IsDirectory() && entry.Exists();
}

bool FileExists(const char* path) {
  const FileEntry entry(ToAbsolutePath(path).c_str());
  return !entry.IsDirectory() && entry.Exists();
}

// One entry serves both answers. A folder gives found false, yet length is still whatever the
// entry reports, so test found before using it.
FoundFile FindFile(const char* path) {
  FoundFile file;
  file.path = ToAbsolutePath(path);
  const FileEntry entry(file.path.c_str());
  file.found = !entry.IsDirectory() && entry.Exists();
  file.length = entry.Size();
  return file;
}

bool PathExists(const char* path) { return FileEntry(path).Exists(); }

bool IsFileLocked(const char* path) { return FileEntry(path).IsLocked(); }

uint64_t GetFileLength(const char* path) { return FileEntry(path).Size(); }

bool SetFileFlags(const char* path, uint32_t mask, uint32_t values) {
  return FileEntry(path).SetFileFlags(mask, values);
}

bool DeletePath(const char* path) { return GetFileSystem().DeletePath(path, true); }

bool CreateDirectory(const char* path) {
  const EngineString absolute = ToAbsolutePath(path);
  const FileEntry entry(absolute.c_str());
  // Whatever is already there decides the answer: a folder is success, a file is failure, and
  // creation is not tried.
  if (entry.Exists()) return entry.IsDirectory();
  if (entry.CreateAsDirectory()) return true;
  ConsolePrintf("CreateDirectory '%s' failed: %s\n", absolute.c_str(), GetFileSystem().LastErrorText().c_str());
  return false;
}

bool GetFolderContents(const char* path, uint32_t filter, std::set<EngineString>& contents) {
  dynamic_array<FileEnumerationItem> items(kMemDynamicArray);
  GetFileSystem().Enumerate(path, items, false, filter);
  // Adds to what the caller's set already holds; a path already present stays there once.
  for (const FileEnumerationItem& item : items) contents.insert(EngineString(item.path));
  return true;
}

bool ReadStringFromFile(EngineString& text, const char* path) {
  const FileEntry entry(path);
  const uint64_t size = entry.Size();
  FileAccessor accessor;
  if (!accessor.Open(entry, kFileOpenRead, 0)) return false;
  text.resize(static_cast<size_t>(size));
  uint64_t bytesRead = 0;
  // An empty file skips the read, so its success does not depend on how a handler answers a
  // request for 0 bytes.
  const bool read = size == 0 || accessor.Read(size, text.data(), bytesRead);
  // Closed before the result is judged, so a failed or short read leaves no open file behind.
  accessor.Close();
  if (!read || bytesRead < size) {
    text.clear();
    return false;
  }
  return true;
}

bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t size) {
  FileAccessor accessor;
  if (!accessor.OpenPath(path, kFileOpenRead, 0)) return false;
  uint64_t bytesRead = 0;
  // A short read would leave the rest of the caller's buffer as it was while answering success.
  const bool ok = accessor.ReadAt(position, size, buffer, bytesRead) && bytesRead == size;
  accessor.Close();
  return ok;
}

bool WriteBytesToFile(const void* data, uint64_t size, const char* path) {
  FileAccessor accessor;
  if (!accessor.OpenPath(path, kFileOpenWrite, 0)) return false;
  uint64_t bytesWritten = 0;
  const bool ok = accessor.Write(size, data, bytesWritten);
  // A failed close may lose the buffered bytes: that is a failed write too.
  return accessor.Close() && ok;
}
