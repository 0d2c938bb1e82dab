#pragma once
// The allocator the engine gives to standard-library containers: every block, tree nodes included, is
// taken and freed under one memory label.
#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

template <class T, MemLabel Label>
class LabelledStlAllocator {
 public:
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LabelledStlAllocator<U, Label>;
  };

  LabelledStlAllocator() noexcept = default;
  template <class U>
  LabelledStlAllocator(const LabelledStlAllocator<U, Label>&) noexcept {}  // NOLINT: rebinding copies

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* p = AllocateWithLabel(n * sizeof(T), 16, Label, 0, __FILE__, __LINE__);
    // The manager has reported the failure; containers expect an exception, never a null block.
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

  template <class U>
  bool operator==(const LabelledStlAllocator<U, Label>&) const noexcept {
    return true;
  }
};
