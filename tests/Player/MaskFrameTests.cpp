// The mask frame: the scripted player draws the baked mask scene of Content/MaskData (a 64 x 64 screen,
// canvas units pixels from its centre) on llvmpipe and writes its screenshot. Bare graphics of the
// scene's script assembly draw themselves: one under a shown stencil mask, cross-fading on the virtual
// clock, and one under a rectangular mask. An independent numpy model blends the quads over the clear
// colour, cuts the masked child to its mask's pixels and the rect mask's child to its rectangle, and fades
// the child by the time the clock has run; every pixel must agree within one step of rounding.
#include <gtest/gtest.h>

#include <algorithm>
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

// argv: the screenshot and the last frame drawn. The fade starts in frame 5 and takes 1 s at 0.25 s a
// frame; its first step is taken as it starts, so frame f shows 1 - (f - 4) / 4, never below 0.
const char* kMaskFrameModel = R"(
import sys
import numpy as np
from PIL import Image

shot, last = sys.argv[1], int(sys.argv[2])
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)[::-1]
height, width = got.shape[0], got.shape[1]
fade = 1.0 - min(1.0, max(0.0, (last - 5 + 1) * 0.25 / 1.0))
cx = np.arange(width) + 0.5
cy = np.arange(height) + 0.5
def area(x0, y0, x1, y1):
    return (cy[:, None] > y0) & (cy[:, None] < y1) & (cx[None, :] > x0) & (cx[None, :] < x1)
image = np.zeros_like(got)
image[...] = [0.0, 0.0, 64.0]
mask = area(8, 8, 40, 40)
quads = [
    (mask, (255, 0, 0), 1.0),                                   # the mask's own graphic, shown
    (area(24, 24, 56, 56) & mask, (0, 255, 0), fade),           # its child, only inside it
    (area(36, 0, 64, 20) & area(44, 4, 60, 28), (0, 0, 255), 1.0),  # the rect mask's child
]
for inside, colour, alpha in quads:
    image[inside] = np.array(colour, dtype=np.float64) * alpha + image[inside] * (1.0 - alpha)
wrong = np.abs(got - np.round(image)).max(axis=-1) > 1
print(height, width, int(wrong.sum()), '%.6f' % fade)
)";

// The "fade: frame <n> alpha <a>" lines of a run.
std::vector<std::pair<int, float>> ReadFades(const std::string& output) {
  std::vector<std::pair<int, float>> fades;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    int frame = 0;
    float alpha = 0.0f;
    if (std::sscanf(line.c_str(), "fade: frame %d alpha %f", &frame, &alpha) == 2) fades.emplace_back(frame, alpha);
  }
  return fades;
}

TEST(MaskFrame, BareGraphicsUnderAStencilMaskAndARectMaskShowOnlyInsideThemWhileTheChildCrossFades) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Host frames: the fade is half done, then over.
  for (int frames : {4, 6}) {
    SCOPED_TRACE(frames);
    TemporaryFolder folder;
    const std::string shot = folder.Path() + "/masks.png";
    int exitCode = -1;
    const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable +
                                              "' -data '" + build_paths::kMaskDataDir + "' -frames " +
                                              std::to_string(frames) + " -unpaced -virtual-clock -screen 64x64 -screenshot '" +
                                              shot + "'",
                                          &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
    EXPECT_EQ(output.find("no stencil property"), std::string::npos) << output;
    const std::vector<std::pair<int, float>> fades = ReadFades(output);
    ASSERT_FALSE(fades.empty()) << output;
    // Each frame's script sees what the frame before it drew: the fade's value a quarter second per frame.
    for (const auto& [frame, alpha] : fades) {
      const float shown = frame <= 5 ? (frame == 5 ? 0.75f : 1.0f) : std::max(0.0f, 1.0f - 0.25f * (frame - 5));
      EXPECT_EQ(shown, alpha) << "frame " << frame;
    }
    const int last = fades.back().first;
    std::vector<std::string> lines;
    const std::string script =
        "import sys\nsys.argv = ['reference', '" + shot + "', '" + std::to_string(last) + "']\n" + kMaskFrameModel;
    ASSERT_TRUE(python_reference::Run(script, "", &lines));
    ASSERT_EQ(lines.size(), 1u);
    int height = 0, width = 0, wrong = -1;
    float fade = -1.0f;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %f", &height, &width, &wrong, &fade), 4);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);
    EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels, the child's alpha " << fade;
    EXPECT_EQ(fade, frames == 4 ? 0.5f : 0.0f);
  }
}

}  // namespace
