#pragma once
// The native behind the managed JobBands, registered by JobBandsBindings.inc. Any thread but a job
// worker may call it; the bands run on the engine's job system, or all on the calling thread when there
// is none.
#include <cstdint>

// routine(data, band) for band 0 .. bandCount - 1; a count below 1 runs nothing.
void JobBands_CUSTOM_Run(void* routine, void* data, int32_t bandCount);
