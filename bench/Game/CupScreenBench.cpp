// Opening the cup screen on a started 16-team knockout (its standings, its 7-level bracket and its list of
// cups built and laid out) through the player process on one core, beside the main menu's frame on the
// same path as its peer. The data folder is the game's with both cups made 16-team knockouts; a first walk
// starts the cup by scripted touches (as a player would) and leaves its save in the run's home folder. The
// opening's time is the median difference of five runs that tap the main menu's cup button and run on for
// the screen's first five frames and as many runs without the tap; the main menu's frame is the
// difference of a run that stays 240 frames longer and the same run without them, divided by 240. The
// player runs headless on llvmpipe over the virtual clock, pinned to the first CPU this process may use.
// At the end the program prints the opening's time (aim: at most 50 ms), the main menu frame's and their
// ratio, median and spread.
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

constexpr int kWalkFrames = 60;
constexpr int kOpenFrames = 5;
// Pairs of runs per measurement, whose median difference is taken: one process start varies by more than
// the opening takes.
constexpr int kPairs = 5;
constexpr int kMeasuredFrames = 240;

int FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return 0;
}

std::string& Home() {
  static std::string home;
  return home;
}

std::vector<std::string> Tap(int frame, int x, int y) {
  const std::string point = std::to_string(x) + "," + std::to_string(y);
  return {std::to_string(frame) + ":touch-began:0," + point, std::to_string(frame + 1) + ":touch-ended:0," + point};
}

// Seconds the player took to run `frames` frames with the touches and exit in the run's home folder;
// negative when it failed.
double RunPlayer(int frames, const std::vector<std::string>& touches) {
  const std::string count = std::to_string(frames), cpu = std::to_string(FirstAllowedCpu());
  const std::string home = "HOME=" + Home();
  std::vector<const char*> argv = {"env", home.c_str(), "taskset", "-c", cpu.c_str(), build_paths::kPlayerExecutable, "-headless",
                                   "-data", build_paths::kCupDataDir, "-frames", count.c_str(), "-unpaced", "-virtual-clock"};
  for (const std::string& touch : touches) {
    argv.push_back("-event");
    argv.push_back(touch.c_str());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, Home().c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "env", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool ran = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ran ? seconds : -1.0;
}

// Points from the top left of the 1136 x 640 screen: the main menu's cup button, the cup screen's play
// button and the match settings' play button.
constexpr int kCup[2] = {568, 340};
constexpr int kCupPlay[2] = {998, 605};
constexpr int kSettingsPlay[2] = {988, 590};

// The cup started once: its save stays in the home folder for every later run.
bool StartCup() {
  std::vector<std::string> touches;
  for (const auto& [frame, point] : std::vector<std::pair<int, const int*>>{{40, kCup}, {80, kCupPlay}, {110, kCupPlay}, {150, kSettingsPlay}}) {
    const auto tap = Tap(frame, point[0], point[1]);
    touches.insert(touches.end(), tap.begin(), tap.end());
  }
  return RunPlayer(220, touches) > 0;
}

void BM_CupScreenOpen(benchmark::State& state) {
  const std::vector<std::string> open = Tap(kWalkFrames, kCup[0], kCup[1]);
  for (auto _ : state) {
    std::vector<double> differences;
    for (int pair = 0; pair < kPairs; ++pair) {
      const double opened = RunPlayer(kWalkFrames + kOpenFrames, open);
      const double stayed = RunPlayer(kWalkFrames + kOpenFrames, {});
      if (opened < 0 || stayed < 0) {
        state.SkipWithError("the player failed");
        return;
      }
      differences.push_back(opened - stayed);
    }
    std::sort(differences.begin(), differences.end());
    state.SetIterationTime(std::max(0.0, differences[kPairs / 2]));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MainMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    const double longer = RunPlayer(kWalkFrames + kMeasuredFrames, {});
    const double walk = RunPlayer(kWalkFrames, {});
    if (longer < 0 || walk < 0) {
      state.SkipWithError("the player failed");
      return;
    }
    state.SetIterationTime(std::max(0.0, longer - walk) / kMeasuredFrames);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MainMenuFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_CupScreenOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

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
  char folder[] = "/tmp/orvex_cup_screen_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  Home() = folder;
  if (!StartCup()) {
    std::fprintf(stderr, "the walk starting the cup failed\n");
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& open = reporter.Repetitions("BM_CupScreenOpen", "", 1);
  const auto& menu = reporter.Repetitions("BM_MainMenuFrame", "", 1);
  PrintSpread("cup screen opening on a 16-team bracket, ms (aim: at most 50)", open, 1e-6);
  PrintSpread("main menu frame, ms", menu, 1e-6);
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(open.size(), menu.size()); ++i) ratios.push_back(open[i] / menu[i]);
  PrintSpread("cup screen opening over the main menu frame", ratios, 1.0);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  benchmark::Shutdown();
  return open.empty() || menu.empty() ? 1 : 0;
}
