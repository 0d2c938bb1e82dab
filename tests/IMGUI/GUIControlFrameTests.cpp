// Controls laid out by a script: the scripted player draws the GUI controls scene of Content/GUIControlData
// (a probe whose OnGUI asks the layout utility for the rectangles of a button, a row of two toggles, a
// space and a stretching button, a toolbar of three cells and a slider, and draws each control there
// through styles whose backgrounds are 4 x 4 framed textures nine-sliced at borders of 1) on llvmpipe and
// writes its screenshot. An independent picture is built apart from the engine: the rectangles come from
// the float32 layout model (tests/Mono/gui_layout_model.py), the toolbar's cells and the slider's thumb are
// worked out from those rectangles by the grid's and the slider's own rules, and each control is painted
// as its frame (a one-pixel edge around a fill) over the clear colour with numpy. Every pixel must agree,
// and the rectangles the probe printed on its last repaint must be the model's.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

using command_run::RunCommand;

const char* kControlFrameModel = R"(
import sys
import numpy as np
from PIL import Image
import gui_layout_model as layout

F = np.float32
shot, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.float64)

# The probe's calls as the layout model's tree: styles with margins of 4, the wide button stretching.
plain = '1 0 0 0 0 4 4 4 4 0 0 0 0'
wide = '1 0 0 0 0 4 4 4 4 0 0 1 0'
tree = ('e 120 24 %s 0 ' % plain + 'g 0 0 0 4 e 24 24 %s 0 e 24 24 %s 0 s 10 0 0 e 80 24 %s 0 ' % (plain, plain, wide) +
        'e 240 24 %s 0 e 212 16 %s 0' % (plain, plain))
tokens = tree.split()
root = layout.Box(True)
calls = []
at = 0
while at < len(tokens):
    child, at = layout.parse(tokens, at, calls)
    root.children.append(child)
root.calc_width()
root.set_horizontal(F(0), layout.mn(F(F(width) / F(1)), root.max_w))
root.calc_height()
root.set_vertical(F(0), layout.mn(F(F(height) / F(1)), root.max_h))
names = ['button', 'row', 'on', 'off', 'space', 'wide', 'toolbar', 'slider']
rects = dict(zip(names, [[float(v) for v in c.rect] for c in calls]))
for name in names:
    print('rect %s %.9g %.9g %.9g %.9g' % ((name,) + tuple(rects[name])))

# The toolbar's cells in its own space: the width less the gaps between cells (the larger of two
# neighbouring margins, 4 here) shared by three, each edge rounded half to even.
def cells(r, count=3, gap=4):
    w = F(F(F(r[2]) - F(gap * (count - 1))) / F(count))
    x = F(0)
    out = []
    for _ in range(count):
        left, right = F(round(float(x))), F(round(float(F(x + w))))
        out.append([r[0] + float(left), r[1], float(right - left), r[3]])
        x = F(F(x + w) + F(gap))
    return out

# The slider's thumb: 12 wide (its fixed width), at 30 of 0..100 over the track less the thumb.
def thumb(r, value=30.0, start=0.0, end=100.0, size=12.0):
    per = F(F(F(r[2]) - F(size)) / F(end - start))
    return [float(F(F(r[0]) + F(F(value - start) * per))), r[1], size, r[3]]

frames = {
    'button': ((230, 40, 40), (40, 40, 200)),
    'toggle off': ((40, 210, 40), (235, 235, 235)),
    'toggle on': ((40, 210, 40), (20, 110, 20)),
    'cell': ((220, 220, 30), (100, 100, 100)),
    'selected': ((220, 220, 30), (250, 140, 20)),
    'track': ((0, 0, 0), (160, 100, 210)),
    'thumb': ((255, 255, 255), (20, 200, 200)),
}
image = np.zeros((height, width, 3))
image[...] = 48.0

def draw(r, frame):
    x0, y0, w, h = [int(round(v)) for v in r]
    edge, fill = frames[frame]
    image[y0:y0 + h, x0:x0 + w] = edge
    image[y0 + 1:y0 + h - 1, x0 + 1:x0 + w - 1] = fill

toolbar = cells(rects['toolbar'])
drawn = [(rects['button'], 'button'), (rects['on'], 'toggle on'), (rects['off'], 'toggle off'), (rects['wide'], 'button'),
         (toolbar[0], 'cell'), (toolbar[2], 'cell'), (toolbar[1], 'selected'), (rects['slider'], 'track'),
         (thumb(rects['slider']), 'thumb')]
for r, frame in drawn:
    draw(r, frame)
Image.fromarray(image.astype(np.uint8)).save(shot[:-4] + '-model.png')
wrong = np.abs(got - image).max(axis=-1) > 3
print('picture', got.shape[0], got.shape[1], int(wrong.sum()), int((np.abs(image - 48.0).max(axis=-1) > 0).sum()),
      ' '.join('%g' % v for c in toolbar for v in (c[0], c[2])))
)";

// The probe's lines of its last repaint, without the prefix.
std::vector<std::string> LastRepaintRects(const std::string& output) {
  std::vector<std::string> rects;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("gui: rect ", 0) != 0) continue;
    if (line.rfind("gui: rect button ", 0) == 0) rects.clear();
    rects.push_back(line.substr(5));
  }
  return rects;
}

TEST(GUIControlFrame, LaidOutControlsDrawWhereTheModelPutsThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::string shot = folder.Path() + "/controls.png";
  int exitCode = -1;
  const std::string output = RunCommand(
      std::string("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='") + folder.Path() +
          "' LIBGL_ALWAYS_SOFTWARE=1 '" + build_paths::kScriptedPlayerExecutable + "' -data '" +
          build_paths::kGUIControlDataDir + "' -frames 3 -unpaced -screen 320x160 -screenshot '" + shot + "'",
      &exitCode);
  ASSERT_EQ(exitCode, 0) << output;
  ASSERT_NE(output.find("Screenshot written to"), std::string::npos) << output;
  EXPECT_EQ(output.find("gui: no texture"), std::string::npos) << output;
  std::vector<std::string> lines;
  const std::string script = "import sys\nsys.argv = ['reference', '" + shot + "', '320', '160']\nsys.path.insert(0, '" +
                             build_paths::kTestsSourceDir + "/Mono')\n" + kControlFrameModel;
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  ASSERT_EQ(lines.size(), 9u);
  const std::vector<std::string> modelRects(lines.begin(), lines.begin() + 8);
  EXPECT_EQ(LastRepaintRects(output), modelRects) << output;
  int height = 0, width = 0, wrong = -1, drawn = 0;
  ASSERT_EQ(std::sscanf(lines[8].c_str(), "picture %d %d %d %d", &height, &width, &wrong, &drawn), 4) << lines[8];
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 160);
  EXPECT_GT(drawn, 15000) << "every control covers its rectangle";
  EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels; " << lines[8];
}

}  // namespace
