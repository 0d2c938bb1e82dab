// Culling jobs over intermediate renderers: a camera's own list and the frame's, split across one and
// three workers, give the same visible renderers as culling on the main thread alone, and every job reads
// the lists while the main thread waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CameraTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

using namespace camera_test;

namespace {

std::vector<const BaseRenderer*> VisibleIntermediates(Camera& camera) {
  CameraCullingResult result;
  camera.CullDefault(result);
  std::vector<const BaseRenderer*> out;
  for (const VisibleNode& node : result.visibleNodes)
    if (node.renderer->GetRendererType() == kRendererIntermediate) out.push_back(node.renderer);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(IntermediateRendererJobs, CullingJobsOnOneAndThreeWorkersSeeWhatTheMainThreadSees) {
  ASSERT_FALSE(IsJobSystemCreated());
  BuildRenderingMessageTable();
  ScopedScreen screen(64, 64);
  World world;
  Camera& camera = world.MakeCamera("eye", 0);
  Camera& other = world.MakeCamera("other", 1);
  // A grid in front of the cameras and behind them, alternating between the camera's list, the other
  // camera's and the frame's, on layers the culling mask partly leaves out.
  // Six hundred a list: more than two culling jobs each.
  for (int i = 0; i < 1800; ++i) {
    Matrix4x4f place;
    place.SetTranslate(Vector3f(static_cast<float>(i % 30) - 15.0f, static_cast<float>(i / 30 % 10) - 5.0f,
                                i % 7 == 0 ? -10.0f : 5.0f + static_cast<float>(i / 900) * 20.0f));
    Camera* owner = i % 3 == 0 ? &camera : i % 3 == 1 ? nullptr : &other;
    QueueCanvasBatchRenderer(nullptr, nullptr, nullptr, 12, nullptr, place, i, AABB(Vector3f(0, 0, 0), Vector3f(0.4f, 0.4f, 0.4f)),
                             0, i % 5, true, owner);
  }
  camera.SetCullingMask(~(1u << 3));
  const std::vector<const BaseRenderer*> expected = VisibleIntermediates(camera);
  ASSERT_GT(expected.size(), 50u);
  for (const int workers : {1, 3}) {
    CreateJobSystem(workers);
    for (int round = 0; round < 20; ++round) EXPECT_EQ(VisibleIntermediates(camera), expected) << workers << " " << round;
    DestroyJobSystem();
  }
  camera.ClearIntermediateRenderers(0);
  other.ClearIntermediateRenderers(0);
  GetRendererScene().ReleaseIntermediates(0);
}

}  // namespace
