// The module-interface table and the small helpers beside it: every slot starts empty, a filled slot
// hands back the module's object until the module clears it, and the helpers' box arithmetic.
#include <gtest/gtest.h>

#include <limits>
#include <string_view>

#include "Runtime/Foundation/Math/Vector2.h"
#include "FakeAudio.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"

namespace {

// Getters as opaque pointers, so one table walks all fifteen slots.
struct SlotGetter {
  const char* name;
  const void* (*get)();
};
// The getters return different pointer types and cannot share one function pointer type. Passing
// the getter as a template argument creates one function per getter, all with the signature that
// SlotGetter stores.
template <auto Getter>
const void* Erase() {
  return static_cast<const void*>(Getter());
}
// A slot missing from this table is skipped by both loops below, so a new getter needs an entry
// here.
const SlotGetter kSlots[] = {
    {"IAnimation", &Erase<&GetIAnimation>},
    {"IEnlighten", &Erase<&GetIEnlighten>},
    {"IIMGUI", &Erase<&GetIIMGUI>},
    {"IPhysics2D", &Erase<&GetIPhysics2D>},
    {"IPhysics", &Erase<&GetIPhysics>},
    {"ITextRendering", &Erase<&GetITextRendering>},
    {"IRaycast", &Erase<&GetIRaycast>},
    {"IAudio", &Erase<&GetIAudio>},
    {"IParticleSystem", &Erase<&GetIParticleSystem>},
    {"IAnimationStateSync", &Erase<&GetIAnimationStateSync>},
    {"IHostHooks", &Erase<&GetIHostHooks>},
    {"IClass218Module", &Erase<&GetIClass218Module>},
    {"IRenderExtension", &Erase<&GetIRenderExtension>},
    {"IFrameTimingOverride", &Erase<&GetIFrameTimingOverride>},
    {"IVRDevice", &Erase<&GetIVRDevice>},
};

TEST(ModuleSlots, EverySlotIsEmptyWithoutItsModule) {
  // The foundation tests install no module.
  for (const SlotGetter& slot : kSlots) EXPECT_EQ(slot.get(), nullptr) << slot.name;
}

class FakeParticles : public IParticleSystem {
 public:
  int syncs = 0;
  void SyncJobs() override { ++syncs; }
};

// How every reader uses a slot: fetch, and call only when a module is there.
void PauseAudioIfPresent(bool pause) {
  if (IAudio* audio = GetIAudio()) audio->SetApplicationPause(pause);
}

// Walks one slot through empty, filled and empty again. The count stays at 1 after the last call,
// which shows that a cleared slot no longer reaches the object.
TEST(ModuleSlots, AFilledSlotReachesTheModuleUntilItIsCleared) {
  PauseAudioIfPresent(true);  // no module: nothing to call, nothing fails

  FakeAudio audio;
  SetIAudio(&audio);
  EXPECT_EQ(GetIAudio(), &audio);
  PauseAudioIfPresent(true);
  EXPECT_EQ(audio.applicationPauseCalls, 1);
  EXPECT_TRUE(audio.lastPause);

  // The slot holds the address of a local object, so it must be cleared before that object goes
  // out of scope; later tests also expect empty slots.
  SetIAudio(nullptr);
  EXPECT_EQ(GetIAudio(), nullptr);
  PauseAudioIfPresent(false);
  EXPECT_EQ(audio.applicationPauseCalls, 1);
}

// Filling one slot must leave the other fourteen empty, which would fail if two getters read the
// same storage.
TEST(ModuleSlots, SlotsAreIndependent) {
  FakeParticles particles;
  SetIParticleSystem(&particles);
  for (const SlotGetter& slot : kSlots) {
    if (std::string_view(slot.name) != "IParticleSystem") {
      EXPECT_EQ(slot.get(), nullptr) << slot.name;
    }
  }
  GetIParticleSystem()->SyncJobs();
  EXPECT_EQ(particles.syncs, 1);
  SetIParticleSystem(nullptr);
}

TEST(ModuleSlots, VRPauseOverrideWithoutADevicePassesTheRequestThrough) {
  for (int32_t requested : {0, 1, 2}) EXPECT_EQ(ApplyVRPauseOverride(requested), requested);
}

// Relies on nothing in the process having set the value earlier, since the first expectation reads
// the initial state.
TEST(CachedActiveColorSpace, IsMinusOneUntilComputedAndThenTheLastValue) {
  EXPECT_EQ(GetCachedActiveColorSpace(), -1);
  SetCachedActiveColorSpace(1);
  EXPECT_EQ(GetCachedActiveColorSpace(), 1);
  SetCachedActiveColorSpace(0);
  EXPECT_EQ(GetCachedActiveColorSpace(), 0);
  SetCachedActiveColorSpace(-1);  // back to the process-start state for any later reader
}

// Only the two end points vary between the tests; the first and last fields get fixed values.
RaycastBatchRecord MakeRay(Vector3f start, Vector3f end) { return RaycastBatchRecord{0xFFFFFFFFu, start, end, 0}; }

// Infinite minimum and negative infinite maximum are the neutral start for a running min and max:
// the first point added replaces both.
TEST(RaySegmentsBounds, EmptyBatchIsTheEmptyBox) {
  const float inf = std::numeric_limits<float>::infinity();
  const MinMaxAABB box = ComputeRaySegmentsBounds(nullptr, 0);
  EXPECT_EQ(box.m_Min, Vector3f(inf, inf, inf));
  EXPECT_EQ(box.m_Max, Vector3f(-inf, -inf, -inf));
}

TEST(RaySegmentsBounds, EnclosesBothEndsOfEveryRayWhicheverWayItPoints) {
  const RaycastBatchRecord rays[] = {
      MakeRay({1.0f, 5.0f, -2.0f}, {-3.0f, 6.0f, -4.0f}),  // end below start on x and z
      MakeRay({0.0f, -1.0f, 0.5f}, {2.0f, 0.0f, 0.25f}),
  };
  const MinMaxAABB one = ComputeRaySegmentsBounds(rays, 1);
  EXPECT_EQ(one.m_Min, Vector3f(-3.0f, 5.0f, -4.0f));
  EXPECT_EQ(one.m_Max, Vector3f(1.0f, 6.0f, -2.0f));
  const MinMaxAABB both = ComputeRaySegmentsBounds(rays, 2);
  // The second ray lowers only the minimum y, to -1, and raises only the maximum x, to 2, and the
  // maximum z, to 0.5. The other limits still come from the first ray.
  EXPECT_EQ(both.m_Min, Vector3f(-3.0f, -1.0f, -4.0f));
  EXPECT_EQ(both.m_Max, Vector3f(2.0f, 6.0f, 0.5f));
}

// Two boxes overlap when, on each axis, the distance between centres is at most the sum of the
// half sizes. Touching on x gives 2 against 1 + 1, a hit; with 0.999 the sum is 1.999, a miss. The
// segment's bounding box decides, not the segment: the box touching on x starts at y 0.5, while
// the segment has y 0 there.
TEST(SegmentBoxOverlap, TestsTheSegmentBoxAgainstEachBoxInTurn) {
  const RaycastBatchRecord ray = MakeRay({2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f});  // box centre (1,1,0), half (1,1,0)
  struct Case {
    const char* what;
    AABB box;
    bool overlaps;
  };
  const Case cases[] = {
      {"contains the segment", AABB({1.0f, 1.0f, 0.0f}, {5.0f, 5.0f, 5.0f}), true},
      {"touches on x", AABB({3.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.5f}), true},
      {"touches on z", AABB({1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f}), true},
      {"just past on x", AABB({3.0f, 1.0f, 0.0f}, {0.999f, 0.5f, 0.5f}), false},
      {"past on y only", AABB({1.0f, -1.5f, 0.0f}, {5.0f, 0.25f, 5.0f}), false},
      {"past on z only", AABB({1.0f, 1.0f, -2.0f}, {5.0f, 5.0f, 1.0f}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(SegmentBoxOverlapsAny(ray, &c.box, 1), c.overlaps) << c.what;

  const AABB misses[] = {cases[3].box, cases[4].box};
  EXPECT_FALSE(SegmentBoxOverlapsAny(ray, misses, 2));
  // The hit comes last, so the search must go on past the misses instead of answering after the
  // first box.
  const AABB lastHits[] = {cases[3].box, cases[4].box, cases[1].box};
  EXPECT_TRUE(SegmentBoxOverlapsAny(ray, lastHits, 3));
  EXPECT_FALSE(SegmentBoxOverlapsAny(ray, nullptr, 0));
}

// The point's box has half size zero. The centres are 1 apart on x, which a half size of 1 just
// reaches and 0.5 does not, even though the second box covers the point on y and z.
TEST(SegmentBoxOverlap, AZeroLengthSegmentIsAPoint) {
  const RaycastBatchRecord point = MakeRay({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0f});
  const AABB touching({2.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f});
  const AABB beside({2.0f, 2.0f, 3.0f}, {0.5f, 1.0f, 1.0f});
  EXPECT_TRUE(SegmentBoxOverlapsAny(point, &touching, 1));
  EXPECT_FALSE(SegmentBoxOverlapsAny(point, &beside, 1));
}

}  // namespace
