#pragma once
// Bytes in memory that answer positioned reads and writes, in three kinds: a growable list of fixed-size
// blocks, one contiguous buffer (possibly someone else's memory), and a bounded ring of blocks that a
// producer fills while a consumer reads and releases what it no longer needs.
//
// Every kind serialises its operations on its own recursive mutex; references are counted atomically, so
// a memory-file node and several open files on different threads may share one data. Reads and writes
// answer the bytes actually copied and never report errors.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"

class MemoryFileData : public ThreadSharedObject {
 public:
  explicit MemoryFileData(MemLabel label) : m_Label(label) {}

  // Holds the data's mutex until UnlockData, so other threads' reads and writes wait in between. The
  // pointer covers GetSize() bytes (null for none).
  virtual bool LockData(void*& data) = 0;
  virtual void UnlockData(void* data) = 0;
  virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
  virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
  virtual void SetSize(uint64_t size) = 0;
  virtual uint64_t GetSize() = 0;

  MemLabel GetLabel() const { return m_Label; }

 protected:
  MemLabel m_Label;
};

// Grows block by block without moving written bytes; a block never written reads as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData {
 public:
  static constexpr uint64_t kDefaultBlockSize = 8192;

  MultiBlocksMemoryFileData(MemLabel label, uint64_t blockSize);
  ~MultiBlocksMemoryFileData() override;

  bool LockData(void*& data) override;
  void UnlockData(void* data) override;
  uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
  uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
  void SetSize(uint64_t size) override;
  uint64_t GetSize() override;

 private:
  uint64_t m_BlockSize;
  dynamic_array<uint8_t*> m_Blocks;
  uint64_t m_Size = 0;
  Mutex m_Mutex;
};

// Wraps caller memory without copying: borrowed bytes are never freed and never grown in place (a write
// is cut at their end); owned bytes grow.
class SingleBlockMemoryFileData : public MemoryFileData {
 public:
  // bytes and size: borrowed, or owned with takeOwnership (freed under the label). No bytes but a size:
  // an owned buffer with that room and length 0.
  SingleBlockMemoryFileData(MemLabel label, void* bytes, uint64_t size, bool takeOwnership);
  ~SingleBlockMemoryFileData() override;

  bool LockData(void*& data) override;
  void UnlockData(void* data) override;
  uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
  uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
  void SetSize(uint64_t size) override;
  uint64_t GetSize() override;

 private:
  // Owned storage of at least capacity bytes, the written bytes kept.
  void Grow(uint64_t capacity);

  uint8_t* m_Bytes = nullptr;
  uint64_t m_Length = 0;
  uint64_t m_Capacity = 0;
  bool m_Borrowed = false;
  Mutex m_Mutex;
};

// A single-producer, single-consumer stream of blocks. The producer writes sequentially and, while the
// buffer is blocking, waits whenever more than 7 blocks are unreleased; the consumer reads without
// waiting and releases what it has used. The copies into and out of blocks run outside the mutex.
class RingBufferMemoryFileData : public MemoryFileData {
 public:
  RingBufferMemoryFileData(MemLabel label, uint64_t blockSize);
  ~RingBufferMemoryFileData() override;

  bool LockData(void*&) override { return false; }
  void UnlockData(void*) override {}
  uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
  uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
  void SetSize(uint64_t) override {}
  // Everything written so far.
  uint64_t GetSize() override;

  // Where the byte at position goes, with room cut to the end of its block; null before the base.
  uint8_t* GetWritePointer(uint64_t position, uint64_t& room);
  // Recycles the blocks that lie wholly before position and wakes a waiting writer.
  void ReleaseBefore(uint64_t position);
  // False lets a waiting writer go on at once and stops later waits.
  void SetBlocking(bool blocking);

 private:
  uint64_t m_BasePosition = 0;
  dynamic_array<uint8_t*> m_LiveBlocks;
  dynamic_array<uint8_t*> m_FreeBlocks;
  uint64_t m_HeldBytes = 0;
  uint64_t m_BlockSize;
  Mutex m_Mutex;
  std::atomic<bool> m_Closing{false};
  std::atomic<bool> m_NonBlocking{true};
  Semaphore m_Semaphore;
};
