#pragma once
// A second job system for long-running work that must not hold up the frame's jobs: one lowest-priority
// worker per processor and queues of its own, sharing the process-wide free lists of the engine's job
// system (which must therefore exist before it starts and outlive it). It also keeps callbacks that the
// player loop runs on the main thread once per frame.
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class BackgroundWorkers : public NonCopyable {
 public:
  struct MainThreadCallback {
    void (*function)(void* data);
    void* data;
    void (*discarded)(void* data);
  };

  BackgroundWorkers();
  ~BackgroundWorkers();

  // False when already started.
  bool Start();
  // Stops at once: queued jobs that have not started are discarded and never run; those scheduled
  // with a discard function are handed to it on the stopping thread, once the workers have ended. So
  // are the main-thread callbacks not yet run, which the workers may have added up to their end.
  void Stop();
  bool IsStarted() const { return m_Started; }
  // Queues the job for the workers; when stopped nothing is scheduled and the fence is empty. A job
  // whose data holds something (a reference, memory) passes discarded, which Stop calls with the data
  // instead of running the job, so that what it holds is let go.
  JobFence ScheduleJob(JobFunction function, void* data, JobFunction discarded = nullptr);
  JobSystem* GetJobSystem() const { return m_JobSystem; }

  // Runs on the following call of RunMainThreadCallbacks. A callback whose data holds something passes
  // discarded, which Stop (or the destruction) calls with the data instead when the callback has not run.
  void AddMainThreadCallback(void (*function)(void* data), void* data, void (*discarded)(void* data) = nullptr);
  // Main thread, once per frame: runs and forgets the callbacks added before the call.
  void RunMainThreadCallbacks();

 private:
  struct PendingJob;
  static void RunPendingJob(void* pending);
  void DiscardMainThreadCallbacks();

  JobSystem* m_JobSystem = nullptr;
  dynamic_array<MainThreadCallback> m_MainThreadCallbacks{kMemDynamicArray};
  Mutex m_Lock;
  // Jobs with a discard function that have not started yet; under m_PendingLock.
  PendingJob* m_Pending = nullptr;
  Mutex m_PendingLock;
  bool m_Started = false;
};

// The instance, created (and started) on the first call.
BackgroundWorkers& GetBackgroundWorkers();
// Stops the instance when it exists, creating none: before the engine's job system and its free lists go.
// It stays stopped (ScheduleJob then schedules nothing) until Start.
void StopBackgroundWorkers();
