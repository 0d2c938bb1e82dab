#pragma once
// The machine's physical memory in megabytes; 0 when the system cannot tell (asked again next time).
// Any thread: a value computed twice is the same.
#include <cstdint>

int32_t GetPhysicalMemoryMB();
