#pragma once
// A file opened by path for the engine's readers and writers, through an entry and an accessor of its
// own, so that it reads from whichever handler serves the path.
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"

class FileEntry;
class FileAccessor;

class File : public NonCopyable {
 public:
  // Open flag: retry a failing open 4 more times, 0.2 seconds apart.
  enum : uint32_t { kRetryOnOpenFail = 0x2 };

  File() = default;
  ~File();

  // Modes are FileOpenMode.
  bool Open(const char* path, uint32_t mode, uint32_t flags);
  // False (and "Closing file <path>" reported as an error) when the close failed.
  bool Close();
  bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

  // Bytes read at position (fewer at the end of the file or on an error); the position is left after them.
  uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
  uint64_t Read(void* buffer, uint64_t size);
  // True only when every byte was written.
  bool Write(const void* buffer, uint64_t size);
  uint64_t GetFileLength() const;
  // FileLockMode.
  bool Lock(uint32_t mode);
  uint64_t GetPosition() const { return m_Position; }

 private:
  FileEntry* m_Entry = nullptr;
  FileAccessor* m_Accessor = nullptr;
  uint64_t m_Position = 0;
};
