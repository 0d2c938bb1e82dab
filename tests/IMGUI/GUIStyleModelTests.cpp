// A style's geometry and state choice against a numpy model written from the layout rules alone: where
// image and text go inside the padded rectangle, how large content measures under maxima, and which of
// the eight states a control shows, over random tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"

namespace {

// The script reads one case per line: a word that picks the function, then that function's
// arguments in the order it unpacks them, all parsed as floats. It prints one line of numbers per
// case, so output line i answers input line i; a blank line would print nothing and break that
// pairing. Rounding and image scaling run in float32, so that floor(v + 0.5) is taken in single
// precision. Alignments split into column and row: 5 gives 5 % 3 = 2 and 5 // 3 = 1, thus
// fractions 1.0 and 0.5, the right edge at middle height. Values outside 0 to 8 fall back to the
// upper left.
const char* kModel = R"PY(
import sys
import numpy as np
f = np.float32

def snap(v):
    return np.floor(f(v) + f(0.5))

def fit_scale(p, rw, rh, iw, ih, tw, th):
    with np.errstate(divide='ignore', invalid='ignore'):
        if p == 0:
            s = min(f(f(rw) - f(tw)) / f(iw), f(rh) / f(ih))
        elif p == 1:
            s = min(f(rw) / f(iw), f(f(rh) - f(th)) / f(ih))
        elif p == 2:
            return min(min(f(rw) / f(iw), f(rh) / f(ih)), f(1))
        else:
            return f(1)
    return min(max(s, f(0)), f(1))

def content_rects(a):
    rx, ry, rw, rh, iw, ih, tw, th, p, al, cx, cy = a
    p = int(p); al = int(al)
    if iw > 0:
        s = fit_scale(p, rw, rh, iw, ih, tw, th)
        iw, ih = snap(f(iw) * s), snap(f(ih) * s)
    W, H = {0: (iw + tw, max(ih, th)), 1: (max(iw, tw), ih + th), 2: (iw, ih), 3: (tw, th)}.get(p, (0, 0))
    fx, fy = ((al % 3) / 2.0, (al // 3) / 2.0) if 0 <= al <= 8 else (0.0, 0.0)
    ox = snap(f(cx) + f(rx) + f(fx) * f(rw - W))
    oy = snap(f(cy) + f(ry) + f(fy) * f(rh - H))
    img = [0, 0, 0, 0]; txt = [0, 0, 0, 0]
    if p == 0:
        if iw > 0: img = [ox, oy + (H - ih) / 2, iw, ih]
        if tw > 0: txt = [ox + iw + 1 if iw > 0 else ox, oy + (H - th) / 2, tw, th]
    elif p in (1, 2):
        if iw > 0: img = [snap(ox + (W - iw) / 2), oy, iw, ih]
        if p == 1 and tw > 0: txt = [snap(ox + (W - tw) / 2), oy + ih, tw, th]
    elif p == 3 and tw > 0:
        txt = [ox, oy, tw, th]
    return img + txt + [W, H]

def size(a):
    fw, fh, pl, pr, pt, pb, p, tw, th, iw, ih, has_t, has_i, lh, mw, mh = a
    p = int(p)
    if fw != 0 and fh != 0:
        return [fw, fh]
    if not has_t or p == 2: tw, th = 0.0, 0.0
    if not has_i or p == 3: iw, ih = 0.0, 0.0
    if p == 0:
        if iw > 0:
            if mh > 0 and ih > mh:
                if mw > 0 and tw + iw > mw and mw / iw <= mh / ih:
                    iw, ih = mw - tw, ih * (mw - tw) / iw
                else:
                    iw, ih = iw * mh / ih, mh
            elif mw > 0 and tw + iw > mw:
                iw, ih = mw - tw, ih * (mw - tw) / iw
        w, h = tw + iw, max(th, ih)
    elif p == 1:
        if ih > 0:
            if mh > 0 and th + ih > mh:
                if mw > 0 and iw > mw and mw / iw <= mh / ih:
                    iw, ih = mw, ih * mw / iw
                else:
                    iw, ih = iw * (mh - th) / ih, mh - th
            elif mw > 0 and iw > mw:
                iw, ih = mw, ih * mw / iw
        w, h = max(tw, iw), th + ih
    elif p == 2: w, h = iw, ih
    elif p == 3: w, h = tw, th
    else: w, h = 0.0, 0.0
    if p != 2 and not has_t and not has_i:
        h = lh
    return [fw if fw != 0 else w + pl + pr, fh if fh != 0 else h + pt + pb]

NAMES = ['normal', 'hover', 'active', 'focused', 'onNormal', 'onHover', 'onActive', 'onFocused']

def state(a):
    mask, enabled, hover, active, on, focus = [int(v) for v in a]
    bg = lambda n: n is not None and (mask >> NAMES.index(n)) & 1 == 1
    pre = 'on' if on else ''
    name = lambda s: (pre + s[0].upper() + s[1:]) if on else s
    chosen = None
    if hover:
        chosen = name('hover') if bg(name('hover')) else None
    if focus:
        if bg(name('focused')): chosen = name('focused')
        elif bg(name('hover')): chosen = name('hover')
    if hover and active and bg(name('active')):
        chosen = name('active')
    if on:
        if not enabled or chosen is None or not bg(chosen):
            chosen = 'onNormal'
        return [NAMES.index(chosen) if bg(chosen) else 0]
    if not enabled or chosen is None or not bg(chosen):
        return [0]
    return [NAMES.index(chosen)]

for line in sys.stdin:
    w = line.split()
    if not w:
        continue
    a = [float(x) for x in w[1:]]
    out = {'rects': content_rects, 'size': size, 'state': state}[w[0]](a)
    print(' '.join(repr(float(v)) for v in out))
)PY";

// Runs the model over all cases in one process and checks value by value. Row i of ours must
// belong to line i of input, so callers append to both in the same loop step.
void Compare(const std::string& input, const std::vector<std::vector<float>>& ours) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kModel, input, &lines)) << "the numpy model did not run";
  // The loop below indexes ours by the model's line number, so a differing count has to stop the
  // test here.
  ASSERT_EQ(lines.size(), ours.size());
  // The input is walked again in step with the results only to print the failing case's arguments.
  std::istringstream cases(input);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line;
    std::getline(cases, line);
    std::istringstream model(lines[i]);
    // A model line with fewer values than ours stops the test at the extraction, so a mismatch in
    // the number of values is not mistaken for a zero.
    for (size_t k = 0; k < ours[i].size(); ++k) {
      double expected = 0;
      ASSERT_TRUE(model >> expected) << lines[i];
      // The tolerance absorbs the difference between our floats and the model's partly double
      // arithmetic.
      EXPECT_NEAR(ours[i][k], expected, 1e-3) << "case: " << line << " value " << k;
    }
  }
}

// Small integers, halves and a few zeros: the edges (empty image, empty text, exact fits) come up often.
float Pick(std::mt19937& rng, int low, int high) {
  // Drawing from the doubled range and halving gives steps of one half: a draw of 7 becomes 3.5.
  // Such values print exactly in the stream's default six digits, so the model sees the same
  // numbers as the code under test.
  const int v = std::uniform_int_distribution<int>(low * 2, high * 2)(rng);
  // One draw in six gives 0 even where 0 lies outside low to high, so Pick(rng, 1, 90) can still
  // return 0. Callers that need a positive value must clamp the result.
  return std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? 0.0f : static_cast<float>(v) / 2;
}

// The seed is fixed, so a given build repeats its table. The order in which a constructor's
// parenthesised arguments are evaluated is unspecified, so another compiler may draw a different
// table; the comparison still holds, because the input is written from the values actually drawn.
TEST(GUIStyleModel, ContentRectsAgreeWithTheModel) {
  std::mt19937 rng(1234);
  std::ostringstream input;
  std::vector<std::vector<float>> ours;
  for (int i = 0; i < 600; ++i) {
    const Rectf r(Pick(rng, -20, 50), Pick(rng, -20, 50), Pick(rng, 0, 120), Pick(rng, 0, 80));
    // A width of 0 stands for no image and skips the scaling. The height stays at 1 or more
    // because the model divides by it when it fits the image.
    const Vector2f image(std::max(0.0f, Pick(rng, 0, 90)), std::max(1.0f, Pick(rng, 1, 90)));
    const Vector2f text(std::max(0.0f, Pick(rng, 0, 100)), std::max(0.0f, Pick(rng, 0, 40)));
    // Position 4 is one past the four layouts the model knows; there it expects empty rectangles
    // and a content size of 0 by 0.
    const int position = std::uniform_int_distribution<int>(0, 4)(rng);
    // The range goes one step beyond each end of the nine alignments, to cover the fallback to the
    // upper left.
    const int alignment = std::uniform_int_distribution<int>(-1, 9)(rng);
    const Vector2f offset(Pick(rng, -5, 5), Pick(rng, -5, 5));
    // The order must match the unpacking at the top of content_rects, since the fields carry no
    // names.
    input << "rects " << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << ' ' << image.x << ' ' << image.y << ' '
          << text.x << ' ' << text.y << ' ' << position << ' ' << alignment << ' ' << offset.x << ' ' << offset.y << '\n';
    const gui_style::ContentRects c = gui_style::CalcContentRects(r, image, text, position, alignment, offset);
    // Ten values in the order the model prints them: image rectangle, text rectangle, then content
    // width and height.
    ours.push_back({c.image.x, c.image.y, c.image.width, c.image.height, c.text.x, c.text.y, c.text.width, c.text.height,
                    c.width, c.height});
  }
  Compare(input.str(), ours);
}

TEST(GUIStyleModel, MeasuredSizesAgreeWithTheModel) {
  std::mt19937 rng(99);
  std::ostringstream input;
  std::vector<std::vector<float>> ours;
  for (int i = 0; i < 600; ++i) {
    GUIStyle style;
    // About a quarter of the cases ask for a fixed width, and likewise for the height, so one axis
    // is often fixed while the other is measured. Only when both are nonzero does the model return
    // before measuring.
    style.fixedWidth = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? Pick(rng, 1, 60) : 0;
    style.fixedHeight = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? Pick(rng, 1, 60) : 0;
    style.padding = RectOffset{std::uniform_int_distribution<int>(0, 6)(rng), std::uniform_int_distribution<int>(0, 6)(rng),
                               std::uniform_int_distribution<int>(0, 6)(rng), std::uniform_int_distribution<int>(0, 6)(rng)};
    style.imagePosition = std::uniform_int_distribution<int>(0, 4)(rng);
    const Vector2f text(std::max(0.0f, Pick(rng, 1, 90)), std::max(0.0f, Pick(rng, 1, 30)));
    // The floor of 0.5 replaces the zeros from Pick, as the model divides by both image sides when
    // it shrinks to a maximum.
    const Vector2f image(std::max(0.5f, Pick(rng, 1, 90)), std::max(0.5f, Pick(rng, 1, 90)));
    // The flags are drawn apart from the sizes, so a nonzero size often comes with a false flag
    // and must then count as 0. With both flags false the height becomes the line height, except
    // in position 2.
    const bool hasText = std::uniform_int_distribution<int>(0, 3)(rng) != 0;
    const bool hasImage = std::uniform_int_distribution<int>(0, 2)(rng) != 0;
    const float lineHeight = Pick(rng, 8, 20);
    // A maximum of 0 or below means no limit on that axis, hence the negative part of the range.
    const Vector2f maximum(Pick(rng, -5, 100), Pick(rng, -5, 80));
    input << "size " << style.fixedWidth << ' ' << style.fixedHeight << ' ' << style.padding.left << ' '
          << style.padding.right << ' ' << style.padding.top << ' ' << style.padding.bottom << ' ' << style.imagePosition
          << ' ' << text.x << ' ' << text.y << ' ' << image.x << ' ' << image.y << ' ' << hasText << ' ' << hasImage << ' '
          << lineHeight << ' ' << maximum.x << ' ' << maximum.y << '\n';
    const Vector2f size = gui_style::SizeWithConstraints(style, text, image, hasText, hasImage, lineHeight, maximum);
    ours.push_back({size.x, size.y});
  }
  Compare(input.str(), ours);
}

TEST(GUIStyleModel, ChosenStatesAgreeWithTheModel) {
  // Every combination of backgrounds and flags: 256 masks times 32 flag sets.
  std::ostringstream input;
  std::vector<std::vector<float>> ours;
  // Bit i of the mask says that the state at index i of the model's NAMES has a background: mask
  // 16 gives one to onNormal alone.
  for (uint32_t mask = 0; mask < 256; ++mask) {
    for (int flags = 0; flags < 32; ++flags) {
      const bool enabled = flags & 1, hover = flags & 2, active = flags & 4, on = flags & 8, focus = flags & 16;
      input << "state " << mask << ' ' << enabled << ' ' << hover << ' ' << active << ' ' << on << ' ' << focus << '\n';
      // The state index is at most 7, so it passes through the float table exactly.
      ours.push_back({static_cast<float>(gui_style::ChooseStyleState(mask, enabled, hover, active, on, focus))});
    }
  }
  Compare(input.str(), ours);
}

TEST(GUIStyleModel, NamedCasesOfTheLayout) {
  // The cases worth naming, by hand: fixed sizes win; an empty content is one line plus padding; an image
  // left of text shrinks to the room left; an image above text shrinks only when wider than the maximum;
  // an image of width 0 leaves the text at the origin without the gap.
  GUIStyle fixed;
  fixed.fixedWidth = 40;
  fixed.fixedHeight = 12;
  // The text and image exceed the fixed size on purpose: neither they nor the padding may change
  // the result.
  Vector2f s = gui_style::SizeWithConstraints(fixed, {90, 20}, {50, 50}, true, true, 16, {0, 0});
  EXPECT_EQ(s.x, 40);
  EXPECT_EQ(s.y, 12);
  GUIStyle padded;
  padded.padding = RectOffset{2, 3, 4, 5};
  // Width is 0 + 2 + 3 = 5 and height is 16 + 4 + 5 = 25, which also fixes the order of the
  // offsets as left, right, top, bottom.
  s = gui_style::SizeWithConstraints(padded, {0, 0}, {0, 0}, false, false, 16, {0, 0});
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 25);
  GUIStyle left;  // image left of text
  // Text and image need 30 + 40 = 70 of 50, so the image gets 50 - 30 = 20 in width and 20 * 20 /
  // 40 = 10 in height. The maximum height of 0 sets no limit.
  s = gui_style::SizeWithConstraints(left, {30, 10}, {40, 20}, true, true, 16, {50, 0});
  EXPECT_FLOAT_EQ(s.x, 50);  // image (20, 10)
  EXPECT_FLOAT_EQ(s.y, 10);
  GUIStyle above;
  above.imagePosition = 1;
  // Stacked, the image's 40 fits into 50 by itself, so nothing shrinks: the width is max(30, 40)
  // and the height 10 + 20.
  s = gui_style::SizeWithConstraints(above, {30, 10}, {40, 20}, true, true, 16, {50, 0});
  EXPECT_FLOAT_EQ(s.x, 40);
  EXPECT_FLOAT_EQ(s.y, 30);
  // Now the image alone is too wide: 80 becomes 50 and its height 20 * 50 / 80 = 12.5, added to
  // the text's 10.
  s = gui_style::SizeWithConstraints(above, {30, 10}, {80, 20}, true, true, 16, {50, 0});
  EXPECT_FLOAT_EQ(s.x, 50);
  EXPECT_FLOAT_EQ(s.y, 10 + 12.5f);
  // With an image present the text would start one unit past the image's right edge; here it has
  // to start at x = 10 exactly.
  const gui_style::ContentRects c =
      gui_style::CalcContentRects(Rectf(10, 20, 100, 40), {0, 0}, {30, 12}, 0, 0, {0, 0});
  EXPECT_EQ(c.text, Rectf(10, 20, 30, 12));
}

}  // namespace
