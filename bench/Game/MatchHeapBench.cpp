// The managed heap a match frame takes once warm: the test player's match probe writes the bytes each
// frame of play allocates (every script of the frame: the controller, the overlay, the 22 players, the
// ball, the camera, the input facade and the probe) from the kick-off on; the first 600 frames are the
// warm-up, the next 2,400 are counted. Beside it, the same frames of a match whose players stay on the
// bench line (no decisions, no contests): what the frame takes without play. Aim: 0 bytes a frame. The
// player runs headless at 320 x 180 on the virtual clock, a seeded three-minute computer match, pinned to
// the first processor this process may use.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"

namespace {

constexpr int kWarmFrames = 600;
constexpr int kCountedFrames = 2400;

int FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

struct HeapFigures {
  bool ran = false;
  int frames = 0;
  int allocating = 0;      // frames that took any bytes
  double mean = 0;         // bytes a frame
  unsigned long long largest = 0;
};

HeapFigures RunMatch(bool benched) {
  HeapFigures figures;
  char folder[] = "/tmp/orvex_match_heap_XXXXXX";
  if (mkdtemp(folder) == nullptr) return figures;
  const std::string report = std::string(folder) + "/heap.txt";
  std::string command = "cd " + std::string(folder) + " && env HOME=" + folder + " ORVEX_MATCH_SEED=7 ORVEX_MATCH_LENGTH=0" +
                        " ORVEX_MATCH_HEAP_REPORT=" + report + (benched ? " ORVEX_MATCH_BENCH=1" : "") +
                        " LIBGL_ALWAYS_SOFTWARE=1 taskset -c " + std::to_string(FirstAllowedCpu()) + " " + build_paths::kGameTestPlayer +
                        " -headless -data " + build_paths::kGameMatchDataDir + " -frames 4600 -unpaced -virtual-clock -screen 320x180" +
                        " -stackTraceLogType None > /dev/null 2>&1";
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(report);
    int frame = 0;
    unsigned long long bytes = 0, total = 0;
    int seen = 0;
    while (in >> frame >> bytes) {
      if (++seen <= kWarmFrames) continue;
      if (figures.frames == kCountedFrames) break;
      ++figures.frames;
      total += bytes;
      if (bytes != 0) ++figures.allocating;
      figures.largest = std::max(figures.largest, bytes);
    }
    figures.ran = figures.frames == kCountedFrames;
    figures.mean = figures.frames > 0 ? static_cast<double>(total) / figures.frames : 0;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return figures;
}

HeapFigures gPlayed, gBenched;

void BM_MatchFrameHeap(benchmark::State& state) {
  for (auto _ : state) {
    gPlayed = RunMatch(false);
    gBenched = RunMatch(true);
  }
  if (!gPlayed.ran || !gBenched.ran) state.SkipWithError("a match run failed or ended early");
  state.counters["played_bytes_per_frame"] = gPlayed.mean;
  state.counters["benched_bytes_per_frame"] = gBenched.mean;
}
BENCHMARK(BM_MatchFrameHeap)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [name, f] : {std::pair<const char*, const HeapFigures&>{"a played match", gPlayed}, {"players on the bench line", gBenched}})
    std::printf("managed heap of %d warm match frames, %s: %.1f bytes a frame (aim 0), %d frames took any, the largest %llu\n", f.frames,
                name, f.mean, f.allocating, f.largest);
  return gPlayed.ran && gBenched.ran ? 0 : 1;
}
