// A style drawn by a script: the scripted player draws the GUI drawing scene of Content/GUIDrawData (a
// probe whose OnGUI draws "Ag" through GUIStyle.Draw with a style whose background is the 32-pixel soft
// disc nine-sliced at borders of 8, padded 10 left and 6 top, in the test data's cut-down DejaVu Sans at
// 32 pixels, the GUI tinted black) on llvmpipe and writes its screenshot. An independent numpy model
// samples the disc's alpha as the data builder makes it (8-bit) at each pixel centre of the rectangle
// (8, 8, 112, 48): the 8-pixel borders one texel per pixel, the middle 16 texels stretched over the rest,
// blended black over the mid-grey clear; then places each glyph FreeType renders (python3-freetype) at the
// padded corner (tests/Text/text_frame_peer.py). Below it the same style with clipping on draws "Ag" at
// (8, 64, 48, 32): the model draws that disc the same way and the glyphs only inside the padded rectangle
// (18, 70, 38, 26), which cuts the "g" on its right and the text's lower part; the clip-text shader's
// cut, through the point-sampled clip texture, must fall on the same pixels. (The rectangles' stretched
// middles are whole multiples of 16 pixels, so no pixel centre falls on a texel's edge.) Every pixel must agree. The
// probe also prints the style's line heights, which round halves to the even neighbour.
//
// The probe's window lies right of that 128-pixel-wide screen; on a wider one the model adds it: the
// window's disc at its rectangle (136, 16, 64, 80), its title "Ag" at the style's padded corner (146, 22),
// unclipped, and the box its function draws at (32, 48, 48, 32) in window coordinates, which is
// (168, 64, 48, 32) on the screen, kept only left of the window's right edge at 200.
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

const char* kStyleFrameModel = R"(
import sys
import numpy as np
from PIL import Image
from text_frame_peer import draw_text

shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]
image = np.zeros_like(got)
image[...] = 128.0

side, border = 32, 8
centre = (np.arange(side, dtype=np.float32) + np.float32(0.5) - np.float32(side / 2)) / np.float32(side / 2)
dx, dy = np.meshgrid(centre, centre)
alpha = np.round(np.clip(np.float32(1) - np.sqrt(dx * dx + dy * dy), 0, 1) * 255.0) / 255.0

def texel(local, size):
    if local < border:
        return int(local)
    if local >= size - border:
        return side - border + int(local - (size - border))
    return border + int((local - border) * (side - 2 * border) / (size - 2 * border))

def disc(rx, ry, rw, rh):
    # The disc is symmetric about both axes, so the rows need no flip.
    for py in range(ry, ry + rh):
        ty = texel(py + 0.5 - ry, rh)
        for px in range(rx, rx + rw):
            a = alpha[ty, texel(px + 0.5 - rx, rw)]
            image[py, px] = image[py, px] * (1.0 - a)

rx, ry, rw, rh = 8, 8, 112, 48
disc(rx, ry, rw, rh)
dark = int((image[..., 0] < 32).sum())
drawn = draw_text(image, font_path, 'Ag', 32, 30, rx + 10, ry + 6, [0.0, 0.0, 0.0])

# The clipped draw: the whole text drawn apart, then kept only inside the padded rectangle.
cx, cy, cw, ch = 8, 64, 48, 32
disc(cx, cy, cw, ch)
whole = image.copy()
draw_text(whole, font_path, 'Ag', 32, 30, cx + 10, cy + 6, [0.0, 0.0, 0.0])
kept = (slice(cy + 6, cy + ch), slice(cx + 10, cx + cw))
image[kept] = whole[kept]
# The glyph pixels the clip takes away: where the whole text differs from what is kept.
cut = int((np.abs(whole - image).max(axis=-1) > 64).sum())
wrong = np.abs(got - image).max(axis=-1) > 3
print(height, width, dark, drawn, int(wrong.sum()), int((got[..., 0] < 32).sum()), cut)
)";

// The window's part of the picture, after the style's: printed as a second line.
const char* kWindowFrameModel = R"(
wx, wy, ww, wh = 136, 16, 64, 80
disc(wx, wy, ww, wh)
title = draw_text(image, font_path, 'Ag', 32, 30, wx + 10, wy + 6, [0.0, 0.0, 0.0])
bx, by, bw, bh = wx + 32, wy + 48, 48, 32
clipped = 0
for py in range(by, by + bh):
    ty = texel(py + 0.5 - by, bh)
    for px in range(bx, bx + bw):
        a = alpha[ty, texel(px + 0.5 - bx, bw)]
        if px >= wx + ww:
            clipped += int(px < width and a > 0.25)
            continue
        image[py, px] = image[py, px] * (1.0 - a)
wrong = np.abs(got - image).max(axis=-1) > 3
print(height, width, title, clipped, int(wrong.sum()))
)";

// Runs the GUI drawing scene on a screen of that size; its screenshot goes to shot.
void DrawScene(const TemporaryFolder& folder, const std::string& shot, const char* screen, std::string* output) {
  int exitCode = -1;
  *output = RunCommand(std::string("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='") + folder.Path() +
                           "' LIBGL_ALWAYS_SOFTWARE=1 '" + build_paths::kScriptedPlayerExecutable + "' -data '" +
                           build_paths::kGUIDrawDataDir + "' -frames 3 -unpaced -screen " + screen + " -screenshot '" + shot + "'",
                       &exitCode);
  ASSERT_EQ(exitCode, 0) << *output;
  ASSERT_NE(output->find("Screenshot written to"), std::string::npos) << *output;
}

std::string ModelScript(const std::string& shot, const std::string& model) {
  const std::string font = std::string(build_paths::kTestsSourceDir) + "/../Content/GUIDrawData/fixture-sans.ttf";
  return "import sys\nsys.argv = ['reference', '" + shot + "', '" + font + "']\nsys.path.insert(0, '" +
         build_paths::kTestsSourceDir + "/Text')\n" + model;
}

TEST(GUIStyleFrame, AScriptsStyleDrawsItsNineSlicedBackgroundAndTextWhereTheModelPutsThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/style.png";
  std::string output;
  ASSERT_NO_FATAL_FAILURE(DrawScene(folder, shot, "128x112", &output));
  // The font's line of 38 pixels at its size 32, scaled to the style's size and rounded halves to even.
  for (const char* line : {"gui: lineHeight 0 38\n", "gui: lineHeight 8 10\n", "gui: lineHeight 24 28\n", "gui: lineHeight 20 24\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line << output;
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(ModelScript(shot, kStyleFrameModel), "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, dark = 0, drawn = 0, wrong = -1, darkSeen = 0, cut = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %d %d %d", &height, &width, &dark, &drawn, &wrong, &darkSeen, &cut), 7);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 112);
  EXPECT_GT(cut, 30) << "the clip takes glyph pixels away on the right and below";
  EXPECT_GT(dark, 100) << "the disc's dark middle is stretched over the rectangle";
  EXPECT_GT(drawn, 200);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
  EXPECT_GT(darkSeen, 100);
}

// A script's window: its background and title drawn by its style at its rectangle, and the control its
// function draws offset by the window's position and cut at the window's edge.
TEST(GUIStyleFrame, AScriptsWindowDrawsItsStyleAndItsFunctionsBoxOffsetAndClippedToTheWindow) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/window.png";
  std::string output;
  ASSERT_NO_FATAL_FAILURE(DrawScene(folder, shot, "208x112", &output));
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(ModelScript(shot, std::string(kStyleFrameModel) + kWindowFrameModel), "", &lines));
  ASSERT_EQ(lines.size(), 2u);
  int height = 0, width = 0, title = 0, clipped = 0, wrong = -1;
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%d %d %d %d %d", &height, &width, &title, &clipped, &wrong), 5);
  EXPECT_EQ(width, 208);
  EXPECT_EQ(height, 112);
  EXPECT_GT(title, 200);
  EXPECT_GT(clipped, 20) << "the window's edge cuts dark pixels of the box on the screen";
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
}

}  // namespace
