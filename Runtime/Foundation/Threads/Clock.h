#pragma once
// Monotonic time. Ticks are the system's absolute-time unit; only differences between them mean
// anything.
#include <cstdint>

// The current absolute time in ticks.
uint64_t GetAbsoluteTimeTicks();

// Seconds since the first call of this function in the process.
double GetMonotonicTimeSeconds();

// Converts a difference of ticks to nanoseconds.
uint64_t TicksToNanoseconds(uint64_t ticks);
