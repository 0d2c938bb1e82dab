// The 2D step runs on the main thread while the job system's three workers run jobs of their own: the
// step, its write-back and its contact reports share the engine's memory and object layers with them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Physics2DTestSupport.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "tests/Foundation/Jobs/JobTestSupport.h"

namespace {

struct WorkerShare {
  std::atomic<int64_t> sum{0};
  std::atomic<int32_t> done{0};
};

// Allocates and frees labelled memory and sums what it wrote, as busy engine jobs do.
void BusyJob(void* data, uint32_t index) {
  auto& share = *static_cast<WorkerShare*>(data);
  int64_t sum = 0;
  for (int round = 0; round < 64; ++round) {
    auto* values = static_cast<int32_t*>(AllocateWithLabel(256 * sizeof(int32_t), 16, kMemDynamicArray, 0, __FILE__, __LINE__));
    for (int i = 0; i < 256; ++i) values[i] = static_cast<int32_t>(index) + i;
    for (int i = 0; i < 256; ++i) sum += values[i];
    FreeWithLabel(values, kMemDynamicArray);
  }
  share.sum.fetch_add(sum);
  share.done.fetch_add(1);
}

using Physics2DThreadTest = physics2d_test::SceneTest;

TEST_F(Physics2DThreadTest, TheMainThreadStepsBesideJobsOnThreeWorkers) {
  ScopedJobSystem jobs(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  // Bodies that fall onto a ground collider and report their contacts.
  GameObject& ground = MakeObject("ground", Vector3f(0.0f, -1.0f, 0.0f));
  ground.Activate();
  AddCollider(ground, [](TestBoxCollider2D& c) { c.m_HalfExtents = Vector2f(50.0f, 0.5f); });
  for (int i = 0; i < 20; ++i) {
    Rigidbody2D& body = MakeBody("body", [&](Rigidbody2D& b) {
      b.GetGameObject().GetTransform()->SetPosition(Vector3f(1.5f * static_cast<float>(i) - 15.0f, 0.5f, 0.0f));
    });
    AddCollider(body.GetGameObject());
  }
  constexpr int kRounds = 20;
  constexpr int kJobs = 24;
  for (int round = 0; round < kRounds; ++round) {
    WorkerShare share;
    JobFence fence;
    ScheduleJobForEach(fence, &BusyJob, &share, kJobs);
    // Steps go on until the workers are through, at least one per round.
    do {
      GetPhysics2DManager()->FixedUpdate();
    } while (share.done.load() < kJobs);
    SyncFence(fence);
    int64_t expected = 0;
    for (int index = 0; index < kJobs; ++index)
      for (int i = 0; i < 256; ++i) expected += 64 * int64_t{index + i};
    EXPECT_EQ(share.sum.load(), expected);
  }
  // The bodies came to rest on the ground and said so.
  EXPECT_GT(GetPhysics2DWorld()->GetListener()->GetPairs().size(), 0u);
}

}  // namespace
