#pragma once
#include <cstddef>

#include "utils/NonCopyable.h"

namespace travik {
namespace utils {

// Bump allocation from a list of regions; nothing is freed until the pool goes. Not thread-safe: the
// owner locks around it.
class MemoryPool : public NonCopyable {
 public:
  struct Region {
    char* start;
    char* current;
    size_t size;
    size_t free;
    Region* next;  // older regions are kept only to be freed
  };

  MemoryPool();
  explicit MemoryPool(size_t initialSize);
  ~MemoryPool();

  // Null when the size cannot be served (overflow or exhausted memory).
  void* Malloc(size_t size);
  void* Calloc(size_t count, size_t size);

  // The newest region first.
  const Region* Newest() const { return m_Newest; }

 private:
  bool AddRegion(size_t size);

  Region* m_Newest = nullptr;
};

}  // namespace utils
}  // namespace travik
