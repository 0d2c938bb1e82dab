#pragma once
// The number of processors the system offers this process (its affinity); at least 1.
#include <cstdint>

int32_t GetProcessorCount();
