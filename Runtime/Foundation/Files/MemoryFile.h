#pragma once
// An open file over one memory file data, with its own mode and position. The position is not guarded:
// one open file belongs to one thread at a time, while several open files may share one data.
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"

class MemoryFile : public IFile {
 public:
  // Takes a reference on data; without data the file gets fresh multi-block data of its own.
  MemoryFile(MemLabel label, MemoryFileData* data, uint32_t mode);
  ~MemoryFile() override;

  bool IsValid() const override { return m_Data != nullptr; }
  // Releases the data.
  bool Close() override;
  // Not in write or append mode. At or past the end: true, nothing read, the position unchanged.
  bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
  // Not in read mode.
  bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
  bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) override;
  // From the end the offset counts backwards; a target past the end fails.
  bool Seek(int64_t offset, uint32_t origin) override;
  uint64_t GetPosition() const override { return m_Position; }
  bool SetFileLength(uint64_t size) override;
  uint64_t Size() const override;

  MemoryFileData* GetData() const { return m_Data; }

 private:
  MemoryFileData* m_Data;
  uint32_t m_Mode;
  MemLabel m_Label;
  uint64_t m_Position = 0;
};
