#pragma once
// The two interfaces every file-system handler implements, the open-file object of the handlers that keep
// their files in memory or inside archives, the error codes and the shape of enumeration results.
//
// Handlers hold no per-entry state: everything about one path (its open file, its last error) lives in
// the FileEntry the caller passes, so one handler serves any number of threads, each with its own
// entries. A handler guards its own shared state (the memory and archive handlers with a mutex, the local
// handler relies on the operating system).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/DateTime.h"

class FileEntry;

// Paths are '/'-separated byte strings held inline in 1040-byte buffers.
constexpr size_t kMaxFilePathLength = 1039;
constexpr size_t kFilePathBufferSize = kMaxFilePathLength + 1;

// Stored in entries; callers such as the download cache word their own messages from these values.
enum FileSystemError : int32_t {
  kFileErrorNone = 0,
  kFileErrorNotFound = 1,
  kFileErrorAccessDenied = 9,
  kFileErrorCrossDevice = 10,  // a move that would cross devices or handlers: fall back to copying
  kFileErrorOther = 14,
  kFileErrorNotSupported = 15,  // the handler has no such operation: also a reason to copy instead
};

enum FileOpenMode : uint32_t {
  kFileOpenRead = 0,
  kFileOpenWrite = 1,      // created or emptied
  kFileOpenReadWrite = 2,  // created when missing
  kFileOpenAppend = 3,     // positioned at the end
};

enum FileSeekOrigin : uint32_t {
  kFileSeekBegin = 1,
  kFileSeekCurrent = 2,
  kFileSeekEnd = 3,
};

// The modes of advisory locks.
enum FileLockMode : uint32_t {
  kFileLockShared = 1,
  kFileLockExclusive = 2,
  kFileLockRelease = 8,
};

// Bits of the filter argument of Enumerate; 0 filters nothing.
enum EnumerationFilter : uint32_t {
  kEnumerateSkipHiddenFiles = 0x02,
  kEnumerateSkipHiddenFolders = 0x04,
  kEnumerateSkipVisibleFiles = 0x08,
  kEnumerateSkipVisibleFolders = 0x10,
  kEnumerateSkipIgnoredNames = 0x20,     // ".*", "cvs" in any case, "*~"
  kEnumerateSkipTemporaryFiles = 0x40,   // files (not folders) named "*.tmp" in any case
};

// The bits of SetFileFlags that exclude a file from the device backup (either one).
enum FileFlags : uint32_t {
  kFileFlagExcludeFromBackup = 0x1,
  kFileFlagDontBackup = 0x8,
};

struct FileEnumerationItem {
  char path[kFilePathBufferSize];
  DateTime modificationTime;
  uint8_t isDirectory;
  uint8_t isSymlink;
  uint8_t isHidden;  // the name starts with '.'
};

// Whether an enumerated item of this name and kind is removed by the filter bits (shared by the handlers
// so that their listings agree).
bool IsRejectedByEnumerationFilter(const char* name, bool isDirectory, bool isHidden, uint32_t filter);

// Operations on an open file. An adapter over a block of memory may implement only these and serve as an
// entry's accessor handler without being its handler.
class FileAccessorHandler {
 public:
  virtual ~FileAccessorHandler();

  // On success the open file goes into the entry's file handle and the entry is bound to this handler.
  virtual bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) = 0;
  virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
  // At the current position, which advances.
  virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
  virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                       uint64_t& bytesWritten) = 0;
  virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
  // Clears the file handle and the error.
  virtual bool Close(FileEntry& entry) = 0;
  virtual bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) = 0;
  virtual uint64_t GetPosition(const FileEntry& entry) = 0;
  virtual bool SetFileLength(FileEntry& entry, uint64_t size) = 0;
  // The length of the open file, else of the file the entry names.
  virtual uint64_t Size(const FileEntry& entry) = 0;
};

// The path and tree operations of a handler. Defaults answer what a handler without the operation must
// answer; where they store kFileErrorNotSupported the move code falls back to copying.
class FileSystemHandler : public FileAccessorHandler {
 public:
  // Entries still bound are left unbound, so none calls into a handler that is gone. Their open files
  // cannot be closed from here any more: the owner lets the entries go first (ReleaseBoundEntries).
  ~FileSystemHandler() override;

  // Every entry bound to this handler leaves it, for a handler that stops serving paths (unmounted, or
  // about to be destroyed): an open file is closed and its entry left unbound, for the file went with the
  // handler; an entry with nothing open is bound again to whatever handler routing gives its path now,
  // when that is another one. Runs while no other thread uses those entries.
  void ReleaseBoundEntries(FileSystemHandler* (*route)(const char* path, void* context), void* context);

  // Routing asks this.
  virtual bool AcceptsPath(const char* path) const = 0;
  virtual EngineString ToAbsolutePath(const char* path) const = 0;
  virtual bool IsAbsolutePath(const char* path) const = 0;
  // Binds the entry (its handler and accessor handler); called whenever an entry takes a path or is
  // copied. A redirecting handler may bind another handler instead.
  virtual void AttachEntry(FileEntry& entry) = 0;
  virtual void DetachEntry(FileEntry& entry) = 0;
  virtual const char* GetName() const = 0;
  virtual bool GetParentPath(const char* path, EngineString& parent) const;
  // A pointer into the path, or null.
  virtual const char* GetLastPathComponent(const char* path) const;
  virtual bool IsDirectory(const FileEntry& entry) = 0;
  virtual bool IsSymlink(const FileEntry& entry);
  virtual DateTime GetModificationTime(const FileEntry& entry);
  // Another party holds a lock on the file, or on any file below the folder.
  virtual bool IsLocked(const FileEntry& entry);
  virtual bool SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values);
  virtual bool CreateAsFile(const FileEntry& entry);
  virtual bool CreateAsDirectory(const FileEntry& entry) = 0;
  virtual bool Delete(const FileEntry& entry, bool recursive) = 0;
  // Answers what the deletion answered.
  virtual bool DeleteRecursive(const FileEntry& entry);
  // Binds target to the link's target, or to the entry's own path when it is no link.
  virtual bool ResolveSymlink(const FileEntry& entry, FileEntry& target);
  virtual bool Lock(FileEntry& entry, uint32_t mode) = 0;
  // Inside this handler; the error goes into from.
  virtual bool Copy(FileEntry& from, FileEntry& to);
  virtual bool Move(FileEntry& from, FileEntry& to);
  // Appends one item per file and folder below the folder (all levels when recursive); the context is
  // passed on unchanged to nested calls.
  virtual bool Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive,
                         void* context, uint32_t filter) = 0;
  virtual bool Exists(const FileEntry& entry) = 0;

 private:
  friend class FileEntry;
  // The entries bound to this handler, linked through the entries themselves.
  void ListEntry(FileEntry& entry);
  void UnlistEntry(FileEntry& entry);
  FileEntry* TakeFirstEntry();

  Mutex m_BoundEntriesLock;
  FileEntry* m_BoundEntries = nullptr;
};

// The open-file object that the memory and archive handlers keep in an entry's file handle. Read and
// Write use and advance the object's own position. Destroying it closes it when still open.
class IFile : public NonCopyable {
 public:
  virtual ~IFile();
  virtual bool IsValid() const = 0;
  virtual bool Close() = 0;
  virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
  virtual bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
  virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
  virtual bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
  virtual bool Seek(int64_t offset, uint32_t origin) = 0;
  virtual uint64_t GetPosition() const = 0;
  virtual bool SetFileLength(uint64_t size) = 0;
  virtual uint64_t Size() const = 0;
};
