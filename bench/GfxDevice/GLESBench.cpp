// The OpenGL ES API layer's state cache against the GL call it saves, on Mesa's llvmpipe through the
// host's surfaceless EGL context: a BindTexture whose texture is already bound returns after one
// compare, where the driver's glBindTexture looks the name up and checks its own binding.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "../Common/RatioReporter.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"

namespace {

ApiLayerGLES* gApi = nullptr;
uint32_t gTexture = 0;
constexpr int kBindsPerIteration = 64;

void CachedBindTexture(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kBindsPerIteration; ++i) {
      gApi->BindTexture(gTexture, kGLTexture2D);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBindsPerIteration);
}

void DriverBindTexture(benchmark::State& state) {
  const auto bind = gApi->gl.BindTexture;
  for (auto _ : state) {
    for (int i = 0; i < kBindsPerIteration; ++i) {
      bind(GL_TEXTURE_2D, gTexture);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBindsPerIteration);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per item, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "cached BindTexture hit, vs the glBindTexture it saves", "layer/bind-hit",
                       "driver/glBindTexture");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  InstallHostGLESContextHooks(16, 16, false);
  if (!InitMainDisplayGLESContext(3)) {
    // A missing driver is a broken set-up, not a reason to report nothing.
    std::fprintf(stderr, "no GL context: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  ApiLayerGLES api;
  int level = 2;
  api.Init(level);
  api.ResetState();
  gApi = &api;
  gTexture = api.CreateTexture(kGLTexture2D, 3, 1, 4, 4, 1);
  api.BindTexture(gTexture, kGLTexture2D);
  // Ours and the peer's alternate, repetition by repetition, so both see the same machine load.
  for (int repetition = 0; repetition < 5; ++repetition) {
    benchmark::RegisterBenchmark("layer/bind-hit", CachedBindTexture);
    benchmark::RegisterBenchmark("driver/glBindTexture", DriverBindTexture);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  api.DeleteTexture(gTexture);
  gApi = nullptr;
  CleanupStaticInitializers();
  return result;
}
