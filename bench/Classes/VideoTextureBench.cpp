// The video player's frame texture of a 1280x720 stream (curFrameTexture: the next decoded frame taken
// from the reader, which reads and decodes ahead on its own thread, uploaded into the texture cache's
// reused texture) against the same frames of the same file put into one texture by the shortest path:
// each frame's bytes read with pread at the place ffprobe gives for it into one reused buffer, then
// glTexSubImage2D (BM_ReadTexSubImage2D: a stream's frame cannot reach a texture without being read).
// BM_TexSubImage2D uploads the frames from memory, read once before the timing: the upload alone, the
// aim's peer. On llvmpipe through the host's surfaceless context. The
// clip is raw BGRA (ffmpeg), so decoding is the file's read; each iteration moves the virtual clock
// by one frame, so every call shows a new frame.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// Where each frame's bytes are in the clip, by ffprobe.
struct Packet {
  off_t position;
  size_t size;
};
std::vector<Packet> gPackets;

bool FindPackets() {
  const std::string probe = "ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 " + gClip;
  std::FILE* pipe = popen(probe.c_str(), "r");
  if (pipe == nullptr) return false;
  long long position = 0;
  long long size = 0;
  // ffprobe writes a packet's fields in its own order: size, then position.
  while (std::fscanf(pipe, "%lld,%lld", &size, &position) == 2) {
    gPackets.push_back(Packet{static_cast<off_t>(position), static_cast<size_t>(size)});
  }
  const bool exited = pclose(pipe) == 0;
  for (const Packet& packet : gPackets) {
    if (packet.size != static_cast<size_t>(kWidth) * kHeight * 4) return false;
  }
  return exited && gPackets.size() == static_cast<size_t>(kFrames);
}

GLuint MakeTexture() {
  std::vector<uint8_t> black(static_cast<size_t>(kWidth) * kHeight * 4);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, black.data());
  return texture;
}

void BM_ReadTexSubImage2D(benchmark::State& state) {
  const int file = open(gClip.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    state.SkipWithError("the clip does not open");
    return;
  }
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4);
  const GLuint texture = MakeTexture();
  size_t k = 0;
  for (auto _ : state) {
    if (pread(file, frame.data(), frame.size(), gPackets[k].position) != static_cast<ssize_t>(frame.size())) {
      state.SkipWithError("a frame does not read");
      break;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frame.data());
    k = (k + 1) % gPackets.size();
  }
  glDeleteTextures(1, &texture);
  close(file);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadTexSubImage2D)->UseRealTime();

void BM_TexSubImage2D(benchmark::State& state) {
  const int file = open(gClip.c_str(), O_RDONLY | O_CLOEXEC);
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
  std::vector<std::vector<uint8_t>> frames(gPackets.size(), std::vector<uint8_t>(bytes));
  for (size_t k = 0; k < frames.size(); ++k) {
    if (file < 0 || pread(file, frames[k].data(), frames[k].size(), gPackets[k].position) !=
                        static_cast<ssize_t>(frames[k].size())) {
      state.SkipWithError("the clip does not read");
      if (file >= 0) close(file);
      return;
    }
  }
  close(file);
  const GLuint texture = MakeTexture();
  size_t k = 0;
  for (auto _ : state) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frames[k].data());
    k = (k + 1) % frames.size();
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
  // The clip and its folder go on every way out.
  struct Remove {
    const char* folder;
    ~Remove() {
      unlink(gClip.c_str());
      rmdir(folder);
    }
  } remove{folder};
  const std::string encode = "ffmpeg -v error -y -f lavfi -i testsrc=size=1280x720:rate=30:duration=0.8 "
                             "-c:v rawvideo -pix_fmt bgra " + gClip;
  if (std::system(encode.c_str()) != 0) {
    std::fprintf(stderr, "video_texture_bench: ffmpeg could not make the clip\n");
    return 1;
  }
  if (!FindPackets()) {
    std::fprintf(stderr, "video_texture_bench: ffprobe did not find the clip's %d frames\n", kFrames);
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
    PrintRatioSpreadLine(reporter, "curFrameTexture vs pread + glTexSubImage2D", "BM_CurFrameTexture",
                         "BM_ReadTexSubImage2D");
    PrintRatioSpreadLine(reporter, "curFrameTexture vs glTexSubImage2D from memory", "BM_CurFrameTexture",
                         "BM_TexSubImage2D");
    RecordAim(reporter, "a 1280x720 video frame into a texture vs glTexSubImage2D of it", "<= 1.3",
              "BM_CurFrameTexture", "BM_TexSubImage2D", "glTexSubImage2D from memory");
  });
  KitSetMediaClock(nullptr);
  GetHostGLContext().Destroy();
  return status;
}
