// Flares fading per camera: a camera with a flare layer sees a point flare fade in by its fade speed while
// the flare is in view and no collider lies on the ray to it, and out half as fast while a box stands in
// between or the flare leaves the view, frame by frame (sixty a second) against a model of the fade; a second camera keeps
// a brightness of its own; rays pass through ignored layers; slots are reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Camera/BoxRaycast.h"
#include "Camera/CameraTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/RaycastHit.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

double gClock = 0.0;
double FakeClock() { return gClock; }

using camera_test::BoxRaycast;

class LensFlareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera_test::BuildRenderingMessageTable([] { LensFlare::InitializeClass(); });
    m_SavedRaycast = GetIRaycast();
    SetIRaycast(&raycast);
    gClock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    m_SavedTime = ManagerPtrByIndex(kManagerSlotTimeManager);
    SetManagerInContext(kManagerSlotTimeManager, &time);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotTimeManager, m_SavedTime);
    SetIRaycast(m_SavedRaycast);
    CleanupLensFlareManager();
  }
  // A camera at the origin looking down +z, with a flare layer.
  Camera& Eye(camera_test::World& world, const char* name) {
    Camera& camera = world.MakeCamera(name, 0);
    camera.SetFar(100);
    world.Add<FlareLayer>(camera.GetGameObject());
    return camera;
  }
  LensFlare& Flare(camera_test::World& world, const Vector3f& position, float fadeSpeed) {
    GameObject& gameObject = world.Make("flare");
    gameObject.GetTransform()->SetPosition(position);
    LensFlare& flare = world.Add<LensFlare>(gameObject);
    flare.m_FadeSpeed = fadeSpeed;
    flare.UpdateFlare();
    return flare;
  }
  // The next frame, a sixtieth of a second later.
  float Frame() {
    gClock += 1.0 / 60.0;
    time.Update();
    return time.GetDeltaTime();
  }
  float Step(Camera& camera) {
    GetCameraManager()->SetCurrentCamera(&camera);
    LensFlareManager::Instance().UpdateOcclusion();
    return (*LensFlareManager::Instance().GetBrightness(camera))[0];
  }

  BoxRaycast raycast;
  IRaycast* m_SavedRaycast = nullptr;
  TimeManager time{kMemBaseObject, CreationMode::Register};
  Object* m_SavedTime = nullptr;
  camera_test::ScopedScreen screen{64, 64};
};

TEST_F(LensFlareTest, APointFlareFadesInAndOutAsTheBoxComesAndGoesFrameByFrame) {
  camera_test::World world;
  Camera& eye = Eye(world, "eye");
  // The second camera looks the other way: the flare is never in its view.
  Camera& back = Eye(world, "back");
  back.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(0, 180, 0), kOrderXYZ);
  LensFlare& flare = Flare(world, Vector3f(0.2f, 0.1f, 10), 3.0f);
  ASSERT_EQ(flare.GetHandle(), 0);
  // Each frame steps by the fade speed times the frame's time, out at half that.
  float model = 0;
  for (int i = 0; i < 40; ++i) {
    const float delta = Frame();
    ASSERT_GT(delta, 0.0f);
    const bool box = i >= 12 && i < 30;
    raycast.present = box;
    const float step = 3.0f * delta;
    model = box ? std::max(0.0f, model - 0.5f * step) : std::min(1.0f, model + step);
    EXPECT_NEAR(Step(eye), model, 1e-5f) << "frame " << i;
    EXPECT_EQ(Step(back), 0.0f) << "frame " << i;
  }
  EXPECT_GT(model, 0.0f);
  // Through an ignored layer the box hides nothing.
  for (int i = 0; i < 30; ++i) Frame(), Step(eye);
  ASSERT_FLOAT_EQ(Step(eye), 1.0f);
  raycast.present = true;
  raycast.layerBit = 1u << 2;
  const float delta = Frame();
  EXPECT_FLOAT_EQ(Step(eye), 1.0f);
  // Out of the view it fades out; at viewport x = 1 exactly it is out.
  flare.GetGameObject().GetTransform()->SetPosition(Vector3f(30, 0, 10));
  EXPECT_NEAR(Step(eye), 1.0f - 1.5f * delta, 1e-5f);
}

TEST_F(LensFlareTest, SlotsAreReusedAndNewCamerasStartDark) {
  camera_test::World world;
  Camera& eye = Eye(world, "eye");
  LensFlare& first = Flare(world, Vector3f(0, 0, 10), 120);
  LensFlare& second = Flare(world, Vector3f(0, 0, 12), 120);
  EXPECT_EQ(first.GetHandle(), 0);
  EXPECT_EQ(second.GetHandle(), 1);
  Frame();
  EXPECT_EQ(Step(eye), 1.0f);
  first.SetEnabled(false);
  EXPECT_EQ(first.GetHandle(), -1);
  EXPECT_FALSE(LensFlareManager::Instance().GetSlots()[0].used);
  first.SetEnabled(true);
  EXPECT_EQ(first.GetHandle(), 0);
  EXPECT_EQ((*LensFlareManager::Instance().GetBrightness(eye))[0], 0.0f) << "a reused slot starts dark";
  // A camera whose flare layer goes takes no part.
  static_cast<FlareLayer*>(eye.GetGameObject().QueryComponentByExactClassID(kClassIDFlareLayer))->SetEnabled(false);
  EXPECT_EQ(LensFlareManager::Instance().GetBrightness(eye), nullptr);
}

TEST(LensFlareFade, StepsClampAndFadeOutAtHalfSpeed) {
  EXPECT_FLOAT_EQ(StepFlareBrightness(0.9f, 1, 0.3f), 1.0f);
  EXPECT_FLOAT_EQ(StepFlareBrightness(0.1f, 0, 0.3f), 0.0f);
  EXPECT_FLOAT_EQ(StepFlareBrightness(0.5f, 0, 0.2f), 0.4f);
  EXPECT_FLOAT_EQ(StepFlareBrightness(1.0f, 1, 0.2f), 1.0f);
  // 60 frames a second at fade speed 3: 20 frames in, 40 out.
  float b = 0;
  int in = 0, out = 0;
  while (b < 1) b = StepFlareBrightness(b, 1, 3.0f / 60), ++in;
  while (b > 0) b = StepFlareBrightness(b, 0, 3.0f / 60), ++out;
  EXPECT_EQ(in, 20);
  // Forty float steps of 0.025 may leave a crumb for a forty-first.
  EXPECT_NEAR(out, 40, 1);
}

}  // namespace
