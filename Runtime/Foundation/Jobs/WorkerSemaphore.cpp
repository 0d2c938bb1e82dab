#include "Runtime/Foundation/Jobs/WorkerSemaphore.h"

#include <algorithm>

void WorkerSemaphore::Release(int32_t n) {
  // Sequentially consistent: the work published before this call is ordered before the read of the
  // count, so a worker that saw no work has either announced its sleep here or will see the work.
  int32_t old = count.load(std::memory_order_seq_cst);
  int32_t target;
  do {
    target = static_cast<int32_t>(std::min<int64_t>(int64_t(old) + n, static_cast<int64_t>(maximum)));
    if (target <= old) return;
  } while (!count.compare_exchange_weak(old, target, std::memory_order_seq_cst, std::memory_order_relaxed));
  // One signal per sleeper covered by the increase; banked wake-ups need none.
  for (int32_t v = old; v < target && v < 0; ++v) semaphore.Signal();
}

void WorkerSemaphore::Acquire() {
  if (AnnounceSleep()) Sleep();
}

bool WorkerSemaphore::AnnounceSleep() {
  int32_t old = count.load(std::memory_order_relaxed);
  do {
    if (old == INT32_MIN + 1) return false;
  } while (!count.compare_exchange_weak(old, old - 1, std::memory_order_seq_cst, std::memory_order_relaxed));
  return old <= 0;
}

// The semaphore's wait orders what follows after the signalling thread's release.
void WorkerSemaphore::Sleep() { semaphore.WaitForSignal(); }
