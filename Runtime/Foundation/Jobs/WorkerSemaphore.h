#pragma once
// Lets sleeping workers through one at a time. The count goes negative by the number of sleepers, and
// positive (at most the maximum) for wake-ups banked before a worker went to sleep, so a wake-up
// given just before a worker sleeps is not lost.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/Semaphore.h"

struct WorkerSemaphore {
  std::atomic<int32_t> count{0};
  uint64_t maximum = 0;
  Semaphore semaphore;

  // Wakes up to n sleepers, banking the rest up to the maximum.
  void Release(int32_t n);
  // Takes a banked wake-up, or sleeps until one is given.
  void Acquire();
  // Acquire in two steps, so a worker can look for work once more between them: counts the caller as
  // a sleeper (true) unless it took a banked wake-up (false); only after true does it call Sleep.
  bool AnnounceSleep();
  void Sleep();
  // Whether a worker sleeps or has announced it will; a banked wake-up means none does.
  bool HasSleepers() const { return count.load(std::memory_order_relaxed) < 0; }
};
