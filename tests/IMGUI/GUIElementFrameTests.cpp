// The GUI element frame: orvex-player draws the baked scene of Content/GUIElementData (a camera whose GUI
// layer draws a GUI texture of the soft disc and a pixel-correct GUI text in the test data's cut-down
// DejaVu Sans at 32 pixels) on llvmpipe and writes its screenshot. An independent numpy model blends the
// disc's alpha over the clear colour in its 32-pixel square, and places each glyph FreeType renders
// (python3-freetype) at the pen that the font's own advances (fontTools) move, below the text's upper left
// corner (tests/Text/text_frame_peer.py); every pixel must agree, and the player must leave without fault.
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

// Content/GUIElementData/level0.desc on a 128 x 64 screen cleared to (0, 0, 64): the disc texture (alpha
// 1 at its centre falling linearly to 0 at the inscribed circle) tinted black over x 8..40, y 16..48 from
// the bottom; the text "Ag é" in (255, 200, 0), its upper left corner 44 pixels from the left and 60 from
// the bottom, the font's ascent 30 and size 32.
const char* kFrameModel = R"(
import sys
import numpy as np
from PIL import Image
from text_frame_peer import draw_text

shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]
image = np.zeros_like(got)
image[...] = [0.0, 0.0, 64.0]

side, left, bottom = 32, 8, 16
centre = np.arange(side) + 0.5 - side / 2
dx, dy = np.meshgrid(centre / (side / 2), centre / (side / 2))
alpha = np.clip(1.0 - np.sqrt(dx * dx + dy * dy), 0.0, 1.0)
top_row = height - (bottom + side)
square = image[top_row:top_row + side, left:left + side]
square[...] = square * (1.0 - alpha[..., None])
dark = int((alpha > 0.5).sum())

drawn = draw_text(image, font_path, 'Ag \u00e9', 32, 30, 44, height - 60, [255.0, 200.0, 0.0])
wrong = np.abs(got - image).max(axis=-1) > 3
print(height, width, dark, drawn, int(wrong.sum()), int((got[top_row:top_row + side, left:left + side, 2] < 16).sum()),
      int((got[..., 0] > 128).sum()))
)";

TEST(GUIElementFrame, TheCamerasGUILayerDrawsTheTextureAndTheTextWhereTheirTransformsPutThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/gui.png";
  int exitCode = -1;
  const std::string output =
      RunCommand(std::string("LIBGL_ALWAYS_SOFTWARE=1 '") + build_paths::kPlayerExecutable + "' -data '" +
                     build_paths::kGUIElementDataDir + "' -frames 3 -unpaced -screen 128x64 -screenshot '" + shot + "'",
                 &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  const std::string font = std::string(build_paths::kTestsSourceDir) + "/../Content/TestData/fixture-sans.ttf";
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '" + font + "']\nsys.path.insert(0, '" +
                             build_paths::kTestsSourceDir + "/Text')\n" + kFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, dark = 0, drawn = 0, wrong = -1, darkSeen = 0, lit = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d %d %d", &height, &width, &dark, &drawn, &wrong, &darkSeen, &lit),
            7);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 64);
  EXPECT_GT(dark, 100);
  EXPECT_GT(drawn, 200);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  // Both drew: the disc's dark core in its square and the text's bright glyphs are in the shot itself.
  EXPECT_GT(darkSeen, 20);
  EXPECT_GT(lit, 200);
}

}  // namespace
