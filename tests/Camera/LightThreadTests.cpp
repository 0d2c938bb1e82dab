// Lights shared with jobs: the light step of culling gives the same set with zero, one and three
// workers, and jobs reading the culled records while the main thread recolours every light keep seeing
// the records as they were culled.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "CameraTestSupport.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace camera_test;

namespace {

class LightJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(IsJobSystemCreated());
    BuildRenderingMessageTable([] { Light::InitializeClass(); });
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      ownsClassState = true;
    }
    world = std::make_unique<World>();
    // A grid of point lights in front of a camera at the origin looking down -z, some beyond its sides.
    for (int i = 0; i < 60; ++i) {
      GameObject& gameObject = world->Make("light");
      gameObject.GetTransform()->SetPosition(Vector3f(static_cast<float>(i % 10) * 4.0f - 20.0f,
                                                      static_cast<float>(i / 10) - 3.0f, -10.0f - static_cast<float>(i)));
      Light& light = world->Add<Light>(gameObject);
      light.Reset();
      light.SetRange(1.0f + static_cast<float>(i % 4));
      light.SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
      lights.push_back(&light);
    }
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    params.worldToClip = projection;
    ExtractProjectionPlanes(params.worldToClip, params.planes);
  }
  void TearDown() override {
    world.reset();
    if (ownsClassState) CleanupRenderSettingsClass();
  }

  std::unique_ptr<World> world;
  std::vector<Light*> lights;
  LightCullParams params;
  bool ownsClassState = false;
};

struct Snapshot {
  const SharedLightData* light;
  int type;
  float fade;
  Rectf rect;
};

std::vector<Snapshot> Take(const CulledLightSet& set) {
  std::vector<Snapshot> out;
  for (const CulledLight& r : set.lights) out.push_back({r.light, r.type, r.fade, r.screenRect});
  return out;
}

TEST_F(LightJobs, CullingGivesTheSameSetWithZeroOneAndThreeWorkers) {
  CulledLightSet reference;
  CullLights(params, reference);  // no job system: one range on the main thread
  ASSERT_GT(reference.visiblePointCount, 16);
  ASSERT_GT(reference.fadingPointCount, 0);
  const std::vector<Snapshot> expected = Take(reference);
  for (const int processors : {1, 2, 4}) {
    CreateJobSystem(processors);
    CulledLightSet set;
    CullLights(params, set);
    const std::vector<Snapshot> got = Take(set);
    ASSERT_EQ(got.size(), expected.size()) << processors;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].light, expected[i].light) << processors << " " << i;
      EXPECT_EQ(got[i].fade, expected[i].fade);
      EXPECT_EQ(got[i].rect, expected[i].rect);
    }
    set.Clear();
    DestroyJobSystem();
  }
}

struct ReadJob {
  const CulledLightSet* set;
  std::atomic<int> started{0};
  std::atomic<bool> stop{false};
  std::atomic<int> changed{0};
};

void ReadRecords(void* data, unsigned) {
  ReadJob& job = *static_cast<ReadJob*>(data);
  job.started.fetch_add(1);
  for (int round = 0; round < 2000 && !job.stop.load(std::memory_order_relaxed); ++round)
    for (const CulledLight& record : job.set->lights)
      if (record.light->m_Color != ColorRGBAf(0.25f, 0.5f, 0.75f, 1) ||
          record.light->m_RenderData.color.y != 0.5f)
        job.changed.fetch_add(1);
}

TEST_F(LightJobs, JobsKeepTheRecordsTheyCulledWhileTheMainThreadRecolours) {
  CreateJobSystem(4);
  CulledLightSet set;
  CullLights(params, set);
  ASSERT_FALSE(set.lights.empty());
  ReadJob job;
  job.set = &set;
  JobFence fence;
  ScheduleJobForEach(fence, &ReadRecords, &job, 3, nullptr, kJobScheduleKickNow);
  for (int round = 0; round < 50; ++round)
    for (Light* light : lights) light->SetColor(ColorRGBAf(1.0f, static_cast<float>(round) / 50.0f, 0, 1));
  job.stop = true;
  SyncFence(fence);
  EXPECT_EQ(job.changed.load(), 0);
  // The culled lights got records of their own; the set still holds the old ones.
  for (const CulledLight& record : set.lights) {
    EXPECT_EQ(record.light->GetRefCount(), 1);
    EXPECT_EQ(record.light->m_Color, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
  }
  for (Light* light : lights) EXPECT_EQ(light->GetLightData().GetRefCount(), 1);
  set.Clear();
  DestroyJobSystem();
}

}  // namespace
