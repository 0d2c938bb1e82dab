// Flare occlusion on the job system's workers: forty flares of different fade speeds, some behind a box,
// fade over a few frames exactly as the same steps taken one flare at a time on this thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Camera/BoxRaycast.h"
#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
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

// A namespace of its own: the test units are compiled together.
namespace lens_flare_threads {

double gClock = 0.0;
double FakeClock() { return gClock; }

using camera_test::BoxRaycast;

TEST(LensFlareThreads, OcclusionJobsOnWorkersFadeEveryFlareAsOneThreadWould) {
  ScopedJobSystem jobs(4);
  camera_test::BuildRenderingMessageTable([] { LensFlare::InitializeClass(); });
  camera_test::ScopedScreen screen{64, 64};
  BoxRaycast raycast;
  raycast.present = true;
  IRaycast* savedRaycast = GetIRaycast();
  SetIRaycast(&raycast);
  TimeManager time(kMemBaseObject, CreationMode::Register);
  gClock = 0.0;
  time.SetClock(&FakeClock);
  time.ResetTime(true);
  Object* savedTime = ManagerPtrByIndex(kManagerSlotTimeManager);
  SetManagerInContext(kManagerSlotTimeManager, &time);
  {
    camera_test::World world;
    Camera& camera = world.MakeCamera("eye", 0);
    camera.SetFar(100);
    world.Add<FlareLayer>(camera.GetGameObject());
    constexpr int kFlares = 40;
    std::vector<bool> hidden;
    std::vector<float> speeds, model(kFlares, 0.0f);
    for (int i = 0; i < kFlares; ++i) {
      GameObject& gameObject = world.Make("flare");
      // A grid in front of the camera, none on the box's outline as the camera sees it.
      const Vector3f p(-4.25f + 1.0f * (i % 8), -1.0f + 0.5f * (i / 8), 10.0f);
      gameObject.GetTransform()->SetPosition(p);
      LensFlare& flare = world.Add<LensFlare>(gameObject);
      flare.m_FadeSpeed = 1.0f + 0.5f * (i % 5);
      flare.UpdateFlare();
      speeds.push_back(flare.m_FadeSpeed);
      // The ray from the origin enters the box (x and y within 1, z from 4 to 5) at its near face, where it
      // has come 0.4 of the way.
      hidden.push_back(std::fabs(p.x) * 0.4f < 1.0f && std::fabs(p.y) * 0.4f < 1.0f);
    }
    GetCameraManager()->SetCurrentCamera(&camera);
    for (int frame = 0; frame < 12; ++frame) {
      gClock += 1.0 / 30.0;
      time.Update();
      const float delta = time.GetDeltaTime();
      raycast.present = frame < 8;
      LensFlareManager::Instance().UpdateOcclusion();
      const dynamic_array<float>& brightness = *LensFlareManager::Instance().GetBrightness(camera);
      for (int i = 0; i < kFlares; ++i) {
        const bool shown = !(raycast.present && hidden[i]);
        const float step = speeds[i] * delta;
        model[i] = shown ? std::min(1.0f, model[i] + step) : std::max(0.0f, model[i] - 0.5f * step);
        EXPECT_NEAR(brightness[i], model[i], 1e-5f) << "frame " << frame << ", flare " << i;
      }
    }
  }
  CleanupLensFlareManager();
  SetManagerInContext(kManagerSlotTimeManager, savedTime);
  SetIRaycast(savedRaycast);
}

}  // namespace lens_flare_threads
