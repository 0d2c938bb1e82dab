#pragma once
// The one gate of the class library's files, directories and paths to the OS layer. Nothing here
// raises: every failure travels as the error code written to `error` (0 for success).
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace IO {

// The managed MonoIOStat, field for field; times are file times (100 ns since 1601-01-01).
struct MonoIOStat {
  TravikString* name;
  int32_t attributes;
  int64_t length;
  int64_t creationTime;
  int64_t lastAccessTime;
  int64_t lastWriteTime;
};

class MonoIO {
 public:
  static char16_t get_DirectorySeparatorChar() { return u'/'; }
  static char16_t get_AltDirectorySeparatorChar() { return u'/'; }
  static char16_t get_VolumeSeparatorChar() { return u'/'; }
  static char16_t get_PathSeparator() { return u':'; }
  static void* get_ConsoleInput();
  static void* get_ConsoleOutput();
  static void* get_ConsoleError();

  // The OS layer's invalid handle (all bits set) on failure.
  static void* Open(TravikString* path, int32_t mode, int32_t access, int32_t share, int32_t options, int32_t* error);
  static bool Close(void* handle, int32_t* error);
  // A range outside the array reads or writes nothing and returns 0 with error 0.
  static int32_t Read(void* handle, TravikArray* destination, int32_t destinationOffset, int32_t count, int32_t* error);
  static int32_t Write(void* handle, TravikArray* source, int32_t sourceOffset, int32_t count, int32_t* error);
  static int64_t Seek(void* handle, int64_t offset, int32_t origin, int32_t* error);
  static int64_t GetLength(void* handle, int32_t* error);
  static bool SetLength(void* handle, int64_t length, int32_t* error);
  // 1 disk, 2 character device, 3 pipe; error is left as it was.
  static int32_t GetFileType(void* handle, int32_t* error);
  static int32_t GetFileAttributes(TravikString* path, int32_t* error);
  // On failure stat is left as it was.
  static bool GetFileStat(TravikString* path, MonoIOStat* stat, int32_t* error);
  static bool CreateDirectory(TravikString* path, int32_t* error);
  static bool DeleteFile(TravikString* path, int32_t* error);
  static bool MoveFile(TravikString* path, TravikString* destination, int32_t* error);
  static TravikString* GetCurrentDirectory(int32_t* error);
  // The full paths, sorted byte-wise.
  static TravikArray* GetFileSystemEntries(TravikString* path, TravikString* pathWithPattern, int32_t attributes,
                                           int32_t mask, int32_t* error);
};

}  // namespace IO
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
