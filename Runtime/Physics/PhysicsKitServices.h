#pragma once
// What the 3D physics kit asks of its host: the allocator and error callback its foundation keeps, the
// CPU dispatcher its scenes run their tasks through, and the completion task that tells a stepping caller
// that a step is over. One instance of each lives for the whole process (GetPhysicsKitServices); none
// holds state of its own beyond the completion tasks' done flags.
#include <atomic>

#include "Platform/Physics3D/Kit.h"

// Kit memory under the "Physics" label, aligned to 16; safe from job-system workers.
class PhysicsKitAllocator final : public kit3d::AllocatorCallback {
 public:
  void* allocate(size_t size, const char* typeName, const char* fileName, int line) override;
  void deallocate(void* memory) override;
};

// Kit errors into the engine's log. Debug and performance warnings are dropped; debug information is
// logged as a plain line without a source and then once more as an error at the kit's file and line;
// every other code is an error at the kit's file and line. Safe from job-system workers.
class ErrorStream final : public kit3d::ErrorCallback {
 public:
  void reportError(int32_t code, const char* message, const char* file, int line) override;
};

// Every kit task becomes one job of the engine's job system, queued at once; a task is never run inline
// by submitTask, so the thread that submits it does not run kit work it did not ask for.
class PhysicsJobDispatcher final : public kit3d::CpuDispatcher {
 public:
  void submitTask(kit3d::BaseTask& task) override;
  uint32_t getWorkerCount() const override;
};

// The last task of a step: running it only sets the done flag, which the stepping thread polls.
class CompletionTask final : public kit3d::LightCpuTask {
 public:
  ~CompletionTask() override { mTm = nullptr; }
  void run() override { m_Done.store(true, std::memory_order_release); }
  const char* getName() const override { return "Completion Task"; }
  // Nothing to hand on: a completion task has no continuation. Once run has set the flag the stepping
  // thread may prepare this task for the next step, so the worker touches nothing of it here.
  void release() override {}

  // Ready for a step of scene: its task manager, no continuation, one reference (the caller's).
  void Prepare(kit3d::Scene& scene) {
    reset(scene.getTaskManager(), nullptr, 1);
    m_Scene = &scene;
    m_Done.store(false, std::memory_order_relaxed);
  }
  bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
  kit3d::Scene* GetScene() const { return m_Scene; }

 private:
  std::atomic<bool> m_Done{false};
  kit3d::Scene* m_Scene = nullptr;
};

struct PhysicsKitServices {
  PhysicsKitAllocator allocator;
  ErrorStream errorStream;
  PhysicsJobDispatcher dispatcher;
  CompletionTask mainCompletion;
  CompletionTask clothCompletion;
};
PhysicsKitServices& GetPhysicsKitServices();

// One step of elapsedTime seconds of scene, the way a stepping caller uses a completion task: simulate
// with it, drop the caller's reference, run queued jobs on this thread until it has run (all of the
// step's jobs when there are no workers), then fetch the results.
void SimulateAndFetch(kit3d::Scene& scene, CompletionTask& completion, float elapsedTime);
