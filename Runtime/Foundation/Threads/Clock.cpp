#include "Runtime/Foundation/Threads/Clock.h"

#include <time.h>

#include <atomic>

namespace {
// Ticks convert to nanoseconds as ticks * numerator / denominator.
struct Timebase {
  uint32_t numerator;
  uint32_t denominator;
};

// CLOCK_MONOTONIC already counts nanoseconds, so a tick is one nanosecond.
bool ReadTimebase(Timebase& timebase) {
  timebase = {1, 1};
  return true;
}

// Tick count of the first GetMonotonicTimeSeconds call; 0 until then.
std::atomic<uint64_t> gTimeOrigin{0};
// Stays 0 when the timebase cannot be read, and every time is then 0.
std::atomic<double> gSecondsPerTick{0.0};

// TicksToNanoseconds keeps its own copy of the timebase.
std::atomic<bool> gTimebaseRead{false};
std::atomic<uint32_t> gTimebaseNumerator{0};
std::atomic<uint32_t> gTimebaseDenominator{0};
}  // namespace

uint64_t GetAbsoluteTimeTicks() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

double GetMonotonicTimeSeconds() {
  uint64_t origin = gTimeOrigin.load(std::memory_order_acquire);
  if (origin == 0) {
    const uint64_t now = GetAbsoluteTimeTicks();
    Timebase timebase;
    // Racing first callers all store the same factor, each before publishing an origin, so whoever
    // sees an origin also sees the factor.
    if (ReadTimebase(timebase) && timebase.denominator != 0)
      gSecondsPerTick.store(timebase.numerator * 1e-9 / timebase.denominator, std::memory_order_relaxed);
    // The first caller's time becomes the origin; a caller losing the race gets the winner's back.
    if (gTimeOrigin.compare_exchange_strong(origin, now, std::memory_order_acq_rel, std::memory_order_acquire))
      origin = now;
  }
  const uint64_t now = GetAbsoluteTimeTicks();
  // Another thread's origin may be a few ticks later than this thread's first reading.
  const uint64_t elapsed = now > origin ? now - origin : 0;
  return static_cast<double>(elapsed) * gSecondsPerTick.load(std::memory_order_relaxed);
}

uint64_t TicksToNanoseconds(uint64_t ticks) {
  if (!gTimebaseRead.load(std::memory_order_acquire)) {
    Timebase timebase{0, 0};
    if (!ReadTimebase(timebase)) timebase = {0, 0};
    gTimebaseNumerator.store(timebase.numerator, std::memory_order_relaxed);
    gTimebaseDenominator.store(timebase.denominator, std::memory_order_relaxed);
    gTimebaseRead.store(true, std::memory_order_release);
  }
  const uint64_t numerator = gTimebaseNumerator.load(std::memory_order_relaxed);
  const uint64_t denominator = gTimebaseDenominator.load(std::memory_order_relaxed);
  if (denominator == 0) return 0;
  return ticks * numerator / denominator;
}
