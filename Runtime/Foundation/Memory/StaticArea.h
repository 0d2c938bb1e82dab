#pragma once
// The memory manager and its start-up allocators live in one area of the executable's data, placed by a
// bump pointer: the memory system has to exist before any heap it could live in. Objects placed here are
// destroyed with their destructors only, never freed.
#include <cstddef>
#include <new>
#include <utility>

namespace StaticArea {

// Returns size bytes aligned to alignment; stops the process when the area is exhausted.
void* Place(size_t size, size_t alignment);

template <class T, class... Args>
T* New(Args&&... args) {
  return new (Place(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
}

size_t BytesUsed();

}  // namespace StaticArea
