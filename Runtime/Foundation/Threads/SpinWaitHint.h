#pragma once
// Tells the processor the thread is spinning, so a sibling hardware thread gets the core meanwhile and
// leaving the loop does not pay for a mis-speculated memory order.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
inline void SpinWaitHint() { _mm_pause(); }
#elif defined(__aarch64__)
inline void SpinWaitHint() { __asm__ __volatile__("yield"); }
#else
inline void SpinWaitHint() {}
#endif
