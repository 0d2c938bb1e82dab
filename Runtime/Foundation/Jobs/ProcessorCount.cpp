#include "Runtime/Foundation/Jobs/ProcessorCount.h"

#include <sched.h>
#include <unistd.h>

int32_t GetProcessorCount() {
  // The processors this process may run on: a process pinned to some of them (its affinity) gets as many
  // workers as it can use, not one per processor of the machine.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<int32_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // An unknown count is treated as a single processor: no job workers, everything runs on waiters.
  return online > 0 ? static_cast<int32_t>(online) : 1;
}
