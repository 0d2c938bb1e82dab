#pragma once
// The arithmetic behind Thread::Sleep and Thread::SetPriority, kept apart from the system calls so it
// can be checked without sleeping or holding scheduling rights.
#include <cstdint>

#include "Runtime/Foundation/Threads/Thread.h"

// A sleep request as nanosleep takes it. seconds < 0 means "do not sleep"; otherwise nanoseconds is
// in [0, 1e9).
struct SleepDuration {
  int64_t seconds;
  int64_t nanoseconds;
};

// Whole seconds come from the value rounded to a 32-bit float and floored; the rest is kept at
// microsecond resolution.
SleepDuration SplitSleepDuration(double seconds);

// The scheduling priority a ThreadPriority asks for, within the policy's [minimum, maximum];
// defaultPriority is what the system gave the thread when it was created.
int ComputeSchedulingPriority(ThreadPriority priority, int minimum, int maximum, int defaultPriority);
