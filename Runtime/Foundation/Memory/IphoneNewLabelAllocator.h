#pragma once
// Serves the global operator new and delete straight from the system heap, without statistics.
//
// glibc cannot tell whether it allocated a pointer, and reading in front of a pointer that may not be
// a heap block is undefined. So every block is recorded in a lock-free address set, which answers
// Contains for any pointer without touching it; a small header in front of the block keeps its size
// and the distance back to the system block.
#include "Runtime/Foundation/Memory/AddressSet.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator {
 public:
  explicit IphoneNewLabelAllocator(const char* name = "IOS new_delete") : BaseAllocator(name) {}

  void* Allocate(size_t size, int alignment) override;
  void* Reallocate(void* p, size_t size, int alignment) override;
  void Deallocate(void* p) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;

  static constexpr size_t kHeaderSize = 16;

 private:
  void* Record(void* raw, size_t size, size_t offset);

  AddressSet m_Blocks;
};
