// The clip stack against a numpy model written from the clip rules alone: random nests of groups (cut
// off at their parents' edges, scrolled, with and without a reset of the offsets) under random
// invertible GUI matrices, comparing the top group, the event's mouse position and delta, the inside
// flag and points taken to the screen and back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/IMGUI/GUIState.h"

namespace {

// Drives a GUIClipState with random operations, writes the same operations as text, and compares
// the state after each one with what this Python model prints for it. The model prints one line
// per command, so every command written to the text needs exactly one observation, recorded in the
// same order. Each observation holds fifteen numbers, in the order of the model's output list. All
// sessions are joined into a single input, and the comparison then walks the two results line by
// line.
const char* kModel = R"PY(
import sys
import numpy as np

def tf(m, p):
    v = m @ np.array([p[0], p[1], 0.0, 1.0], dtype=np.float64)
    if abs(v[3]) <= 1e-7:
        return np.zeros(2)
    return v[:2] / v[3]

stack = []
mat = np.eye(4)
inv = np.eye(4)
absm = np.zeros(2)
absp = np.zeros(2)
ev = {'type': 0, 'pos': np.zeros(2), 'delta': np.zeros(2)}
inside = False

def clip_point(p):
    if not stack:
        return np.zeros(2)
    t = stack[-1]
    return tf(inv, p) - t['clip'][:2] - t['scroll']

def unclip_point(p):
    if not stack:
        return np.zeros(2)
    t = stack[-1]
    return tf(mat, p) + t['scroll'] + t['clip'][:2]

def apply():
    global inside
    t = stack[-1]
    ev['pos'] = clip_point(absm)
    s = tf(inv, absm)
    c = t['clip']
    inside = bool(c[0] <= s[0] < c[0] + c[2] and c[1] <= s[1] < c[1] + c[3])
    if ev['type'] != 6:
        ev['delta'] = ev['pos'] - clip_point(absp)

for line in sys.stdin:
    w = line.split()
    if not w:
        continue
    op, a = w[0], [float(x) for x in w[1:]]
    if op == 'begin':
        ev['type'] = int(a[0])
        absm = np.array(a[1:3]); absp = absm - np.array(a[3:5]); ev['delta'] = np.array(a[3:5])
        mat = np.eye(4); inv = np.eye(4)
        stack = [{'clip': np.array([-10000.0, -10000, 40000, 40000]), 'scroll': np.array([10000.0, 10000]),
                  'acc': np.zeros(2), 'render': np.zeros(2)}]
        apply()
    elif op == 'matrix':
        m = np.array(a).reshape(4, 4).T  # column-major in, rows here
        mat = m; inv = np.linalg.inv(m)
        apply()
    elif op == 'push':
        r = np.array(a[0:4]); s = np.array(a[4:6]); o = np.array(a[6:8]); reset = a[8] != 0
        P = stack[-1]; pc = P['clip']
        left = r[0] + pc[0] + P['scroll'][0]
        if left < pc[0]:
            s[0] += left - pc[0]; left = pc[0]
        top = r[1] + pc[1] + P['scroll'][1]
        if top < pc[1]:
            s[1] += top - pc[1]; top = pc[1]
        right = min(P['scroll'][0] + pc[0] + r[0] + r[2], pc[0] + pc[2])
        bottom = min(P['scroll'][1] + pc[1] + r[1] + r[3], pc[1] + pc[3])
        width = max(left, right) - left; height = max(top, bottom) - top
        if not reset:
            rec = {'clip': np.array([left, top, width, height]), 'scroll': s, 'acc': P['acc'] + s,
                   'render': P['render'] + o}
        else:
            kx = 1.0 / (mat[0, 0] + 0.000001); ky = 1.0 / (mat[1, 1] + 0.000001)
            s = np.array([kx * mat[0, 3], ky * mat[1, 3]])
            c = np.array([left + width * (1 - kx) / 2, top + height * (1 - ky) / 2, width * kx, height * ky])
            rec = {'clip': c, 'scroll': s, 'acc': P['acc'] + s, 'render': c[:2] + s + o}
        stack.append(rec)
        apply()
    elif op == 'pop':
        stack.pop()
        apply()
    t = stack[-1]
    out = list(t['clip']) + list(t['scroll']) + list(ev['pos']) + list(ev['delta']) + [1.0 if inside else 0.0]
    out += list(unclip_point((3.0, -2.0))) + list(clip_point((250.0, 140.0)))
    print(' '.join('%.9g' % x for x in out))
)PY";

struct Session {
  std::string input;
  // One entry for each line of input, in the same order.
  std::vector<std::vector<float>> ours;
};

// Must run after the operation it records, because it reads the top group and the event as that
// operation left them. The stack must not be empty, since the top record is dereferenced
// unchecked. A value added here needs its counterpart at the same place in the model's list.
std::vector<float> Observe(GUIClipState& clip, const InputEvent& event) {
  const GUIClipRecord& top = *clip.GetTop();
  const Vector2f u = clip.Unclip(Vector2f(3, -2));
  const Vector2f c = clip.Clip(Vector2f(250, 140));
  return {top.clip.x,          top.clip.y,      top.clip.width,   top.clip.height, top.scroll.x, top.scroll.y,
          event.mousePosition.x, event.mousePosition.y, event.delta.x, event.delta.y,
          clip.IsMouseInside() ? 1.0f : 0.0f, u.x, u.y, c.x, c.y};
}

// One random session: begin, then pushes, matrix changes and pops, each step recorded for both.
Session RandomSession(std::mt19937& random) {
  std::uniform_real_distribution<float> coordinate(-60, 400);
  std::uniform_real_distribution<float> size(0, 300);
  std::uniform_real_distribution<float> small(-30, 30);
  // Kept away from zero so that the model can invert every matrix and divide by its scale when a
  // push resets the offsets.
  std::uniform_real_distribution<float> scale(0.5f, 2.0f);
  // Ten equally likely values: 0 to 5 push, 6 and 7 change the matrix, 8 and 9 pop. Pushes
  // outnumber pops, so the stack tends to grow into nests.
  std::uniform_int_distribution<int> kind(0, 9);
  Session run;
  std::ostringstream in;
  // Nine significant digits carry a float through text unchanged, so the model starts from the
  // same values as the clip state.
  in.precision(9);
  GUIClipState clip;
  InputEvent event(0);
  // The model keeps the delta given at begin for type 6 and recomputes it after each operation for
  // other types, so the choice of type matters to the comparison.
  event.type = kind(random) < 5 ? kInputEventMouseDown : kInputEventScrollWheel;
  event.mousePosition = Vector2f(coordinate(random), coordinate(random));
  event.delta = Vector2f(small(random), small(random));
  in << "begin " << event.type << ' ' << event.mousePosition.x << ' ' << event.mousePosition.y << ' ' << event.delta.x
     << ' ' << event.delta.y << '\n';
  // Called after the begin line is written, because the event is passed in to be updated and the
  // model needs its original position and delta. In the model the first group starts at -10000
  // with a scroll of 10000, which cancel out: a mouse at x = 100 stays at 100 + 10000 - 10000 =
  // 100.
  clip.BeginOnScreen(event);
  run.ours.push_back(Observe(clip, event));
  for (int step = 0; step < 8; ++step) {
    const int k = kind(random);
    if (k < 6) {
      // Origins run from -30 to 200 and sizes up to 300, so a group can stick out of its parent on
      // either side and be cut.
      const Rectf r(coordinate(random) / 2, coordinate(random) / 2, size(random), size(random));
      const Vector2f s(small(random), small(random)), o(small(random), small(random));
      // One push in six on average resets the offsets; the model then ignores the scroll given and
      // derives one from the matrix.
      const bool reset = k == 5;
      in << "push " << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height << ' ' << s.x << ' ' << s.y << ' ' << o.x
         << ' ' << o.y << ' ' << (reset ? 1 : 0) << '\n';
      // An example of the cut in the model: the parent's clip starts at x = 50, is 300 wide and
      // has no scroll, and the new group has x = -20 and width 100. Its left edge would be 30, so
      // it moves to 50 and the scroll takes the -20; the right edge stays at 130, which leaves a
      // width of 80.
      clip.Push(event, r, s, o, reset);
    } else if (k < 8) {
      Matrix4x4f m;
      m.SetScale(Vector3f(scale(random), scale(random), 1));
      // Elements 12 and 13 hold the x and y translation in column-major storage.
      m[12] = small(random);
      m[13] = small(random);
      in << "matrix";
      // Written in storage order; the model reshapes and transposes, so m[12] ends up in row 0,
      // column 3.
      for (int i = 0; i < 16; ++i) in << ' ' << m[i];
      in << '\n';
      clip.SetMatrix(event, m);
    } else {
      // The first group has to stay, as both sides read the top of the stack after every
      // operation. Skipping here writes no text and records no observation, so the two stay
      // aligned and a session may have fewer than nine lines.
      if (clip.GetCount() < 2) continue;
      in << "pop\n";
      clip.Pop(event);
    }
    run.ours.push_back(Observe(clip, event));
  }
  run.input = in.str();
  return run;
}

TEST(GUIClipModel, AgreesWithTheNumpyModel) {
  // Every session starts with its own begin, so one run of the model takes them all.
  std::mt19937 random(20261229);
  std::string input;
  std::vector<std::vector<float>> ours;
  // Runs parallel to ours and serves to name the session in a failure message.
  std::vector<int> sessionOf;
  for (int session = 0; session < 60; ++session) {
    const Session run = RandomSession(random);
    input += run.input;
    for (const std::vector<float>& step : run.ours) {
      ours.push_back(step);
      sessionOf.push_back(session);
    }
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kModel, input, &lines)) << "the numpy model did not run";
  // Must hold before the loop, which indexes ours by the model's line number.
  ASSERT_EQ(lines.size(), ours.size());
  for (size_t step = 0; step < lines.size(); ++step) {
    std::istringstream model(lines[step]);
    for (size_t i = 0; i < ours[step].size(); ++i) {
      double expected = 0;
      ASSERT_TRUE(model >> expected) << lines[step];
      // The tolerance is 0.001 up to a magnitude of 1 and relative above that: 0.25 for an
      // expected 250, and 10 for the first group's scroll of 10000. The inside flag is 0 or 1, so
      // it has to match outright.
      EXPECT_NEAR(ours[step][i], expected, 1e-3 * std::max(1.0, std::fabs(expected)))
          << "session " << sessionOf[step] << " line " << step << " value " << i;
    }
  }
}

}  // namespace
