// The canvas frame: the scripted player draws the baked overlay canvases of Content/CanvasData (a 64 x 64
// screen, canvas units pixels from its centre) on llvmpipe and writes its screenshot. An independent numpy
// model blends the four panels over the clear colour in the order the canvases' sorting gives them (the
// overriding nested canvas at order -10, the root canvases at 1 and 5, the nested canvas at its place in
// its root), each faded by the groups above it and cut to its clip rectangle; every pixel must agree
// within one step of rounding, and the player must leave without fault. The overriding panel's group is
// baked opaque and faded to a quarter by a script, so the model holds only if the script's alpha reached
// the engine's group. The scene's tween clock asks for 4 frames a second, which on the host's virtual
// clock makes each frame 0.25 s; its 0.5 s tween must apply one half, then the whole twice, and stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using command_run::RunCommand;

// The panels of Content/CanvasData/canvases.desc in screen pixels from the lower left corner, in drawing
// order: the rectangle, the colour, the product of the group alphas above it, and the clip rectangle
// (None when it has none).
const char* kCanvasFrameModel = R"(
import sys
import numpy as np
from PIL import Image

shot = sys.argv[1]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)[::-1]
height, width = got.shape[0], got.shape[1]
panels = [
    ((30, 2, 62, 30), (255, 255, 0), 0.25, None),       # Under, overriding at -10, its script's group
    ((8, 8, 40, 40), (255, 0, 0), 1.0, None),           # Low, order 1
    ((20, 20, 52, 52), (0, 255, 0), 0.5, None),         # High, order 5, its own group
    ((36, 36, 60, 60), (255, 255, 255), 0.25, (40, 30, 52, 56)),  # Inner's group and its own, clipped
]
image = np.zeros_like(got)
image[...] = [0.0, 0.0, 64.0]
cx = np.arange(width) + 0.5
cy = np.arange(height) + 0.5
for (x0, y0, x1, y1), colour, alpha, clip in panels:
    inside = (cy[:, None] > y0) & (cy[:, None] < y1) & (cx[None, :] > x0) & (cx[None, :] < x1)
    if clip is not None:
        inside &= (cy[:, None] >= clip[1]) & (cy[:, None] < clip[3]) & (cx[None, :] >= clip[0]) & (cx[None, :] < clip[2])
    a = np.floor(alpha * 255.0 + 0.5) / 255.0
    image[inside] = np.array(colour, dtype=np.float64) * a + image[inside] * (1.0 - a)
wrong = np.abs(got - np.round(image)).max(axis=-1) > 1
print(height, width, int(wrong.sum()), int((np.abs(got - [0, 0, 64]).max(axis=-1) > 1).sum()))
)";

TEST(CanvasFrame, TheBakedOverlayCanvasesShowTheirPanelsInSortingOrderFadedAndClipped) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/canvases.png";
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable +
                                            "' -data '" + build_paths::kCanvasDataDir +
                                            "' -frames 3 -unpaced -screen 64x64 -screenshot '" + shot + "'",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  EXPECT_NE(output.find("group: set 0.25 holds 0.25\n"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "']\n" + kCanvasFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, wrong = -1, drawn = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d", &height, &width, &wrong, &drawn), 4);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  // The panels cover much of the screen: a frame of the clear colour alone would not pass.
  EXPECT_GT(drawn, 1500);
}

// The "tween: " lines of a run: each frame's delta and each fraction applied, with their frames.
struct TweenLog {
  std::vector<std::pair<int, float>> deltas;
  std::vector<std::pair<int, float>> applied;
};

TweenLog ReadTweenLog(const std::string& output) {
  TweenLog log;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    int frame = 0;
    float value = 0.0f;
    if (std::sscanf(line.c_str(), "tween: frame %d delta %f", &frame, &value) == 2) log.deltas.emplace_back(frame, value);
    if (std::sscanf(line.c_str(), "tween: frame %d applied %f", &frame, &value) == 2) log.applied.emplace_back(frame, value);
  }
  return log;
}

TEST(CanvasFrame, ATweenOnTheVirtualClockAtFourFramesASecondAppliesHalfThenTheWholeTwice) {
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable +
                                            "' -data '" + build_paths::kCanvasDataDir +
                                            "' -frames 8 -unpaced -virtual-clock -screen 64x64",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  const TweenLog log = ReadTweenLog(output);
  // Every frame from the tween's start on is a quarter of a second, whatever the machine's speed. The
  // tween starts in frame 5, after the two frames the game's interface renders at start-up and the host's
  // first, which all run before the virtual clock first moves.
  int quarterFrames = 0;
  for (const auto& [frame, delta] : log.deltas) {
    if (frame < 5) continue;
    EXPECT_EQ(0.25f, delta) << "frame " << frame;
    ++quarterFrames;
  }
  EXPECT_GE(quarterFrames, 5) << output;
  const std::vector<std::pair<int, float>> expected = {{5, 0.5f}, {6, 1.0f}, {7, 1.0f}};
  EXPECT_EQ(expected, log.applied) << output;
}

}  // namespace
