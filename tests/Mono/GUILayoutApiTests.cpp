// The layout forms of the controls inside real GUI passes of a behaviour with automatic layout: the option
// factories, spaces and flexible spaces, the boxes of rows and columns, the toolbar's measuring by its
// looks, areas and their clip groups, and repaints that allocate nothing once the layout event has run.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "GUILayoutRecords.h"
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

using Style = OrvexEngine_GUIStyle_o;
using Group = OrvexEngine_GUILayoutGroup_o;
using Entry = OrvexEngine_GUILayoutEntry_o;

constexpr int32_t kApiTestInstance = 7300;
constexpr int32_t kLayoutType = 8, kUsedType = 12;

class ApiScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

TravikClass* ApiClass(const char* name) { return reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", name)); }
TravikString* ApiText(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }

std::string RectText(const OrvexEngine_Rect_t& r) {
  char text[128];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
  return text;
}

OrvexEngine_GUILayoutUtility_LayoutCache_o* CacheInUse() { return gui_test::LayoutCacheInUse(); }
Group* CurrentGroup() { return CacheInUse()->topLevel; }
int32_t OpenGroups() { return System_Collections_Stack_get_Count(CacheInUse()->layoutGroups, nullptr); }
size_t OpenClips() { return GetCurrentGUIState().GetClipState().GetCount(); }
int32_t EventType() { return OrvexEngine_Event_get_type(OrvexEngine_Event_get_current(nullptr, nullptr), nullptr); }

Entry* LastEntry(Group* group) {
  auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(group->entries);
  if (list->_size == 0) return nullptr;
  return reinterpret_cast<Entry*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[list->_size - 1]);
}

// Where the running callback is in its list of control IDs, and how many IDs of the hint it asked for
// between two such places.
size_t IDCursor() { return GetCurrentGUIState().objectState->cursor; }
int32_t HintsBetween(size_t from, size_t to, int32_t hint) {
  int32_t count = 0;
  const auto& ids = GetCurrentGUIState().objectState->ids;
  for (size_t i = from; i < to && i < ids.size(); ++i) count += ids[i].hint == hint ? 1 : 0;
  return count;
}
int32_t GUIHint(int32_t OrvexEngine_GUI_StaticFields::*field) {
  return static_cast<OrvexEngine_GUI_StaticFields*>(ApiClass("GUI")->staticFields)->*field;
}

class GUILayoutApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Reset();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new ApiScreen());
    gui_test::g_BeforeEachCall = [this] { records.KeepCache(CacheInUse()); };
    OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
    records.KeepCache(CacheInUse());
    skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(travik_object_new(ApiClass("GUISkin")));
    OrvexEngine_GUISkin_ctor(skin, nullptr);
    skinHandle = travik_gchandle_new(reinterpret_cast<TravikObject*>(skin), 1);
    for (Style** slot : {&skin->m_label, &skin->m_button, &skin->m_toggle, &skin->m_box, &skin->m_horizontalSlider,
                         &skin->m_horizontalSliderThumb}) {
      records.Keep(*slot);  // made by the skin's style cache in place of the missing one
      *slot = NewStyle();
    }
    GameObject& gameObject = world.Object("FirstGUI");
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.GUI", "FirstGUI"));
    behaviour.SetUseGUILayout(true);
    gameObject.Activate();
  }
  void TearDown() override {
    records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, kApiTestInstance, false, nullptr));
    records.KeepStoredCaches();
    // The skin's built-ins its style cache made for the missing ones, and the shared error style.
    for (Style* style :
         {skin->m_box, skin->m_button, skin->m_toggle, skin->m_label, skin->m_textField, skin->m_textArea, skin->m_window,
          skin->m_horizontalSlider, skin->m_horizontalSliderThumb, skin->m_verticalSlider, skin->m_verticalSliderThumb,
          skin->m_horizontalScrollbar, skin->m_horizontalScrollbarThumb, skin->m_horizontalScrollbarLeftButton,
          skin->m_horizontalScrollbarRightButton, skin->m_verticalScrollbar, skin->m_verticalScrollbarThumb,
          skin->m_verticalScrollbarUpButton, skin->m_verticalScrollbarDownButton, skin->m_ScrollView})
      records.Keep(style);
    auto* skins = static_cast<OrvexEngine_GUISkin_StaticFields*>(ApiClass("GUISkin")->staticFields);
    records.Keep(skins->ms_Error);
    skins->ms_Error = nullptr;
    skins->current = nullptr;
    skins->m_SkinChanged = nullptr;
    records.Release();
    OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(skin), false, nullptr);
    travik_gchandle_free(skinHandle);
    SetScreenManager(nullptr);
    GetGUIEventManager()->Clear();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
  }

  Style* NewStyle(float fixedWidth = 0, float fixedHeight = 0, bool stretchWidth = false) {
    auto* style = reinterpret_cast<Style*>(travik_object_new(ApiClass("GUIStyle")));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    records.Keep(style);
    OrvexEngine_GUIStyle_set_fixedWidth(style, fixedWidth, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(style, fixedHeight, nullptr);
    OrvexEngine_GUIStyle_set_stretchWidth(style, stretchWidth, nullptr);
    return style;
  }
  static void SetMargin(Style* style, int32_t left, int32_t right) {
    OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
    OrvexEngine_RectOffset_set_left(margin, left, nullptr);
    OrvexEngine_RectOffset_set_right(margin, right, nullptr);
  }

  // The callback on the given events, inside the test's own cache with the test's skin in use: a frame
  // is a layout event, laid out at its end, then a repaint; an input event is preceded by its layout event.
  void Events(const std::function<void()>& calls, const std::function<void()>& drive) {
    gui_test::g_OnGUI[0] = [&](int) {
      records.KeepCache(CacheInUse());
      records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, kApiTestInstance, false, nullptr));
      OrvexEngine_GUILayoutUtility_Begin(nullptr, kApiTestInstance, nullptr);
      OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
      calls();
      records.KeepCache(CacheInUse());
    };
    drive();
    gui_test::g_OnGUI[0] = nullptr;
  }
  void Frame(const std::function<void()>& calls) { Events(calls, [] { GUIRepaintHook(0); }); }
  void MouseDown(const std::function<void()>& calls, float x, float y) {
    Events(calls, [&] {
      InputEvent event(0);
      event.type = kInputEventMouseDown;
      event.mousePosition = Vector2f(x, y);
      event.clickCount = 1;
      GetGUIEventManager()->Clear();
      GetGUIEventManager()->QueueEvent(event);
      GUIInputEventsHook();
      GetGUIEventManager()->Clear();
    });
  }

  TravikArray* Options(std::initializer_list<OrvexEngine_GUILayoutOption_o*> options) {
    TravikArray* array = travik_array_new(ApiClass("GUILayoutOption"), options.size());
    size_t i = 0;
    for (auto* option : options) static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(array))[i++] = option;
    return array;
  }
  OrvexEngine_GUIContent_o* NewContent() {
    auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(ApiClass("GUIContent")));
    OrvexEngine_GUIContent_ctor(content, nullptr);
    return content;
  }
  // The shared temporary content's first use runs the class's initialiser, which makes the none content.
  static OrvexEngine_GUIContent_o* NoContent() {
    OrvexEngine_GUIContent_Temp(nullptr, ApiText(""), nullptr);
    return static_cast<OrvexEngine_GUIContent_StaticFields*>(ApiClass("GUIContent")->staticFields)->none;
  }

  bridge_test::ScriptWorld world;
  gui_test::LayoutRecords records;
  OrvexEngine_GUISkin_o* skin = nullptr;
  uint32_t skinHandle = 0;
};

// Each factory makes a new option of its kind with the value boxed as the layout reads it.
TEST_F(GUILayoutApiTest, OptionFactoriesBoxTheirKindsValue) {
  TravikClass* floatClass = reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Single"));
  TravikClass* intClass = reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Int32"));
  struct Row {
    const char* name;
    std::function<OrvexEngine_GUILayoutOption_o*()> make;
    int32_t kind;
    bool boxedInt;
    float value;
  };
  const Row rows[] = {
      {"Width", [] { return OrvexEngine_GUILayout_Width(nullptr, 100, nullptr); }, 0, false, 100},
      {"Height", [] { return OrvexEngine_GUILayout_Height(nullptr, 12.5f, nullptr); }, 1, false, 12.5f},
      {"MinWidth", [] { return OrvexEngine_GUILayout_MinWidth(nullptr, -3, nullptr); }, 2, false, -3},
      {"ExpandWidth false", [] { return OrvexEngine_GUILayout_ExpandWidth(nullptr, false, nullptr); }, 6, true, 0},
      {"ExpandWidth true", [] { return OrvexEngine_GUILayout_ExpandWidth(nullptr, true, nullptr); }, 6, true, 1},
      {"ExpandHeight true", [] { return OrvexEngine_GUILayout_ExpandHeight(nullptr, true, nullptr); }, 7, true, 1},
      {"ExpandHeight false", [] { return OrvexEngine_GUILayout_ExpandHeight(nullptr, false, nullptr); }, 7, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUILayoutOption_o* option = row.make();
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->kind, row.kind);
    ASSERT_NE(option->value, nullptr);
    ASSERT_EQ(option->value->klass, row.boxedInt ? intClass : floatClass);
    if (row.boxedInt)
      EXPECT_EQ(*static_cast<int32_t*>(travik_object_unbox(option->value)), static_cast<int32_t>(row.value));
    else
      EXPECT_EQ(*static_cast<float*>(travik_object_unbox(option->value)), row.value);
    EXPECT_NE(row.make(), option) << "every call makes a new option";
  }
}

// A space is an entry of its size along the group and none across it, and takes no stretch; outside a
// GUI callback it is refused.
TEST_F(GUILayoutApiTest, ASpaceTakesItsPixelsAlongItsGroupAndNoStretch) {
  struct Recorded {
    float minWidth, maxWidth, minHeight, maxHeight;
    int32_t stretchWidth, stretchHeight;
    std::string rect;
  };
  for (const bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "in a column" : "in a row");
    Recorded seen{};
    Frame([&] {
      if (vertical)
        OrvexEngine_GUILayout_BeginVertical_Options(nullptr, nullptr, nullptr);
      else
        OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, nullptr, nullptr);
      OrvexEngine_GUILayout_Space(nullptr, 10, nullptr);
      Entry* e = LastEntry(CurrentGroup());
      if (EventType() == kLayoutType)
        seen = {e->minWidth, e->maxWidth, e->minHeight, e->maxHeight, e->stretchWidth, e->stretchHeight, ""};
      else
        seen.rect = RectText(e->rect);
      if (vertical)
        OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
      else
        OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
    });
    const float along = 10, across = 0;
    EXPECT_EQ(seen.minWidth, vertical ? across : along);
    EXPECT_EQ(seen.maxWidth, vertical ? across : along);
    EXPECT_EQ(seen.minHeight, vertical ? along : across);
    EXPECT_EQ(seen.maxHeight, vertical ? along : across);
    EXPECT_EQ(seen.stretchWidth, 0);
    EXPECT_EQ(seen.stretchHeight, 0);
    EXPECT_EQ(seen.rect, vertical ? "0 0 0 10" : "0 0 10 0");
  }
}

// Outside a GUI callback the layout calls are refused with the GUI pass's argument error and leave the
// layout's stacks as they were.
TEST_F(GUILayoutApiTest, LayoutCallsOutsideAGUICallbackAreRefused) {
  struct Row {
    const char* name;
    std::function<void()> call;
  };
  const Row rows[] = {
      {"Space", [] { OrvexEngine_GUILayout_Space(nullptr, 10, nullptr); }},
      {"FlexibleSpace", [] { OrvexEngine_GUILayout_FlexibleSpace(nullptr, nullptr); }},
      {"Label", [] { OrvexEngine_GUILayout_Label_Text(nullptr, ApiText("Ag"), nullptr, nullptr); }},
      {"BeginArea", [] { OrvexEngine_GUILayout_BeginArea_Rect(nullptr, OrvexEngine_Rect_t{0, 0, 10, 10}, nullptr); }},
      {"EndArea", [] { OrvexEngine_GUILayout_EndArea(nullptr, nullptr); }},
  };
  const int32_t groups = OpenGroups();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string raised = bridge_test::RaisedWithMessage(row.call);
    EXPECT_EQ(raised.rfind("System.ArgumentException: GUI functions can be called only", 0), 0u)
        << raised;
    EXPECT_EQ(OpenGroups(), groups);
  }
}

// A flexible space between two boxes that do not stretch takes all the extra width of its row, putting
// the boxes at its two edges; in a column it takes the extra height.
TEST_F(GUILayoutApiTest, AFlexibleSpacePushesItsNeighboursToTheGroupsEdges) {
  Style* fixed = NewStyle(40, 20);
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "in a column" : "in a row");
    Entry *a = nullptr, *s = nullptr, *b = nullptr;
    int32_t stretch = -1;
    Frame([&] {
      TravikArray* size = EventType() == kLayoutType
                              ? Options({vertical ? OrvexEngine_GUILayout_Height(nullptr, 300, nullptr)
                                                  : OrvexEngine_GUILayout_Width(nullptr, 300, nullptr)})
                              : nullptr;
      if (vertical)
        OrvexEngine_GUILayout_BeginVertical_Options(nullptr, size, nullptr);
      else
        OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, size, nullptr);
      // The entries are recorded on the layout event; the repaint places them.
      const bool layout = EventType() == kLayoutType;
      OrvexEngine_GUILayout_Box(nullptr, NoContent(), fixed, nullptr, nullptr);
      if (layout) a = LastEntry(CurrentGroup());
      OrvexEngine_GUILayout_FlexibleSpace(nullptr, nullptr);
      if (layout) s = LastEntry(CurrentGroup());
      OrvexEngine_GUILayout_Box(nullptr, NoContent(), fixed, nullptr, nullptr);
      if (layout) b = LastEntry(CurrentGroup());
      if (layout) stretch = vertical ? s->stretchHeight : s->stretchWidth;
      OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
    });
    ASSERT_TRUE(a != nullptr && s != nullptr && b != nullptr);
    const std::string first = RectText(a->rect), space = RectText(s->rect), second = RectText(b->rect);
    EXPECT_EQ(stretch, 10000);
    EXPECT_EQ(first, "0 0 40 20");
    EXPECT_EQ(space, vertical ? "0 20 0 260" : "40 0 220 0");
    EXPECT_EQ(second, vertical ? "0 280 40 20" : "260 0 40 20");
  }
}

// A row draws its box for a style or a content of its own, a column for a style only; the box is the
// style's drawing at the group's rectangle, asked for as a box control.
TEST_F(GUILayoutApiTest, RowsAreBoxedForAStyleOrContentColumnsForAStyleOnly) {
  Style* own = NewStyle();
  OrvexEngine_GUIContent_o* content = NewContent();
  records.Keep(content);
  struct Row {
    bool vertical, ownContent, ownStyle, boxed;
  };
  const Row rows[] = {
      {false, false, false, false}, {false, true, false, true}, {false, false, true, true}, {false, true, true, true},
      {true, false, false, false},  {true, true, false, false}, {true, false, true, true},  {true, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.vertical ? "column" : "row") + (row.ownContent ? " with content" : "") +
                 (row.ownStyle ? " with style" : ""));
    int32_t boxes = -1;
    Frame([&] {
      OrvexEngine_GUIContent_o* c = row.ownContent ? content : NoContent();
      Style* s = row.ownStyle ? own : OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
      // Read in the pass: the GUI class's initialiser has run by now.
      const int32_t boxHint = GUIHint(&OrvexEngine_GUI_StaticFields::s_BoxHash);
      const size_t before = IDCursor();
      if (row.vertical)
        OrvexEngine_GUILayout_BeginVertical(nullptr, c, s, nullptr, nullptr);
      else
        OrvexEngine_GUILayout_BeginHorizontal(nullptr, c, s, nullptr, nullptr);
      if (EventType() != kLayoutType) boxes = HintsBetween(before, IDCursor(), boxHint);
      OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
    });
    EXPECT_EQ(boxes, row.boxed ? 1 : 0);
  }
}

// A toolbar is as wide as its widest button times the count plus its outer margins and the collapsed
// margins between neighbours, each button measured in the look its place gives it.
TEST_F(GUILayoutApiTest, AToolbarIsMeasuredByItsFirstMiddleAndLastLooks) {
  // Looks of different sizes, so that the measured size shows which look measured which button.
  auto look = [&](const char* name, float fixedWidth, float fixedHeight, int32_t left, int32_t right) {
    Style* style = NewStyle(fixedWidth, fixedHeight);
    OrvexEngine_GUIStyle_set_name(style, ApiText(name), nullptr);
    SetMargin(style, left, right);
    return style;
  };
  Style* tab = look("tab", 30, 11, 3, 5);
  TravikArray* custom = travik_array_new(ApiClass("GUIStyle"), 3);
  static_cast<Style**>(TravikArrayElements(custom))[0] = look("tableft", 20, 12, 7, 2);
  static_cast<Style**>(TravikArrayElements(custom))[1] = look("tabmid", 50, 13, 4, 6);
  static_cast<Style**>(TravikArrayElements(custom))[2] = look("tabright", 25, 14, 9, 1);
  OrvexEngine_GUISkin_set_customStyles(skin, custom, nullptr);
  struct Row {
    int32_t count;
    float width, height;
  };
  const Row rows[] = {
      // One button in the style itself: 30 plus its margins 3 and 5.
      {1, 30 + 3 + 5, 11},
      // Two: the first in the middle look, the second in the last; margins 7 (first's left), max(6, 9), 1.
      {2, 2 * 50 + 7 + 9 + 1, 14},
      // Three: first, middle, last; 7, max(2, 4), max(6, 9), 1.
      {3, 3 * 50 + 7 + 4 + 9 + 1, 14},
      // Four: the first two in the first look; 7, max(2, 4) twice, max(6, 9), 1.
      {4, 4 * 50 + 7 + 4 + 4 + 9 + 1, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.count) + " buttons");
    TravikArray* contents = travik_array_new(ApiClass("GUIContent"), row.count);
    for (int32_t i = 0; i < row.count; ++i) static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(contents))[i] = NewContent();
    records.Keep(contents);
    float width = -1, height = -1;
    int32_t selected = -1;
    Frame([&] {
      selected = OrvexEngine_GUILayout_Toolbar(nullptr, 0, contents, tab, nullptr, nullptr);
      Entry* e = LastEntry(CurrentGroup());
      if (EventType() == kLayoutType) {
        width = e->minWidth;
        height = e->minHeight;
      }
    });
    EXPECT_EQ(width, row.width);
    EXPECT_EQ(height, row.height);
    EXPECT_EQ(selected, 0);
  }
}

// An area is a free group of exactly its size at its own corner, its children placed from 0, 0 inside the
// clip group it opens; its end closes both.
TEST_F(GUILayoutApiTest, AnAreaPlacesItsChildrenFromItsCornerInsideItsClipGroup) {
  Style* fixed = NewStyle(0, 10, true);
  std::string area, child;
  size_t clipsBefore = 0, clipsInside = 0, clipsAfter = 0;
  int32_t groupsBefore = 0, groupsAfter = 0;
  Frame([&] {
    clipsBefore = OpenClips();
    groupsBefore = OpenGroups();
    OrvexEngine_GUILayout_BeginArea_Rect(nullptr, OrvexEngine_Rect_t{30, 40, 123, 77}, nullptr);
    Group* g = CurrentGroup();
    clipsInside = OpenClips();
    OrvexEngine_GUILayout_Box(nullptr, NoContent(), fixed, nullptr, nullptr);
    Entry* e = LastEntry(g);
    OrvexEngine_GUILayout_EndArea(nullptr, nullptr);
    clipsAfter = OpenClips();
    groupsAfter = OpenGroups();
    if (EventType() != kLayoutType) {
      area = RectText(g->rect);
      child = RectText(e->rect);
    }
  });
  EXPECT_EQ(area, "30 40 123 77");
  EXPECT_EQ(child, "0 0 123 10") << "a stretching child spans the area, placed from its corner";
  EXPECT_EQ(clipsInside, clipsBefore + 1);
  EXPECT_EQ(clipsAfter, clipsBefore);
  EXPECT_EQ(groupsAfter, groupsBefore);
}

// On a used event the area's begin still opens its group and its clip, so its end must close them: the
// stacks are as deep after the area as before it, and the next area on the same event opens at the
// callback's own group again.
TEST_F(GUILayoutApiTest, AnAreaEndedOnAUsedEventLeavesBothStacksBalanced) {
  size_t clipsBefore = 0, clipsAfter = 0;
  int32_t groupsBefore = 0, groupsAfter = 0;
  Group* rootBefore = nullptr;
  Group* rootAfter = nullptr;
  int32_t type = -1;
  MouseDown(
      [&] {
        if (EventType() != kLayoutType) OrvexEngine_Event_Use(OrvexEngine_Event_get_current(nullptr, nullptr), nullptr);
        clipsBefore = OpenClips();
        groupsBefore = OpenGroups();
        rootBefore = CurrentGroup();
        for (int i = 0; i < 2; ++i) {
          OrvexEngine_GUILayout_BeginArea_Rect(nullptr, OrvexEngine_Rect_t{10, 10, 50, 50}, nullptr);
          OrvexEngine_GUILayout_EndArea(nullptr, nullptr);
        }
        clipsAfter = OpenClips();
        groupsAfter = OpenGroups();
        rootAfter = CurrentGroup();
        type = EventType();
      },
      20, 20);
  ASSERT_EQ(type, kUsedType);
  EXPECT_EQ(groupsAfter, groupsBefore);
  EXPECT_EQ(clipsAfter, clipsBefore);
  EXPECT_EQ(rootAfter, rootBefore);
}

// Once the layout event recorded them, a repaint of fifty layout controls, groups, spaces and an area
// takes nothing from the managed heap.
TEST_F(GUILayoutApiTest, ARepaintOfFiftyLayoutControlsAllocatesNothingAfterWarmUp) {
  OrvexEngine_GUIContent_o* content = NewContent();
  records.Keep(content);
  Style* boxStyle = NewStyle(0, 0, true);
  TravikString* caption = ApiText("caption");
  uint32_t keep = travik_gchandle_new(reinterpret_cast<TravikObject*>(caption), 1);
  uint64_t before = 0, after = 0;
  int32_t controls = 0;
  bool value = false;
  float slider = 0.5f;
  auto calls = [&] {
    const bool repaint = EventType() != kLayoutType;
    if (repaint) before = travik_gc_get_allocated_bytes();
    controls = 0;
    OrvexEngine_GUILayout_BeginArea_Rect(nullptr, OrvexEngine_Rect_t{0, 0, 400, 600}, nullptr);
    for (int row = 0; row < 5; ++row) {
      OrvexEngine_GUILayout_BeginHorizontal_Options(nullptr, nullptr, nullptr);
      OrvexEngine_GUILayout_Label_Text(nullptr, caption, nullptr, nullptr);
      OrvexEngine_GUILayout_Label_Content(nullptr, content, nullptr, nullptr);
      OrvexEngine_GUILayout_Space(nullptr, 4, nullptr);
      value = OrvexEngine_GUILayout_Toggle_Text(nullptr, value, caption, nullptr, nullptr);
      OrvexEngine_GUILayout_FlexibleSpace(nullptr, nullptr);
      OrvexEngine_GUILayout_BeginVertical_Style(nullptr, boxStyle, nullptr, nullptr);
      OrvexEngine_GUILayout_Button_Text(nullptr, caption, nullptr, nullptr);
      OrvexEngine_GUILayout_Button_Content(nullptr, content, nullptr, nullptr);
      OrvexEngine_GUILayout_EndVertical(nullptr, nullptr);
      slider = OrvexEngine_GUILayout_HorizontalSlider(nullptr, slider, 0, 1, nullptr, nullptr);
      OrvexEngine_GUILayout_Box(nullptr, content, boxStyle, nullptr, nullptr);
      OrvexEngine_GUILayout_EndHorizontal(nullptr, nullptr);
      controls += 10;
    }
    OrvexEngine_GUILayout_EndArea(nullptr, nullptr);
    if (repaint) after = travik_gc_get_allocated_bytes();
  };
  for (int frame = 0; frame < 3; ++frame) Frame(calls);
  EXPECT_EQ(controls, 50);
  EXPECT_EQ(after, before);
  travik_gchandle_free(keep);
}

}  // namespace
