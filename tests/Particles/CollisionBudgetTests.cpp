// The world collision's ray budget and cell cache, frame by frame, with a recording stand-in for the 3D
// physics' batched query (this test program has no physics module): which particles each update sweeps at
// medium quality, the budget shared by two steps, the low quality's one frame in five, and the cache
// answering particles that are not swept.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/QualitySettings.h"

namespace {

using namespace particles_test;

// Answers each batch with a hit wherever hitFor says (the plane y = 0, say), and records the batches.
class RecordingRaycast : public IRaycast {
 public:
  int32_t BatchIntersect(const RaycastBatchRecord* segments, int32_t count, RaycastBatchResult* results, uint32_t,
                         bool, int32_t, int32_t, bool) override {
    batches.emplace_back();
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
      batches.back().push_back(segments[i].start);
      if (hitFor && hitFor(segments[i])) {
        const float t = segments[i].start.y / (segments[i].start.y - segments[i].end.y);
        const Vector3f point = segments[i].start + (segments[i].end - segments[i].start) * t;
        results[written++] = RaycastBatchResult{i, point, Vector3f(0, 1, 0), 42, 42};
      }
    }
    return written;
  }
  bool Raycast(const Ray&, uint32_t, int32_t, RaycastHit&, float) override { return false; }
  void RaycastAll(const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
  GameObject* GetHitRigidbodyObject(const RaycastHit&) override { return nullptr; }

  std::vector<std::vector<Vector3f>> batches;
  std::function<bool(const RaycastBatchRecord&)> hitFor;
};

class CollisionBudget : public ParticleSystemTest {
 protected:
  void SetUp() override {
    ParticleSystemTest::SetUp();
    ASSERT_EQ(GetIRaycast(), nullptr) << "this program has no 3D physics";
    SetIRaycast(&m_Physics);
    m_SavedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    m_Quality = static_cast<QualitySettings*>(ProduceObject(kClassIDQualitySettings, 0, kMemBaseObject, CreationMode::Register));
    m_Quality->Reset();
    SetManagerInContext(kManagerSlotQualitySettings, m_Quality);
  }
  void TearDown() override {
    ParticleSystemTest::TearDown();
    SetIRaycast(nullptr);
    SetManagerInContext(kManagerSlotQualitySettings, m_SavedQuality);
    DestroySingleObject(m_Quality);
  }
  // count particles at x = their index, falling at 1 unit/s, that live for ever; world mode at quality.
  ParticleSystem& Falling(int count, int32_t quality, int32_t budget) {
    const_cast<QualitySetting&>(m_Quality->GetCurrent()).particleRaycastBudget = budget;
    ParticleSystem& system = MakeSystem("falling");
    system.Settings().moveWithTransform = false;
    system.Initial().startLifetime.scalar = 1000.0f;
    system.Initial().startLifetime.Refresh();
    system.Initial().startSpeed.scalar = 0.0f;
    system.Initial().startSpeed.Refresh();
    system.Initial().maxNumParticles = count;
    system.m_Emission.rate.scalar = 0.0f;
    system.m_Emission.rate.Refresh();
    system.m_Emission.m_BurstCount = 1;
    system.m_Emission.times[0] = 0.0f;
    system.m_Emission.counts[0] = system.m_Emission.maxCounts[0] = static_cast<uint16_t>(count);
    system.Play(true);
    Frame(0.02f);
    ParticleArrays& p = system.Particles();
    EXPECT_EQ(p.Count(), static_cast<size_t>(count));
    for (size_t i = 0; i < p.Count(); ++i) {
      p.position[i] = Vector3f(static_cast<float>(i), 5.0f, 0.0f);
      p.velocity[i] = Vector3f(0.0f, -1.0f, 0.0f);
    }
    CollisionModule& collision = *system.m_Collision;
    collision.enabled = true;
    collision.type = 1;
    collision.quality = quality;
    return system;
  }
  // The particle indices of each batch (a particle's start lies at x = its index).
  std::vector<std::pair<int, int>> Ranges() const {
    std::vector<std::pair<int, int>> ranges;
    for (const auto& batch : m_Physics.batches)
      ranges.push_back({static_cast<int>(std::lround(batch.front().x)), static_cast<int>(std::lround(batch.back().x))});
    return ranges;
  }

  RecordingRaycast m_Physics;
  QualitySettings* m_Quality = nullptr;
  Object* m_SavedQuality = nullptr;
};

TEST_F(CollisionBudget, MediumQualitySweepsTheBudgetFromWhereItStopped) {
  Falling(250, 1, 100);
  for (int frame = 0; frame < 4; ++frame) Frame(0.02f);  // one update step a frame
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 99}, {100, 199}, {200, 249}, {0, 99}}));
}

TEST_F(CollisionBudget, HighQualitySweepsEveryParticleWhateverTheBudget) {
  Falling(250, 0, 4);
  for (int frame = 0; frame < 2; ++frame) Frame(0.02f);
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 249}, {0, 249}}));
}

TEST_F(CollisionBudget, TwoStepsShareOneFramesBudget) {
  ParticleSystem& system = Falling(60, 1, 100);
  // The update given a budget of 100 itself (the manager would give no system more than its count).
  system.PrepareUpdate(false, 0.05f);
  ParticleSystem::UpdateJob(system, false, false, 100, 0.05f);  // two steps of 0.025 s
  system.FinishUpdate();
  EXPECT_EQ(Ranges(), (std::vector<std::pair<int, int>>{{0, 59}, {0, 39}}))
      << "the second step starts at 100, past the count, so from 0, with the 40 left";
}

TEST_F(CollisionBudget, LowQualitySweepsOneFrameInFiveAndTheCacheAnswersTheRest) {
  ParticleSystem& system = Falling(10, 2, 100);
  // Particles 0-4 fall through y = 0 within one cell column; 5-9 rise in the same cells.
  ParticleArrays& p = system.Particles();
  for (size_t i = 0; i < p.Count(); ++i) {
    p.position[i] = Vector3f(0.1f * static_cast<float>(i % 5), i < 5 ? 0.9f : -0.9f, 0.0f);
    p.velocity[i] = Vector3f(0.0f, i < 5 ? -10.0f : 10.0f, 0.0f);
  }
  system.m_Collision->voxelSize = 1.0f;
  m_Physics.hitFor = [](const RaycastBatchRecord& r) { return r.start.y > 0.0f && r.end.y <= 0.0f; };
  std::vector<int> sweptFrames;
  std::vector<float> firstVelocity;
  for (int frame = 1; frame <= 10; ++frame) {
    const size_t before = m_Physics.batches.size();
    if (frame == 6) {  // the cache was filled on frame 5: fall through the plane again without a sweep
      for (size_t i = 0; i < p.Count(); ++i) {
        p.position[i] = Vector3f(0.1f * static_cast<float>(i % 5), i < 5 ? 0.1f : -0.1f, 0.0f);
        p.velocity[i] = Vector3f(0.0f, i < 5 ? -10.0f : 10.0f, 0.0f);
      }
    }
    Frame(0.02f);
    if (m_Physics.batches.size() > before) sweptFrames.push_back(frame);
    if (frame == 6) {
      for (size_t i = 0; i < p.Count(); ++i) firstVelocity.push_back(p.velocity[i].y);
    }
  }
  EXPECT_EQ(sweptFrames, (std::vector<int>{5, 10}));
  ASSERT_EQ(firstVelocity.size(), 10u);
  int bounced = 0, rising = 0;
  for (size_t i = 0; i < 10; ++i) {
    if (firstVelocity[i] > 0.0f) (i < 5 ? bounced : rising)++;
  }
  EXPECT_EQ(bounced, 5) << "the falling particles meet the cached plane";
  EXPECT_EQ(rising, 5) << "the rising ones keep rising: a plane behind them is no collision";
}

}  // namespace
