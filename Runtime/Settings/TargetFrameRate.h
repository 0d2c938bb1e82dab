#pragma once
// The frame rate scripts ask for: a plain value the platform's frame pacing follows. Main thread only.
#include <cstdint>

// -1 until scripts set it; the platform's display link treats 0 or less as 30 and caps it at 60.
int32_t GetTargetFrameRate();
void SetTargetFrameRate(int32_t rate);
// Told of every change of the target frame rate.
using TargetFrameRateHook = void (*)(int32_t rate);
void SetTargetFrameRateHook(TargetFrameRateHook hook);
