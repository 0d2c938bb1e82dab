#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"

#include <cassert>
#include <utility>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constinit RuntimeStatic<BackgroundWorkers> gBackgroundWorkers(kMemJobScheduler, 16);
struct RegisterBackgroundWorkers {
  RegisterBackgroundWorkers() {
    gBackgroundWorkers.Initialize("Jobs", "BackgroundWorkers", kRuntimeStaticCreateOnFirstUse, 0);
  }
} gRegisterBackgroundWorkers;

}  // namespace

// A job that has a discard function, listed until a worker starts it or Stop discards it.
struct BackgroundWorkers::PendingJob {
  JobFunction function;
  void* data;
  JobFunction discarded;
  BackgroundWorkers* owner;
  PendingJob* previous;
  PendingJob* next;
};

BackgroundWorkers::BackgroundWorkers() { Start(); }

BackgroundWorkers::~BackgroundWorkers() {
  Stop();
  // Callbacks added while stopped, which no run took either.
  DiscardMainThreadCallbacks();
}

bool BackgroundWorkers::Start() {
  if (m_Started) return false;
  // Every processor: this work yields to everything else by priority instead.
  const int32_t workers = GetProcessorCount();
  m_JobSystem = NewObjectWithLabel<JobSystem>(kMemJobScheduler, __FILE__, __LINE__, workers, -1, 2,
                                              "Background Workers", "BackgroundWorker");
  assert(m_JobSystem != nullptr);
  m_JobSystem->SetWorkerPriority(kLowestPriority);
  m_Started = true;
  return true;
}

void BackgroundWorkers::Stop() {
  if (!m_Started) return;
  // Shutdown joins the workers, so whatever is still listed now never started and never will.
  m_JobSystem->Shutdown(JobSystem::kQuitNow);
  DeleteObjectWithLabel(m_JobSystem, kMemJobScheduler);
  m_JobSystem = nullptr;
  m_Started = false;
  PendingJob* pending;
  {
    Mutex::AutoLock lock(m_PendingLock);
    pending = m_Pending;
    m_Pending = nullptr;
  }
  while (pending != nullptr) {
    PendingJob* next = pending->next;
    pending->discarded(pending->data);
    DeleteObjectWithLabel(pending, kMemJobScheduler);
    pending = next;
  }
  DiscardMainThreadCallbacks();
}

void BackgroundWorkers::DiscardMainThreadCallbacks() {
  dynamic_array<MainThreadCallback> callbacks(kMemJobScheduler);
  {
    Mutex::AutoLock lock(m_Lock);
    std::swap(callbacks, m_MainThreadCallbacks);
  }
  // Without the lock, as a run: a discard function may add callbacks, which the next stop lets go.
  for (const MainThreadCallback& callback : callbacks)
    if (callback.discarded != nullptr) callback.discarded(callback.data);
}

void BackgroundWorkers::RunPendingJob(void* data) {
  PendingJob* pending = static_cast<PendingJob*>(data);
  {
    Mutex::AutoLock lock(pending->owner->m_PendingLock);
    if (pending->previous != nullptr)
      pending->previous->next = pending->next;
    else
      pending->owner->m_Pending = pending->next;
    if (pending->next != nullptr) pending->next->previous = pending->previous;
  }
  const JobFunction function = pending->function;
  void* const jobData = pending->data;
  DeleteObjectWithLabel(pending, kMemJobScheduler);
  function(jobData);
}

JobFence BackgroundWorkers::ScheduleJob(JobFunction function, void* data, JobFunction discarded) {
  if (!m_Started) return JobFence{};
  if (discarded == nullptr) return m_JobSystem->ScheduleJob(function, data, nullptr, 0, JobKickMode::kQueued);
  PendingJob* pending = NewObjectWithLabel<PendingJob>(kMemJobScheduler, __FILE__, __LINE__,
                                                       PendingJob{function, data, discarded, this, nullptr, nullptr});
  {
    Mutex::AutoLock lock(m_PendingLock);
    pending->next = m_Pending;
    if (m_Pending != nullptr) m_Pending->previous = pending;
    m_Pending = pending;
  }
  return m_JobSystem->ScheduleJob(&RunPendingJob, pending, nullptr, 0, JobKickMode::kQueued);
}

void BackgroundWorkers::AddMainThreadCallback(void (*function)(void* data), void* data,
                                              void (*discarded)(void* data)) {
  Mutex::AutoLock lock(m_Lock);
  m_MainThreadCallbacks.push_back(MainThreadCallback{function, data, discarded});
}

void BackgroundWorkers::RunMainThreadCallbacks() {
  if (!m_Started) return;
  dynamic_array<MainThreadCallback> callbacks(kMemJobScheduler);
  {
    Mutex::AutoLock lock(m_Lock);
    if (m_MainThreadCallbacks.empty()) return;
    // Each array keeps the label its storage was taken under.
    std::swap(callbacks, m_MainThreadCallbacks);
  }
  // Without the lock: a callback may add entries, which run on the next frame.
  for (const MainThreadCallback& callback : callbacks) callback.function(callback.data);
}

BackgroundWorkers& GetBackgroundWorkers() { return *gBackgroundWorkers.Get(); }

void StopBackgroundWorkers() {
  if (BackgroundWorkers* workers = gBackgroundWorkers.GetIfCreated()) workers->Stop();
}
