// The main thread is recorded while the program loads, before any other thread exists.
#include <atomic>

#include "Runtime/Foundation/Threads/Thread.h"

namespace {
std::atomic<pthread_t> gMainThreadID{0};

struct RecordMainThread {
  RecordMainThread() { Thread::SetMainThread(); }
} gRecordMainThread;
}  // namespace

void Thread::SetMainThread() { gMainThreadID.store(pthread_self(), std::memory_order_release); }

Thread::ThreadID Thread::GetMainThreadID() { return gMainThreadID.load(std::memory_order_acquire); }

bool Thread::CurrentThreadIsMainThread() {
  return pthread_equal(pthread_self(), gMainThreadID.load(std::memory_order_acquire)) != 0;
}
