#pragma once
// The labelled standard-library allocator dressed with the member types the sparsehash tables ask of
// their allocator. Without realloc support the tables grow by allocating a fresh bucket array.
#include <cstddef>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

template <class T, MemLabel Label>
class SparseHashAllocator : public LabelledStlAllocator<T, Label> {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using pointer = T*;
  using const_pointer = const T*;
  using reference = T&;
  using const_reference = const T&;
  template <class U>
  struct rebind {
    using other = SparseHashAllocator<U, Label>;
  };

  SparseHashAllocator() noexcept = default;
  template <class U>
  SparseHashAllocator(const SparseHashAllocator<U, Label>&) noexcept {}  // NOLINT: rebinding copies

  size_type max_size() const noexcept { return static_cast<size_type>(-1) / sizeof(T); }

  template <class U>
  bool operator==(const SparseHashAllocator<U, Label>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const SparseHashAllocator<U, Label>&) const noexcept {
    return false;
  }
};
