/*
 * Multiplies sysconf's page count and page size and caches only a nonzero result.
 */
#include "Runtime/Foundation/Jobs/PhysicalMemory.h"

#include <atomic>

#include <unistd.h>

int32_t GetPhysicalMemoryMB() {
  static std::atomic<int32_t> cached{0};
  int32_t megabytes = cached.load(std::memory_order_relaxed);
  if (megabytes != 0) return megabytes;
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, since long may be 32 bits; 2097152 pages of 4096 bytes give 8192.
  megabytes = static_cast<int32_t>((static_cast<int64_t>(pages) * pageSize) >> 20);
  cached.store(megabytes, std::memory_order_relaxed);
  return megabytes;
}
