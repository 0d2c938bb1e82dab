// A menu frame with the team preview open (both previews: four cameras, two drawing their body into the
// screen's render textures, and the menus' canvas) through the player process on one core, beside the
// main menu's frame on the same path as its peer. The player runs headless on llvmpipe over the virtual
// clock, pinned to the first CPU this process may use, with the scripted touches that walk from the main
// menu to the preview; a frame's time is the difference of a run that stays 240 frames longer and the
// same run without them, divided by 240. At the end the program prints the preview frame's time (aim: at
// most 3 ms), the main menu's and their ratio, median and spread.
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

constexpr int kWalkFrames = 220;
constexpr int kMeasuredFrames = 240;

int FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

// Seconds the player took to run `frames` frames with the touches and exit; negative when it failed. The
// save and the engine's preferences go to a folder of the run's own.
double RunPlayer(int frames, const std::vector<std::string>& touches) {
  const std::string count = std::to_string(frames), cpu = std::to_string(FirstAllowedCpu());
  char folder[] = "/tmp/orvex_preview_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return -1.0;
  const std::string home = std::string("HOME=") + folder;
  std::vector<const char*> argv = {"env", home.c_str(), "taskset", "-c", cpu.c_str(), build_paths::kPlayerExecutable, "-headless",
                                   "-data", build_paths::kGameDataDir, "-frames", count.c_str(), "-unpaced", "-virtual-clock"};
  for (const std::string& touch : touches) {
    argv.push_back("-event");
    argv.push_back(touch.c_str());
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

// The main menu's friendly button, then the team selection's play button (points from the top left).
const std::vector<std::string> kToPreview = {"100:touch-began:0,568,440", "101:touch-ended:0,568,440", "140:touch-began:0,568,520",
                                             "141:touch-ended:0,568,520"};

void TimeFrame(benchmark::State& state, const std::vector<std::string>& touches) {
  for (auto _ : state) {
    const double longer = RunPlayer(kWalkFrames + kMeasuredFrames, touches);
    const double walk = RunPlayer(kWalkFrames, touches);
    if (longer < 0 || walk < 0) {
      state.SkipWithError("the player failed");
      return;
    }
    state.SetIterationTime(std::max(0.0, longer - walk) / kMeasuredFrames);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MainMenuFrame(benchmark::State& state) { TimeFrame(state, {}); }
void BM_TeamPreviewFrame(benchmark::State& state) { TimeFrame(state, kToPreview); }

// The two alternate, one repetition each in turn, so that a slow spell of the machine shows in the spread.
BENCHMARK(BM_MainMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_TeamPreviewFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1.0 : values[values.size() / 2];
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
  const auto& preview = reporter.Repetitions("BM_TeamPreviewFrame", "", 1);
  const auto& menu = reporter.Repetitions("BM_MainMenuFrame", "", 1);
  PrintSpread("team preview frame, ms (aim: at most 3)", preview, 1e-6);
  PrintSpread("main menu frame, ms", menu, 1e-6);
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(preview.size(), menu.size()); ++i) ratios.push_back(preview[i] / menu[i]);
  PrintSpread("preview over main menu", ratios, 1.0);
  benchmark::Shutdown();
  return preview.empty() || menu.empty() ? 1 : 0;
}
