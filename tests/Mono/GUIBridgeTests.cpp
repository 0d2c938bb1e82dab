// The immediate-mode GUI over the managed runtime: OnGUI behaviours run through the GUI module with the
// managed begin and end of a pass around them, their calls of GUIUtility and GUIClip reach the module's
// state, queued presses and releases make clicks, and the natives of events, rectangle offsets and the
// copy buffer behave as scripts expect.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BridgeEngine.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "GUILayoutRecords.h"
#include "GUIScriptState.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {


// Builds an input record ready for the queue. Pressure and click count are set to 1 so that it
// looks like a single ordinary press; character, key code and modifiers stay as the constructor
// leaves them, so a test that needs them, such as the Tab one, sets them on the returned value
// before queueing it.
InputEvent Event(uint64_t type, float x, float y, int32_t display = 0) {
  InputEvent event(display);
  event.type = type;
  event.mousePosition = Vector2f(x, y);
  event.pressure = 1;
  event.clickCount = 1;
  return event;
}

// Frees the native records of the managed GUI objects the tests made, and of the master event and the
// none style, which live as long as the program does.
void ReleaseManagedGUIObjects();

// A window function over the test scripts' window method, which runs the window hook.
ScriptingObjectPtr WindowFunction() {
  // Turns a runtime class into its managed Type object, the form the reflection calls below take.
  // It captures nothing, so it converts to a plain function pointer.
  System_Type_o* (*typeOf)(TravikClass*) = [](TravikClass* klass) {
    return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
  };
  // The delegate's class is the window entry point's first parameter.
  auto* entry = reinterpret_cast<const MethodInfo*>(bridge_test::Method("OrvexEngine", "GUI", "CallWindowDelegate", 7));
  // Taking the delegate class from the signature of the entry point means the delegate made here
  // is of the type the module's window call expects, without spelling out its name.
  TravikClass* functionClass = travik_class_from_type(travik_method_get_param(entry, 0));
  auto* scripts = reinterpret_cast<TravikClass*>(bridge_test::Class("Bridge.GUI", "FirstGUI"));
  TravikClass* intClass = reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Int32"));
  // The one-element Type array picks the DrawWindow overload that takes a single int, the window's
  // ID. GetMethod matches parameter types exactly here, so the script method must keep that
  // signature.
  TravikArray* parameters = travik_array_new(reinterpret_cast<TravikClass*>(bridge_test::Class("System", "Type")), 1);
  static_cast<System_Type_o**>(TravikArrayElements(parameters))[0] = typeOf(intClass);
  // The flags 8 | 16 are BindingFlags.Static and BindingFlags.Public, so an instance or private
  // DrawWindow would not be found.
  System_Reflection_MethodInfo_o* method = System_Type_GetMethod(
      typeOf(scripts), reinterpret_cast<TravikString*>(ScriptingStringNew("DrawWindow")), 8 | 16, nullptr, parameters, nullptr, nullptr);
  // The null first argument suits a static method, which has no receiver. With the flag true a
  // signature that does not fit throws at once instead of answering null. Nothing roots the new
  // delegate, so both callers put it into a GC handle straight away.
  return reinterpret_cast<ScriptingObjectPtr>(System_Delegate_CreateDelegate(nullptr, typeOf(functionClass), nullptr, method, true, nullptr));
}

// Reads the managed static field straight from the class's storage and runs no managed code, so
// calling it in the middle of a pass disturbs nothing. The repaint test compares the value with
// the behaviour's instance ID to prove that the managed begin ran for that behaviour.
int32_t ManagedOwnerID() {
  auto* utilityClass = reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", "GUIUtility"));
  return static_cast<OrvexEngine_GUIUtility_StaticFields*>(utilityClass->staticFields)->s_OriginalID;
}

// The GUI's exit exception or another, inside the given number of wrapping exceptions.
System_Exception_o* MakeException(bool exit, int wraps) {
  // Holds the innermost exception first and ends as the outermost one. With exit true and wraps 2
  // the result is an InvalidOperationException around another one around the ExitGUIException;
  // with wraps 0 the innermost exception itself comes back.
  System_Exception_o* inner;
  if (exit) {
    inner = reinterpret_cast<System_Exception_o*>(ScriptingObjectNew(bridge_test::Class("OrvexEngine", "ExitGUIException")));
    OrvexEngine_ExitGUIException_ctor(reinterpret_cast<OrvexEngine_ExitGUIException_o*>(inner), nullptr);
  } else {
    inner = reinterpret_cast<System_Exception_o*>(
        travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "gui broke"));
  }
  for (int i = 0; i < wraps; ++i) {
    auto* outer = reinterpret_cast<System_Exception_o*>(
        travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "wrapped"));
    // The helper takes only a name and a message, so the link to the inner exception is written
    // into the field directly.
    outer->innerException = inner;
    inner = outer;
  }
  return inner;
}

// A world with the GUI module started (as the engine's start-up does) and an empty GUI event queue.
// The screen a pass lays out its automatic layout in.
class BridgeScreen : public ScreenManager {
 public:
  // A fixed 640 by 480 keeps the automatic layout independent of the machine that runs the tests.
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 480; }
};

// Brings the GUI module up for each test and takes it down again. Tests put their script bodies
// into gui_test::g_OnGUI by slot (FirstGUI runs slot 0, SecondGUI slot 1), create behaviours
// through Behaviour, and drive passes with GUIRepaintHook and GUIInputEventsHook. Hooks capture
// locals of the test by reference, so they are only good while that test's body runs.
class GUIBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gui_test::Reset();
    // A module or a screen manager still present here would mean an earlier test did not take its
    // own down; the test stops then rather than run on somebody else's state.
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    Queue().Clear();
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new BridgeScreen());
    // Before each script call the layout cache in use is noted in layoutRecords, so that the
    // records of a cache that is replaced later can still be released in TearDown. The hook
    // captures this and must not run once the fixture is gone.
    gui_test::g_BeforeEachCall = [this] { layoutRecords.KeepCache(gui_test::LayoutCacheInUse()); };
  }
  // The order matters. The queue is emptied and the layout caches are collected while the module
  // is still up; then the managed objects give back their native records through the module's own
  // natives, and only after that do the module and its class record go. Cleaning the module first
  // would leave those natives working on states that no longer exist.
  void TearDown() override {
    SetScreenManager(nullptr);
    Queue().Clear();
    layoutRecords.KeepStoredCaches();
    ReleaseManagedGUIObjects();
    layoutRecords.Release();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    gui_test::Reset();
  }
  // Static, so that the frame lambdas of the heap tests, which capture nothing, can reach the
  // queue. It dereferences the manager pointer, so use it only between the module's start and its
  // clean-up.
  static GUIEventManager& Queue() { return *GetGUIEventManager(); }
  // Filled by the hook before each script call and by KeepStoredCaches at the end; emptied by
  // Release in TearDown.
  gui_test::LayoutRecords layoutRecords;

  // An active game object with the script; useGUILayout as given.
  MonoBehaviour& Behaviour(const char* className, bool useGUILayout = true) {
    // The class name also serves as the name of the game object. The layout flag is set before the
    // object is activated, so the behaviour already has it when it first hears the GUI.
    GameObject& gameObject = world.Object(className);
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.GUI", className));
    behaviour.SetUseGUILayout(useGUILayout);
    gameObject.Activate();
    return behaviour;
  }

  // Destroyed with the fixture object, which is after TearDown, so the game objects and their
  // behaviours outlive the module's clean-up.
  bridge_test::ScriptWorld world;
};

TEST_F(GUIBridgeTest, ClassCacheIsBuiltOnceAndAgainAfterAReload) {
  GUIScriptingClasses* classes = GetGUIScriptingClasses();
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(GetIMGUIScriptingClasses(), classes);
  // The entries are copied out by value because the rebuild makes the record anew and the old one
  // must not be read afterwards. Their order counts: the last checks pick beginGUI as entry 6 and
  // sliderState as entry 8, so a new entry belongs at the end.
  const void* entries[] = {classes->makeMasterEventCurrent, classes->callWindowDelegate, classes->guiSkin,
                           classes->guiStyle, classes->getGUITargetAttrValue, classes->endGUIFromException,
                           classes->beginGUI, classes->endGUI, classes->sliderState};
  for (const void* entry : entries) EXPECT_NE(entry, nullptr);
  EXPECT_EQ(classes->guiStyle, bridge_test::Class("OrvexEngine", "GUIStyle"));
  EXPECT_EQ(GetIIMGUI()->GetGUIStyleClass(), classes->guiStyle);
  // The domain's class caches are rebuilt: the record is made anew and finds the same entries.
  GetScriptingManager().RebuildClassCache();
  GUIScriptingClasses* rebuilt = GetGUIScriptingClasses();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->beginGUI, entries[6]);
  EXPECT_EQ(rebuilt->sliderState, entries[8]);
}

TEST_F(GUIBridgeTest, RepaintRunsOnGUIInsideBeginAndEndWithTheModulesIDsAndMatrices) {
  // What one pass saw. The hook only records, and the checks come after the repaint, because
  // several of them compare the layout pass with the repaint pass.
  struct Seen {
    std::vector<int32_t> ids;
    Vector2f corner;
    Matrix4x4f matrix;
    int32_t depth;
    bool currentIsTheStatesEvent;
    int32_t owner;
    bool changedAtStart;
    TravikString* temporaryBefore;
  };
  std::vector<Seen> passes;
  gui_test::g_OnGUI[0] = [&](int) {
    Seen seen;
    seen.ids.push_back(OrvexEngine_GUIUtility_GetControlID(nullptr, 31, 0, nullptr));
    // The group moves the origin to (100, 50) with no scroll or render offset, so the local corner
    // (0, 0) unclips to (100, 50) below.
    OrvexEngine_Rect_t group{100, 50, 200, 100};
    OrvexEngine_Vector2_t none{0, 0};
    OrvexEngine_GUIClip_INTERNAL_CALL_Push(nullptr, &group, &none, &none, false, nullptr);
    OrvexEngine_Rect_t button{10, 10, 50, 20};
    // This control passes a rectangle along with its request, unlike the one before it. The
    // rectangle is given in the group's coordinates and is later found unchanged in the object's
    // state, not moved by the group's origin.
    seen.ids.push_back(OrvexEngine_GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(nullptr, 32, 1, &button, nullptr));
    OrvexEngine_Vector2_t corner{0, 0};
    OrvexEngine_GUIClip_INTERNAL_CALL_Unclip_Vector2(nullptr, &corner, nullptr);
    seen.corner = Vector2f(corner.x, corner.y);
    // Scaling x and y by 2 gives a matrix that differs from the identity in elements (0, 0) and
    // (1, 1), the two that are checked after the repaint.
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    OrvexEngine_GUIClip_INTERNAL_CALL_SetMatrix(nullptr, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&scale), nullptr);
    OrvexEngine_GUIClip_INTERNAL_CALL_GetMatrix(nullptr, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&seen.matrix), nullptr);
    OrvexEngine_GUIClip_Pop(nullptr, nullptr);
    // Read inside the pass, where the depth is 1; after the repaint it must be back at 0.
    seen.depth = GetCurrentGUIState().onGUIDepth;
    OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
    seen.currentIsTheStatesEvent =
        current != nullptr && reinterpret_cast<InputEvent*>(current->m_Ptr) == &GetCurrentGUIState().GetEvent();
    // The managed begin ran: it noted the owner and cleared the changed flag. The end clears what the
    // pass left in the shared content.
    seen.owner = ManagedOwnerID();
    // The flag is read first and then set to true on purpose. The second pass can see false again
    // only if the managed begin cleared what the first pass left behind.
    seen.changedAtStart = OrvexEngine_GUI_get_changed(nullptr, nullptr);
    OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
    seen.temporaryBefore = OrvexEngine_GUIContent_Temp(nullptr, reinterpret_cast<TravikString*>(ScriptingStringNew("left")), nullptr)->m_Text;
    passes.push_back(seen);
  };
  MonoBehaviour& behaviour = Behaviour("FirstGUI");
  LogCapture log;
  GUIRepaintHook(0);
  // A layout pass, then the repaint, each inside the managed begin and end.
  ASSERT_EQ(passes.size(), 2u);
  for (const Seen& pass : passes) {
    EXPECT_EQ(pass.owner, behaviour.GetInstanceID());
    EXPECT_FALSE(pass.changedAtStart);
    EXPECT_NE(pass.temporaryBefore, nullptr);
  }
  EXPECT_EQ(OrvexEngine_GUIContent_Temp(nullptr, nullptr, nullptr)->m_Text, nullptr) << "the end of the pass cleared it";
  EXPECT_EQ(passes[0].ids, passes[1].ids) << "a control keeps its ID from the layout pass to the repaint";
  EXPECT_NE(passes[0].ids[0], passes[0].ids[1]);
  EXPECT_EQ(passes[1].corner.x, 100);
  EXPECT_EQ(passes[1].corner.y, 50);
  EXPECT_EQ(passes[1].matrix.Get(0, 0), 2);
  EXPECT_EQ(passes[1].matrix.Get(1, 1), 2);
  EXPECT_EQ(passes[1].depth, 1);
  EXPECT_TRUE(passes[0].currentIsTheStatesEvent) << "the master event shares the module's record";
  EXPECT_TRUE(passes[1].currentIsTheStatesEvent);
  EXPECT_EQ(log.All().find("GUI Error"), std::string::npos) << log.All();
  // The control's rectangle is remembered for the repaint, not the layout pass.
  const ObjectGUIState& object = behaviour.GetObjectGUIState();
  // Two passes asked for two IDs each, yet only two are stored: the repaint finds the entries of
  // the layout pass again instead of adding new ones. The first control gave no rectangle and
  // keeps the mark (-1, -1, -1, -1).
  ASSERT_EQ(object.ids.size(), 2u);
  EXPECT_EQ(object.ids[1].rect, Rectf(10, 10, 50, 20));
  EXPECT_EQ(object.ids[0].rect, Rectf(-1, -1, -1, -1));
  EXPECT_EQ(GetCurrentGUIState().onGUIDepth, 0);
}

// A button at (100, 50, 80, 20) made of the control-ID and hot-control natives: a press inside takes
// the mouse, a release clicks when it is inside.
struct TestButton {
  // Counts completed clicks; the test resets it before each row, while the button object itself
  // stays the same for all rows.
  int clicks = 0;
  void OnGUI() {
    // The ID is asked for in each call, before looking at the event. IDs follow the sequence of
    // requests, so asking only for some event types would let the ID of the press differ from that
    // of the release.
    const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 2001, 0, nullptr);
    GUIState& state = GetCurrentGUIState();
    InputEvent& event = state.GetEvent();
    const Vector2f p = event.mousePosition;
    // The left and top edges belong to the button and the right and bottom ones do not: x runs
    // from 100 up to but not including 180, y from 50 up to but not including 70.
    const bool inside = p.x >= 100 && p.x < 180 && p.y >= 50 && p.y < 70;
    switch (state.GetEventTypeForControl(event, id)) {
      case kInputEventMouseDown:
        if (inside) {
          // Making the control hot is what ties the later release to this press, wherever the
          // mouse is by then. Marking the event as used makes the dispatch take it out of the
          // queue.
          OrvexEngine_GUIUtility_Internal_SetHotControl(nullptr, id, nullptr);
          event.type = kInputEventUsed;
        }
        break;
      case kInputEventMouseUp:
        // A release is handled only by the control that took the press. It lets go and uses the
        // event even when the mouse has left; only the click count depends on the position.
        if (OrvexEngine_GUIUtility_Internal_GetHotControl(nullptr, nullptr) == id) {
          OrvexEngine_GUIUtility_Internal_SetHotControl(nullptr, 0, nullptr);
          event.type = kInputEventUsed;
          if (inside) ++clicks;
        }
        break;
      default:
        break;
    }
  }
};

TEST_F(GUIBridgeTest, QueuedPressAndReleaseClickOnlyWhenReleasedInside) {
  struct Row {
    const char* name;
    Vector2f press, release;
    int clicks;
    // For a press at (10, 10) the button never becomes hot, so it ignores the release over it as
    // well and both events stay: 2. In the other rows the press makes it hot and the release is
    // its own, so none stays.
    size_t leftInQueue;  // the events no OnGUI used
  };
  const Row rows[] = {
      {"inside", {110, 60}, {120, 62}, 1, 0},
      {"released outside", {110, 60}, {300, 62}, 0, 0},
      {"pressed outside", {10, 10}, {120, 62}, 0, 2},
  };
  TestButton button;
  gui_test::g_OnGUI[0] = [&](int) { button.OnGUI(); };
  Behaviour("FirstGUI");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    button.clicks = 0;
    // The row that presses outside leaves its events behind, so each row begins with an empty
    // queue.
    Queue().Clear();
    Queue().QueueEvent(Event(kInputEventMouseDown, row.press.x, row.press.y));
    Queue().QueueEvent(Event(kInputEventMouseUp, row.release.x, row.release.y));
    // One call dispatches both queued events in order, the press before the release.
    GUIInputEventsHook();
    EXPECT_EQ(button.clicks, row.clicks);
    EXPECT_EQ(Queue().GetEventCount(), row.leftInQueue);
    // Whatever the outcome, no control may still hold the mouse; a hot control left over would
    // swallow the input of the next row.
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  }
}

TEST_F(GUIBridgeTest, QueuedPressAndReleaseOverTheNativeButtonClickOnce) {
  // The module's own button, with the IDs its OnGUI pass hands out; a release outside only lets go.
  struct Row {
    const char* name;
    Vector2f press, release;
    int clicks;
  };
  const Row rows[] = {{"inside", {110, 60}, {120, 62}, 1}, {"released outside", {110, 60}, {300, 62}, 0}};
  int clicks = 0;
  // The default style and the empty content do for this test: it follows the mouse logic of the
  // button and its rectangle, not what is drawn.
  const GUIStyle style;
  const GUIContent content;
  gui_test::g_OnGUI[0] = [&](int) {
    // DoButton answers true in the one pass that completes a click and false in the layout and
    // press passes, so counting the true answers counts the clicks.
    if (gui_style::DoButton(GetCurrentGUIState(), Rectf(100, 50, 80, 20), content, style)) ++clicks;
  };
  Behaviour("FirstGUI");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clicks = 0;
    Queue().Clear();
    Queue().QueueEvent(Event(kInputEventMouseDown, row.press.x, row.press.y));
    Queue().QueueEvent(Event(kInputEventMouseUp, row.release.x, row.release.y));
    GUIInputEventsHook();
    EXPECT_EQ(clicks, row.clicks);
    // Unlike the pressed-outside case of the test above, both rows press inside, so the button
    // takes the press and therefore the release as well, even the one at (300, 62).
    EXPECT_EQ(Queue().GetEventCount(), 0u) << "the button used both events";
    EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  }
}

TEST_F(GUIBridgeTest, DraggedWindowMovesAndKeepsItsRectangleAcrossDeclarations) {
  // Window 5 declared at (10, 10, 100, 50) in every pass, dragged by its top 20 pixels.
  ScriptingGCHandle function = ScriptingGCHandleNew(WindowFunction());
  const GUIStyle frame;
  std::vector<Rectf> declared;
  gui_test::g_OnGUI[0] = [&](int) {
    GUIState& state = GetCurrentGUIState();
    // The window is declared only in layout passes. With three queued events, each with a layout
    // pass of its own, declared ends up with three rectangles.
    if (state.GetEvent().type != kInputEventLayout) return;
    declared.push_back(GUIWindowList::DoWindow(state, 5, Rectf(10, 10, 100, 50), ScriptingGCHandleGetTarget(function),
                                               GUIContent(), nullptr, &frame, nullptr, false, false));
  };
  // The drag area is in window coordinates: the full width of 100 and the top 20 pixels. The press
  // at (20, 15) on a window at (10, 10) lands at (10, 5) in it, inside that strip.
  gui_test::g_Window = [](int) { GUIWindowList::DragWindow(GetCurrentGUIState(), Rectf(0, 0, 100, 20)); };
  Behaviour("FirstGUI");
  Queue().QueueEvent(Event(kInputEventMouseDown, 20, 15));
  Queue().QueueEvent(Event(kInputEventMouseDrag, 70, 45));
  Queue().QueueEvent(Event(kInputEventMouseUp, 70, 45));
  GUIInputEventsHook();
  EXPECT_EQ(Queue().GetEventCount(), 0u) << "the window's drag used every event";
  EXPECT_EQ(GetGUIControlIDState().hotControl, 0);
  GUIWindowList* windows = GetGUIManagerPtr()->GetKeyboardState(0).windows;
  ASSERT_NE(windows, nullptr);
  ASSERT_NE(windows->FindWindow(5), nullptr);
  // The mouse went from (20, 15) to (70, 45), that is by (50, 30), and the window from (10, 10) to
  // (60, 40) with its size unchanged.
  EXPECT_EQ(windows->FindWindow(5)->rect, Rectf(60, 40, 100, 50));
  EXPECT_EQ(windows->focusedWindow, 5);
  // The release's layout pass still passed the old rectangle; the window kept the dragged one.
  ASSERT_EQ(declared.size(), 3u);
  // DoWindow returns the window's own rectangle and not the one passed in. That is what lets a
  // script declare the same constant rectangle in every pass without pulling the window back.
  EXPECT_EQ(declared[2], Rectf(60, 40, 100, 50));
  EXPECT_NE(std::find(gui_test::g_Calls.begin(), gui_test::g_Calls.end(), "Window 5"), gui_test::g_Calls.end());
  ScriptingGCHandleFree(function);
}

TEST_F(GUIBridgeTest, OnlyTheWindowUnderTheMouseShowsHoverAndWindowsDrawBackToFront) {
  // Window 1 at (0, 0, 100, 100) declared first lies in front of window 2 at (50, 50, 100, 100).
  ScriptingGCHandle function = ScriptingGCHandleNew(WindowFunction());
  // Windows 1 and 2 are declared in layout passes only, 1 before 2, which puts 1 in front. They
  // overlap in the square from (50, 50) to (100, 100).
  gui_test::g_OnGUI[0] = [&](int) {
    GUIState& state = GetCurrentGUIState();
    if (state.GetEvent().type != kInputEventLayout) return;
    for (int32_t id : {1, 2})
      GUIWindowList::DoWindow(state, id, Rectf(id == 1 ? 0.0f : 50.0f, id == 1 ? 0.0f : 50.0f, 100, 100),
                              ScriptingGCHandleGetTarget(function), GUIContent(), nullptr, nullptr, nullptr, false, false);
  };
  std::vector<std::string> seen;
  gui_test::g_Window = [&](int id) {
    GUIState& state = GetCurrentGUIState();
    // Layout and mouse passes also run the window function; only the repaint is recorded, so seen
    // lists the windows in the order they are drawn, with the hover flag each one saw.
    if (state.GetEvent().type == kInputEventRepaint)
      seen.push_back(std::to_string(id) + (GetGUIControlIDState().hoverAllowed != 0 ? " hover" : " -"));
  };
  Behaviour("FirstGUI");
  struct Row {
    Vector2f mouse;
    std::vector<std::string> drawn;
  };
  // Window 2 is drawn first in each row because it lies behind. At (70, 70) both windows contain
  // the mouse and only the front one may show hover; (120, 120) lies in window 2 alone, (300, 300)
  // in neither.
  const Row rows[] = {
      {{70, 70}, {"2 -", "1 hover"}},   // the shared area belongs to the front window
      {{120, 120}, {"2 hover", "1 -"}},
      {{300, 300}, {"2 -", "1 -"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mouse.x);
    seen.clear();
    // The latest event of the display carries the mouse into the repaint.
    Queue().QueueEvent(Event(kInputEventMouseMove, row.mouse.x, row.mouse.y));
    GUIInputEventsHook();
    // Nothing uses the move, so it is dropped here after the dispatch has noted its mouse
    // position; otherwise the moves would pile up from row to row.
    Queue().Clear();
    GUIRepaintHook(0);
    EXPECT_EQ(seen, row.drawn);
    EXPECT_EQ(GetGUIControlIDState().hoverAllowed, 1) << "after the windows every control may show hover again";
  }
  ScriptingGCHandleFree(function);
}

TEST_F(GUIBridgeTest, NullContentIsReportedAndReadsAsEmpty) {
  LogCapture log;
  GUIStyle style;
  const Rectf rect(0, 0, 10, 10);
  // No behaviour runs here, so the test makes display 0 current by hand for the native call and
  // takes it off again afterwards; the two calls must stay paired.
  PushGUIDisplay(0);
  GetCurrentGUIState().GetEvent().type = kInputEventRepaint;
  // A null content is not an exception: the button reports it in the log, goes on with empty
  // content and answers that it was not clicked.
  EXPECT_FALSE(GUI_CUSTOM_INTERNAL_CALL_DoButton(&rect, nullptr, &style));
  PopGUIDisplay();
  EXPECT_NE(log.All().find("GUIContent is null. Use GUIContent.none."), std::string::npos);
  EXPECT_EQ(GUIContentFromManaged(nullptr).text.length, 0);
}

TEST_F(GUIBridgeTest, DefaultSkinIgnoresTheModeAndIsNullWithoutTheBuiltinFile) {
  // These tests load no built-in file: both modes answer the same null, and asking again changes nothing.
  LogCapture log;
  EXPECT_EQ(GUIUtility_CUSTOM_Internal_GetDefaultSkin(0), nullptr);
  EXPECT_EQ(GUIUtility_CUSTOM_Internal_GetDefaultSkin(1), nullptr);
  EXPECT_EQ(GUIUtility_CUSTOM_Internal_GetDefaultSkin(0), nullptr);
  // A missing built-in skin is an expected state and must not write to the log, not even on the
  // first request.
  EXPECT_TRUE(log.Entries().empty()) << log.All();
}

TEST_F(GUIBridgeTest, UnusedPressClearsKeyboardFocusAndTabCyclesFocus) {
  std::vector<int32_t> ids;
  gui_test::g_OnGUI[0] = [&](int) {
    // Each pass starts the list anew, so ids holds the controls of the last pass only and not
    // those of all passes so far.
    ids.clear();
    for (int32_t hint : {1, 2}) ids.push_back(OrvexEngine_GUIUtility_GetControlID(nullptr, hint, 1, nullptr));
  };
  Behaviour("FirstGUI");
  // The first repaint registers both controls before any Tab arrives; without it there would be
  // nothing to move the focus to and no IDs to compare with.
  GUIRepaintHook(0);
  ASSERT_EQ(ids.size(), 2u);
  // A copy, because the hook refills ids during the dispatches below.
  const std::vector<int32_t> controls = ids;
  // A reference to the live state, so each check in the loop reads the focus as the latest
  // dispatch left it.
  const GUIKeyboardState& keyboard = GetGUIManagerPtr()->GetKeyboardState(0);
  struct Row {
    uint16_t character;
    int32_t modifiers;
    int expected;  // index into the controls
  };
  // From nothing, forward to the first; on to the second; around to the first; Shift goes back.
  const Row rows[] = {{9, 0, 0}, {25, 0, 1}, {9, 0, 0}, {9, kInputEventShift, 1}};
  for (const Row& row : rows) {
    InputEvent tab = Event(kInputEventKeyDown, 0, 0);
    tab.character = row.character;
    tab.modifiers = row.modifiers;
    Queue().QueueEvent(tab);
    GUIInputEventsHook();
    // A Tab that no control used may still be in the queue and would be dispatched again with the
    // next row, moving the focus a second time.
    Queue().Clear();
    EXPECT_EQ(keyboard.keyboardControl, controls[row.expected]) << row.character << " " << row.modifiers;
  }
  // Neither control reacts to the press at (5, 5). It drops the keyboard focus to 0 but is not
  // consumed by that, so it is still in the queue.
  Queue().QueueEvent(Event(kInputEventMouseDown, 5, 5));
  GUIInputEventsHook();
  EXPECT_EQ(keyboard.keyboardControl, 0);
  EXPECT_EQ(Queue().GetEventCount(), 1u) << "nothing used the press";
}

TEST_F(GUIBridgeTest, PlainBehavioursGetTheEventFirstAndAUsedEventStopsTheOthers) {
  // Both hooks append to one list, so it shows how the calls of the two behaviours interleave and
  // which event type each saw.
  std::vector<std::string> order;
  gui_test::g_OnGUI[0] = [&](int) { order.push_back("layout " + std::to_string(GetCurrentGUIState().GetEvent().type)); };
  gui_test::g_OnGUI[1] = [&](int) {
    InputEvent& event = GetCurrentGUIState().GetEvent();
    order.push_back("plain " + std::to_string(event.type));
    if (event.type == kInputEventKeyDown) event.type = kInputEventUsed;
  };
  Behaviour("FirstGUI");
  Behaviour("SecondGUI", false);
  Queue().QueueEvent(Event(kInputEventKeyDown, 0, 0));
  Queue().QueueEvent(Event(kInputEventMouseDown, 0, 0));
  GUIInputEventsHook();
  // SecondGUI, without automatic layout, hears each event first although it was attached last. It
  // uses the key (type 4), so FirstGUI gets its layout pass (type 8) but never the key itself. The
  // press (type 0) is used by nobody, so FirstGUI gets a layout pass and then the press.
  const std::vector<std::string> expected = {"plain 4", "layout 8", "plain 0", "layout 8", "layout 0"};
  EXPECT_EQ(order, expected);
  ASSERT_EQ(Queue().GetEventCount(), 1u) << "only the used key left the queue";
  EXPECT_EQ(Queue().GetEventAt(0).type, kInputEventMouseDown);
}

// What every allocator of the engine holds (bytes, blocks), and the C library's heap in use.
struct HeapUse {
  // The C library's figure is kept apart from the engine's counts because memory taken straight
  // from malloc passes by the engine's allocators. The defaulted comparison demands that all three
  // are equal, so a swap of one block for another of a different size counts as a change.
  size_t bytes;
  long blocks;
  size_t library;
  bool operator==(const HeapUse&) const = default;
};

HeapUse Heap() {
  MemoryManager& manager = GetMemoryManager();
  // The fallback allocator is read separately and then the listed allocators are added on top, so
  // the sums cover both. The answer is a plain value, so taking a measurement adds nothing to what
  // it measures.
  HeapUse use{manager.GetFallbackAllocator()->GetAllocatedMemorySize(),
              manager.GetFallbackAllocator()->GetNumberOfAllocations(), mallinfo2().uordblks};
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) {
    use.bytes += manager.GetAllocatorAt(i)->GetAllocatedMemorySize();
    use.blocks += manager.GetAllocatorAt(i)->GetNumberOfAllocations();
  }
  return use;
}

// Runs 20 frames at a time, at most five times, and answers the heap before and after the first run that
// left it as it found it, else the last run's: frames that allocate change every run, while a free the
// collector's finalizer thread makes of an earlier object lands in some run only.
std::pair<HeapUse, HeapUse> HeapAroundWarmFrames(const std::function<void()>& frame, int* framesRun = nullptr) {
  HeapUse before{}, after{};
  for (int attempt = 0; attempt < 5; ++attempt) {
    before = Heap();
    for (int i = 0; i < 20; ++i) frame();
    after = Heap();
    // Adds up the frames of all attempts, including those whose figures were thrown away, since
    // their side effects such as clicks happened as well. The caller sets the counter to zero
    // first.
    if (framesRun != nullptr) *framesRun += 20;
    // Equal figures end the search. At most five attempts of 20 frames run, so a frame that really
    // allocates each time still ends the loop after 100 frames, with a difference for the caller
    // to report.
    if (before == after) break;
  }
  return {before, after};
}

TEST_F(GUIBridgeTest, RepaintsAndDispatchesTakeNoHeapOnceWarm) {
  gui_test::g_OnGUI[0] = [](int) {
    for (int32_t hint : {1, 2, 3}) OrvexEngine_GUIUtility_GetControlID(nullptr, hint, 1, nullptr);
    OrvexEngine_Rect_t group{10, 10, 100, 100};
    OrvexEngine_Vector2_t none{0, 0};
    // Push and pop are balanced in the same call, so the clip stack has the same depth in every
    // frame and its storage need not grow.
    OrvexEngine_GUIClip_INTERNAL_CALL_Push(nullptr, &group, &none, &none, false, nullptr);
    OrvexEngine_GUIClip_Pop(nullptr, nullptr);
  };
  // Without the automatic layout, whose layout event makes its records anew each time.
  Behaviour("FirstGUI", false);
  Behaviour("SecondGUI", false);
  // Nothing uses these, so the queue stays as it is from one dispatch to the next.
  for (uint64_t type : {kInputEventMouseDown, kInputEventMouseUp, kInputEventKeyDown})
    Queue().QueueEvent(Event(type, 20, 20));
  auto frame = [] {
    GUIInputEventsHook();
    GUIRepaintHook(0);
  };
  // The first frames may allocate, for example to make room for the IDs of the two behaviours.
  // They run before anything is measured.
  for (int i = 0; i < 3; ++i) frame();
  gui_test::g_Calls.clear();
  // The test support's record of calls grows with each frame. Emptying it and reserving room up
  // front keeps its own reallocation out of the figures; this has to come after the warm-up
  // frames, which fill it too.
  gui_test::g_Calls.reserve(4096);
  const auto [before, after] = HeapAroundWarmFrames(frame);
  EXPECT_EQ(before.bytes, after.bytes);
  EXPECT_EQ(before.blocks, after.blocks);
  EXPECT_EQ(before.library, after.library);
  // The same three events are still there, so every measured dispatch really had work to do.
  EXPECT_EQ(Queue().GetEventCount(), 3u);
}

TEST_F(GUIBridgeTest, ManagedContentIsReadInPlaceAndButtonsTakeNoHeapOnceWarm) {
  ScriptingClassPtr klass = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "GUIContent");
  ASSERT_NE(klass, nullptr);
  ScriptingObjectPtr content = ScriptingObjectNew(klass);
  ASSERT_NE(content, nullptr);
  // The content is held only by native code from here on, so the handle keeps it alive through the
  // allocations of the strings and through all the frames.
  const ScriptingGCHandle keep = ScriptingGCHandleNew(content);
  // Writes a string reference into a managed field at the offset the runtime reports for that
  // field name. The offset counts from the start of the object, which is why it is added to the
  // object's own address.
  auto store = [&](const char* field, ScriptingStringPtr value) {
    const int offset = ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(klass, field));
    std::memcpy(reinterpret_cast<char*>(content) + offset, &value, sizeof(value));
  };
  // The text is given as UTF-8, where the last letter takes two bytes. The managed string is
  // UTF-16, so the five bytes become four units, the last being 0xE9.
  store("m_Text", ScriptingStringNew("OK \xc3\xa9"));
  store("m_Tooltip", ScriptingStringNew("tip"));
  const GUIContent& read = GUIContentFromManaged(content);
  ASSERT_EQ(read.text.length, 4);
  EXPECT_EQ(read.text.data[0], u'O');
  EXPECT_EQ(read.text.data[3], 0xE9);
  EXPECT_EQ(read.tooltip.length, 3);
  EXPECT_EQ(read.image, 0);
  // The prefix label's record is apart: filling it leaves the first one as it was.
  GUIContentFromManaged(nullptr, true);
  EXPECT_EQ(GUIContentFromManaged(content).text.length, 4);

  GUIStyle style;
  int clicks = 0;
  gui_test::g_OnGUI[0] = [&](int) {
    const Rectf rect(10, 10, 50, 20);
    if (GUI_CUSTOM_INTERNAL_CALL_DoButton(&rect, ScriptingGCHandleGetTarget(keep), &style)) ++clicks;
  };
  Behaviour("FirstGUI", false);  // without the automatic layout, whose layout event makes its records anew
  // Each frame makes exactly one click: the press and the release at (20, 20) lie inside the
  // button, which covers x from 10 to 60 and y from 10 to 30. The button uses both events, so the
  // queue is empty again at the end of the frame.
  auto frame = [] {
    Queue().QueueEvent(Event(kInputEventMouseDown, 20, 20));
    Queue().QueueEvent(Event(kInputEventMouseUp, 20, 20));
    GUIInputEventsHook();
    GUIRepaintHook(0);
  };
  for (int i = 0; i < 3; ++i) frame();
  gui_test::g_Calls.clear();
  gui_test::g_Calls.reserve(4096);
  int framesRun = 0;
  const auto [before, after] = HeapAroundWarmFrames(frame, &framesRun);
  EXPECT_EQ(before.bytes, after.bytes);
  EXPECT_EQ(before.blocks, after.blocks);
  // The counter is not reset after the warm-up, so the three warm-up frames count as well. If the
  // first run of 20 is already steady, 23 clicks are expected; with five runs it is 103.
  EXPECT_EQ(clicks, 3 + framesRun);
  ScriptingGCHandleFree(keep);
}

// At namespace scope because the hook given to the module is a lambda without captures, which can
// read a global but no local of the test.
MonoBehaviour* gSingle = nullptr;

TEST_F(GUIBridgeTest, ASingleReceiverAloneHearsTheGUI) {
  std::vector<int> heard;
  gui_test::g_OnGUI[0] = [&](int slot) { heard.push_back(slot); };
  gui_test::g_OnGUI[1] = [&](int slot) { heard.push_back(slot); };
  Behaviour("FirstGUI");
  MonoBehaviour& dialog = Behaviour("SecondGUI");
  // The receiver needs no place in the list.
  dialog.GetGUINode().RemoveFromList();
  gSingle = &dialog;
  SetGUISingleReceiverHook([] { return gSingle; });
  GUIRepaintHook(0);
  // Slot 1, the dialog, is called for the layout pass and for the repaint. FirstGUI is still in
  // the list but hears nothing while a receiver is named.
  EXPECT_EQ(heard, (std::vector<int>{1, 1}));
  // Answering none gives the list back.
  heard.clear();
  gSingle = nullptr;
  GUIRepaintHook(0);
  // The hook is taken out before the last check, so that it does not stay installed for the tests
  // that follow.
  SetGUISingleReceiverHook(nullptr);
  // Only slot 0 is heard now. The dialog left the list above, so it stays silent once it is no
  // longer the single receiver.
  EXPECT_EQ(heard, (std::vector<int>{0, 0}));
}

TEST_F(GUIBridgeTest, DisplayMaskSelectsTheDisplaysAnOnGUIRuns) {
  std::vector<int> displays;
  gui_test::g_OnGUI[0] = [&](int) { displays.push_back(GetCurrentGUIDisplay()); };
  MonoBehaviour& behaviour = Behaviour("SecondDisplayGUI");  // its attribute names display 1 only
  // The mask has one bit for each display: display 1 is 1 << 1 = 2, display 0 is 1 << 0 = 1.
  EXPECT_EQ(behaviour.GetGUIDisplayMask(), 2);
  GUIRepaintHook(0);
  EXPECT_TRUE(displays.empty());
  GUIRepaintHook(1);
  // Display 1 is recorded twice, for the layout pass and the repaint pass of that one hook call;
  // the call for display 0 before it ran no OnGUI at all.
  EXPECT_EQ(displays, (std::vector<int>{1, 1}));
  // No attribute: display 0 only.
  EXPECT_EQ(Behaviour("SecondGUI").GetGUIDisplayMask(), 1);
}

// The look-up the module makes: the method's own attribute of exactly the attribute class, found also on a
// base class's method; -1 without the method or the attribute.
TEST_F(GUIBridgeTest, TheDisplayAttributeOfAGUIMethodIsFoundByName) {
  struct Row {
    const char* className;
    const char* method;
    int32_t mask;
  };
  // The value -1 sets "no attribute" apart from a mask. It comes back for a method without the
  // attribute as well as for a method that does not exist; neither case throws.
  const Row rows[] = {
      {"SecondDisplayGUI", "OnGUI", 2}, {"DerivedDisplayGUI", "OnGUI", 2}, {"FirstGUI", "OnGUI", -1},
      {"PlainGUI", "OnGUI", -1},        {"SecondDisplayGUI", "Missing", -1}, {"FirstGUI", "DrawWindow", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.className) + "." + row.method);
    auto* type = reinterpret_cast<System_Type_o*>(
        travik_type_get_object(travik_class_get_type(reinterpret_cast<TravikClass*>(bridge_test::Class("Bridge.GUI", row.className)))));
    EXPECT_EQ(OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue(
                  nullptr, type, reinterpret_cast<TravikString*>(ScriptingStringNew(row.method)), nullptr),
              row.mask);
  }
  // A null type does throw. The comparison of rfind at position 0 with 0 asks whether the text
  // starts with the exception's name and leaves the message after it open.
  EXPECT_EQ(bridge_test::RaisedWithMessage([] {
              OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue(
                  nullptr, nullptr, reinterpret_cast<TravikString*>(ScriptingStringNew("OnGUI")), nullptr);
            }).rfind("System.NullReferenceException", 0),
            0u);
}

// The exit exception ends a pass quietly, itself or wrapped once; anything else is logged. Either way the
// pass leaves no clip and no depth behind.
TEST_F(GUIBridgeTest, ThrowingOnGUIIsLoggedUnlessItIsTheGUIsExitAndLeavesNoClipBehind) {
  struct Row {
    const char* name;
    int wraps;  // how many exceptions wrap the thrown one
    bool exit;  // the innermost is the exit exception
    bool logged;
  };
  // Only one level of wrapping is looked through. An exit exception inside one other exception
  // still ends the pass quietly, while inside two it is treated like any other error and logged.
  const Row rows[] = {
      {"other", 0, false, true}, {"exit", 0, true, false}, {"exit wrapped once", 1, true, false},
      {"exit wrapped twice", 2, true, true}, {"other wrapped once", 1, false, true},
  };
  // The hook reads the row through this pointer, so one hook serves all rows; it must be set
  // before each repaint.
  const Row* current = nullptr;
  gui_test::g_OnGUI[0] = [&](int) {
    OrvexEngine_Rect_t group{1, 1, 5, 5};
    OrvexEngine_Vector2_t none{0, 0};
    // The group is pushed and never popped here, because the raise below leaves the function. A
    // clip count of 0 afterwards therefore shows that the module cleans up after a pass that was
    // cut short.
    OrvexEngine_GUIClip_INTERNAL_CALL_Push(nullptr, &group, &none, &none, false, nullptr);
    travik_raise_exception(reinterpret_cast<TravikException*>(MakeException(current->exit, current->wraps)));
  };
  Behaviour("FirstGUI");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    current = &row;
    // Made anew for each row, so the count covers that row's repaint alone. A logged row gives 2
    // because the layout pass and the repaint pass each throw.
    bridge_test::ExceptionLog exceptions;
    GUIRepaintHook(0);
    EXPECT_EQ(exceptions.Entries().size(), row.logged ? 2u : 0u) << "both passes throw";
    EXPECT_EQ(GetGUIState(0).GetClipState().GetCount(), 0u);
    EXPECT_EQ(GetGUIState(0).onGUIDepth, 0);
  }
}

// The managed GUI objects a test made, pinned until the fixture frees their records.
std::vector<uint32_t>& Made() {
  static std::vector<uint32_t> handles;
  return handles;
}

template <typename T>
T* Keep(T* object) {
  // The 1 asks for a pinned handle, so the raw pointers the tests hold stay good. The object is
  // handed back so that the call can wrap the expression that creates it.
  Made().push_back(travik_gchandle_new(reinterpret_cast<TravikObject*>(object), 1));
  return object;
}

void ReleaseManagedGUIObjects() {
  TravikClass* eventClass = reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", "Event"));
  TravikClass* styleClass = reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", "GUIStyle"));
  auto* events = static_cast<OrvexEngine_Event_StaticFields*>(eventClass->staticFields);
  auto* styles = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
  // The two shared objects are registered before the static fields are cleared; after that the
  // handle is all that holds them. With the fields null, the next test makes a new master event
  // and a new none style instead of using ones whose records are gone.
  if (events->s_MasterEvent != nullptr) Keep(events->s_MasterEvent);
  if (styles->s_None != nullptr) Keep(styles->s_None);
  events->s_MasterEvent = events->s_Current = nullptr;
  styles->s_None = nullptr;
  for (uint32_t handle : Made()) {
    TravikObject* object = travik_gchandle_get_target(handle);
    // The object's exact class decides which native frees its record. Whatever is neither an event
    // nor a style is taken for a RectOffset, so registering an object of a fourth class with Keep
    // needs a branch of its own here.
    if (object->klass == eventClass) {
      OrvexEngine_Event_Cleanup(reinterpret_cast<OrvexEngine_Event_o*>(object), nullptr);
    } else if (object->klass == styleClass) {
      OrvexEngine_GUIStyle_Cleanup(reinterpret_cast<OrvexEngine_GUIStyle_o*>(object), nullptr);
    } else {
      auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(object);
      // An offset with a source style only points into that style's record and owns nothing;
      // freeing it would release memory inside the style.
      if (offset->m_SourceStyle == nullptr) OrvexEngine_RectOffset_Cleanup(offset, nullptr);
    }
    travik_gchandle_free(handle);
  }
  // The list is static and outlives the fixture, so it is emptied; otherwise the next clean-up
  // would use handles that are already freed.
  Made().clear();
}

// A managed event with its native record, made as scripts make one.
OrvexEngine_Event_o* NewEvent(int32_t display) {
  auto* event = reinterpret_cast<OrvexEngine_Event_o*>(ScriptingObjectNew(bridge_test::Class("OrvexEngine", "Event")));
  // Init creates the native record for the given display. Most tests read or write that record
  // directly afterwards, so an event without it would be of no use to them.
  OrvexEngine_Event_Init(event, display, nullptr);
  return Keep(event);
}

TEST_F(GUIBridgeTest, EventNatives) {
  OrvexEngine_Event_o* event = NewEvent(0);
  OrvexEngine_Event_set_type(event, kInputEventKeyDown, nullptr);
  // Use changes the event's type to 12, used, and keeps no trace of the key press it was; hence
  // the type is set again before the next step.
  OrvexEngine_Event_Use(event, nullptr);
  EXPECT_EQ(OrvexEngine_Event_get_rawType(event, nullptr), 12);
  EXPECT_EQ(OrvexEngine_Event_get_type(event, nullptr), 12);
  // With the GUI disabled a key press reads as ignored; its raw type stays.
  OrvexEngine_Event_set_type(event, kInputEventKeyDown, nullptr);
  GetGUIState(0).enabled = 0;
  EXPECT_EQ(OrvexEngine_Event_get_type(event, nullptr), 11);
  EXPECT_EQ(OrvexEngine_Event_get_rawType(event, nullptr), 4);
  GetGUIState(0).enabled = 1;
  // A display index outside the eight states reads display 0's state instead of past the end.
  OrvexEngine_Event_set_displayIndex(event, 9, nullptr);
  GetGUIState(0).enabled = 0;
  EXPECT_EQ(OrvexEngine_Event_get_type(event, nullptr), 11);
  GetGUIState(0).enabled = 1;
  // Popping: false and unchanged on an empty queue, else the front event moves into the record.
  EXPECT_FALSE(OrvexEngine_Event_PopEvent(nullptr, event, nullptr));
  EXPECT_EQ(OrvexEngine_Event_get_rawType(event, nullptr), 4);
  InputEvent queued = Event(kInputEventMouseUp, 3, 4);
  Queue().QueueEvent(queued);
  EXPECT_TRUE(OrvexEngine_Event_PopEvent(nullptr, event, nullptr));
  EXPECT_EQ(OrvexEngine_Event_get_rawType(event, nullptr), 1);
  EXPECT_EQ(Queue().GetEventCount(), 0u);
  // The record becomes a state's current event, which the state lets go of when the event is freed.
  auto* native = static_cast<InputEvent*>(reinterpret_cast<ScriptingHandleObject*>(event)->nativeHandle);
  // The record's target index decides which display's state takes it as its current event, so it
  // is set to 2 before the hand-over. From then on state 2 points at memory the managed event
  // owns.
  native->targetIndex = 2;
  OrvexEngine_Event_Internal_SetNativeEvent(event, reinterpret_cast<intptr_t>(native), nullptr);
  EXPECT_EQ(&GetGUIState(2).GetEvent(), native);
  OrvexEngine_Event_Cleanup(event, nullptr);
  // Had the state kept the pointer, it would now refer to a freed record. The managed object has
  // no record either, so the next native call on it raises instead of reading freed memory.
  EXPECT_NE(&GetGUIState(2).GetEvent(), native);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_Event_get_rawType(event, nullptr); }), "System.NullReferenceException: GetRef");
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_Event_Use(nullptr, nullptr); }), "System.NullReferenceException: GetRef");
}

TEST_F(GUIBridgeTest, RectOffsetsAddAndRemoveInFloat) {
  ScriptingObjectPtr offsets = ScriptingObjectNew(bridge_test::Class("OrvexEngine", "RectOffset"));
  RectOffset_CUSTOM_Init(offsets);
  RectOffset_Set_Custom_PropLeft(offsets, 2);
  RectOffset_Set_Custom_PropRight(offsets, 3);
  RectOffset_Set_Custom_PropTop(offsets, 4);
  RectOffset_Set_Custom_PropBottom(offsets, 5);
  EXPECT_EQ(RectOffset_Get_Custom_PropHorizontal(offsets), 5);
  EXPECT_EQ(RectOffset_Get_Custom_PropVertical(offsets), 9);
  struct Row {
    void (*call)(ScriptingObjectPtr, const Rectf*, Rectf*);
    Rectf in, out;
  };
  // Add moves the origin out by left and top and grows the size by both sides: 10 - 2 = 8, 10 - 4
  // = 6, 100 + 5 = 105, 50 + 9 = 59. Remove does the reverse. In the last row the fractions
  // survive, 0.5 - 2 = -1.5, although the offsets themselves are integers.
  const Row rows[] = {
      {&RectOffset_CUSTOM_INTERNAL_CALL_Add, {10, 10, 100, 50}, {8, 6, 105, 59}},
      {&RectOffset_CUSTOM_INTERNAL_CALL_Remove, {10, 10, 100, 50}, {12, 14, 95, 41}},
      {&RectOffset_CUSTOM_INTERNAL_CALL_Add, {0.5f, 0.25f, 1, 1}, {-1.5f, -3.75f, 6, 10}},
  };
  for (const Row& row : rows) {
    Rectf out;
    row.call(offsets, &row.in, &out);
    EXPECT_EQ(out, row.out) << out.x << " " << out.y << " " << out.width << " " << out.height;
  }
  RectOffset_CUSTOM_Cleanup(offsets);
  // Cleaning up twice, or cleaning up a null object, does nothing. Reading or writing a property
  // afterwards raises, since the object has no record any more.
  RectOffset_CUSTOM_Cleanup(offsets);
  RectOffset_CUSTOM_Cleanup(nullptr);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { RectOffset_Get_Custom_PropLeft(offsets); }), "System.NullReferenceException: GetRef");
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { RectOffset_Set_Custom_PropTop(nullptr, 1); }), "System.NullReferenceException: GetRef");
}

TEST_F(GUIBridgeTest, StyleFieldsAndAddressesInsideTheStyle) {
  ScriptingObjectPtr style = ScriptingObjectNew(bridge_test::Class("OrvexEngine", "GUIStyle"));
  GUIStyle_CUSTOM_Init(style);
  // A direct view of the record behind the managed object. The rows below compare what a setter
  // stored here with what the getter answers, so a setter and getter that both used the same wrong
  // field would still be noticed.
  const auto& native = *static_cast<GUIStyle*>(reinterpret_cast<ScriptingHandleObject*>(style)->nativeHandle);
  struct IntRow {
    void (*set)(ScriptingObjectPtr, int32_t);
    int32_t (*get)(ScriptingObjectPtr);
    const int32_t* field;
  };
  const IntRow ints[] = {
      {&GUIStyle_Set_Custom_PropImagePosition, &GUIStyle_Get_Custom_PropImagePosition, &native.imagePosition},
      {&GUIStyle_Set_Custom_PropAlignment, &GUIStyle_Get_Custom_PropAlignment, &native.alignment},
      {&GUIStyle_Set_Custom_PropClipping, &GUIStyle_Get_Custom_PropClipping, &native.textClipping},
      {&GUIStyle_Set_Custom_PropFontSize, &GUIStyle_Get_Custom_PropFontSize, &native.fontSize},
      {&GUIStyle_Set_Custom_PropFontStyle, &GUIStyle_Get_Custom_PropFontStyle, &native.fontStyle},
  };
  // The value is raised before each use, so the five properties get 4, 5, 6, 7 and 8 in turn and
  // cannot be mistaken for one another.
  int32_t value = 3;
  for (const IntRow& row : ints) {
    row.set(style, ++value);
    EXPECT_EQ(*row.field, value);
    EXPECT_EQ(row.get(style), value);
  }
  struct BoolRow {
    void (*set)(ScriptingObjectPtr, bool);
    bool (*get)(ScriptingObjectPtr);
    const bool* field;
  };
  const BoolRow bools[] = {
      {&GUIStyle_Set_Custom_PropWordWrap, &GUIStyle_Get_Custom_PropWordWrap, &native.wordWrap},
      {&GUIStyle_Set_Custom_PropStretchWidth, &GUIStyle_Get_Custom_PropStretchWidth, &native.stretchWidth},
      {&GUIStyle_Set_Custom_PropStretchHeight, &GUIStyle_Get_Custom_PropStretchHeight, &native.stretchHeight},
      {&GUIStyle_Set_Custom_PropRichText, &GUIStyle_Get_Custom_PropRichText, &native.richText},
  };
  for (const BoolRow& row : bools) {
    // Both values are written in turn, so at least one of the two writes changes the field
    // whatever its default is.
    for (bool flag : {true, false}) {
      row.set(style, flag);
      EXPECT_EQ(*row.field, flag);
      EXPECT_EQ(row.get(style), flag);
    }
  }
  GUIStyle_Set_Custom_PropFixedWidth(style, 12.5f);
  GUIStyle_Set_Custom_PropFixedHeight(style, 7.25f);
  EXPECT_EQ(native.fixedWidth, 12.5f);
  EXPECT_EQ(GUIStyle_Get_Custom_PropFixedHeight(style), 7.25f);
  const Vector2f offset(3, -4);
  GUIStyle_CUSTOM_INTERNAL_set_contentOffset(style, &offset);
  Vector2f read;
  GUIStyle_CUSTOM_INTERNAL_get_contentOffset(style, &read);
  EXPECT_EQ(read.x, 3);
  EXPECT_EQ(read.y, -4);
  GUIStyle_Set_Custom_PropName(style, ScriptingStringNew("box"));
  EXPECT_STREQ(ScriptingStringToStdString(GUIStyle_Get_Custom_PropName(style)).c_str(), "box");
  // Writing through the addresses changes the style; the offsets are copied in by value.
  static_cast<GUIStyleState*>(GUIStyle_CUSTOM_GetStyleStatePtr(style, 5))->textColor = ColorRGBAf(1, 0, 0, 1);
  EXPECT_EQ(native.onHover.textColor.r, 1);
  RectOffset padding{1, 2, 3, 4};
  // Offset index 2 is padding and index 3 is overflow. The local padding is copied field by field
  // into the style, so it may go out of scope afterwards.
  GUIStyle_CUSTOM_AssignRectOffset(style, 2, &padding);
  EXPECT_EQ(native.padding.bottom, 4);
  EXPECT_EQ(GUIStyle_CUSTOM_GetRectOffsetPtr(style, 3), &native.overflow);
  // The valid indices are 0 to 7 for states and 0 to 3 for offsets; one past the end and a
  // negative one both raise rather than give an address outside the style. The first 24 characters
  // are just the exception's name.
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { GUIStyle_CUSTOM_GetStyleStatePtr(style, 8); }).substr(0, 24), "System.ArgumentException");
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { GUIStyle_CUSTOM_GetRectOffsetPtr(style, -1); }).substr(0, 24), "System.ArgumentException");
  // A copy is a record of its own.
  ScriptingObjectPtr copy = ScriptingObjectNew(bridge_test::Class("OrvexEngine", "GUIStyle"));
  const int32_t size = GUIStyle_Get_Custom_PropFontSize(style);
  GUIStyle_CUSTOM_InitCopy(copy, style);
  // Changing the copy's size to 99 must not show in the original, which keeps the 7 written by the
  // integer rows above. Each of the two is then cleaned up on its own.
  GUIStyle_Set_Custom_PropFontSize(copy, 99);
  EXPECT_EQ(GUIStyle_Get_Custom_PropFontSize(style), size);
  EXPECT_STREQ(ScriptingStringToStdString(GUIStyle_Get_Custom_PropName(copy)).c_str(), "box");
  GUIStyle_CUSTOM_Cleanup(copy);
  GUIStyle_CUSTOM_Cleanup(style);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { GUIStyle_Get_Custom_PropAlignment(style); }), "System.NullReferenceException: GetRef");
}

TEST_F(GUIBridgeTest, CopyBufferGivesTheTextBack) {
  // The texts cover plain ASCII, the empty string, and a line break together with a letter outside
  // ASCII, so both the conversion to the buffer and the one back are checked.
  for (const char* text : {"hello", "", "zwei Zeilen\nund ümlaute"}) {
    OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, ScriptingStringNew(text), nullptr);
    EXPECT_EQ(ScriptingStringToStdString(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr)).c_str(),
              std::string(text));
  }
}

}  // namespace

namespace {

template <typename T>
T* New(const char* className) {
  // Only allocates the managed object and registers it for clean-up. The caller runs the
  // constructor it wants, which is what gives the object its native record.
  return Keep(reinterpret_cast<T*>(ScriptingObjectNew(bridge_test::Class("OrvexEngine", className))));
}

// The order of the values is left, right, top, bottom, the same as the managed constructor takes
// them.
OrvexEngine_RectOffset_o* NewOffset(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  auto* offset = New<OrvexEngine_RectOffset_o>("RectOffset");
  OrvexEngine_RectOffset_ctor_Values(offset, left, right, top, bottom, nullptr);
  return offset;
}

OrvexEngine_GUIStyle_o* NewStyle() {
  auto* style = New<OrvexEngine_GUIStyle_o>("GUIStyle");
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  return style;
}

// Valid only while the style has its record; after its finalizer the pointer is 0 and must not be
// followed.
const GUIStyle& NativeStyle(OrvexEngine_GUIStyle_o* style) { return *reinterpret_cast<const GUIStyle*>(style->m_Ptr); }

std::string Text(TravikString* text) { return ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str(); }

}  // namespace

TEST_F(GUIBridgeTest, ManagedRectOffsetsGrowAndShrinkRectangles) {
  struct Row {
    const char* name;
    int32_t left, right, top, bottom;
    OrvexEngine_Rect_t in, added, removed;
    int32_t horizontal, vertical;
  };
  // In the negative row a left of -2 turns the effect around: adding moves x from 10 to 12 and
  // cuts the width from 100 to 98, removing moves x to 8 and widens to 102.
  const Row rows[] = {
      {"positive", 1, 2, 3, 4, {10, 20, 100, 50}, {9, 17, 103, 57}, {11, 23, 97, 43}, 3, 7},
      {"negative left", -2, 0, 0, 0, {10, 20, 100, 50}, {12, 20, 98, 50}, {8, 20, 102, 50}, -2, 0},
      {"none", 0, 0, 0, 0, {0.5f, 0.25f, 3, 4}, {0.5f, 0.25f, 3, 4}, {0.5f, 0.25f, 3, 4}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_RectOffset_o* offset = NewOffset(row.left, row.right, row.top, row.bottom);
    const OrvexEngine_Rect_t added = OrvexEngine_RectOffset_Add(offset, row.in, nullptr);
    const OrvexEngine_Rect_t removed = OrvexEngine_RectOffset_Remove(offset, row.in, nullptr);
    // The rectangle is four floats without padding, so comparing bytes compares all of them at
    // once, and exactly. The expected values are all exact in float, so no tolerance is needed.
    EXPECT_EQ(std::memcmp(&added, &row.added, sizeof added), 0) << added.m_XMin << " " << added.m_YMin << " " << added.m_Width << " " << added.m_Height;
    EXPECT_EQ(std::memcmp(&removed, &row.removed, sizeof removed), 0) << removed.m_XMin << " " << removed.m_Width;
    EXPECT_EQ(OrvexEngine_RectOffset_get_horizontal(offset, nullptr), row.horizontal);
    EXPECT_EQ(OrvexEngine_RectOffset_get_vertical(offset, nullptr), row.vertical);
    // The finalizer is called directly instead of waiting for the collector, which makes the
    // freeing of the record visible at a known point.
    OrvexEngine_RectOffset_Finalize(offset, nullptr);
    EXPECT_EQ(offset->m_Ptr, 0) << "an owned record is freed by its finalizer";
  }
  auto* fresh = New<OrvexEngine_RectOffset_o>("RectOffset");
  OrvexEngine_RectOffset_ctor(fresh, nullptr);
  EXPECT_EQ(Text(OrvexEngine_RectOffset_ToString(fresh, nullptr)), "RectOffset (l:0 r:0 t:0 b:0)");
  EXPECT_EQ(Text(OrvexEngine_RectOffset_ToString(NewOffset(1, -2, 3, 4), nullptr)), "RectOffset (l:1 r:-2 t:3 b:4)");
  OrvexEngine_RectOffset_Finalize(fresh, nullptr);
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_RectOffset_get_left(fresh, nullptr); }), "System.NullReferenceException: GetRef");
}

// Each offset accessor pairs its slot with its own native index (the slots and the indices are ordered
// differently); a borrowed offset writes into its style and its finalizer leaves the style's record alone.
TEST_F(GUIBridgeTest, StyleOffsetsAreBorrowedFromTheStylesRecord) {
  using Getter = OrvexEngine_RectOffset_o* (*)(OrvexEngine_GUIStyle_o*, const MethodInfo*);
  using Setter = void (*)(OrvexEngine_GUIStyle_o*, OrvexEngine_RectOffset_o*, const MethodInfo*);
  struct Row {
    const char* name;
    Getter get;
    Setter set;
    // A pointer to member names the native field each accessor pair must reach, so one loop body
    // can check all four and catch a pair wired to a neighbour's field.
    const RectOffset GUIStyle::*native;
  };
  const Row rows[] = {
      {"border", &OrvexEngine_GUIStyle_get_border, &OrvexEngine_GUIStyle_set_border, &GUIStyle::border},
      {"margin", &OrvexEngine_GUIStyle_get_margin, &OrvexEngine_GUIStyle_set_margin, &GUIStyle::margin},
      {"padding", &OrvexEngine_GUIStyle_get_padding, &OrvexEngine_GUIStyle_set_padding, &GUIStyle::padding},
      {"overflow", &OrvexEngine_GUIStyle_get_overflow, &OrvexEngine_GUIStyle_set_overflow, &GUIStyle::overflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_o* style = NewStyle();
    const RectOffset& native = NativeStyle(style).*row.native;
    OrvexEngine_RectOffset_o* borrowed = row.get(style, nullptr);
    // Both calls give the same object. Scripts may therefore hold on to the result and see later
    // changes to the style through it.
    EXPECT_EQ(row.get(style, nullptr), borrowed) << "the wrapper is made once";
    EXPECT_EQ(reinterpret_cast<const void*>(borrowed->m_Ptr), &native);
    EXPECT_EQ(borrowed->m_SourceStyle, style);
    // The write goes through the borrowed wrapper and arrives in the style at once, since both use
    // the same memory.
    OrvexEngine_RectOffset_set_top(borrowed, 7, nullptr);
    EXPECT_EQ(native.top, 7);
    // The setter copies the four numbers and does not adopt the given offset, so the wrapper
    // fetched earlier still points at the style's record and reads the new bottom of 4.
    row.set(style, NewOffset(1, 2, 3, 4), nullptr);
    EXPECT_EQ(native.left, 1);
    EXPECT_EQ(native.right, 2);
    EXPECT_EQ(native.top, 3);
    EXPECT_EQ(native.bottom, 4);
    EXPECT_EQ(OrvexEngine_RectOffset_get_bottom(borrowed, nullptr), 4) << "the cached wrapper shows the copied values";
    OrvexEngine_RectOffset_Finalize(borrowed, nullptr);
    // The pointer stays set, unlike that of an owned offset, and the style's values remain
    // readable after the wrapper's finalizer.
    EXPECT_EQ(borrowed->m_Ptr, reinterpret_cast<intptr_t>(&native)) << "a borrowed record is never freed";
    EXPECT_EQ(native.left, 1);
    EXPECT_EQ(bridge_test::RaisedWithMessage([&] { row.set(style, nullptr, nullptr); }).substr(0, 30), "System.NullReferenceException:");
    OrvexEngine_GUIStyle_Finalize(style, nullptr);
    EXPECT_EQ(style->m_Ptr, 0);
  }
}

TEST_F(GUIBridgeTest, StyleScreenSizesHeightDependenceAndTheSharedNoneStyle) {
  struct Row {
    const char* name;
    float fixedWidth, fixedHeight;
    OrvexEngine_Vector2_t content, size;
  };
  // The padding below adds 2 + 3 = 5 across and 1 + 1 = 2 down. 10.2 + 5 = 15.2 is rounded up to
  // 16, and 5 + 2 = 7 is already whole. A fixed size other than 0 replaces the computed one
  // without padding or rounding, so 3.5 stays 3.5.
  const Row rows[] = {
      {"content and padding rounded up", 0, 0, {10.2f, 5}, {16, 7}},
      {"fixed width", 40, 0, {10.2f, 5}, {40, 7}},
      {"fixed height", 0, 3.5f, {10.2f, 5}, {16, 3.5f}},
      {"whole sums stay", 0, 0, {11, 6}, {16, 8}},
  };
  OrvexEngine_GUIStyle_o* style = NewStyle();
  OrvexEngine_GUIStyle_set_padding(style, NewOffset(2, 3, 1, 1), nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrvexEngine_GUIStyle_set_fixedWidth(style, row.fixedWidth, nullptr);
    OrvexEngine_GUIStyle_set_fixedHeight(style, row.fixedHeight, nullptr);
    const OrvexEngine_Vector2_t size = OrvexEngine_GUIStyle_CalcScreenSize(style, row.content, nullptr);
    EXPECT_EQ(size.x, row.size.x);
    EXPECT_EQ(size.y, row.size.y);
  }
  struct HeightRow {
    float fixedHeight;
    bool wordWrap;
    int32_t imagePosition;
    bool dependent;
  };
  // The height depends on the width only when no height is fixed, word wrap is on and the image
  // position is not 2. Position 3 still counts as dependent, so it is that one value and not any
  // nonzero one that switches it off.
  const HeightRow heights[] = {{0, true, 0, true}, {0, true, 2, false}, {0, false, 0, false}, {10, true, 0, false}, {0, true, 3, true}};
  for (const HeightRow& row : heights) {
    OrvexEngine_GUIStyle_set_fixedHeight(style, row.fixedHeight, nullptr);
    OrvexEngine_GUIStyle_set_wordWrap(style, row.wordWrap, nullptr);
    OrvexEngine_GUIStyle_set_imagePosition(style, row.imagePosition, nullptr);
    EXPECT_EQ(OrvexEngine_GUIStyle_get_isHeightDependantOnWidth(style, nullptr), row.dependent)
        << row.fixedHeight << " " << row.wordWrap << " " << row.imagePosition;
  }
  // A copy has its own record with the same values.
  OrvexEngine_GUIStyle_set_name(style, reinterpret_cast<TravikString*>(ScriptingStringNew("box")), nullptr);
  auto* copy = New<OrvexEngine_GUIStyle_o>("GUIStyle");
  OrvexEngine_GUIStyle_ctor_Copy(copy, style, nullptr);
  EXPECT_NE(copy->m_Ptr, style->m_Ptr);
  EXPECT_EQ(Text(OrvexEngine_GUIStyle_ToString(copy, nullptr)), "GUIStyle 'box'");
  EXPECT_EQ(NativeStyle(copy).padding.right, 3);
  // Copying from null raises from inside the constructor, after the object itself has been
  // allocated and registered, so the fixture still meets this object in its clean-up.
  auto* orphan = New<OrvexEngine_GUIStyle_o>("GUIStyle");
  EXPECT_EQ(bridge_test::RaisedWithMessage([&] { OrvexEngine_GUIStyle_ctor_Copy(orphan, nullptr, nullptr); }).substr(0, 30),
            "System.NullReferenceException:");
  // The none style is made once, with the defaults of a new style.
  OrvexEngine_GUIStyle_o* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(OrvexEngine_GUIStyle_get_none(nullptr, nullptr), none);
  EXPECT_TRUE(OrvexEngine_GUIStyle_get_stretchWidth(none, nullptr));
  EXPECT_FALSE(OrvexEngine_GUIStyle_get_stretchHeight(none, nullptr));
  EXPECT_TRUE(OrvexEngine_GUIStyle_get_richText(none, nullptr));
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(
      reinterpret_cast<TravikClass*>(bridge_test::Class("OrvexEngine", "GUIStyle"))->staticFields);
  EXPECT_TRUE(statics->showKeyboardFocus);
  OrvexEngine_GUIStyle_Finalize(copy, nullptr);
  OrvexEngine_GUIStyle_Finalize(style, nullptr);
}

TEST_F(GUIBridgeTest, KeyDescriptionsMakeKeyDownEvents) {
  constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8, kFunction = 64;
  struct Row {
    const char* text;
    int32_t keyCode;
    uint16_t character;
    int32_t modifiers;
    const char* logged;  // a part of the error logged, or null for none
  };
  // A description is a run of prefixes, & for Alt, ^ for Control, % for Command and # for Shift,
  // followed by a key name in any case. "#" alone names a modifier but no key and is logged, while
  // the empty text is accepted silently. A letter loses its character when a modifier is held:
  // "#a" gives key 97 and character 0. Named keys such as the arrows also set the function bit,
  // but Tab and Escape do not.
  const Row rows[] = {
      {"", 0, 0, 0, nullptr},
      {"#", 0, 0, kShift, "''"},
      {"a", 97, 'a', 0, nullptr},
      {"A", 97, 'a', 0, nullptr},
      {"#a", 97, 0, kShift, nullptr},
      {"%#X", 120, 0, kCommand | kShift, nullptr},
      {"[3]", 259, '3', 0, nullptr},
      {"[-]", 269, '-', 0, nullptr},
      {"[equals]", 272, '=', 0, nullptr},
      {"[enter]", 271, '\n', 0, nullptr},
      {"UP", 273, 0, kFunction, nullptr},
      {"left", 276, 0, kFunction, nullptr},
      {"right", 275, 0, kFunction, nullptr},
      {"pgdown", 281, 0, kFunction, nullptr},
      {"page up", 280, 0, kFunction, nullptr},
      {"backspace", 8, 0, kFunction, nullptr},
      {"tab", 9, 0, 0, nullptr},
      {"^f1", 282, 0, kControl | kFunction, nullptr},
      {"F15", 296, 0, kFunction, nullptr},
      {"[esc]", 27, 0, 0, nullptr},
      {"&return", 13, '\n', kAlt, nullptr},
      {"space", 32, ' ', 0, nullptr},
      {"escape", 27, 0, 0, nullptr},
      {"&Mouse2", 325, 0, kAlt, nullptr},
      {"nosuchkey", 0, 0, 0, "'nosuchkey'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A capture for each row, so an error logged for one description cannot satisfy or spoil the
    // check of another.
    LogCapture log;
    OrvexEngine_Event_o* event = Keep(
        OrvexEngine_Event_KeyboardEvent(nullptr, reinterpret_cast<TravikString*>(ScriptingStringNew(row.text)), nullptr));
    ASSERT_NE(event, nullptr);
    // Even a description that cannot be read gives a key-down event, with key code 0, and never
    // null; the caller learns of the mistake from the log alone.
    EXPECT_EQ(OrvexEngine_Event_get_rawType(event, nullptr), kInputEventKeyDown);
    EXPECT_EQ(OrvexEngine_Event_get_keyCode(event, nullptr), row.keyCode);
    EXPECT_EQ(OrvexEngine_Event_get_character(event, nullptr), row.character);
    EXPECT_EQ(OrvexEngine_Event_get_modifiers(event, nullptr), row.modifiers);
    if (row.logged == nullptr)
      EXPECT_EQ(log.All(), "");
    else
      EXPECT_NE(log.All().find(row.logged), std::string::npos) << log.All();
  }
  // No text is an empty description.
  OrvexEngine_Event_o* nullText = Keep(OrvexEngine_Event_KeyboardEvent(nullptr, nullptr, nullptr));
  EXPECT_EQ(OrvexEngine_Event_get_keyCode(nullText, nullptr), 0);
}

namespace {

OrvexEngine_Event_o* RecordedEvent(uint64_t type, float x, float y, int32_t modifiers, uint16_t keyCode = 0) {
  // The event starts on display 0 and is registered for clean-up by NewEvent. The fields are then
  // written straight into the native record, so no setter can change or reject the combination
  // under test.
  OrvexEngine_Event_o* event = NewEvent(0);
  auto* native = reinterpret_cast<InputEvent*>(event->m_Ptr);
  native->type = type;
  native->mousePosition = Vector2f(x, y);
  native->modifiers = modifiers;
  native->keyCode = keyCode;
  return event;
}

}  // namespace

// Outside a GUI pass a press or release reads as ignored (the mouse is in no clip), so the mouse rows move.
TEST_F(GUIBridgeTest, EventsCompareByKindIgnoringCapsLockAndHashWithEveryModifier) {
  struct Row {
    const char* name;
    OrvexEngine_Event_o* a;
    OrvexEngine_Event_o* b;
    bool equal;
  };
  // Kept in a variable because the last two rows need the same object twice: another repaint with
  // equal values is not equal to it, but the event is equal to itself.
  OrvexEngine_Event_o* repaint = RecordedEvent(kInputEventRepaint, 0, 0, 0);
  // Mouse events compare type, position and modifiers, with 32, caps lock, left out. Key events
  // compare the key code and ignore the position: (1, 1) and (9, 9) are equal. Other kinds have no
  // value to compare, so only the same object is equal.
  const Row rows[] = {
      {"mouse, caps lock apart", RecordedEvent(kInputEventMouseMove, 3, 4, 1), RecordedEvent(kInputEventMouseMove, 3, 4, 1 | 32), true},
      {"mouse, other position", RecordedEvent(kInputEventMouseMove, 3, 4, 0), RecordedEvent(kInputEventMouseMove, 3, 4.5f, 0), false},
      {"mouse, shift apart", RecordedEvent(kInputEventMouseDrag, 3, 4, 0), RecordedEvent(kInputEventMouseDrag, 3, 4, 1), false},
      {"key, same code", RecordedEvent(kInputEventKeyDown, 1, 1, 2, 97), RecordedEvent(kInputEventKeyDown, 9, 9, 2, 97), true},
      {"key, other code", RecordedEvent(kInputEventKeyDown, 0, 0, 0, 97), RecordedEvent(kInputEventKeyDown, 0, 0, 0, 98), false},
      {"key down and up", RecordedEvent(kInputEventKeyDown, 0, 0, 0, 97), RecordedEvent(5 /* key up */, 0, 0, 0, 97), false},
      {"two repaints", repaint, RecordedEvent(kInputEventRepaint, 0, 0, 0), false},
      {"itself", repaint, repaint, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OrvexEngine_Event_Equals(row.a, reinterpret_cast<TravikObject*>(row.b), nullptr), row.equal);
  }
  EXPECT_FALSE(OrvexEngine_Event_Equals(repaint, nullptr, nullptr));
  // An object of another class is simply unequal; neither it nor null raises.
  EXPECT_FALSE(OrvexEngine_Event_Equals(repaint, reinterpret_cast<TravikObject*>(ScriptingStringNew("Repaint")), nullptr));
  // 37 times the key code, or the position's hash, or 1; then OR-ed with every modifier bit.
  EXPECT_EQ(OrvexEngine_Event_GetHashCode(RecordedEvent(kInputEventKeyDown, 0, 0, 2, 97), nullptr), (97 * 37) | 2);
  // The key code counts as an unsigned 16-bit number: 0xFFFF * 37 is 0x24FFDB, and with the bits
  // of 96 set it becomes 0x24FFFB. Read as a signed number the code would be -1 and the hash
  // something else.
  EXPECT_EQ(OrvexEngine_Event_GetHashCode(RecordedEvent(5 /* key up */, 0, 0, 32 | 64, 0xFFFF), nullptr),
            static_cast<int32_t>(0xFFFFu * 37u) | 96);
  // A repaint has neither key nor position to hash, so the base value is 1 and the result 1 * 37 =
  // 37.
  EXPECT_EQ(OrvexEngine_Event_GetHashCode(repaint, nullptr), 37);
  OrvexEngine_Vector2_t position{3, 4};
  const int32_t positionHash = OrvexEngine_Vector2_GetHashCode(&position, nullptr);
  const int32_t plain = OrvexEngine_Event_GetHashCode(RecordedEvent(kInputEventMouseDrag, 3, 4, 0), nullptr);
  // The product is formed in unsigned arithmetic because a position's hash can be large; it then
  // wraps as C# arithmetic does, whereas an overflowing signed product would be undefined in C++.
  EXPECT_EQ(plain, static_cast<int32_t>(static_cast<uint32_t>(positionHash) * 37u));
  EXPECT_EQ(OrvexEngine_Event_GetHashCode(RecordedEvent(kInputEventMouseDrag, 3, 4, 32), nullptr), plain | 32);
  // The flags derived from the record.
  OrvexEngine_Event_o* key = RecordedEvent(5 /* key up */, 0, 0, 1 | 4, 13);
  EXPECT_TRUE(OrvexEngine_Event_get_isKey(key, nullptr));
  EXPECT_FALSE(OrvexEngine_Event_get_isMouse(key, nullptr));
  EXPECT_TRUE(OrvexEngine_Event_get_shift(key, nullptr));
  EXPECT_TRUE(OrvexEngine_Event_get_alt(key, nullptr));
  EXPECT_TRUE(OrvexEngine_Event_get_isMouse(RecordedEvent(kInputEventMouseDrag, 0, 0, 0), nullptr));
  EXPECT_FALSE(OrvexEngine_Event_get_isMouse(repaint, nullptr));
}

TEST_F(GUIBridgeTest, EventTextsNameTheirKindsValues) {
  OrvexEngine_Event_o* key = RecordedEvent(kInputEventKeyDown, 0, 0, 1, 27);
  // The character is still 0 here and its part is left out of the text. Once it is set below, it
  // appears between the type and the modifiers, as its number: 'a' is 97.
  EXPECT_EQ(Text(OrvexEngine_Event_ToString(key, nullptr)), "Event:KeyDown   Modifiers:Shift   KeyCode:Escape");
  reinterpret_cast<InputEvent*>(key->m_Ptr)->character = 'a';
  reinterpret_cast<InputEvent*>(key->m_Ptr)->keyCode = 97;
  EXPECT_EQ(Text(OrvexEngine_Event_ToString(key, nullptr)), "Event:KeyDown   Character:97   Modifiers:Shift   KeyCode:97");
  // An event that is neither key nor mouse gives only the name of its type, without the "Event:"
  // in front.
  EXPECT_EQ(Text(OrvexEngine_Event_ToString(RecordedEvent(kInputEventRepaint, 0, 0, 0), nullptr)), "Repaint");
  const std::string mouse = Text(OrvexEngine_Event_ToString(RecordedEvent(kInputEventMouseMove, 3, 4, 0), nullptr));
  // Only the start of the text is compared, so the check does not depend on how many decimals the
  // position is written with.
  EXPECT_EQ(mouse.rfind("Event:MouseMove   Position:(3", 0), 0u) << mouse;
  EXPECT_NE(mouse.find("Modifiers:None"), std::string::npos) << mouse;
}

// The module's entry point makes one master event, moves it to the given display and shares its record
// with that display's GUI state.
TEST_F(GUIBridgeTest, TheMasterEventIsMadeOnceAndSharesItsRecord) {
  // The fixture clears the static field after each test, so this call has to create the master
  // event before it can make it current.
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  OrvexEngine_Event_o* master = OrvexEngine_Event_get_current(nullptr, nullptr);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(reinterpret_cast<InputEvent*>(master->m_Ptr), &GetGUIState(0).GetEvent());
  // The second call makes no new event. It changes the target of the same record to 3 and hands it
  // to that display's state, so a reference a script took earlier now shows display 3's event.
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 3, nullptr);
  EXPECT_EQ(OrvexEngine_Event_get_current(nullptr, nullptr), master);
  EXPECT_EQ(reinterpret_cast<InputEvent*>(master->m_Ptr)->targetIndex, 3);
  EXPECT_EQ(reinterpret_cast<InputEvent*>(master->m_Ptr), &GetGUIState(3).GetEvent());
}
