// Groups, scroll views, windows and text fields over real GUI passes: each queued event runs the
// behaviour's OnGUI once, the controls answer to it, and the tests read what they did to the clip stack,
// the control IDs, the scroll state, the skin in use and the edited text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "GUILayoutRecords.h"
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ScriptComponentSupport.h"
#include "Text/DynamicFontFixture.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

using Rect = OrvexEngine_Rect_t;
using Vector2 = OrvexEngine_Vector2_t;

constexpr int32_t kGroupPassive = 2;
constexpr int32_t kGroupLayoutType = 8, kGroupRepaintType = 7, kGroupUsedType = 12;

TravikClass* GroupClass(const char* name) { return reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", name)); }
TravikString* GroupText(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }
std::string GroupString(TravikString* text) {
  if (text == nullptr) return "<null>";
  return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str();
}
std::string RaisedName(const std::function<void()>& call) {
  const std::string text = bridge_test::RaisedWithMessage(call);
  return text.substr(0, text.find(':'));
}
OrvexEngine_Event_o* Current() { return OrvexEngine_Event_get_current(nullptr, nullptr); }
Vector2 Unclipped(float x, float y) { return OrvexEngine_GUIClip_Unclip(nullptr, Vector2{x, y}, nullptr); }
std::string PointText(Vector2 v) { return std::to_string(static_cast<int>(v.x)) + " " + std::to_string(static_cast<int>(v.y)); }

class GroupScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

// The GUI module over the dynamic font's world: a behaviour whose OnGUI runs the test's function once per
// event, styles and skins made by the test and freed with it.
class GUIGroupsTest : public text_test::DynamicFontTest {
 protected:
  void SetUp() override {
    DynamicFontTest::SetUp();
    gui_test::Reset();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new GroupScreen);
    gui_test::g_BeforeEachCall = [this] { records.KeepCache(gui_test::LayoutCacheInUse()); };
    OrvexEngine_GUILayoutUtility_get_spaceStyle(nullptr, nullptr);
    records.KeepCache(gui_test::LayoutCacheInUse());
    skin = NewSkin("groups");
  }
  void TearDown() override {
    GetGUIEventManager()->Clear();
    // Control IDs start again with the next test's module: its controls must not find this test's state,
    // whose styles are freed here.
    TravikClass* stateClass = GroupClass("GUIStateObjects");
    travik::vm::Runtime::RunStaticConstructor(stateClass);
    System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(
        reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(
            static_cast<OrvexEngine_GUIStateObjects_StaticFields*>(stateClass->staticFields)->s_StateCache),
        nullptr);
    static_cast<OrvexEngine_GUI_StaticFields*>(GroupClass("GUI")->staticFields)->s_HotTextField = -1;
    records.KeepCache(OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, kWindowID, true, nullptr));
    records.KeepStoredCaches();
    ReleaseStyles();
    records.Release();
    SetScreenManager(nullptr);
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
    DynamicFontTest::TearDown();
  }
  void ReleaseStyles() {
    TravikClass* styleClass = GroupClass("GUIStyle");
    TravikClass* skinClass = GroupClass("GUISkin");
    auto* skins = static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields);
    std::vector<OrvexEngine_GUIStyle_o*> styles;
    if (skins->ms_Error != nullptr) styles.push_back(skins->ms_Error);
    skins->ms_Error = nullptr;
    skins->current = nullptr;
    skins->m_SkinChanged = nullptr;
    for (uint32_t handle : pinned) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == styleClass) styles.push_back(reinterpret_cast<OrvexEngine_GUIStyle_o*>(object));
      if (object->klass == skinClass) {
        auto* s = reinterpret_cast<OrvexEngine_GUISkin_o*>(object);
        for (OrvexEngine_GUIStyle_o* style :
             {s->m_box, s->m_button, s->m_toggle, s->m_label, s->m_textField, s->m_textArea, s->m_window, s->m_horizontalSlider,
              s->m_horizontalSliderThumb, s->m_verticalSlider, s->m_verticalSliderThumb, s->m_horizontalScrollbar,
              s->m_horizontalScrollbarThumb, s->m_horizontalScrollbarLeftButton, s->m_horizontalScrollbarRightButton,
              s->m_verticalScrollbar, s->m_verticalScrollbarThumb, s->m_verticalScrollbarUpButton, s->m_verticalScrollbarDownButton,
              s->m_ScrollView})
          if (style != nullptr) styles.push_back(style);
      }
    }
    for (OrvexEngine_GUIStyle_o* style : styles) OrvexEngine_GUIStyle_Cleanup(style, nullptr);
    for (uint32_t handle : pinned) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == skinClass) OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), false, nullptr);
    }
    for (uint32_t handle : pinned) travik_gchandle_free(handle);
    pinned.clear();
  }
  template <typename T>
  T* Pin(T* object) {
    pinned.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(object), 1));
    return object;
  }
  OrvexEngine_GUIStyle_o* MadeStyle() {
    auto* style = Pin(reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(GroupClass("GUIStyle"))));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    return style;
  }
  OrvexEngine_GUIStyle_o* FontStyle() {
    OrvexEngine_GUIStyle_o* style = MadeStyle();
    OrvexEngine_GUIStyle_set_font(style, reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font)), nullptr);
    return style;
  }
  OrvexEngine_GUISkin_o* NewSkin(const char* name) {
    auto* made = Pin(reinterpret_cast<OrvexEngine_GUISkin_o*>(travik_object_new(GroupClass("GUISkin"))));
    OrvexEngine_GUISkin_ctor(made, nullptr);
    OrvexEngine_Object_set_name(made, GroupText(name), nullptr);
    return made;
  }
  OrvexEngine_GUIContent_o* Content(const char* text) {
    auto* content = Pin(reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(GroupClass("GUIContent"))));
    OrvexEngine_GUIContent_ctor_Text(content, GroupText(text), nullptr);
    return content;
  }
  static OrvexEngine_GUIContent_o* NoContent() {
    TravikClass* contentClass = GroupClass("GUIContent");
    travik::vm::Runtime::RunStaticConstructor(contentClass);
    return static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields)->none;
  }
  static OrvexEngine_GUIStyle_o* NoStyle() { return OrvexEngine_GUIStyle_get_none(nullptr, nullptr); }

  // Runs the body once per event, the skin of the fixture in use: the queued events, and a repaint for
  // every repaint entry. The body gets the event's index.
  void Run(const std::vector<InputEvent>& events, const std::function<void(size_t)>& body) {
    size_t index = 0;
    gui_test::g_OnGUI[0] = [&](int) {
      OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
      body(index);
    };
    if (behaviour == nullptr) {
      GameObject& gameObject = world.Object("FirstGUI");
      behaviour = &world.Attach(gameObject, world.Script("Bridge.GUI", "FirstGUI"));
      behaviour->SetUseGUILayout(layoutOn);
      gameObject.Activate();
    }
    GUIEventManager& queue = *GetGUIEventManager();
    for (index = 0; index < events.size(); ++index) {
      queue.Clear();
      if (events[index].type == kInputEventRepaint) {
        GUIRepaintHook(0);
        continue;
      }
      queue.QueueEvent(events[index]);
      GUIInputEventsHook();
    }
    queue.Clear();
    gui_test::g_OnGUI[0] = nullptr;
  }
  static InputEvent Mouse(uint64_t type, float x, float y, int32_t clicks = 1) {
    InputEvent event(0);
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.pressure = 1;
    event.clickCount = clicks;
    return event;
  }
  static InputEvent Repaint() { return Mouse(kInputEventRepaint, 0, 0); }
  static InputEvent Wheel(float x, float y, float dx, float dy) {
    InputEvent event = Mouse(kInputEventScrollWheel, x, y);
    event.delta = Vector2f(dx, dy);
    return event;
  }
  static InputEvent Key(uint16_t character, uint16_t keyCode = 0, int32_t modifiers = 0) {
    InputEvent event(0);
    event.type = kInputEventKeyDown;
    event.character = character;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    return event;
  }

  static constexpr int32_t kWindowID = 5;
  // Whether the behaviour runs with automatic layout: then each repaint is a layout pass and a repaint.
  bool layoutOn = false;
  bridge_test::ScriptWorld world;
  MonoBehaviour* behaviour = nullptr;
  gui_test::LayoutRecords records;
  std::vector<uint32_t> pinned;
  OrvexEngine_GUISkin_o* skin = nullptr;
};

// A group moves what it holds to its corner until it ends; only a group that shows something takes the
// pointer from what lies under it.
TEST_F(GUIGroupsTest, AGroupMovesWhatItHoldsAndOnlyAShownOneTakesThePointer) {
  struct Row {
    const char* name;
    bool withContent, withStyle;
    bool takesPointer;
  };
  const Row rows[] = {{"nothing shown", false, false, false}, {"a content", true, false, true}, {"a style", false, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIContent_o* content = row.withContent ? Content("group") : NoContent();
    OrvexEngine_GUIStyle_o* style = row.withStyle ? MadeStyle() : NoStyle();
    bool used = true;
    std::string inside, after;
    Run({Mouse(kInputEventMouseDown, 15, 25)}, [&](size_t) {
      OrvexEngine_GUI_BeginGroup(nullptr, Rect{10, 20, 100, 50}, content, style, nullptr);
      used = OrvexEngine_GUIUtility_get_mouseUsed(nullptr, nullptr);
      inside = PointText(Unclipped(0, 0));
      OrvexEngine_GUI_EndGroup(nullptr, nullptr);
      after = PointText(Unclipped(0, 0));
    });
    EXPECT_EQ(used, row.takesPointer);
    EXPECT_EQ(inside, "10 20");
    EXPECT_EQ(after, "0 0");
  }
}

// The scroll view takes its own ID and its two bars' three each on every event, shown or not, so the ID of
// the control after it is the same on the layout event and on the events that show bars.
TEST_F(GUIGroupsTest, AScrollViewTakesItsBarsIDsWhetherOrNotTheyShow) {
  OrvexEngine_GUIStyle_o* bar = MadeStyle();
  OrvexEngine_GUIStyle_set_fixedHeight(bar, 12, nullptr);
  OrvexEngine_GUIStyle_set_fixedWidth(bar, 12, nullptr);
  struct Row {
    const char* name;
    float viewWidth, viewHeight;
    bool alwaysHorizontal, alwaysVertical, barStyles;
  };
  const Row rows[] = {
      {"content fits, no bars", 50, 40, false, false, true},
      {"both bars needed", 300, 300, false, false, true},
      {"bars always shown", 50, 40, true, true, true},
      {"bars without looks", 300, 300, false, false, false},
  };
  LogCapture log;  // a bar's missing parts are warned about
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* barStyle = row.barStyles ? bar : NoStyle();
    std::vector<int32_t> before, after;
    Run({Repaint(), Repaint(), Mouse(kInputEventMouseDown, 500, 500)}, [&](size_t index) {
      // The first pass stands for the frame's layout event.
      if (index == 0) OrvexEngine_Event_set_type(Current(), kGroupLayoutType, nullptr);
      before.push_back(OrvexEngine_GUIUtility_GetControlID(nullptr, 4242, kGroupPassive, nullptr));
      OrvexEngine_GUI_BeginScrollView(nullptr, Rect{0, 0, 100, 80}, Vector2{0, 0}, Rect{0, 0, row.viewWidth, row.viewHeight},
                                      row.alwaysHorizontal, row.alwaysVertical, barStyle, barStyle, NoStyle(), nullptr);
      OrvexEngine_GUI_EndScrollView(nullptr, true, nullptr);
      after.push_back(OrvexEngine_GUIUtility_GetControlID(nullptr, 4243, kGroupPassive, nullptr));
    });
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0] - before[0], 8) << "the view's own ID and six for its bars";
    EXPECT_EQ(after[1], after[0]);
    EXPECT_EQ(after[2], after[0]);
  }
}

// The content moves by the scroll offset, rounded half to even; without bars the offset keeps within the
// content, and a view whose bars have looks but need none goes back to the start.
TEST_F(GUIGroupsTest, TheOffsetIsRoundedHalfToEvenAndKeptWithinTheContent) {
  OrvexEngine_GUIStyle_o* bar = MadeStyle();
  struct Row {
    const char* name;
    Rect view;
    Vector2 scroll;
    bool barStyles;
    const char* returned;
    const char* corner;  // where the content's (0, 0) lands on the screen
  };
  const Row rows[] = {
      {"halves to even", {0, 0, 300, 200}, {2.5f, 3.5f}, false, "2.5 3.5", "8 16"},
      {"past the end", {0, 0, 300, 200}, {250, -5}, false, "200 0", "-190 20"},
      {"a view placed off the origin", {-5, 4, 300, 200}, {10, 10}, false, "10 10", "5 6"},
      {"fits, bars with looks", {0, 0, 50, 40}, {7, 9}, true, "0 0", "10 20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* barStyle = row.barStyles ? bar : NoStyle();
    Vector2 returned{};
    Vector2 corner{};
    Run({Repaint()}, [&](size_t) {
      returned = OrvexEngine_GUI_BeginScrollView(nullptr, Rect{10, 20, 100, 50}, row.scroll, row.view, false, false, barStyle, barStyle,
                                                 NoStyle(), nullptr);
      corner = Unclipped(0, 0);
      OrvexEngine_GUI_EndScrollView(nullptr, false, nullptr);
    });
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", returned.x, returned.y);
    EXPECT_EQ(std::string(text), row.returned);
    std::snprintf(text, sizeof text, "%g %g", corner.x, corner.y);
    EXPECT_EQ(std::string(text), row.corner);
  }
}

// The wheel over a view scrolls by 20 per step within the content, uses the event, and the view shows it
// from its next begin on; the begin of the wheel's own event still answers the caller's position.
TEST_F(GUIGroupsTest, TheWheelScrollsAViewFromItsNextBegin) {
  struct Row {
    const char* name;
    Vector2 at, delta;
    bool handle;
    const char* next;
    bool used;
  };
  const Row rows[] = {
      {"down two steps", {50, 40}, {0, 2}, true, "0 40", true},
      {"right and past the end", {50, 40}, {30, 1}, true, "200 20", true},
      {"left of the start", {50, 40}, {-3, 0}, true, "0 0", true},
      {"outside the view", {150, 40}, {0, 2}, true, "0 0", false},
      {"the wheel not handled", {50, 40}, {0, 2}, false, "0 0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> answers;
    bool used = false;
    Run({Wheel(row.at.x, row.at.y, row.delta.x, row.delta.y), Repaint()}, [&](size_t index) {
      const Vector2 shown = OrvexEngine_GUI_BeginScrollView(nullptr, Rect{0, 0, 100, 80}, Vector2{0, 0}, Rect{0, 0, 300, 280}, false,
                                                            false, NoStyle(), NoStyle(), NoStyle(), nullptr);
      answers.push_back(PointText(shown));
      OrvexEngine_GUI_EndScrollView(nullptr, row.handle, nullptr);
      if (index == 0) used = OrvexEngine_Event_get_type(Current(), nullptr) == kGroupUsedType;
    });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], "0 0");
    EXPECT_EQ(answers[1], row.next);
    EXPECT_EQ(used, row.used);
  }
}

// One end too many fails on the scroll-view stack before the clip stack loses the group around it.
TEST_F(GUIGroupsTest, EndingOneScrollViewTooManyFailsBeforeAnyClipIsPopped) {
  std::string raised, inside;
  Run({Repaint()}, [&](size_t) {
    OrvexEngine_GUI_BeginGroup(nullptr, Rect{10, 20, 100, 50}, NoContent(), NoStyle(), nullptr);
    raised = RaisedName([] { OrvexEngine_GUI_EndScrollView(nullptr, true, nullptr); });
    inside = PointText(Unclipped(0, 0));
    OrvexEngine_GUI_EndGroup(nullptr, nullptr);
  });
  EXPECT_EQ(raised, "System.InvalidOperationException");
  EXPECT_EQ(inside, "10 20");
}

// A window function made over the test scripts' window method, which runs gui_test::g_Window.
OrvexEngine_GUI_WindowFunction_o* TestWindowFunction() {
  auto typeOf = [](TravikClass* klass) { return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass))); };
  // The delegate's class is the window entry point's first parameter.
  auto* entry = reinterpret_cast<const MethodInfo*>(bridge_test::Method("OrvexEngine", "GUI", "CallWindowDelegate", 7));
  TravikClass* functionClass = travik_class_from_type(travik_method_get_param(entry, 0));
  auto* scripts = reinterpret_cast<TravikClass*>(bridge_test::Class("Bridge.GUI", "FirstGUI"));
  TravikArray* parameters = travik_array_new(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Type")), 1);
  static_cast<System_Type_o**>(TravikArrayElements(parameters))[0] =
      typeOf(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Int32")));
  System_Reflection_MethodInfo_o* method =
      System_Type_GetMethod(typeOf(scripts), GroupText("DrawWindow"), 8 | 16, nullptr, parameters, nullptr, nullptr);
  return reinterpret_cast<OrvexEngine_GUI_WindowFunction_o*>(
      System_Delegate_CreateDelegate(nullptr, typeOf(functionClass), nullptr, method, true, nullptr));
}

// The window's pass runs its function with the window's skin in use, inside a root group that a forced
// rectangle fixes to its size on the layout event; the skin in use comes back after.
TEST_F(GUIGroupsTest, AWindowRunsInItsSkinAndAForcedRectangleFixesItsRoot) {
  OrvexEngine_GUISkin_o* windowSkin = NewSkin("window");
  OrvexEngine_GUI_WindowFunction_o* function = Pin(TestWindowFunction());
  ASSERT_NE(function, nullptr);
  struct Row {
    const char* name;
    int32_t forced;
    const char* root;  // min and max width, min and max height of the root on the layout event
  };
  const Row rows[] = {{"forced", 1, "120 120 80 80"}, {"not forced", 0, "0 0 0 0"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string root;
    OrvexEngine_GUISkin_o* inWindow = nullptr;
    OrvexEngine_GUISkin_o* afterwards = nullptr;
    gui_test::g_Window = [&](int id) {
      EXPECT_EQ(id, kWindowID);
      inWindow = OrvexEngine_GUI_get_skin(nullptr, nullptr);
      OrvexEngine_GUILayoutGroup_o* group = gui_test::LayoutCacheInUse()->topLevel;
      char text[64];
      std::snprintf(text, sizeof text, "%g %g %g %g", group->minWidth, group->maxWidth, group->minHeight, group->maxHeight);
      root = text;
    };
    Run({Repaint()}, [&](size_t) {
      OrvexEngine_Event_set_type(Current(), kGroupLayoutType, nullptr);
      OrvexEngine_GUI_CallWindowDelegate(nullptr, function, kWindowID, windowSkin, row.forced, 120, 80, NoStyle(), nullptr);
      afterwards = OrvexEngine_GUI_get_skin(nullptr, nullptr);
      OrvexEngine_Event_set_type(Current(), kGroupRepaintType, nullptr);
    });
    gui_test::g_Window = nullptr;
    EXPECT_EQ(root, row.root);
    EXPECT_EQ(inWindow, windowSkin);
    EXPECT_EQ(afterwards, skin);
  }
}

// A window function that throws leaves the window's skin in use: the pass's end deals with the error.
TEST_F(GUIGroupsTest, AThrowingWindowFunctionLeavesTheWindowsSkinInUse) {
  OrvexEngine_GUISkin_o* windowSkin = NewSkin("window");
  OrvexEngine_GUI_WindowFunction_o* function = Pin(TestWindowFunction());
  gui_test::g_Window = [](int) { travik::vm::Exception::RaiseArgumentException(nullptr, "window function failed"); };
  std::string raised;
  OrvexEngine_GUISkin_o* afterwards = nullptr;
  Run({Repaint()}, [&](size_t) {
    OrvexEngine_Event_set_type(Current(), kGroupLayoutType, nullptr);
    raised = RaisedName([&] {
      OrvexEngine_GUI_CallWindowDelegate(nullptr, function, kWindowID, windowSkin, 0, 0, 0, NoStyle(), nullptr);
    });
    afterwards = OrvexEngine_GUI_get_skin(nullptr, nullptr);
    OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
    OrvexEngine_Event_set_type(Current(), kGroupRepaintType, nullptr);
  });
  gui_test::g_Window = nullptr;
  EXPECT_EQ(raised, "System.ArgumentException");
  EXPECT_EQ(afterwards, windowSkin);
}

// The mask stands for a password on the events that show or press it; the others see the password.
TEST_F(GUIGroupsTest, APasswordShowsItsMaskOnlyOnRepaintAndPress) {
  std::vector<std::string> shown;
  Run({Mouse(kInputEventMouseDown, 5, 5), Mouse(kInputEventMouseUp, 5, 5), Key('a'), Repaint(), Wheel(5, 5, 0, 1)}, [&](size_t) {
    shown.push_back(GroupString(OrvexEngine_GUI_PasswordFieldGetStrToShow(nullptr, GroupText("pw12"), u'*', nullptr)));
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"****", "pw12", "pw12", "****", "pw12"}));
}

// Text fields driven by keys and the pointer (the path of players without an on-screen keyboard), in the
// fixture's font.
class GUITextFieldTest : public GUIGroupsTest {
 protected:
  // An input manager for what the input method composes and for the flag of a field taking keys.
  void SetUp() override {
    GUIGroupsTest::SetUp();
    ASSERT_EQ(GetInputManagerPtr(), nullptr);
    input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, input);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(input);
    GUIGroupsTest::TearDown();
  }
  InputManager* input = nullptr;
  static constexpr Rect kField{10, 10, 300, 60};
  // Runs the field over the events, its content carried from event to event as a script would.
  std::string Field(const std::vector<InputEvent>& events, const char* start, bool multiline, int32_t maxLength = -1,
                    std::vector<std::string>* seen = nullptr) {
    OrvexEngine_GUIContent_o* content = Content(start);
    if (style == nullptr) style = FontStyle();
    Run(events, [&](size_t) {
      id = OrvexEngine_GUIUtility_GetControlID(nullptr, hint, 1, nullptr);
      OrvexEngine_GUI_DoTextFieldWith(nullptr, kField, id, content, multiline, maxLength, style, nullptr, 0, false, nullptr);
      if (seen != nullptr) seen->push_back(GroupString(OrvexEngine_GUIContent_get_text(content, nullptr)));
    });
    return GroupString(OrvexEngine_GUIContent_get_text(content, nullptr));
  }
  OrvexEngine_TextEditor_o* Editor() {
    auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(GroupClass("TextEditor"))));
    return reinterpret_cast<OrvexEngine_TextEditor_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, type, id, nullptr));
  }
  // A press just right of the character at the index.
  InputEvent PressAt(int32_t index, int32_t clicks = 1) {
    Vector2 at{};
    Run({Repaint()}, [&](size_t) {
      at = OrvexEngine_GUIStyle_GetCursorPixelPosition(style, kField, Content(text.c_str()), index, nullptr);
    });
    return Mouse(kInputEventMouseDown, at.x + 1, at.y + 2, clicks);
  }
  OrvexEngine_GUIStyle_o* style = nullptr;
  int32_t id = 0;
  // The fields of a test's rows differ by their ID hint, so that each row edits a field of its own.
  int32_t hint = 1000;
  std::string text;
};

// The maximum length cuts the text before the field sees it, on every event.
TEST_F(GUITextFieldTest, TheMaximumLengthCutsTheTextFirst) {
  std::vector<std::string> seen;
  EXPECT_EQ(Field({Repaint(), Mouse(kInputEventMouseDown, 500, 500)}, "abcdef", false, 3, &seen), "abc");
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "abc"}));
  EXPECT_EQ(GroupString(OrvexEngine_TextEditor_get_text(Editor(), nullptr)), "abc");
}

// With the field focused and the cursor at the end: which key presses reach the text.
TEST_F(GUITextFieldTest, OnlyCharactersTheFieldTakesReachTheText) {
  struct Row {
    const char* name;
    bool multiline;
    InputEvent key;
    const char* text;
    bool changed;
  };
  const Row rows[] = {
      {"a letter", false, Key('x'), "abx", true},
      {"a tab character", false, Key('\t'), "ab", false},
      {"the tab key", true, Key(0, 9), "ab", false},
      {"a line feed on one line", false, Key('\n'), "ab", false},
      {"a line feed with alt", false, Key('\n', 0, kInputEventAlt), "ab\n", true},
      {"a line feed on many lines", true, Key('\n'), "ab\n", true},
      {"a character the font lacks (a dynamic font has all from the space on)", false, Key(0x07), "ab", false},
      {"a character the dynamic font has", false, Key(0x4E00), "ab\u4e00", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    id = 0;
    text = "ab";
    bool changed = false;
    int32_t keyboard = -1;
    bool fieldInput = false;
    std::string result;
    OrvexEngine_GUIContent_o* content = Content("ab");
    if (style == nullptr) style = FontStyle();
    const InputEvent press = PressAt(2);
    ++hint;
    Run({press, Mouse(kInputEventMouseUp, press.mousePosition.x, press.mousePosition.y), row.key}, [&](size_t index) {
      const int32_t field = OrvexEngine_GUIUtility_GetControlID(nullptr, hint, 1, nullptr);
      id = field;
      OrvexEngine_GUI_set_changed(nullptr, false, nullptr);
      OrvexEngine_GUI_DoTextFieldWith(nullptr, kField, field, content, row.multiline, -1, style, nullptr, 0, false, nullptr);
      if (index == 2) {
        changed = OrvexEngine_GUI_get_changed(nullptr, nullptr);
        keyboard = OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr);
        fieldInput = input->textFieldInput;
      }
    });
    result = GroupString(OrvexEngine_GUIContent_get_text(content, nullptr));
    EXPECT_EQ(result, row.text);
    EXPECT_EQ(changed, row.changed);
    EXPECT_EQ(keyboard, id) << "the press gave the field the keyboard";
    EXPECT_TRUE(fieldInput) << "a focused field takes the keyboard's input";
  }
}

// A double click selects the word under it, a triple click the paragraph; with the skin's settings off a
// double click only places the cursor.
TEST_F(GUITextFieldTest, ADoubleClickSelectsAWordAndATripleClickAParagraph) {
  struct Row {
    const char* name;
    int32_t clicks;
    bool wordSetting;
    const char* selected;
  };
  const Row rows[] = {
      {"double", 2, true, "two"},
      {"triple", 3, true, "one two three\n"},
      {"double with the setting off", 2, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    text = "one two three\nfour five";
    OrvexEngine_GUISettings_o* settings = OrvexEngine_GUISkin_get_settings(skin, nullptr);
    settings->m_DoubleClickSelectsWord = row.wordSetting;
    settings->m_TripleClickSelectsLine = true;
    if (style == nullptr) style = FontStyle();
    const InputEvent press = PressAt(5, row.clicks);
    ++hint;
    Field({press, Mouse(kInputEventMouseUp, press.mousePosition.x, press.mousePosition.y)}, text.c_str(), true);
    EXPECT_EQ(GroupString(OrvexEngine_TextEditor_get_SelectedText(Editor(), nullptr)), row.selected);
  }
}

}  // namespace

namespace {

// The on-screen keyboard the tests stand in for: what it was opened with, and what the player typed.
struct FakeKeyboard {
  std::string openedWith, typed;
  bool secure = false, multiline = false, done = false;
  int opened = 0;
};
FakeKeyboard& Keyboard() {
  static FakeKeyboard keyboard;
  return keyboard;
}

class GUITouchFieldTest : public GUITextFieldTest {
 protected:
  void SetUp() override {
    GUITextFieldTest::SetUp();
    Keyboard() = FakeKeyboard{};
    OnScreenKeyboardPlatform platform;
    platform.create = [](int, bool, bool multiline, bool secure, bool, const char* text, const char*) {
      Keyboard().openedWith = text;
      Keyboard().secure = secure;
      Keyboard().multiline = multiline;
      ++Keyboard().opened;
    };
    platform.getText = [] { return Keyboard().typed; };
    platform.isDone = [] { return Keyboard().done; };
    platform.isActive = [] { return !Keyboard().done; };
    SetOnScreenKeyboardPlatform(platform);
  }
  void TearDown() override {
    // The keyboards' records go with their finalizers, which no collection runs in a test.
    for (uint32_t handle : keyboards) {
      OrvexEngine_TouchScreenKeyboard_Destroy(reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(travik_gchandle_get_target(handle)),
                                              nullptr);
      travik_gchandle_free(handle);
    }
    SetOnScreenKeyboardPlatform({});
    GUITextFieldTest::TearDown();
  }
  // Keeps the keyboard the field's editor holds, to free its record at the end.
  void NoteKeyboard(int32_t field) {
    OrvexEngine_TouchScreenKeyboard_o* keyboard = EditorOf(field)->keyboardOnScreen;
    if (keyboard == nullptr) return;
    for (uint32_t handle : keyboards)
      if (travik_gchandle_get_target(handle) == reinterpret_cast<TravikObject*>(keyboard)) return;
    keyboards.push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(keyboard), 1));
  }
  std::vector<uint32_t> keyboards;
  OrvexEngine_TextEditor_o* EditorOf(int32_t field) {
    auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(GroupClass("TextEditor"))));
    return reinterpret_cast<OrvexEngine_TextEditor_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, type, field, nullptr));
  }
};

// A press opens the keyboard on the field's text and gives the field the keyboard; repaints copy what is
// typed, cut to the maximum, until the keyboard is done; a press on another field takes the keyboard over.
TEST_F(GUITouchFieldTest, APressedFieldOwnsTheKeyboardAndCopiesItsTextOnRepaint) {
  if (style == nullptr) style = FontStyle();
  OrvexEngine_GUIContent_o* first = Content("start");
  OrvexEngine_GUIContent_o* second = Content("other");
  const Rect firstRect{10, 10, 200, 30}, secondRect{10, 60, 200, 30};
  int32_t ids[2] = {0, 0};
  bool used = false, changed = false;
  std::vector<std::string> shown;
  int32_t keyboardControl = 0, hot = 0;
  Run({Mouse(kInputEventMouseDown, 20, 20), Repaint(), Repaint(), Repaint(), Mouse(kInputEventMouseDown, 20, 70)}, [&](size_t index) {
    if (index == 1) Keyboard().typed = "typed too long";
    if (index == 3) Keyboard().done = true;
    OrvexEngine_GUI_set_changed(nullptr, false, nullptr);
    ids[0] = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 1, nullptr);
    OrvexEngine_GUI_DoTextFieldWith(nullptr, firstRect, ids[0], first, false, 5, style, nullptr, 0, true, nullptr);
    NoteKeyboard(ids[0]);
    if (index == 0) used = OrvexEngine_Event_get_type(Current(), nullptr) == kGroupUsedType;
    if (index == 3) changed = OrvexEngine_GUI_get_changed(nullptr, nullptr);
    shown.push_back(GroupString(OrvexEngine_GUIContent_get_text(first, nullptr)));
    ids[1] = OrvexEngine_GUIUtility_GetControlID(nullptr, 78, 1, nullptr);
    OrvexEngine_GUI_DoTextFieldWith(nullptr, secondRect, ids[1], second, true, -1, style, GroupText("secret"), u'*', true, nullptr);
    NoteKeyboard(ids[1]);
    if (index == 0) {
      keyboardControl = OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr);
      hot = OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr);
    }
  });
  EXPECT_TRUE(used);
  EXPECT_EQ(keyboardControl, ids[0]);
  EXPECT_EQ(hot, ids[0]);
  EXPECT_EQ(Keyboard().opened, 2);
  // The second field opened on its secret, on many lines, secure.
  EXPECT_EQ(Keyboard().openedWith, "secret");
  EXPECT_TRUE(Keyboard().secure);
  EXPECT_TRUE(Keyboard().multiline);
  EXPECT_EQ(shown, (std::vector<std::string>{"start", "typed", "typed", "typed", "typed"}));
  EXPECT_TRUE(changed) << "the keyboard finished";
  EXPECT_EQ(EditorOf(ids[0])->keyboardOnScreen, nullptr) << "done, and then taken over";
  EXPECT_NE(EditorOf(ids[1])->keyboardOnScreen, nullptr);
  EXPECT_EQ(static_cast<OrvexEngine_GUI_StaticFields*>(GroupClass("GUI")->staticFields)->s_HotTextField, ids[1]);
}

// A secret field draws its mask on a repaint but gives back the keyboard's text.
TEST_F(GUITouchFieldTest, ASecretFieldKeepsItsTextBehindTheMask) {
  if (style == nullptr) style = FontStyle();
  OrvexEngine_GUIContent_o* content = Content("");
  Keyboard().typed = "pw12";
  std::vector<std::string> after;
  Run({Mouse(kInputEventMouseDown, 20, 20), Repaint()}, [&](size_t) {
    const int32_t field = OrvexEngine_GUIUtility_GetControlID(nullptr, 79, 1, nullptr);
    OrvexEngine_GUI_DoTextFieldWith(nullptr, Rect{10, 10, 200, 30}, field, content, false, -1, style, GroupText(""), u'*', true, nullptr);
    NoteKeyboard(field);
    after.push_back(GroupString(OrvexEngine_GUIContent_get_text(content, nullptr)));
  });
  EXPECT_EQ(after, (std::vector<std::string>{"", "pw12"}));
}

}  // namespace

namespace {

// The automatic-layout forms, in frames of a layout pass and a repaint.
class GUILayoutFieldsTest : public GUITextFieldTest {
 protected:
  void SetUp() override {
    GUITextFieldTest::SetUp();
    layoutOn = true;
  }
  TravikArray* Options(std::vector<std::pair<int32_t, float>> options) {
    TravikClass* optionClass = GroupClass("GUILayoutOption");
    TravikArray* array = Pin(travik_array_new(optionClass, static_cast<int32_t>(options.size())));
    for (size_t i = 0; i < options.size(); ++i) {
      auto* option = reinterpret_cast<OrvexEngine_GUILayoutOption_o*>(travik_object_new(optionClass));
      float value = options[i].second;
      OrvexEngine_GUILayoutOption_ctor(option, options[i].first, travik_value_box(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Single")), &value), nullptr);
      static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(array))[i] = option;
    }
    return array;
  }
  static bool IsLayout() { return OrvexEngine_Event_get_type(Current(), nullptr) == kGroupLayoutType; }
};

// A field holding the keyboard is measured with what the input method composes, but edits and answers
// its text without it.
TEST_F(GUILayoutFieldsTest, AFocusedFieldIsMeasuredWithTheComposedText) {
  style = FontStyle();
  OrvexEngine_GUIStyle_set_stretchWidth(style, false, nullptr);
  Pin(skin->m_textField);  // the skin's own, freed with the test's styles
  skin->m_textField = style;
  input->compositionString = "xyz";
  int32_t before = 0;
  std::vector<float> widths;
  std::vector<std::string> answers;
  Run({Repaint(), Repaint()}, [&](size_t index) {
    if (index == 1) OrvexEngine_GUIUtility_set_keyboardControl(nullptr, before + 1, nullptr);
    before = OrvexEngine_GUIUtility_GetControlID(nullptr, 55, kGroupPassive, nullptr);
    answers.push_back(GroupString(OrvexEngine_GUILayout_TextField(nullptr, GroupText("ab"), nullptr, nullptr)));
    // The field's editor keeps the rectangle the field was given.
    id = before + 1;
    if (!IsLayout()) widths.push_back(Editor()->m_Position.m_Width);
  });
  input->compositionString = "";
  const float plain = OrvexEngine_GUIStyle_CalcSize(style, Content("ab"), nullptr).x;
  const float composed = OrvexEngine_GUIStyle_CalcSize(style, Content("abxyz"), nullptr).x;
  ASSERT_LT(plain, composed);
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_EQ(widths[0], plain);
  EXPECT_EQ(widths[1], composed);
  for (const std::string& answer : answers) EXPECT_EQ(answer, "ab");
}

// Always showing the vertical bar takes its width and left margin from the content's width, whatever
// the content asks; the options come after the view's own settings.
TEST_F(GUILayoutFieldsTest, AnAlwaysShownVerticalBarTakesItsRoomFromTheContent) {
  OrvexEngine_GUIStyle_o* vertical = MadeStyle();
  OrvexEngine_GUIStyle_set_fixedWidth(vertical, 15, nullptr);
  OrvexEngine_RectOffset_set_left(OrvexEngine_GUIStyle_get_margin(vertical, nullptr), 3, nullptr);
  OrvexEngine_GUIStyle_o* filler = MadeStyle();
  OrvexEngine_GUIStyle_set_stretchWidth(filler, true, nullptr);
  TravikArray* options = Options({{0, 200}, {1, 100}});
  struct Row {
    const char* name;
    bool alwaysVertical;
    float contentWidth;
  };
  const Row rows[] = {{"bar always shown", true, 182}, {"no bar needed", false, 200}};
  LogCapture log;  // the bar's missing parts are warned about
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    float width = -1;
    Run({Repaint()}, [&](size_t) {
      OrvexEngine_GUILayout_BeginScrollView(nullptr, Vector2{0, 0}, false, row.alwaysVertical, NoStyle(), vertical, NoStyle(), options,
                                            nullptr);
      const Rect r = OrvexEngine_GUILayoutUtility_GetRect_Size(nullptr, 10, 10, filler, nullptr, nullptr);
      OrvexEngine_GUILayout_EndScrollView(nullptr, true, nullptr);
      if (!IsLayout()) {
        width = r.m_Width;
        auto* statics = static_cast<OrvexEngine_GUI_StaticFields*>(GroupClass("GUI")->staticFields);
        EXPECT_EQ(System_Collections_Stack_get_Count(statics->s_ScrollViewStates, nullptr), 0);
      }
    });
    EXPECT_EQ(width, row.contentWidth);
  }
}

// A layout window's root takes the window's rectangle, its ID and its style on the layout event, and the
// script's function runs inside it.
TEST_F(GUILayoutFieldsTest, ALayoutWindowSetsItsRootUpAndRunsTheFunction) {
  OrvexEngine_GUI_WindowFunction_o* function = Pin(TestWindowFunction());
  std::vector<std::string> roots;
  gui_test::g_Window = [&](int id) {
    if (!IsLayout()) return;
    OrvexEngine_GUILayoutGroup_o* group = gui_test::LayoutCacheInUse()->topLevel;
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %d %g %g", id, group->isWindow ? 1 : 0, group->windowID, group->rect.m_XMin, group->rect.m_YMin);
    roots.push_back(text);
  };
  Rect answered{};
  Run({Repaint()}, [&](size_t) {
    answered = OrvexEngine_GUILayout_Window_Text(nullptr, kWindowID, Rect{100, 120, 50, 30}, function, GroupText("title"), nullptr, nullptr);
  });
  gui_test::g_Window = nullptr;
  ASSERT_FALSE(roots.empty()) << "the window's function ran on a layout event";
  EXPECT_EQ(roots[0], "5 1 5 100 120");
  EXPECT_EQ(answered.m_XMin, 100);
  EXPECT_EQ(answered.m_YMin, 120);
}

}  // namespace
