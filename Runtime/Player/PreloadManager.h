#pragma once
// Every asynchronous load of the player (scenes, unused-asset unloads) runs as an operation of the one
// preload manager. An operation does its file work on the thread "OrvexPreload" (Perform), then waits
// at the front of the manager's integrating list until the main thread, within the frame budget the
// player loop grants, finishes it (IntegrateTimeSliced over one or more frames, then
// IntegrateMainThread once). Operations are reference counted: the creator, the manager (from queueing
// to integration) and a script handle each hold one reference.
//
// The main thread never runs Perform; the preload thread never runs the integration steps. The
// manager's lock guards its two lists; an operation's state, priority and progress are atomics.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Settings/PreloadOperation.h"

class GfxDevice;

// Told of every operation the manager completes, after its waiting coroutine was resumed; the
// script-side operation object raises its completion event from here. Null removes it.
using PreloadOperationCompletedHook = void (*)(PreloadManagerOperation& operation);
void SetPreloadOperationCompletedHook(PreloadOperationCompletedHook hook);

class PreloadManager {
 public:
  // Flags of IntegrateNextOperation.
  static constexpr int kIntegrateImmediate = 1;  // do not start the thread; integrate even if not allowed
  static constexpr int kIntegrateForce = 2;      // integrate even when scene activation is not allowed

  PreloadManager();
  // Stops the thread first.
  ~PreloadManager();
  PreloadManager(const PreloadManager&) = delete;
  PreloadManager& operator=(const PreloadManager&) = delete;

  // Takes a reference and wakes the thread.
  void AddToQueue(PreloadManagerOperation* operation);
  // Once per frame, from the player loop: integrates within the budget of the thread priority, or
  // everything when a queued operation must complete this frame.
  void UpdatePreloading();
  // Blocks the main thread until both lists are empty; scene activation is forced.
  void WaitForAllAsyncOperationsToComplete();
  bool IntegrateNextOperation(int flags, int budgetMilliseconds);
  bool IsLoading();
  // Ends the thread and returns in every case: what the thread already performed is integrated, what it
  // never took is released unperformed with its waiting coroutine cancelled.
  void Stop();

  // The thread priority (0 to 4) doubles as the background-loading priority that sets the budget.
  ThreadPriority GetThreadPriority() const { return m_Thread.GetPriority(); }
  void SetThreadPriority(ThreadPriority priority) { m_Thread.SetPriority(priority); }
  // The main thread's integration budget per frame for a thread priority.
  static int IntegrationBudgetMilliseconds(int threadPriority);
  bool HasStartedThread() const { return m_ThreadStarted; }

 private:
  static void* ThreadEntry(void* self);
  void ThreadBody();
  void ProcessOneOperation();
  void StartThreadIfNeeded(int flags);
  static void CancelAndRelease(PreloadManagerOperation* operation);

  Semaphore m_WorkSemaphore;
  Semaphore m_IntegratedSemaphore;
  Mutex m_Lock;
  std::vector<PreloadManagerOperation*> m_Pending;
  std::vector<PreloadManagerOperation*> m_Integrating;
  Thread m_Thread;
  bool m_ThreadStarted = false;
  bool m_Stopped = false;
};

// Made on first use; DestroyPreloadManager stops and frees it (the player's shutdown).
PreloadManager& GetPreloadManager();
// One slice of the graphics device's asynchronous upload with the current quality level's time slice
// and buffer size (2 ms and 4 MB without quality settings); nothing without a device.
void UpdateAsyncUploadFromQualitySettings();
// The same slice on a device the caller already holds (the frame's start).
void UpdateAsyncUploadFromQualitySettings(GfxDevice& device);
PreloadManager* GetPreloadManagerPtr();
void DestroyPreloadManager();

// The unused-asset unload that follows a single scene load: the preload thread closes the serialized
// files nothing uses any more, then the main thread runs the unused-asset collector.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation {
 public:
  explicit UnloadUnusedAssetsOperation(bool includeScriptingReferences)
      : m_IncludeScriptingReferences(includeScriptingReferences) {}
  void Perform() override;
  void IntegrateMainThread() override;
  bool CanLoadObjectsThreaded() const override { return false; }

 private:
  bool m_IncludeScriptingReferences;
};

// Constructs and queues it; the caller holds the creator's reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeScriptingReferences);
