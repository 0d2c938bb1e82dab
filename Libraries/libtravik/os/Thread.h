#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "os/Event.h"
#include "os/ThreadRecord.h"
#include "utils/NonCopyable.h"

namespace travik {
namespace os {

// One per native thread that the runtime knows: started by Run, or adopted by GetCurrentThread.
class Thread : public utils::NonCopyable {
 public:
  enum State : int32_t {
    kCreated = 0,
    kRunning = 1,
    kExited = 3,
  };

  enum ApartmentState : int32_t {
    kApartmentUnknown = 2,
  };

  Thread();
  ~Thread();

  // 0, or 31 when no native thread could be started (the caller then deletes this object).
  int32_t Run(ThreadStartFunction startFunction, void* argument);
  // 0 once the thread has finished, 1 otherwise. Interruptible.
  int32_t Join();
  int32_t Join(uint32_t timeoutMs);

  // Names the OS thread only when called on the thread itself; the OS keeps at most 15 bytes of it.
  void SetName(const char* name);
  // 0 selects the default of 1 MiB; applies to the next Run.
  void SetStackSize(size_t bytes);
  void SetPriority(int32_t priority);
  void SetApartmentState(int32_t state);
  int32_t GetApartmentState() const;

  pthread_t Id() const;
  static pthread_t CurrentThreadId();
  State GetState() const { return static_cast<State>(m_State.load()); }

  int32_t QueueCall(QueuedCallFunction function, void* argument);

  // A queued call can cut an interruptible sleep short.
  static void Sleep(uint32_t ms, bool interruptible = false);

  // Adopts a native thread not started by Run on its first call.
  static Thread* GetCurrentThread();
  static void ClearCurrentThread();
  // The calling thread's record without adopting it: null for a thread the runtime does not know.
  static ThreadRecord* CurrentRecordOrNull();

  // A thread-specific key whose destructor hands the registered value to the function when a native
  // thread ends; null removes the key.
  static void SetExitCleanupFunction(void (*function)(void* value));
  static void RegisterForExitCleanup(void* value);
  static void UnregisterFromExitCleanup();

  ThreadRecord* Record() { return &m_Record; }

 private:
  struct StartRecord;
  static void* NativeStart(void* startRecord);
  static void Trampoline(StartRecord* start);

  std::atomic<int32_t> m_State{kCreated};
  ThreadRecord m_Record;
  Event* m_JoinEvent;
};

}  // namespace os
}  // namespace travik
