// The text frame: orvex-player draws the baked TextMesh of Content/TextData (the test data's cut-down DejaVu
// Sans at 32 pixels, one world unit a pixel) on llvmpipe and writes its screenshot. An independent numpy
// model (tests/Text/text_frame_peer.py) places each glyph FreeType renders (python3-freetype) at the pen
// that the font's own advances (fontTools) move and blends it over the clear colour in drawing order;
// every pixel must agree, and the player must leave without fault.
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
import sys
import numpy as np
from PIL import Image
from text_frame_peer import draw_text

shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]
image = np.zeros_like(got)
image[...] = [0.0, 0.0, 64.0]
drawn = draw_text(image, font_path, 'Ag \u00e9', 32, 30, 0, 0, [255.0, 200.0, 0.0])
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
      "import sys\nsys.argv = ['reference', '" + shot + "', '" + font + "']\nsys.path.insert(0, '" +
      build_paths::kTestsSourceDir + "/Text')\n" + kTextFrameModel;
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
