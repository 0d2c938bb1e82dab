#include "Runtime/Foundation/Files/AsyncReadManager.h"

#include <cassert>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

constexpr int kCachedFileCount = 5;

class AsyncReadManager : public NonCopyable {
 public:
  AsyncReadManager() { m_Pending.reserve(16); }

  void Start() {
    m_Thread.SetName("AsyncReadManager");
    m_Thread.Run(&ThreadEntry, this);
  }

  void Stop() {
    m_Thread.SignalQuit();
    // Waiters must not outlive the thread that would have completed their commands.
    FailPending();
    m_Wake.Signal();
    m_Thread.WaitForExit();
    FailPending();
    CloseAllFiles();
  }

  void Request(AsyncReadCommand& command) {
    m_Lock.Lock();
    command.status.store(kAsyncReadQueued, std::memory_order_release);
    m_Pending.push_back(&command);
    m_Lock.Unlock();
    m_Wake.Signal();
  }

  void WaitDone(AsyncReadCommand& command) {
    if (command.GetStatus() != kAsyncReadQueued) return;
    m_Lock.Lock();
    if (command.GetStatus() != kAsyncReadQueued) {
      m_Lock.Unlock();
      return;
    }
    command.waiting = true;
    m_Lock.Unlock();
    command.doneSemaphore.WaitForSignal();
    // Not under the lock: the manager may be gone once the command is done. Nothing else writes the
    // flag, and the manager read it before the signal.
    command.waiting = false;
  }

 private:
  struct CachedFile {
    File file;
    std::string path;
    int64_t stamp = 0;
  };

  static void* ThreadEntry(void* self) {
    static_cast<AsyncReadManager*>(self)->Run();
    return nullptr;
  }

  void Run() {
    dynamic_array<AsyncReadCommand*> batch(kMemFile);
    batch.reserve(16);
    while (!m_Thread.IsQuitSignaled()) {
      m_Wake.WaitForSignal();
      m_Lock.Lock();
      batch.assign(m_Pending.begin(), m_Pending.end());
      m_Pending.clear();
      m_Lock.Unlock();
      for (AsyncReadCommand* command : batch) {
        if (m_Thread.IsQuitSignaled())
          Complete(*command, kAsyncReadFailed);
        else
          Process(*command);
      }
      batch.clear();
    }
  }

  void Process(AsyncReadCommand& command) {
    switch (command.kind) {
      case kAsyncReadCloseAllFiles:
        CloseAllFiles();
        Complete(command, kAsyncReadCompleted);
        return;
      case kAsyncReadCloseFile:
        for (CachedFile& slot : m_Files)
          if (slot.file.IsOpen() && slot.path == command.path) Release(slot);
        Complete(command, kAsyncReadCompleted);
        return;
      case kAsyncReadBytes: {
        File* file = OpenCached(command.path);
        if (file == nullptr) {
          Complete(command, kAsyncReadFailed);
          return;
        }
        const uint64_t read = file->ReadAt(command.offset, command.buffer, command.size);
        Complete(command, read == command.size ? kAsyncReadCompleted : kAsyncReadFailed);
        return;
      }
      default:
        Complete(command, kAsyncReadFailed);
    }
  }

  void Complete(AsyncReadCommand& command, int32_t status) {
    Mutex::AutoLock lock(m_Lock);
    Finish(command, status);
  }

  // A requester that polls without the lock may free the command the moment it sees the new status,
  // so the waiting flag is read first. A waiter, on the other hand, keeps the command alive until its
  // semaphore is signalled.
  static void Finish(AsyncReadCommand& command, int32_t status) {
    const bool wake = command.waiting;
    command.status.store(status, std::memory_order_release);
    if (wake) command.doneSemaphore.Signal();
  }

  void FailPending() {
    Mutex::AutoLock lock(m_Lock);
    for (AsyncReadCommand* command : m_Pending) Finish(*command, kAsyncReadFailed);
    m_Pending.clear();
  }

  File* OpenCached(const std::string& path) {
    ++m_UseCounter;
    for (CachedFile& slot : m_Files)
      if (slot.file.IsOpen() && slot.path == path) {
        slot.stamp = m_UseCounter;
        return &slot.file;
      }
    CachedFile* victim = &m_Files[0];
    for (CachedFile& slot : m_Files)
      if (slot.stamp < victim->stamp) victim = &slot;
    if (victim->file.IsOpen()) victim->file.Close();
    if (victim->file.Open(path.c_str(), kFileOpenRead, 0)) {
      victim->stamp = m_UseCounter;
      victim->path = path;
      return &victim->file;
    }
    const EngineString message = FormatString("Could not open file %s for read", path.c_str());
    ORVEX_LOG_ERROR(message.c_str());
    victim->stamp = 0;
    victim->path.clear();
    return nullptr;
  }

  static void Release(CachedFile& slot) {
    slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
  }

  void CloseAllFiles() {
    for (CachedFile& slot : m_Files)
      if (slot.file.IsOpen()) Release(slot);
  }

  dynamic_array<AsyncReadCommand*> m_Pending{kMemDynamicArray};
  Mutex m_Lock;
  Thread m_Thread;
  Semaphore m_Wake;
  // Only the manager thread touches the cache (and Stop, once that thread has ended).
  CachedFile m_Files[kCachedFileCount];
  // 64 bits: a 32-bit counter would overflow in a long session and break the least-recent order.
  int64_t m_UseCounter = 0;
};

std::atomic<AsyncReadManager*> s_AsyncReadManager{nullptr};
// Threads inside AsyncReadWaitDone. A waiter released by the shutdown may still be on its way out of the
// manager's lock, so the manager is deleted only once none is left.
std::atomic<int> s_ActiveWaiters{0};

}  // namespace

void CreateAsyncReadManager() {
  assert(s_AsyncReadManager.load() == nullptr);
  AsyncReadManager* manager = new AsyncReadManager();
  manager->Start();
  s_AsyncReadManager.store(manager);
}

void DestroyAsyncReadManager() {
  AsyncReadManager* manager = s_AsyncReadManager.load();
  if (manager == nullptr) return;
  manager->Stop();
  s_AsyncReadManager.store(nullptr);
  while (s_ActiveWaiters.load() != 0) Thread::Sleep(0.0001);
  delete manager;
}

bool AsyncReadRequest(AsyncReadCommand& command) {
  AsyncReadManager* manager = s_AsyncReadManager.load();
  if (manager == nullptr) [[unlikely]] {
    // Before start-up or after shut-down: the command fails at once, so that its requester's wait returns.
    const EngineString message =
        FormatString("Could not read file %s: the asynchronous read manager is not running", command.path.c_str());
    ORVEX_LOG_ERROR(message.c_str());
    command.status.store(kAsyncReadFailed, std::memory_order_release);
    return false;
  }
  manager->Request(command);
  return true;
}

void AsyncReadWaitDone(AsyncReadCommand& command) {
  if (command.GetStatus() != kAsyncReadQueued) return;
  s_ActiveWaiters.fetch_add(1);
  // Null once the shutdown has failed every pending command: nothing is left to wait for.
  if (AsyncReadManager* manager = s_AsyncReadManager.load()) manager->WaitDone(command);
  s_ActiveWaiters.fetch_sub(1);
}

void AsyncReadCloseFile(const char* path) {
  AsyncReadCommand command;
  command.kind = kAsyncReadCloseFile;
  command.path = path;
  AsyncReadRequest(command);
  AsyncReadWaitDone(command);
}
