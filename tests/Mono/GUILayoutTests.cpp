// The immediate-mode GUI's automatic layout over the managed runtime: trees recorded on the layout event
// and replayed on the repaint inside real GUI passes, compared with a float32 model written apart from
// the engine (gui_layout_model.py); the options, the groups' margin and padding rules, scroll groups,
// areas, layout windows, word-wrapping entries and the protocol's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeEngine.h"
#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "GUILayoutRecords.h"
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

using LayoutEntryObject = OrvexEngine_GUILayoutEntry_o;
using LayoutGroupObject = OrvexEngine_GUILayoutGroup_o;
using LayoutScrollObject = OrvexEngine_GUIScrollGroup_o;
using LayoutStyleObject = OrvexEngine_GUIStyle_o;

// Sizes are in pixels. The layout divides them by the pixels per point of the pass, so 1136 x 640
// at 2 leaves the root 568 x 320 points.
class LayoutScreen : public ScreenManager {
 public:
  LayoutScreen(int32_t width, int32_t height) : m_Width(width), m_Height(height) {}
  int32_t GetWidth() const override { return m_Width; }
  int32_t GetHeight() const override { return m_Height; }

 private:
  int32_t m_Width, m_Height;
};

TravikClass* LayoutClass(const char* name) {
  return reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", name));
}
// BeginLayoutGroup, BeginLayoutArea and CreateLayoutGroup take the kind of group as a managed
// System.Type, so a class found by name goes through its type object here.
System_Type_o* LayoutTypeOf(const char* name) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(LayoutClass(name))));
}

// The order is x, y, width, height. Nine significant digits tell two different float32 values
// apart, so comparing these texts is as strict as comparing the numbers, while whole sizes stay
// readable, as in "0 0 70 30".
std::string LayoutRectText(const OrvexEngine_Rect_t& r) {
  char text[128];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
  return text;
}

using gui_test::LayoutRecords;

// Runs the tree of tokens (gui_layout_model.py's format) as layout calls: on the layout event it records
// the tree, on later events it takes the rectangles back, one line per call.
class LayoutTreeRun {
 public:
  // Tokens are split at white space once and then read again on each event. The records are held
  // by reference, so they must outlive the run.
  LayoutTreeRun(const std::string& tree, LayoutRecords& records) : m_Records(records) {
    std::istringstream in(tree);
    for (std::string token; in >> token;) m_Tokens.push_back(token);
  }

  // Both cursors go back to the start so that the same calls are made in the same order on each
  // event, which is what lets a repaint find the entries recorded by the layout event. The style
  // objects are deliberately not cleared, because the repaint must meet the same ones.
  std::vector<std::string> Run(bool layoutEvent) {
    m_At = 0;
    m_Styles = 0;
    m_Layout = layoutEvent;
    std::vector<std::string> lines;
    while (m_At < m_Tokens.size()) Node(lines);
    return lines;
  }

 private:
  // Reading moves the cursor, so the order of the reads is the format. Two reads must not stand in
  // one argument list, whose evaluation order C++ leaves open; separate statements or declarators,
  // as in Node, keep it fixed.
  float Number() { return std::stof(m_Tokens[m_At++]); }
  int32_t Integer() { return std::stoi(m_Tokens[m_At++]); }

  // The native vector of styles is no root for the collector, so the handle taken by Keep is what
  // holds the style between events. Release later frees its native record.
  LayoutStyleObject* NewStyle() {
    auto* style = reinterpret_cast<LayoutStyleObject*>(travik_object_new(LayoutClass("GUIStyle")));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    return m_Records.Keep(style);
  }

  // Styles are made on the layout event and the same objects used again on later events.
  LayoutStyleObject* Style() {
    // The shared none style takes no place in the count of styles, so indices run over a tree's
    // own styles alone. In the fixture "padding absorbs the outer margins" the group's style has
    // index 0 and the two buttons have 1 and 2.
    if (m_Tokens[m_At] == "0") {
      ++m_At;
      return OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    }
    ++m_At;
    const size_t index = m_Styles++;
    // A second layout event finds the objects of the first and makes no more. On a repaint nothing
    // is made: if it reached a style the layout event had not, at() would throw instead of quietly
    // handing out a fresh one.
    if (m_Layout && index >= m_StyleObjects.size()) m_StyleObjects.push_back(NewStyle());
    LayoutStyleObject* style = m_StyleObjects.at(index);
    // The settings are written on each event, not just on the layout event, since the reads below
    // also carry the cursor over the twelve numbers. The values are the same each time, so the
    // repaint sees the style as it was laid out.
    OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(style, nullptr);
    OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
    // The sides are read left, right, top, bottom, first for the padding and then for the margin.
    // This is the order of the tokens, not that of a rectangle's corners.
    OrvexEngine_RectOffset_set_left(padding, Integer(), nullptr);
    OrvexEngine_RectOffset_set_right(padding, Integer(), nullptr);
    OrvexEngine_RectOffset_set_top(padding, Integer(), nullptr);
    OrvexEngine_RectOffset_set_bottom(padding, Integer(), nullptr);
    OrvexEngine_RectOffset_set_left(margin, Integer(), nullptr);
    OrvexEngine_RectOffset_set_right(margin, Integer(), nullptr);
    OrvexEngine_RectOffset_set_top(margin, Integer(), nullptr);
    OrvexEngine_RectOffset_set_bottom(margin, Integer(), nullptr);
    OrvexEngine_GUIStyle_set_fixedWidth(style, Number(), nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(style, Number(), nullptr);
    OrvexEngine_GUIStyle_set_stretchWidth(style, Integer() != 0, nullptr);
    OrvexEngine_GUIStyle_set_stretchHeight(style, Integer() != 0, nullptr);
    return style;
  }

  // No options are passed as null, which allocates nothing.
  TravikArray* Options() {
    // The count comes first, then a kind and a value for each option: "2 2 50 3 100" is two
    // options, a minimum width of 50 and a maximum width of 100. With a count above zero the array
    // is built again on the repaint too, so a tree meant to show that repaints allocate nothing
    // must give no options.
    const int32_t count = Integer();
    if (count == 0) return nullptr;
    TravikArray* options = travik_array_new(LayoutClass("GUILayoutOption"), static_cast<uintptr_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const int32_t kind = Integer();
      const float value = Number();
      // The box's type has to fit the kind, because the engine raises an invalid cast otherwise.
      // Sizes, kinds 0 to 5, are floats; stretch units (6 and 7) and a group's spacing (13) are
      // ints.
      TravikObject* boxed = kind <= 5 ? BoxFloat(value) : BoxInt(static_cast<int32_t>(value));
      auto* option = reinterpret_cast<OrvexEngine_GUILayoutOption_o*>(travik_object_new(LayoutClass("GUILayoutOption")));
      OrvexEngine_GUILayoutOption_ctor(option, kind, boxed, nullptr);
      static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[i] = option;
    }
    return options;
  }

  static TravikObject* BoxFloat(float v) {
    return travik_value_box(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Single")), &v);
  }
  static TravikObject* BoxInt(int32_t v) {
    return travik_value_box(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Int32")), &v);
  }

  // Scroll bars draw on the same run of indices as Style, so both must be asked for on each event
  // and in the same order. In a scroll view whose own style is none, the horizontal bar gets index
  // 0, the vertical bar 1, and the children's styles follow. Sides and settings not given here
  // stay as the constructor left them.
  LayoutStyleObject* BarStyle(float fixedWidth, float fixedHeight, int32_t left, int32_t top) {
    const size_t index = m_Styles++;
    if (m_Layout && index >= m_StyleObjects.size()) m_StyleObjects.push_back(NewStyle());
    LayoutStyleObject* style = m_StyleObjects.at(index);
    OrvexEngine_GUIStyle_set_fixedWidth(style, fixedWidth, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(style, fixedHeight, nullptr);
    OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
    OrvexEngine_RectOffset_set_left(margin, left, nullptr);
    OrvexEngine_RectOffset_set_top(margin, top, nullptr);
    return style;
  }

  // Reads one node and, for a group, its children by recursion. An entry is "e width height style
  // options", a space is "s width height options" without a style, a group is "g vertical style
  // options count children", and a scroll view is "c style options", seven bar settings, then
  // count and children.
  void Node(std::vector<std::string>& lines) {
    const std::string kind = m_Tokens[m_At++];
    if (kind == "e" || kind == "s") {
      const float w = Number(), h = Number();
      LayoutStyleObject* style = kind == "e" ? Style() : OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
      TravikArray* options = Options();
      // On the layout event the answer is the placeholder "0 0 1 1", because nothing has been laid
      // out yet. The real rectangle comes back on the repaint.
      lines.push_back(LayoutRectText(OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, w, h, style, options, nullptr)));
      return;
    }
    const bool scroll = kind == "c";
    // The direction token is there for "g" alone. For "c" the short circuit leaves the cursor
    // where it is, so swapping the operands would eat the first token of the scroll view's style.
    const bool vertical = scroll || m_Tokens[m_At++] == "1";
    LayoutStyleObject* style = Style();
    TravikArray* options = Options();
    LayoutGroupObject* group = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(
        nullptr, style, options, LayoutTypeOf(scroll ? "GUIScrollGroup" : "GUILayoutGroup"), nullptr);
    if (scroll) {
      // All seven settings are read on each event although they are stored on the layout event
      // alone. Skipping them on the repaint would leave the cursor short, and a bar setting would
      // be taken for the child count.
      const bool needsH = Integer() != 0, needsV = Integer() != 0;
      const float barH = Number();
      const int32_t barTop = Integer();
      const float barW = Number();
      const int32_t barLeft = Integer();
      const bool reset = Integer() != 0;
      // The horizontal bar has a height and a top margin, the vertical one a width and a left
      // margin. With "15 2 15 2" that is a bar 15 high with 2 above it and a bar 15 wide with 2 to
      // its left.
      LayoutStyleObject* hBar = BarStyle(0, barH, 0, barTop);
      LayoutStyleObject* vBar = BarStyle(barW, 0, barLeft, 0);
      // These are starting values for the layout. SetHorizontal may itself turn
      // needsHorizontalScrollbar on, so writing the fixture's values again on the repaint would
      // undo what the layout decided.
      if (m_Layout) {
        auto* scroller = reinterpret_cast<LayoutScrollObject*>(group);
        scroller->needsHorizontalScrollbar = needsH;
        scroller->needsVerticalScrollbar = needsV;
        scroller->horizontalScrollbar = hBar;
        scroller->verticalScrollbar = vBar;
        scroller->resetCoords = reset;
      }
    } else if (m_Layout) {
      // The direction has to be set before the event's layout runs. On the repaint the group
      // handed back already has it.
      group->isVertical = vertical;
    }
    // A group's line comes before those of its children, and the model has to print its rows in
    // that same order.
    lines.push_back(LayoutRectText(group->rect));
    for (int32_t n = Integer(); n > 0; --n) Node(lines);
    // Closes the group opened above, once per group. Without it the siblings that follow would be
    // added to this group instead of its parent.
    OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
  }

  std::vector<std::string> m_Tokens;
  size_t m_At = 0;
  size_t m_Styles = 0;
  bool m_Layout = false;
  // Indexed by the order in which a tree's own styles and scroll bars are met. It grows on layout
  // events and is just read on repaints.
  std::vector<LayoutStyleObject*> m_StyleObjects;
  LayoutRecords& m_Records;
};

// The model's lines for the tree on a screen of the given size.
std::vector<std::string> ModelRects(int32_t width, int32_t height, float pixelsPerPoint, const std::string& tree) {
  // The head carries the screen's size in pixels and the scale. It ends with the opening quote
  // that keeps the tree one shell argument, so a tree must not hold a single quote itself.
  char head[64];
  std::snprintf(head, sizeof head, " %d %d %.9g '", width, height, pixelsPerPoint);
  const std::string line =
      std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/gui_layout_model.py" + head + tree + "'";
  std::vector<std::string> rows;
  // popen goes through the shell, so a missing interpreter does not show here as null. It shows as
  // a non-zero exit status at pclose.
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no model: " << line;
    return rows;
  }
  char text[512];
  while (std::fgets(text, sizeof text, pipe) != nullptr) {
    // Line ends are stripped because the rows are compared as whole strings with LayoutRectText's
    // output, which has none.
    std::string row(text);
    while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
    rows.push_back(row);
  }
  // A model that failed halfway may still have printed rows, so its exit status is checked apart
  // from the rows. The command is printed so that it can be run by hand.
  EXPECT_EQ(0, pclose(pipe)) << line;
  return rows;
}

// The ID under which the tests' layouts are stored. Frame selects and begins it, and TearDown
// looks it up again to free its trees, so all of them must use the same value.
constexpr int32_t kLayoutTestInstance = 7100;

// The GUI module started as the engine starts it, a screen of its own, and a behaviour whose GUI callback
// runs what the test sets inside the layout utility's begin and end of a behaviour's pass.
class GUILayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Reset();
    // This check and the one on the screen manager below stop the set-up if an earlier test left
    // its module or screen behind, since results would then depend on the order of the tests.
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new LayoutScreen(800, 600));
    gui_test::g_BeforeEachCall = [this] { records.KeepCache(Current()); };
    // The utility's class initialiser makes the cache in use with a tree of its own, which the first
    // selection replaces: kept here so that its records are freed too.
    OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
    // Current reads the static fields without a null check, so this has to come after the call
    // above, which runs the class initialiser.
    records.KeepCache(Current());
  }
  // The order matters. The caches are gathered first, then Release runs the managed Cleanup
  // methods that free native records while the GUI module is still up, and the screen and the
  // module go last.
  void TearDown() override {
    for (int32_t id : {kLayoutTestInstance, kLayoutTestInstance + 1})
      records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, id, false, nullptr));
    // ID 5 is the window that ALayoutWindowIsFittedAndTheNativeWindowMovedToIt opens. The true
    // picks the windows' caches, which are stored apart from those of behaviours.
    records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, 5, true, nullptr));
    records.KeepStoredCaches();
    records.Release();
    SetScreenManager(nullptr);
    GetGUIEventManager()->Clear();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
  }

  // One frame (the layout event, then the repaint) of the callback; layout runs at the layout event's end,
  // where the pass lays out the cache in use. The callback begins again on the test's own cache, at the
  // pixels per point it is given (the pass starts each event at 1).
  void Frame(const std::function<void(bool layoutEvent)>& calls, float pixelsPerPoint = 1) {
    // The callback captures the arguments of Frame by reference, so it may run no later than the
    // repaint hook at the end of this method. A test that needs other steps sets the slot again
    // itself.
    gui_test::g_OnGUI[0] = [&](int) {
      OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
      // Type 8 is the layout event. The other event a frame brings here is the repaint.
      const bool layoutEvent = OrvexEngine_Event_get_type(current, nullptr) == 8;
      // This must be set in each event and before the layout at its end, which divides the
      // screen's pixels by it to limit the root.
      GetCurrentGUIState().pixelsPerPoint = pixelsPerPoint;
      records.KeepCache(Current());
      // Begin replaces the stored tree on a layout event. The old tree is therefore selected and
      // kept first; once replaced it could no longer be reached, and its margins' native records
      // would stay allocated.
      records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, kLayoutTestInstance, false, nullptr));
      OrvexEngine_GUILayoutUtility_Begin(nullptr, kLayoutTestInstance, nullptr);
      calls(layoutEvent);
      // By now the groups opened by the calls hang in the tree, so this second pass reaches those
      // that did not exist when the callback began. Objects seen before are skipped by the
      // records.
      records.KeepCache(Current());
    };
    GUIRepaintHook(0);
  }

  static OrvexEngine_GUILayoutUtility_LayoutCache_o* Current() {
    auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(LayoutClass("GUILayoutUtility")->staticFields);
    return statics->current;
  }

  // Tests that go through Frame call this first, since the callback runs from this behaviour's
  // script. Tests that drive entries and groups directly do without it. Layout is switched on
  // before the object is activated.
  void SetUpBehaviour() {
    GameObject& gameObject = world.Object("FirstGUI");
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.GUI", "FirstGUI"));
    behaviour.SetUseGUILayout(true);
    gameObject.Activate();
  }

  bridge_test::ScriptWorld world;
  LayoutRecords records;
};

struct LayoutFixture {
  const char* name;
  const char* tree;
};

// Style tokens: a none style is "0"; "1 pl pr pt pb ml mr mt mb fw fh sw sh" a style of its own.
#define LAYOUT_BUTTON "1 0 0 0 0 4 4 4 4 0 0 0 0"
// Read with the key above: a padding of 2 on all four sides, no margin, no fixed size, and
// stretching in width but not in height.
#define LAYOUT_PADDED "1 2 2 2 2 0 0 0 0 0 0 1 0"

// Each tree goes through one frame, and the repaint's rectangles are compared with the model's
// rows as text. To trace one: in "interpolation between minimum and maximum" two children of 50 to
// 100 share a row of 150. Their minimums add up to 100 and their maximums to 200, so each stands
// halfway, at 75.
TEST_F(GUILayoutTest, RepaintRectanglesMatchTheModelForNestedTrees) {
  SetUpBehaviour();
  const LayoutFixture fixtures[] = {
      {"collapsing margins in a group without a style",
       "g 0 0 0 2 e 50 20 " LAYOUT_BUTTON " 0 e 50 20 " LAYOUT_BUTTON " 0"},
      {"padding absorbs the outer margins",
       "g 0 " LAYOUT_PADDED " 0 2 e 50 20 " LAYOUT_BUTTON " 0 e 50 20 " LAYOUT_BUTTON " 0"},
      {"a column of labels of two widths", "g 1 0 0 2 e 100 18 1 0 0 0 0 4 4 0 0 0 0 0 0 0 e 60 18 1 0 0 0 0 4 4 0 0 0 0 0 0 0"},
      {"interpolation between minimum and maximum (75 and 75)",
       "g 0 0 1 0 150 2 e 50 10 0 2 2 50 3 100 e 50 10 0 2 2 50 3 100"},
      {"stretch beyond the maximum (100 and 200)",
       "g 0 0 1 0 300 2 e 50 10 0 2 2 50 3 100 e 50 10 0 3 2 50 3 100 6 1"},
      {"a flexible space beside a stretchable button",
       "g 0 0 1 0 300 2 s 0 0 1 6 10000 e 40 20 1 0 0 0 0 0 0 0 0 0 0 1 0 1 6 1"},
      {"spacing and a fixed-width style", "g 0 1 3 3 1 1 2 2 2 2 0 0 0 0 1 13 5 3 e 30 20 0 0 e 33 20 0 0 e 31 21 0 0"},
      {"a fixed width style wins over its children", "g 1 1 0 0 0 0 0 0 0 0 80 0 1 0 0 1 e 200 20 0 0"},
      {"an empty padded group", "g 1 1 6 4 1 3 0 0 0 0 0 0 1 0 0 0"},
      {"a group with a height option and no style pads", "g 0 0 1 1 40 2 e 20 20 " LAYOUT_BUTTON " 0 e 20 20 " LAYOUT_BUTTON " 0"},
      {"nested groups with margins, padding and stretch",
       "g 1 " LAYOUT_PADDED " 0 3 g 0 0 0 2 e 45 17 " LAYOUT_BUTTON " 0 s 10 0 1 6 10000 e 60.5 19 1 0 0 0 0 3 5 2 1 0 0 1 1 0 "
       "g 0 1 1 2 3 4 6 6 6 6 0 0 1 1 0 2 e 33 15 0 1 7 1 e 21 22 0 0 e 70 30 " LAYOUT_BUTTON " 2 4 120 7 2"},
      {"odd sizes round half to even", "g 0 0 0 3 e 2.5 3 0 0 e 1 3.5 0 0 e 0.5 1.5 0 0"},
      {"rows of stretchable children share by units",
       "g 0 0 0 3 e 10 10 1 0 0 0 0 1 1 1 1 0 0 1 1 1 6 2 e 10 10 1 0 0 0 0 1 1 1 1 0 0 1 1 1 6 3 e 7 7 0 0"},
      {"a scroll view whose content is wider than its room",
       "c 0 1 0 300 0 0 15 2 15 2 1 1 e 400 50 0 0"},
      {"a scroll view whose content is taller than its room",
       "c 0 2 1 200 0 300 0 0 15 2 15 2 1 1 g 1 0 0 3 e 100 100 0 0 e 100 100 0 0 e 100 100 0 0"},
      {"a scroll view showing both bars",
       "c 0 2 0 150 1 100 1 0 15 1 13 3 1 2 e 400 300 0 0 e 50 50 0 0"},
      {"a column with spacing, a space and a fixed height",
       "g 1 0 2 13 4 1 120 3 e 30 10 " LAYOUT_BUTTON " 0 s 0 7 0 e 30 12 0 0"},
      {"a row whose maximum width is below its content's",
       "g 0 0 2 3 60 7 1 2 e 40 10 1 0 0 0 0 0 0 0 0 0 0 1 1 0 e 40 10 0 1 6 2"},
      {"columns in a fixed-width row, one padded and stretching in height",
       "g 0 0 1 0 200 2 g 1 0 1 7 1 2 e 20 20 " LAYOUT_BUTTON " 0 e 20 30 " LAYOUT_BUTTON " 0 "
       "g 1 1 3 3 3 3 0 0 0 0 0 0 1 1 0 1 e 50 15 0 1 5 8"},
      {"a scroll view with a minimum width and stretch", "c 0 1 2 90 0 0 12 0 12 0 0 2 e 60 40 " LAYOUT_BUTTON " 0 e 70 40 0 0"},
  };
  for (const LayoutFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    // One run serves both events of the frame, so the styles made on the layout event are the ones
    // the repaint uses.
    LayoutTreeRun run(fixture.tree, records);
    std::vector<std::string> repainted;
    Frame([&](bool layoutEvent) {
      const std::vector<std::string> lines = run.Run(layoutEvent);
      // The layout event's lines hold placeholders and rectangles not yet worked out, so they are
      // dropped.
      if (layoutEvent) return;
      // The root is not a call in the tree, so its rectangle is added by hand as the first line,
      // where the model puts it.
      repainted.push_back(LayoutRectText(Current()->topLevel->rect));
      repainted.insert(repainted.end(), lines.begin(), lines.end());
    });
    EXPECT_EQ(repainted, ModelRects(800, 600, 1, fixture.tree));
  }
}

// --- Entries and groups built directly ---

TravikObject* LayoutBoxFloat(float v) {
  return travik_value_box(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Single")), &v);
}
TravikObject* LayoutBoxInt(int32_t v) {
  return travik_value_box(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Int32")), &v);
}

// The kinds as the tests use them: 0 and 1 fix width and height, 2 and 3 are minimum and maximum
// width, 4 and 5 minimum and maximum height, 6 and 7 stretch units in width and height, and 13 a
// group's spacing. The caller picks the box: Single for 0 to 5, Int32 for 6, 7 and 13.
OrvexEngine_GUILayoutOption_o* LayoutOption(int32_t kind, TravikObject* value) {
  auto* option = reinterpret_cast<OrvexEngine_GUILayoutOption_o*>(travik_object_new(LayoutClass("GUILayoutOption")));
  OrvexEngine_GUILayoutOption_ctor(option, kind, value, nullptr);
  return option;
}

// A null among the options is stored as it is, which the test of the null reference relies on.
TravikArray* LayoutOptions(std::initializer_list<OrvexEngine_GUILayoutOption_o*> options) {
  TravikArray* array = travik_array_new(LayoutClass("GUILayoutOption"), options.size());
  size_t i = 0;
  for (auto* option : options) static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(array))[i++] = option;
  return array;
}

class GUILayoutEntryTest : public GUILayoutTest {
 protected:
  // The margin and the padding are the same on all four sides. A test that wants uneven sides sets
  // them afterwards.
  LayoutStyleObject* NewStyle(int32_t margin = 0, int32_t padding = 0) {
    auto* style = reinterpret_cast<LayoutStyleObject*>(travik_object_new(LayoutClass("GUIStyle")));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    records.Keep(style);
    for (auto* offset : {OrvexEngine_GUIStyle_get_margin(style, nullptr), OrvexEngine_GUIStyle_get_padding(style, nullptr)}) {
      // The offset is told apart by asking for the margin again, which depends on the style
      // handing out the same object each time. If it did not, the margin would be given the
      // padding's value.
      const int32_t v = offset == OrvexEngine_GUIStyle_get_margin(style, nullptr) ? margin : padding;
      OrvexEngine_RectOffset_set_left(offset, v, nullptr);
      OrvexEngine_RectOffset_set_right(offset, v, nullptr);
      OrvexEngine_RectOffset_set_top(offset, v, nullptr);
      OrvexEngine_RectOffset_set_bottom(offset, v, nullptr);
    }
    return style;
  }
  LayoutEntryObject* NewEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, LayoutStyleObject* style,
                              TravikArray* options = nullptr) {
    auto* entry = reinterpret_cast<LayoutEntryObject*>(travik_object_new(LayoutClass("GUILayoutEntry")));
    OrvexEngine_GUILayoutEntry_ctor_Options(entry, minWidth, maxWidth, minHeight, maxHeight, style, options, nullptr);
    return entry;
  }
  // KeepTree runs while the group is still empty, so it takes the group and its own margin. A
  // group nested in it later has to be made by NewGroup as well to be freed. The options go on
  // after the style and so act on top of its settings.
  LayoutGroupObject* NewGroup(bool vertical, LayoutStyleObject* style = nullptr, TravikArray* options = nullptr) {
    auto* group = reinterpret_cast<LayoutGroupObject*>(travik_object_new(LayoutClass("GUILayoutGroup")));
    OrvexEngine_GUILayoutGroup_ctor(group, nullptr);
    records.KeepTree(group);
    group->isVertical = vertical;
    if (style != nullptr) OrvexEngine_GUILayoutEntry_set_style(group, style, nullptr);
    if (options != nullptr) OrvexEngine_GUILayoutGroup_ApplyOptions(group, options, nullptr);
    return group;
  }
  static void Add(LayoutGroupObject* group, LayoutEntryObject* entry) { OrvexEngine_GUILayoutGroup_Add(group, entry, nullptr); }
  static OrvexEngine_RectOffset_o* Margin(LayoutGroupObject* group) { return group->m_Margin; }
};

// Options apply in order, a later one of a kind winning, then a maximum below its minimum is raised.
TEST_F(GUILayoutEntryTest, OptionsApplyInOrderThenTheMaximumIsKeptAboveTheMinimum) {
  // In the first row the fixed width gives 50 to 50 and clears the stretch unit, then the minimum
  // of 80 passes the maximum, which is raised to 80. In the last but one, the width's maximum of
  // 20 is raised to 50, but a maximum height of 0 below a minimum of 8 stays 0: zero is not
  // corrected.
  struct Row {
    const char* name;
    float size[4];  // minWidth maxWidth minHeight maxHeight given to the entry
    // Kind and value, in the order they are applied. The order counts: a fixed width sets the
    // stretch units to 0, so a stretch of 2 given after it survives.
    std::vector<std::pair<int32_t, float>> options;
    float minWidth, maxWidth, minHeight, maxHeight;
    int32_t stretchWidth, stretchHeight;
  };
  // The style stretches in width, not in height: one width unit, none in height, before the options.
  const Row rows[] = {
      {"fixed width then a larger minimum", {10, 10, 5, 5}, {{0, 50}, {2, 80}}, 80, 80, 5, 5, 0, 0},
      {"maximum width below the measured size", {60, 60, 20, 20}, {{3, 40}}, 40, 40, 20, 20, 0, 0},
      {"fixed height", {10, 10, 5, 5}, {{1, 33}}, 10, 10, 33, 33, 1, 0},
      {"minimum height above the maximum", {10, 10, 5, 5}, {{4, 9}}, 10, 10, 9, 9, 1, 0},
      {"maximum height below the minimum", {10, 10, 5, 5}, {{5, 2}}, 10, 10, 2, 2, 1, 0},
      {"stretch units", {10, 10, 5, 5}, {{6, 3}, {7, 4}}, 10, 10, 5, 5, 3, 4},
      {"a fixed width that still stretches", {10, 10, 5, 5}, {{0, 30}, {6, 2}}, 30, 30, 5, 5, 2, 0},
      {"no options but the final correction", {50, 20, 8, 0}, {}, 50, 50, 8, 0, 1, 0},
      {"reserved and spacing kinds do nothing to an entry", {10, 10, 5, 5}, {{9, 0}, {13, 4}, {20, 1}}, 10, 10, 5, 5, 1, 0},
  };
  LayoutStyleObject* style = NewStyle();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The array is made even for a row with no options. An empty array still brings the final
    // correction, while null skips it, as the plain entry at the end shows.
    TravikArray* options = travik_array_new(LayoutClass("GUILayoutOption"), row.options.size());
    for (size_t i = 0; i < row.options.size(); ++i) {
      const auto [kind, value] = row.options[i];
      // Of the kinds in the table, 6, 7 and 13 are boxed as Int32 and the rest as Single. The
      // entry ignores 9, 13 and 20, so their box makes no difference here.
      TravikObject* boxed = (kind >= 6 && kind != 9 && kind != 20) ? LayoutBoxInt(static_cast<int32_t>(value)) : LayoutBoxFloat(value);
      static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[i] = LayoutOption(kind, boxed);
    }
    LayoutEntryObject* e = NewEntry(row.size[0], row.size[1], row.size[2], row.size[3], style, options);
    EXPECT_EQ(e->minWidth, row.minWidth);
    EXPECT_EQ(e->maxWidth, row.maxWidth);
    EXPECT_EQ(e->minHeight, row.minHeight);
    EXPECT_EQ(e->maxHeight, row.maxHeight);
    EXPECT_EQ(e->stretchWidth, row.stretchWidth);
    EXPECT_EQ(e->stretchHeight, row.stretchHeight);
  }
  // Without options the entry keeps its size as given, even a maximum below the minimum.
  LayoutEntryObject* plain = NewEntry(50, 20, 8, 0, style, nullptr);
  EXPECT_EQ(plain->maxWidth, 20);
}

TEST_F(GUILayoutEntryTest, AWronglyBoxedOptionRaisesTheInvalidCastAfterTheOptionsBeforeIt) {
  // The options are applied one by one without being checked beforehand. The width of 44 is
  // therefore in place when the stretch option with a float raises, and the height of 9 behind it
  // is not reached.
  LayoutStyleObject* style = NewStyle();
  LayoutEntryObject* e = NewEntry(10, 10, 5, 5, style);
  const std::string raised = bridge_test::RaisedWithMessage([&] {
    OrvexEngine_GUILayoutEntry_ApplyOptions(
        e, LayoutOptions({LayoutOption(0, LayoutBoxFloat(44)), LayoutOption(6, LayoutBoxFloat(1)), LayoutOption(1, LayoutBoxFloat(9))}),
        nullptr);
  });
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // text begins with the exception's name.
  EXPECT_EQ(raised.rfind("System.InvalidCastException", 0), 0u) << raised;
  EXPECT_EQ(e->minWidth, 44) << "the option before the bad one took effect";
  EXPECT_EQ(e->minHeight, 5) << "the option after it did not";
  // A group's spacing wants an int as well; a null option is a null reference.
  LayoutGroupObject* g = NewGroup(false);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] {
              OrvexEngine_GUILayoutGroup_ApplyOptions(g, LayoutOptions({LayoutOption(13, LayoutBoxFloat(3))}), nullptr);
            }).rfind("System.InvalidCastException", 0),
            0u);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] {
              OrvexEngine_GUILayoutEntry_ApplyOptions(e, LayoutOptions({nullptr}), nullptr);
            }).rfind("System.NullReferenceException", 0),
            0u);
  // The group is still usable after the failed call. A minimum height counts as a height option
  // and sets the flag that the width pass reads later.
  OrvexEngine_GUILayoutGroup_ApplyOptions(g, LayoutOptions({LayoutOption(13, LayoutBoxInt(3)), LayoutOption(4, LayoutBoxFloat(7))}), nullptr);
  EXPECT_EQ(g->spacing, 3);
  EXPECT_TRUE(g->hasHeightOption);
  EXPECT_FALSE(g->hasWidthOption);
}

// The worked cases of margin collapsing, padding, interpolation, stretch and rounding.
TEST_F(GUILayoutEntryTest, GroupsCollapseMarginsPadAndShareWidth) {
  LayoutStyleObject* button = NewStyle(4);
  // A new style stretches in width. With that left on, the children would bring stretch units of
  // their own and the count checked below would differ.
  OrvexEngine_GUIStyle_set_stretchWidth(button, false, nullptr);
  LayoutStyleObject* padded = NewStyle(0, 2);
  // A row without a style hands its children's outer margins out as its own.
  LayoutGroupObject* row = NewGroup(false);
  Add(row, NewEntry(50, 50, 20, 20, button));
  Add(row, NewEntry(50, 50, 20, 20, button));
  OrvexEngine_GUILayoutGroup_CalcWidth(row, nullptr);
  // Neighbouring margins collapse to the larger one instead of adding up: 50 + 4 + 50 = 104, not
  // 108. The outer 4 on each side is not in the width, as it becomes the group's own margin.
  EXPECT_EQ(row->childMinWidth, 104);
  EXPECT_EQ(row->minWidth, 104);
  EXPECT_EQ(OrvexEngine_RectOffset_get_left(Margin(row), nullptr), 4);
  EXPECT_EQ(OrvexEngine_RectOffset_get_right(Margin(row), nullptr), 4);
  OrvexEngine_GUILayoutGroup_SetHorizontal(row, 10, 104, nullptr);
  auto child = [](LayoutGroupObject* g, int i) {
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(g->entries);
    return reinterpret_cast<LayoutEntryObject*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]);
  };
  EXPECT_EQ(child(row, 0)->rect.m_XMin, 10);
  // The row starts at 10, the first child is 50 wide and the collapsed gap is 4, so the second
  // begins at 10 + 50 + 4 = 64.
  EXPECT_EQ(child(row, 1)->rect.m_XMin, 64);
  EXPECT_EQ(row->stretchWidth, 2) << "one unit from the none style's settings, one for its stretch flag";
  // The debugging text lists the children indented under the group and leaves the indentation as it was.
  const std::string text = ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(OrvexEngine_GUILayoutGroup_ToString(row, nullptr))).c_str();
  EXPECT_EQ(text.find("GUILayoutGroup"), text.find_first_not_of(' ')) << text;
  EXPECT_NE(text.find("\n    "), std::string::npos) << text;
  EXPECT_NE(text.find("GUILayoutEntry", text.find("GUILayoutEntry") + 1), std::string::npos) << text;
  // The indentation is a static field shared by all entries, so a call that did not put it back
  // would push later texts to the right.
  EXPECT_EQ(static_cast<OrvexEngine_GUILayoutEntry_StaticFields*>(LayoutClass("GUILayoutEntry")->staticFields)->indent, 0);
  // With a padded style the margins win over the padding of 2.
  LayoutGroupObject* styled = NewGroup(false, padded);
  Add(styled, NewEntry(50, 50, 20, 20, button));
  Add(styled, NewEntry(50, 50, 20, 20, button));
  OrvexEngine_GUILayoutGroup_CalcWidth(styled, nullptr);
  // On each side the larger of padding and margin counts, not their sum: 4 + 104 + 4 = 112. The
  // padding alone would give 108, both together 116.
  EXPECT_EQ(styled->minWidth, 112);
  // A column of 100 and 60 wide labels with margins of 4.
  LayoutGroupObject* column = NewGroup(true);
  Add(column, NewEntry(100, 100, 18, 18, button));
  Add(column, NewEntry(60, 60, 18, 18, button));
  OrvexEngine_GUILayoutGroup_CalcWidth(column, nullptr);
  // A column is as wide as its widest child, and the margins that both labels share stay outside
  // the measure.
  EXPECT_EQ(column->childMinWidth, 100);
  // Two entries of 50 to 100: 150 gives t = 0.5; 300 with one of them stretching gives 100 and 200.
  struct Share {
    float width;
    bool secondStretches;
    float first, second;
  };
  for (const Share& share : {Share{150, false, 75, 75}, Share{300, true, 100, 200}}) {
    SCOPED_TRACE(share.width);
    LayoutGroupObject* g = NewGroup(false);
    LayoutEntryObject* a = NewEntry(50, 100, 10, 10, nullptr);
    LayoutEntryObject* b = NewEntry(50, 100, 10, 10, nullptr);
    // The units are set by hand so that the row of the table alone decides who stretches. At 300
    // both children reach their maximum of 100 and the 100 left over goes to the one with a unit,
    // making it 200.
    a->stretchWidth = 0;
    b->stretchWidth = share.secondStretches ? 1 : 0;
    Add(g, a);
    Add(g, b);
    OrvexEngine_GUILayoutGroup_CalcWidth(g, nullptr);
    OrvexEngine_GUILayoutGroup_SetHorizontal(g, 0, share.width, nullptr);
    EXPECT_EQ(a->rect.m_Width, share.first);
    EXPECT_EQ(b->rect.m_Width, share.second);
    EXPECT_EQ(b->rect.m_XMin, share.first);
  }
  // An empty padded group is its padding wide and keeps its stretch units.
  LayoutStyleObject* sided = NewStyle();
  OrvexEngine_RectOffset_set_left(OrvexEngine_GUIStyle_get_padding(sided, nullptr), 6, nullptr);
  OrvexEngine_RectOffset_set_right(OrvexEngine_GUIStyle_get_padding(sided, nullptr), 4, nullptr);
  LayoutGroupObject* empty = NewGroup(true, sided);
  // Set by hand after the style, so that finding 7 again below shows that the width pass of an
  // empty group leaves it alone.
  empty->stretchWidth = 7;
  OrvexEngine_GUILayoutGroup_CalcWidth(empty, nullptr);
  EXPECT_EQ(empty->minWidth, 10);
  EXPECT_EQ(empty->maxWidth, 10);
  EXPECT_EQ(empty->stretchWidth, 7);
}

// A group with a height option and no style pads its children in the width pass; with a width option
// it pads in the height pass. Without either, the margins go out as the group's own.
TEST_F(GUILayoutEntryTest, TheWidthPassReadsTheHeightFlagAndTheHeightPassTheWidthFlag) {
  // The flags work crosswise. With a height option the width pass pads, 4 + 50 + 4 = 58, and the
  // left margin handed out is 0, while the height stays 20 with a top margin of 4. A width option
  // does the same to the height, 28. The limit of 500 is far above the content, so the flag is
  // what changes the result.
  LayoutStyleObject* button = NewStyle(4);
  struct Row {
    const char* name;
    int32_t optionKind;  // -1: none
    float minWidth, minHeight;
    int32_t marginLeft, marginTop;
  };
  const Row rows[] = {
      {"no option", -1, 50, 20, 4, 4},
      {"a height option", 5, 58, 20, 0, 4},
      {"a width option", 3, 50, 28, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LayoutGroupObject* g =
        NewGroup(false, nullptr, row.optionKind < 0 ? nullptr : LayoutOptions({LayoutOption(row.optionKind, LayoutBoxFloat(500))}));
    Add(g, NewEntry(50, 50, 20, 20, button));
    OrvexEngine_GUILayoutGroup_CalcWidth(g, nullptr);
    // The widths have to be handed out before heights are measured, because an entry's height may
    // depend on the width it was given.
    OrvexEngine_GUILayoutGroup_SetHorizontal(g, 0, g->maxWidth, nullptr);
    OrvexEngine_GUILayoutGroup_CalcHeight(g, nullptr);
    EXPECT_EQ(g->minWidth, row.minWidth);
    EXPECT_EQ(g->minHeight, row.minHeight);
    EXPECT_EQ(OrvexEngine_RectOffset_get_left(Margin(g), nullptr), row.marginLeft);
    EXPECT_EQ(OrvexEngine_RectOffset_get_top(Margin(g), nullptr), row.marginTop);
  }
}

TEST_F(GUILayoutEntryTest, AScrollGroupAsksForLittleAndDecidesItsBars) {
  auto* scroller = reinterpret_cast<LayoutScrollObject*>(travik_object_new(LayoutClass("GUIScrollGroup")));
  OrvexEngine_GUIScrollGroup_ctor(scroller, nullptr);
  records.KeepTree(scroller);
  EXPECT_TRUE(scroller->allowHorizontalScroll);
  EXPECT_TRUE(scroller->allowVerticalScroll);
  LayoutStyleObject* bar = NewStyle();
  // One style serves as both bars, so it needs a height for the horizontal one and a width for the
  // vertical one.
  OrvexEngine_GUIStyle_set_fixedHeight(bar, 15, nullptr);
  OrvexEngine_GUIStyle_set_fixedWidth(bar, 15, nullptr);
  scroller->horizontalScrollbar = scroller->verticalScrollbar = bar;
  Add(scroller, NewEntry(400, 400, 50, 50, nullptr));
  OrvexEngine_GUIScrollGroup_CalcWidth(scroller, nullptr);
  // The group asks its parent for 32 at most, as it can scroll, and remembers the content's real
  // need of 400 in calcMinWidth for the moment its width is known.
  EXPECT_EQ(scroller->minWidth, 32);
  EXPECT_EQ(scroller->calcMinWidth, 400);
  // The room of 300 is less than the needed 400, so the horizontal bar comes on. The content still
  // gets its 400, while the group's own rectangle stays 300 wide. This has to come before the
  // height pass, which adds the bar's height once the bar is needed.
  OrvexEngine_GUIScrollGroup_SetHorizontal(scroller, 0, 300, nullptr);
  EXPECT_TRUE(scroller->needsHorizontalScrollbar);
  EXPECT_EQ(scroller->clientWidth, 400);
  EXPECT_EQ(scroller->rect.m_Width, 300);
  OrvexEngine_GUIScrollGroup_CalcHeight(scroller, nullptr);
  EXPECT_EQ(scroller->minHeight, 32) << "50 plus the bar's 15, asked for at most 32";
  EXPECT_EQ(scroller->calcMinHeight, 50);
  // A minimum width option is kept.
  auto* wide = reinterpret_cast<LayoutScrollObject*>(travik_object_new(LayoutClass("GUIScrollGroup")));
  OrvexEngine_GUIScrollGroup_ctor(wide, nullptr);
  records.KeepTree(wide);
  OrvexEngine_GUILayoutGroup_ApplyOptions(wide, LayoutOptions({LayoutOption(2, LayoutBoxFloat(120))}), nullptr);
  Add(wide, NewEntry(400, 400, 50, 50, nullptr));
  OrvexEngine_GUIScrollGroup_CalcWidth(wide, nullptr);
  EXPECT_EQ(wide->minWidth, 120);
}

// --- The two passes ---

TEST_F(GUILayoutTest, LayoutRecordsUsedAddsNothingAndRepaintHandsTheRectanglesBack) {
  SetUpBehaviour();
  std::vector<std::string> seen;
  size_t entriesAfterUsed = 0;
  Frame([&](bool layoutEvent) {
    OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
    LayoutStyleObject* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    seen.push_back(LayoutRectText(OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 70, 30, none, nullptr, nullptr)));
    // On the repaint the first call already took the one recorded entry, so another would raise.
    if (!layoutEvent) return;
    // A used event in the middle of the frame adds nothing and answers the placeholder.
    OrvexEngine_Event_set_type(current, 12, nullptr);
    seen.push_back(LayoutRectText(OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 5, 5, none, nullptr, nullptr)));
    entriesAfterUsed = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(Current()->topLevel->entries)->_size;
    // The type is put back so that the rest of the pass, with the layout at its end, still sees a
    // layout event.
    OrvexEngine_Event_set_type(current, 8, nullptr);
  });
  const std::vector<std::string> expected = {"0 0 1 1", "0 0 1 1", "0 0 70 30"};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(entriesAfterUsed, 1u);
}

TEST_F(GUILayoutTest, OneCallTooManyOnRepaintRaisesTheArgumentExceptionWithCursorCountAndEventType) {
  SetUpBehaviour();
  std::string raised, mismatch;
  Frame([&](bool layoutEvent) {
    LayoutStyleObject* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    // Runs on both events: the layout event records the tree's single entry and the repaint takes
    // it, which leaves the cursor at 1 of 1.
    OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 70, 30, none, nullptr, nullptr);
    if (layoutEvent) return;
    raised = bridge_test::RaisedWithMessage(
        [&] { OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 70, 30, none, nullptr, nullptr); });
    // Expecting a group where the tree holds a plain entry.
    OrvexEngine_GUILayoutGroup_ResetCursor(Current()->topLevel, nullptr);
    mismatch = bridge_test::RaisedWithMessage([&] {
      OrvexEngine_GUILayoutUtility_BeginLayoutGroup(nullptr, none, nullptr, LayoutTypeOf("GUILayoutGroup"), nullptr);
    });
  });
  EXPECT_EQ(raised.rfind("System.ArgumentException: ", 0), 0u) << raised;
  // The space after the number keeps "entry 10" and the like from matching.
  EXPECT_NE(raised.find("entry 1 "), std::string::npos) << raised;
  EXPECT_NE(raised.find("of 1 entries"), std::string::npos) << raised;
  EXPECT_NE(raised.find("Repaint"), std::string::npos) << raised;
  EXPECT_EQ(mismatch.rfind("System.ArgumentException: ", 0), 0u) << mismatch;
  EXPECT_NE(mismatch.find("Repaint"), std::string::npos) << mismatch;
  // A class that is not a layout group is refused.
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] {
              OrvexEngine_GUILayoutUtility_CreateLayoutGroup(nullptr, LayoutTypeOf("GUIStyle"), nullptr);
            }).rfind("System.ArgumentException", 0),
            0u);
}

// On 1136 x 640 pixels at 2 pixels per point a stretching root is at most 568 x 320 points.
TEST_F(GUILayoutTest, TheRootIsAtMostTheScreenInPoints) {
  // The fixture's 800 x 600 screen is taken down before the new one is set. TearDown removes the
  // new one in its turn.
  SetScreenManager(nullptr);
  SetScreenManager(new LayoutScreen(1136, 640));
  SetUpBehaviour();
  OrvexEngine_Rect_t root{};
  Frame(
      [&](bool layoutEvent) {
        LayoutStyleObject* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
        OrvexEngine_GUILayoutUtility_GetRect_Size(
            nullptr, 100, 100, none, LayoutOptions({LayoutOption(6, LayoutBoxInt(1)), LayoutOption(7, LayoutBoxInt(1)),
                                                   LayoutOption(3, LayoutBoxFloat(5000)), LayoutOption(5, LayoutBoxFloat(5000))}),
            nullptr);
        // The root gets its size at the end of the layout event, after this callback has returned,
        // so it is read on the repaint.
        if (!layoutEvent) root = Current()->topLevel->rect;
      },
      2);
  EXPECT_EQ(LayoutRectText(root), "0 0 568 320");
  // The editor-window form gives the root the whole screen whatever its content's maximum.
  OrvexEngine_Rect_t editorRoot{};
  // Written out instead of going through Frame, because this form of the layout has to be called
  // inside the event. The callback sets the scale and begins the cache itself.
  gui_test::g_OnGUI[0] = [&](int) {
    OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
    const bool layoutEvent = OrvexEngine_Event_get_type(current, nullptr) == 8;
    GetCurrentGUIState().pixelsPerPoint = 2;
    OrvexEngine_GUILayoutUtility_Begin(nullptr, kLayoutTestInstance, nullptr);
    OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 10, 10, OrvexEngine_GUIStyle_get_none(nullptr, nullptr), nullptr, nullptr);
    if (layoutEvent) {
      OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow(nullptr, nullptr);
      // Read at once, since the pass lays out the same tree in the ordinary way when the event
      // ends.
      editorRoot = Current()->topLevel->rect;
    }
    records.KeepCache(Current());
  };
  GUIRepaintHook(0);
  EXPECT_EQ(LayoutRectText(editorRoot), "0 0 568 320");
}

// An area whose minimum and maximum are its size gets exactly that size at its own corner.
TEST_F(GUILayoutTest, AnAreaGetsExactlyItsSize) {
  SetUpBehaviour();
  OrvexEngine_Rect_t area{}, inside{};
  Frame([&](bool layoutEvent) {
    LayoutStyleObject* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    LayoutGroupObject* g = OrvexEngine_GUILayoutUtility_BeginLayoutArea(nullptr, none, LayoutTypeOf("GUILayoutGroup"), nullptr);
    // The area is described on the layout event alone; on the repaint the same group comes back
    // with its result. The rectangle gives just the corner, and the size comes from the equal
    // minimum and maximum. With resetCoords the children count from the area's corner, so the
    // child reads 0 0 and not 30 40.
    if (layoutEvent) {
      g->resetCoords = true;
      g->rect = OrvexEngine_Rect_t{30, 40, 0, 0};
      g->minWidth = g->maxWidth = 123;
      g->minHeight = g->maxHeight = 77;
    }
    const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 20, 10, none, nullptr, nullptr);
    OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
    if (!layoutEvent) {
      area = g->rect;
      inside = r;
    }
  });
  EXPECT_EQ(LayoutRectText(area), "30 40 123 77");
  EXPECT_EQ(LayoutRectText(inside), "0 0 123 10") << "a stretching child spans the area, placed from 0";
}

// A layout window narrower than its content is widened to the content's minimum, and the native window is
// moved and resized to the result.
TEST_F(GUILayoutTest, ALayoutWindowIsFittedAndTheNativeWindowMovedToIt) {
  SetUpBehaviour();
  OrvexEngine_Rect_t fitted{};
  Rectf native;
  Frame([&](bool layoutEvent) {
    if (!layoutEvent) return;
    GUIState& state = GetCurrentGUIState();
    // The list below lives on this callback's stack, so the old one must be back in the state
    // before the callback returns.
    GUIWindowList* saved = state.windows;
    GUIWindowList list;
    auto* window = new GUIWindow;
    window->id = 5;
    window->rect = Rectf(200, 100, 40, 30);
    list.windows.push_back(window);
    state.windows = &list;
    LayoutStyleObject* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    OrvexEngine_GUILayoutUtility_BeginWindow(nullptr, 5, none, nullptr, nullptr);
    // Marks the root as a window's, so that the layout fits it to the native window with its ID
    // instead of to the screen.
    Current()->topLevel->isWindow = true;
    OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 90, 20, none, nullptr, nullptr);
    // The window's rectangle of 40 x 30 meets content of 90 x 20. The width rises to the minimum
    // of 90 and the height drops to the maximum of 20, while the corner stays at 200, 100.
    OrvexEngine_GUILayoutUtility_Layout(nullptr, nullptr);
    fitted = Current()->topLevel->rect;
    native = window->rect;
    EXPECT_TRUE(window->moved);
    state.windows = saved;
    // BeginWindow left the window's cache in use. Beginning the behaviour again keeps the layout
    // at the event's end off the tree just checked.
    OrvexEngine_GUILayoutUtility_Begin(nullptr, kLayoutTestInstance, nullptr);
  });
  EXPECT_EQ(LayoutRectText(fitted), "200 100 90 20") << "the height clamped to the content's, which does not stretch";
  EXPECT_EQ(native, Rectf(200, 100, 90, 20));
}

TEST_F(GUILayoutTest, TheCursorFlashSpeedFallsBackToThePlatformsWhenNegative) {
  auto* settings = reinterpret_cast<OrvexEngine_GUISettings_o*>(travik_object_new(LayoutClass("GUISettings")));
  OrvexEngine_GUISettings_ctor(settings, nullptr);
  EXPECT_EQ(OrvexEngine_GUISettings_get_cursorFlashSpeed(settings, nullptr), 2.0f);
  // Zero is a setting of its own and comes back as it is. The platform's speed stands in for
  // negative values, as after the constructor.
  settings->m_CursorFlashSpeed = 0;
  EXPECT_EQ(OrvexEngine_GUISettings_get_cursorFlashSpeed(settings, nullptr), 0.0f);
  const OrvexEngine_Color_t selection = OrvexEngine_GUISettings_get_selectionColor(settings, nullptr);
  EXPECT_EQ(selection.r, 0.5f);
  EXPECT_EQ(selection.b, 1.0f);
  EXPECT_EQ(OrvexEngine_GUISettings_get_cursorColor(settings, nullptr).g, 1.0f);
  EXPECT_TRUE(OrvexEngine_GUISettings_get_doubleClickSelectsWord(settings, nullptr));
}

// After the layout event, a repaint of the same calls allocates nothing.
TEST_F(GUILayoutTest, EventsAfterTheLayoutEventAllocateNothing) {
  SetUpBehaviour();
  // The tree uses no options and no styles of its own, so the run makes no managed options or
  // styles and what is counted is the layout calls' own.
  LayoutTreeRun run("g 1 0 0 3 e 10 10 0 0 g 0 0 0 2 e 5 5 0 0 s 3 3 0 e 20 20 0 0", records);
  uint64_t before = 0, after = 0;
  // Both counts are overwritten in each frame, so the comparison is about the third. The first two
  // take up what is allocated once on first use.
  for (int frame = 0; frame < 3; ++frame) {
    Frame([&](bool layoutEvent) {
      if (!layoutEvent) before = travik_gc_get_allocated_bytes();
      run.Run(layoutEvent);
      if (!layoutEvent) after = travik_gc_get_allocated_bytes();
    });
  }
  EXPECT_EQ(after, before);
}

// Content whose height follows its width gets a word-wrapping entry, measured in the passes at the width
// the width pass gave it; heights fixed by options stay through every height pass.
TEST_F(GUILayoutEntryTest, WordWrappedContentIsMeasuredAtItsWidthAndKeepsForcedHeights) {
  SetUpBehaviour();
  LayoutStyleObject* wrapping = NewStyle(0, 3);
  OrvexEngine_GUIStyle_set_wordWrap(wrapping, true, nullptr);
  LayoutStyleObject* imageOnly = NewStyle();
  OrvexEngine_GUIStyle_set_wordWrap(imageOnly, true, nullptr);
  // An image-only style does not wrap text, so its content gets a plain entry even with word
  // wrapping on.
  OrvexEngine_GUIStyle_set_imagePosition(imageOnly, 2, nullptr);
  auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(LayoutClass("GUIContent")));
  OrvexEngine_GUIContent_ctor_Text(content, travik_string_new("a label that wraps"), nullptr);
  std::vector<std::string> classes;
  std::vector<float> heights;
  float measured = -1;
  std::string outside;
  Frame([&](bool layoutEvent) {
    OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, wrapping, nullptr, nullptr);
    // The second entry has its height fixed at 33 and a minimum width of 140. The sizer has to
    // keep both instead of measuring over them.
    OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, wrapping, LayoutOptions({LayoutOption(1, LayoutBoxFloat(33)), LayoutOption(2, LayoutBoxFloat(140))}), nullptr);
    OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, imageOnly, nullptr, nullptr);
    if (!layoutEvent) return;
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(Current()->topLevel->entries);
    for (int32_t i = 0; i < list->_size; ++i)
      classes.push_back(travik_class_get_name(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]->klass));
    // Laid out by hand inside the event, so that the widths and heights can be read here. The pass
    // does it once more when the event ends.
    OrvexEngine_GUILayoutUtility_Layout(nullptr, nullptr);
    auto* plain = reinterpret_cast<LayoutEntryObject*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[0]);
    auto* forced = reinterpret_cast<LayoutEntryObject*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[1]);
    // Measured apart at the width the entry was given. With no font the text adds nothing, so the
    // padding of 3 above and 3 below makes 6.
    measured = OrvexEngine_GUIStyle_CalcHeight(wrapping, content, plain->rect.m_Width, nullptr);
    heights = {plain->minHeight, plain->maxHeight, forced->minHeight, forced->maxHeight, forced->minWidth};
    // A second height pass starts from the forced heights again.
    OrvexEngine_GUIWordWrapSizer_CalcHeight(reinterpret_cast<OrvexEngine_GUIWordWrapSizer_o*>(forced), nullptr);
    heights.push_back(forced->maxHeight);
  });
  const std::vector<std::string> expectedClasses = {"GUIWordWrapSizer", "GUIWordWrapSizer", "GUILayoutEntry"};
  EXPECT_EQ(classes, expectedClasses);
  // The checks below index the vector, so the test stops here if the layout event never ran.
  ASSERT_EQ(heights.size(), 6u);
  EXPECT_EQ(measured, 6) << "no font here: the padding alone";
  EXPECT_EQ(heights[0], measured);
  EXPECT_EQ(heights[1], measured);
  EXPECT_EQ(heights[2], 33);
  EXPECT_EQ(heights[3], 33);
  EXPECT_EQ(heights[4], 140) << "a width given by options stays";
  EXPECT_EQ(heights[5], 33);
  // Outside a GUI pass the content rectangle is refused.
  outside = bridge_test::RaisedWithMessage([&] { OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, wrapping, nullptr, nullptr); });
  EXPECT_EQ(outside.rfind("System.ArgumentException", 0), 0u) << outside;
}

}  // namespace
