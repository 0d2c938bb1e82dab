#pragma once
// The block cache over a file on disk: two blocks in memory, the next block
// read ahead on the asynchronous reader's thread, long ranges copied straight
// from the file.
//
// A read that fails (the file shrank, an I/O error) must never hand out the
// bytes a slot held before: the failed block is zero-filled, the failure is
// kept, and the reader of the file asks HasReadFailed() after each step, so a
// load fails instead of decoding stale data.
#include <cstdint>

#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Serialize/BlockCaches.h"

class FileCacherRead : public CacheReaderBase {
 public:
  FileCacherRead(const char* path, uint64_t blockSize);
  // Over a file its opener has looked up already (FindFile), so the path is not resolved again.
  FileCacherRead(FoundFile file, uint64_t blockSize);
  ~FileCacherRead() override;
  FileCacherRead(const FileCacherRead&) = delete;
  FileCacherRead& operator=(const FileCacherRead&) = delete;

  void DirectRead(void* destination, uint64_t position, uint64_t size) override;
  void LockCacheBlock(int32_t block, uint8_t** blockStart, uint8_t** blockEnd) override;
  void UnlockCacheBlock(int32_t block) override;
  uint64_t GetCacheSize() const override { return m_BlockSize; }
  EngineString GetPathName() const override { return m_Path; }
  const EngineString& GetPath() const { return m_Path; }
  uint64_t GetFileLength() const override { return m_FileSize; }

  // Some read since construction did not deliver all its bytes (a missing file
  // counts).
  bool HasReadFailed() const { return m_ReadFailed; }
  // How many block reads were handed to the reader thread; for tests of the
  // read-ahead.
  uint32_t GetBlockReadCount() const { return m_BlockReads; }

  // While a whole file is read front to back, blocks come from windows of
  // kWindowBlocks blocks, each filled by one read: a request per block would
  // wake the reader thread every 7 KiB. The block locked before stays valid, as
  // with the two slots: the two windows take turns. A window that cannot be read
  // whole leaves the blocks to the slots, which report the failure.
  void BeginSequentialRead() { m_Sequential = true; }
  void EndSequentialRead();
  static constexpr int32_t kWindowBlocks = 32;

 private:
  struct Slot {
    uint8_t* memory = nullptr;
    int32_t block = -1;
    int32_t locked = 0;
    uint64_t size = 0;  // bytes the read that filled the slot asked for
    AsyncReadCommand command;
  };

  struct Window {
    uint8_t* memory = nullptr;
    int32_t first = -1;  // first block held; -1 none
    int32_t count = 0;
    uint64_t size = 0;
    AsyncReadCommand command;
  };

  void Request(Slot& slot, int32_t block);
  void Wait(Slot& slot);
  // The block from a window, reading the next window when the block lies in
  // neither; false when the window could not be read.
  bool LockFromWindow(int32_t block, uint8_t** blockStart, uint8_t** blockEnd);

  EngineString m_Path;
  uint64_t m_BlockSize;
  uint64_t m_FileSize;
  Slot m_Slots[2];
  AsyncReadCommand m_DirectCommand;
  // The file as the reading thread's own handle, opened by the first direct read: a long range is read
  // on the thread that waits for it, without a hand-over to the reader thread and back. When it cannot
  // be opened, direct reads go through the reader thread, which reports the failure.
  File m_DirectFile;
  bool m_DirectFileTried = false;
  uint32_t m_BlockReads = 0;
  bool m_ReadFailed = false;
  bool m_Sequential = false;
  Window m_Windows[2];
  int m_LastWindow = 0;
};
