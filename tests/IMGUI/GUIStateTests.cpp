// The GUI state of a display: the clip stack's coordinates and its refusals, the event types controls
// see, control IDs across passes, named controls and tab navigation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/IMGUI/GUIState.h"

namespace {

InputEvent MouseEvent(uint64_t type, float x, float y) {
  InputEvent event(0);
  event.type = type;
  event.mousePosition = Vector2f(x, y);
  return event;
}

struct Point {
  float x, y;
};

TEST(GUIClipState, GroupsMapLocalAndScreenPoints) {
  // Each row pushes one more group inside the previous ones; the expected values follow the clip rules
  // by hand: a child cut off on the left or top keeps its content aligned through its scroll offset.
  struct Row {
    Rectf rect;
    Point scroll;
    Rectf clip;          // resulting clip rectangle, screen pixels
    Point unclipOrigin;  // Unclip of the local (0, 0)
    Point mouse;         // the event's mouse position in the group (screen mouse at (130, 90))
    bool inside;
  };
  const Row rows[] = {
      {{100, 50, 200, 100}, {0, 0}, {100, 50, 200, 100}, {100, 50}, {30, 40}, true},
      {{-20, -10, 50, 60}, {0, 0}, {100, 50, 30, 50}, {80, 40}, {50, 50}, false},
      {{30, 20, 10, 10}, {3, 4}, {110, 60, 10, 10}, {113, 64}, {17, 26}, false},
  };
  InputEvent event = MouseEvent(kInputEventMouseDown, 130, 90);
  GUIClipState clip;
  clip.BeginOnScreen(event);
  ASSERT_EQ(clip.GetCount(), 1u);
  // The root makes both coordinates agree.
  EXPECT_EQ(clip.Unclip(Vector2f(7, 9)).x, 7);
  EXPECT_EQ(clip.Unclip(Vector2f(7, 9)).y, 9);
  EXPECT_EQ(event.mousePosition.x, 130);
  EXPECT_TRUE(clip.IsMouseInside());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rect.x);
    clip.Push(event, row.rect, Vector2f(row.scroll.x, row.scroll.y), Vector2f(0, 0), false);
    const GUIClipRecord& top = *clip.GetTop();
    EXPECT_EQ(top.clip, row.clip);
    const Vector2f origin = clip.Unclip(Vector2f(0, 0));
    EXPECT_FLOAT_EQ(origin.x, row.unclipOrigin.x);
    EXPECT_FLOAT_EQ(origin.y, row.unclipOrigin.y);
    EXPECT_FLOAT_EQ(event.mousePosition.x, row.mouse.x);
    EXPECT_FLOAT_EQ(event.mousePosition.y, row.mouse.y);
    EXPECT_EQ(clip.IsMouseInside(), row.inside);
    const Vector2f back = clip.Clip(clip.Unclip(Vector2f(3, 4)));
    EXPECT_FLOAT_EQ(back.x, 3);
    EXPECT_FLOAT_EQ(back.y, 4);
  }
  clip.Pop(event);
  clip.Pop(event);
  clip.Pop(event);
  clip.End(event);
  EXPECT_EQ(clip.GetCount(), 0u);
  EXPECT_EQ(event.mousePosition.x, 130);
  EXPECT_EQ(event.mousePosition.y, 90);
}

TEST(GUIClipState, RefusalsLogAndChangeNothing) {
  struct Row {
    const char* name;
    int pushes;  // groups pushed after the root before the step
    void (*step)(GUIClipState&, InputEvent&);
    const char* message;  // null: nothing logged
    size_t countAfter;
  };
  const Row rows[] = {
      {"pop the root", 0, [](GUIClipState& c, InputEvent& e) { c.Pop(e); }, "Invalid GUIClip stack popping", 1},
      {"push on empty", -1, [](GUIClipState& c, InputEvent& e) { c.Push(e, Rectf(0, 0, 1, 1), {0, 0}, {0, 0}, false); },
       "GUIClip pushing empty stack not allowed.", 0},
      {"end unbalanced", 1, [](GUIClipState& c, InputEvent& e) { c.End(e); },
       "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)", 1},
      {"end empty", -1, [](GUIClipState& c, InputEvent& e) { c.End(e); },
       "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)", 0},
      {"end balanced", 0, [](GUIClipState& c, InputEvent& e) { c.End(e); }, nullptr, 0},
      {"end unbalanced while used", 1,
       [](GUIClipState& c, InputEvent& e) {
         e.type = kInputEventUsed;
         c.End(e);
       },
       nullptr, 1},
      {"singular matrix", 0,
       [](GUIClipState& c, InputEvent& e) {
         Matrix4x4f flat;
         flat.SetScale(Vector3f(1, 1, 0));
         c.SetMatrix(e, flat);
       },
       "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on "
       "Z-axis?",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InputEvent event = MouseEvent(kInputEventMouseDown, 10, 10);
    GUIClipState clip;
    if (row.pushes >= 0) clip.BeginOnScreen(event);
    for (int i = 0; i < row.pushes; ++i) clip.Push(event, Rectf(1, 1, 50, 50), {0, 0}, {0, 0}, false);
    LogCapture log;
    row.step(clip, event);
    if (row.message != nullptr) {
      EXPECT_TRUE(log.Contains(row.message)) << log.All();
    } else {
      EXPECT_EQ(log.All(), "");
    }
    EXPECT_EQ(clip.GetCount(), row.countAfter);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(clip.GetMatrix()[i], Matrix4x4f::identity[i]);
  }
}

TEST(GUIClipState, MatrixScalesMouseAndUnclip) {
  InputEvent event = MouseEvent(kInputEventMouseDown, 30, 40);
  GUIClipState clip;
  clip.BeginOnScreen(event);
  Matrix4x4f scale;
  scale.SetScale(Vector3f(2, 2, 1));
  clip.SetMatrix(event, scale);
  EXPECT_FLOAT_EQ(event.mousePosition.x, 15);
  EXPECT_FLOAT_EQ(event.mousePosition.y, 20);
  EXPECT_FLOAT_EQ(clip.Unclip(Vector2f(5, 6)).x, 10);
  EXPECT_FLOAT_EQ(clip.Unclip(Vector2f(5, 6)).y, 12);
}

// A state whose clip holds the mouse or not, enabled or not.
struct TypeCase {
  bool enabled;
  bool inside;
  int hot;  // hot control; the asking control is 5, keyboard control 6
  int asking;
};

uint64_t TypeSeen(const TypeCase& c, uint64_t type, bool forControl) {
  GUIState state(0);
  GUIControlIDState& ids = *state.controlIDs;
  const int32_t savedHot = ids.hotControl;
  ids.hotControl = c.hot;
  InputEvent& event = state.GetEvent();
  event.type = type;
  event.mousePosition = Vector2f(10, 10);
  state.GetClipState().BeginOnScreen(event);
  if (!c.inside) state.GetClipState().Push(event, Rectf(100, 100, 10, 10), {0, 0}, {0, 0}, false);
  state.enabled = c.enabled ? 1 : 0;
  state.keyboardControl = 6;
  const uint64_t seen = forControl ? state.GetEventTypeForControl(event, c.asking) : state.GetEventType(event);
  ids.hotControl = savedHot;
  return seen;
}

TEST(GUIState, EventTypesControlsSee) {
  // The raw types 0 to 16 under each case, as controls should read them (11 = ignore).
  struct Row {
    TypeCase c;
    bool forControl;
    std::vector<uint64_t> expected;
  };
  const Row rows[] = {
      {{true, true, 0, 5}, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {{true, false, 0, 5}, false, {11, 11, 2, 3, 4, 5, 6, 7, 8, 11, 11, 11, 12, 13, 14, 15, 11}},
      {{false, true, 0, 5}, false, {11, 11, 11, 11, 11, 11, 11, 7, 8, 11, 11, 11, 12, 11, 11, 11, 11}},
      // A hot control keeps its mouse events outside the clip; others lose them; keys reach the
      // keyboard control.
      {{true, false, 5, 5}, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {{true, false, 9, 5}, true, {11, 11, 11, 11, 11, 11, 11, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {{true, false, 9, 6}, true, {11, 11, 11, 11, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {{false, true, 9, 9}, true, {11, 11, 11, 11, 11, 11, 11, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const Row& row : rows) {
    std::vector<uint64_t> seen;
    for (uint64_t t = 0; t <= 16; ++t) seen.push_back(TypeSeen(row.c, t, row.forControl));
    EXPECT_EQ(seen, row.expected) << "enabled " << row.c.enabled << " inside " << row.c.inside << " hot " << row.c.hot
                                  << " asking " << row.c.asking;
  }
}

TEST(GUIState, ControlIDsRepeatAcrossPassesAndNotWhileUsed) {
  GUIState state(0);
  const int32_t free1 = state.GetControlID(1, 0);
  EXPECT_EQ(state.GetControlID(1, 0), free1 + 1) << "without an OnGUI every ask takes the counter";
  ObjectGUIState object;
  std::vector<int32_t> first;
  state.GetEvent().type = kInputEventLayout;
  state.BeginOnGUI(object);
  for (int32_t hint : {7, 8, 7}) first.push_back(state.GetControlID(hint, 0));
  state.EndOnGUI();
  state.GetEvent().type = kInputEventMouseDown;
  state.BeginOnGUI(object);
  std::vector<int32_t> second;
  for (int32_t hint : {7, 8, 7}) second.push_back(state.GetControlID(hint, 0));
  // A control that was not there before gets a fresh ID at the end.
  const int32_t extra = state.GetControlID(9, 0);
  state.EndOnGUI();
  EXPECT_EQ(first, second);
  EXPECT_NE(first[0], first[2]);
  EXPECT_GT(extra, first[2]);
  state.GetEvent().type = kInputEventUsed;
  state.BeginOnGUI(object);
  EXPECT_EQ(state.GetControlID(7, 0), -1);
  state.EndOnGUI();
  EXPECT_EQ(state.onGUIDepth, 0);
}

TEST(GUIState, NamedControlTakesFocus) {
  GUIState state(0);
  ObjectGUIState object;
  state.BeginOnGUI(object);
  state.GetControlID(1, 1);
  state.SetNameOfNextControl("name field");
  const int32_t named = state.GetControlID(2, 1);
  state.GetControlID(3, 1);
  state.EndOnGUI();
  state.FocusKeyboardControl("name field");
  EXPECT_EQ(state.keyboardControl, named);
  state.FocusKeyboardControl("nothing");
  EXPECT_EQ(state.keyboardControl, 0);
}

// One key-down pass of each behaviour's controls (focus types per behaviour), then a tab step.
int32_t TabFrom(const std::vector<std::vector<int>>& focusTypes, int focusedBehaviour, int focusedControl,
                bool forward, std::vector<std::vector<int32_t>>& ids) {
  GUIState state(0);
  std::vector<ObjectGUIState> objects(focusTypes.size());
  ids.assign(focusTypes.size(), {});
  // First a layout pass to learn the IDs, then the key pass with the chosen focus.
  for (int pass = 0; pass < 2; ++pass) {
    state.GetEvent().type = pass == 0 ? kInputEventLayout : kInputEventKeyDown;
    if (pass == 1 && focusedBehaviour >= 0) state.keyboardControl = ids[focusedBehaviour][focusedControl];
    for (size_t b = 0; b < focusTypes.size(); ++b) {
      state.BeginOnGUI(objects[b]);
      for (size_t c = 0; c < focusTypes[b].size(); ++c) {
        const int32_t id = state.GetControlID(static_cast<int32_t>(c + 1), focusTypes[b][c]);
        if (pass == 0) ids[b].push_back(id);
      }
      state.EndOnGUI();
    }
  }
  std::vector<ObjectGUIState*> lists;
  for (ObjectGUIState& o : objects) lists.push_back(&o);
  return state.CycleKeyboardFocus(lists.data(), lists.size(), forward);
}

TEST(GUIState, TabCyclesThroughFocusableControls) {
  // Focus types: 0 passive, 1 keyboard, 2 never asked for focus.
  const std::vector<std::vector<int>> two = {{1, 0, 1}, {2, 1}};
  struct Row {
    int behaviour, control;
    bool forward;
    int expectBehaviour, expectControl;  // -1: no control
  };
  const Row rows[] = {
      {0, 0, true, 0, 2},  {0, 2, true, 1, 1},  {1, 1, true, 0, 0},   // the last wraps to the first
      {0, 2, false, 0, 0}, {0, 0, false, 1, 1}, {1, 1, false, 0, 2},  // and backwards
      {-1, 0, true, 0, 0}, {-1, 0, false, 1, 1},                      // nothing focused yet
  };
  for (const Row& row : rows) {
    std::vector<std::vector<int32_t>> ids;
    const int32_t got = TabFrom(two, row.behaviour, row.control, row.forward, ids);
    EXPECT_EQ(got, ids[row.expectBehaviour][row.expectControl])
        << "from " << row.behaviour << "/" << row.control << (row.forward ? " forward" : " backward");
  }
  std::vector<std::vector<int32_t>> ids;
  EXPECT_EQ(TabFrom({{0, 2}, {0}}, -1, 0, true, ids), 0) << "no focusable control at all";
}

TEST(GUIState, OutOfRangeDisplaysCountAsDisplayZero) {
  for (int32_t display : {-1, 8, 1000}) EXPECT_EQ(ClampGUIDisplay(display), 0);
  for (int32_t display : {0, 3, 7}) EXPECT_EQ(ClampGUIDisplay(display), display);
}

}  // namespace
