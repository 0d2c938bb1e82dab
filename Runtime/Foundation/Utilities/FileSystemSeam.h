#pragma once
// The file calls of the foundation (file operations, the asynchronous reader, streamed resources) made
// straight to POSIX. The file-system layer with its handler chain (local, memory, archive, asset catalog)
// replaces this header; until then every path is a local path and errors come from errno.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

// A path bound to the file system. The binding here is the local one; the file-system layer binds the
// handler that serves the path instead.
class FileEntry {
 public:
  explicit FileEntry(const char* path);
  ~FileEntry();
  FileEntry(const FileEntry&) = delete;
  FileEntry& operator=(const FileEntry&) = delete;

  const char* GetPath() const { return m_Path.c_str(); }
  bool Exists() const;
  bool IsDirectory() const;
  bool IsExistingDirectory() const { return IsDirectory(); }
  // Mode 0755.
  bool CreateDirectory();
  // An empty file; an existing path is left alone and answers false.
  bool CreateFile();
  // A directory is removed only when empty unless recursive; symbolic links are removed, never followed.
  bool Delete(bool recursive);
  // kFileMoveReplace moves an existing destination aside to its path + ".bak", moves the source and then
  // deletes the backup; a failed move puts the backup back.
  enum : int { kFileMoveReplace = 2 };
  bool Move(FileEntry& destination, int options);

 private:
  EngineString m_Path;
};

bool DirectoryExists(const char* path);
// Exists and is not a directory.
bool FileExists(const char* path);
// True when the path is a directory already or was created; a failure is printed to the console.
bool CreateDirectoryAtAbsolutePath(const char* path);
// Length in bytes of an existing file, -1 when it cannot be examined or is a directory.
int64_t GetFileLength(const char* path);

// A file opened by path, read at absolute positions.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  enum : int { kReadPermission = 0 };
  // Only reading (mode 0, flags 0) is served here.
  bool Open(const char* path, int mode, int flags);
  // Bytes read at position (fewer at the end of the file or on an error); the position is left after them.
  uint64_t Read(uint64_t position, void* buffer, uint64_t count);
  bool IsOpen() const { return m_Descriptor >= 0; }
  bool Close();
  uint64_t GetPosition() const { return m_Position; }

 private:
  int m_Descriptor = -1;
  uint64_t m_Position = 0;
  EngineString m_Path;
};

// A file-system handler as the mount list sees it: something that says whether it serves a path.
class FileSystemHandler {
 public:
  virtual ~FileSystemHandler() = default;
  virtual bool IsPathHandled(const char* path) const = 0;
};

// The local handler serves every path the mounted handlers leave.
class LocalFileSystemiPhone : public FileSystemHandler {
 public:
  bool IsPathHandled(const char* path) const override;
};
