#include "Runtime/Foundation/Jobs/ProcessorCount.h"

#include <unistd.h>

int32_t GetProcessorCount() {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // An unknown count is treated as a single processor: no job workers, everything runs on waiters.
  return online > 0 ? static_cast<int32_t>(online) : 1;
}
