#include "Runtime/Physics/PhysicsKitServices.h"

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

void* PhysicsKitAllocator::allocate(size_t size, const char*, const char*, int) {
  return AllocateWithLabel(size, 16, kMemPhysics, 0, __FILE__, __LINE__);
}

void PhysicsKitAllocator::deallocate(void* memory) { FreeWithLabel(memory, kMemPhysics); }

void ErrorStream::reportError(int32_t code, const char* message, const char* file, int line) {
  if (code == kit3d::kDebugWarning || code == kit3d::kPerfWarning) return;
  if (code == kit3d::kDebugInfo) ReportLogMessage(message, 0, "", 0, kLogModeLog, 0, 0, nullptr);
  ReportLogMessage(message, 0, file, line, kLogModeError, 0, 0, nullptr);
}

namespace {

void RunKitTask(void* data) {
  auto* task = static_cast<kit3d::BaseTask*>(data);
  task->run();
  task->release();
}

}  // namespace

void PhysicsJobDispatcher::submitTask(kit3d::BaseTask& task) {
  // A program that made no job system (the player makes none) runs the kit's tasks as they come: no
  // queue would ever take them, and the step's wait for its completion would never end.
  if (!IsJobSystemCreated()) {
    RunKitTask(&task);
    return;
  }
  JobFence fence;
  ScheduleJob(fence, &RunKitTask, &task, kJobScheduleKickNow);
  // Nothing waits on the job itself: the step's completion task says when the kit's work is over.
  ClearFenceWithoutSync(fence);
}

uint32_t PhysicsJobDispatcher::getWorkerCount() const {
  return static_cast<uint32_t>(GetJobWorkerThreadCount());
}

PhysicsKitServices& GetPhysicsKitServices() {
  static PhysicsKitServices services;
  return services;
}

void SimulateAndFetch(kit3d::Scene& scene, CompletionTask& completion, float elapsedTime) {
  completion.Prepare(scene);
  scene.simulate(elapsedTime, &completion);
  completion.removeReference();
  // Helping instead of blocking: without workers this thread runs every task of the step itself.
  while (!completion.IsDone()) ExecuteOneJob();
  scene.fetchResults(true);
}
