// The image frame: the scripted player draws the baked image scene of Content/ImageData (a 96 x 64 screen,
// canvas units pixels from its centre) on llvmpipe and writes its screenshot. Two UI images of one
// point-sampled sprite (8 x 8 texels, red within 2 of the edge, green inside, the 2 texels its border, two
// units a texel): one sliced, whose border keeps its size round a stretched centre, and one filled
// clockwise from the ray pointing down from its centre through 0.3 of a turn. An independent numpy
// model paints the sliced frame and the swept sector of the texture; every pixel must agree within one step
// of rounding but those whose centre lies within half a pixel's diagonal of the sector's slanted edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using command_run::RunCommand;

// argv: the screenshot. Prints the height, width, wrong pixels, pixels left out and the filled pixels of
// each image.
const char* kImageFrameModel = R"(
import math
import sys
import numpy as np
from PIL import Image

got = np.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=np.float64)[::-1]
height, width = got.shape[0], got.shape[1]
px = np.arange(width)[None, :] + 0.5 + np.zeros((height, 1))
py = np.arange(height)[:, None] + 0.5 + np.zeros((1, width))
RED, GREEN = np.array([255.0, 0, 0]), np.array([0, 255.0, 0])
image = np.zeros((height, width, 3))
image[...] = [0.0, 0.0, 64.0]
skip = np.zeros((height, width), dtype=bool)

# Sliced over 8..40 x 8..32: the 2-texel border at 50 pixels per unit against 100 is 4 pixels wide.
inside = (px > 8) & (px < 40) & (py > 8) & (py < 32)
frame = inside & ~((px > 12) & (px < 36) & (py > 12) & (py < 28))
image[inside] = GREEN
image[frame] = RED
sliced = int(inside.sum())

# Filled over 56..88 x 16..48: the whole texture at 4 pixels a texel, swept clockwise (on the screen,
# y up) from the ray pointing down from the centre (72, 32) through 0.3 of a turn.
x0, y0, size, amount = 56.0, 16.0, 32.0, 0.3
box = (px > x0) & (px < x0 + size) & (py > y0) & (py < y0 + size)
dx, dy = px - (x0 + size / 2), py - (y0 + size / 2)
turn = np.mod(np.arctan2(-dx, -dy), 2 * math.pi) / (2 * math.pi)
sector = box & (turn < amount)
tx, ty = np.floor((px - x0) / 4), np.floor((py - y0) / 4)
edge = (tx < 2) | (ty < 2) | (tx >= 6) | (ty >= 6)
image[sector & edge] = RED
image[sector & ~edge] = GREEN
end = 2 * math.pi * amount
ray = np.array([-math.sin(end), -math.cos(end)])
along = dx * ray[0] + dy * ray[1]
skip |= box & (along > 0) & (np.abs(dx * ray[1] - dy * ray[0]) < 0.71)
filled = int(sector.sum())

wrong = (np.abs(got - np.round(image)).max(axis=-1) > 1) & ~skip
print(height, width, int(wrong.sum()), int(skip.sum()), sliced, filled)
)";

TEST(ImageFrame, ASlicedAndARadiallyFilledImageOfOneSpriteEqualTheNumpyPicture) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/images.png";
  int exitCode = -1;
  const std::string output = RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kImageDataDir +
                                            "' -frames 3 -unpaced -virtual-clock -screen 96x64 -screenshot '" + shot + "'",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "']\n" + kImageFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, wrong = -1, skipped = -1, sliced = 0, filled = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d %d", &height, &width, &wrong, &skipped, &sliced, &filled), 6);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(sliced, 32 * 24);
  EXPECT_GT(filled, 280);
  EXPECT_LT(skipped, 40);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
}

}  // namespace
