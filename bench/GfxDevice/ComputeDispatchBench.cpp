// Compute dispatches through the OpenGL ES device against the same GL calls made straight through the
// entry-point table, on Mesa's llvmpipe (OpenGL ES 3.2 through the host's surfaceless EGL context): 100
// dispatches of a small program writing a compute buffer, each with its resources bound as the device
// binds a dispatch's, then the GPU's finish. Ours goes through the resource binding, the barrier
// bookkeeping and the program switch; the peer makes only the calls those end in (the program and the
// storage binding once, a storage barrier and a dispatch each), and both wait for the GPU.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../Common/RatioReporter.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

constexpr int kDispatches = 100;
constexpr int kElements = 256;

constexpr const char* kProgram = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Values { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 2u + 1u; }
)";

struct Scene {
  GfxDeviceGLES* device = nullptr;
  ComputeProgram* program = nullptr;
  ComputeBufferID buffer = 0;
  GLuint peerProgram = 0;
  GLuint peerBuffer = 0;
};
Scene* gScene = nullptr;

void DeviceDispatches(benchmark::State& state) {
  Scene& scene = *gScene;
  GfxDeviceGLES& device = *scene.device;
  const uint32_t entries[2] = {scene.buffer, 0};
  ComputeDispatchResources resources{};
  resources.randomWriteCount = 1;
  resources.randomWriteEntries = entries;
  for (auto _ : state) {
    for (int i = 0; i < kDispatches; ++i) {
      device.UpdateComputeResources(resources);
      device.DispatchComputeProgram(scene.program, kElements / 64, 1, 1);
    }
    device.Api().gl.Finish();
  }
  state.SetItemsProcessed(state.iterations() * kDispatches);
}

void DirectDispatches(benchmark::State& state) {
  Scene& scene = *gScene;
  const GLESEntryPoints& gl = scene.device->Api().gl;
  GLint program = 0;
  gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
  for (auto _ : state) {
    gl.UseProgram(scene.peerProgram);
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, scene.peerBuffer);
    for (int i = 0; i < kDispatches; ++i) {
      // Each dispatch writes what the one before wrote: the device orders them with a storage barrier.
      gl.MemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
      gl.DispatchCompute(kElements / 64, 1, 1);
    }
    gl.Finish();
  }
  // The device's caches believe their own bindings still in place.
  gl.UseProgram(static_cast<GLuint>(program));
  gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  state.SetItemsProcessed(state.iterations() * kDispatches);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per dispatch, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "100 dispatches through the device, vs the same GL calls straight", "device/dispatches",
                       "direct/dispatches");
  RecordAim(reporter, "OpenGL ES compute dispatch with its resources bound", "<= 1.1", "device/dispatches",
            "direct/dispatches", "the same GL calls through the entry-point table");
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe runs compute on the calling thread: both sides pay the same GPU work on one core.
  setenv("LP_NUM_THREADS", "0", 0);
  InitializeMainThreadMemory();
  RunStaticInitializers();
  InstallHostGLESContextHooks(64, 64, false);
  InstallGLESBackEndHooks();
  // OpenGL ES 3.2 (level 4), with compute shaders; the start-up's renderer switch knows selections up to 4
  // only, so the device of renderer 11 is made directly.
  SetPlatformRenderingSelection(5);
  GfxDevice* created = CreateRealGfxDevice(11, false);
  if (created != nullptr) {
    SetGfxDevice(created);
    PrepareGfxDevice(*created);
  }
  if (created == nullptr || !GetHostGLContext().IsCreated() || !GetGraphicsCaps().supportsComputeShaders) {
    // A missing driver is a broken set-up, not a reason to report nothing.
    std::fprintf(stderr, "no GL device with compute: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  int result = 0;
  {
    Scene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    GfxDeviceGLES& device = *scene.device;
    scene.program = device.CreateComputeProgram(reinterpret_cast<const uint8_t*>(kProgram), std::strlen(kProgram));
    scene.buffer = device.CreateComputeBufferID();
    device.CreateComputeBuffer(scene.buffer, kElements, 4, 0);
    const GLESEntryPoints& gl = device.Api().gl;
    // The peer's own program and buffer from the same text.
    const GLuint shader = gl.CreateShader(GL_COMPUTE_SHADER);
    gl.ShaderSource(shader, 1, &kProgram, nullptr);
    gl.CompileShader(shader);
    scene.peerProgram = gl.CreateProgram();
    gl.AttachShader(scene.peerProgram, shader);
    gl.LinkProgram(scene.peerProgram);
    gl.DeleteShader(shader);
    GLint linked = 0;
    gl.GetProgramiv(scene.peerProgram, GL_LINK_STATUS, &linked);
    gl.GenBuffers(1, &scene.peerBuffer);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, scene.peerBuffer);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, kElements * 4, nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    if (scene.program == nullptr || linked == 0) {
      std::fprintf(stderr, "the compute program did not build\n");
      return 1;
    }
    gScene = &scene;
    // Both sides must compute the same values, or the ratio compares different work.
    {
      const uint32_t entries[2] = {scene.buffer, 0};
      ComputeDispatchResources resources{};
      resources.randomWriteCount = 1;
      resources.randomWriteEntries = entries;
      device.UpdateComputeResources(resources);
      device.DispatchComputeProgram(scene.program, kElements / 64, 1, 1);
      uint32_t values[kElements] = {};
      device.GetComputeBufferData(scene.buffer, values, sizeof(values));
      for (int i = 0; i < kElements; ++i)
        if (values[i] != static_cast<uint32_t>(i) * 2u + 1u) result = 1;
      if (result != 0) std::fprintf(stderr, "the device's dispatch wrote other values\n");
    }
    // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
    for (int repetition = 0; repetition < 9; ++repetition) {
      benchmark::RegisterBenchmark("device/dispatches", DeviceDispatches);
      benchmark::RegisterBenchmark("direct/dispatches", DirectDispatches);
    }
    if (result == 0) result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    gl.DeleteBuffers(1, &scene.peerBuffer);
    gl.DeleteProgram(scene.peerProgram);
    device.DestroyComputeBuffer(scene.buffer);
    device.DestroyComputeProgram(scene.program);
  }
  DestroyGfxDevice();
  CleanupStaticInitializers();
  return result;
}
