// The video player's frame texture of a 1280x720 stream (curFrameTexture: the next decoded frame taken
// from the reader, which decodes ahead on its own thread, and copied into the texture cache's reused
// texture) against glTexSubImage2D of the same BGRA frames into one texture, on llvmpipe through the
// host's surfaceless context. The clip is raw BGRA (ffmpeg), so decoding is a copy on the reader's
// thread; each iteration moves the virtual clock by one frame, so every call shows a new frame.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../Common/RatioReporter.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/VideoPlayer.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HostGLContext.h"
#include "Platform/Kit/Application.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 24;
std::string gClip;
HeadlessHost* gHost = nullptr;

struct Ready : VideoPlayerDelegate {
  bool ready = false;
  bool failed = false;
  void onPlayerReady() override { ready = true; }
  void onPlayerError(const KitError*) override { failed = true; }
};

void BM_CurFrameTexture(benchmark::State& state) {
  VideoPlayer player;
  Ready ready;
  player.delegate = &ready;
  if (!player.loadVideo(KitFileURL(gClip))) {
    state.SkipWithError("no asset");
    return;
  }
  while (!ready.ready && !ready.failed) {
    if (KitApplication::RunMainLoop() == 0) std::this_thread::yield();
  }
  if (!ready.ready || !player.playToTexture()) {
    state.SkipWithError("the clip does not play to a texture");
    return;
  }
  gHost->EndFrame();
  int64_t frames = 0;
  for (auto _ : state) {
    gHost->EndFrame();
    uintptr_t texture = player.curFrameTexture();
    if (texture == 0) {
      // The clip ended: read it again from its start, untimed.
      state.PauseTiming();
      player.rewind();
      player.playToTexture();
      gHost->EndFrame();
      state.ResumeTiming();
      continue;
    }
    benchmark::DoNotOptimize(texture);
    ++frames;
  }
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_CurFrameTexture)->UseRealTime();

void BM_TexSubImage2D(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> frames(kFrames, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4));
  for (int k = 0; k < kFrames; ++k)
    for (size_t i = 0; i < frames[k].size(); ++i) frames[k][i] = static_cast<uint8_t>(i * 7 + k * 13);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frames[0].data());
  int k = 0;
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frames[k].data());
    k = (k + 1) % kFrames;
  }
  glDeleteTextures(1, &texture);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TexSubImage2D)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  char folder[] = "/tmp/orvex_video_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  gClip = std::string(folder) + "/clip.avi";
  const std::string encode = "ffmpeg -v error -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=0.8 "
                             "-c:v rawvideo -pix_fmt bgra " + gClip;
  if (std::system(encode.c_str()) != 0) {
    std::fprintf(stderr, "video_texture_bench: ffmpeg could not make the clip\n");
    return 1;
  }
  if (!GetHostGLContext().Create(HostGLApi::kES3, 0, 0)) {
    std::fprintf(stderr, "video_texture_bench: no GL context: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  SetOrvexSelectedRenderingAPI(apiOpenGLES3);
  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HeadlessHost host(config);
  gHost = &host;
  KitSetMediaClock(&HeadlessHost::CurrentHostTime);
  const int status = RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
    PrintRatioSpreadLine(reporter, "curFrameTexture vs glTexSubImage2D", "BM_CurFrameTexture", "BM_TexSubImage2D");
    RecordAim(reporter, "a 1280x720 video frame into a texture vs glTexSubImage2D of it", "<= 1.3",
              "BM_CurFrameTexture", "BM_TexSubImage2D", "glTexSubImage2D");
  });
  KitSetMediaClock(nullptr);
  GetHostGLContext().Destroy();
  unlink(gClip.c_str());
  rmdir(folder);
  return status;
}
