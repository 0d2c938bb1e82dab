#pragma once
// An archive file as the writer and the converter produce it, written at a moving position through the
// file-system front, so that its path may name the local disk or the memory file system.
#include <cstdint>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"

class ArchiveOutputFile {
 public:
  // Creates or empties the file.
  bool OpenForWriting(const char* path) { return m_Accessor.OpenPath(path, kFileOpenWrite, 0); }
  bool OpenForReading(const char* path) { return m_Accessor.OpenPath(path, kFileOpenRead, 0); }
  // Bytes written; fewer on failure.
  uint64_t Write(const void* data, uint64_t size) {
    uint64_t written = 0;
    return m_Accessor.Write(size, data, written) ? written : 0;
  }
  // Bytes read, 0 at the end or on failure.
  uint64_t Read(void* buffer, uint64_t size) {
    uint64_t got = 0;
    return m_Accessor.Read(size, buffer, got) ? got : 0;
  }
  bool SetLength(uint64_t size) { return m_Accessor.SetFileLength(size); }
  bool SeekTo(uint64_t position) { return m_Accessor.Seek(static_cast<int64_t>(position), kFileSeekBegin); }
  bool SeekToEnd() { return m_Accessor.Seek(0, kFileSeekEnd); }
  uint64_t Size() { return m_Accessor.Size(); }
  bool Close() { return m_Accessor.Close(); }

 private:
  FileAccessor m_Accessor;
};
