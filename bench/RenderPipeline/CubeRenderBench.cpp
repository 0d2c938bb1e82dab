// Two rendering costs of the first scene on llvmpipe, each against its peer in the same run:
// - a camera rendered into the six faces of a 64 x 64 cube render texture (with its state saved and put
//   back, each face drawn straight into), against six culls and renders of the same camera with the
//   same six views, each into a 64 x 64 target of its own with a depth buffer, as every face needs
//   (llvmpipe drops the pending work of a target that is cleared whole, so six renders into one target
//   would rasterise only the last);
// - a frame with a steady set of intermediate renderers (100 queued for the camera, 100 for the frame,
//   drawn and destroyed every frame), which after warm-up must take no heap bytes; the program fails
//   when it does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BuildPaths.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Textures/RenderTexture.h"
#include "bench/Common/HeadlessEngine.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kScreen = 128;
constexpr int kFace = 64;
constexpr int kQueued = 100;

// The face views' rotation rows (+X, -X, +Y, -Y, +Z, -Z), as a cube render sets them.
constexpr float kFaceRows[6][9] = {
    {0, 0, -1, 0, -1, 0, -1, 0, 0}, {0, 0, 1, 0, -1, 0, 1, 0, 0},  {1, 0, 0, 0, 0, 1, 0, -1, 0},
    {1, 0, 0, 0, 0, -1, 0, 1, 0},   {1, 0, 0, 0, -1, 0, 0, 0, -1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1},
};

struct BenchScene {
  GfxDeviceGLES* device = nullptr;
  Camera* camera = nullptr;
  RenderTexture* cube = nullptr;
  RenderTexture* flats[6] = {};
  int32_t material = 0;
  GfxBuffer* vertices = nullptr;
  GfxBuffer* indices = nullptr;
  VertexDeclaration* declaration = nullptr;
};
BenchScene* gScene = nullptr;

void CubeRender(BenchScene& scene) {
  scene.device->BeginFrame();
  scene.camera->RenderOnDemandToCubemap(scene.cube, 0x3F, nullptr, nullptr);
  scene.device->EndFrame();
  scene.device->Api().gl.Finish();
}

void SixRenders(BenchScene& scene) {
  Camera& camera = *scene.camera;
  scene.device->BeginFrame();
  const Vector3f position = camera.GetPosition();
  for (int face = 0; face < 6; ++face) {
    const float* rows = kFaceRows[face];
    // The ID alone: the camera stays in the manager's lists where it is.
    camera.SetTargetTextureID(scene.flats[face]->GetInstanceID());
    Matrix4x4f view, translate;
    view.SetRowAxes(Vector3f(rows[0], rows[1], rows[2]), Vector3f(rows[3], rows[4], rows[5]),
                    Vector3f(rows[6], rows[7], rows[8]));
    translate.SetTranslate(-position);
    view.MultiplyInPlace(translate);
    camera.SetWorldToCameraMatrix(view);
    CameraCullingResult results;
    camera.Cull(nullptr, "", results);
    camera.Render(results, GetDefaultPassContext(), nullptr, Camera::kRenderEvenIfDisabled | Camera::kRenderSetTarget);
  }
  camera.ResetWorldToCameraMatrix();
  camera.SetTargetTextureID(0);
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  scene.device->EndFrame();
  scene.device->Api().gl.Finish();
}

void CubeRenders(benchmark::State& state) {
  for (auto _ : state) CubeRender(*gScene);
  state.SetItemsProcessed(state.iterations());
}

void CameraRenders(benchmark::State& state) {
  BenchScene& scene = *gScene;
  Camera& camera = *scene.camera;
  const float fov = camera.GetFov();
  camera.SetFov(90);
  camera.SetAspect(1);
  for (auto _ : state) SixRenders(scene);
  camera.SetFov(fov);
  camera.RecomputeAspect();
  state.SetItemsProcessed(state.iterations());
}

// One frame of the player's render step with the steady set of intermediate renderers queued first.
void IntermediateFrame(BenchScene& scene) {
  static int frameIndex = 0;
  GfxDeviceGLES& device = *scene.device;
  device.BeginDynamicVBOFrame(frameIndex++);
  for (int i = 0; i < 2 * kQueued; ++i) {
    Matrix4x4f place;
    place.SetTranslate(Vector3f(static_cast<float>(i % 20) * 0.5f - 5.0f, static_cast<float>(i / 20) * 0.5f - 2.5f, 0));
    CanvasBatchIntermediateRenderer* renderer = QueueCanvasBatchRenderer(
        nullptr, scene.vertices, scene.declaration, 12, scene.indices, place, i,
        AABB(Vector3f(0, 0, 0), Vector3f(0.2f, 0.2f, 0.01f)), scene.material, 0, true, i < kQueued ? scene.camera : nullptr);
    renderer->AddBatch(DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0}, nullptr);
  }
  device.BeginFrame();
  GetCameraManager()->RenderDisplayCameras(0);
  GetRendererScene().ReleaseIntermediates(0);
  device.EndFrame();
  device.Api().gl.Finish();
}

int64_t HeapBytesOverFrames(BenchScene& scene, int frames) {
  auto bytes = [] { return HeapHeld(); };
  const int64_t before = bytes();
  for (int i = 0; i < frames; ++i) IntermediateFrame(scene);
  return bytes() - before;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per six faces, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "cube render of six faces, vs six culls and renders of the camera", "cube/render",
                       "camera/six renders");
  RecordAim(reporter, "camera render into the six faces of a 64 x 64 cube", "<= 1.1", "cube/render",
            "camera/six renders", "six Camera::Render calls with the same views");
}

RenderTexture* MakeTarget(int dimension) {
  auto* texture = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemTexture, CreationMode::Register));
  texture->SetWidth(kFace);
  texture->SetHeight(kFace);
  texture->SetDimension(dimension);
  texture->Create();
  return texture;
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe rasterises on the calling thread: both sides pay the same GPU work on one core.
  setenv("LP_NUM_THREADS", "0", 0);
  InitializeMainThreadMemory();
  RuntimeInitialize();
  int result = 0;
  {
    HostConfig config;
    config.screenWidth = config.screenHeight = kScreen;
    HeadlessHost host(config);
    GfxDevice* created = headless_engine::Start(build_paths::kSceneDataDir, kScreen, "Quad");
    if (created == nullptr) return 1;
    GameObject* quad = headless_engine::FindGameObject("Quad");
    GameObject* mainCamera = headless_engine::FindGameObject("Main Camera");
    if (quad == nullptr || mainCamera == nullptr) {
      std::fprintf(stderr, "the first scene has no quad or main camera\n");
      return 1;
    }
    for (const char* other : {"Back Camera", "Side Camera"})
      if (GameObject* camera = headless_engine::FindGameObject(other)) camera->QueryComponent<Camera>()->SetEnabled(false);
    BenchScene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    GfxDeviceGLES& device = *scene.device;
    scene.camera = mainCamera->QueryComponent<Camera>();
    scene.cube = MakeTarget(kTexDimCube);
    for (RenderTexture*& flat : scene.flats) flat = MakeTarget(kTexDim2D);
    scene.material = quad->QueryComponent<MeshRenderer>()->GetMaterial(0);
    const float corners[12] = {-0.2f, -0.2f, 0, -0.2f, 0.2f, 0, 0.2f, 0.2f, 0, 0.2f, -0.2f, 0};
    const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    scene.vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(scene.vertices, 0, 0, sizeof(corners), corners, 0);
    scene.indices = device.CreateIndexBuffer();
    device.UpdateBuffer(scene.indices, 0, 0, sizeof(order), order, 0);
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    scene.declaration = device.GetVertexDeclaration(layout);
    gScene = &scene;

    for (int i = 0; i < 5; ++i) IntermediateFrame(scene);
    const int64_t heap = HeapBytesOverFrames(scene, 5);
    std::printf("heap bytes and blocks taken by 5 frames of %d intermediate renderers after warm-up: %lld\n",
                2 * kQueued, static_cast<long long>(heap));
    if (heap != 0) result = 1;
    // Both sides must draw the same scene six times and nothing more, or the ratio compares different work.
    auto drawsOf = [&device](auto render) {
      device.ResetFrameStats();
      render();
      return device.GetFrameStats().GetCounters().draws.calls;
    };
    const int cubeDraws = drawsOf([&] { CubeRender(scene); });
    const int peerDraws = drawsOf([&] {
      const float fov = scene.camera->GetFov();
      scene.camera->SetFov(90);
      scene.camera->SetAspect(1);
      SixRenders(scene);
      scene.camera->SetFov(fov);
      scene.camera->RecomputeAspect();
    });
    std::printf("draw calls of the cube render: %d; of the six camera renders: %d\n", cubeDraws, peerDraws);
    if (peerDraws <= 0 || cubeDraws != peerDraws) result = 1;
    // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
    for (int repetition = 0; repetition < 9; ++repetition) {
      benchmark::RegisterBenchmark("cube/render", CubeRenders)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("camera/six renders", CameraRenders)->Unit(benchmark::kMicrosecond);
    }
    if (result == 0) result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    device.DeleteBuffer(scene.vertices);
    device.DeleteBuffer(scene.indices);
    PlayerCleanup(true);
    DestroyGfxDevice();
  }
  RuntimeCleanup();
  return result;
}
