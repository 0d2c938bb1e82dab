// The UI text frame: the scripted player draws the baked UI text scene of Content/UITextData (a 512 x 128
// screen whose canvas scaler makes a canvas unit two pixels) on llvmpipe and writes its screenshot. Three
// texts in a dynamic DejaVu Sans at 32 units sit in a horizontal layout group (padding left 4, top 2,
// spacing 5 units) that a content size fitter sizes to its preferred size, its top left corner at (8, 8)
// units; the texts render at the canvas's 64 pixels, and the canvas's shader takes the font's alpha
// texture as black of the glyphs' coverage. An independent numpy model lays the row out in pixels from
// the font's own advances at 64 pixels (fontTools: each text as wide as its advances, the next one the
// spacing further on) and blends each glyph FreeType renders at 64 pixels (python3-freetype) at its pen;
// every pixel must agree within 3 steps, and the player must leave without fault.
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

// argv: the screenshot and the font file. Content/UITextData/texts.desc: the texts, the font's size and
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
x, top = 2 * (8 + 4), 2 * (8 + 2)
drawn = 0
for text in ['Ag', 'Orvex', 'Wj']:
    drawn += draw_text(image, font_path, text, size, ascent, x, top, [0.0, 0.0, 0.0])
    x += advance(text) + 2 * 5
wrong = np.abs(got - image).max(axis=-1) > 3
print(height, width, drawn, int(wrong.sum()), int((got[..., 0] < 100).sum()), x - 2 * 5)
)";

TEST(UITextFrame, ScaledTextsInAFittedRowShowTheGlyphsFreeTypeRendersWhereTheAdvancesPutThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/texts.png";
  int exitCode = -1;
  // The texts' generators and the group's offsets are engine records that their managed finalizers free,
  // and no collection runs them before the player ends: the sanitizer builds do not look for leaks here.
  const std::string output = RunCommand(std::string("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 '") +
                                            build_paths::kScriptedPlayerExecutable + "' -data '" +
                                            build_paths::kUITextDataDir + "' -frames 3 -unpaced -virtual-clock -screen 512x128 -screenshot '" +
                                            shot + "'",
                                        &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf']\n" +
                             "sys.path.insert(0, '" + build_paths::kTestsSourceDir + "/Text')\n" + kUITextFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, drawn = 0, wrong = -1, dark = 0, right = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d %d", &height, &width, &drawn, &wrong, &dark, &right), 6);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 128);
  EXPECT_GT(drawn, 2000);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  EXPECT_GT(dark, 2000);
  // The row stays on the screen, so every glyph was compared.
  EXPECT_LT(right, 512);
}

}  // namespace
