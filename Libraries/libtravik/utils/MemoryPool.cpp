/*
 * Serves allocations by advancing a pointer through the newest region and adds a region when the
 * request does not fit. The space left in the previous region is then abandoned, since only the
 * head of the list is tried. If the constructor gets no memory the list stays empty, and the next
 * Malloc tries again.
 */
#include "utils/MemoryPool.h"

#include <cstdint>
#include <cstring>

#include "utils/Memory.h"

namespace travik {
namespace utils {

namespace {

const size_t kDefaultRegionSize = 16 * 1024;
const size_t kPageSize = 4 * 1024;
// A region smaller than this is not worth its record: take the default size instead.
const size_t kSmallRegionLimit = 20 * 1024;

// False when the rounded size does not fit in size_t.
bool RegionSizeFor(size_t size, size_t* regionSize) {
  if (size > SIZE_MAX - (kPageSize - 1)) return false;
  // 5000 rounds to 8192 and takes the 16384 default; 17000 rounds to 20480 and keeps it. The
  // largest rounded value under the limit is 16384, so the default region always holds the
  // request.
  size_t rounded = (size + kPageSize - 1) & ~(kPageSize - 1);
  *regionSize = rounded < kSmallRegionLimit ? kDefaultRegionSize : rounded;
  return true;
}

}  // namespace

MemoryPool::MemoryPool() { AddRegion(kDefaultRegionSize); }

MemoryPool::MemoryPool(size_t initialSize) {
  size_t regionSize = kDefaultRegionSize;
  // On overflow the default set above stays in place.
  RegionSizeFor(initialSize, &regionSize);
  AddRegion(regionSize);
}

MemoryPool::~MemoryPool() {
  while (m_Newest != nullptr) {
    Region* older = m_Newest->next;
    Memory::Free(m_Newest->start);
    Memory::Free(m_Newest);
    m_Newest = older;
  }
}

bool MemoryPool::AddRegion(size_t size) {
  Region* region = static_cast<Region*>(Memory::Malloc(sizeof(Region)));
  if (region == nullptr) return false;
  char* block = static_cast<char*>(Memory::Malloc(size));
  if (block == nullptr) {
    Memory::Free(region);
    return false;
  }
  *region = Region{block, block, size, size, m_Newest};
  m_Newest = region;
  return true;
}

void* MemoryPool::Malloc(size_t size) {
  if (size > SIZE_MAX - 7) return nullptr;
  // Keeps each returned address a multiple of 8: a request for 13 bytes advances by 16.
  size = (size + 7) & ~static_cast<size_t>(7);
  if (m_Newest == nullptr || m_Newest->free < size) {
    size_t regionSize = 0;
    if (!RegionSizeFor(size, &regionSize) || !AddRegion(regionSize)) return nullptr;
  }
  void* memory = m_Newest->current;
  m_Newest->current += size;
  m_Newest->free -= size;
  return memory;
}

void* MemoryPool::Calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* memory = Malloc(count * size);
  // Region memory comes from a plain malloc and is not zeroed.
  if (memory != nullptr) memset(memory, 0, count * size);
  return memory;
}

}  // namespace utils
}  // namespace travik
