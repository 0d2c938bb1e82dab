// The input manager: axis smoothing, snapping, gravity, dead zones and the name queries over many
// frames against a float32 Python model, the key-name table, key state within a frame, the edge cases
// of the default axes, and the stored layout's key names and old-version upgrade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Settings/InputManager.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

using layout_test::StoredLayoutReader;

// The type is needed beside the name because the default axes hold "Horizontal" and "Vertical"
// twice, once for keys (0) and once for joysticks (2). The first match wins. The tests dereference
// the result unchecked, so they ask only for axes that exist.
InputAxis* FindAxis(InputManager& input, const char* name, int type) {
  for (InputAxis& axis : input.GetAxes())
    if (axis.GetName() == name && axis.type == type) return &axis;
  return nullptr;
}

class InputManagerTest : public ::testing::Test {
 protected:
  InputManagerTest() : input(kMemBaseObject, CreationMode::Register) {}
  // A name that is not in the key table becomes code 0 without an error, so a misspelt key here
  // would press nothing useful and show up only as a wrong axis value.
  void Press(const char* key) { input.SetKeyState(StringToKey(key), true); }
  void Release(const char* key) { input.SetKeyState(StringToKey(key), false); }
  // One frame: the update, then the end of the frame.
  void Frame(float dt) {
    // The update has to come first, because EndFrame drops the down and up marks. Tests that query
    // those marks call the two steps themselves and ask in between.
    input.Update(dt);
    input.EndFrame();
  }
  InputManager input;
};

TEST(InputKeyNames, NamesAndCodesMatchTheTable) {
  struct Case {
    int32_t code;
    const char* name;
  };
  // The rows sit mostly at the ends of the ranges, where an offset error shows. Joystick buttons
  // go in blocks of 20 from 330, with block 0 for the unnumbered joystick: "joystick 3 button 5"
  // is 330 + 3 * 20 + 5 = 395, and the last one, "joystick 11 button 19", is 330 + 220 + 19 = 569.
  const Case cases[] = {
      {8, "backspace"},   {13, "return"},        {32, "space"},      {33, "!"},
      {48, "0"},          {64, "@"},             {91, "["},          {96, "`"},
      {97, "a"},          {122, "z"},            {127, "delete"},    {160, "world 0"},
      {255, "world 95"},  {256, "[0]"},          {265, "[9]"},       {266, "[.]"},
      {271, "enter"},     {272, "equals"},       {273, "up"},        {281, "page down"},
      {282, "f1"},        {296, "f15"},          {300, "numlock"},   {313, "alt gr"},
      {322, "undo"},      {323, "mouse 0"},      {329, "mouse 6"},   {330, "joystick button 0"},
      {349, "joystick button 19"}, {350, "joystick 1 button 0"}, {395, "joystick 3 button 5"},
      {569, "joystick 11 button 19"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
    EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
  }
  // Codes in the gaps and just past the ends give an empty name: capital letters (65, 90), the
  // codes between f15 and numlock (297, 299), and 570, one past the last joystick button.
  for (int32_t unnamed : {0, 1, 7, 10, 37, 65, 90, 123, 126, 128, 159, 297, 299, 570, -1})
    EXPECT_EQ(KeyToString(unnamed), "") << unnamed;
  // The lookup is exact: it neither folds case nor trims blanks. An unknown name gives 0, which is
  // itself a code without a name, so it cannot be mistaken for a key.
  for (const char* unknown : {"", "Space", "SPACE", "joystick 12 button 0", "mouse 7", "f16", " space"})
    EXPECT_EQ(StringToKey(unknown), 0) << unknown;
}

TEST_F(InputManagerTest, TheDefaultAxesComeInTheirOrder) {
  const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2",  "Fire3",      "Jump",
                         "Mouse X",    "Mouse Y",  "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1",
                         "Fire2",      "Fire3",    "Jump",  "Submit",     "Submit",   "Cancel"};
  // The size is asserted first because the test goes on to index slots 10 and 16, the second
  // "Vertical" and the second "Submit". The order matters to the queries too, since a tie goes to
  // the earlier axis.
  ASSERT_EQ(input.GetAxes().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(input.GetAxes()[i].GetName(), names[i]) << i;
  const InputAxis& submit = input.GetAxes()[16];
  EXPECT_EQ(submit.positiveButton, StringToKey("enter"));
  EXPECT_EQ(submit.altPositiveButton, StringToKey("space"));
  const InputAxis& vertical = input.GetAxes()[10];
  EXPECT_EQ(vertical.type, InputAxis::kJoystickAxis);
  EXPECT_TRUE(vertical.invert);
  EXPECT_EQ(vertical.dead, 0.19f);
  EXPECT_EQ(vertical.axis, 1);
}

TEST_F(InputManagerTest, KeyAxisRisesSnapsAndFallsUnderGravity) {
  InputAxis& horizontal = *FindAxis(input, "Horizontal", 0);
  Press("right");
  // The value grows by dt times sensitivity, 0.1 * 3 = 0.3, while the raw value jumps to 1 at
  // once.
  Frame(0.1f);
  EXPECT_FLOAT_EQ(horizontal.value, 0.3f);
  EXPECT_EQ(horizontal.rawValue, 1.0f);
  Release("right");
  // With no key held, gravity takes 0.1 * 3 = 0.3 off again and the value stops at exactly 0
  // without crossing it.
  Frame(0.1f);
  EXPECT_EQ(horizontal.value, 0.0f);
  EXPECT_EQ(horizontal.rawValue, 0.0f);

  // A value left on the negative side meets the positive key. With snap on, the frame only sets it
  // to 0, and growth starts with the next frame.
  horizontal.value = -0.6f;
  Press("right");
  Frame(0.1f);
  EXPECT_EQ(horizontal.value, 0.0f);  // snapped

  horizontal.snap = false;
  horizontal.value = -0.6f;
  // The right key is still held from the press above, so this frame starts from -0.6 with snap
  // off.
  Frame(0.1f);
  // -0.6 + 0.3 is still negative, so gravity adds another 0.3.
  EXPECT_NEAR(horizontal.value, 0.0f, 1e-6f);

  horizontal.value = 0.4f;
  // With both directions held, the value freezes where it is and the raw value is 0.
  Press("left");
  Frame(0.1f);
  EXPECT_EQ(horizontal.value, 0.4f);
  EXPECT_EQ(horizontal.rawValue, 0.0f);
}

TEST_F(InputManagerTest, GetAxisTakesTheLargerMagnitudeAndTheEarlierOnATie) {
  InputAxis& keys = *FindAxis(input, "Horizontal", 0);
  InputAxis& joystick = *FindAxis(input, "Horizontal", 2);
  // The values are set by hand and no update runs, as an update would compute them anew from keys
  // and joysticks.
  keys.value = 0.5f;
  joystick.value = -0.7f;
  EXPECT_EQ(input.GetAxis("Horizontal"), -0.7f);
  joystick.value = -0.5f;
  // The magnitudes are equal, so the key axis wins by standing earlier in the list, and its sign
  // is the one returned.
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.5f);
  // An unknown name reads as 0, and so does a known name in the wrong case.
  EXPECT_EQ(input.GetAxis("Nothing"), 0.0f);
  EXPECT_EQ(input.GetAxis("horizontal"), 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesApplyTheDeadZoneAndInversion) {
  struct Case {
    float raw;
    float horizontal;
  };
  // Outside the dead zone of 0.19 the rest is stretched back to the full range: (0.595 - 0.19) /
  // (1 - 0.19) = 0.405 / 0.81 = 0.5. Inside it, 0.1 gives 0, and values beyond 1 are clamped.
  const Case cases[] = {{0.1f, 0.0f}, {0.595f, 0.5f}, {2.0f, 1.0f}, {-0.595f, -0.5f}, {-3.0f, -1.0f}};
  for (const Case& c : cases) {
    // Joystick 2 moves the default axes because they read row 0, which takes for each axis the
    // value of largest magnitude among joysticks 1 to 11.
    input.SetJoystickAxisValue(2, 0, c.raw);
    input.SetJoystickAxisValue(2, 1, c.raw);
    Frame(0.016f);
    EXPECT_NEAR(FindAxis(input, "Horizontal", 2)->value, c.horizontal, 1e-6f) << c.raw;
    const InputAxis& vertical = *FindAxis(input, "Vertical", 2);
    EXPECT_NEAR(vertical.value, -c.horizontal, 1e-6f) << c.raw;
    // The raw value is inverted but neither clamped nor cut by the dead zone: an input of 2 gives
    // -2 here, while the value gives -1.
    EXPECT_EQ(vertical.rawValue, -c.raw) << c.raw;
  }
  // Rows run from 0 to 11 and axes from 0 to 27, so 12 and 28 are the first indices out of range;
  // they read as 0. The writes after them have no result to compare and only have to return.
  EXPECT_EQ(input.GetJoystickAxisValue(12, 0), 0.0f);
  EXPECT_EQ(input.GetJoystickAxisValue(0, 28), 0.0f);
  input.SetJoystickAxisValue(12, 0, 5.0f);
  input.SetJoystickAxisValue(-1, 0, 5.0f);
}

TEST_F(InputManagerTest, RawMouseAxesAreScaledAndRawKeyAxesAreSigns) {
  input.mouseDelta = {20.0f, -4.0f};
  Press("a");
  input.Update(0.016f);
  // Mouse movement is multiplied by the axis's sensitivity of 0.1 and not by dt: 20 becomes 2 and
  // -4 becomes -0.4.
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse X"), 2.0f);
  EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse Y"), -0.4f);
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
  // Just past the dead zone, 0.2 gives the joystick axis about 0.012, so the held key's -1 still
  // has the larger magnitude.
  input.SetJoystickAxisValue(1, 0, 0.2f);
  input.Update(0.016f);
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
}

TEST_F(InputManagerTest, ButtonsGoDownForOneFrameAndStayHeld) {
  Press("mouse 0");
  // Update and EndFrame are called apart in this test, because the down mark can be queried only
  // between them.
  input.Update(0.016f);
  EXPECT_TRUE(input.GetButtonDown("Fire1"));
  EXPECT_TRUE(input.GetButton("Fire1"));
  input.EndFrame();
  input.Update(0.016f);
  EXPECT_FALSE(input.GetButtonDown("Fire1"));
  EXPECT_TRUE(input.GetButton("Fire1"));

  // Down and up inside one frame: still seen for that frame.
  Press("space");
  Release("space");
  // No update has run since the press: key state changes directly in SetKeyState. A key counts as
  // pressed while it is held or still carries this frame's down mark.
  EXPECT_TRUE(input.GetKey(StringToKey("space")));
  EXPECT_TRUE(input.GetKeyDown(StringToKey("space")));
  EXPECT_TRUE(input.GetKeyUp(StringToKey("space")));
  input.EndFrame();
  EXPECT_FALSE(input.GetKey(StringToKey("space")));
  EXPECT_FALSE(input.GetKeyUp(StringToKey("space")));
  // Releasing a key that is not held is no key-up.
  Release("space");
  EXPECT_FALSE(input.GetKeyUp(StringToKey("space")));
}

TEST_F(InputManagerTest, ResetInputForgetsEverythingButTheMousePosition) {
  Press("w");
  input.mousePosition = {10.0f, 20.0f};
  input.mouseDelta = {1.0f, 1.0f};
  input.SetJoystickAxisValue(3, 4, 0.5f);
  // This moves the Vertical axis off 0 first, so that the 0 expected below can only come from the
  // reset.
  input.Update(0.1f);
  // This call does the reset: it drops held keys, axis values, joystick values and the mouse
  // movement, and leaves the mouse position alone.
  input.CheckConsistency();
  EXPECT_FALSE(input.GetKey(StringToKey("w")));
  EXPECT_EQ(FindAxis(input, "Vertical", 0)->value, 0.0f);
  EXPECT_EQ(input.GetJoystickAxisValue(3, 4), 0.0f);
  EXPECT_EQ(input.mouseDelta.x, 0.0f);
  EXPECT_EQ(input.mousePosition.y, 20.0f);
}

TEST_F(InputManagerTest, StoredKeysAreNamesAndOldVersionsGainSubmitAndCancel) {
  StoredLayoutReader stored;
  stored.StoredVersion("", 1)
      .PutCount("m_Axes", 2)
      .PutText("m_Axes/0/m_Name", "Steer")
      .PutText("m_Axes/0/positiveButton", "joystick 3 button 5")
      .PutText("m_Axes/0/negativeButton", "Left")  // not a key name: code 0
      .Put("m_Axes/0/gravity", 2.5f)
      .PutText("m_Axes/1/m_Name", "Boost");  // keys absent: they keep what the axis read into held
  stored.Read(input);
  // The two stored axes replace the default list, and the upgrade from version 1 then appends two
  // Submit axes and one Cancel.
  ASSERT_EQ(input.GetAxes().size(), 5u);
  const InputAxis& steer = input.GetAxes()[0];
  EXPECT_EQ(steer.GetName(), "Steer");
  EXPECT_EQ(steer.positiveButton, 395);
  EXPECT_EQ(steer.negativeButton, 0);
  EXPECT_EQ(steer.gravity, 2.5f);
  // The second stored axis was read into the slot of the default Vertical axis, whose positive key
  // is "up".
  EXPECT_EQ(input.GetAxes()[1].positiveButton, StringToKey("up"));
  EXPECT_EQ(input.GetAxes()[2].GetName(), "Submit");
  EXPECT_EQ(input.GetAxes()[3].GetName(), "Submit");
  EXPECT_EQ(input.GetAxes()[4].GetName(), "Cancel");
  // The hash of a read name is the one the queries compute.
  input.GetAxes()[0].value = 0.25f;
  EXPECT_EQ(input.GetAxis("Steer"), 0.25f);

  InputManager current(kMemBaseObject, CreationMode::Register);
  StoredLayoutReader version2;
  // Version 2 already counts as current, so its single axis stays alone and nothing is appended.
  version2.StoredVersion("", 2).PutCount("m_Axes", 1).PutText("m_Axes/0/m_Name", "Only");
  version2.Read(current);
  EXPECT_EQ(current.GetAxes().size(), 1u);
}

// The axis rules written apart from the engine, in float32. The first lines describe the axes; every
// later line is one frame: dt, key events, joystick values, mouse and scroll movement.
const char* kInputModel = R"PY(
import sys
import numpy as np
f = np.float32
def bits(x): return '%08x' % int(np.array([x], dtype=np.float32).view(np.uint32)[0])
def hexf(t): return f(float.fromhex(t))
lines = sys.stdin.read().split('\n')
count = int(lines[0])
axes = []
for line in lines[1:1 + count]:
    t = line.split()
    axes.append(dict(name=t[0].replace('_', ' '), type=int(t[1]), keys=[int(k) for k in t[2:6]],
                     gravity=hexf(t[6]), dead=hexf(t[7]), sens=hexf(t[8]), snap=t[9] == '1',
                     invert=t[10] == '1', axis=int(t[11]), joy=int(t[12]), value=f(0), raw=f(0)))
held = set(); down = set(); up = set()
joy = [[f(0)] * 28 for _ in range(12)]
mouse = [f(0)] * 4
def key(code): return code in held or code in down
for line in lines[1 + count:]:
    if not line: continue
    t = line.split(); i = 0
    dt = hexf(t[i]); i += 1
    n = int(t[i]); i += 1
    for _ in range(n):
        code, is_down = int(t[i]), t[i + 1] == '1'; i += 2
        if is_down:
            if code not in held: down.add(code)
            held.add(code)
        else:
            if code in held: up.add(code)
            held.discard(code)
    n = int(t[i]); i += 1
    for _ in range(n):
        joy[int(t[i])][int(t[i + 1])] = hexf(t[i + 2]); i += 3
    mouse = [hexf(x) for x in t[i:i + 4]]
    joy[0] = [f(0)] * 28
    for r in range(1, 12):
        for j in range(28):
            if abs(joy[r][j]) > abs(joy[0][j]): joy[0][j] = joy[r][j]
    for a in axes:
        if a['invert']: a['value'] = -a['value']
        if a['type'] == 2:
            r = joy[a['joy']][a['axis']] if 0 <= a['joy'] < 12 and 0 <= a['axis'] < 28 else f(0)
            a['raw'] = r; v = a['sens'] * r; d = a['dead']
            if v > 1: a['value'] = f(1)
            elif v < -1: a['value'] = f(-1)
            elif -d < v < d: a['value'] = f(0)
            elif v > 0: a['value'] = (v - d) / (f(1) - d)
            else: a['value'] = (v + d) / (f(1) - d)
        elif a['type'] == 1:
            m = {0: mouse[0], 1: mouse[1], 3: mouse[2]}.get(a['axis'], mouse[3])
            a['raw'] = m; a['value'] = a['sens'] * m
        else:
            pos = key(a['keys'][0]) or key(a['keys'][2]); neg = key(a['keys'][1]) or key(a['keys'][3])
            a['raw'] = f(0); v = a['value']
            if pos and neg: pass
            elif pos:
                if a['snap'] and v < 0: v = f(0)
                else:
                    v = v + dt * a['sens']
                    if v < 0: v = v + dt * a['gravity']
                v = min(v, f(1)); a['raw'] = f(1)
            elif neg:
                if a['snap'] and v > 0: v = f(0)
                else:
                    v = v - dt * a['sens']
                    if v > 0: v = v - dt * a['gravity']
                v = max(v, f(-1)); a['raw'] = f(-1)
            else:
                if a['gravity'] != 0 and v > 0:
                    v = v - dt * a['gravity']
                    if v < 0: v = f(0)
                elif v < 0:
                    v = v + dt * a['gravity']
                    if v > 0: v = f(0)
            a['value'] = v
        if a['invert']: a['value'] = -a['value']; a['raw'] = -a['raw']
    def largest(name, raw):
        best = f(0)
        for a in axes:
            if a['name'] != name: continue
            v = a['raw'] if raw and a['type'] == 0 else a['value']
            if abs(v) > abs(best): best = v
        return best
    def button(name, only_down):
        for a in axes:
            if a['name'] != name or (only_down and a['type'] != 0): continue
            if any((k in down) if only_down else key(k) for k in a['keys']): return True
        return False
    out = [bits(a['value']) + ':' + bits(a['raw']) for a in axes]
    out += [bits(largest(n, r)) for n in ('Horizontal', 'Vertical') for r in (False, True)]
    out += ['%d%d' % (button(n, False), button(n, True)) for n in ('Fire1', 'Jump', 'Submit')]
    print(' '.join(out))
    down = set(); up = set(); mouse = [f(0)] * 4
)PY";

// Hexadecimal floating-point text holds the value exactly, so the model's float.fromhex gets back
// the same float32. Rounded decimal text could differ in the last bit and break the bitwise
// comparison.
std::string Hex(float value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%a", static_cast<double>(value));
  return text;
}

// Gives the eight hex digits that the model's bits() prints. Comparing them allows no tolerance
// and even tells -0 from 0, which matters as inverted axes negate their zeros. The memcpy reads
// the float's bits without breaking the aliasing rules.
std::string Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

TEST_F(InputManagerTest, AxesFollowTheFloat32ModelOverManyFrames) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Beside the defaults: a key axis without snap, an inverted key axis, one joystick's own axis and the
  // horizontal scroll.
  InputAxis& drift = input.GetAxes().emplace_back("Drift");
  // Sensitivity and gravity differ on this axis, so mixing up the two rates would show.
  drift.positiveButton = StringToKey("e");
  drift.negativeButton = StringToKey("q");
  drift.gravity = 0.75f;
  drift.sensitivity = 1.3f;
  // Two default axes have this name already, so the name queries must now choose among three. Each
  // reference is finished with before the next emplace_back, which may move the elements.
  InputAxis& inverted = input.GetAxes().emplace_back("Vertical");
  inverted.positiveButton = StringToKey("page up");
  inverted.altNegativeButton = StringToKey("page down");
  inverted.gravity = 5.0f;
  inverted.sensitivity = 0.7f;
  inverted.snap = true;
  inverted.invert = true;
  InputAxis& stick = input.GetAxes().emplace_back("Stick");
  stick.type = InputAxis::kJoystickAxis;
  // A joystick number other than 0 reads that joystick's own row and not the merged one. Axis 5 is
  // the highest that the frames below write to.
  stick.joyNum = 3;
  stick.axis = 5;
  stick.dead = 0.05f;
  stick.sensitivity = 1.7f;
  InputAxis& scroll = input.GetAxes().emplace_back("Scroll X");
  scroll.type = InputAxis::kMouseMovement;
  scroll.axis = 3;
  scroll.sensitivity = 0.25f;

  std::string text = std::to_string(input.GetAxes().size()) + "\n";
  for (const InputAxis& a : input.GetAxes()) {
    // The model splits its lines at blanks, so "Mouse X" travels as "Mouse_X" and is turned back
    // there.
    std::string name = a.GetName().c_str();
    for (char& c : name)
      if (c == ' ') c = '_';
    char line[512];
    // The order of the fields is the model's t[0] to t[12]. The keys go positive, negative,
    // alternative positive, alternative negative, since the model pairs keys 0 and 2 against 1 and
    // 3.
    std::snprintf(line, sizeof(line), "%s %d %d %d %d %d %s %s %s %d %d %d %d\n", name.c_str(), a.type, a.positiveButton,
                  a.negativeButton, a.altPositiveButton, a.altNegativeButton, Hex(a.gravity).c_str(),
                  Hex(a.dead).c_str(), Hex(a.sensitivity).c_str(), a.snap, a.invert, a.axis, a.joyNum);
    text += line;
  }

  const char* keys[] = {"right", "left", "d", "a", "up", "down", "w", "s", "e", "q", "page up", "page down",
                        "space", "mouse 0", "left ctrl", "joystick button 0", "joystick button 3", "return"};
  uint32_t seed = 99;
  auto next = [&] {
    // A fixed seed makes each run the same, and the unsigned product wraps by definition. The low
    // 9 bits are dropped because in such a generator they repeat after short cycles; the result
    // lies in 0 to 65535.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 9) & 0xFFFFu;
  };
  std::vector<std::string> engine;
  for (int frame = 0; frame < 1200; ++frame) {
    // Every 97th frame, starting with frame 0, has no time step at all; the others last 0.004 to
    // 0.067 seconds.
    const float dt = frame % 97 == 0 ? 0.0f : 0.004f + static_cast<float>(next() % 64) * 0.001f;
    std::string line = Hex(dt);
    std::vector<std::pair<int32_t, bool>> events;
    const int eventCount = static_cast<int>(next() % 4);
    // About two events in three are presses, so opposite keys are often held together. Repeated
    // presses and releases of keys that are not held occur too. The two draws may be evaluated in
    // either order, which does not disturb the comparison, as both sides get the stored event.
    for (int e = 0; e < eventCount; ++e) events.emplace_back(StringToKey(keys[next() % std::size(keys)]), next() % 3 != 0);
    line += " " + std::to_string(events.size());
    for (auto [code, down] : events) {
      line += " " + std::to_string(code) + (down ? " 1" : " 0");
      input.SetKeyState(code, down);
    }
    std::vector<std::string> sets;
    for (int s = 0, n = static_cast<int>(next() % 3); s < n; ++s) {
      // Row 0 is drawn as well. It is rebuilt from rows 1 to 11, so a value written there must
      // have no effect.
      const int row = static_cast<int>(next() % 12), axis = static_cast<int>(next() % 6);
      // The values span -1.3 to 1.3, which reaches the dead zone as well as the clamp. A row keeps
      // its value until a later frame overwrites it.
      const float value = (static_cast<float>(next() % 2001) - 1000.0f) * 0.0013f;
      input.SetJoystickAxisValue(row, axis, value);
      sets.push_back(std::to_string(row) + " " + std::to_string(axis) + " " + Hex(value));
    }
    line += " " + std::to_string(sets.size());
    for (const std::string& s : sets) line += " " + s;
    const float mouse[4] = {(static_cast<float>(next() % 41) - 20.0f) * 0.5f, (static_cast<float>(next() % 41) - 20.0f) * 0.25f,
                            (static_cast<float>(next() % 9) - 4.0f), (static_cast<float>(next() % 9) - 4.0f) * 0.5f};
    input.mouseDelta = {mouse[0], mouse[1]};
    input.mouseScrollDelta = {mouse[2], mouse[3]};
    // The order is movement x, movement y, scroll x, scroll y, as the model indexes them.
    for (float m : mouse) line += " " + Hex(m);
    text += line + "\n";

    input.Update(dt);
    // The results are collected before EndFrame, as the model prints before it clears its down
    // marks. Their layout must match its print exactly: value and raw per axis, then the name
    // queries, then the button digits.
    std::string out;
    for (const InputAxis& a : input.GetAxes()) out += (out.empty() ? "" : " ") + Bits(a.value) + ":" + Bits(a.rawValue);
    for (const char* name : {"Horizontal", "Vertical"})
      out += " " + Bits(input.GetAxis(name)) + " " + Bits(input.GetAxisRaw(name));
    for (const char* name : {"Fire1", "Jump", "Submit"})
      out += std::string(" ") + (input.GetButton(name) ? "1" : "0") + (input.GetButtonDown(name) ? "1" : "0");
    engine.push_back(out);
    input.EndFrame();
  }
  std::vector<std::string> model;
  // Axis values carry over from frame to frame, so the model gets all frames in one run.
  ASSERT_TRUE(python_reference::Run(kInputModel, text, &model));
  ASSERT_EQ(model.size(), engine.size());
  // The first difference ends the test, as it would carry over into the frames after it.
  for (size_t i = 0; i < engine.size(); ++i) ASSERT_EQ(engine[i], model[i]) << "frame " << i;
}

}  // namespace
