/*
 * Runs callbacks on a single thread fed from a queue that m_Mutex guards. ScheduleJob appends and
 * signals; RunJobs takes from the front and calls each job outside the lock, so a job may itself
 * schedule another. Stop raises m_Quit, waits for the worker to exit and then runs whatever is
 * left on its own thread.
 */
#include "Runtime/CloudServices/CloudJobScheduler.h"

namespace OrvexEngine::CloudWebService {

bool CloudJobScheduler::Start() {
  if (m_Started) return false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Cleared before the thread runs: a flag left over from an earlier Stop would make the new
    // worker leave at the first empty queue.
    m_Quit = false;
  }
  m_Thread.SetName("Worker Thread");
  m_Thread.Run(&WorkerEntry, this);
  m_Thread.SetPriority(kBelowNormalPriority);
  m_Started = true;
  return true;
}

bool CloudJobScheduler::Stop() {
  if (!m_Started) return false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Quit = true;
  }
  m_Wake.notify_all();
  m_Thread.WaitForExit(false);
  // What a job scheduled after the worker left its loop still runs, here.
  for (;;) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (m_Jobs.empty()) break;
      job = m_Jobs.front();
      m_Jobs.pop_front();
    }
    job.function(job.userData);
  }
  m_Started = false;
  return true;
}

void CloudJobScheduler::ScheduleJob(JobFunction function, void* userData) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Jobs.push_back(Job{function, userData});
  }
  m_Wake.notify_one();
}

void* CloudJobScheduler::WorkerEntry(void* self) {
  static_cast<CloudJobScheduler*>(self)->RunJobs();
  return nullptr;
}

void CloudJobScheduler::RunJobs() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_Wake.wait(lock, [this] { return m_Quit || !m_Jobs.empty(); });
      // Draining: the queue is run empty before the worker leaves.
      if (m_Jobs.empty()) return;
      job = m_Jobs.front();
      m_Jobs.pop_front();
    }
    job.function(job.userData);
  }
}

}  // namespace OrvexEngine::CloudWebService
