#pragma once
// One background thread, "AsyncReadManager", reads byte ranges of files for the rest of the engine,
// keeping up to five files open between commands. Requesters queue commands and poll their status or
// wait for them.
#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

enum AsyncReadStatus : int32_t {
  kAsyncReadCompleted = 0,
  kAsyncReadQueued = 1,  // queued or running
  kAsyncReadFailed = 2,
  kAsyncReadNotRequested = 3,
};

enum AsyncReadKind : int32_t {
  kAsyncReadBytes = 0,
  kAsyncReadCloseFile = 1,      // closes the cached file of path
  kAsyncReadCloseAllFiles = 2,  // closes every cached file
};

// Owned by the requester; it must stay alive until it has completed.
struct AsyncReadCommand : public NonCopyable {
  std::string path;
  uint64_t offset = 0;
  uint64_t size = 0;
  void* buffer = nullptr;  // at least size bytes
  // Written under the manager's lock; atomic so that a requester may poll it without the lock.
  std::atomic<int32_t> status{kAsyncReadNotRequested};
  int32_t kind = kAsyncReadBytes;
  void* userData = nullptr;  // the requester's own; the manager leaves it alone
  bool waiting = false;      // under the manager's lock
  Semaphore doneSemaphore;

  int32_t GetStatus() const { return status.load(std::memory_order_acquire); }
};

// Creates the manager and starts its thread; once, before any file is read through it.
void CreateAsyncReadManager();
// Stops the thread and closes the cached files. Commands not yet done complete as failed, so no waiter
// is left blocked.
void DestroyAsyncReadManager();

// True when queued. Without a running manager the command fails at once, with an error logged.
bool AsyncReadRequest(AsyncReadCommand& command);
// Returns at once unless the command is queued or running; else blocks until it completes.
void AsyncReadWaitDone(AsyncReadCommand& command);
// Closes the cached file of path and returns when that is done.
void AsyncReadCloseFile(const char* path);
