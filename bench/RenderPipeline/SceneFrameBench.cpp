// A frame of the first scene's opaque quad cloned 1,000 and 10,000 times as few-pixel quads, drawn by the
// engine (the camera's culling, draw items, pass sort, pass set-up, batching and the OpenGL ES device)
// against the same draws issued straight to GL in the same context: the clear, the quad's program and
// colour once, then per quad its model-view-projection upload and its indexed draw. Both finish the
// frame on the GPU (Mesa's llvmpipe through the host's surfaceless EGL context, rasterising on the
// calling thread), so the ratio shows what the engine adds to the driver's work.
//
// The scene comes from the baked scene data folder through the player's own start-up; only the main
// camera draws. Before the runs the program checks that frames after warm-up take no heap bytes and
// fails when they do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/ScreenManager.h"
#include "bench/Common/HeadlessEngine.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kScreen = 256;
constexpr int kMostQuads = 10000;

struct Peer {
  GLuint program = 0;
  GLuint arrays = 0;
  GLuint buffers[2] = {};
  GLint mvp = -1;
  GLint colour = -1;
};

struct FrameScene {
  GfxDeviceGLES* device = nullptr;
  Camera* camera = nullptr;
  std::vector<GameObject*> quads;
  std::vector<Matrix4x4f> worlds;
  Matrix4x4f viewProjection;
  float colour[4] = {};
  float background[4] = {};
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  Peer peer;
};
FrameScene* gScene = nullptr;

using headless_engine::FindGameObject;

// The first `count` quads active, the rest not; both sides draw the active ones.
void ShowQuads(FrameScene& scene, int count) {
  for (int i = 0; i < kMostQuads; ++i) {
    GameObject& quad = *scene.quads[static_cast<size_t>(i)];
    if (quad.IsActive() != (i < count)) quad.SetActive(i < count);
  }
}

void EngineFrame(FrameScene& scene) {
  GfxDeviceGLES& device = *scene.device;
  // As the player loop does between frames: the dynamic vertex buffer's chunks of the last frame go.
  static int frameIndex = 0;
  device.BeginDynamicVBOFrame(frameIndex++);
  device.BeginFrame();
  GetCameraManager()->RenderDisplayCameras(0);
  GetCameraManager()->ReleaseCameraIntermediates();
  device.EndFrame();
  device.Api().gl.Finish();
}

void EngineFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  const int count = static_cast<int>(state.range(0));
  ShowQuads(scene, count);
  EngineFrame(scene);
  for (auto _ : state) EngineFrame(scene);
  state.SetItemsProcessed(state.iterations() * count);
}

// The peer's frame: what the engine's frame ends in on GL, for the first `count` quads.
void DirectFrame(FrameScene& scene, int count) {
  const GLESEntryPoints& gl = scene.device->Api().gl;
  gl.ClearColor(scene.background[0], scene.background[1], scene.background[2], scene.background[3]);
  gl.ClearDepthf(1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.UseProgram(scene.peer.program);
  gl.Uniform4fv(scene.peer.colour, 1, scene.colour);
  gl.BindVertexArray(scene.peer.arrays);
  for (int i = 0; i < count; ++i) {
    Matrix4x4f mvp = scene.viewProjection;
    mvp.MultiplyInPlace(scene.worlds[static_cast<size_t>(i)]);
    gl.UniformMatrix4fv(scene.peer.mvp, 1, GL_FALSE, mvp.GetPtr());
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(scene.indices.size()), GL_UNSIGNED_SHORT, nullptr);
  }
  gl.Finish();
}

// The device's bindings, put back after the peer's frames: its caches believe them still in place.
struct DeviceBindings {
  explicit DeviceBindings(const GLESEntryPoints& gl) : gl(gl) {
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &arrays);
  }
  ~DeviceBindings() {
    gl.UseProgram(static_cast<GLuint>(program));
    gl.BindVertexArray(static_cast<GLuint>(arrays));
  }
  const GLESEntryPoints& gl;
  GLint program = 0, arrays = 0;
};

void DirectFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  const int count = static_cast<int>(state.range(0));
  const DeviceBindings bindings(scene.device->Api().gl);
  for (auto _ : state) DirectFrame(scene, count);
  state.SetItemsProcessed(state.iterations() * count);
}

std::vector<uint8_t> ReadFrame(GfxDevice& device) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kScreen) * kScreen * 4);
  if (!device.CaptureScreenshot(0, 0, kScreen, kScreen, pixels.data())) pixels.clear();
  return pixels;
}

// The gles3 stages of the unlit shader's text, split as the device splits them.
bool MakePeerProgram(const GLESEntryPoints& gl, Peer& peer) {
  std::ifstream file(std::string(build_paths::kBuiltinShaderDir) + "/Unlit.shader");
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  const size_t begin = all.find("\"#version 300 es");
  if (begin == std::string::npos) return false;
  const size_t end = all.find('"', begin + 1);
  const std::string body = all.substr(begin + 1 + 16, end - begin - 1 - 16);
  GLuint stages[2] = {};
  const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const char* defines[2] = {"#version 300 es\n#define VERTEX\n", "#version 300 es\n#define FRAGMENT\n"};
  peer.program = gl.CreateProgram();
  for (int i = 0; i < 2; ++i) {
    stages[i] = gl.CreateShader(kinds[i]);
    const char* sources[2] = {defines[i], body.c_str()};
    gl.ShaderSource(stages[i], 2, sources, nullptr);
    gl.CompileShader(stages[i]);
    GLint ok = 0;
    gl.GetShaderiv(stages[i], GL_COMPILE_STATUS, &ok);
    if (!ok) return false;
    gl.AttachShader(peer.program, stages[i]);
  }
  gl.BindAttribLocation(peer.program, 0, "_glesVertex");
  gl.LinkProgram(peer.program);
  GLint linked = 0;
  gl.GetProgramiv(peer.program, GL_LINK_STATUS, &linked);
  for (GLuint stage : stages) gl.DeleteShader(stage);
  peer.mvp = gl.GetUniformLocation(peer.program, "glstate_matrix_mvp");
  peer.colour = gl.GetUniformLocation(peer.program, "_Color");
  return linked != 0 && peer.mvp >= 0 && peer.colour >= 0;
}

void MakePeerGeometry(const GLESEntryPoints& gl, FrameScene& scene) {
  GLint arrays = 0;
  gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &arrays);
  gl.GenVertexArrays(1, &scene.peer.arrays);
  gl.BindVertexArray(scene.peer.arrays);
  gl.GenBuffers(2, scene.peer.buffers);
  gl.BindBuffer(GL_ARRAY_BUFFER, scene.peer.buffers[0]);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(float)), scene.vertices.data(),
                GL_STATIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.peer.buffers[1]);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.indices.size() * sizeof(uint16_t)),
                scene.indices.data(), GL_STATIC_DRAW);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  gl.BindVertexArray(static_cast<GLuint>(arrays));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

int64_t HeapBytesOverFrames(FrameScene& scene, int frames) {
  auto bytes = [] { return HeapHeld(); };
  const int64_t before = bytes();
  for (int i = 0; i < frames; ++i) EngineFrame(scene);
  return bytes() - before;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per quad, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "frame of 1,000 mesh renderers, vs the same draws straight to GL", "engine/frame",
                       "direct/frame", "1000");
  PrintRatioSpreadLine(reporter, "frame of 10,000 mesh renderers, vs the same draws straight to GL", "engine/frame",
                       "direct/frame", "10000");
  RecordAim(reporter, "camera frame of 1,000 mesh renderers (few-pixel quads)", "<= 2", "engine/frame",
            "direct/frame", "the same draws straight to GL", AimKind::kTime, "1000");
  RecordAim(reporter, "camera frame of 10,000 mesh renderers (few-pixel quads)", "<= 2", "engine/frame",
            "direct/frame", "the same draws straight to GL", AimKind::kTime, "10000");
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
    GameObject* quad = FindGameObject("Quad");
    GameObject* mainCamera = FindGameObject("Main Camera");
    if (quad == nullptr || mainCamera == nullptr) {
      std::fprintf(stderr, "the first scene has no quad or main camera\n");
      return 1;
    }
    FrameScene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    // Only the main camera draws, and only the clones.
    for (const char* other : {"Back Camera", "Side Camera"})
      if (GameObject* camera = FindGameObject(other)) camera->QueryComponent<Camera>()->SetEnabled(false);
    if (GameObject* pane = FindGameObject("Pane")) pane->SetActive(false);
    scene.camera = mainCamera->QueryComponent<Camera>();
    // A grid of 100 by 100 quads at a sixteenth of the quad's size (three pixels), 2.5 pixels apart.
    const Vector3f origin = quad->GetTransform()->GetPosition();
    const float pixel = 10.0f / (kScreen / 2);
    for (int i = 0; i < kMostQuads; ++i) {
      auto* clone = static_cast<GameObject*>(CloneObject(quad));
      Transform* transform = clone->GetTransform();
      transform->SetLocalScale(Vector3f(1.0f / 16, 1.0f / 16, 1));
      transform->SetPosition(origin + Vector3f((static_cast<float>(i % 100) - 50.0f) * 2.5f * pixel,
                                               (static_cast<float>(i / 100) - 50.0f) * 2.5f * pixel, 0));
      scene.quads.push_back(clone);
      scene.worlds.push_back(transform->GetLocalToWorldMatrix());
    }
    quad->SetActive(false);
    // The peer's copy of what the engine draws: the camera's matrices, the quad's mesh and colour.
    scene.viewProjection = scene.camera->GetProjectionMatrix();
    scene.viewProjection.MultiplyInPlace(scene.camera->GetWorldToCameraMatrix());
    scene.colour[0] = 0.2f;
    scene.colour[1] = 0.6f;
    scene.colour[2] = 0.4f;
    scene.colour[3] = 1.0f;
    const ColorRGBAf background = scene.camera->GetBackgroundColor();
    scene.background[0] = background.r;
    scene.background[1] = background.g;
    scene.background[2] = background.b;
    scene.background[3] = background.a;
    scene.vertices = {-2.5f, -2.5f, 0, -2.5f, 0.625f, 0, 1.25f, 0.625f, 0, 1.25f, -2.5f, 0};
    scene.indices = {0, 1, 2, 0, 2, 3};
    const GLESEntryPoints& gl = scene.device->Api().gl;
    if (!MakePeerProgram(gl, scene.peer)) {
      std::fprintf(stderr, "the peer's program did not build\n");
      return 1;
    }
    MakePeerGeometry(gl, scene);
    gScene = &scene;
    ShowQuads(scene, kMostQuads);
    for (int i = 0; i < 5; ++i) EngineFrame(scene);
    const int64_t heap = HeapBytesOverFrames(scene, 5);
    std::printf("heap bytes and blocks taken by 5 frames of 10,000 mesh renderers after warm-up: %lld\n",
                static_cast<long long>(heap));
    if (heap != 0) result = 1;
    // Both sides must draw the same picture, or the ratio compares different work.
    const std::vector<uint8_t> engine = ReadFrame(*scene.device);
    {
      const DeviceBindings bindings(gl);
      DirectFrame(scene, kMostQuads);
    }
    const std::vector<uint8_t> direct = ReadFrame(*scene.device);
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < engine.size(); i += 4) {
      differing += std::memcmp(&engine[i], &direct[i], 3) != 0 ? 1 : 0;
      drawn += engine[i + 1] == 153 ? 1 : 0;
    }
    std::printf("pixels of the quads' colour: %zu; pixels where the engine's frame and the peer's differ: %zu\n", drawn,
                differing);
    if (engine.empty() || direct.empty() || differing != 0 || drawn == 0) result = 1;
    // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
    for (int repetition = 0; repetition < 5; ++repetition) {
      for (int count : {1000, 10000}) {
        benchmark::RegisterBenchmark("engine/frame", EngineFrames)->Arg(count)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("direct/frame", DirectFrames)->Arg(count)->Unit(benchmark::kMicrosecond);
      }
    }
    if (result == 0) result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    gl.DeleteBuffers(2, scene.peer.buffers);
    gl.DeleteVertexArrays(1, &scene.peer.arrays);
    gl.DeleteProgram(scene.peer.program);
    PlayerCleanup(true);
    DestroyGfxDevice();
  }
  RuntimeCleanup();
  return result;
}

