// The natively built controls over sequences of events: a button clicks only when released inside after
// a press inside, space clicks the focused one, a toggle flips where the button would click; and what a
// repaint marks on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"

namespace {

// One input event fed to the control. The type is the raw event number: in the rows below 0
// presses, 1 releases, 3 drags and 4 is a key, the only one for which character matters.
struct Step {
  uint64_t type;
  float x, y;
  uint16_t character;
};

// The control's rectangle spans x 10 to 90 and y 10 to 30, so 20 lies inside on both axes and 200
// outside on either.
constexpr float kIn = 20, kOut = 200;

// Runs each step as one OnGUI pass over one control; gives the clicks seen and whether each step was used.
struct Outcome {
  int clicks = 0;
  std::string used;  // one letter per step: u used, - not
  int32_t hotAfter = 0;
  bool toggleValue = false;
};

// One state and one ObjectGUIState serve all steps, so the control gets the same ID in each pass
// and a capture made by one step is still there for the next.
Outcome RunSteps(const std::vector<Step>& steps, bool focused, bool toggle) {
  GUIState state(0);
  ObjectGUIState object;
  const Rectf rect(10, 10, 80, 20);
  const GUIStyle style;
  const GUIContent content;
  Outcome run;
  for (const Step& step : steps) {
    InputEvent& event = state.GetEvent();
    // The control turns the type of this same event into used, so each step must set every field
    // anew.
    event.type = step.type;
    event.mousePosition = Vector2f(step.x, step.y);
    event.character = step.character;
    state.GetClipState().BeginOnScreen(event);
    state.BeginOnGUI(object);
    if (toggle) {
      // DoToggle takes its ID from the caller, while DoButton asks for its own. The hint stays 5
      // in each pass so that the ID repeats.
      const int32_t id = state.GetControlID(5, 2, &rect);
      if (focused) state.keyboardControl = id;
      const bool next = gui_style::DoToggle(state, rect, id, run.toggleValue, content, style);
      // A toggle reports its new value instead of a click, so a click is counted as a change, and
      // the value is fed back into the next step.
      if (next != run.toggleValue) ++run.clicks;
      run.toggleValue = next;
    } else {
      // The button's ID is the next one the pass hands out.
      if (focused) state.keyboardControl = object.ids.empty() ? -2 : object.ids[0].id;
      if (gui_style::DoButton(state, rect, content, style)) ++run.clicks;
      // Before the first pass the button has no ID, so -2 stands in for the focus. DoButton has
      // recorded the ID by now, and the real focus is in place before the key step.
      if (focused && state.keyboardControl == -2) state.keyboardControl = object.ids[0].id;
    }
    state.EndOnGUI();
    run.used += event.type == kInputEventUsed ? 'u' : '-';
    state.GetClipState().End(event);
  }
  run.hotAfter = state.controlIDs->hotControl;
  // Read into hotAfter first, then cleared, so a capture left by a failing run cannot reach the
  // next one.
  state.controlIDs->hotControl = 0;
  return run;
}

TEST(GUIStyleControls, ButtonAndToggleOverEventSequences) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    bool focused;
    int clicks;
    const char* used;
  };
  // Each row opens with a layout pass, which records the control's ID before any input arrives; it
  // is never used, hence the leading "-" of each string.
  const Step layout{kInputEventLayout, kIn, kIn, 0};
  // A captured control uses drags and the release wherever the mouse is, so a release outside
  // gives "u" but no click. A press outside captures nothing, so the later release inside is
  // ignored. Space follows the focus, not the mouse: it clicks at (200, 200).
  const Row rows[] = {
      {"press and release inside", {layout, {0, kIn, kIn, 0}, {1, kIn, kIn, 0}}, false, 1, "-uu"},
      {"release outside clears the capture", {layout, {0, kIn, kIn, 0}, {1, kOut, kIn, 0}}, false, 0, "-uu"},
      {"press outside", {layout, {0, kOut, kIn, 0}, {1, kIn, kIn, 0}}, false, 0, "---"},
      {"drag out and back", {layout, {0, kIn, kIn, 0}, {3, kOut, kOut, 0}, {1, kIn, kIn, 0}}, false, 1, "-uuu"},
      {"drag without capture", {layout, {3, kIn, kIn, 0}}, false, 0, "--"},
      {"space on the focused control", {layout, {4, kOut, kOut, 32}}, true, 1, "-u"},
      {"space without focus", {layout, {4, kIn, kIn, 32}}, false, 0, "--"},
      {"another key on the focused control", {layout, {4, kIn, kIn, 13}}, true, 0, "--"},
  };
  for (const Row& row : rows) {
    for (bool toggle : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (toggle ? " (toggle)" : " (button)"));
      const Outcome run = RunSteps(row.steps, row.focused, toggle);
      EXPECT_EQ(run.clicks, row.clicks);
      EXPECT_EQ(run.used, row.used);
      EXPECT_EQ(run.hotAfter, 0);
      if (toggle) {
        // The toggle starts false, so it ends true after an odd number of clicks.
        EXPECT_EQ(run.toggleValue, row.clicks % 2 == 1);
      }
    }
  }
}

TEST(GUIStyleControls, PressCapturesUntilRelease) {
  // Between press and release the control holds the mouse, so a second press elsewhere sees nothing.
  GUIState state(0);
  ObjectGUIState object;
  const Rectf rect(10, 10, 80, 20);
  const GUIStyle style;
  const GUIContent content;
  InputEvent& event = state.GetEvent();
  event.type = kInputEventMouseDown;
  event.mousePosition = Vector2f(kIn, kIn);
  state.GetClipState().BeginOnScreen(event);
  state.BeginOnGUI(object);
  EXPECT_FALSE(gui_style::DoButton(state, rect, content, style));
  state.EndOnGUI();
  state.GetClipState().End(event);
  ASSERT_FALSE(object.ids.empty());
  // The press returns false and only stores the button's ID as the hot control; the click itself
  // waits for the release.
  EXPECT_EQ(state.controlIDs->hotControl, object.ids[0].id);
  EXPECT_EQ(state.changed, 0);
  // This test ends with the capture still held, so it has to let go itself.
  state.controlIDs->hotControl = 0;
}

TEST(GUIStyleControls, RepaintMarksTheMouseUsedOnlyOverTheControl) {
  struct Row {
    float x, y;
    int32_t hot;  // 0 none, 1 the button, 2 another control
    int32_t mouseUsed;
  };
  // The left and top edges belong to the control and the right one does not: y 10 counts, x 9.5
  // and x 90 do not. Who holds the mouse makes no difference.
  const Row rows[] = {{kIn, kIn, 0, 1}, {kIn, kIn, 1, 1}, {kIn, kIn, 2, 1}, {kOut, kIn, 0, 0}, {9.5f, kIn, 0, 0}, {90, kIn, 0, 0}, {kIn, 10, 0, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    GUIState state(0);
    ObjectGUIState object;
    const Rectf rect(10, 10, 80, 20);
    InputEvent& event = state.GetEvent();
    for (uint64_t type : {kInputEventLayout, kInputEventRepaint}) {
      event.type = type;
      event.mousePosition = Vector2f(row.x, row.y);
      state.GetClipState().BeginOnScreen(event);
      state.BeginOnGUI(object);
      // Only the layout pass is closed here. The repaint pass stays open after the loop, so that
      // the hot control and mouseUsed can be set between BeginOnGUI and the drawing below.
      if (type == kInputEventLayout) {
        gui_style::DoButton(state, rect, GUIContent(), GUIStyle());
        state.EndOnGUI();
        state.GetClipState().End(event);
      }
    }
    ASSERT_FALSE(object.ids.empty());
    // The ID 987654 only has to differ from the button's.
    state.controlIDs->hotControl = row.hot == 2 ? 987654 : row.hot == 1 ? object.ids[0].id : 0;
    state.mouseUsed = 0;
    EXPECT_FALSE(gui_style::DoButton(state, rect, GUIContent(), GUIStyle()));
    state.EndOnGUI();
    state.GetClipState().End(event);
    EXPECT_EQ(state.mouseUsed, row.mouseUsed);
    EXPECT_EQ(event.type, kInputEventRepaint) << "a repaint is never used";
    state.controlIDs->hotControl = 0;
  }
}

}  // namespace

namespace {

TEST(GUIStyleText, CursorAndSelectionQuads) {
  // Field (10, 10, 100, 20) padded by 4 on every side, lines 12 high.
  const Rectf field(10, 10, 100, 20), padded(14, 14, 92, 12);
  struct Row {
    const char* name;
    Vector2f start, end;
    bool atEnd, cursor;
    std::vector<Rectf> quads;
  };
  // A cursor is 1 wide; at the end of the text it moves from 110 to 109 to stay within the field's
  // right edge. A selection is one wider than its span: 20 to 50 gives 31. Over several lines the
  // first quad runs to the padded edge (106 - 20 = 86), the middle one fills the lines between,
  // with height 0 when there are none (26 - 14 - 12), and the last one is dropped when the
  // selection ends at the left edge.
  const Row rows[] = {
      {"cursor inside", {30, 14}, {30, 14}, false, true, {{30, 14, 1, 12}}},
      {"cursor at the end of a full field", {110, 14}, {110, 14}, true, true, {{109, 14, 1, 12}}},
      {"cursor at the right edge mid text", {110, 14}, {110, 14}, false, true, {{110, 14, 1, 12}}},
      {"one line", {20, 14}, {50, 14}, false, false, {{20, 14, 31, 12}}},
      {"two lines", {20, 14}, {40, 26}, false, false, {{20, 14, 86, 12}, {14, 26, 92, 0}, {14, 26, 27, 12}}},
      {"three lines ending at the left edge", {20, 14}, {14, 38}, false, false, {{20, 14, 86, 12}, {14, 26, 92, 12}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Three is the most a selection needs: first line, middle block and last line.
    Rectf quads[3];
    const int n = gui_style::detail::CursorOrSelectionQuads(row.start, row.end, row.atEnd, field, padded, 12, row.cursor,
                                                             quads);
    // Only the n quads reported are compared, so a wrong count fails as well.
    EXPECT_EQ(std::vector<Rectf>(quads, quads + n), row.quads);
  }
}

}  // namespace
