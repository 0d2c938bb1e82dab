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

BackgroundWorkers::BackgroundWorkers() { Start(); }

BackgroundWorkers::~BackgroundWorkers() { Stop(); }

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
  m_JobSystem->Shutdown(JobSystem::kQuitNow);
  DeleteObjectWithLabel(m_JobSystem, kMemJobScheduler);
  m_JobSystem = nullptr;
  m_Started = false;
}

JobFence BackgroundWorkers::ScheduleJob(JobFunction function, void* data) {
  if (!m_Started) return JobFence{};
  return m_JobSystem->ScheduleJob(function, data, nullptr, 0, JobKickMode::kQueued);
}

void BackgroundWorkers::AddMainThreadCallback(void (*function)(void* data), void* data) {
  Mutex::AutoLock lock(m_Lock);
  m_MainThreadCallbacks.push_back(MainThreadCallback{function, data});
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
