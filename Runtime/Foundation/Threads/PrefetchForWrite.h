#pragma once
// A fetch of the line for writing. A line another core wrote last, or that this thread only read, comes
// in shared by a plain prefetch, and the first store still waits for the other copies to be dropped:
// asking for ownership ahead of the store moves that wait off the path too. The compiler's prefetch
// with the write hint is a plain one unless the build targets processors that have this instruction.
#if defined(__x86_64__)
inline void PrefetchForWrite(const void* p) { __asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p))); }
#else
inline void PrefetchForWrite(const void* p) { __builtin_prefetch(p, 1); }
#endif
