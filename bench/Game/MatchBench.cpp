// The match scene through the player process on one core: from the process start to its first frame and
// shut-down (aim: at most 1.5 s), beside the lit frame's one-quad scene as the peer of the same path; and a
// frame of the line-up's 22 idle skinned players with the sun's soft shadows against the same frame
// without shadows (aim: at most 1.6 times), a frame's time being the difference of a run of 61 frames and
// a run of one, over the virtual clock. The players run headless on llvmpipe, pinned to the first CPU this
// process may use. At the end the program prints the times and the ratio, median and spread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"

extern char** environ;

namespace {

int FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

// Seconds the player took to run `frames` frames of the data folder and exit; negative when it failed.
double RunPlayer(const char* player, const char* data, int frames) {
  const std::string count = std::to_string(frames);
  const std::string cpu = std::to_string(FirstAllowedCpu());
  // The game saves its dictionary in its working folder and the engine its preferences (the quality level
  // among them) under the home folder: both go to a folder of this run's own, never the user's, where they
  // would change what later players start with.
  char folder[] = "/tmp/orvex_match_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return -1.0;
  const std::string home = std::string("HOME=") + folder;
  std::vector<const char*> argv = {"env", home.c_str(), "taskset", "-c", cpu.c_str(), player, "-headless", "-data", data,
                                   "-frames", count.c_str(), "-unpaced", "-virtual-clock", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ran = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ran ? seconds : -1.0;
}

void TimeFirstFrame(benchmark::State& state, const char* player, const char* data) {
  for (auto _ : state) {
    const double seconds = RunPlayer(player, data, 1);
    if (seconds < 0) {
      state.SkipWithError("the player failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MatchSceneToFirstFrame(benchmark::State& state) {
  TimeFirstFrame(state, build_paths::kPlayerExecutable, build_paths::kGameDataDir);
}
void BM_QuadSceneToFirstFrame(benchmark::State& state) {
  TimeFirstFrame(state, build_paths::kPlayerExecutable, build_paths::kLitDataDir);
}

// One frame: (61 frames - 1 frame) / 60.
void TimeFrame(benchmark::State& state, const char* data, const char* player = build_paths::kGameTestPlayer) {
  for (auto _ : state) {
    const double many = RunPlayer(player, data, 61);
    const double one = RunPlayer(player, data, 1);
    if (many < 0 || one < 0) {
      state.SkipWithError("the player failed");
      return;
    }
    state.SetIterationTime(std::max(0.0, many - one) / 60.0);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LineupFrameWithShadows(benchmark::State& state) { TimeFrame(state, build_paths::kLineupDataDir); }
void BM_LineupFrameWithoutShadows(benchmark::State& state) { TimeFrame(state, build_paths::kLineupFlatDataDir); }
// The match itself: the controller's start-up and per-frame steps, the 22 players' decisions and motion,
// the sun's shadows and the overlay's texts.
void BM_MatchFrame(benchmark::State& state) { TimeFrame(state, build_paths::kGameDataDir, build_paths::kPlayerExecutable); }

BENCHMARK(BM_QuadSceneToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchSceneToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineupFrameWithoutShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LineupFrameWithShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MatchFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

double Median(std::vector<double> values) {
  if (values.empty()) return -1.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintSpread(const char* what, const std::vector<double>& values, double scale) {
  if (values.empty()) return;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  std::printf("%s: median %.3f (%.3f to %.3f)\n", what, Median(values) * scale, *low * scale, *high * scale);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& match = reporter.Repetitions("BM_MatchSceneToFirstFrame", "", 1);
  const auto& quad = reporter.Repetitions("BM_QuadSceneToFirstFrame", "", 1);
  const auto& shadows = reporter.Repetitions("BM_LineupFrameWithShadows", "", 1);
  const auto& flat = reporter.Repetitions("BM_LineupFrameWithoutShadows", "", 1);
  PrintSpread("match scene to first frame, s (aim: at most 1.5)", match, 1e-9);
  PrintSpread("one-quad scene to first frame, s", quad, 1e-9);
  if (!match.empty() && !quad.empty())
    std::printf("match scene / one-quad scene to first frame: %.2f\n", Median(match) / Median(quad));
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(shadows.size(), flat.size()); ++i)
    if (flat[i] > 0) ratios.push_back(shadows[i] / flat[i]);
  PrintSpread("22 players' frame with shadows / without (aim: at most 1.6)", ratios, 1.0);
  const auto& matchFrame = reporter.Repetitions("BM_MatchFrame", "", 1);
  PrintSpread("a match frame with the controller, 22 players, shadows and the overlay, ms (aim: at most 2)", matchFrame, 1e-6);
  std::vector<double> matchRatios;
  for (size_t i = 0; i < std::min(matchFrame.size(), shadows.size()); ++i)
    if (shadows[i] > 0) matchRatios.push_back(matchFrame[i] / shadows[i]);
  PrintSpread("match frame / the line-up's idle frame with shadows", matchRatios, 1.0);
  benchmark::Shutdown();
  return 0;
}
