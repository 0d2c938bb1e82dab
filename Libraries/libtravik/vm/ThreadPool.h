#pragma once
#include <cstdint>

#include "TravikDelegateRecords.h"

namespace travik {
namespace os {
class Handle;
}
namespace vm {

struct ThreadPoolRecord;
struct SocketPoller;

// Asynchronous delegate calls. BeginInvoke packs a call into an AsyncResult and routes it by the
// delegate's class to one of two pools, "Worker Pool" and "Async I/O Pool", whose workers ("%s Thread #%i")
// are started on demand: at least as many as online processors stay, at most processors x 10 + 20 run,
// and one above the minimum ends after an empty wait of 5 seconds. Asynchronous socket calls first wait
// for readiness on the "Socket I/O Polling Thread", started by the first of them.
class ThreadPool {
 public:
  static const int32_t kIdleWorkerTimeoutMs = 5000;

  // Runtime start-up: both pools and the socket poller, once per process.
  static void Initialize();
  // Runtime shutdown: stops the socket polling thread if it runs. The workers are background threads,
  // which the runtime's shutdown stops with the others.
  static void Shutdown();

  // `arguments` holds the delegate method's arguments as references, value types boxed. Raises
  // System.NotSupportedException for a process's asynchronous read handler.
  static TravikAsyncResult* BeginInvoke(TravikDelegate* delegate, TravikObject** arguments, TravikObject* callback,
                                        TravikObject* state);
  // Waits for the call, raises what it raised, writes the by-reference arguments to `destinations` (one
  // address per by-reference parameter, in order) and returns the result. A second call raises
  // System.InvalidOperationException.
  static TravikObject* EndInvoke(TravikAsyncResult* result, void** destinations);

  static ThreadPoolRecord* WorkerPool();
  static ThreadPoolRecord* AsyncIOPool();
  static void QueueWorkItem(ThreadPoolRecord* pool, TravikAsyncResult* item);

  static TravikObject* NewManualResetEvent(bool initialState);
  static os::Handle* GetWaitHandleOSHandle(TravikObject* waitHandle);

  // The socket poller's queue: a request appended here is polled once the thread reads the wake-up byte.
  static SocketPoller* Poller();
  static void QueueSocketRequest(SocketPoller* poller, TravikAsyncResult* request);
  static TravikAsyncResult* DequeueSocketRequest(SocketPoller* poller);
  static void SocketPollingThreadEntry(void* poller);

  // What the pools and the poller hold now, for tests and diagnostics.
  static int32_t GetWorkerCount(ThreadPoolRecord* pool);
  static int32_t GetIdleWorkerCount(ThreadPoolRecord* pool);
  static bool IsSocketPollingThreadRunning();
};

}  // namespace vm
}  // namespace travik
