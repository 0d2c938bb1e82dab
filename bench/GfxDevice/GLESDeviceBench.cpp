// A frame of the OpenGL ES device against the same GL calls made straight through the entry-point
// table, on Mesa's llvmpipe through the host's surfaceless EGL context (rasterising on the calling
// thread): 1,000 small triangles, each with its own world matrix, the blend state switched every 10
// draws. Ours goes through the device's state records, matrix tracking, attribute set-up and framebuffer
// manager; the peer issues only the calls those end in (the clear, per draw the model-view-projection
// upload and the draw, per switch the blend calls, then the invalidate and the fence poll), and both
// finish the frame on the GPU.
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
out lowp vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.25, 0.125, 1.0); }
#endif
)";

struct Scene {
  GfxDeviceGLES* device = nullptr;
  GpuProgramParameters parameters;
  GlslGpuProgramGLES* program = nullptr;
  GfxBuffer* vertices = nullptr;
  VertexDeclaration* declaration = nullptr;
  DeviceBlendState* blends[2] = {};
  DeviceDepthState* depth = nullptr;
  DeviceRasterState* raster = nullptr;
  std::vector<Matrix4x4f> worlds;
  int mvpLocation = -1;
};
Scene* gScene = nullptr;

void UseProgram(Scene& scene) {
  const GpuProgram* programs[kShaderTypeCount] = {};
  const GpuProgramParameters* parameters[kShaderTypeCount] = {};
  const uint8_t* buffers[kShaderTypeCount] = {};
  programs[kShaderVertex] = scene.program;
  parameters[kShaderVertex] = &scene.parameters;
  scene.device->SetShadersThreadable(programs, parameters, buffers);
}

void DeviceFrame(benchmark::State& state) {
  Scene& scene = *gScene;
  GfxDeviceGLES& device = *scene.device;
  const VertexStream stream = {scene.vertices, 12};
  const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0};
  for (auto _ : state) {
    device.BeginFrame();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetDepthState(scene.depth);
    device.SetRasterState(scene.raster);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    UseProgram(scene);
    for (int i = 0; i < kDraws; ++i) {
      if (i % kDrawsPerStateChange == 0) device.SetBlendState(scene.blends[(i / kDrawsPerStateChange) & 1]);
      device.SetWorldMatrix(scene.worlds[static_cast<size_t>(i)]);
      device.DrawBuffers(nullptr, &stream, 1, &range, 1, scene.declaration, scene.program->GetChannels());
    }
    device.EndFrame();
    device.Api().gl.Finish();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void DirectFrame(benchmark::State& state) {
  Scene& scene = *gScene;
  const GLESEntryPoints& gl = scene.device->Api().gl;
  const Matrix4x4f view = Matrix4x4f::identity, projection = Matrix4x4f::identity;
  std::vector<GLsync> fences;
  const GLenum discard[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
  bool blending = false;
  for (auto _ : state) {
    gl.ClearColor(0, 0, 0, 1);
    gl.ClearDepthf(1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < kDraws; ++i) {
      if (i % kDrawsPerStateChange == 0) {
        const bool on = ((i / kDrawsPerStateChange) & 1) != 0;
        if (on && !blending) {
          gl.Enable(GL_BLEND);
          gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
          gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        } else if (!on && blending) {
          gl.Disable(GL_BLEND);
        }
        blending = on;
      }
      Matrix4x4f worldView = view;
      worldView.MultiplyInPlace(scene.worlds[static_cast<size_t>(i)]);
      Matrix4x4f mvp = projection;
      mvp.MultiplyInPlace(worldView);
      gl.UniformMatrix4fv(scene.mvpLocation, 1, GL_FALSE, mvp.GetPtr());
      gl.DrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl.InvalidateFramebuffer(GL_FRAMEBUFFER, 2, discard);
    size_t done = 0;
    for (; done < fences.size(); ++done) {
      if (gl.ClientWaitSync(fences[done], 0, 0) != GL_ALREADY_SIGNALED) break;
      gl.DeleteSync(fences[done]);
    }
    fences.erase(fences.begin(), fences.begin() + static_cast<std::ptrdiff_t>(done));
    fences.push_back(gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    gl.Finish();
  }
  for (GLsync fence : fences) gl.DeleteSync(fence);
  // Leave GL as the device's cache believes it is.
  if (blending) gl.Disable(GL_BLEND);
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per draw, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "device frame of 1,000 draws, vs the same GL calls straight", "device/frame",
                       "direct/frame");
  RecordAim(reporter, "OpenGL ES device frame of 1,000 small draws (state change every 10)", "<= 1.3",
            "device/frame", "direct/frame", "the same GL calls through the entry-point table");
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe rasterises on the calling thread: both sides pay the same GPU work on one core.
  setenv("LP_NUM_THREADS", "0", 0);
  InitializeMainThreadMemory();
  RunStaticInitializers();
  InstallHostGLESContextHooks(64, 64, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* created = InitializeGfxDevice(0);
  if (created == nullptr || !GetHostGLContext().IsCreated()) {
    // A missing driver is a broken set-up, not a reason to report nothing.
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  int result = 0;
  {
    Scene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    GfxDeviceGLES& device = *scene.device;
    scene.program = new GlslGpuProgramGLES(EngineString(kProgram), scene.parameters, "Bench/Draw");
    scene.mvpLocation = scene.parameters.GetBuiltinMatrix(0).index;
    // A small triangle, a few pixels across.
    const float positions[9] = {-0.05f, -0.05f, 0.5f, 0.05f, -0.05f, 0.5f, 0.0f, 0.05f, 0.5f};
    scene.vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(scene.vertices, 0, 0, sizeof(positions), positions, 0);
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    scene.declaration = device.GetVertexDeclaration(layout);
    BlendStateDesc add;
    add.srcBlend = add.dstBlend = add.srcBlendAlpha = add.dstBlendAlpha = kBlendOne;
    scene.blends[0] = device.CreateBlendState(BlendStateDesc());
    scene.blends[1] = device.CreateBlendState(add);
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    scene.depth = device.CreateDepthState(always);
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    scene.raster = device.CreateRasterState(noCull);
    for (int i = 0; i < kDraws; ++i) {
      Matrix4x4f world = Matrix4x4f::identity;
      world.Translate(Vector3f(-0.9f + 0.06f * static_cast<float>(i % 30), -0.9f + 0.05f * static_cast<float>(i / 30), 0));
      scene.worlds.push_back(world);
    }
    gScene = &scene;
    // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
    for (int repetition = 0; repetition < 9; ++repetition) {
      benchmark::RegisterBenchmark("device/frame", DeviceFrame);
      benchmark::RegisterBenchmark("direct/frame", DirectFrame);
    }
    result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    device.DeleteBuffer(scene.vertices);
    delete scene.program;
  }
  DestroyGfxDevice();
  CleanupStaticInitializers();
  return result;
}
