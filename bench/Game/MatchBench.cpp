// The match scene through the player process on one core: from the process start to its first frame and
// shut-down (aim: at most 1.5 s), beside the lit frame's one-quad scene as the peer of the same path; and a
// frame of the line-up's 22 idle skinned players with the sun's soft shadows against the same frame
// without shadows (aim: at most 1.6 times), a frame's time being the difference of a run of 61 frames and
// a run of one, over the virtual clock. The players run headless on llvmpipe, pinned to the first CPU this
// process may use. At the end the program prints the times and the ratio, median and spread. The game's
// start-up as `make run` starts it without a display, to the report of its first frame's screenshot (aim:
// at most 1 s), stands beside the one-quad scene's on the same path, and is a row of `make bench`'s table.
//
// The shadowed side's sun reaches every player: at the game's own highest level its shadows end 20 m
// from the camera, short of the whole line-up, and that frame is the unshadowed one pixel for pixel.
// Before the frame runs the program checks that the two sides' last frames differ, and fails when they
// do not: a ratio of two equal frames says nothing of shadows.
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
#include <fstream>
#include <iterator>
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
// With a screenshot path, the last frame is written there as well.
double RunPlayer(const char* player, const char* data, int frames, const std::string& screenshot = "") {
  const std::string count = std::to_string(frames);
  const std::string cpu = std::to_string(FirstAllowedCpu());
  // The game saves its dictionary in its working folder and the engine its preferences (the quality level
  // among them) under the home folder: both go to a folder of this run's own, never the user's, where they
  // would change what later players start with.
  char folder[] = "/tmp/orvex_match_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return -1.0;
  const std::string home = std::string("HOME=") + folder;
  std::vector<const char*> argv = {"env", home.c_str(), "taskset", "-c", cpu.c_str(), player, "-headless", "-data", data,
                                   "-frames", count.c_str(), "-unpaced", "-virtual-clock"};
  if (!screenshot.empty()) {
    argv.push_back("-screenshot");
    argv.push_back(screenshot.c_str());
  }
  argv.push_back(nullptr);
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

// Seconds from the player's start, as `make run` starts it without a display, to its report that the first
// frame's screenshot is written (the frame drawn, read back and encoded; the shut-down after it is not
// counted); negative when it failed.
double RunToFirstFrame(const char* player, const char* data) {
  const std::string cpu = std::to_string(FirstAllowedCpu());
  char folder[] = "/tmp/orvex_startup_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return -1.0;
  const std::string home = std::string("HOME=") + folder;
  const std::string shot = std::string(folder) + "/first.png";
  std::vector<const char*> argv = {"env", home.c_str(), "taskset", "-c", cpu.c_str(), player, "-headless", "-data", data,
                                   "-frames", "1", "-screenshot", shot.c_str(), nullptr};
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1.0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  double seconds = -1.0;
  std::string output;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;) {
    output.append(buffer, static_cast<size_t>(n));
    if (seconds < 0 && output.find("Screenshot written to ") != std::string::npos)
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  close(pipeEnds[0]);
  int status = 0;
  const bool ran = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ran ? seconds : -1.0;
}

void TimeToFirstFrame(benchmark::State& state, const char* data) {
  for (auto _ : state) {
    const double seconds = RunToFirstFrame(build_paths::kPlayerExecutable, data);
    if (seconds < 0) {
      state.SkipWithError("the player failed or wrote no first frame");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GameStartupToFirstFrame(benchmark::State& state) { TimeToFirstFrame(state, build_paths::kGameDataDir); }
void BM_QuadStartupToFirstFrame(benchmark::State& state) { TimeToFirstFrame(state, build_paths::kLitDataDir); }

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

void BM_LineupFrameWithShadows(benchmark::State& state) { TimeFrame(state, build_paths::kLineupShadowedDataDir); }

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Whether the shadowed line-up's frame differs from the unshadowed one (the same encoder writes both
// screenshots, so equal pictures are equal bytes); false as well when either player failed.
bool ShadowsAreDrawn() {
  char folder[] = "/tmp/orvex_match_shadows_XXXXXX";
  if (mkdtemp(folder) == nullptr) return false;
  const std::string shadowed = std::string(folder) + "/shadowed.png", flat = std::string(folder) + "/flat.png";
  const bool ran = RunPlayer(build_paths::kGameTestPlayer, build_paths::kLineupShadowedDataDir, 2, shadowed) >= 0 &&
                   RunPlayer(build_paths::kGameTestPlayer, build_paths::kLineupFlatDataDir, 2, flat) >= 0;
  const std::string a = ran ? FileBytes(shadowed) : "", b = ran ? FileBytes(flat) : "";
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return !a.empty() && !b.empty() && a != b;
}
void BM_LineupFrameWithoutShadows(benchmark::State& state) { TimeFrame(state, build_paths::kLineupFlatDataDir); }
// The match itself: the controller's start-up and per-frame steps, the 22 players' decisions and motion,
// the sun's shadows and the overlay's texts.
void BM_MatchFrame(benchmark::State& state) { TimeFrame(state, build_paths::kGameDataDir, build_paths::kPlayerExecutable); }

BENCHMARK(BM_QuadSceneToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchSceneToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Five frames of each, one a repetition: the ratio pairs the n-th of one side with the n-th of the other,
// so that a slow spell of the machine shows in the spread instead of deciding the one figure.
BENCHMARK(BM_LineupFrameWithoutShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_LineupFrameWithShadows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_MatchFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_QuadStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GameStartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
  if (!ShadowsAreDrawn()) {
    std::fprintf(stderr, "the shadowed line-up's frame is the unshadowed one (or a player failed)\n");
    return 1;
  }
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
  // The game's start-up as `make run` starts it, to its first frame; the aim is in seconds, the one-quad
  // scene's start-up on the same path beside it.
  const auto& startup = reporter.Repetitions("BM_GameStartupToFirstFrame", "", 1);
  const auto& quadStartup = reporter.Repetitions("BM_QuadStartupToFirstFrame", "", 1);
  PrintSpread("game start-up to the first frame, s (aim: at most 1)", startup, 1e-9);
  PrintSpread("one-quad scene start-up to the first frame, s", quadStartup, 1e-9);
  if (!startup.empty() && !quadStartup.empty()) {
    const auto [low, high] = std::minmax_element(startup.begin(), startup.end());
    char peer[96];
    std::snprintf(peer, sizeof(peer), "seconds, not a ratio; one-quad scene %.3f s", Median(quadStartup) * 1e-9);
    WriteAimRow("game start-up to the first frame, s", "at most 1", AimKind::kTime, Median(startup) * 1e-9, *low * 1e-9,
                *high * 1e-9, startup.size(), peer);
  }
  const auto& matchFrame = reporter.Repetitions("BM_MatchFrame", "", 1);
  PrintSpread("a match frame with the controller, 22 players, shadows and the overlay, ms (aim: at most 2)", matchFrame, 1e-6);
  std::vector<double> matchRatios;
  for (size_t i = 0; i < std::min(matchFrame.size(), shadows.size()); ++i)
    if (shadows[i] > 0) matchRatios.push_back(matchFrame[i] / shadows[i]);
  PrintSpread("match frame / the line-up's idle frame with shadows", matchRatios, 1.0);
  benchmark::Shutdown();
  return 0;
}
