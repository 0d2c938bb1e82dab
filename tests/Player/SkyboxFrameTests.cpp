// The skybox frame: orvex-player draws six cameras at the origin, each looking along one axis into a sky
// whose six cube faces have six colours, and writes its screenshot. An independent numpy model casts each
// pixel's view ray and colours it by the axis the ray points along most; the centre of every viewport
// must show the colour of the face straight ahead, and the rest must agree except on the faces' seams.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using command_run::RunCommand;

// Content/SkyboxData/level0.desc's cameras: viewport i at column i % 3 and row i / 3 counted from the
// bottom, a 100-degree vertical field of view, a square viewport; the camera looks along its +z with +y up
// and +x to the right. Faces: +z red, -z green, +x blue, -x yellow, +y magenta, -y cyan.
const char* kReference = R"(
import sys
import numpy as np
from PIL import Image

shot, out = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.int64)
height, width = got.shape[0], got.shape[1]
cell = width // 3
s = 0.70710678
# (forward, up, right) of each camera, in world axes.
cameras = [
  ((0, 0, 1), (0, 1, 0), (1, 0, 0)),
  ((0, 0, -1), (0, 1, 0), (-1, 0, 0)),
  ((1, 0, 0), (0, 1, 0), (0, 0, -1)),
  ((-1, 0, 0), (0, 1, 0), (0, 0, 1)),
  ((0, 1, 0), (0, 0, -1), (1, 0, 0)),
  ((0, -1, 0), (0, 0, 1), (1, 0, 0)),
]
colours = {(2, 1): (255, 0, 0), (2, -1): (0, 255, 0), (0, 1): (0, 0, 255),
           (0, -1): (255, 255, 0), (1, 1): (255, 0, 255), (1, -1): (0, 255, 255)}
half = np.tan(np.radians(50.0))
expected = np.zeros_like(got)
seam = np.zeros((height, width), dtype=bool)
for i, (forward, up, right) in enumerate(cameras):
    left, top = (i % 3) * cell, height - (i // 3 + 1) * cell
    t = (np.arange(cell) + 0.5) / cell * 2.0 - 1.0
    u = np.tile(t, (cell, 1)) * half
    v = np.tile(-t[:, None], (1, cell)) * half
    ray = (np.array(forward)[None, None, :] + u[..., None] * np.array(right)[None, None, :]
           + v[..., None] * np.array(up)[None, None, :])
    a = np.abs(ray)
    axis = np.argmax(a, axis=-1)
    order = np.sort(a, axis=-1)
    seam[top:top + cell, left:left + cell] = order[..., 1] > order[..., 2] * 0.95
    sign = np.sign(np.take_along_axis(ray, axis[..., None], axis=-1)[..., 0]).astype(int)
    for (k, sg), c in colours.items():
        expected[top:top + cell, left:left + cell][(axis == k) & (sign == sg)] = c
Image.fromarray(expected.astype(np.uint8)).save(out)
wrong = np.any(np.abs(got - expected) > 2, axis=-1)
print(height, width, int((wrong & ~seam).sum()), int(wrong.sum()))
centres = []
for i in range(6):
    left, top = (i % 3) * cell, height - (i // 3 + 1) * cell
    centres.append(' '.join(str(int(x)) for x in got[top + cell // 2, left + cell // 2]))
print(' '.join(centres))
)";

TEST(SkyboxFrame, EachAxisShowsItsFaceColourAndTheFacesMeetWhereTheRaysSay) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/sky.png";
  int exitCode = -1;
  const std::string output =
      RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kPlayerExecutable + "' -data '" +
                     build_paths::kSkyboxDataDir + "' -frames 3 -unpaced -screen 96x64 -screenshot '" + shot + "'",
                 &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '" + folder.Path() +
                             "/reference.png']\n" + kReference;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 2u);
  int height = 0, width = 0, wrongOffSeams = -1, wrong = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d", &height, &width, &wrongOffSeams, &wrong), 4);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(wrongOffSeams, 0) << wrong << " pixels differ in all";
  // Straight ahead along +z, -z, +x, -x, +y and -y.
  EXPECT_EQ(lines[1], "255 0 0 0 255 0 0 0 255 255 255 0 255 0 255 0 255 255");
}

}  // namespace
