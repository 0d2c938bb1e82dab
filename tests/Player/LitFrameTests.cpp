// The first lit frame: orvex-player draws the baked lit scene (a quad under flat ambient light, a
// directional light and two point lights; Content/LitData/) and writes its screenshot, which must be
// within 2 of an independent numpy model of the same lighting in every pixel.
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

// The scene's values as Content/LitData/level0.desc states them, lit as the engine's lights are: the
// flat ambient probe holds the linear sky colour, the directional light adds its colour at full
// diffuse, each point light its colour times the fall-off over distance squared / range squared and the
// cosine to the quad's normal; each pass lands in an 8-bit target.
const char* kReference = R"(
import sys
import numpy as np
from PIL import Image

def to_linear(v):
    v = np.float64(v)
    if v <= 0.04045: return v / 12.92
    if v < 1: return ((v + 0.055) / 1.055) ** 2.4
    return v

def attenuation(x):
    a = 1.0 / (1.0 + 25.0 * x)
    a = np.where(x >= 0.64, a * ((x - 0.64) / -0.36 + 1.0), a)
    return np.where(x > 1.0, 0.0, a)

shot, out = sys.argv[1], sys.argv[2]
albedo = np.array([0.8, 0.9, 1.0])
ambient = np.array([to_linear(c) for c in (0.2, 0.25, 0.3)])
sun = np.array([0.3, 0.3, 0.3])
points = [(np.array([-0.4, 0.3, -0.5]), np.array([1.0, 0.2, 0.1]) * 1.0, 1.2),
          (np.array([0.5, -0.35, -0.4]), np.array([0.1, 0.3, 1.0]) * 1.5, 0.9)]
size = 64
centres = (np.arange(size) + 0.5) / size * 2.0 - 1.0
x = np.tile(centres, (size, 1))
y = np.tile(-centres[:, None], (1, size))
world = np.stack([x, y, np.zeros_like(x)], axis=-1)
def to_bytes(v):
    return np.floor(np.clip(v, 0.0, 1.0) * 255.0 + 0.5)
frame = to_bytes(albedo * (ambient + sun))[None, None, :] * np.ones((size, size, 1))
for position, colour, light_range in points:
    to_light = position - world
    distance = np.linalg.norm(to_light, axis=-1)
    diffuse = np.maximum(0.0, -to_light[..., 2] / distance)
    fall = attenuation((distance / light_range) ** 2)
    frame = to_bytes(frame / 255.0 + albedo * colour * (diffuse * fall)[..., None])
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
Image.fromarray(frame.astype(np.uint8)).save(out)
difference = np.abs(got - frame)
print(int(difference.max()), int((difference > 2).sum()), got.shape[0], got.shape[1])
print(' '.join(str(int(v)) for v in got[16, 16]), ' '.join(str(int(v)) for v in got[48, 52]))
)";

TEST(LitFrame, ThePlayersScreenshotMatchesTheNumpyLighting) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/lit.png";
  int exitCode = -1;
  const std::string output =
      RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kPlayerExecutable + "' -data '" +
              build_paths::kLitDataDir + "' -frames 3 -unpaced -screen 64x64 -screenshot '" + shot + "'",
          &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '" + folder.Path() +
                             "/reference.png']\n" + kReference;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 2u);
  int maxDifference = -1, over = -1, height = 0, width = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d", &maxDifference, &over, &height, &width), 4);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  EXPECT_LE(maxDifference, 2) << over << " pixels differ by more than 2";
  // Near each point light its colour rises well above the ambient and directional base (68, 80, 95).
  int r1, g1, b1, r2, g2, b2;
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d %d %d %d %d %d", &r1, &g1, &b1, &r2, &g2, &b2), 6);
  EXPECT_GT(r1, 68 + 20);
  EXPECT_LT(b1, 95 + 10);
  EXPECT_GT(b2, 95 + 30);
  EXPECT_LT(r2, 68 + 10);
}

}  // namespace
