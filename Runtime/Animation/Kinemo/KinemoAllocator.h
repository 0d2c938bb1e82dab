#pragma once
// The allocators every create and destroy operation of the animation runtime takes. An asset's constant
// records are bump-allocated from a ChainedAllocator and freed only with it, block by block; per-instance
// records and per-evaluation scratch come from a KinemoAllocator, which forwards to the engine's labelled
// heap under its label (Animation for instances, TempAlloc for one evaluation call).
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"

namespace kinemo::memory {

// No virtual destructor: owners hold the concrete allocator by value and destroy it by its own type.
class Allocator {
 public:
  virtual void* Allocate(size_t size, size_t alignment) = 0;
  // A null pointer is allowed.
  virtual void Deallocate(void* pointer) = 0;

 protected:
  ~Allocator() = default;
};

class ChainedAllocator final : public Allocator {
 public:
  // Every block begins with this header; the data starts at the first 16-byte boundary behind it.
  struct Block {
    Block* next;
    uint8_t* dataStart;
    uint64_t capacity;  // bytes from dataStart
  };
  static_assert(sizeof(Block) == 24, "the block header is three 64-bit words");
  // What a block of capacity c costs the engine: the header and the worst rounding of its data start.
  static constexpr uint64_t kBlockOverhead = 39;
  static constexpr uint64_t kDefaultBlockSize = 4096;

  ChainedAllocator() = default;
  ChainedAllocator(const ChainedAllocator&) = delete;
  ChainedAllocator& operator=(const ChainedAllocator&) = delete;
  ~ChainedAllocator();

  void* Allocate(size_t size, size_t alignment) override;
  // Memory comes back only when the allocator is destroyed or reset.
  void Deallocate(void* pointer) override { (void)pointer; }
  // Makes the next allocations come from one block of at least size bytes, so that a whole constant
  // read from a file lands in one piece.
  void Reserve(size_t size);
  // Frees every block; what was allocated is gone, and the next allocation starts a new chain.
  void Reset();

  const Block* FirstBlock() const { return m_FirstBlock; }
  const Block* CurrentBlock() const { return m_CurrentBlock; }
  const uint8_t* Cursor() const { return m_Cursor; }
  uint64_t BlockSize() const { return m_BlockSize; }

 private:
  // Links a new block of the given capacity behind the current one and makes it current; false when the
  // engine could not serve it (the chain is left as it was).
  bool AppendBlock(uint64_t capacity);

  Block* m_FirstBlock = nullptr;
  Block* m_CurrentBlock = nullptr;
  uint8_t* m_Cursor = nullptr;
  uint64_t m_BlockSize = kDefaultBlockSize;
};

class KinemoAllocator final : public Allocator {
 public:
  explicit KinemoAllocator(MemLabel label) : m_Label(label) {}
  void* Allocate(size_t size, size_t alignment) override;
  void Deallocate(void* pointer) override;
  MemLabel GetLabel() const { return m_Label; }

 private:
  MemLabel m_Label;
};

}  // namespace kinemo::memory
