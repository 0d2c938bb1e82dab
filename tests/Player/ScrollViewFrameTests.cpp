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

}  // namespace
