#pragma once
// What every asynchronous load of the player is, as the scripts' operation handles see it: reference
// counted, its state, priority and progress atomics, its background part and its main-thread steps. The
// preload manager of the player runs them; the bindings only hold, query and release them.
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Utilities/AsyncOperation.h"

enum PreloadOperationState : int32_t {
  kPreloadQueued = 0,
  kPreloadPerformed = 1,  // the background part finished; waiting for integration
  kPreloadDone = 2,
};

class PreloadManagerOperation : public AsyncOperation {
 public:
  PreloadManagerOperation() = default;
  ~PreloadManagerOperation() override;

  virtual bool IsDone() const { return GetState() == kPreloadDone; }
  virtual float GetProgress() const { return m_Progress.value.load(std::memory_order_relaxed); }
  // Larger runs first on the preload thread; scripts may change it while the operation is queued.
  virtual int GetPriority() const { return m_Priority.load(std::memory_order_relaxed); }
  virtual void SetPriority(int priority) { m_Priority.store(priority, std::memory_order_relaxed); }
  virtual bool GetAllowSceneActivation() const { return true; }
  virtual void SetAllowSceneActivation(bool allow) { (void)allow; }
  // The background part, on the preload thread.
  virtual void Perform() = 0;
  // Main-thread work that may be spread over frames, called from the moment the thread takes the
  // operation; true once it has finished.
  virtual bool IntegrateTimeSliced(int budgetMilliseconds) {
    (void)budgetMilliseconds;
    return true;
  }
  // The final main-thread step.
  virtual void IntegrateMainThread() {}
  // True makes the next frame wait until every queued operation is done.
  virtual bool MustCompleteNextFrame() const { return false; }
  // False makes the preload thread wait until this operation is integrated before it takes another.
  virtual bool CanLoadObjectsThreaded() const { return true; }

  PreloadOperationState GetState() const {
    return static_cast<PreloadOperationState>(m_State.load(std::memory_order_acquire));
  }
  // Published with a full barrier: whatever the step before wrote is visible to the other thread.
  void SetState(PreloadOperationState state) { m_State.store(state, std::memory_order_seq_cst); }
  void SetProgress(float progress) { m_Progress.value.store(progress, std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> m_State{kPreloadQueued};
  std::atomic<int32_t> m_Priority{0};
  // The loading thread may publish progress for every object it reads while the main thread polls the
  // state: a cache line of its own keeps those writes off the state's line.
  struct alignas(64) Progress {
    std::atomic<float> value{0.0f};
  };
  Progress m_Progress;
};
