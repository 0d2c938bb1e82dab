// The dropdown scene (Content/DropdownData) through the scripted player, driven by injected touches on
// the headless 1136 x 640 screen through the standalone input module: a tap on the dropdown opens its
// list over a blocker, a tap on the third item chooses it (the blocker goes at once, the list once its
// fade-out has run), and after a second opening a tap on the blocker closes the list again.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

struct State {
  int frame = 0;
  std::string shown;
};

std::vector<State> ReadStates(const std::string& output) {
  std::vector<State> states;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("dropdown: ", 0) != 0) continue;
    State s;
    int used = 0;
    if (std::sscanf(line.c_str(), "dropdown: %d %n", &s.frame, &used) != 1) continue;
    s.shown = line.substr(static_cast<size_t>(used));
    states.push_back(s);
  }
  return states;
}

// Where the scene's parts are, in the touches' coordinates (pixels from the screen's upper left): the
// dropdown spans x 468 to 668 and y 200 to 240; its list hangs from its lower edge, the items 20 high
// with the first on top, 4 inside the content's edges, so the third item's centre is 54 below the
// dropdown's lower edge; the blocker covers the screen.
constexpr const char* kOnDropdown = "568,220";
constexpr const char* kOnThirdItem = "568,294";
constexpr const char* kOnBlocker = "100,600";

TEST(DropdownScene, InjectedTouchesOpenChooseAndCloseTheList) {
  struct Step {
    int frame;
    std::string event;
  };
  const std::vector<Step> steps = {
      {1, std::string("touch-began:0,") + kOnDropdown},  {2, std::string("touch-ended:0,") + kOnDropdown},
      {4, std::string("touch-began:0,") + kOnThirdItem}, {5, std::string("touch-ended:0,") + kOnThirdItem},
      {16, std::string("touch-began:0,") + kOnDropdown}, {17, std::string("touch-ended:0,") + kOnDropdown},
      {20, std::string("touch-began:0,") + kOnBlocker},  {21, std::string("touch-ended:0,") + kOnBlocker},
  };
  std::string arguments;
  for (const Step& step : steps) arguments += " -event " + std::to_string(step.frame) + ":" + step.event;
  TemporaryFolder home;
  int exitCode = -1;
  const std::string output = command_run::RunCommand("HOME='" + home.Path() + "' '" + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                                         build_paths::kDropdownDataDir + "' -frames 40 -unpaced -virtual-clock -batchmode" + arguments,
                                                     &exitCode);
  ASSERT_EQ(0, exitCode) << output;
  const std::vector<State> states = ReadStates(output);
  ASSERT_FALSE(states.empty()) << output;
  // The report's first line comes from the scripts' first frame, two before the host's first.
  const int hostZero = states.front().frame + 2;
  std::vector<std::pair<int, std::string>> seen;
  for (const State& s : states) seen.emplace_back(s.frame - hostZero, s.shown);
  ASSERT_EQ(7u, seen.size()) << output;
  const std::vector<std::pair<int, std::string>> fixed = {
      {-2, "value 1 list 0 blocker 0"}, {2, "value 1 list 1 blocker 1"}, {5, "value 2 list 1 blocker 0"},
      {17, "value 2 list 1 blocker 1"}, {21, "value 2 list 1 blocker 0"}};
  EXPECT_EQ(fixed[0], seen[0]) << output;
  EXPECT_EQ(fixed[1], seen[1]) << "the release on the dropdown opens it\n" << output;
  EXPECT_EQ(fixed[2], seen[2]) << "the release on the third item chooses it; the list fades out\n" << output;
  EXPECT_EQ("value 2 list 0 blocker 0", seen[3].second) << output;
  EXPECT_EQ(fixed[3], seen[4]) << "opened again\n" << output;
  EXPECT_EQ(fixed[4], seen[5]) << "the release on the blocker closes it\n" << output;
  EXPECT_EQ("value 2 list 0 blocker 0", seen[6].second) << output;
  // At 30 frames a second the list goes in the first frame at least 0.15 s after the choice: the fifth.
  for (const auto& [closed, closing] : {std::pair<size_t, size_t>{3, 2}, std::pair<size_t, size_t>{6, 5}}) {
    EXPECT_GE(seen[closed].first - seen[closing].first, 4) << output;
    EXPECT_LE(seen[closed].first - seen[closing].first, 6) << output;
  }
}

}  // namespace
