// Culling groups: the states one camera's cull leaves (visibility, distance bands, the beyond-last-band
// rule, other cameras' groups), the two event calls with their order, the registry's swap removal and
// the release of the script handles; and the jobs against a one-thread loop with several workers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Camera/CullingFilters.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

struct SentEvents {
  CullingGroupScriptHandle target;
  std::vector<CullingGroupEvent> events;
};
std::vector<SentEvents> gSent;
std::vector<CullingGroupScriptHandle> gFreed;

void RecordEvents(CullingGroupScriptHandle target, const CullingGroupEvent* events, int32_t count) {
  gSent.push_back({target, std::vector<CullingGroupEvent>(events, events + count)});
}
void RecordFree(CullingGroupScriptHandle handle) { gFreed.push_back(handle); }
const CullingGroupScriptingHooks kRecordingHooks = {&RecordEvents, &RecordFree};

constexpr int32_t kCamera = 7;
constexpr int32_t kOtherCamera = 8;

class CullingGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSent.clear();
    gFreed.clear();
    SetCullingGroupScriptingHooks(&kRecordingHooks);
    // The half-space z >= 0: a sphere is in view unless wholly behind the plane.
    const Plane plane(Vector3f(0, 0, 1), 0.0f);
    camera.SetPlanes(&plane, 1);
  }
  void TearDown() override { SetCullingGroupScriptingHooks(nullptr); }

  void Cull(int32_t cameraID = kCamera) { registry.CullAndSendEvents(camera, cameraID, JobFence()); }

  SceneCullInput camera;
  CullingGroupRegistry registry;
};

std::vector<uint8_t> States(const CullingGroup& group) {
  return std::vector<uint8_t>(group.GetStates(), group.GetStates() + group.GetSphereCount());
}

TEST_F(CullingGroupTest, VisibleChangesComeFirstThenTheOthersAndPreviousStatesFollow) {
  // In view, behind, in view, behind.
  std::vector<Vector4f> spheres = {Vector4f(0, 0, 5, 1), Vector4f(0, 0, -5, 1), Vector4f(0, 0, -0.5f, 1),
                                   Vector4f(0, 0, -9, 1)};
  CullingGroup group;
  group.SetScriptHandles(11, 12);
  group.SetTargetCamera(kCamera);
  group.SetBoundingSpheres(spheres.data(), 4);
  registry.AddGroup(group);

  Cull();
  EXPECT_EQ(States(group), (std::vector<uint8_t>{128, 0, 128, 0}));
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].target, 11u);
  ASSERT_EQ(gSent[0].events.size(), 2u);
  EXPECT_EQ(gSent[0].events[0].index, 0);
  EXPECT_EQ(gSent[0].events[0].previousState, 0);
  EXPECT_EQ(gSent[0].events[0].currentState, 128);
  EXPECT_EQ(gSent[0].events[1].index, 2);
  EXPECT_TRUE(gSent[1].events.empty());  // the others did not change
  EXPECT_EQ(std::vector<uint8_t>(group.GetPreviousStates(), group.GetPreviousStates() + 4), States(group));

  // Nothing moved: both calls still happen, with no events.
  gSent.clear();
  Cull();
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_TRUE(gSent[0].events.empty());
  EXPECT_TRUE(gSent[1].events.empty());

  // Sphere 0 goes behind the camera, sphere 1 comes into view: one event in each call.
  spheres[0] = Vector4f(0, 0, -5, 1);
  spheres[1] = Vector4f(0, 0, 5, 1);
  gSent.clear();
  Cull();
  ASSERT_EQ(gSent.size(), 2u);
  ASSERT_EQ(gSent[0].events.size(), 1u);
  EXPECT_EQ(gSent[0].events[0].index, 1);
  ASSERT_EQ(gSent[1].events.size(), 1u);
  EXPECT_EQ(gSent[1].events[0].index, 0);
  EXPECT_EQ(gSent[1].events[0].previousState, 128);
  EXPECT_EQ(gSent[1].events[0].currentState, 0);
}

TEST_F(CullingGroupTest, StatesByTargetBandsAndTheBeyondLastBandFlag) {
  // Distances 2 and 10 from the origin; t = d^2 - r^2 against 4 and 100.
  const Vector4f spheres[] = {Vector4f(0, 0, 1, 0.5f), Vector4f(0, 0, 5, 1), Vector4f(0, 0, 50, 1),
                              Vector4f(0, 0, -50, 1)};
  const float bands[] = {2.0f, 10.0f};
  struct Case {
    const char* name;
    int32_t target;
    bool withBands;
    bool allowBeyond;
    std::vector<uint8_t> states;
  };
  const Case cases[] = {
      {"visibility only", kCamera, false, false, {128, 128, 128, 0}},
      {"bands and visibility; beyond the last band is invisible", kCamera, true, false, {128 | 0, 128 | 1, 2, 2}},
      {"bands and visibility; beyond the last band allowed", kCamera, true, true, {128 | 0, 128 | 1, 128 | 2, 2}},
      {"another camera's group: bands only", kOtherCamera, true, true, {0, 1, 2, 2}},
      {"another camera's group without bands: all cleared", kOtherCamera, false, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSent.clear();
    CullingGroup group;
    group.SetTargetCamera(c.target);
    group.SetBoundingSpheres(spheres, 4);
    // A stale visible bit must not survive a cull that tests no visibility.
    for (int i = 0; i < 4; ++i) const_cast<uint8_t*>(group.GetStates())[i] = 128;
    if (c.withBands) group.SetBoundingDistances(bands, 2);
    group.SetAllowInvisibleBeyondLastBand(c.allowBeyond);
    registry.AddGroup(group);
    Cull();
    EXPECT_EQ(States(group), c.states);
    // Only the groups of the culled camera hear about it.
    EXPECT_EQ(gSent.size(), c.target == kCamera ? 2u : 0u);
  }
  EXPECT_EQ(registry.GetGroupCount(), 0);
}

TEST_F(CullingGroupTest, TheReferencePointMovesTheBands) {
  const Vector4f spheres[] = {Vector4f(0, 0, 20, 1)};
  const float bands[] = {5.0f};
  CullingGroup group;
  group.SetTargetCamera(kCamera);
  group.SetBoundingSpheres(spheres, 1);
  group.SetBoundingDistances(bands, 1);
  registry.AddGroup(group);
  Cull();
  EXPECT_EQ(States(group), std::vector<uint8_t>{1});
  group.SetReferencePoint(Vector3f(0, 0, 18));
  Cull();
  EXPECT_EQ(States(group), std::vector<uint8_t>{128});
}

TEST_F(CullingGroupTest, RemovalSwapsTheLastGroupInAndTheDestructorLeavesAndFreesBothHandles) {
  auto* a = new CullingGroup;
  CullingGroup b, c;
  a->SetScriptHandles(21, 22);
  registry.AddGroup(*a);
  registry.AddGroup(b);
  registry.AddGroup(c);
  EXPECT_EQ(c.GetRegistryIndex(), 2);
  delete a;
  EXPECT_EQ(registry.GetGroupCount(), 2);
  EXPECT_EQ(c.GetRegistryIndex(), 0);
  EXPECT_EQ(b.GetRegistryIndex(), 1);
  EXPECT_EQ(gFreed, (std::vector<CullingGroupScriptHandle>{21, 22}));
  registry.RemoveGroup(b);
  EXPECT_EQ(b.GetRegistryIndex(), -1);
  registry.RemoveGroup(b);  // not registered: nothing
  EXPECT_EQ(registry.GetGroupCount(), 1);
  // No groups or no spheres: a cull sends nothing and touches nothing.
  registry.RemoveGroup(c);
  Cull();
  EXPECT_TRUE(gSent.empty());
}

TEST_F(CullingGroupTest, ARegistryGoneFirstLeavesItsGroupsUnregistered) {
  CullingGroup group;
  {
    CullingGroupRegistry shortLived;
    shortLived.AddGroup(group);
  }
  EXPECT_EQ(group.GetRegistryIndex(), -1);
}

TEST_F(CullingGroupTest, JobsAgreeWithAOneThreadLoopWithZeroOneAndThreeWorkers) {
  ASSERT_FALSE(IsJobSystemCreated());
  std::mt19937 random(99);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  // Sizes straddling the per-job minimum so that ranges cut through groups.
  const int32_t sizes[] = {700, 1, 0, 2049, 300};
  std::vector<std::vector<Vector4f>> spheres;
  for (int32_t n : sizes) {
    spheres.emplace_back();
    for (int32_t i = 0; i < n; ++i)
      spheres.back().emplace_back(uniform(-50, 50), uniform(-50, 50), uniform(-50, 50), uniform(0.1f, 3));
  }
  const float bands[] = {10.0f, 20.0f, 40.0f};
  for (const int processors : {1, 2, 4}) {
    CreateJobSystem(processors);
    std::vector<CullingGroup> groups(std::size(sizes));
    for (size_t g = 0; g < groups.size(); ++g) {
      groups[g].SetTargetCamera(g == 3 ? kOtherCamera : kCamera);
      groups[g].SetBoundingSpheres(spheres[g].data(), sizes[g]);
      if (g % 2 == 0) groups[g].SetBoundingDistances(bands, 3);
      registry.AddGroup(groups[g]);
    }
    Cull();
    for (size_t g = 0; g < groups.size(); ++g) {
      for (int32_t i = 0; i < sizes[g]; ++i) {
        const Vector4f& s = spheres[g][static_cast<size_t>(i)];
        uint8_t expected = 0;
        if (g % 2 == 0) {
          const float t = s.x * s.x + s.y * s.y + s.z * s.z - s.w * s.w;
          for (float d : bands) expected += t > d * d ? 1 : 0;
        }
        if (g != 3 && s.z > -s.w && !(g % 2 == 0 && expected >= 3)) expected |= 128;
        ASSERT_EQ(groups[g].GetStates()[i], expected) << processors << " processors, group " << g << " sphere " << i;
      }
    }
    for (CullingGroup& group : groups) registry.RemoveGroup(group);
    DestroyJobSystem();
  }
}

}  // namespace
