// A settings panel laid out by a script: the scripted player runs the GUI panel scene of
// Content/GUIPanelData (a probe whose OnGUI lays out, through GUILayout, an area with a label beside a
// column of a three-button toolbar and a toggle, a slider row and two sized buttons pushed to the bottom
// right by flexible spaces, each in a style of a solid colour) on llvmpipe and writes its screenshot. The
// layout model written apart from the engine (tests/Mono/gui_layout_model.py) places the same tree; numpy
// paints each control's colour where the model puts it (the toolbar's cells split as a button grid
// splits them, the selected cell and the toggle in their on colours, the slider's thumb at its value),
// and FreeType's glyphs of the label's text at its padded corner (tests/Text/text_frame_peer.py). Every
// pixel must agree.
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

const char* kPanelModel = R"(
import sys
import numpy as np
from PIL import Image
import gui_layout_model as lm
from text_frame_peer import draw_text

F = np.float32
shot, font_path = sys.argv[1], sys.argv[2]
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)
height, width = got.shape[0], got.shape[1]

# The probe's styles: padding (left, right, top, bottom), margin of all sides, fixed width and height;
# none stretches.
def style(padding, margin, fw, fh):
    return '1 %d %d %d %d %d %d %d %d %g %g 0 0' % (tuple(padding) + (margin,) * 4 + (fw, fh))

label = style((4, 0, 3, 0), 4, 70, 44)
tab = style((10, 10, 0, 0), 2, 0, 20)
toggle = style((0, 0, 0, 0), 2, 20, 20)
track = style((0, 0, 0, 0), 2, 100, 12)
button = style((0, 0, 0, 0), 4, 0, 0)
# A toolbar of three buttons as wide as their padding: three widths of 20, the outer margins and the two
# collapsed inner ones.
toolbar_width = 3 * 20 + 2 + 2 + 2 + 2
tree = ' '.join([
    'g 0 0 0 2', 'e 70 44', label, '0', 'g 1 0 0 2', 'e %d 20' % toolbar_width, tab, '0', 'e 20 20', toggle, '0',
    'g 0 0 0 1', 'e 100 12', track, '0',
    's 0 0 1 7 10000',
    'g 0 0 0 3', 's 0 0 1 6 10000', 'e 0 0', button, '2 0 60 1 24', 'e 0 0', button, '2 0 60 1 24'])

# The area: a free column of exactly its size at (10, 10), its children placed from its corner.
ax, ay, aw, ah = 10, 10, 300, 180
area = lm.Box(True)
area.set_style(lm.Style((8, 8, 8, 8), (0, 0, 0, 0), 0, 0, False, False))
area.reset = True
area.min_w = area.max_w = F(aw)
area.min_h = area.max_h = F(ah)
calls = []
tokens = tree.split()
at = 0
while at < len(tokens):
    child, at = lm.parse(tokens, at, calls)
    area.children.append(child)
area.calc_width()
area.set_horizontal(F(ax), lm.clamp(area.max_w, F(aw), F(aw)))
area.calc_height()
area.set_vertical(F(ay), lm.clamp(area.max_h, F(ah), F(ah)))
rects = [[float(v) for v in node.rect] for node in calls]
# Call order: row, label, column, toolbar, toggle, row, slider, space, row, space, button, button.
_, label_r, _, toolbar_r, toggle_r, _, slider_r, _, _, _, button1_r, button2_r = rects

colours = {'panel': (40, 40, 60), 'label': (200, 200, 160), 'tab': (90, 90, 200), 'tabOn': (220, 120, 40),
           'toggleOn': (40, 200, 40), 'track': (150, 150, 150), 'thumb': (250, 250, 250), 'button': (180, 60, 60)}
image = np.zeros((height, width, 3), dtype=np.float64)
image[...] = 128.0

def fill(r, name, local=True):
    x, y, w, h = r
    if local:
        x, y = x + ax, y + ay
    left, top, right, bottom = int(round(x)), int(round(y)), int(round(x + w)), int(round(y + h))
    image[top:bottom, left:right] = colours[name]

fill((ax, ay, aw, ah), 'panel', local=False)
fill(label_r, 'label')
drawn = draw_text(image, font_path, 'Ag', 32, 30, int(label_r[0]) + ax + 4, int(label_r[1]) + ay + 3, [0.0, 0.0, 0.0])
# The toolbar's cells: the room less the collapsed inner margins, shared by three; both edges of a cell
# go to the nearest whole pixel, ties to even, and the next cell starts a margin after the last's edge.
x, y, w, h = [F(v) for v in toolbar_r]
cell = F(F(w - F(4)) / F(3))
for i in range(3):
    left, right = np.round(x), np.round(F(x + cell))
    fill((float(left), float(y), float(right - left), float(h)), 'tabOn' if i == 1 else 'tab')
    x = F(F(x + cell) + F(2))
fill(toggle_r, 'toggleOn')
fill(slider_r, 'track')
# The thumb at 0.5 of a track of 100 less its own 12.
fill((slider_r[0] + 0.5 * (100 - 12), slider_r[1], 12, 12), 'thumb')
fill(button1_r, 'button')
fill(button2_r, 'button')
wrong = np.abs(got - image).max(axis=-1) > 3
Image.fromarray(image.astype(np.uint8)).save(shot + '.model.png')
print(height, width, drawn, int(wrong.sum()), ' '.join('%g' % v for r in (toolbar_r, button2_r) for v in r))
)";

TEST(GUIPanelFrame, ASettingsPanelLaidOutByAScriptIsDrawnWhereTheLayoutModelPutsIt) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/panel.png";
  int exitCode = -1;
  const std::string output = RunCommand(
      std::string("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='") + folder.Path() +
          "' LIBGL_ALWAYS_SOFTWARE=1 '" + build_paths::kScriptedPlayerExecutable + "' -data '" + build_paths::kGUIPanelDataDir +
          "' -frames 3 -unpaced -screen 320x200 -screenshot '" + shot + "'",
      &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  EXPECT_EQ(output.find("gui: missing"), std::string::npos) << output;
  // The model takes a toolbar button's size as its padding's width and its fixed height.
  EXPECT_NE(output.find("gui: tab measures 20 20\n"), std::string::npos) << output;
  const std::string font = std::string(build_paths::kTestsSourceDir) + "/../Content/GUIPanelData/fixture-sans.ttf";
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '" + font + "']\nsys.path.insert(0, '" +
                             build_paths::kTestsSourceDir + "/Text')\nsys.path.insert(0, '" + build_paths::kTestsSourceDir +
                             "/Mono')\n" + kPanelModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 1u);
  int height = 0, width = 0, drawn = 0, wrong = -1;
  float tx = 0, ty = 0, tw = 0, th = 0, bx = 0, by = 0, bw = 0, bh = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d %d %g %g %g %g %g %g %g %g", &height, &width, &drawn, &wrong, &tx, &ty, &tw,
                        &th, &bx, &by, &bw, &bh),
            12)
      << lines[0];
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  EXPECT_GT(drawn, 200);
  // The panel's shape as laid out: the toolbar beside the label, the last button at the area's far corner.
  EXPECT_EQ(tw, 68);
  EXPECT_EQ(bx + bw, 300 - 8);
  EXPECT_EQ(by + bh, 180 - 8);
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels";
}

}  // namespace
