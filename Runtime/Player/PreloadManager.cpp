#include "Runtime/Player/PreloadManager.h"

#include <algorithm>
#include <climits>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Settings/QualitySettings.h"

namespace {

constexpr size_t kPreloadThreadStackSize = 0x20000;
constexpr size_t kPreloadThreadTempAllocatorSize = 0x40000;
// Operations the thread already performed are integrated when it stops; one that never finishes its
// time-sliced part (an upload that never completes) is given up after this many passes.
constexpr int kStopIntegrationPasses = 10000;

PreloadManager* gPreloadManager = nullptr;
std::atomic<PreloadOperationCompletedHook> gCompletedHook{nullptr};

int64_t ElapsedWholeMilliseconds(uint64_t startTicks) {
  return static_cast<int64_t>(TicksToNanoseconds(GetAbsoluteTimeTicks() - startTicks) / 1000000u);
}

}  // namespace

void SetPreloadOperationCompletedHook(PreloadOperationCompletedHook hook) {
  gCompletedHook.store(hook, std::memory_order_release);
}

PreloadManager::PreloadManager() {
  m_WorkSemaphore.Create();
  m_IntegratedSemaphore.Create();
  m_Thread.SetName("OrvexPreload");
  m_Thread.SetPriority(kBelowNormalPriority);
}

PreloadManager::~PreloadManager() { Stop(); }

int PreloadManager::IntegrationBudgetMilliseconds(int threadPriority) {
  constexpr int kBudgets[] = {2, 4, 10, 4, 50};
  if (threadPriority < 0 || threadPriority > 4) return 4;
  return kBudgets[threadPriority];
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation) {
  Mutex::AutoLock lock(m_Lock);
  operation->Retain();
  m_Pending.push_back(operation);
  m_WorkSemaphore.Signal();
}

bool PreloadManager::IsLoading() {
  Mutex::AutoLock lock(m_Lock);
  return !m_Pending.empty() || !m_Integrating.empty();
}

void* PreloadManager::ThreadEntry(void* self) {
  static_cast<PreloadManager*>(self)->ThreadBody();
  return nullptr;
}

void PreloadManager::ThreadBody() {
  SetCurrentThreadTempAllocatorSize(kPreloadThreadTempAllocatorSize);
  for (;;) {
    m_WorkSemaphore.WaitForSignal();
    GetGlobalCallbacks().PreloadThreadWakeCallbacks.Invoke();
    if (m_Thread.IsQuitSignaled()) return;
    ProcessOneOperation();
    ThreadTempAllocatorFrameMaintenance();
  }
}

void PreloadManager::ProcessOneOperation() {
  PreloadManagerOperation* operation = nullptr;
  {
    Mutex::AutoLock lock(m_Lock);
    // Highest priority first; among equals the earliest queued, since only a strictly higher one wins.
    size_t chosen = 0;
    for (size_t i = 1; i < m_Pending.size(); ++i)
      if (m_Pending[i]->GetPriority() > m_Pending[chosen]->GetPriority()) chosen = i;
    if (m_Pending.empty()) return;
    operation = m_Pending[chosen];
    m_Pending.erase(m_Pending.begin() + static_cast<std::ptrdiff_t>(chosen));
    m_Integrating.push_back(operation);
  }
  operation->Perform();
  const bool threaded = operation->CanLoadObjectsThreaded();
  operation->SetState(kPreloadPerformed);
  // Nothing else may load until the main thread has integrated it; a stop wakes the thread too.
  if (!threaded && !m_Thread.IsQuitSignaled()) m_IntegratedSemaphore.WaitForSignal();
}

void PreloadManager::StartThreadIfNeeded(int flags) {
  if (m_ThreadStarted || m_Stopped || (flags & kIntegrateImmediate) != 0) return;
  {
    Mutex::AutoLock lock(m_Lock);
    if (m_Pending.empty()) return;
  }
  m_ThreadStarted = true;
  m_Thread.Run(&PreloadManager::ThreadEntry, this, kPreloadThreadStackSize);
}

void UpdateAsyncUploadFromQualitySettings(GfxDevice& device) {
  int32_t timeSlice = 2, bufferSize = 4;
  if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && !quality->m_QualitySettings.empty()) {
    timeSlice = quality->GetCurrent().asyncUploadTimeSlice;
    bufferSize = quality->GetCurrent().asyncUploadBufferSize;
  }
  device.AsyncResourceUpload(timeSlice, bufferSize);
}

void UpdateAsyncUploadFromQualitySettings() {
  if (HasGfxDevice()) UpdateAsyncUploadFromQualitySettings(GetGfxDevice());
}

bool PreloadManager::IntegrateNextOperation(int flags, int budgetMilliseconds) {
  StartThreadIfNeeded(flags);
  // Textures being read wait in their load's upload queue until their pixels are on the device.
  UpdateAsyncUploadFromQualitySettings();
  PreloadManagerOperation* operation = nullptr;
  {
    Mutex::AutoLock lock(m_Lock);
    if (m_Integrating.empty()) return false;
    operation = m_Integrating.front();
  }
  const PreloadOperationState state = operation->GetState();
  if (!operation->IntegrateTimeSliced(budgetMilliseconds)) return false;
  // An operation whose scene activation is not allowed stays at the front and holds back every
  // operation behind it.
  const bool allowed = (flags & (kIntegrateImmediate | kIntegrateForce)) != 0 || operation->GetAllowSceneActivation();
  if (state != kPreloadPerformed || !allowed) return false;
  {
    Mutex::AutoLock lock(m_Lock);
    m_Integrating.erase(m_Integrating.begin());
  }
  operation->IntegrateMainThread();
  if (!operation->CanLoadObjectsThreaded()) m_IntegratedSemaphore.Signal();
  operation->SetState(kPreloadDone);
  operation->InvokeCoroutine();
  if (PreloadOperationCompletedHook hook = gCompletedHook.load(std::memory_order_acquire)) hook(*operation);
  operation->Release();
  return true;
}

void PreloadManager::UpdatePreloading() {
  bool mustComplete = false;
  {
    Mutex::AutoLock lock(m_Lock);
    for (PreloadManagerOperation* operation : m_Pending) mustComplete = mustComplete || operation->MustCompleteNextFrame();
    for (PreloadManagerOperation* operation : m_Integrating)
      mustComplete = mustComplete || operation->MustCompleteNextFrame();
  }
  if (mustComplete) {
    WaitForAllAsyncOperationsToComplete();
    return;
  }
  const int budget = IntegrationBudgetMilliseconds(GetThreadPriority());
  const uint64_t start = GetAbsoluteTimeTicks();
  int64_t remaining = budget;
  while (IntegrateNextOperation(0, static_cast<int>(remaining))) {
    remaining = budget - ElapsedWholeMilliseconds(start);
    if (remaining <= 0) break;
  }
}

void PreloadManager::WaitForAllAsyncOperationsToComplete() {
  const ThreadPriority saved = GetThreadPriority();
  SetThreadPriority(kHighestPriority);
  while (IsLoading()) {
    // A pass that integrated something looks for the next operation at once; one that found nothing
    // ready waits for the thread instead of spinning.
    if (IntegrateNextOperation(kIntegrateForce, INT_MAX)) continue;
    Thread::Sleep(0.01);
    Thread::Sleep(0.001);
  }
  SetThreadPriority(saved);
}

void PreloadManager::CancelAndRelease(PreloadManagerOperation* operation) {
  operation->CleanupCoroutine();
  operation->Release();
}

void PreloadManager::Stop() {
  if (m_Stopped) return;
  m_Stopped = true;
  if (m_ThreadStarted) {
    m_Thread.SignalQuit();
    m_WorkSemaphore.Signal();
    // A thread waiting for the integration of an operation that must not overlap wakes as well.
    m_IntegratedSemaphore.Signal();
    m_Thread.WaitForExit(false);
  }
  // No thread runs now. What it performed is finished here, in order; nothing is performed any more.
  for (int pass = 0; pass < kStopIntegrationPasses; ++pass) {
    PreloadManagerOperation* front = nullptr;
    {
      Mutex::AutoLock lock(m_Lock);
      if (m_Integrating.empty()) break;
      front = m_Integrating.front();
    }
    if (front->GetState() != kPreloadPerformed) break;
    if (!IntegrateNextOperation(kIntegrateImmediate | kIntegrateForce, INT_MAX)) Thread::Sleep(0.001);
  }
  std::vector<PreloadManagerOperation*> abandoned;
  {
    Mutex::AutoLock lock(m_Lock);
    abandoned.swap(m_Integrating);
    abandoned.insert(abandoned.end(), m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
  }
  for (PreloadManagerOperation* operation : abandoned) CancelAndRelease(operation);
}

PreloadManager& GetPreloadManager() {
  if (gPreloadManager == nullptr) gPreloadManager = NewObjectWithLabel<PreloadManager>(kMemManager, __FILE__, __LINE__);
  return *gPreloadManager;
}

PreloadManager* GetPreloadManagerPtr() { return gPreloadManager; }

void DestroyPreloadManager() {
  if (gPreloadManager == nullptr) return;
  PreloadManager* manager = gPreloadManager;
  manager->Stop();
  gPreloadManager = nullptr;
  DeleteObjectWithLabel(manager, kMemManager);
}

void UnloadUnusedAssetsOperation::Perform() {
  if (HasPersistentManager()) GetPersistentManager().UnloadUnusedSerializedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread() {
  UnloadUnusedAssets(m_IncludeScriptingReferences);
  SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptingReferences) {
  UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation(includeScriptingReferences);
  GetPreloadManager().AddToQueue(operation);
  return operation;
}
