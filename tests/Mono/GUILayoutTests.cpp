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
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Bindings/GUIStyleBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Player/Settings/ScreenManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

using LayoutEntryObject = OrvexEngine_GUILayoutEntry_o;
using LayoutGroupObject = OrvexEngine_GUILayoutGroup_o;
using LayoutScrollObject = OrvexEngine_GUIScrollGroup_o;
using LayoutStyleObject = OrvexEngine_GUIStyle_o;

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
System_Type_o* LayoutTypeOf(const char* name) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(LayoutClass(name))));
}

std::string LayoutRectText(const OrvexEngine_Rect_t& r) {
  char text[128];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
  return text;
}

// The managed objects a test made or reached, held against the collector and their native records freed
// at the end: styles, the groups' own margins, the master event and the none and space styles.
class LayoutRecords {
 public:
  template <class T>
  T* Keep(T* object) {
    if (object != nullptr && m_Seen.insert(reinterpret_cast<TravikObject*>(object)).second)
      m_Handles.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(object), 1));
    return object;
  }
  // Every group of the tree (and its margin), so trees replaced by a later layout event are freed too.
  void KeepTree(OrvexEngine_GUILayoutEntry_o* entry) {
    if (entry == nullptr || !travik_class_is_subclass_of(entry->klass, LayoutClass("GUILayoutGroup"), false)) return;
    auto* group = reinterpret_cast<LayoutGroupObject*>(entry);
    Keep(group);
    Keep(group->m_Margin);
    auto* list = reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(group->entries);
    for (int32_t i = 0; i < list->_size; ++i)
      KeepTree(reinterpret_cast<LayoutEntryObject*>(static_cast<TravikObject**>(TravikArrayElements(list->_items))[i]));
  }
  void KeepCache(OrvexEngine_GUILayoutUtility_LayoutCache_o* cache) {
    if (cache == nullptr) return;
    KeepTree(cache->topLevel);
    KeepTree(cache->windows);
  }
  void Release() {
    TravikClass* eventClass = LayoutClass("Event");
    TravikClass* styleClass = LayoutClass("GUIStyle");
    TravikClass* offsetClass = LayoutClass("RectOffset");
    auto* events = static_cast<OrvexEngine_Event_StaticFields*>(eventClass->staticFields);
    auto* styles = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
    auto* layout = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(LayoutClass("GUILayoutUtility")->staticFields);
    Keep(events->s_MasterEvent);
    Keep(styles->s_None);
    Keep(layout->s_SpaceStyle);
    events->s_MasterEvent = events->s_Current = nullptr;
    styles->s_None = nullptr;
    layout->s_SpaceStyle = nullptr;
    for (uint32_t handle : m_Handles) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == eventClass) {
        OrvexEngine_Event_Cleanup(reinterpret_cast<OrvexEngine_Event_o*>(object), nullptr);
      } else if (object->klass == styleClass) {
        OrvexEngine_GUIStyle_Cleanup(reinterpret_cast<LayoutStyleObject*>(object), nullptr);
      } else if (object->klass == offsetClass) {
        auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(object);
        if (offset->m_SourceStyle == nullptr) OrvexEngine_RectOffset_Cleanup(offset, nullptr);
      }
      travik_gchandle_free(handle);
    }
    m_Handles.clear();
    m_Seen.clear();
  }

 private:
  std::vector<uint32_t> m_Handles;
  std::set<TravikObject*> m_Seen;
};

// Runs the tree of tokens (gui_layout_model.py's format) as layout calls: on the layout event it records
// the tree, on later events it takes the rectangles back, one line per call.
class LayoutTreeRun {
 public:
  LayoutTreeRun(const std::string& tree, LayoutRecords& records) : m_Records(records) {
    std::istringstream in(tree);
    for (std::string token; in >> token;) m_Tokens.push_back(token);
  }

  std::vector<std::string> Run(bool layoutEvent) {
    m_At = 0;
    m_Styles = 0;
    m_Layout = layoutEvent;
    std::vector<std::string> lines;
    while (m_At < m_Tokens.size()) Node(lines);
    return lines;
  }

 private:
  float Number() { return std::stof(m_Tokens[m_At++]); }
  int32_t Integer() { return std::stoi(m_Tokens[m_At++]); }

  LayoutStyleObject* NewStyle() {
    auto* style = reinterpret_cast<LayoutStyleObject*>(travik_object_new(LayoutClass("GUIStyle")));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    return m_Records.Keep(style);
  }

  // Styles are made on the layout event and the same objects used again on later events.
  LayoutStyleObject* Style() {
    if (m_Tokens[m_At] == "0") {
      ++m_At;
      return OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
    }
    ++m_At;
    const size_t index = m_Styles++;
    if (m_Layout && index >= m_StyleObjects.size()) m_StyleObjects.push_back(NewStyle());
    LayoutStyleObject* style = m_StyleObjects.at(index);
    OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(style, nullptr);
    OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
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

  TravikArray* Options() {
    const int32_t count = Integer();
    TravikArray* options = travik_array_new(LayoutClass("GUILayoutOption"), static_cast<uintptr_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const int32_t kind = Integer();
      const float value = Number();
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

  void Node(std::vector<std::string>& lines) {
    const std::string kind = m_Tokens[m_At++];
    if (kind == "e" || kind == "s") {
      const float w = Number(), h = Number();
      LayoutStyleObject* style = kind == "e" ? Style() : OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
      TravikArray* options = Options();
      lines.push_back(LayoutRectText(OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, w, h, style, options, nullptr)));
      return;
    }
    const bool scroll = kind == "c";
    const bool vertical = scroll || m_Tokens[m_At++] == "1";
    LayoutStyleObject* style = Style();
    TravikArray* options = Options();
    LayoutGroupObject* group = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(
        nullptr, style, options, LayoutTypeOf(scroll ? "GUIScrollGroup" : "GUILayoutGroup"), nullptr);
    if (scroll) {
      const bool needsH = Integer() != 0, needsV = Integer() != 0;
      const float barH = Number();
      const int32_t barTop = Integer();
      const float barW = Number();
      const int32_t barLeft = Integer();
      const bool reset = Integer() != 0;
      LayoutStyleObject* hBar = BarStyle(0, barH, 0, barTop);
      LayoutStyleObject* vBar = BarStyle(barW, 0, barLeft, 0);
      if (m_Layout) {
        auto* scroller = reinterpret_cast<LayoutScrollObject*>(group);
        scroller->needsHorizontalScrollbar = needsH;
        scroller->needsVerticalScrollbar = needsV;
        scroller->horizontalScrollbar = hBar;
        scroller->verticalScrollbar = vBar;
        scroller->resetCoords = reset;
      }
    } else if (m_Layout) {
      group->isVertical = vertical;
    }
    lines.push_back(LayoutRectText(group->rect));
    for (int32_t n = Integer(); n > 0; --n) Node(lines);
    OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
  }

  std::vector<std::string> m_Tokens;
  size_t m_At = 0;
  size_t m_Styles = 0;
  bool m_Layout = false;
  std::vector<LayoutStyleObject*> m_StyleObjects;
  LayoutRecords& m_Records;
};

// The model's lines for the tree on a screen of the given size.
std::vector<std::string> ModelRects(int32_t width, int32_t height, float pixelsPerPoint, const std::string& tree) {
  char head[64];
  std::snprintf(head, sizeof head, " %d %d %.9g '", width, height, pixelsPerPoint);
  const std::string line =
      std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/gui_layout_model.py" + head + tree + "'";
  std::vector<std::string> rows;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no model: " << line;
    return rows;
  }
  char text[512];
  while (std::fgets(text, sizeof text, pipe) != nullptr) {
    std::string row(text);
    while (!row.empty() && (row.back() == '\n' || row.back() == '\r')) row.pop_back();
    rows.push_back(row);
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  return rows;
}

constexpr int32_t kLayoutTestInstance = 7100;

// The GUI module started as the engine starts it, a screen of its own, and a behaviour whose GUI callback
// runs what the test sets inside the layout utility's begin and end of a behaviour's pass.
class GUILayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Reset();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new LayoutScreen(800, 600));
  }
  void TearDown() override {
    for (int32_t id : {kLayoutTestInstance, kLayoutTestInstance + 1})
      records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, id, false, nullptr));
    records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, 5, true, nullptr));
    records.Release();
    SetScreenManager(nullptr);
    GetGUIEventManager()->Clear();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
  }

  // One frame (the layout event, then the repaint) of the callback; layout runs at the layout event's end.
  void Frame(const std::function<void(bool layoutEvent)>& calls, float pixelsPerPoint = 1) {
    gui_test::g_OnGUI[0] = [&](int) {
      OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
      const bool layoutEvent = OrvexEngine_Event_get_type(current, nullptr) == 8;
      GetCurrentGUIState().pixelsPerPoint = pixelsPerPoint;
      records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, kLayoutTestInstance, false, nullptr));
      OrvexEngine_GUILayoutUtility_Begin(nullptr, kLayoutTestInstance, nullptr);
      calls(layoutEvent);
      if (layoutEvent) OrvexEngine_GUILayoutUtility_Layout(nullptr, nullptr);
      records.KeepCache(Current());
    };
    GUIRepaintHook(0);
  }

  static OrvexEngine_GUILayoutUtility_LayoutCache_o* Current() {
    auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(LayoutClass("GUILayoutUtility")->staticFields);
    return statics->current;
  }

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
#define LAYOUT_PADDED "1 2 2 2 2 0 0 0 0 0 0 1 0"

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
      {"a scroll view with a minimum width and stretch", "c 0 1 2 90 0 0 12 0 12 0 0 2 e 60 40 " LAYOUT_BUTTON " 0 e 70 40 0 0"},
  };
  for (const LayoutFixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    LayoutTreeRun run(fixture.tree, records);
    std::vector<std::string> repainted;
    Frame([&](bool layoutEvent) {
      const std::vector<std::string> lines = run.Run(layoutEvent);
      if (layoutEvent) return;
      repainted.push_back(LayoutRectText(Current()->topLevel->rect));
      repainted.insert(repainted.end(), lines.begin(), lines.end());
    });
    EXPECT_EQ(repainted, ModelRects(800, 600, 1, fixture.tree));
  }
}

}  // namespace
