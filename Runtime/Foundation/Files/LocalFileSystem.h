#pragma once
// The device's own file system: every path no mounted handler claims. A thin layer over the C library
// and POSIX: an open file kept in the entry is a C stream, or for reading only a descriptor read with
// pread; errors come from errno, locks are advisory flock locks between processes and open files, and
// paths go to the system unchanged.
//
// Besides the handler this holds the process-wide current directory that relative local paths resolve
// against. The handler keeps no lock: its only state is the home folder, filled once.
#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Files/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler {};

class LocalFileSystemPosix : public LocalFileSystemHandler {
 public:
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
  bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t& bytesWritten) override;
  bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
  bool Close(FileEntry& entry) override;
  bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) override;
  uint64_t GetPosition(const FileEntry& entry) override;
  bool SetFileLength(FileEntry& entry, uint64_t size) override;
  uint64_t Size(const FileEntry& entry) override;

  bool AcceptsPath(const char*) const override { return true; }
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override { return path != nullptr && path[0] == '/'; }
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "Local"; }
  bool GetParentPath(const char* path, EngineString& parent) const override;
  const char* GetLastPathComponent(const char* path) const override;
  bool IsDirectory(const FileEntry& entry) override;
  bool IsSymlink(const FileEntry& entry) override;
  DateTime GetModificationTime(const FileEntry& entry) override;
  bool IsLocked(const FileEntry& entry) override;
  bool SetFileFlags(const FileEntry&, uint32_t, uint32_t) override { return true; }
  bool CreateAsFile(const FileEntry& entry) override;
  bool CreateAsDirectory(const FileEntry& entry) override;
  bool Delete(const FileEntry& entry, bool recursive) override;
  bool ResolveSymlink(const FileEntry& entry, FileEntry& target) override;
  bool Lock(FileEntry& entry, uint32_t mode) override;
  bool Copy(FileEntry& from, FileEntry& to) override;
  bool Move(FileEntry& from, FileEntry& to) override;
  bool Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive, void* context,
                 uint32_t filter) override;
  bool Exists(const FileEntry& entry) override;

  // The system folders of the application, and free space.
  virtual EngineString GetApplicationFolder();
  virtual EngineString GetApplicationContentsFolder();
  EngineString GetManagedFolder();
  EngineString GetDataFolder();
  virtual EngineString GetCachesFolder();
  EngineString GetUserDataFolder();
  // The application's folders decide it (ApplicationFolders.h).
  EngineString GetUserConfigFolder();
  // Always empty here: callers print the system's message themselves.
  EngineString GetLastErrorText() const { return EngineString(); }
  bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) const;

  // $HOME, else the user database's entry for the current user; filled once.
  EngineString GetHomeFolder() const;

 private:
  mutable std::once_flag m_HomeOnce;
  mutable EngineString m_HomeFolder;
};

// The application folders come from the platform host; the backup-exclusion flag is an attribute.
class LocalFileSystemiPhone : public LocalFileSystemPosix {
 public:
  EngineString GetApplicationFolder() override;
  EngineString GetApplicationContentsFolder() override { return GetApplicationFolder(); }
  EngineString GetCachesFolder() override;
  bool SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values) override;
};

// The process-wide current directory (at most kMaxFilePathLength characters; a longer one is refused
// with an error and the directory stays as it was).
EngineString GetCurrentDirectoryBuffer();
// Answers the previous directory.
EngineString ExchangeCurrentDirectoryBuffer(const char* path);
void SetCurrentDirectory(const char* path);
void ResetCurrentDirectory();

// errno as a FileSystemError.
FileSystemError FileSystemErrorFromErrno(int error);

// The attribute that keeps a file out of the device backup. Linux lets unprivileged processes write only
// the "user." namespace, so the flag lives there.
constexpr const char* kExcludeFromBackupAttribute = "user.com.apple.MobileBackup";

// Sets the attribute (one byte 1) or removes it; true when the system call succeeds.
bool SetHostExcludeFromBackup(const char* path, bool exclude);

// Bits 0x1 and 0x8 of mask and values both mean "excluded from backup". A mask with neither bit, or with
// only 0x1 while the values clear it, changes nothing and answers true.
bool ApplyNoBackupFlag(const char* path, uint32_t mask, uint32_t values);
