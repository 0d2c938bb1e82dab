#pragma once
// Label TempJobAlloc's allocator, shared by all threads without a lock on the fast path: requests are
// cut from the current fixed-size block by atomic addition, and a block is reused as a whole once every
// allocation in it has been freed. Requests that do not fit a block, or arrive while every block is
// full, are served under TempOverflow.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator {
 public:
  // Every allocation is preceded by a header of this size ending at its user pointer: the requested
  // size (64-bit), then the tag word laid out below.
  static constexpr size_t kHeaderSize = 16;
  static constexpr uint64_t kTagBlockIndexMask = 0xFF;
  static constexpr uint64_t kTagOverflowBit = uint64_t(1) << 8;
  static constexpr int kTagDistanceShift = 9;
  static constexpr uint64_t kTagDistanceMask = 0x7FFFFF;  // 23 bits: raw start to user pointer
  static constexpr int kTagMarkerShift = 32;
  static constexpr uint64_t kTagMarkerMask = 0xFFFFFFF;  // 28 bits
  static constexpr uint64_t kLiveMarker = 0xD06F00D;
  static constexpr uint64_t kFreedMarker = 0xDCDCDCD;
  static constexpr int kTagFrameShift = 60;
  static constexpr int kFrameSlots = 4;
  static constexpr int kMaxBlockCount = 256;  // the tag keeps the block index in 8 bits

  ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name);
  ~ThreadsafeLinearAllocator() override;

  void* Allocate(size_t size, int alignment) override;
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  bool TryDeallocate(void* p) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  size_t GetAllocatedMemorySize() const override;
  size_t GetReservedMemorySize() const override;
  // The highest use seen when a block filled up or the statistics were read: never below the current
  // use. Following every allocation would put one more shared counter on the lock-free path.
  size_t GetPeakAllocatedMemorySize() const override;
  void FrameMaintenance(bool cleanup) override;
  bool HasFrameMaintenance() const override { return true; }
  // Walks every block's allocations in the order they were cut: each header where its predecessor's
  // end puts it, tagged with the block, live or freed; the walk must end where the block's offset does
  // and count the block's live allocations. Meant for moments when no other thread allocates or frees.
  bool CheckIntegrity() override;

  int GetBlockCount() const { return m_BlockCount.load(); }
  // -1 while every block is full.
  int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
  int GetOverflowAllocationCount() const { return m_OverflowCount.load(); }
  int GetFrameSlot() const { return m_FrameSlot.load(); }
  int GetBlockSize() const { return m_BlockSize; }
  int GetMaxBlockCount() const { return m_MaxBlockCount; }

 private:
  struct Block {
    char* memory;
    // Runs past the block size once a request has not fitted.
    std::atomic<int32_t> used;
    std::atomic<int32_t> live;
  };

  // The mutex must be held.
  bool SelectFreeBlock();
  void SetCurrentBlock(int index);
  void SwitchFromFullBlock(int index);
  void ReleaseBlockReference(int index);
  void* AllocateOverflow(size_t size, size_t alignment, size_t need);
  size_t NotePeak(size_t allocated) const;
  // Whether the headers of block index, from start to end, read as allocations with live of them live.
  bool WalkBlock(int index, uintptr_t start, uintptr_t end, bool full, int32_t live) const;
  size_t SumAllocated() const;
  void* WriteHeader(char* raw, size_t size, size_t alignment, int blockIndex, bool overflow);
  bool OverflowOwns(const void* p) const;
  bool HasLiveAllocations() const;

  Block* m_Blocks = nullptr;
  std::atomic<int32_t> m_CurrentBlock{-1};
  std::atomic<int32_t> m_BlockCount{0};
  std::atomic<int32_t> m_OverflowCount{0};
  int32_t m_BlockSize;
  int32_t m_MaxBlockCount;
  mutable Mutex m_Mutex;
  std::atomic<int32_t> m_FrameSlot{0};
  std::atomic<int32_t> m_FrameLive[kFrameSlots] = {};
  // The largest raw-start-to-user distance of any overflow allocation: bounds the search in Contains.
  std::atomic<uint32_t> m_MaxOverflowDistance{0};
  mutable std::atomic<uint64_t> m_ObservedPeak{0};
};
