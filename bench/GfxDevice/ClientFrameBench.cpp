// What a frame of 1,000 draws costs the thread that renders when it goes through the threaded client,
// against the same frame on the OpenGL ES device called directly on that thread, on Mesa's llvmpipe
// through the host's surfaceless EGL context. Each draw has its own world matrix, the blend state
// switches every 10 draws, one pass sets its program per frame. The time is the rendering thread's CPU
// time: the client's side is writing the commands (the worker replays them on its own thread, and the
// wait for the previous frame's present takes no CPU), the direct side is the device's work with the
// driver's, as the rendering thread pays it without a client; llvmpipe rasterises on threads of its own,
// as a GPU would. Both use the same real device: the direct frames run while the rendering thread holds it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "bench/Common/HeapHeld.h"

namespace {

constexpr int kDraws = 1000;
constexpr int kDrawsPerStateChange = 10;

constexpr const char* kProgram = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
in highp vec4 in_POSITION0;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// The objects of one device, the client's proxies or the real device's own.
struct DeviceObjects {
  GfxBuffer* vertices = nullptr;
  VertexDeclaration* declaration = nullptr;
  DeviceBlendState* blends[2] = {};
  DeviceDepthState* depth = nullptr;
  DeviceRasterState* raster = nullptr;

  void Create(GfxDevice& device) {
    // A small triangle, a few pixels across.
    const float positions[9] = {-0.05f, -0.05f, 0.5f, 0.05f, -0.05f, 0.5f, 0.0f, 0.05f, 0.5f};
    vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    declaration = device.GetVertexDeclaration(layout);
    BlendStateDesc add;
    add.srcBlend = add.dstBlend = add.srcBlendAlpha = add.dstBlendAlpha = kBlendOne;
    blends[0] = device.CreateBlendState(BlendStateDesc());
    blends[1] = device.CreateBlendState(add);
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    depth = device.CreateDepthState(always);
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    raster = device.CreateRasterState(noCull);
  }
};

struct Scene {
  GfxDeviceClient* client = nullptr;
  GfxDeviceGLES* real = nullptr;
  GpuProgramParameters parameters;
  GlslGpuProgramGLES* program = nullptr;
  DeviceObjects clientObjects;
  DeviceObjects realObjects;
  std::vector<Matrix4x4f> worlds;
  ShaderPropertySheet* sheet = nullptr;
};
Scene* gScene = nullptr;

// The one stand-in sub-program the sub-program seam hands out.
SubProgram* StandIn() { return reinterpret_cast<SubProgram*>(&gScene); }

// One frame as a render loop issues it; setShaders makes the pass's program current. With capture, the
// frame's pixels are read back before it is presented.
template <typename SetShaders>
void Frame(GfxDevice& device, const DeviceObjects& objects, SetShaders setShaders,
           std::vector<uint8_t>* capture = nullptr) {
  Scene& scene = *gScene;
  const VertexStream stream = {objects.vertices, 12};
  const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0};
  device.BeginFrame();
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  device.SetDepthState(objects.depth);
  device.SetRasterState(objects.raster);
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
  setShaders();
  for (int i = 0; i < kDraws; ++i) {
    if (i % kDrawsPerStateChange == 0) device.SetBlendState(objects.blends[(i / kDrawsPerStateChange) & 1]);
    device.SetWorldMatrix(scene.worlds[static_cast<size_t>(i)]);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, objects.declaration, scene.program->GetChannels());
  }
  device.EndFrame();
  if (capture != nullptr) {
    capture->assign(64 * 64 * 4, 0);
    if (!device.CaptureScreenshot(0, 0, 64, 64, capture->data())) capture->clear();
  }
  device.PresentFrame();
}

void ClientFrameOnce(std::vector<uint8_t>* capture) {
  Scene& scene = *gScene;
  SubProgram* programs[kShaderTypeCount] = {};
  programs[kShaderVertex] = StandIn();
  Frame(*scene.client, scene.clientObjects, [&] { scene.client->SetShadersMainThread(programs, *scene.sheet, nullptr); },
        capture);
}

void DirectFrameOnce(dynamic_array<uint8_t>& values, std::vector<uint8_t>* capture) {
  Scene& scene = *gScene;
  Frame(
      *scene.real, scene.realObjects,
      [&] {
        scene.parameters.PrepareValues(scene.sheet, nullptr, values, &scene.real->GetBuiltinParamValues());
        const GpuProgram* gpu[kShaderTypeCount] = {};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {};
        const uint8_t* buffers[kShaderTypeCount] = {};
        gpu[kShaderVertex] = scene.program;
        parameters[kShaderVertex] = &scene.parameters;
        buffers[kShaderVertex] = values.data();
        scene.real->SetShadersThreadable(gpu, parameters, buffers);
      },
      capture);
  // Without a client the rendering thread is the one the driver draws on.
  scene.real->FinishRendering();
}

void ClientFrame(benchmark::State& state) {
  Scene& scene = *gScene;
  for (auto _ : state) ClientFrameOnce(nullptr);
  // Outside the timed loop: the last frames' GPU work is the worker's, and it must not spill into the
  // direct frames that follow.
  scene.client->FinishRendering();
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void DirectFrame(benchmark::State& state) {
  Scene& scene = *gScene;
  // The hand-over of the device is outside the timed loop.
  scene.client->AcquireThreadOwnership();
  dynamic_array<uint8_t> values(kMemTempAlloc);
  for (auto _ : state) DirectFrameOnce(values, nullptr);
  scene.client->ReleaseThreadOwnership();
  state.SetItemsProcessed(state.iterations() * kDraws);
}

// What the memory manager's allocators hold (bytes and blocks) once the worker has run everything.
int64_t HeldAfterRendering() {
  gScene->client->FinishRendering();
  return HeapHeld();
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nRendering-thread time per draw, ours as a ratio of the peer's (below 1: ours is cheaper)\n");
  PrintRatioSpreadLine(reporter, "client frame of 1,000 draws, vs the device directly", "client/frame",
                       "direct/frame");
  RecordAim(reporter, "Threaded client frame of 1,000 draws, rendering-thread time", "<= 0.6", "client/frame",
            "direct/frame", "the same frame on the OpenGL ES device directly");
}

}  // namespace

int main(int argc, char** argv) {
  // The rasterising stays off the rendering thread on both sides, as a GPU's would.
  setenv("LP_NUM_THREADS", "2", 0);
  InitializeMainThreadMemory();
  RunStaticInitializers();
  GetGraphicsCaps().InitDefaults();
  InstallHostGLESContextHooks(64, 64, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  SetGfxSubProgramHooks({.gpuProgram = [](SubProgram*) -> GpuProgram* { return gScene->program; },
                         .parameters = [](SubProgram*) { return &gScene->parameters; }});
  auto* client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, kGfxCreateThreaded));
  if (client == nullptr || !GetHostGLContext().IsCreated()) {
    // A missing driver is a broken set-up, not a reason to report nothing.
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  SetGfxDevice(client);
  PrepareGfxDevice(*client);
  int result = 0;
  {
    Scene scene;
    scene.client = client;
    scene.real = static_cast<GfxDeviceGLES*>(client->GetRealDevice());
    ShaderPropertySheet sheet(kMemTempAlloc);
    FastPropertyName color;
    color.Init("_Color");
    sheet.SetVector(color.index, Vector4f(0.5f, 0.25f, 0.125f, 1), false);
    scene.sheet = &sheet;
    client->AcquireThreadOwnership();
    scene.program = new GlslGpuProgramGLES(EngineString(kProgram), scene.parameters, "Bench/ClientDraw");
    scene.realObjects.Create(*scene.real);
    client->ReleaseThreadOwnership();
    scene.clientObjects.Create(*client);
    for (int i = 0; i < kDraws; ++i) {
      Matrix4x4f world = Matrix4x4f::identity;
      world.Translate(Vector3f(-0.9f + 0.06f * static_cast<float>(i % 30), -0.9f + 0.05f * static_cast<float>(i / 30), 0));
      scene.worlds.push_back(world);
    }
    gScene = &scene;
    // Both sides must draw the same frame, or the comparison means nothing.
    std::vector<uint8_t> throughClient, direct;
    ClientFrameOnce(&throughClient);
    client->AcquireThreadOwnership();
    dynamic_array<uint8_t> values(kMemTempAlloc);
    DirectFrameOnce(values, &direct);
    client->ReleaseThreadOwnership();
    // The triangles' colour (0.5, 0.25, 0.125 over black) must be in it: a blank frame on both sides
    // would compare equal too.
    bool drawn = false;
    for (size_t at = 0; at + 3 < direct.size() && !drawn; at += 4) drawn = direct[at] >= 120 && direct[at] <= 135;
    // Warm client frames keep no heap: the commands live in the ring, nothing per frame stays behind.
    for (int frame = 0; frame < 3; ++frame) ClientFrameOnce(nullptr);
    const int64_t heldBefore = HeldAfterRendering();
    for (int frame = 0; frame < 5; ++frame) ClientFrameOnce(nullptr);
    const int64_t heap = HeldAfterRendering() - heldBefore;
    std::printf("heap bytes and blocks kept by 5 warm client frames of 1,000 draws: %lld\n", static_cast<long long>(heap));
    if (throughClient.empty() || throughClient != direct || !drawn || heap != 0) {
      std::fprintf(stderr, "the client's frame and the direct frame differ, nothing was drawn, or frames kept heap\n");
      result = 1;
    } else {
      // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
      for (int repetition = 0; repetition < 9; ++repetition) {
        benchmark::RegisterBenchmark("client/frame", ClientFrame);
        benchmark::RegisterBenchmark("direct/frame", DirectFrame);
      }
      result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    }
    client->DeleteBuffer(scene.clientObjects.vertices);
    client->FinishRendering();
    client->AcquireThreadOwnership();
    scene.real->DeleteBuffer(scene.realObjects.vertices);
    delete scene.program;
    client->ReleaseThreadOwnership();
    gScene = nullptr;
  }
  DestroyGfxDevice();
  SetGfxSubProgramHooks({});
  CleanupStaticInitializers();
  return result;
}
