#include "Runtime/Foundation/Memory/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// malloc already aligns to 16; larger alignments take the aligned path.
constexpr size_t kMallocAlignment = alignof(std::max_align_t);

struct Header {
  uint64_t size;
  uint64_t offset;  // from the system block to the user pointer
};
static_assert(sizeof(Header) == IphoneNewLabelAllocator::kHeaderSize);

inline Header* HeaderOf(const void* user) {
  return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(user)) - sizeof(Header));
}
inline void* RawOf(void* user) { return static_cast<char*>(user) - HeaderOf(user)->offset; }

// The offset keeps the user pointer aligned and leaves room for the header.
inline size_t OffsetFor(size_t alignment) { return alignment > sizeof(Header) ? alignment : sizeof(Header); }

void* AllocateRaw(size_t size, size_t alignment, size_t offset) {
  if (size > SIZE_MAX - offset) return nullptr;
  if (alignment <= kMallocAlignment) return std::malloc(size + offset);
  void* raw = nullptr;
  return posix_memalign(&raw, alignment, size + offset) == 0 ? raw : nullptr;
}
}  // namespace

void* IphoneNewLabelAllocator::Record(void* raw, size_t size, size_t offset) {
  void* user = static_cast<char*>(raw) + offset;
  Header* h = HeaderOf(user);
  h->size = size;
  h->offset = offset;
  if (!m_Blocks.Insert(user)) {
    // Without a record the block could never be recognised as ours again.
    std::free(raw);
    return nullptr;
  }
  return user;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment) {
  const size_t offset = OffsetFor(size_t(alignment));
  void* raw = AllocateRaw(size, size_t(alignment), offset);
  return raw ? Record(raw, size, offset) : nullptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int alignment) {
  if (p == nullptr) return Allocate(size, alignment);
  // Always a move: a resize in place by the system would free the old address before the new one is
  // recorded, and a failure to record it then would lose the data. Nothing hot reallocates here; the
  // global operators never do.
  const size_t oldSize = GetPtrSize(p);
  void* moved = Allocate(size, alignment);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, p, size < oldSize ? size : oldSize);
  Deallocate(p);
  return moved;
}

void IphoneNewLabelAllocator::Deallocate(void* p) {
  if (p == nullptr) return;
  m_Blocks.Erase(p);
  std::free(RawOf(p));
}

bool IphoneNewLabelAllocator::Contains(const void* p) const { return m_Blocks.Contains(p); }

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const { return static_cast<size_t>(HeaderOf(p)->size); }
