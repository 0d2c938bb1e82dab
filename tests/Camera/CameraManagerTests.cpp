// The camera manager: render order by depth, changes requested during a walk, displays, the current
// camera, and cameras destroyed by an earlier camera's callbacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "Runtime/Camera/SceneCulling.h"

using namespace camera_test;

namespace {

// Runs the camera manager's frame walk with hooks in place of real culling and rendering, and
// checks which cameras it reaches and in what order. The cull hook calls gDuringCull, through
// which a test changes cameras in the middle of a walk, and the render hook adds the camera's
// object name to gRendered. Both globals are shared by the tests, so SetUp resets them before
// installing the hooks and TearDown takes the hooks out again.
std::vector<std::string> gRendered;
std::function<void(Camera&)> gDuringCull;

class CameraManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildRenderingMessageTable();
    gRendered.clear();
    gDuringCull = nullptr;
    CameraRenderHooks hooks = {};
    // This runs inside the manager's walk, so whatever gDuringCull does reaches the manager while
    // it is going through its cameras.
    hooks.cull = [](Camera& camera, CameraCullingResult& result) {
      if (gDuringCull) gDuringCull(camera);
      result.culled = true;
    };
    hooks.render = [](Camera& camera, CameraCullingResult&, int32_t flags) {
      EXPECT_EQ(flags, CameraManager::kRenderFlagStandard);
      gRendered.push_back(camera.GetGameObject().GetName());
    };
    SetCameraRenderHooks(hooks);
  }
  void TearDown() override { SetCameraRenderHooks(CameraRenderHooks{}); }

  // One frame in two steps: cameras drawing to textures, then those of display 0. The list is
  // cleared first, so the result holds this frame's names alone.
  static std::vector<std::string> Frame() {
    gRendered.clear();
    GetCameraManager()->RenderTextureTargetCameras();
    GetCameraManager()->RenderDisplayCameras(0);
    return gRendered;
  }

  // Declared before world and so destroyed after it: the cameras go while a screen is still
  // installed.
  ScopedScreen screen{640, 480};
  World world;
};

using Names = std::vector<std::string>;

TEST_F(CameraManagerTest, CamerasRenderByDepthAndTiesInTheOrderAdded) {
  world.MakeCamera("first", 0);
  world.MakeCamera("back", -1);
  world.MakeCamera("second", 0);
  world.MakeCamera("front", 2.5f);
  EXPECT_EQ(Frame(), (Names{"back", "first", "second", "front"}));
}

// Enabling adds the camera anew, so "a" loses its earlier place among cameras of depth 0 and lands
// after "b".
TEST_F(CameraManagerTest, ADisabledAndReenabledCameraGoesBehindItsEquals) {
  Camera& a = world.MakeCamera("a", 0);
  world.MakeCamera("b", 0);
  a.SetEnabled(false);
  EXPECT_EQ(Frame(), (Names{"b"}));
  a.SetEnabled(true);
  EXPECT_EQ(Frame(), (Names{"b", "a"}));
}

TEST_F(CameraManagerTest, ChangesDuringAWalkWaitForItsEnd) {
  Camera& first = world.MakeCamera("first", 0);
  Camera& later = world.MakeCamera("later", 1);
  // Depth -5 sorts ahead of "first". Its place at the front of the second frame shows that a
  // delayed addition is still sorted by depth.
  Camera& joining = world.MakeCamera("joining", -5);
  joining.SetEnabled(false);
  gDuringCull = [&](Camera& camera) {
    if (&camera != &first) return;
    later.SetEnabled(false);
    joining.SetEnabled(true);
  };
  // The disabled camera is skipped when its turn comes; the enabled one joins from the next frame.
  EXPECT_EQ(Frame(), (Names{"first"}));
  // Once the walk is over both requests have been applied: "later" is out and "joining" is in,
  // leaving two.
  EXPECT_EQ(GetCameraManager()->GetOnscreenCameras().size(), 2u);
  gDuringCull = nullptr;
  EXPECT_EQ(Frame(), (Names{"joining", "first"}));
}

TEST_F(CameraManagerTest, TheLaterOfTwoRequestsDuringAWalkWins) {
  Camera& first = world.MakeCamera("first", 0);
  Camera& toggled = world.MakeCamera("toggled", 1);
  Camera& off = world.MakeCamera("off", 2);
  off.SetEnabled(false);
  // The two cameras get opposite pairs of requests. "toggled" ends enabled and must stay listed,
  // "off" ends disabled and must stay out, so the second frame shows just "first" and "toggled".
  gDuringCull = [&](Camera& camera) {
    if (&camera != &first) return;
    toggled.SetEnabled(false);
    toggled.SetEnabled(true);
    off.SetEnabled(true);
    off.SetEnabled(false);
  };
  Frame();
  gDuringCull = nullptr;
  EXPECT_EQ(Frame(), (Names{"first", "toggled"}));
}

TEST_F(CameraManagerTest, ACameraDestroyedDuringTheWalkIsSkippedAndDropped) {
  Camera& first = world.MakeCamera("first", 0);
  Camera& doomed = world.MakeCamera("doomed", 1);
  world.MakeCamera("last", 2);
  gDuringCull = [&](Camera& camera) {
    if (&camera != &first) return;
    // World must drop its pointer before the camera is destroyed, or its destructor would destroy
    // the same object again.
    world.Forget(&doomed);
    DestroySingleObject(&doomed);
  };
  EXPECT_EQ(Frame(), (Names{"first", "last"}));
  EXPECT_EQ(GetCameraManager()->GetCameraCount(), 2);
  // The callback holds a reference to the destroyed camera and would destroy it again on the next
  // frame, so it is removed first.
  gDuringCull = nullptr;
  EXPECT_EQ(Frame(), (Names{"first", "last"}));
}

// Being disabled in its own cull step is enough: the manager does not go on to the render hook for
// that camera.
TEST_F(CameraManagerTest, ACameraThatDisablesItselfWhileCullingIsNotRendered) {
  Camera& shy = world.MakeCamera("shy", 0);
  world.MakeCamera("other", 1);
  gDuringCull = [&](Camera& camera) {
    if (&camera == &shy) shy.SetEnabled(false);
  };
  EXPECT_EQ(Frame(), (Names{"other"}));
}

TEST_F(CameraManagerTest, OnlyTheActiveDisplaysCamerasRender) {
  world.MakeCamera("main", 0, 0);
  Camera& second = world.MakeCamera("second", 0, 0);
  // Aimed at display 1 after it became live: it stays listed but no display renders it.
  second.SetTargetDisplay(1);
  gRendered.clear();
  GetCameraManager()->RenderDisplayCameras(1);
  EXPECT_TRUE(gRendered.empty());
  EXPECT_EQ(Frame(), (Names{"main"}));
}

// The camera walked last stays current after the frame, here "b" with depth 1. Removing it falls
// back to "a", the first one listed; removing that too leaves no camera, with ID 0.
TEST_F(CameraManagerTest, RemovingTheCurrentCameraMakesTheFirstOnScreenCameraCurrent) {
  Camera& a = world.MakeCamera("a", 0);
  Camera& b = world.MakeCamera("b", 1);
  Frame();
  EXPECT_EQ(GetCameraManager()->GetCurrentCamera(), &b);
  b.SetEnabled(false);
  EXPECT_EQ(GetCameraManager()->GetCurrentCamera(), &a);
  GetCameraManager()->SetCurrentCamera(&a);
  a.SetEnabled(false);
  EXPECT_EQ(GetCameraManager()->GetCurrentCamera(), nullptr);
  EXPECT_EQ(GetCameraManager()->GetCurrentCameraID(), 0);
}

// With empty hooks nothing records names, so Frame returns an empty list and the current camera is
// the sign that the walk took place.
TEST_F(CameraManagerTest, WithoutRenderHooksTheWalkStillMakesEachCameraCurrent) {
  SetCameraRenderHooks(CameraRenderHooks{});
  world.MakeCamera("a", 0);
  Camera& b = world.MakeCamera("b", 1);
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(GetCameraManager()->GetCurrentCamera(), &b);
}

TEST_F(CameraManagerTest, AScreenSizeChangeResetsTheAspectOfCamerasThatFollowIt) {
  Camera& follows = world.MakeCamera("follows", 0);
  Camera& fixed = world.MakeCamera("fixed", 1);
  fixed.SetAspect(3.0f);
  {
    // 1000 / 250 gives the aspect 4. The checks stay inside this block because the inner screen's
    // destructor empties the screen manager slot.
    ScopedScreen wide(1000, 250);
    GetCameraManager()->ResetAspectOfOnScreenCameras();
    EXPECT_FLOAT_EQ(follows.GetAspect(), 4.0f);
    EXPECT_FLOAT_EQ(fixed.GetAspect(), 3.0f);
  }
}

}  // namespace
