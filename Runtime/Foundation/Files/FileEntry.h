#pragma once
// A path bound to the handler that serves it, and the accessor that opens, reads and writes the file it
// names. Engine code reaches every file through these two.
//
// An entry holds its path inline (no allocation per entry) and is not shared between threads. A path
// longer than kMaxFilePathLength characters is refused (the entry stays unbound and carries
// kFileErrorOther): cutting it could name another file, which a delete or a move would then hit.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"

class FileAccessor;

class FileEntry {
 public:
  FileEntry();
  explicit FileEntry(const char* path);
  // A copy gets the path and the handlers, never the open file or the error, and is attached again.
  FileEntry(const FileEntry& other);
  FileEntry& operator=(const FileEntry& other);
  ~FileEntry();

  // Routes the path (as passed, before backslashes become '/') to its handler and attaches to it. The
  // entry is made empty first; a bound entry is detached.
  void Set(const char* path);
  // Makes the entry empty without detaching it.
  void InitEmpty();
  // Detaches, then copies as the copy constructor does.
  void CopyFrom(const FileEntry& other);

  const char* Path() const { return m_Path; }
  bool IsBound() const { return m_Handler != nullptr; }

  bool Exists() const;
  bool IsDirectory() const;
  bool IsExistingDirectory() const;
  uint64_t Size() const;
  bool Delete(bool recursive) const;
  bool CreateAsFile() const;
  bool CreateAsDirectory() const;
  bool IsLocked() const;
  bool SetFileFlags(uint32_t mask, uint32_t values) const;
  // An advisory lock (FileLockMode). When it is taken and an accessor is given, the accessor reads and
  // writes the locked file through this entry's open file; the entry keeps owning it, so the accessor does
  // not close it, and releasing the lock (kFileLockRelease) closes it.
  bool Lock(uint32_t mode, FileAccessor* accessor);
  // After the last '/', else after the last backslash, else the whole path.
  const char* GetLastPathComponent() const;

  // For handlers.
  FileSystemHandler* GetHandler() const { return m_Handler; }
  FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
  // The handler keeps a list of the entries bound to it, so that it can let them go when it goes.
  void Bind(FileSystemHandler* handler, FileAccessorHandler* accessorHandler);
  void* GetFileHandle() const { return m_FileHandle; }
  void SetFileHandle(void* handle) { m_FileHandle = handle; }
  FileSystemError GetError() const { return m_Error; }
  // The error is the outcome of the last operation, also of a query on a const entry.
  void SetError(FileSystemError error) const { m_Error = error; }

 private:
  friend class FileSystemHandler;
  // Copies text into the path; false (path left empty) when it is too long.
  bool StorePath(const char* text);
  void Detach();

  char m_Path[kFilePathBufferSize];
  FileSystemHandler* m_Handler = nullptr;
  FileAccessorHandler* m_AccessorHandler = nullptr;
  void* m_FileHandle = nullptr;
  mutable FileSystemError m_Error = kFileErrorNone;
  // Links of the handler's list of bound entries.
  FileEntry* m_BoundPrevious = nullptr;
  FileEntry* m_BoundNext = nullptr;
};

class FileAccessor : public NonCopyable {
 public:
  FileAccessor();
  // Closes when an open was attempted.
  virtual ~FileAccessor();

  // Modes are FileOpenMode; flags pass through to the handler.
  bool Open(const FileEntry& entry, uint32_t mode, uint32_t flags);
  bool OpenPath(const char* path, uint32_t mode, uint32_t flags);
  bool Read(uint64_t size, void* buffer, uint64_t& bytesRead);
  bool Write(uint64_t size, const void* data, uint64_t& bytesWritten);
  bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
  bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
  // Origin is FileSeekOrigin.
  bool Seek(int64_t offset, uint32_t origin);
  uint64_t GetPosition();
  bool SetFileLength(uint64_t size);
  uint64_t Size();
  // True at once when no open was attempted.
  bool Close();

  const FileEntry& GetEntry() const { return m_Entry; }
  FileEntry& GetEntry() { return m_Entry; }

 private:
  friend class FileEntry;
  // Reads and writes through an entry's open file that the entry keeps owning (FileEntry::Lock).
  void BorrowOpenFile(const FileEntry& owner);

  FileEntry m_Entry;
  bool m_OpenAttempted = false;
};
