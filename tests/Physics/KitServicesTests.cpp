// The kit's host services: kit memory under the physics label, kit errors in the log by code, tasks run
// as jobs and never inline (as they come when no job system was made), and a step driven through its
// completion task on 0 or more workers or without a job system.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;

TEST(PhysicsKitAllocator, BlocksAreAlignedTo16UnderThePhysicsLabel) {
  PhysicsKitAllocator& allocator = GetPhysicsKitServices().allocator;
  BaseAllocator* physics = GetMemoryManager().GetAllocator(kMemPhysics);
  ASSERT_NE(physics, nullptr);
  const int before = physics->GetNumberOfAllocations();
  void* blocks[3] = {allocator.allocate(100, "t", __FILE__, __LINE__), allocator.allocate(1, "t", __FILE__, __LINE__),
                     allocator.allocate(4096, "t", __FILE__, __LINE__)};
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  }
  EXPECT_EQ(physics->GetNumberOfAllocations(), before + 3);
  for (void* block : blocks) allocator.deallocate(block);
  EXPECT_EQ(physics->GetNumberOfAllocations(), before);
}

TEST(PhysicsErrorStream, ReportsByCode) {
  struct Case {
    int32_t code;
    int plainLines;  // logged without a source
    int errors;      // logged as errors at the kit's file and line
  };
  const Case cases[] = {
      {kit3d::kDebugInfo, 1, 1},        {kit3d::kDebugWarning, 0, 0},     {kit3d::kInvalidParameter, 0, 1},
      {kit3d::kInvalidOperation, 0, 1}, {kit3d::kOutOfMemory, 0, 1},      {kit3d::kInternalError, 0, 1},
      {kit3d::kAbort, 0, 1},            {kit3d::kPerfWarning, 0, 0},
  };
  for (const Case& c : cases) {
    ReportRecorder recorder;
    GetPhysicsKitServices().errorStream.reportError(c.code, "kit says", "kit/Source.cpp", 77);
    int plain = 0, errors = 0;
    for (const physics_test::Report& r : recorder.Reports()) {
      ASSERT_EQ(r.message, "kit says");
      if (r.mode == kLogModeLog && r.file.empty() && r.line == 0) ++plain;
      if (r.mode == kLogModeError && r.file == "kit/Source.cpp" && r.line == 77) ++errors;
    }
    EXPECT_EQ(plain, c.plainLines) << "code " << c.code;
    EXPECT_EQ(errors, c.errors) << "code " << c.code;
    EXPECT_EQ(recorder.Reports().size(), static_cast<size_t>(c.plainLines + c.errors)) << "code " << c.code;
  }
}

// A task that records the thread it ran on and how often it ran and was released.
class RecordingTask final : public kit3d::BaseTask {
 public:
  void run() override {
    thread = std::this_thread::get_id();
    runs.fetch_add(1, std::memory_order_relaxed);
  }
  const char* getName() const override { return "recording"; }
  void release() override { released.store(true, std::memory_order_release); }
  std::atomic<int> runs{0};
  std::atomic<bool> released{false};
  std::thread::id thread;
};

TEST(PhysicsJobDispatcher, QueuesEveryTaskAsAJobAndNeverRunsItInline) {
  for (int workers : {0, 2}) {
    ScopedJobSystem jobs(workers);
    PhysicsJobDispatcher& dispatcher = GetPhysicsKitServices().dispatcher;
    EXPECT_EQ(dispatcher.getWorkerCount(), static_cast<uint32_t>(workers));
    RecordingTask task;
    dispatcher.submitTask(task);
    if (workers == 0) {
      EXPECT_EQ(task.runs.load(), 0) << "submitTask ran the task itself";
    }
    while (!task.released.load(std::memory_order_acquire)) ExecuteOneJob();
    EXPECT_EQ(task.runs.load(), 1);
  }
}

// The player makes no job system: a task then runs as it is submitted (the first fixed step of a scene
// with a body used to crash on the missing job queue).
TEST(PhysicsJobDispatcher, WithoutAJobSystemATaskRunsAsItIsSubmitted) {
  ASSERT_FALSE(IsJobSystemCreated());
  PhysicsKitServices& services = GetPhysicsKitServices();
  EXPECT_EQ(services.dispatcher.getWorkerCount(), 0u);
  RecordingTask task;
  services.dispatcher.submitTask(task);
  EXPECT_EQ(task.runs.load(), 1);
  EXPECT_TRUE(task.released.load());
  EXPECT_EQ(task.thread, std::this_thread::get_id());
}

// The kit's own continuation rule: a task hands its continuation on only once it has been released.
// Workers -1: no job system at all, as in the player.
TEST(PhysicsCompletionTask, RunsOnceTheStepHasEndedWhateverTheWorkerCount) {
  kit3d::TolerancesScale scale;
  for (int workers : {-1, 0, 1, 3}) {
    std::optional<ScopedJobSystem> jobs;
    if (workers >= 0) jobs.emplace(workers);
    ASSERT_EQ(workers >= 0, IsJobSystemCreated());
    PhysicsKitServices& services = GetPhysicsKitServices();
    kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, services.allocator, services.errorStream);
    ASSERT_NE(foundation, nullptr);
    kit3d::Physics* physics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, scale);
    ASSERT_NE(physics, nullptr);
    kit3d::SceneDesc desc(scale);
    desc.gravity = {0.0f, -10.0f, 0.0f};
    desc.cpuDispatcher = &services.dispatcher;
    kit3d::Scene* scene = physics->createScene(desc);
    kit3d::RigidDynamic* body = physics->createRigidDynamic({});
    scene->addActor(*body);

    SimulateAndFetch(*scene, services.mainCompletion, 0.5f);
    EXPECT_TRUE(services.mainCompletion.IsDone());
    EXPECT_FALSE(scene->isSimulating());
    EXPECT_EQ(services.mainCompletion.GetScene(), scene);
    // One step of semi-implicit Euler: v = g·dt first, then x = v·dt.
    EXPECT_FLOAT_EQ(body->getLinearVelocity().y, -5.0f) << workers << " workers";
    EXPECT_FLOAT_EQ(body->getGlobalPose().p.y, -2.5f) << workers << " workers";

    body->release();
    scene->release();
    physics->release();
    foundation->release();
  }
}

TEST(PhysicsCompletionTask, WithoutWorkersTheSteppingThreadRunsEveryTask) {
  ScopedJobSystem jobs(0);
  // Tasks of the kit that follow each other: each one's continuation is the next.
  struct ChainTask final : kit3d::LightCpuTask {
    void run() override { thread = std::this_thread::get_id(); }
    const char* getName() const override { return "chain"; }
    void Arm(kit3d::TaskManager& tm, kit3d::LightCpuTask* next) { setContinuation(tm, next); }
    std::thread::id thread;
  };
  kit3d::TaskManager manager(&GetPhysicsKitServices().dispatcher);
  struct Completion final : kit3d::LightCpuTask {
    void run() override { done.store(true, std::memory_order_release); }
    const char* getName() const override { return "done"; }
    void Arm(kit3d::TaskManager& tm) { setContinuation(tm, nullptr); }
    std::atomic<bool> done{false};
  } completion;
  completion.Arm(manager);
  ChainTask second, first;
  second.Arm(manager, &completion);
  first.Arm(manager, &second);
  completion.removeReference();
  second.removeReference();
  first.removeReference();
  while (!completion.done.load(std::memory_order_acquire)) ASSERT_TRUE(ExecuteOneJob()) << "a task was not queued";
  EXPECT_EQ(first.thread, std::this_thread::get_id());
  EXPECT_EQ(second.thread, std::this_thread::get_id());
}

// Kit allocations through a counting allocator over the engine's.
class CountingKitAllocator final : public kit3d::AllocatorCallback {
 public:
  void* allocate(size_t size, const char* typeName, const char* fileName, int line) override {
    ++allocations;
    return GetPhysicsKitServices().allocator.allocate(size, typeName, fileName, line);
  }
  void deallocate(void* memory) override { GetPhysicsKitServices().allocator.deallocate(memory); }
  std::atomic<int> allocations{0};
};

// Once the world has seen its pairs, a step takes no kit memory: the task, the completion task and the
// job records are reused, and Bullet's arrays keep their capacity.
TEST(PhysicsKitStep, AllocatesNothingOnceWarm) {
  ScopedJobSystem jobs(1);
  CountingKitAllocator allocator;
  PhysicsKitServices& services = GetPhysicsKitServices();
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, allocator, services.errorStream);
  ASSERT_NE(foundation, nullptr);
  kit3d::TolerancesScale scale;
  kit3d::Physics* physics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, scale);
  kit3d::Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
  kit3d::SceneDesc desc(scale);
  desc.cpuDispatcher = &services.dispatcher;
  const int beforeScene = allocator.allocations.load();
  kit3d::Scene* scene = physics->createScene(desc);
  // Bullet's world, its pools and its arrays come from the kit's allocator too.
  EXPECT_GT(allocator.allocations.load(), beforeScene + 5);
  std::vector<kit3d::RigidDynamic*> bodies;
  for (int i = 0; i < 64; ++i) {
    // Neighbours 1.5 m apart, radius 0.5, heading into each other and apart.
    kit3d::RigidDynamic* body = physics->createRigidDynamic(
        {{}, {static_cast<float>(i % 4) * 1.5f, static_cast<float>(i / 4 % 4) * 1.5f, static_cast<float>(i / 16) * 1.5f}});
    body->createShape(kit3d::Geometry::Sphere(0.5f), *material, {});
    kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
    body->setSleepThreshold(0.0f);
    scene->addActor(*body);
    body->setLinearVelocity({static_cast<float>(i % 3) - 1.0f, static_cast<float>(i % 5) - 2.0f, 0.5f});
    bodies.push_back(body);
  }
  for (int i = 0; i < 200; ++i) SimulateAndFetch(*scene, services.mainCompletion, 0.02f);
  const int warm = allocator.allocations.load();
  for (int i = 0; i < 100; ++i) SimulateAndFetch(*scene, services.mainCompletion, 0.02f);
  EXPECT_EQ(allocator.allocations.load(), warm);
  for (kit3d::RigidDynamic* body : bodies) body->release();
  scene->release();
  physics->release();
  foundation->release();
}

}  // namespace
