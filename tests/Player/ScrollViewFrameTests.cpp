// The scroll frame: the scripted player runs the baked scroll scene of Content/ScrollData on the virtual
// clock, its driver dragging the scroll view left and releasing it (a glide), then right past the view's
// edge and releasing it (the rubber band, then the spring back). Each frame's content position and speed
// must agree with an independent numpy model of the drag, the measured speed, the inertia's decay, the
// rubber band and the smooth damp, fed the frames' own times and pointer events. A button of the scene
// shows what the data builder's field lines store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using command_run::RunCommand;

struct Row {
  float dt = 0;
  std::string kind;
  float x = 0, position = 0, velocity = 0;
};

std::vector<Row> ReadRows(const std::string& output) {
  std::vector<Row> rows;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("scroll: ", 0) != 0) continue;
    std::istringstream fields(line.substr(8));
    Row r;
    if (fields >> r.dt >> r.kind >> r.x >> r.position >> r.velocity) rows.push_back(r);
  }
  return rows;
}

TEST(ScrollFrame, ADraggedAndReleasedScrollViewMovesAsTheModelSays) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kScrollDataDir + "' -frames 64 -unpaced -virtual-clock -headless",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  const std::vector<Row> rows = ReadRows(output);
  ASSERT_GE(rows.size(), 60u) << output;
  std::ostringstream input;
  // The view's and the content's edges in the view's space, the content's start, then the view's
  // settings: spring 0.1 s, deceleration 0.135, inertia on, elastic.
  input << "-200 200 -200 600 200 0.1 0.135 1 1\n";
  for (const Row& r : rows) {
    char line[96];
    std::snprintf(line, sizeof(line), "%.9g %s %.9g\n", r.dt, r.kind.c_str(), r.x);
    input << line;
  }
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Mono/scroll_model.py");
  const std::string model((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(model.empty());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(model, input.str(), &lines));
  ASSERT_EQ(rows.size(), lines.size());
  bool glided = false, pulledPast = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    float position = 0, velocity = 0;
    ASSERT_EQ(2, std::sscanf(lines[i].c_str(), "%f %f", &position, &velocity)) << lines[i];
    ASSERT_TRUE(std::isfinite(rows[i].position) && std::isfinite(rows[i].velocity)) << "frame " << i;
    EXPECT_NEAR(position, rows[i].position, std::fmax(1e-4f, 1e-6f * std::fabs(position))) << "position, row " << i;
    EXPECT_NEAR(velocity, rows[i].velocity, std::fmax(1e-3f, 1e-5f * std::fabs(velocity))) << "velocity, row " << i;
    glided |= rows[i].kind == "none" && rows[i].velocity < -100.0f;
    pulledPast |= rows[i].position > 200.5f;
  }
  EXPECT_TRUE(glided) << "the release left the content moving";
  EXPECT_TRUE(pulledPast) << "the second drag pulled the content past the view's edge";
  EXPECT_NEAR(200.0f, rows.back().position, 1.0f) << "sprung back to the edge";
}

// The data builder's field lines give a button its navigation (explicit, itself above), colour block,
// sprite state, trigger name, flag and a stored click listener; the baked scene loads them all, and the
// click reaches the listener once.
TEST(ScrollFrame, AButtonsFieldLinesBakeItsRecordsAndItsClickListener) {
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kScrollDataDir + "' -frames 3 -unpaced -virtual-clock -headless",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  EXPECT_NE(output.find("control: mode 4 up-self 1 normal 0.5 0.25 0.125 1 fade 0.375 pressed-sprite none pressed-trigger Push interactable 0 "
                        "calls 1\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("control: listener target Heard mode 1 state 2\n"), std::string::npos) << output;
  const size_t heard = output.find("control: heard\n");
  EXPECT_NE(heard, std::string::npos) << output;
  EXPECT_EQ(output.find("control: heard\n", heard + 1), std::string::npos) << "once";
}

// The scene's other controls worked through their handlers, a step a frame: the tinted button shows the
// state table's colours through enter, press, release over it (its click heard once) and exit; clicking
// the second toggle of a group turns the first off, and clicking it again leaves it on; a press off the
// slider's handle jumps the value to the pointer and a drag follows it; a drag of the scrollbar's handle
// moves its value by the pointer's travel over the bar's free length.
TEST(ScrollFrame, TheSceneControlsShowTheirStatesAndFollowPresses) {
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kScrollDataDir + "' -frames 13 -unpaced -virtual-clock -headless",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  struct Step {
    int frame, state;
    float r, g, b;
    int first, second;
    float slider, bar;
  };
  const Step normal{0, 0, 0.1f, 0.2f, 0.3f, 0, 0, 0, 0};
  const std::vector<Step> want = {
      {3, 1, 0.4f, 0.5f, 0.6f, 1, 0, 0, 0},   {4, 2, 0.7f, 0.8f, 0.9f, 1, 0, 0, 0},  {5, 1, 0.4f, 0.5f, 0.6f, 1, 0, 0, 0},
      {6, 0, normal.r, normal.g, normal.b, 1, 0, 0, 0}, {7, 0, normal.r, normal.g, normal.b, 0, 1, 0, 0},
      {8, 0, normal.r, normal.g, normal.b, 0, 1, 0, 0}, {9, 0, normal.r, normal.g, normal.b, 0, 1, 0.75f, 0},
      {10, 0, normal.r, normal.g, normal.b, 0, 1, 0.25f, 0}, {11, 0, normal.r, normal.g, normal.b, 0, 1, 0.25f, 0.2f}};
  std::vector<Step> got;
  std::istringstream lines(output);
  std::string line;
  int clicks = 0, clickedAfter = -1;
  while (std::getline(lines, line)) {
    if (line == "controls: clicked") {
      ++clicks;
      clickedAfter = got.empty() ? 0 : got.back().frame;
    }
    Step s{};
    float a = 0;
    if (std::sscanf(line.c_str(), "controls: frame %d state %d colour %f %f %f %f toggles %d %d slider %f bar %f", &s.frame, &s.state, &s.r, &s.g,
                    &s.b, &a, &s.first, &s.second, &s.slider, &s.bar) == 10) {
      EXPECT_EQ(1.0f, a) << line;
      got.push_back(s);
    }
  }
  ASSERT_EQ(want.size(), got.size()) << output;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(want[i].frame));
    EXPECT_EQ(want[i].frame, got[i].frame);
    EXPECT_EQ(want[i].state, got[i].state);
    EXPECT_NEAR(want[i].r, got[i].r, 1e-6f);
    EXPECT_NEAR(want[i].g, got[i].g, 1e-6f);
    EXPECT_NEAR(want[i].b, got[i].b, 1e-6f);
    EXPECT_EQ(want[i].first, got[i].first);
    EXPECT_EQ(want[i].second, got[i].second);
    EXPECT_NEAR(want[i].slider, got[i].slider, 1e-6f);
    EXPECT_NEAR(want[i].bar, got[i].bar, 1e-6f);
  }
  EXPECT_EQ(1, clicks) << output;
  EXPECT_EQ(4, clickedAfter) << "the click comes with the release of frame 5";
}

}  // namespace
