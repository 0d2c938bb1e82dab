// Immediate-mode windows without managed window functions: declaration across passes, the routing of
// presses (a click fronts and focuses, a modal window hides the rest), and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"

namespace {

struct Declared {
  int32_t id;
  Rectf rect;
  bool modal;
};

class GUIWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { state.controlIDs->hotControl = 0; }

  // One layout pass declaring the windows, as the GUI manager runs it around a behaviour.
  void Layout(const std::vector<Declared>& declared) {
    const bool noModal = !HasModalWindow(state);
    Begin(kInputEventLayout, 0, 0);
    BeginWindows(state, true, noModal);
    for (const Declared& d : declared)
      GUIWindowList::DoWindow(state, d.id, d.rect, nullptr, GUIContent(), nullptr, nullptr, nullptr, false, d.modal);
    state.GetClipState().BeginOnScreen(state.GetEvent());
    EndWindows(state, noModal);
    state.GetClipState().End(state.GetEvent());
  }
  // One input event through the windows; answers the type the rest of the GUI sees.
  uint64_t Send(uint64_t type, float x, float y) {
    const bool noModal = !HasModalWindow(state);
    Begin(type, x, y);
    BeginWindows(state, true, noModal);
    EndWindows(state, noModal);
    return state.GetEvent().type;
  }
  void Begin(uint64_t type, float x, float y) {
    InputEvent& event = state.GetEvent();
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.delta = Vector2f(0, 0);
  }
  std::vector<int32_t> Order() const {
    std::vector<int32_t> ids;
    for (const GUIWindow* w : state.windows->windows) ids.push_back(w->id);
    return ids;
  }

  GUIState state{0};
};

TEST_F(GUIWindowTest, ClicksFrontAndFocusWindows) {
  // Window 1 overlaps window 2's lower right part; the front-most takes the shared area.
  const std::vector<Declared> both = {{1, Rectf(0, 0, 100, 100), false}, {2, Rectf(50, 50, 100, 100), false}};
  Layout(both);
  ASSERT_NE(state.windows, nullptr);
  EXPECT_EQ(Order(), (std::vector<int32_t>{1, 2}));
  struct Row {
    float x, y;
    int32_t focused;
    std::vector<int32_t> order;
  };
  const Row rows[] = {
      {120, 120, 2, {2, 1}},  // only window 2
      {60, 60, 2, {2, 1}},    // shared: the front one
      {10, 10, 1, {1, 2}},
      {60, 60, 1, {1, 2}},
      {300, 300, -1, {1, 2}},  // outside every window clears the focus
      {100, 50, 2, {2, 1}},    // window 1's right edge is out, window 2's left edge in
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + ", " + std::to_string(row.y));
    EXPECT_EQ(Send(kInputEventMouseDown, row.x, row.y), kInputEventMouseDown) << "no modal window: nothing hidden";
    EXPECT_EQ(state.windows->focusedWindow, row.focused);
    EXPECT_EQ(Order(), row.order);
    Layout(both);
  }
}

TEST_F(GUIWindowTest, UndeclaredWindowsGoAndTakeTheFocusWithThem) {
  Layout({{1, Rectf(0, 0, 50, 50), false}, {2, Rectf(100, 0, 50, 50), false}});
  Send(kInputEventMouseDown, 110, 10);
  ASSERT_EQ(state.windows->focusedWindow, 2);
  Layout({{1, Rectf(0, 0, 50, 50), false}, {2, Rectf(100, 0, 50, 50), false}});
  EXPECT_EQ(state.windows->focusedWindow, 2) << "declared again: stays";
  Layout({{1, Rectf(0, 0, 50, 50), false}});
  EXPECT_EQ(Order(), std::vector<int32_t>{1});
  EXPECT_EQ(state.windows->focusedWindow, -1);
  EXPECT_EQ(GUIWindowList::GetWindowRect(state, 2), Rectf(0, 0, 0, 0));
}

TEST_F(GUIWindowTest, MovedRectangleSurvivesOneDeclaration) {
  Layout({{1, Rectf(0, 0, 50, 50), false}});
  GUIWindowList::MoveWindow(state, 1, Rectf(30, 40, 50, 50));
  EXPECT_EQ(GUIWindowList::DoWindow(state, 1, Rectf(0, 0, 50, 50), nullptr, GUIContent(), nullptr, nullptr, nullptr,
                                    false, false),
            Rectf(30, 40, 50, 50));
  EXPECT_EQ(GUIWindowList::DoWindow(state, 1, Rectf(0, 0, 50, 50), nullptr, GUIContent(), nullptr, nullptr, nullptr,
                                    false, false),
            Rectf(0, 0, 50, 50));
}

TEST_F(GUIWindowTest, ModalWindowHidesPressesOutsideIt) {
  Layout({{1, Rectf(0, 0, 50, 50), false}, {7, Rectf(200, 200, 50, 50), true}});
  ASSERT_TRUE(HasModalWindow(state));
  EXPECT_EQ(Order(), std::vector<int32_t>{1}) << "the modal window is not in the array";
  struct Row {
    uint64_t type;
    float x, y;
    int32_t hot;
    uint64_t seen;
  };
  const Row rows[] = {
      {kInputEventMouseDown, 10, 10, 0, kInputEventTypeNone},
      {kInputEventMouseDown, 210, 210, 0, kInputEventTypeNone},  // the modal window itself runs no function here
      {kInputEventScrollWheel, 10, 10, 0, kInputEventTypeNone},
      {kInputEventMouseUp, 10, 10, 0, kInputEventTypeNone},
      {kInputEventMouseUp, 10, 10, 5, kInputEventMouseUp},  // a control holds the mouse
      {kInputEventMouseDrag, 10, 10, 0, kInputEventTypeNone},
      {kInputEventKeyDown, 10, 10, 0, kInputEventKeyDown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    state.controlIDs->hotControl = row.hot;
    EXPECT_EQ(Send(row.type, row.x, row.y), row.seen);
    state.controlIDs->hotControl = 0;
  }
  // Focus goes only to the modal window while it is shown.
  GUIWindowList::FocusWindow(state, 1);
  EXPECT_NE(state.windows->focusedWindow, 1);
  GUIWindowList::FocusWindow(state, 7);
  EXPECT_EQ(state.windows->focusedWindow, 7);
}

TEST_F(GUIWindowTest, RefusalsAreLoggedAndChangeNothing) {
  LogCapture log;
  Layout({{7, Rectf(200, 200, 50, 50), true}});
  const Rectf asked(1, 2, 3, 4);
  EXPECT_EQ(GUIWindowList::DoWindow(state, 8, asked, nullptr, GUIContent(), nullptr, nullptr, nullptr, false, true), asked);
  EXPECT_NE(log.All().find("You cannot show two modal windows at once"), std::string::npos);
  EXPECT_EQ(GUIWindowList::GetWindowRect(state, 8), Rectf(0, 0, 0, 0));
  GUIWindowList::DragWindow(state, Rectf(0, 0, 10, 10));
  EXPECT_NE(log.All().find("Dragwindow can only be called within a window callback"), std::string::npos);
}

}  // namespace
