// Realtime probe requests on the recording device: per time-slicing mode, which request each frame
// performs and which cube faces the hidden camera renders in it, and the render ID a schedule answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ReflectionProbes.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

ReflectionProbeRegistry* gRegistry = nullptr;
std::vector<int> gFaces;

// The cube face a camera renders, from the axis it looks along (down its view's -z).
void NoteFace(Camera& camera) {
  if (gRegistry == nullptr || &camera != gRegistry->GetProbeCaptureCamera()) return;
  const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
  const float d[3] = {-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)};
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
  gFaces.push_back(axis * 2 + (d[axis] < 0 ? 1 : 0));
}
// Run by a command buffer at the end of each of the capture camera's renders.
void NoteCaptureFace(int) { NoteFace(*gRegistry->GetProbeCaptureCamera()); }

class ReflectionProbeScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable();
    InstallCameraRendering(true);
    world = std::make_unique<camera_test::World>();
    m_SavedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 1024;
    caps.npotRenderTextureSupport = 1;
    for (bool& supported : caps.supportsRenderTextureFormat) supported = true;
    caps.supportsRenderToCubemap = true;
    CreateTempRenderTexturePool();
    m_SavedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    quality = std::make_unique<QualitySettings>(kMemBaseObject, CreationMode::Register);
    quality->Reset();
    SetRealtime(true);
    SetManagerInContext(kManagerSlotQualitySettings, quality.get());
    registry = std::make_unique<ReflectionProbeRegistry>();
    gRegistry = registry.get();
    probe.mode = 1;
    probe.resolution = 8;
    probe.hdr = false;
    registry->AddProbe(probe);
    faceNotes = RenderingCommandBuffer::Create(kMemRenderer);
    faceNotes->IssuePluginEvent(&NoteCaptureFace, 0);
    ASSERT_TRUE(registry->GetProbeCaptureCamera()->AddCommandBuffer(kCameraEventAfterEverything, faceNotes));
  }
  void TearDown() override {
    registry->GetProbeCaptureCamera()->RemoveAllCommandBuffers();
    RenderingCommandBuffer::Release(faceNotes);
    registry->RemoveProbe(probe);
    registry->ReleaseRenderData(true);
    if (probe.realtimeTexture != 0)
      if (Object* own = LookupObjectInMemory(probe.realtimeTexture)) DestroySingleObject(own);
    DestroyObjectImmediate(&registry->GetProbeCaptureCamera()->GetGameObject(), false);
    gRegistry = nullptr;
    registry.reset();
    SetManagerInContext(kManagerSlotQualitySettings, m_SavedQuality);
    quality.reset();
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
    GetGraphicsCaps() = m_SavedCaps;
    world.reset();
    shaders.reset();
  }
  void SetRealtime(bool on) {
    quality->m_QualitySettings[static_cast<size_t>(quality->GetCurrentIndex())].realtimeReflectionProbes = on;
  }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<camera_test::World> world;
  std::unique_ptr<QualitySettings> quality;
  std::unique_ptr<ReflectionProbeRegistry> registry;
  ReflectionProbe probe;
  RenderingCommandBuffer* faceNotes = nullptr;
  Object* m_SavedQuality = nullptr;
  GraphicsCaps m_SavedCaps;
};

TEST_F(ReflectionProbeScheduleTest, EachFramePerformsOneQueuedStepAndAnIndividualUpdateAllAtOnce) {
  LogCapture log;
  struct Frame {
    int32_t type;  // the time-sliced request performed, -1 for none
    int32_t mask;
    std::vector<int> faces;
    bool finished;
  };
  struct Case {
    int32_t mode;
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {1,
       {{0, 1, {0}, false},
        {0, 2, {1}, false},
        {0, 4, {2}, false},
        {0, 8, {3}, false},
        {0, 16, {4}, false},
        {0, 32, {5}, false},
        {1, 63, {}, false},
        {2, 63, {}, true},
        {-1, 0, {}, false}}},
      {0, {{0, 63, {0, 1, 2, 3, 4, 5}, false}, {1, 63, {}, false}, {2, 63, {}, true}, {-1, 0, {}, false}}},
      {2, {{-1, 0, {0, 1, 2, 3, 4, 5}, true}, {-1, 0, {}, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time-slicing mode " << c.mode);
    registry->ScheduleProbeRender(probe, c.mode, nullptr, false);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "frame " << f);
      const Frame& expected = c.frames[f];
      const auto& queue = registry->GetTimeSlicedRequests();
      EXPECT_EQ(queue.empty() ? -1 : queue.front().type, expected.type);
      EXPECT_EQ(queue.empty() ? 0 : queue.front().faceMask, expected.mask);
      gFaces.clear();
      EXPECT_EQ(registry->Update(), expected.finished);
      EXPECT_EQ(gFaces, expected.faces);
    }
    EXPECT_FALSE(probe.rendering);
    EXPECT_TRUE(probe.hasRealtimeTexture);
  }
  // Without the copy shader here each face's copy out of its temporary target reports that alone; the
  // pictures themselves are checked on llvmpipe.
  EXPECT_EQ(log.All().find("Error"), std::string::npos);
}

TEST_F(ReflectionProbeScheduleTest, AScheduleWhileRenderingKeepsItsIdUnlessForced) {
  LogCapture log;
  const int32_t first = registry->ScheduleProbeRender(probe, 1, nullptr, false);
  EXPECT_EQ(registry->GetTimeSlicedRequests().size(), 8u);
  registry->Update();
  // Not forced: nothing more queued, the same ID.
  EXPECT_EQ(registry->ScheduleProbeRender(probe, 0, nullptr, false), first);
  EXPECT_EQ(registry->GetTimeSlicedRequests().size(), 7u);
  // Forced: queued again behind what is left.
  registry->ScheduleProbeRender(probe, 0, nullptr, true);
  EXPECT_EQ(registry->GetTimeSlicedRequests().size(), 10u);
  EXPECT_TRUE(probe.rendering);
  // Every-frame probes schedule themselves in the update; individual updates queue one complete update.
  ReflectionProbe everyFrame;
  everyFrame.mode = 1;
  everyFrame.refreshMode = 1;
  everyFrame.timeSlicingMode = 2;
  everyFrame.resolution = 8;
  everyFrame.hdr = false;
  registry->AddProbe(everyFrame);
  gFaces.clear();
  EXPECT_TRUE(registry->Update());
  // The every-frame probe's six faces first, then the other probe's next face from the queue.
  EXPECT_EQ(gFaces, (std::vector<int>{0, 1, 2, 3, 4, 5, 1}));
  EXPECT_TRUE(everyFrame.hasRealtimeTexture);
  registry->RemoveProbe(everyFrame);
  registry->ReleaseRenderData(true);
  if (everyFrame.realtimeTexture != 0)
    if (Object* own = LookupObjectInMemory(everyFrame.realtimeTexture)) DestroySingleObject(own);
}

// A 2D probe renders once, orthographic, from just before its plane looking back along its forward axis
// upside down, over the rectangle its x and y scale span, and finishes with a 2D texture of its own.
TEST_F(ReflectionProbeScheduleTest, A2DProbeRendersItsPlaneOnceAndFinishesWithATextureOfItsOwn) {
  struct Case {
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;                   // the probe's transform
    Vector3f eye, look, up;           // where the camera sits, the axis it looks along and its up axis
    int face;                         // that axis as the face index the hook reports
    float size, aspect;
    Vector3f forward, right, up2D;    // the probe's forward axis and its scaled right and up axes
  };
  // The finished image is copied into the probe's own texture through the blit shader.
  auto* mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  Shader* blit = shaders->NewShader("Shader \"Hidden/BlitCopy\" { SubShader { " +
                                    render_pipeline_test::ShaderScope::PassText("Always") + "} }");
  mapper->AddShader(blit, EngineString(blit->GetName()));
  Object* savedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
  SetManagerInContext(kManagerSlotScriptMapper, mapper);
  const Quaternionf kNoTurn(0, 0, 0, 1), kQuarterAboutY(0, 0.70710678f, 0, 0.70710678f);
  const Case cases[] = {
      {{0, 0, 0}, kNoTurn, {1, 1, 1}, {0, 0, 0.5f}, {0, 0, -1}, {0, -1, 0}, 5, 1.0f, 1.0f,
       {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      // Turned a quarter about y: forward is +x, right -z.
      {{1, 2, 3}, kQuarterAboutY, {3, 2, 1}, {1.5f, 2, 3}, {-1, 0, 0}, {0, -1, 0}, 1, 2.0f, 1.5f,
       {1, 0, 0}, {0, 0, -1.0f / 3.0f}, {0, 0.5f, 0}},
      // A scale below 0.01 counts as 0.01.
      {{0, 0, 0}, kNoTurn, {0.001f, 4, 1}, {0, 0, 0.5f}, {0, 0, -1}, {0, -1, 0}, 5, 4.0f, 0.0025f,
       {0, 0, 1}, {100, 0, 0}, {0, 0.25f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation.y << " " << c.scale.x);
    LogCapture log;
    GameObject* owner = CreateGameObjectWithHideFlags("flat probe", true, 0, "Transform", nullptr);
    Transform* transform = owner->GetTransform();
    transform->SetPosition(c.position);
    transform->SetRotation(c.rotation);
    transform->SetLocalScale(c.scale);
    ReflectionProbe flat;
    flat.transform = transform;
    flat.type = 1;
    flat.mode = 1;
    flat.resolution = 8;
    flat.hdr = false;
    flat.nearClip = 0.5f;
    registry->AddProbe(flat);
    gFaces.clear();
    registry->ScheduleProbeRender(flat, 0, nullptr, false);
    bool finished = false;
    for (int f = 0; f < 3; ++f) finished |= registry->Update();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(flat.rendering);
    EXPECT_EQ(gFaces, (std::vector<int>{c.face}));
    Camera& eye = *registry->GetProbeCaptureCamera();
    EXPECT_TRUE(eye.GetOrthographic());
    EXPECT_NEAR(eye.GetOrthographicSize(), c.size, 1e-5f);
    EXPECT_NEAR(eye.GetAspect(), c.aspect, 1e-5f);
    EXPECT_EQ(eye.GetTargetTextureID(), 0) << "the pooled target is not kept";
    const Transform& eyeTransform = *eye.GetGameObject().GetTransform();
    const Vector3f at = eyeTransform.GetPosition();
    const Vector3f look = eyeTransform.TransformDirection(Vector3f(0, 0, 1));
    const Vector3f up = eyeTransform.TransformDirection(Vector3f(0, 1, 0));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(at[k], c.eye[k], 1e-5f) << k;
      EXPECT_NEAR(look[k], c.look[k], 1e-5f) << k;
      EXPECT_NEAR(up[k], c.up[k], 1e-5f) << k;
    }
    EXPECT_TRUE(flat.hasRealtimeTexture);
    Object* own = LookupObjectInMemory(flat.realtimeTexture);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->GetCachedClassID(), kClassIDRenderTexture);
    EXPECT_EQ(static_cast<RenderTexture*>(own)->GetDimension(), kTexDim2D);
    EXPECT_EQ(flat.GetTexture(), flat.realtimeTexture);
    // The 2D arrays hold the probe's plane and its own texture.
    ASSERT_EQ(registry->GetTwoDProbeCount(), 1);
    ASSERT_EQ(flat.arrayIndex, 0);
    const ReflectionProbeRegistry::TwoDPlacement& placement = registry->GetTwoDPlacements()[0];
    const ReflectionProbeRegistry::TwoDData& data = registry->GetTwoDData()[0];
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(placement.position[k], c.position[k], 1e-5f) << k;
      EXPECT_NEAR(placement.forward[k], c.forward[k], 1e-5f) << k;
      EXPECT_NEAR(data.right[k], c.right[k], 1e-4f) << k;
      EXPECT_NEAR(data.up[k], c.up2D[k], 1e-5f) << k;
    }
    EXPECT_EQ(data.textureID, static_cast<int32_t>(static_cast<RenderTexture*>(own)->GetTextureID()));
    registry->RemoveProbe(flat);
    DestroySingleObject(own);
    DestroyObjectImmediate(owner, false);
    EXPECT_EQ(log.All(), "");
  }
  CleanupBlitCopyMaterial();
  SetManagerInContext(kManagerSlotScriptMapper, savedMapper);
  DestroySingleObject(mapper);
}

// The camera manager's walk over the off-screen cameras ends with the probes' frame.
TEST_F(ReflectionProbeScheduleTest, TheOffscreenCameraWalkPerformsTheProbesFrame) {
  LogCapture log;
  ReflectionProbeRegistry& global = GetReflectionProbeRegistry();
  gRegistry = &global;
  ReflectionProbe walked;
  walked.mode = 1;
  walked.resolution = 8;
  walked.hdr = false;
  global.AddProbe(walked);
  global.ScheduleProbeRender(walked, 1, nullptr, false);
  ASSERT_TRUE(global.GetProbeCaptureCamera()->AddCommandBuffer(kCameraEventAfterEverything, faceNotes));
  gFaces.clear();
  GetCameraManager()->RenderTextureTargetCameras();
  EXPECT_EQ(gFaces, std::vector<int>{0});
  EXPECT_EQ(global.GetTimeSlicedRequests().size(), 7u);
  global.RemoveProbe(walked);
  global.ReleaseRenderData(true);
  DestroyObjectImmediate(&global.GetProbeCaptureCamera()->GetGameObject(), false);
  gRegistry = registry.get();
}

}  // namespace
