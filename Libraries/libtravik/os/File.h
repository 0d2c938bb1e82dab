#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace travik {
namespace os {

// One per open file. Handles of this process that name the same file (device and inode) are checked
// against each other with the Windows sharing rules.
struct FileHandle {
  int32_t fd;
  int32_t type;
  std::string path;
  int32_t options;
  int32_t share;
  int32_t access;
  int32_t device;
  uint64_t inode;
  FileHandle* previous;
  FileHandle* next;
};

// Win32 attribute bits; kFileAttributesInvalid reports a failure.
enum FileAttributes : uint32_t {
  kFileAttributeReadOnly = 0x1,
  kFileAttributeHidden = 0x2,
  kFileAttributeDirectory = 0x10,
  kFileAttributeNormal = 0x80,
  kFileAttributeReparsePoint = 0x400,
  kFileAttributesInvalid = 0xFFFFFFFF,
};

// Times are 100-nanosecond units since 1601-01-01, whole seconds only.
struct FileStat {
  std::string name;
  uint32_t attributes;
  int64_t length;
  int64_t creationTime;
  int64_t lastAccessTime;
  int64_t lastWriteTime;
};

class File {
 public:
  enum FileType : int32_t { kFileTypeDisk = 1, kFileTypeCharacter = 2, kFileTypePipe = 3 };
  // The managed FileMode, FileAccess, FileShare and FileOptions values.
  enum Mode : int32_t {
    kModeCreateNew = 1,
    kModeCreate = 2,
    kModeOpen = 3,
    kModeOpenOrCreate = 4,
    kModeTruncate = 5,
    kModeAppend = 6,
  };
  enum Access : int32_t { kAccessRead = 1, kAccessWrite = 2, kAccessReadWrite = 3 };
  enum Share : int32_t { kShareNone = 0, kShareRead = 1, kShareWrite = 2, kShareReadWrite = 3 };
  enum Options : int32_t { kOptionOwnerOnly = 0x1, kOptionDeleteOnClose = 0x04000000 };

  // False, with error 123 (invalid name), for a path holding a NUL: the system would read it cut short
  // there and use another file than the one named. Every call here that takes a path checks it first.
  static bool CheckPathName(const std::string& path, int32_t* error);

  // The value Open gives on failure: all bits set.
  static FileHandle* InvalidHandle() { return reinterpret_cast<FileHandle*>(~uintptr_t(0)); }

  static FileHandle* Open(const std::string& path, int32_t mode, int32_t access, int32_t share, int32_t options,
                          int32_t* error);
  // The standard-stream handles live for the whole process: closing one leaves it usable.
  static bool Close(FileHandle* handle, int32_t* error);
  static int32_t Read(FileHandle* handle, void* buffer, int32_t count, int32_t* error);
  static int32_t Write(FileHandle* handle, const void* buffer, int32_t count, int32_t* error);
  // origin 0 start, 1 current, 2 end; -1 on failure.
  static int64_t Seek(FileHandle* handle, int64_t offset, int32_t origin, int32_t* error);
  static int64_t GetLength(FileHandle* handle, int32_t* error);
  static bool SetLength(FileHandle* handle, int64_t length, int32_t* error);
  static int32_t GetFileType(FileHandle* handle);

  static FileHandle* StandardInput();
  static FileHandle* StandardOutput();
  static FileHandle* StandardError();

  static uint32_t GetFileAttributes(const std::string& path, int32_t* error);
  static bool GetFileStat(const std::string& path, FileStat* stat, int32_t* error);
  // Copying onto the source itself is refused with 32: truncating the destination would erase it.
  static bool CopyFile(const std::string& source, const std::string& destination, bool overwrite, int32_t* error);
  static bool MoveFile(const std::string& source, const std::string& destination, int32_t* error);
  static bool DeleteFile(const std::string& path, int32_t* error);
};

}  // namespace os
}  // namespace travik
