// Trail geometry written by jobs on the job system's workers: forty trails of different lengths share one
// chunk per preparation, each job writing its own share; over a few frames every trail's vertices equal
// the strip built on this thread from the same points, and every job's record is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// Each trail's share of the chunk is found through that trail's own byte offset and compared byte
// for byte, so a job that wrote at the wrong place or past its share shows up as a mismatch.
TEST(TrailJobThreads, JobsOnWorkersFillOneChunkWithEveryTrailsStrip) {
  // Declared first, so it is destroyed last, after the world and its trails are gone.
  ScopedJobSystem jobs(4);
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  device.Reset();
  SetGfxDevice(&device);
  camera_test::BuildRenderingMessageTable([] { TrailRenderer::InitializeClass(); });
  {
    camera_test::World world;
    Camera& camera = world.MakeCamera("camera", 0);
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0, -20));
    constexpr int kTrails = 40;
    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < kTrails; ++i) {
      GameObject& gameObject = world.Make("trail");
      gameObject.GetTransform()->SetPosition(Vector3f(static_cast<float>(i), 0, 0));
      TrailRenderer& trail = world.Add<TrailRenderer>(gameObject);
      trail.Reset();
      // The clock only reaches 1.4 below, so with this lifetime no point expires and the trails
      // keep their different lengths.
      trail.SetTime(1000);
      trails.push_back(&trail);
    }
    // Trail i records 2 + i % 13 points along a curve of its own.
    for (int step = 0; step < 15; ++step) {
      GetFrameClock().frameTime = 0.1 * step;
      // From step 1 on a move is at least one unit along y, beyond the default minimum distance of
      // 0.1, so it is recorded. Trail 0 stops after step 1 with 2 points, trail 12 after step 13
      // with 14.
      for (int i = 0; i < kTrails; ++i)
        if (step < 2 + i % 13)
          trails[i]->GetGameObject().GetTransform()->SetPosition(
              Vector3f(static_cast<float>(i), static_cast<float>(step), 0.1f * step * (i % 3)));
      ProcessPendingRendererUpdates(true);
    }
    // The callback takes an array of BaseRenderer pointers, so each pointer is converted here
    // rather than casting the array.
    std::vector<BaseRenderer*> visible(trails.begin(), trails.end());
    SystemMemoryDynamicVBO& vbo = *device.GetSystemMemoryDynamicVBO();
    for (int frame = 0; frame < 4; ++frame) {
      // Without a new frame number the chunk of the previous round would be kept and nothing would
      // be asked for.
      vbo.NewFrame(static_cast<uint16_t>(frame + 1));
      device.Refusable().askedVertices.clear();
      GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Invoke(static_cast<void*>(visible.data()), kTrails, camera);
      ASSERT_EQ(device.Refusable().askedVertices.size(), 1u) << "one chunk for every trail";
      const auto* info = static_cast<const DynamicVBOChunkInfo*>(vbo.GetChunkBookkeeping(trails[0]->GetChunk()));
      ASSERT_NE(info, nullptr);
      const auto& bytes = static_cast<const SystemMemoryBuffer*>(info->vertexBuffer)->bytes;
      const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
      const Matrix4x4f cameraToWorld = camera.GetInverseViewMatrix();
      for (TrailRenderer* trail : trails) {
        ASSERT_EQ(trail->GetChunk().handle, trails[0]->GetChunk().handle);
        // The strip starts at the object's current position and then runs from the newest point to
        // the oldest, so it has one point more than the trail recorded.
        std::vector<Vector3f> points{trail->GetGameObject().GetTransform()->GetPosition()};
        for (int age = 0; age < trail->GetPointCount(); ++age) points.push_back(trail->GetPoint(age).position);
        ColorRGBA32 colours[5];
        for (int c = 0; c < 5; ++c) colours[c] = trail->GetColor(c);
        std::vector<uint8_t> expected(points.size() * 2 * trail_render::kVertexStride);
        trail_render::BuildTrailStrip({points.data(), static_cast<int32_t>(points.size()), worldToCamera, cameraToWorld,
                                       trail->GetStartWidth(), trail->GetEndWidth(), colours},
                                      expected.data());
        // The chunk's start in the buffer plus the trail's start in the chunk.
        const size_t at = info->vertexByteOffset + static_cast<size_t>(trail->GetVertexByteOffset());
        ASSERT_LE(at + expected.size(), bytes.size());
        EXPECT_EQ(std::memcmp(bytes.data() + at, expected.data(), expected.size()), 0)
            << "frame " << frame << ", trail of " << trail->GetPointCount() << " points";
      }
    }
  }
  // Runs after the inner scope has destroyed the world, so no trail outlives its class setup.
  TrailRenderer::CleanupClass();
  GetFrameClock() = FrameClock();
  SetGfxDevice(previous);
}

}  // namespace
