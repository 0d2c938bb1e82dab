// The UI frame: the scripted player draws the baked UI scene of Content/UITextData (a 640 x 128 screen
// whose canvas scaler makes a canvas unit two pixels) on llvmpipe and writes its screenshot. A horizontal
// layout group (padding left 4, top 2, spacing 5 units, its children not stretched across it) that a
// content size fitter sizes to its preferred size, its top left corner at (8, 8) units, holds a sliced
// image that a layout element sizes, a text, a radially filled image at its sprite's size and two more
// texts. The texts are in a dynamic DejaVu Sans at 32 units and render at the canvas's 64 pixels in their
// own colours, red, white and a half-transparent blue, under the canvas's default shader: the font's
// alpha texture gives the coverage, the text's colour the rest. The images show one
// point-sampled sprite (8 x 8 texels, red within 2 of the edge, green inside, the 2 texels its border,
// four pixels a texel). An independent numpy model lays the row out in pixels from the font's own
// advances at 64 pixels (fontTools: each text as wide as its advances) and the images' sizes, paints the
// sliced frame and the swept sector of the texture, and blends each glyph FreeType renders at 64 pixels
// (python3-freetype) at its pen; every pixel must agree within 3 steps but those whose centre lies within
// half a pixel's diagonal of the sector's slanted edge, and the player must leave without fault.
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

// argv: the screenshot and the font file. Content/UITextData/texts.desc: the children, the font's size and
// ascent (32 and 30 units: 64 and 60 pixels), the row's corner, padding and spacing (doubled into
// pixels), the clear colour.
const char* kUITextFrameModel = R"(
import math
import sys
import numpy as np
from PIL import Image
from fontTools.ttLib import TTFont
from text_frame_peer import draw_text

shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]
table = TTFont(font_path)
cmap, upem = table.getBestCmap(), table['head'].unitsPerEm
size, ascent = 64, 60
def advance(text):
    return sum(math.floor((table['hmtx'][cmap[ord(c)]][0] * size * 64 / upem + 32) // 64) for c in text)
image = np.zeros_like(got)
image[...] = [200.0, 220.0, 255.0]
skip = np.zeros((height, width), dtype=bool)
px = np.arange(width)[None, :] + 0.5 + np.zeros((height, 1))
py = np.arange(height)[:, None] + 0.5 + np.zeros((1, width))
RED, GREEN = np.array([255.0, 0, 0]), np.array([0, 255.0, 0])

def sliced(x0, top, w, h):
    # The 2-texel border keeps its 8 pixels round a stretched green middle.
    inside = (px > x0) & (px < x0 + w) & (py > top) & (py < top + h)
    middle = (px > x0 + 8) & (px < x0 + w - 8) & (py > top + 8) & (py < top + h - 8)
    image[inside] = RED
    image[inside & middle] = GREEN
    return int(inside.sum())

def filled(x0, top, side, amount):
    # Swept clockwise (on the screen, y up) from the ray pointing down from the centre; rows here count
    # down, so the upward offset is the negated row offset.
    box = (px > x0) & (px < x0 + side) & (py > top) & (py < top + side)
    dx, up = px - (x0 + side / 2), -(py - (top + side / 2))
    turn = np.mod(np.arctan2(-dx, -up), 2 * math.pi) / (2 * math.pi)
    sector = box & (turn < amount)
    tx, ty = np.floor((px - x0) / 4), np.floor((py - top) / 4)
    edge = (tx < 2) | (ty < 2) | (tx >= 6) | (ty >= 6)
    image[sector & edge] = RED
    image[sector & ~edge] = GREEN
    end = 2 * math.pi * amount
    ray = np.array([-math.sin(end), -math.cos(end)])
    skip[box & (dx * ray[0] + up * ray[1] > 0) & (np.abs(dx * ray[1] - up * ray[0]) < 0.71)] = True
    return int(sector.sum())

x, top = 2 * (8 + 4), 2 * (8 + 2)
drawn = painted = 0
# The texts' colours as texts.desc gives them; the vertex colour carries the opacity in a byte.
children = [('sliced', 40, 28), ('text', 'Ag', [255.0, 0, 0], 1.0), ('filled', 32, 0.3),
            ('text', 'Orvex', [255.0, 255.0, 255.0], 1.0), ('text', 'Wj', [0, 0, 255.0], round(0.5 * 255) / 255)]
tinted = {}
for child in children:
    if child[0] == 'sliced':
        painted += sliced(x, top, child[1], child[2])
        x += child[1]
    elif child[0] == 'filled':
        painted += filled(x, top, child[1], child[2])
        x += child[1]
    else:
        before = image.copy()
        drawn += draw_text(image, font_path, child[1], size, ascent, x, top, child[2], child[3])
        # Pixels the text changes by more than the comparison's slack, which the player must have drawn.
        tinted[child[1]] = int(((np.abs(image - before).max(axis=-1) > 24) & (np.abs(got - before).max(axis=-1) > 24)).sum())
        x += advance(child[1])
    x += 2 * 5
wrong = (np.abs(got - image).max(axis=-1) > 3) & ~skip
print(height, width, drawn, int(wrong.sum()), min(tinted.values()), x - 2 * 5, painted, int(skip.sum()))
)";

TEST(UITextFrame, ScaledImagesAndTextsInAFittedRowShowWhereTheirSizesAndAdvancesPutThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/texts.png";
  int exitCode = -1;
  // The texts' generators and the group's offsets are engine records that their managed finalizers free,
  // and no collection runs them before the player ends: the sanitizer builds do not look for leaks here.
  const std::string output = RunCommand(std::string("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 '") +
                                            build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kUITextDataDir + "' -frames 3 -unpaced -virtual-clock -screen 640x128 -screenshot '" +
                                            shot + "'",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf']\n" +
                             "sys.path.insert(0, '" + build_paths::kTestsSourceDir + "/Text')\n" + kUITextFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, drawn = 0, wrong = -1, tinted = 0, right = 0, painted = 0, skipped = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d %d %d %d", &height, &width, &drawn, &wrong, &tinted, &right, &painted, &skipped), 8);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 128);
  EXPECT_GT(drawn, 2000);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  // Each text shows in its own colour: the one with the fewest such pixels, "Wj", still has hundreds.
  EXPECT_GT(tinted, 300);
  // The row stays on the screen, so every glyph was compared.
  EXPECT_LT(right, 640);
  // The sliced image's 40 x 28 pixels and more than a quarter of the filled one's.
  EXPECT_GT(painted, 40 * 28 + 280);
  EXPECT_LT(skipped, 40);
}

}  // namespace
