/*
 * Serves allocations either by moving a cursor through a chain of blocks or by forwarding to the
 * engine's heap under a label. In the chain only the last block is filled: once a request does not
 * fit, a new block becomes current and the rest of the old one stays unused.
 */
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace kinemo::memory {

ChainedAllocator::~ChainedAllocator() { Reset(); }

void ChainedAllocator::Reset() {
  for (Block* block = m_FirstBlock; block != nullptr;) {
    Block* next = block->next;  // read before the block is gone
    FreeWithLabel(block, kMemAnimation);
    block = next;
  }
  m_FirstBlock = nullptr;
  m_CurrentBlock = nullptr;
  m_Cursor = nullptr;
}

bool ChainedAllocator::AppendBlock(uint64_t capacity) {
  void* raw = AllocateWithLabel(static_cast<size_t>(capacity + kBlockOverhead), 16, kMemAnimation, 0, "", 0);
  if (raw == nullptr) return false;
  // The header sits at the very start of the raw memory, so Reset can free a block by its header
  // pointer.
  auto* block = static_cast<Block*>(raw);
  const uintptr_t dataStart = (reinterpret_cast<uintptr_t>(block) + sizeof(Block) + 15) & ~uintptr_t{15};
  block->next = nullptr;
  block->dataStart = reinterpret_cast<uint8_t*>(dataStart);
  block->capacity = capacity;
  if (m_CurrentBlock != nullptr)
    m_CurrentBlock->next = block;
  else
    m_FirstBlock = block;
  m_CurrentBlock = block;
  m_Cursor = block->dataStart;
  return true;
}

// alignment must be a power of two, since the rounding masks with alignment - 1. Size 10 at
// alignment 8 needs 17 bytes.
void* ChainedAllocator::Allocate(size_t size, size_t alignment) {
  if (m_CurrentBlock == nullptr && !AppendBlock(m_BlockSize)) return nullptr;
  // The alignment slack counts against the fit, so the rounded result always lies inside the block.
  const uint64_t need = static_cast<uint64_t>(size) + alignment - 1;
  const uint64_t left =
      static_cast<uint64_t>(m_CurrentBlock->dataStart + m_CurrentBlock->capacity - m_Cursor);
  if (need > left && !AppendBlock(need > m_BlockSize ? need : m_BlockSize)) return nullptr;
  const uintptr_t result = (reinterpret_cast<uintptr_t>(m_Cursor) + alignment - 1) & ~(uintptr_t{alignment} - 1);
  m_Cursor = reinterpret_cast<uint8_t*>(result) + size;
  return reinterpret_cast<void*>(result);
}

void ChainedAllocator::Reserve(size_t size) {
  if (size == 0) return;
  // An empty chain gets a block of exactly size bytes; later ones hold at least m_BlockSize. A
  // failed append is not reported, and Allocate then tries again for itself.
  const uint64_t capacity = m_CurrentBlock == nullptr || size > m_BlockSize ? size : m_BlockSize;
  AppendBlock(capacity);
}

void* KinemoAllocator::Allocate(size_t size, size_t alignment) {
  return AllocateWithLabel(size, alignment, m_Label, 0, "", 0);
}

void KinemoAllocator::Deallocate(void* pointer) {
  if (pointer != nullptr) FreeWithLabel(pointer, m_Label);
}

}  // namespace kinemo::memory
