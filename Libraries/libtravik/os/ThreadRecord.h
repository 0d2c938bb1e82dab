#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <utility>

#include "utils/NonCopyable.h"

namespace travik {
namespace os {

class WaitObject;

typedef void (*ThreadStartFunction)(void* argument);
typedef void (*QueuedCallFunction)(void* argument);

// The POSIX side of a runtime thread.
class ThreadRecord : public utils::NonCopyable {
 public:
  static const size_t kDefaultStackSize = 0x100000;

  ThreadRecord();
  ~ThreadRecord();

  void QueueCall(QueuedCallFunction function, void* argument);
  // One at a time, in arrival order, outside the queue lock; a call may throw.
  void RunPendingCalls();

  std::atomic<pthread_t> id{};
  // The wait object this thread is blocked in with interruption enabled; null otherwise.
  std::atomic<WaitObject*> blockedIn{nullptr};
  ThreadStartFunction startFunction = nullptr;
  void* startArgument = nullptr;
  size_t stackSize = kDefaultStackSize;

 private:
  pthread_mutex_t m_QueueMutex;
  std::deque<std::pair<QueuedCallFunction, void*>> m_Queue;
};

}  // namespace os
}  // namespace travik
