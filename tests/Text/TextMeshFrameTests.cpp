// The text frame: orvex-player draws the baked TextMesh of Content/TextData (the test data's cut-down DejaVu
// Sans at 32 pixels, one world unit a pixel) on llvmpipe and writes its screenshot. An independent numpy
// model places each glyph FreeType renders (python3-freetype) at the pen that the font's own advances
// (fontTools) move and blends it over the clear colour in drawing order; every pixel must agree, and the
// player must leave without fault.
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

// Content/TextData/level0.desc: the text "Ag é" in colour (255, 200, 0) over (0, 0, 64), the font's
// ascent 30 and size 32, the text's top left corner at the screen's.
const char* kTextFrameModel = R"(
import math
import sys
import freetype
import numpy as np
from fontTools.ttLib import TTFont
from PIL import Image

shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]
size, ascent = 32, 30
text_colour = np.array([255.0, 200.0, 0.0])
image = np.zeros_like(got)
image[...] = [0.0, 0.0, 64.0]
face = freetype.Face(font_path)
face.set_char_size(0, size * 64, 72, 72)
table = TTFont(font_path)
cmap = table.getBestCmap()
upem = table['head'].unitsPerEm
pen = 0
drawn = 0
for ch in 'Ag \u00e9':
    face.load_char(ch, freetype.FT_LOAD_NO_HINTING)
    face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
    bitmap = face.glyph.bitmap
    if bitmap.width * bitmap.rows:
        cover = np.array(bitmap.buffer, dtype=np.float64).reshape(bitmap.rows, bitmap.pitch)[:, :bitmap.width] / 255.0
        x0, y0 = pen + face.glyph.bitmap_left, ascent - face.glyph.bitmap_top
        region = image[y0:y0 + bitmap.rows, x0:x0 + bitmap.width]
        region[...] = text_colour * cover[..., None] + region * (1.0 - cover[..., None])
        drawn += int((cover > 0.5).sum())
    units = table['hmtx'][cmap[ord(ch)]][0]
    pen += math.floor((units * size * 64 / upem + 32) // 64)
wrong = np.abs(got - image).max(axis=-1) > 3
print(height, width, drawn, int(wrong.sum()), int((got[..., 0] > 128).sum()))
)";

TEST(TextMeshFrame, TheBakedTextShowsTheGlyphsFreeTypeRendersWhereTheAdvancesPutThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/text.png";
  int exitCode = -1;
  const std::string output =
      RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kPlayerExecutable + "' -data '" +
                     build_paths::kTextDataDir + "' -frames 3 -unpaced -screen 96x64 -screenshot '" + shot + "'",
                 &exitCode);
  // A TextMesh destroys the mesh it owns; the shut-down that destroys every object must not meet it again.
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  const std::string font = std::string(build_paths::kTestsSourceDir) + "/../Content/TestData/fixture-sans.ttf";
  std::vector<std::string> lines;
  const std::string script =
      "import sys\nsys.argv = ['reference', '" + shot + "', '" + font + "']\n" + kTextFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, drawn = 0, wrong = -1, lit = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d", &height, &width, &drawn, &wrong, &lit), 5);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  EXPECT_GT(drawn, 200);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  EXPECT_GT(lit, 200);
}

}  // namespace
