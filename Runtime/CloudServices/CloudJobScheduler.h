#pragma once
// A cloud service handler's one worker thread ("Worker Thread", below-normal priority): its jobs run one
// at a time in the order they were scheduled. Stopping drains the queue: the worker runs every job queued
// before it exits, and a job scheduled while it drains still runs, on the stopping thread.
#include <condition_variable>
#include <deque>
#include <mutex>

#include "Runtime/Foundation/Threads/Thread.h"

namespace OrvexEngine::CloudWebService {

class ICloudJobScheduler {
 public:
  using JobFunction = void (*)(void* userData);
  virtual bool Start() = 0;
  virtual bool Stop() = 0;
  virtual void ScheduleJob(JobFunction function, void* userData) = 0;
  virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler final : public ICloudJobScheduler {
 public:
  CloudJobScheduler() = default;
  ~CloudJobScheduler() override { Stop(); }
  // False when already started.
  bool Start() override;
  // False when not started.
  bool Stop() override;
  // The caller guarantees the scheduler is started.
  void ScheduleJob(JobFunction function, void* userData) override;
  bool IsStarted() const { return m_Started; }

 private:
  struct Job {
    JobFunction function;
    void* userData;
  };
  static void* WorkerEntry(void* self);
  void RunJobs();

  bool m_Started = false;
  Thread m_Thread;
  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  std::deque<Job> m_Jobs;
  bool m_Quit = false;
};

}  // namespace OrvexEngine::CloudWebService
