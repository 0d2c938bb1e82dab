// The managed side of GUI passes over the GUI module: the guard outside a pass, the orderly exit, state
// objects, rotation about a pivot, the GUI class's state, skins and their style look-ups, style states and
// the style's refresh after loading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "GUILayoutRecords.h"
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/IMGUI/DrawTextureBindings.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

TravikString* PassText(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }
std::string PassString(TravikString* text) {
  if (text == nullptr) return "<null>";
  return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str();
}
TravikClass* EngineClass(const char* name) { return reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", name)); }
System_Type_o* TypeOfClass(TravikClass* klass) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
}
std::string Raised(const std::function<void()>& call) {
  const std::string text = bridge_test::RaisedWithMessage(call);
  return text.substr(0, text.find(':'));
}

// The managed styles the tests made: their native records are freed with the fixture.
std::vector<uint32_t>& Pinned() {
  static std::vector<uint32_t> handles;
  return handles;
}
template <typename T>
T* Pin(T* object) {
  Pinned().push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(object), 1));
  return object;
}

OrvexEngine_GUIStyle_o* MadeStyle() {
  auto* style = Pin(reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(EngineClass("GUIStyle"))));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  return style;
}
const GUIStyle& Native(OrvexEngine_GUIStyle_o* style) { return *reinterpret_cast<const GUIStyle*>(style->m_Ptr); }
// The record's eight states lie one after the other from normal on.
const GUIStyleState& StateOf(OrvexEngine_GUIStyle_o* style, int index) { return (&Native(style).normal)[index]; }

// The GUI module started, and a world for behaviours whose OnGUI runs the tests' functions.
class GUIPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Reset();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    gui_test::g_BeforeEachCall = [this] { layoutRecords.KeepCache(gui_test::LayoutCacheInUse()); };
  }
  void TearDown() override {
    GetGUIEventManager()->Clear();
    layoutRecords.KeepStoredCaches();
    ReleaseStyles();
    layoutRecords.Release();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
  }
  // Every native style record the tests' styles and skins hold, and the shared error style's.
  void ReleaseStyles() {
    TravikClass* styleClass = EngineClass("GUIStyle");
    TravikClass* skinClass = EngineClass("GUISkin");
    auto* skins = static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields);
    std::vector<OrvexEngine_GUIStyle_o*> styles;
    if (skins->ms_Error != nullptr) styles.push_back(skins->ms_Error);
    skins->ms_Error = nullptr;
    skins->current = nullptr;
    skins->m_SkinChanged = nullptr;
    for (uint32_t handle : Pinned()) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == styleClass) styles.push_back(reinterpret_cast<OrvexEngine_GUIStyle_o*>(object));
      if (object->klass == skinClass) {
        auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(object);
        for (OrvexEngine_GUIStyle_o* style :
             {skin->m_box, skin->m_button, skin->m_toggle, skin->m_label, skin->m_textField, skin->m_textArea, skin->m_window,
              skin->m_horizontalSlider, skin->m_horizontalSliderThumb, skin->m_verticalSlider, skin->m_verticalSliderThumb,
              skin->m_horizontalScrollbar, skin->m_horizontalScrollbarThumb, skin->m_horizontalScrollbarLeftButton,
              skin->m_horizontalScrollbarRightButton, skin->m_verticalScrollbar, skin->m_verticalScrollbarThumb,
              skin->m_verticalScrollbarUpButton, skin->m_verticalScrollbarDownButton, skin->m_ScrollView})
          if (style != nullptr) styles.push_back(style);
      }
    }
    for (OrvexEngine_GUIStyle_o* style : styles) OrvexEngine_GUIStyle_Cleanup(style, nullptr);
    for (uint32_t handle : Pinned()) {
      TravikObject* object = travik_gchandle_get_target(handle);
      if (object->klass == skinClass) OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(object), false, nullptr);
    }
    for (uint32_t handle : Pinned()) travik_gchandle_free(handle);
    Pinned().clear();
  }

  MonoBehaviour& Behaviour(const char* className) {
    GameObject& gameObject = world.Object(className);
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.GUI", className));
    behaviour.SetUseGUILayout(false);
    gameObject.Activate();
    return behaviour;
  }
  // Runs the function inside one repaint pass of a GUI behaviour (its layout pass is skipped).
  void InPass(const std::function<void()>& body) {
    int runs = 0;
    gui_test::g_OnGUI[0] = [&](int) {
      ++runs;
      body();
    };
    if (behaviour == nullptr) behaviour = &Behaviour("FirstGUI");
    GUIRepaintHook(0);
    ASSERT_EQ(runs, 1);
    gui_test::g_OnGUI[0] = nullptr;
  }

  OrvexEngine_GUISkin_o* NewSkin(const char* name) {
    auto* skin = Pin(reinterpret_cast<OrvexEngine_GUISkin_o*>(travik_object_new(EngineClass("GUISkin"))));
    OrvexEngine_GUISkin_ctor(skin, nullptr);
    OrvexEngine_Object_set_name(skin, PassText(name), nullptr);
    return skin;
  }
  TravikArray* Styles(std::vector<OrvexEngine_GUIStyle_o*> styles) {
    TravikArray* array = travik_array_new(EngineClass("GUIStyle"), static_cast<int32_t>(styles.size()));
    for (size_t i = 0; i < styles.size(); ++i) static_cast<OrvexEngine_GUIStyle_o**>(TravikArrayElements(array))[i] = styles[i];
    return array;
  }
  OrvexEngine_GUIStyle_o* NamedStyle(const char* name) {
    OrvexEngine_GUIStyle_o* style = MadeStyle();
    OrvexEngine_GUIStyle_set_name(style, PassText(name), nullptr);
    return style;
  }

  bridge_test::ScriptWorld world;
  MonoBehaviour* behaviour = nullptr;
  gui_test::LayoutRecords layoutRecords;
};

// Outside a pass the guard refuses and the skin in use stays; inside, both work.
TEST_F(GUIPassTest, GUICallsOutsideAPassAreRefusedAndLeaveTheSkinInUse) {
  OrvexEngine_GUISkin_o* kept = NewSkin("kept");
  InPass([&] { OrvexEngine_GUI_set_skin(nullptr, kept, nullptr); });
  EXPECT_EQ(Raised([] { OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr); }), "System.ArgumentException");
  EXPECT_EQ(Raised([] { OrvexEngine_GUI_get_skin(nullptr, nullptr); }), "System.ArgumentException");
  OrvexEngine_GUISkin_o* other = NewSkin("other");
  EXPECT_EQ(Raised([&] { OrvexEngine_GUI_set_skin(nullptr, other, nullptr); }), "System.ArgumentException");
  auto* gui = static_cast<OrvexEngine_GUI_StaticFields*>(EngineClass("GUI")->staticFields);
  EXPECT_EQ(gui->s_Skin, kept);

  // Each pass starts with the default skin (none in this program); a skin set inside is current on the
  // skin side too.
  OrvexEngine_GUISkin_o* seen = kept;
  OrvexEngine_GUISkin_o* current = nullptr;
  InPass([&] {
    seen = OrvexEngine_GUI_get_skin(nullptr, nullptr);
    OrvexEngine_GUI_set_skin(nullptr, other, nullptr);
    current = static_cast<OrvexEngine_GUISkin_StaticFields*>(EngineClass("GUISkin")->staticFields)->current;
  });
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(current, other);
}

// The class state of the GUI, as the class initialiser leaves it; the repeat time is the time of first use.
TEST_F(GUIPassTest, TheGUIClassStartsWithItsStepTextFieldHintsStackAndTime) {
  const int64_t before = System_DateTime_get_Now(nullptr, nullptr).ticks;
  const System_DateTime_t first = OrvexEngine_GUI_get_scrollRepeatTime(nullptr, nullptr);
  const int64_t after = System_DateTime_get_Now(nullptr, nullptr).ticks;
  auto* gui = static_cast<OrvexEngine_GUI_StaticFields*>(EngineClass("GUI")->staticFields);
  EXPECT_EQ(gui->s_ScrollStepSize, 10.0f);
  EXPECT_EQ(gui->s_HotTextField, -1);
  ASSERT_NE(gui->s_ScrollViewStates, nullptr);
  EXPECT_EQ(System_Collections_Stack_get_Count(gui->s_ScrollViewStates, nullptr), 0);
  const int32_t hints[] = {gui->s_BoxHash,    gui->s_RepeatButtonHash, gui->s_ToggleHash,    gui->s_ButtonGridHash,
                           gui->s_SliderHash, gui->s_BeginGroupHash,   gui->s_ScrollviewHash};
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(hints[i], hints[j]) << "control kinds need hints of their own";
  // The class may have started in an earlier test; its time is never later than now.
  EXPECT_LE(first.ticks, after);
  (void)before;
  const System_DateTime_t later{first.ticks + 5, first.kind};
  OrvexEngine_GUI_set_scrollRepeatTime(nullptr, later, nullptr);
  EXPECT_EQ(OrvexEngine_GUI_get_scrollRepeatTime(nullptr, nullptr).ticks, later.ticks);
  OrvexEngine_GUI_set_troughSide(nullptr, -1, nullptr);
  EXPECT_EQ(OrvexEngine_GUI_get_troughSide(nullptr, nullptr), -1);
  OrvexEngine_GUI_set_troughSide(nullptr, 0, nullptr);
}

// Only the exact exit class, itself or one level in, is orderly.
TEST_F(GUIPassTest, OnlyTheExitExceptionItselfOrWrappedOnceEndsAPassInOrder) {
  auto exitOf = [](TravikClass* klass) {
    auto* exception = reinterpret_cast<OrvexEngine_ExitGUIException_o*>(travik_object_new(klass));
    OrvexEngine_ExitGUIException_ctor(exception, nullptr);
    return reinterpret_cast<System_Exception_o*>(exception);
  };
  auto wrap = [](System_Exception_o* inner) {
    auto* outer = reinterpret_cast<System_Exception_o*>(
        travik_exception_from_name_msg(travik_get_corlib(), "System", "Exception", "wrapper"));
    outer->innerException = inner;
    return outer;
  };
  System_Exception_o* exit = exitOf(EngineClass("ExitGUIException"));
  System_Exception_o* derived = exitOf(reinterpret_cast<TravikClass*>(bridge_test::Class("Bridge.GUI", "DerivedExit")));
  struct Row {
    const char* name;
    System_Exception_o* exception;
    bool orderly;
  };
  const Row rows[] = {
      {"none", nullptr, false},
      {"exit", exit, true},
      {"exit wrapped once", wrap(exit), true},
      {"exit wrapped twice", wrap(wrap(exit)), false},
      {"derived", derived, false},
      {"derived wrapped once", wrap(derived), false},
      {"other", wrap(nullptr), false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(OrvexEngine_GUIUtility_EndGUIFromException(nullptr, row.exception, nullptr), row.orderly) << row.name;
}

// A control's state object is its own while the type matches; another type replaces it.
TEST_F(GUIPassTest, StateObjectsAreKeptPerControlAndReplacedByAnotherType) {
  System_Type_o* stack = TypeOfClass(reinterpret_cast<TravikClass*>(bridge_test::Class("System.Collections", "Stack")));
  System_Type_o* content = TypeOfClass(EngineClass("GUIContent"));
  TravikObject* first = OrvexEngine_GUIUtility_GetStateObject(nullptr, stack, 7001, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(travik_object_get_class(first), reinterpret_cast<TravikClass*>(bridge_test::Class("System.Collections", "Stack")));
  EXPECT_EQ(OrvexEngine_GUIUtility_GetStateObject(nullptr, stack, 7001, nullptr), first);
  TravikObject* other = OrvexEngine_GUIUtility_GetStateObject(nullptr, stack, 7002, nullptr);
  EXPECT_NE(other, first) << "each control has its own";
  TravikObject* replaced = OrvexEngine_GUIUtility_GetStateObject(nullptr, content, 7001, nullptr);
  EXPECT_EQ(travik_object_get_class(replaced), EngineClass("GUIContent"));
  EXPECT_EQ(PassString(reinterpret_cast<OrvexEngine_GUIContent_o*>(replaced)->m_Text), "") << "made by its constructor";
  TravikObject* again = OrvexEngine_GUIUtility_GetStateObject(nullptr, stack, 7001, nullptr);
  EXPECT_NE(again, first) << "the first one was replaced for good";
  EXPECT_EQ(OrvexEngine_GUIUtility_GetStateObject(nullptr, stack, 7002, nullptr), other);
}

// The rotation is about the pivot's place on the screen (the clip's corner added), before the matrix set
// before it; by 0 degrees nothing changes.
TEST_F(GUIPassTest, RotationAboutAPivotIsAppliedBeforeTheMatrixAlreadySet) {
  struct Row {
    float angle;
    float px, py;
  };
  const Row rows[] = {{90, 10, 0}, {0, 3, 4}, {-30, 25, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    OrvexEngine_Matrix4x4_t result{};
    InPass([&] {
      Matrix4x4f scale;
      scale.SetScale(Vector3f(2, 3, 1));
      OrvexEngine_GUI_set_matrix(nullptr, *reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&scale), nullptr);
      OrvexEngine_GUIClip_Push(nullptr, OrvexEngine_Rect_t{100, 50, 200, 100}, {0, 0}, {0, 0}, false, nullptr);
      OrvexEngine_GUIUtility_RotateAroundPivot(nullptr, row.angle, OrvexEngine_Vector2_t{row.px, row.py}, nullptr);
      result = OrvexEngine_GUI_get_matrix(nullptr, nullptr);
      OrvexEngine_GUIClip_Pop(nullptr, nullptr);
    });
    // Apart from the engine's math: M = S; N = T(P) R T(-P); expected = N S, with P the pivot on screen.
    const double a = row.angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double px = row.px + 100, py = row.py + 50;
    const double n[4][4] = {{c, -s, 0, px - c * px + s * py}, {s, c, 0, py - s * px - c * py}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const double m[4] = {2, 3, 1, 1};
    const Matrix4x4f& got = *reinterpret_cast<const Matrix4x4f*>(&result);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got.Get(r, k), n[r][k] * m[k], 1e-4) << r << "," << k;
  }
}

// The twenty built-ins under their keys in entry order, custom styles by their own names replacing in
// place whatever has the same name in any case, and look-ups without regard to case.
TEST_F(GUIPassTest, SkinsFindTheirStylesByNameWithoutRegardToCase) {
  OrvexEngine_GUISkin_o* skin = NewSkin("match");
  OrvexEngine_GUIStyle_o* builtInButton = MadeStyle();
  Pin(OrvexEngine_GUISkin_get_button(skin, nullptr));  // the one the skin made, freed with the fixture
  OrvexEngine_GUISkin_set_button(skin, builtInButton, nullptr);
  OrvexEngine_GUIStyle_o* custom = NamedStyle("BUTTON");
  OrvexEngine_GUIStyle_o* score = NamedStyle("Score");
  OrvexEngine_GUIStyle_o* scoreAgain = NamedStyle("score");
  OrvexEngine_GUISkin_set_customStyles(skin, Styles({custom, nullptr, score, scoreAgain}), nullptr);

  std::vector<std::string> names;
  TravikObject* enumerator = OrvexEngine_GUISkin_GetEnumerator(skin, nullptr);
  auto* values = reinterpret_cast<System_Collections_Generic_DictionaryViewEnumerator_1_System_Object_o*>(enumerator);
  while (System_Collections_Generic_DictionaryViewEnumerator_1_MoveNext_System_Object(values, nullptr))
    names.push_back(PassString(OrvexEngine_GUIStyle_get_name(
        reinterpret_cast<OrvexEngine_GUIStyle_o*>(
            System_Collections_Generic_DictionaryViewEnumerator_1_get_Current_System_Object(values, nullptr)),
        nullptr)));
  const std::vector<std::string> expected = {
      "box", "BUTTON", "toggle", "label", "window", "textfield", "textarea", "horizontalslider", "horizontalsliderthumb",
      "verticalslider", "verticalsliderthumb", "horizontalscrollbar", "horizontalscrollbarthumb",
      "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton", "verticalscrollbar", "verticalscrollbarthumb",
      "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview", "score"};
  EXPECT_EQ(names, expected) << "the custom button took the built-in's place; the later score replaced the earlier";

  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("button"), nullptr), custom);
  EXPECT_EQ(OrvexEngine_GUISkin_get_button(skin, nullptr), builtInButton) << "the property keeps the built-in";
  EXPECT_EQ(PassString(OrvexEngine_GUIStyle_get_name(builtInButton, nullptr)), "button");
  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("LABEL"), nullptr), OrvexEngine_GUISkin_get_label(skin, nullptr));
  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("SCORE"), nullptr), scoreAgain);
  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("missing"), nullptr), nullptr);
  EXPECT_NE(OrvexEngine_GUISkin_get_scrollView(skin, nullptr), nullptr) << "an empty slot gets a style of its own";

  // Any setter rebuilds: a custom style taken out is no longer found.
  OrvexEngine_GUISkin_set_customStyles(skin, Styles({custom}), nullptr);
  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("score"), nullptr), nullptr);
  Pin(OrvexEngine_GUISkin_get_label(skin, nullptr));
  OrvexEngine_GUISkin_set_label(skin, MadeStyle(), nullptr);
  EXPECT_EQ(OrvexEngine_GUISkin_FindStyle(skin, PassText("Button"), nullptr), custom);
}

// A missing style answers the red, stretching error style with a warning naming the style, the skin and
// the event; without a current skin the conversion from a name logs an error instead.
TEST_F(GUIPassTest, MissingStylesAnswerTheErrorStyleWithAWarning) {
  OrvexEngine_GUISkin_o* skin = NewSkin("Pitch Skin");
  LogCapture log;
  OrvexEngine_GUIStyle_o* found = nullptr;
  InPass([&] { found = OrvexEngine_GUISkin_GetStyle(skin, PassText("goalNet"), nullptr); });
  OrvexEngine_GUIStyle_o* error = OrvexEngine_GUISkin_get_error(nullptr, nullptr);
  EXPECT_EQ(found, error);
  EXPECT_TRUE(Native(error).stretchHeight);
  const ColorRGBAf red = StateOf(error, 0).textColor;
  EXPECT_EQ(red, ColorRGBAf(1, 0, 0, 1));
  const std::string all = log.All();
  for (const char* part : {"goalNet", "Pitch Skin", "Repaint"}) EXPECT_NE(all.find(part), std::string::npos) << all;

  auto* skins = static_cast<OrvexEngine_GUISkin_StaticFields*>(EngineClass("GUISkin")->staticFields);
  skins->current = nullptr;
  LogCapture noSkin;
  EXPECT_EQ(OrvexEngine_GUIStyle_op_Implicit(nullptr, PassText("button"), nullptr), error);
  EXPECT_NE(noSkin.All().find("no current GUI skin"), std::string::npos) << noSkin.All();
  OrvexEngine_GUISkin_MakeCurrent(skin, nullptr);
  EXPECT_EQ(OrvexEngine_GUIStyle_op_Implicit(nullptr, PassText("Toggle"), nullptr), OrvexEngine_GUISkin_get_toggle(skin, nullptr));
}

// A state made apart owns its record and frees it; a style's states borrow the style's record, which a
// finalized state leaves alone; assigning copies into the style.
TEST_F(GUIPassTest, StyleStatesOwnOrBorrowTheirRecords) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  using Getter = OrvexEngine_GUIStyleState_o* (*)(OrvexEngine_GUIStyle_o*, const MethodInfo*);
  const Getter getters[] = {&OrvexEngine_GUIStyle_get_normal,   &OrvexEngine_GUIStyle_get_hover,
                            &OrvexEngine_GUIStyle_get_active,   &OrvexEngine_GUIStyle_get_focused,
                            &OrvexEngine_GUIStyle_get_onNormal, &OrvexEngine_GUIStyle_get_onHover,
                            &OrvexEngine_GUIStyle_get_onActive, &OrvexEngine_GUIStyle_get_onFocused};
  for (int index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    OrvexEngine_GUIStyleState_o* state = getters[index](style, nullptr);
    EXPECT_EQ(getters[index](style, nullptr), state) << "made once";
    EXPECT_EQ(reinterpret_cast<const void*>(state->m_Ptr), &StateOf(style, index));
    const ColorRGBAf color(0.1f * index, 0.5f, 0.25f, 1);
    OrvexEngine_GUIStyleState_set_textColor(state, *reinterpret_cast<const OrvexEngine_Color_t*>(&color), nullptr);
    EXPECT_EQ(StateOf(style, index).textColor, color);
    OrvexEngine_GUIStyleState_Finalize(state, nullptr);
    EXPECT_EQ(StateOf(style, index).textColor, color) << "a borrowed state never frees";
  }

  auto* owned = reinterpret_cast<OrvexEngine_GUIStyleState_o*>(travik_object_new(EngineClass("GUIStyleState")));
  OrvexEngine_GUIStyleState_ctor(owned, nullptr);
  ASSERT_NE(owned->m_Ptr, 0);
  const ColorRGBAf green(0, 1, 0, 1);
  OrvexEngine_GUIStyleState_set_textColor(owned, *reinterpret_cast<const OrvexEngine_Color_t*>(&green), nullptr);
  OrvexEngine_GUIStyle_set_hover(style, owned, nullptr);
  EXPECT_EQ(StateOf(style, 1).textColor, green);
  OrvexEngine_GUIStyleState_Finalize(owned, nullptr);
  EXPECT_EQ(owned->m_Ptr, 0) << "an owned record is freed";
  EXPECT_EQ(StateOf(style, 1).textColor, green) << "the style kept its copy";
  EXPECT_EQ(Raised([&] { OrvexEngine_GUIStyle_set_active(style, nullptr, nullptr); }), "System.NullReferenceException");
}

// After loading, the style's eight state wrappers are made again over its record, and the font mirror
// read; drawing a null content logs and draws nothing.
TEST_F(GUIPassTest, TheRefreshAfterLoadingRemakesTheStateWrappers) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIStyleState_o* before = OrvexEngine_GUIStyle_get_normal(style, nullptr);
  OrvexEngine_GUIStyle_InternalOnAfterDeserialize(style, nullptr);
  OrvexEngine_GUIStyleState_o* states[] = {style->m_Normal,   style->m_Hover,   style->m_Active,   style->m_Focused,
                                           style->m_OnNormal, style->m_OnHover, style->m_OnActive, style->m_OnFocused};
  for (int index = 0; index < 8; ++index) {
    ASSERT_NE(states[index], nullptr) << index;
    EXPECT_EQ(reinterpret_cast<const void*>(states[index]->m_Ptr), &StateOf(style, index)) << index;
  }
  EXPECT_NE(style->m_Normal, before);
  EXPECT_EQ(style->m_FontInternal, nullptr) << "no font";

  LogCapture log;
  InPass([&] {
    OrvexEngine_GUIStyle_Draw_ControlOn(style, OrvexEngine_Rect_t{0, 0, 10, 10}, nullptr, 1, false, nullptr);
  });
  EXPECT_NE(log.All().find("content to draw a style with is null"), std::string::npos) << log.All();
}

// Once warm, a pass of the managed begin and end around styles drawn with texts, contents and control
// IDs, the event read, a skin look-up and a control's state object, takes no managed heap bytes.
// A new skin's settings: a white cursor flashing at the platform's speed over a blue selection. The cursor
// and the selection draw in the colours of the skin in use; the cursor only on a repaint, where no skin
// is needed before it; the selection outside a pass finds no skin's settings.
TEST_F(GUIPassTest, TheCursorAndSelectionDrawInTheSettingsOfTheSkinInUse) {
  OrvexEngine_GUISkin_o* skin = NewSkin("settings");
  OrvexEngine_GUISettings_o* settings = OrvexEngine_GUISkin_get_settings(skin, nullptr);
  ASSERT_NE(settings, nullptr);
  const OrvexEngine_Color_t cursor = OrvexEngine_GUISettings_get_cursorColor(settings, nullptr);
  const OrvexEngine_Color_t selection = OrvexEngine_GUISettings_get_selectionColor(settings, nullptr);
  EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), (std::vector<float>{cursor.r, cursor.g, cursor.b, cursor.a}));
  EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 1, 1}), (std::vector<float>{selection.r, selection.g, selection.b, selection.a}));
  EXPECT_EQ(2.0f, OrvexEngine_GUISettings_get_cursorFlashSpeed(settings, nullptr));
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIContent_o* content = Pin(reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(EngineClass("GUIContent"))));
  OrvexEngine_GUIContent_ctor_Text(content, PassText("abc"), nullptr);
  const OrvexEngine_Rect_t rect{0, 0, 50, 20};
  EXPECT_NE(std::string::npos, bridge_test::RaisedWithMessage([&] {
              OrvexEngine_GUIStyle_DrawWithTextSelection(style, rect, content, 1, 0, 2, false, nullptr);
            }).find("NullReferenceException"));
  int drawn = 0;
  std::string raised;
  gui_test::g_OnGUI[0] = [&](int) {
    OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
    raised += bridge_test::RaisedWithMessage([&] {
      OrvexEngine_GUIStyle_DrawCursor(style, rect, content, 1, 2, nullptr);
      OrvexEngine_GUIStyle_DrawWithTextSelection_Plain(style, rect, content, 1, 0, 2, nullptr);
      OrvexEngine_GUIStyle_DrawWithTextSelection(style, rect, content, 1, 1, 2, true, nullptr);
    });
    ++drawn;
  };
  Behaviour("FirstGUI");
  GUIRepaintHook(0);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(raised, "");
}

TEST_F(GUIPassTest, APassOfStylesAndEventsAllocatesNothingOnceWarm) {
  OrvexEngine_GUISkin_o* skin = NewSkin("warm");
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  TravikString* caption = PassText("Kick off");
  TravikString* key = PassText("button");
  OrvexEngine_GUIContent_o* content = Pin(reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(EngineClass("GUIContent"))));
  OrvexEngine_GUIContent_ctor_Text(content, caption, nullptr);
  const uint32_t keep[] = {travik_gchandle_new(reinterpret_cast<TravikObject*>(caption), 1),
                           travik_gchandle_new(reinterpret_cast<TravikObject*>(key), 1)};
  System_Type_o* stackType = TypeOfClass(reinterpret_cast<TravikClass*>(bridge_test::Class("System.Collections", "Stack")));
  int passes = 0;
  gui_test::g_OnGUI[0] = [&](int) {
    ++passes;
    OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
    OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
    const int32_t id = OrvexEngine_GUIUtility_GetControlID_Rect(nullptr, 5, 1, OrvexEngine_Rect_t{0, 0, 50, 20}, nullptr);
    const OrvexEngine_Rect_t rect{0, 0, 50, 20};
    OrvexEngine_GUIStyle_Draw_Text(style, rect, caption, false, false, false, false, nullptr);
    OrvexEngine_GUIStyle_Draw_ControlOn(style, rect, content, id, OrvexEngine_Event_get_type(current, nullptr) == 7, nullptr);
    OrvexEngine_GUIStyle_Draw_Control(OrvexEngine_GUISkin_FindStyle(skin, key, nullptr), rect, content, id, nullptr);
    OrvexEngine_GUIUtility_GetStateObject(nullptr, stackType, id, nullptr);

  };
  Behaviour("FirstGUI");
  for (int i = 0; i < 3; ++i) GUIRepaintHook(0);
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 10; ++i) GUIRepaintHook(0);
  EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
  EXPECT_EQ(passes, 13) << "a repaint pass per repaint (no layout pass without automatic layout)";
  for (uint32_t handle : keep) travik_gchandle_free(handle);
}

}  // namespace

// The controls, driven by queued presses, drags and releases and the repaints between them: each event
// runs the behaviour's OnGUI once, and the test reads what the control answered to it.
class GUIControlsTest : public GUIPassTest {
 protected:
  struct Answer {
    int32_t type;
    int32_t value;
  };
  // Runs the control once per event: queued events first, then a repaint at the latest pointer.
  // `before` runs ahead of each event with its index.
  std::vector<Answer> Run(const std::vector<InputEvent>& events, const std::function<int32_t()>& control,
                          const std::function<void(size_t)>& before = nullptr) {
    std::vector<Answer> answers;
    gui_test::g_OnGUI[0] = [&](int) {
      OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
      const int32_t type = OrvexEngine_Event_get_rawType(current, nullptr);
      answers.push_back({type, control()});
    };
    if (behaviour == nullptr) behaviour = &Behaviour("FirstGUI");
    GUIEventManager& queue = *GetGUIEventManager();
    for (size_t i = 0; i < events.size(); ++i) {
      const InputEvent& event = events[i];
      if (before) before(i);
      queue.Clear();
      if (event.type == kInputEventRepaint) {
        GUIRepaintHook(0);
        continue;
      }
      queue.QueueEvent(event);
      GUIInputEventsHook();
    }
    queue.Clear();
    gui_test::g_OnGUI[0] = nullptr;
    return answers;
  }
  static InputEvent Mouse(uint64_t type, float x, float y) {
    InputEvent event(0);
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.pressure = 1;
    event.clickCount = 1;
    return event;
  }
  static InputEvent Repaint() { return Mouse(kInputEventRepaint, 0, 0); }
  // The answer to the first event of the kind.
  static int32_t AnswerTo(const std::vector<Answer>& answers, int32_t type) {
    for (const Answer& answer : answers)
      if (answer.type == type) return answer.value;
    ADD_FAILURE() << "no event of kind " << type;
    return -99;
  }
  TravikArray* Contents(int count) {
    TravikClass* contentClass = EngineClass("GUIContent");
    TravikArray* array = travik_array_new(contentClass, count);
    Pinned().push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(array), 1));
    for (int i = 0; i < count; ++i) {
      auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(contentClass));
      OrvexEngine_GUIContent_ctor(content, nullptr);
      static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(array))[i] = content;
    }
    return array;
  }
  static void SetMargin(OrvexEngine_GUIStyle_o* style, int32_t left, int32_t right) {
    OrvexEngine_RectOffset_o* margin = OrvexEngine_GUIStyle_get_margin(style, nullptr);
    OrvexEngine_RectOffset_set_left(margin, left, nullptr);
    OrvexEngine_RectOffset_set_right(margin, right, nullptr);
  }
};

constexpr int32_t kMouseDownType = 0, kMouseUpType = 1, kRepaintType = 7;

// A grid's release selects the cell under the pointer or, outside every cell, the nearest one (the first
// on a tie); cell edges are whole pixels, ties to even, and margins between cells count the larger side.
TEST_F(GUIControlsTest, AGridReleaseSelectsTheCellUnderOrNearestThePointer) {
  struct Row {
    const char* name;
    OrvexEngine_Rect_t rect;
    int32_t count, columns;
    int32_t firstRight, lastLeft;  // margins of the first and last styles
    Vector2f press, release;
    int32_t selected;
  };
  const Row rows[] = {
      {"inside another cell", {10, 10, 300, 30}, 3, 3, 0, 0, {150, 20}, {250, 20}, 2},
      {"left edge belongs to the cell", {10, 10, 300, 30}, 3, 3, 0, 0, {150, 20}, {110, 25}, 1},
      {"outside to the right", {10, 10, 300, 30}, 3, 3, 0, 0, {150, 20}, {400, 20}, 2},
      {"outside above the left", {10, 10, 300, 30}, 3, 3, 0, 0, {150, 20}, {0, 0}, 0},
      {"below the middle", {10, 10, 300, 30}, 3, 3, 0, 0, {150, 20}, {150, 100}, 1},
      {"second row", {0, 0, 200, 40}, 4, 2, 0, 0, {10, 10}, {150, 30}, 3},
      {"edge 2.5 goes down to 2", {0, 0, 5, 10}, 2, 2, 0, 0, {1, 5}, {2.2f, 5}, 1},
      {"edge 3.5 goes up to 4", {1, 0, 5, 10}, 2, 2, 0, 0, {1.5f, 5}, {3.7f, 5}, 0},
      {"gap between cells, tie to the first", {0, 0, 100, 10}, 2, 2, 4, 2, {10, 5}, {50, 5}, 0},
      {"gap between cells, nearer the second", {0, 0, 100, 10}, 2, 2, 4, 2, {10, 5}, {50.5f, 5}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* base = MadeStyle();
    OrvexEngine_GUIStyle_o* first = MadeStyle();
    OrvexEngine_GUIStyle_o* middle = MadeStyle();
    OrvexEngine_GUIStyle_o* last = MadeStyle();
    SetMargin(first, 0, row.firstRight);
    SetMargin(last, row.lastLeft, 0);
    TravikArray* contents = Contents(row.count);
    bool changed = false;
    const auto answers = Run({Mouse(kInputEventMouseDown, row.press.x, row.press.y),
                              Mouse(kInputEventMouseUp, row.release.x, row.release.y)},
                             [&] {
                               const int32_t result = OrvexEngine_GUI_DoButtonGrid(nullptr, row.rect, 0, contents, row.columns,
                                                                                   base, first, middle, last, nullptr);
                               changed = changed || OrvexEngine_GUI_get_changed(nullptr, nullptr);
                               return result;
                             });
    EXPECT_EQ(AnswerTo(answers, kMouseDownType), 0);
    EXPECT_EQ(AnswerTo(answers, kMouseUpType), row.selected);
    EXPECT_TRUE(changed);
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
    EXPECT_EQ(GetGUIEventManager()->GetEventCount(), 0u);
  }
}

// A press outside the grid takes nothing: the release leaves the selection and is not used.
TEST_F(GUIControlsTest, AGridPressedOutsideKeepsItsSelection) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  TravikArray* contents = Contents(3);
  const OrvexEngine_Rect_t rect{10, 10, 300, 30};
  const auto answers = Run({Mouse(kInputEventMouseDown, 5, 20), Mouse(kInputEventMouseUp, 150, 20)}, [&] {
    return OrvexEngine_GUI_DoButtonGrid(nullptr, rect, 2, contents, 3, style, style, style, style, nullptr);
  });
  EXPECT_EQ(AnswerTo(answers, kMouseDownType), 2);
  EXPECT_EQ(AnswerTo(answers, kMouseUpType), 2);
  EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
}

// No contents or no columns: the selection comes back; only the missing columns are worth a warning.
TEST_F(GUIControlsTest, AGridWithoutContentsOrColumnsKeepsItsSelection) {
  struct Row {
    int32_t count, columns;
    bool warns;
  };
  const Row rows[] = {{0, 3, false}, {3, 0, true}, {3, -2, true}, {0, 0, false}};
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.count) + " contents, " + std::to_string(row.columns) + " columns");
    TravikArray* contents = Contents(row.count);
    LogCapture log;
    const auto answers = Run({Mouse(kInputEventMouseDown, 20, 20), Mouse(kInputEventMouseUp, 20, 20)}, [&] {
      return OrvexEngine_GUI_DoButtonGrid(nullptr, {10, 10, 300, 30}, 1, contents, row.columns, style, style, style, style,
                                          nullptr);
    });
    EXPECT_EQ(AnswerTo(answers, kMouseDownType), 1);
    EXPECT_EQ(AnswerTo(answers, kMouseUpType), 1);
    EXPECT_EQ(log.All().find("columns") != std::string::npos, row.warns) << log.All();
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  }
}

// A toolbar finds its end and middle looks by the style's name in the skin in use.
TEST_F(GUIControlsTest, AToolbarSelectsWithTheLooksOfTheSkinInUse) {
  OrvexEngine_GUISkin_o* skin = NewSkin("toolbar skin");
  OrvexEngine_GUIStyle_o* first = NamedStyle("tableft");
  SetMargin(first, 0, 20);
  OrvexEngine_GUISkin_set_customStyles(skin, Styles({first}), nullptr);
  OrvexEngine_GUIStyle_o* style = NamedStyle("tab");
  TravikArray* contents = Contents(2);
  // Cells of 40 with a gap of 20: a release at 50 is nearer the first cell.
  const auto answers = Run({Mouse(kInputEventMouseDown, 70, 5), Mouse(kInputEventMouseUp, 49, 5), Repaint()}, [&] {
    OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
    return OrvexEngine_GUI_Toolbar(nullptr, {0, 0, 100, 10}, 1, contents, style, nullptr);
  });
  EXPECT_EQ(AnswerTo(answers, kMouseUpType), 0);
  EXPECT_EQ(AnswerTo(answers, kRepaintType), 1);
}

// A held repeat button answers on every repaint with the pointer on it, and its release inside clicks.
TEST_F(GUIControlsTest, ARepeatButtonAnswersWhileHeldOnIt) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIContent_o* none = OrvexEngine_GUIContent_Temp(nullptr, PassText(""), nullptr);
  const OrvexEngine_Rect_t rect{0, 0, 50, 20};
  const auto answers = Run(
      {Mouse(kInputEventMouseDown, 10, 10), Repaint(), Mouse(kInputEventMouseDrag, 100, 100), Repaint(),
       Mouse(kInputEventMouseDrag, 20, 10), Repaint(), Mouse(kInputEventMouseUp, 20, 10), Repaint()},
      [&] { return OrvexEngine_GUI_RepeatButton(nullptr, rect, none, style, 2, nullptr) ? 1 : 0; });
  struct Want {
    int32_t type, value;
  };
  const Want want[] = {{0, 0}, {7, 1}, {3, 0}, {7, 0}, {3, 0}, {7, 1}, {1, 1}, {7, 0}};
  ASSERT_EQ(answers.size(), std::size(want));
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].type, want[i].type);
    EXPECT_EQ(answers[i].value, want[i].value);
  }
  EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
}

// Every control refuses to run outside a GUI pass.
TEST_F(GUIControlsTest, ControlsOutsideAPassAreRefused) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, PassText("x"), nullptr);
  TravikArray* contents = Contents(2);
  const OrvexEngine_Rect_t rect{0, 0, 10, 10};
  const std::function<void()> calls[] = {
      [&] { OrvexEngine_GUI_Label(nullptr, rect, content, style, nullptr); },
      [&] { OrvexEngine_GUI_Box(nullptr, rect, content, style, nullptr); },
      [&] { OrvexEngine_GUI_Button(nullptr, rect, content, style, nullptr); },
      [&] { OrvexEngine_GUI_RepeatButton(nullptr, rect, content, style, 2, nullptr); },
      [&] { OrvexEngine_GUI_Toggle(nullptr, rect, true, content, style, nullptr); },
      [&] { OrvexEngine_GUI_Toolbar(nullptr, rect, 0, contents, style, nullptr); },
      [&] { OrvexEngine_GUI_DoButtonGrid(nullptr, rect, 0, contents, 2, style, style, style, style, nullptr); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(Raised(calls[i]), "System.ArgumentException") << i;
}

// The class's repeat clock, set by the tests: the next step is due at once, or not for an hour; and the
// delay the controls last set, from a time read before the event to one read after it.
class GUIRepeatTest : public GUIControlsTest {
 protected:
  // The clock is the class's, kept for the process: the next test finds it as this one did.
  void SetUp() override {
    GUIControlsTest::SetUp();
    savedRepeatTime = Gui()->s_ScrollRepeatTime;
  }
  void TearDown() override {
    Gui()->s_ScrollRepeatTime = savedRepeatTime;
    GUIControlsTest::TearDown();
  }
  static OrvexEngine_GUI_StaticFields* Gui() {
    return static_cast<OrvexEngine_GUI_StaticFields*>(EngineClass("GUI")->staticFields);
  }
  static int64_t Now() { return System_DateTime_get_Now(nullptr, nullptr).ticks; }
  static void Due() { Gui()->s_ScrollRepeatTime.ticks = Now() - 1; }
  static void NotDue() { Gui()->s_ScrollRepeatTime.ticks = Now() + 36000000000LL; }
  struct Span {
    int64_t from, to;
  };
  void ExpectDelay(const Span& span, int64_t milliseconds) {
    const int64_t at = Gui()->s_ScrollRepeatTime.ticks - milliseconds * 10000;
    EXPECT_GE(at, span.from);
    EXPECT_LE(at, span.to);
  }
  OrvexEngine_GUIStyle_o* FixedStyle(float width, float height) {
    OrvexEngine_GUIStyle_o* style = MadeStyle();
    OrvexEngine_GUIStyle_set_fixedWidth(style, width, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(style, height, nullptr);
    return style;
  }
  System_DateTime_t savedRepeatTime{};
};

// Sliders on a track whose usable length is 200 pixels (its thumb's width on top): a drag moves by the
// pointer's way over the pixels per value, a press on the track jumps or pages, a thin thumb is hit a few
// pixels beside it.
TEST_F(GUIRepeatTest, SlidersDragJumpAndPageFromTheirPress) {
  struct Row {
    const char* name;
    float thumbWidth, size, start, end, value;
    float press, drag;
    float afterPress, afterDrag;
  };
  const Row rows[] = {
      {"thumb drag of 10 px adds 5", 10, 0, 0, 100, 50, 105, 115, 50, 55},
      {"drag is clamped to the end", 10, 0, 0, 100, 90, 185, 260, 90, 100},
      {"track press centres the thumb and drags on", 10, 0, 0, 100, 50, 160, 170, 77.5f, 82.5f},
      {"4 px thumb is hit 4 px beside it", 4, 0, 0, 100, 50, 96, 106, 50, 55},
      {"4 px thumb missed 5 px beside it", 4, 0, 0, 100, 50, 95, 95, 46.5f, 46.5f},
      {"reversed slider drags the other way", 10, 0, 100, 0, 50, 105, 115, 50, 45},
      {"scroll bar pages towards the pointer", 0, 20, 0, 100, 10, 150, 150, 28, 28},
      {"scroll bar pages back", 0, 20, 0, 100, 50, 10, 10, 32, 32},
      {"reversed scroll bar pages the other way", 0, 20, 100, 0, 50, 150, 150, 32, 32},
      {"paging is clamped", 0, 20, 0, 100, 75, 195, 195, 80, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* track = MadeStyle();
    OrvexEngine_GUIStyle_o* thumb = FixedStyle(row.thumbWidth, 0);
    const OrvexEngine_Rect_t rect{0, 0, 200 + row.thumbWidth, 20};
    float value = row.value;
    std::vector<float> values;
    Run({Mouse(kInputEventMouseDown, row.press, 10), Mouse(kInputEventMouseDrag, row.drag, 10),
         Mouse(kInputEventMouseUp, row.drag, 10)},
        [&] {
          const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 0, nullptr);
          value = OrvexEngine_GUI_Slider(nullptr, rect, value, row.size, row.start, row.end, track, thumb, true, id, nullptr);
          values.push_back(value);
          return 0;
        },
        [&](size_t) { NotDue(); });
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], row.afterPress);
    EXPECT_FLOAT_EQ(values[1], row.afterDrag);
    EXPECT_FLOAT_EQ(values[2], row.afterDrag);
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  }
}

// A held track pages again on repaints once the first delay is over, then at the shorter one, only
// while the pointer stays on the side it pressed, and lets go when the thumb reaches the pointer.
TEST_F(GUIRepeatTest, AHeldTrackPagesOnRepaintsUntilTheThumbReachesThePointer) {
  OrvexEngine_GUIStyle_o* track = MadeStyle();
  OrvexEngine_GUIStyle_o* thumb = MadeStyle();
  const OrvexEngine_Rect_t rect{0, 0, 200, 20};
  float value = 10;
  std::vector<float> values;
  std::vector<int32_t> hot;
  std::vector<Span> spans;
  // Due: whether the next step is due before each event.
  const bool due[] = {false, false, true, false, true, true, true, true, true};
  Run({Mouse(kInputEventMouseDown, 150, 10), Repaint(), Repaint(), Repaint(), Mouse(kInputEventMouseDrag, 5, 10), Repaint(),
       Mouse(kInputEventMouseDrag, 150, 10), Repaint(), Repaint()},
      [&] {
        const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 0, nullptr);
        value = OrvexEngine_GUI_Slider(nullptr, rect, value, 20, 0, 100, track, thumb, true, id, nullptr);
        spans.back().to = Now();
        values.push_back(value);
        hot.push_back(GetGUIControlIDState().hotControl);
        return 0;
      },
      [&](size_t i) {
        if (i == 3) ExpectDelay(spans[2], 30);
        if (i > 0) (due[i] ? Due : NotDue)();
        spans.push_back({Now(), 0});
      });
  ASSERT_EQ(values.size(), 9u);
  // The press pages at once and sets the first delay; the side pressed is after the thumb.
  EXPECT_FLOAT_EQ(values[0], 28);
  // Not due: nothing; due: a page, and the shorter delay (checked ahead of the next event).
  EXPECT_FLOAT_EQ(values[1], 28);
  EXPECT_FLOAT_EQ(values[2], 46);
  EXPECT_FLOAT_EQ(values[3], 46);
  // The pointer went before the thumb: the drag does not move it, and a due repaint does not page.
  EXPECT_FLOAT_EQ(values[4], 46);
  EXPECT_FLOAT_EQ(values[5], 46);
  EXPECT_EQ(Gui()->s_TroughSide, 1);
  // Back on the pressed side: it pages to 64, whose thumb (128 to 168) holds the pointer; the next
  // repaint lets go.
  EXPECT_FLOAT_EQ(values[7], 64);
  EXPECT_NE(hot[7], 0);
  EXPECT_FLOAT_EQ(values[8], 64);
  EXPECT_EQ(hot[8], 0);
}

TEST_F(GUIRepeatTest, APressOnATrackSetsTheFirstDelay) {
  OrvexEngine_GUIStyle_o* track = MadeStyle();
  OrvexEngine_GUIStyle_o* thumb = MadeStyle();
  float value = 10;
  Span span{};
  Run({Mouse(kInputEventMouseDown, 150, 10)}, [&] {
    const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 0, nullptr);
    span.from = Now();
    value = OrvexEngine_GUI_Slider(nullptr, {0, 0, 200, 20}, value, 20, 0, 100, track, thumb, true, id, nullptr);
    span.to = Now();
    return 0;
  });
  EXPECT_FLOAT_EQ(value, 28);
  ExpectDelay(span, 250);
  EXPECT_EQ(Gui()->s_TroughSide, 1);
  GetGUIControlIDState().hotControl = 0;
}

// A release while another control holds the pointer leaves that capture alone; the slider's own
// release lets go.
TEST_F(GUIRepeatTest, AForeignReleaseLeavesTheCapture) {
  OrvexEngine_GUIStyle_o* track = MadeStyle();
  OrvexEngine_GUIStyle_o* thumb = FixedStyle(10, 0);
  int32_t sliderID = 0;
  const auto answers = Run({Mouse(kInputEventMouseDown, 105, 10), Mouse(kInputEventMouseUp, 105, 10)}, [&] {
    sliderID = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 0, nullptr);
    const int32_t other = OrvexEngine_GUIUtility_GetControlID(nullptr, 78, 0, nullptr);
    OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
    // The other control takes the press first.
    if (OrvexEngine_Event_get_rawType(current, nullptr) == kMouseDownType) {
      OrvexEngine_GUIUtility_set_hotControl(nullptr, other, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
    }
    OrvexEngine_GUI_Slider(nullptr, {0, 0, 210, 20}, 50, 0, 0, 100, track, thumb, true, sliderID, nullptr);
    return OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) == other ? 1 : 0;
  });
  EXPECT_EQ(AnswerTo(answers, kMouseDownType), 1);
  EXPECT_EQ(AnswerTo(answers, kMouseUpType), 1) << "the other control still holds the pointer";
  GetGUIControlIDState().hotControl = 0;
}

// A scroll bar's arrow steps by 10 on the repaint after the press, again after the first delay and then
// at the shorter one; the value stays within the range less the thumb's size, and a reversed bar steps
// down with its second arrow.
TEST_F(GUIRepeatTest, AHeldScrollArrowStepsAtItsRepeatTimes) {
  struct Row {
    const char* name;
    float start, end, value;
    float pressX;
    float steps[4];  // after the press, the first repaint, a repaint not due, a due one
  };
  const Row rows[] = {
      {"second arrow", 0, 100, 0, 220, {0, 10, 10, 20}},
      {"first arrow", 0, 100, 50, 5, {50, 40, 40, 30}},
      {"clamped below the end less the size", 0, 100, 75, 220, {75, 80, 80, 80}},
      {"clamped at the start", 0, 100, 5, 5, {5, 0, 0, 0}},
      {"reversed bar's second arrow steps down", 100, 0, 50, 220, {50, 40, 40, 30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* bar = MadeStyle();
    OrvexEngine_GUIStyle_o* thumb = MadeStyle();
    OrvexEngine_GUIStyle_o* first = FixedStyle(15, 0);
    OrvexEngine_GUIStyle_o* second = FixedStyle(15, 0);
    float value = row.value;
    std::vector<float> values;
    std::vector<Span> spans;
    const bool due[] = {false, false, false, true, false};
    Run({Mouse(kInputEventMouseDown, row.pressX, 10), Repaint(), Repaint(), Repaint(), Mouse(kInputEventMouseUp, row.pressX, 10)},
        [&] {
          value = OrvexEngine_GUI_Scroller(nullptr, {0, 0, 230, 20}, value, 20, row.start, row.end, bar, thumb, first, second,
                                           true, nullptr);
          spans.back().to = Now();
          values.push_back(value);
          return 0;
        },
        [&](size_t i) {
          if (i == 2) ExpectDelay(spans[1], 250);
          if (i == 4) ExpectDelay(spans[3], 30);
          if (i > 1) (due[i] ? Due : NotDue)();
          spans.push_back({Now(), 0});
        });
    ASSERT_EQ(values.size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(values[i], row.steps[i]) << i;
    EXPECT_FLOAT_EQ(values[4], row.steps[3]);
    EXPECT_EQ(Gui()->s_ScrollControlId, 0);
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  }
}

// A scroll bar takes its thumb and arrows from the skin in use by its style's name; a missing one is the
// skin's error style, with a warning. The arrows here are 15 pixels long.
TEST_F(GUIRepeatTest, ScrollBarsFindTheirPartsInTheSkinInUse) {
  struct Row {
    const char* name;
    bool horizontal;
    const char* styleName;
    Vector2f press;  // on the second arrow
    float after;      // the value after the first repaint
    bool warns;
  };
  const Row rows[] = {
      {"horizontal", true, "bar", {220, 10}, 10, false},
      {"vertical", false, "bar", {10, 220}, 10, false},
      // The error style's arrows have no length: the press pages on the track.
      {"parts missing", true, "nothing", {220, 10}, 18, true},
  };
  OrvexEngine_GUISkin_o* skin = NewSkin("scroll skin");
  std::vector<OrvexEngine_GUIStyle_o*> parts;
  for (const char* suffix : {"thumb", "leftbutton", "rightbutton", "upbutton", "downbutton"}) {
    OrvexEngine_GUIStyle_o* part = NamedStyle((std::string("bar") + suffix).c_str());
    const bool arrow = std::strcmp(suffix, "thumb") != 0;
    OrvexEngine_GUIStyle_set_fixedWidth(part, arrow ? 15 : 0, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(part, arrow ? 15 : 0, nullptr);
    parts.push_back(part);
  }
  OrvexEngine_GUISkin_set_customStyles(skin, Styles(parts), nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* style = NamedStyle(row.styleName);
    const OrvexEngine_Rect_t rect = row.horizontal ? OrvexEngine_Rect_t{0, 0, 230, 20} : OrvexEngine_Rect_t{0, 0, 20, 230};
    float value = 0;
    std::vector<float> values;
    LogCapture log;
    Run({Mouse(kInputEventMouseDown, row.press.x, row.press.y), Repaint(), Mouse(kInputEventMouseUp, row.press.x, row.press.y)},
        [&] {
          OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
          value = row.horizontal ? OrvexEngine_GUI_HorizontalScrollbar(nullptr, rect, value, 20, 0, 100, style, nullptr)
                                 : OrvexEngine_GUI_VerticalScrollbar(nullptr, rect, value, 20, 0, 100, style, nullptr);
          values.push_back(value);
          return 0;
        },
        [&](size_t i) {
          if (i > 0) NotDue();
        });
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[1], row.after);
    EXPECT_EQ(log.All().find("nothingthumb") != std::string::npos, row.warns) << log.All();
    GetGUIControlIDState().hotControl = 0;
    Gui()->s_ScrollControlId = 0;
  }
}

// The controls' repaints, presses and drags take no managed heap once their styles and states exist.
TEST_F(GUIRepeatTest, ControlsTakeNoHeapOnceWarm) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIStyle_o* arrow = FixedStyle(15, 0);
  TravikArray* contents = Contents(3);
  OrvexEngine_GUIContent_o* content = Pin(reinterpret_cast<OrvexEngine_GUIContent_o*>(travik_object_new(EngineClass("GUIContent"))));
  OrvexEngine_GUIContent_ctor(content, nullptr);
  float slider = 50, bar = 10;
  auto pass = [&] {
    OrvexEngine_GUI_Box(nullptr, {0, 0, 300, 200}, content, style, nullptr);
    OrvexEngine_GUI_RepeatButton(nullptr, {0, 0, 50, 20}, content, style, 2, nullptr);
    OrvexEngine_GUI_DoButtonGrid(nullptr, {0, 30, 300, 20}, 1, contents, 3, style, style, style, style, nullptr);
    const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 77, 0, nullptr);
    slider = OrvexEngine_GUI_Slider(nullptr, {0, 60, 200, 20}, slider, 0, 0, 100, style, style, true, id, nullptr);
    bar = OrvexEngine_GUI_Scroller(nullptr, {0, 90, 230, 20}, bar, 20, 0, 100, style, style, arrow, arrow, true, nullptr);
    return 0;
  };
  const std::vector<InputEvent> events = {Mouse(kInputEventMouseDown, 100, 70), Mouse(kInputEventMouseDrag, 120, 70),
                                          Mouse(kInputEventMouseUp, 120, 70), Repaint(), Mouse(kInputEventMouseDown, 40, 35),
                                          Mouse(kInputEventMouseUp, 140, 35), Repaint()};
  Run(events, pass);
  const uint64_t before = travik_gc_get_allocated_bytes();
  Run(events, pass);
  EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
}

// Held scroll arrows and a held track step on their repaints, reading the local time, and take no
// managed heap once warm either.
TEST_F(GUIRepeatTest, HeldArrowsAndTracksTakeNoHeapOnceWarm) {
  OrvexEngine_GUIStyle_o* style = MadeStyle();
  OrvexEngine_GUIStyle_o* arrow = FixedStyle(15, 0);
  float bar = 40;
  int32_t steps = 0;
  auto pass = [&] {
    const float before = bar;
    bar = OrvexEngine_GUI_Scroller(nullptr, {0, 0, 230, 20}, bar, 20, 0, 100, style, style, arrow, arrow, true, nullptr);
    if (bar != before) ++steps;
    return 0;
  };
  // The second arrow held over three due repaints, then the track held before the thumb over three.
  const std::vector<InputEvent> events = {Mouse(kInputEventMouseDown, 220, 10), Repaint(), Repaint(), Repaint(),
                                          Mouse(kInputEventMouseUp, 220, 10), Mouse(kInputEventMouseDown, 20, 10),
                                          Repaint(), Repaint(), Repaint(), Mouse(kInputEventMouseUp, 20, 10)};
  auto due = [&](size_t) { Due(); };
  Run(events, pass, due);
  steps = 0;
  const uint64_t before = travik_gc_get_allocated_bytes();
  Run(events, pass, due);
  EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
  EXPECT_GE(steps, 6) << "the arrow and the track stepped while held";
}

// A toolbar and the scroll bars find their skin styles by names joined from their style's name: once warm,
// an event joins nothing, and reading the style's name hands out the string kept for that text.
TEST_F(GUIRepeatTest, ToolbarsAndScrollBarsJoinTheirPartNamesOnce) {
  OrvexEngine_GUISkin_o* skin = NewSkin("parts skin");
  std::vector<OrvexEngine_GUIStyle_o*> parts;
  for (const char* name : {"tabmid", "tableft", "tabright", "barthumb", "barleftbutton", "barrightbutton", "barupbutton",
                           "bardownbutton"})
    parts.push_back(NamedStyle(name));
  for (size_t i = 4; i < parts.size(); ++i) {
    OrvexEngine_GUIStyle_set_fixedWidth(parts[i], 15, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(parts[i], 15, nullptr);
  }
  OrvexEngine_GUISkin_set_customStyles(skin, Styles(parts), nullptr);
  OrvexEngine_GUIStyle_o* tab = NamedStyle("tab");
  OrvexEngine_GUIStyle_o* bar = NamedStyle("bar");
  TravikArray* contents = Contents(3);
  float across = 10, down = 10;
  int32_t selected = 0;
  LogCapture log;
  auto pass = [&] {
    OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
    selected = OrvexEngine_GUI_Toolbar(nullptr, {0, 0, 300, 20}, selected, contents, tab, nullptr);
    across = OrvexEngine_GUI_HorizontalScrollbar(nullptr, {0, 30, 230, 20}, across, 20, 0, 100, bar, nullptr);
    down = OrvexEngine_GUI_VerticalScrollbar(nullptr, {250, 30, 20, 230}, down, 20, 0, 100, bar, nullptr);
    return selected;
  };
  const std::vector<InputEvent> events = {Mouse(kInputEventMouseDown, 150, 10), Mouse(kInputEventMouseUp, 250, 10), Repaint(),
                                          Mouse(kInputEventMouseDown, 50, 10), Mouse(kInputEventMouseUp, 50, 10), Repaint()};
  const auto warm = Run(events, pass);
  ASSERT_EQ(warm.size(), events.size());
  EXPECT_EQ(AnswerTo(warm, kMouseUpType), 2);
  EXPECT_EQ(selected, 0);
  TravikString* name = OrvexEngine_GUIStyle_get_name(tab, nullptr);
  uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(OrvexEngine_GUIStyle_get_name(tab, nullptr), name);
  EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
  before = travik_gc_get_allocated_bytes();
  for (int run = 0; run < 40; ++run) ASSERT_EQ(Run(events, pass).size(), events.size());
  EXPECT_EQ(travik_gc_get_allocated_bytes() - before, 0u);
  // A renamed style reads its new name.
  OrvexEngine_GUIStyle_set_name(bar, PassText("bars"), nullptr);
  EXPECT_EQ(PassString(OrvexEngine_GUIStyle_get_name(bar, nullptr)), "bars");
  EXPECT_EQ(log.All().find("bar"), std::string::npos) << "every part was found: " << log.All();
}

// The quads GUI.DrawTexture hands to the engine, recorded in place of the engine's drawing while a test
// records them; otherwise the engine draws.
std::vector<OrvexEngine_InternalDrawTextureArguments_t>& DrawnQuads() {
  static std::vector<OrvexEngine_InternalDrawTextureArguments_t> quads;
  return quads;
}
bool gRecordingQuads = false;
void RecordQuad(OrvexEngine_InternalDrawTextureArguments_t* arguments) {
  if (gRecordingQuads)
    DrawnQuads().push_back(*arguments);
  else
    Graphics_CUSTOM_DrawTexture(reinterpret_cast<const ScriptingDrawTextureArguments*>(arguments));
}

class GUITextureTest : public GUIControlsTest {
 protected:
  void SetUp() override {
    GUIControlsTest::SetUp();
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    DrawnQuads().clear();
    gRecordingQuads = true;
  }
  void TearDown() override {
    gRecordingQuads = false;
    for (int id : made)
      if (Object* object = PPtr<Object>(id).Resolve()) DestroySingleObject(object);
    SetGfxDevice(previous);
    Texture::CleanupClass();
    GUIControlsTest::TearDown();
  }
  OrvexEngine_Texture_o* NewTexture(int width, int height) {
    auto* wrapper = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(EngineClass("Texture2D")));
    Pinned().push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(wrapper), 1));
    OrvexEngine_Texture2D_ctor_Format(wrapper, width, height, kTexFormatARGB32, false, nullptr);
    made.push_back(ScriptingObjectToNative<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(wrapper))->GetInstanceID());
    return reinterpret_cast<OrvexEngine_Texture_o*>(wrapper);
  }
  RecordingGfxDevice device;
  GfxDevice* previous = nullptr;
  std::vector<int> made;
};

// Stretched, the texture fills the rectangle; cropped, the rectangle shows the middle of the texture at
// its own shape; fitted, the texture keeps its shape in the middle of the rectangle. Only repaints draw.
TEST_F(GUITextureTest, TexturesStretchCropOrFitIntoTheRectangle) {
  struct Row {
    const char* name;
    OrvexEngine_Rect_t rect;
    int32_t mode;
    float aspect;  // 0: the texture's own (2:1)
    OrvexEngine_Rect_t screen, source;
  };
  const Row rows[] = {
      {"stretch", {10, 20, 100, 100}, 0, 0, {10, 20, 100, 100}, {0, 0, 1, 1}},
      {"crop a wider rect", {0, 0, 400, 100}, 1, 0, {0, 0, 400, 100}, {0, 0.25f, 1, 0.5f}},
      {"crop a narrower rect", {0, 0, 100, 100}, 1, 0, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
      {"fit a wider rect", {10, 0, 400, 100}, 2, 0, {110, 0, 200, 100}, {0, 0, 1, 1}},
      {"fit a narrower rect", {0, 10, 100, 100}, 2, 0, {0, 35, 100, 50}, {0, 0, 1, 1}},
      {"fit at a given aspect", {0, 0, 100, 100}, 2, 0.5f, {25, 0, 50, 100}, {0, 0, 1, 1}},
  };
  OrvexEngine_Texture_o* texture = NewTexture(64, 32);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrawnQuads().clear();
    Run({Mouse(kInputEventMouseDown, 5, 5), Repaint()}, [&] {
      OrvexEngine_GUI_DrawTexture(nullptr, row.rect, texture, row.mode, true, row.aspect, nullptr);
      return 0;
    });
    ASSERT_EQ(DrawnQuads().size(), 1u);
    const auto& quad = DrawnQuads()[0];
    const float got[] = {quad.screenRect.m_XMin, quad.screenRect.m_YMin, quad.screenRect.m_Width, quad.screenRect.m_Height,
                         quad.sourceRect.m_XMin, quad.sourceRect.m_YMin, quad.sourceRect.m_Width, quad.sourceRect.m_Height};
    const float want[] = {row.screen.m_XMin, row.screen.m_YMin, row.screen.m_Width, row.screen.m_Height,
                          row.source.m_XMin, row.source.m_YMin, row.source.m_Width, row.source.m_Height};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(reinterpret_cast<OrvexEngine_Texture_o*>(quad.texture), texture);
    EXPECT_EQ(quad.leftBorder + quad.rightBorder + quad.topBorder + quad.bottomBorder, 0);
  }
  // Another mode draws nothing; a missing texture warns and draws nothing.
  DrawnQuads().clear();
  LogCapture log;
  Run({Repaint()}, [&] {
    OrvexEngine_GUI_DrawTexture(nullptr, {0, 0, 10, 10}, texture, 3, true, 0, nullptr);
    OrvexEngine_GUI_DrawTexture(nullptr, {0, 0, 10, 10}, nullptr, 0, true, 0, nullptr);
    return 0;
  });
  EXPECT_TRUE(DrawnQuads().empty());
  EXPECT_NE(log.All().find("no texture"), std::string::npos) << log.All();
}

namespace {

// The style draws a button grid asks for, recorded in place of the GUI module's drawing.
struct StyleDraw {
  intptr_t style;
  OrvexEngine_Rect_t position;
  bool hover, active, on, focus;
};
std::vector<StyleDraw>& StyleDraws() {
  static std::vector<StyleDraw> draws;
  return draws;
}
bool gRecordingStyleDraws = false;
void RecordStyleDraw(OrvexEngine_GUIContent_o* content, OrvexEngine_Internal_DrawArguments_t* arguments) {
  if (!gRecordingStyleDraws) {
    GUIStyle_CUSTOM_Internal_Draw(reinterpret_cast<ScriptingObjectPtr>(content),
                                  reinterpret_cast<const GUIDrawArguments*>(arguments));
    return;
  }
  StyleDraws().push_back({arguments->target, arguments->position, arguments->isHover != 0, arguments->isActive != 0,
                          arguments->on != 0, arguments->hasKeyboardFocus != 0});
}

// Both stand-ins are registered as the runtime starts: an earlier call of the wrapper would otherwise have
// resolved the engine's native for good.
const bool gStandInsRegistered = [] {
  bridge_test::AtRuntimeStart([] {
    ScriptingAddInternalCall("OrvexEngine.Graphics::DrawTexture", reinterpret_cast<const void*>(&RecordQuad));
    ScriptingAddInternalCall("OrvexEngine.GUIStyle::Internal_Draw", reinterpret_cast<const void*>(&RecordStyleDraw));
  });
  return true;
}();

}  // namespace

class GUIGridDrawTest : public GUIControlsTest {
 protected:
  void SetUp() override {
    GUIControlsTest::SetUp();
    StyleDraws().clear();
    gRecordingStyleDraws = true;
  }
  void TearDown() override {
    gRecordingStyleDraws = false;
    GUIControlsTest::TearDown();
  }
};

// Each cell of a grid is drawn in the grid's own space with its place's style (the base style when there
// is one content), the selected cell last and on. A cell shows hover when the pointer is over it (or,
// while the grid holds the pointer, nearest to it), unless another control holds the pointer or the GUI
// is disabled and the grid holds nothing; cells show active while the grid holds the pointer, the
// selected one even with the GUI disabled. No cell shows keyboard focus.
TEST_F(GUIGridDrawTest, CellsAreDrawnWithTheirHoverActiveAndOnFlags) {
  enum Look { kBase, kFirst, kMiddle, kLast };
  struct Drawn {
    Look look;
    float x, width;
    bool hover, active, on;
  };
  struct Row {
    const char* name;
    int32_t count, selected;
    bool press;      // a press on the first cell, then a drag to the pointer: the grid holds the pointer
    bool otherHot;   // another control holds the pointer
    bool disabled;   // the GUI is disabled at the repaint
    Vector2f pointer;
    std::vector<Drawn> want;
  };
  // The grid is (10, 10, 300, 30): three cells 100 wide; the pointer at x 160 is over the middle one.
  const Row rows[] = {
      {"hover over a cell", 3, 2, false, false, false, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kMiddle, 100, 100, true, false, false}, {kLast, 200, 100, false, false, true}}},
      {"hover over the selected cell", 3, 1, false, false, false, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kLast, 200, 100, false, false, false}, {kMiddle, 100, 100, true, false, true}}},
      {"no cell selected", 3, -1, false, false, false, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kMiddle, 100, 100, true, false, false}, {kLast, 200, 100, false, false, false}}},
      {"outside and not held: no hover", 3, 1, false, false, false, {400, 100},
       {{kFirst, 0, 100, false, false, false}, {kLast, 200, 100, false, false, false}, {kMiddle, 100, 100, false, false, true}}},
      {"held: the cell under the pointer", 3, 1, true, false, false, {260, 20},
       {{kFirst, 0, 100, false, true, false}, {kLast, 200, 100, true, true, false}, {kMiddle, 100, 100, false, true, true}}},
      {"held outside: the nearest cell", 3, 0, true, false, false, {400, 100},
       {{kMiddle, 100, 100, false, true, false}, {kLast, 200, 100, true, true, false}, {kFirst, 0, 100, false, true, true}}},
      {"another control holds the pointer", 3, 2, false, true, false, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kMiddle, 100, 100, false, false, false}, {kLast, 200, 100, false, false, true}}},
      {"disabled and not held", 3, 2, false, false, true, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kMiddle, 100, 100, false, false, false}, {kLast, 200, 100, false, false, true}}},
      {"disabled while held", 3, 2, true, false, true, {160, 20},
       {{kFirst, 0, 100, false, false, false}, {kMiddle, 100, 100, true, false, false}, {kLast, 200, 100, false, true, true}}},
      {"one content takes the base style", 1, 0, false, false, false, {160, 20}, {{kBase, 0, 300, true, false, true}}},
  };
  OrvexEngine_GUIStyle_o* looks[] = {MadeStyle(), MadeStyle(), MadeStyle(), MadeStyle()};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TravikArray* contents = Contents(row.count);
    std::vector<InputEvent> events;
    if (row.press) events.push_back(Mouse(kInputEventMouseDown, 20, 20));
    events.push_back(Mouse(row.press ? kInputEventMouseDrag : kInputEventMouseMove, row.pointer.x, row.pointer.y));
    events.push_back(Repaint());
    bool disable = false;
    Run(
        events,
        [&] {
          if (disable) OrvexEngine_GUI_set_enabled(nullptr, false, nullptr);
          return OrvexEngine_GUI_DoButtonGrid(nullptr, {10, 10, 300, 30}, row.selected, contents, row.count, looks[kBase],
                                              looks[kFirst], looks[kMiddle], looks[kLast], nullptr);
        },
        [&](size_t i) {
          if (i + 1 != events.size()) return;
          StyleDraws().clear();
          disable = row.disabled;
          if (row.otherHot) GetGUIControlIDState().hotControl = 9999;
        });
    ASSERT_EQ(StyleDraws().size(), row.want.size());
    for (size_t i = 0; i < row.want.size(); ++i) {
      SCOPED_TRACE("draw " + std::to_string(i));
      const StyleDraw& got = StyleDraws()[i];
      const Drawn& want = row.want[i];
      EXPECT_EQ(got.style, looks[want.look]->m_Ptr);
      EXPECT_EQ(got.position.m_XMin, want.x);
      EXPECT_EQ(got.position.m_Width, want.width);
      EXPECT_EQ(got.position.m_YMin, 0);
      EXPECT_EQ(got.position.m_Height, 30);
      EXPECT_EQ(got.hover, want.hover);
      EXPECT_EQ(got.active, want.active);
      EXPECT_EQ(got.on, want.on);
      EXPECT_FALSE(got.focus);
    }
    GetGUIControlIDState().hotControl = 0;
  }
}

// A toolbar is a grid of one row whose end cells take the skin's first and last looks of its style and
// the others the middle look; a look the skin lacks falls back to the middle one, or to the style itself.
TEST_F(GUIGridDrawTest, AToolbarDrawsItsCellsWithTheSkinsLooks) {
  struct Row {
    const char* name;
    std::vector<const char*> skinStyles;
    std::vector<const char*> want;  // the style that draws each cell, in drawing order (the selected last)
  };
  const Row rows[] = {
      {"all three looks", {"tabmid", "tableft", "tabright"}, {"tableft", "tabmid", "tabright", "tabmid"}},
      {"no end looks: the middle one", {"tabmid"}, {"tabmid", "tabmid", "tabmid", "tabmid"}},
      {"no looks: the style itself", {}, {"tab", "tab", "tab", "tab"}},
      {"ends without a middle", {"tableft", "tabright"}, {"tableft", "tab", "tabright", "tab"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUISkin_o* skin = NewSkin("toolbar looks");
    std::vector<OrvexEngine_GUIStyle_o*> styles;
    for (const char* name : row.skinStyles) styles.push_back(NamedStyle(name));
    OrvexEngine_GUISkin_set_customStyles(skin, Styles(styles), nullptr);
    OrvexEngine_GUIStyle_o* tab = NamedStyle("tab");
    TravikArray* contents = Contents(4);
    Run({Repaint()}, [&] {
      OrvexEngine_GUI_set_skin(nullptr, skin, nullptr);
      return OrvexEngine_GUI_Toolbar(nullptr, {0, 0, 400, 20}, 2, contents, tab, nullptr);
    });
    ASSERT_EQ(StyleDraws().size(), row.want.size());
    const float cellX[] = {0, 100, 300, 200};
    for (size_t i = 0; i < row.want.size(); ++i) {
      const StyleDraw& got = StyleDraws()[i];
      std::string name = "<other>";
      if (got.style == tab->m_Ptr) name = "tab";
      for (OrvexEngine_GUIStyle_o* style : styles)
        if (got.style == style->m_Ptr) name = PassString(OrvexEngine_GUIStyle_get_name(style, nullptr));
      EXPECT_EQ(name, row.want[i]) << "draw " << i;
      EXPECT_EQ(got.position.m_XMin, cellX[i]) << "draw " << i;
      EXPECT_EQ(got.on, i == 3) << "draw " << i;
    }
    StyleDraws().clear();
  }
}
