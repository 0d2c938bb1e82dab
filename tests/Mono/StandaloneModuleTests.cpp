// The standalone input module driven frame by frame through the input manager, the published touches
// and a stepped clock: what a press, a release, a click, a finger and a held direction key send to the
// receivers, against tables worked out by hand from the module's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "EventSystemScriptState.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"

using namespace bridge_test;

namespace {

using Result = OrvexEngine_EventSystems_RaycastResult_t;
using ResultList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o;
using Module = OrvexEngine_EventSystems_StandaloneInputModule_o;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;

// What lies under the pointer: the first band of screen x holding it.
struct Band {
  float from, to;
  OrvexEngine_GameObject_o* object;
};
std::vector<Band> g_Bands;

void HitBands(OrvexEngine_EventSystems_BaseRaycaster_o* raycaster, Pointer* eventData, ResultList* results) {
  for (const Band& band : g_Bands) {
    if (eventData->m_Position.x < band.from || eventData->m_Position.x >= band.to) continue;
    const int32_t capacity = results->_items != nullptr ? static_cast<int32_t>(results->_items->length) : 0;
    if (results->_size == capacity) {
      TravikClass* element = travik_class_from_type(results->klass->genericClass->context.classInstantiation->arguments[0]);
      TravikArray* grown = travik_array_new(element, capacity == 0 ? 4 : capacity * 2);
      for (int32_t i = 0; i < results->_size; ++i)
        static_cast<Result*>(TravikArrayElements(grown))[i] = static_cast<Result*>(TravikArrayElements(results->_items))[i];
      results->_items = grown;
    }
    Result hit{};
    hit.m_GameObject = band.object;
    hit.module = raycaster;
    hit.index = static_cast<float>(results->_size);
    static_cast<Result*>(TravikArrayElements(results->_items))[results->_size++] = hit;
    return;
  }
}

constexpr int32_t kMouseLeftKey = 323;
constexpr int32_t kKeyD = 100, kKeyA = 97, kKeyW = 119, kKeyS = 115, kReturn = 13, kEscape = 27;

class StandaloneModule : public ::testing::Test {
 protected:
  void SetUp() override {
    g_KindCalls.clear();
    g_Bands.clear();
    g_RaycastHook = &HitBands;
    m_Time = static_cast<TimeManager*>(ProduceObject(kClassIDTimeManager, 0, kMemBaseObject, CreationMode::Register));
    m_Time->SetClock(&Now);
    s_Now = 0.0;
    m_Time->ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, m_Time);
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    m_Input->GetAxes().clear();
    AddKeyAxis("Horizontal", kKeyD, kKeyA);
    AddKeyAxis("Vertical", kKeyW, kKeyS);
    AddKeyAxis("Submit", kReturn, 0);
    AddKeyAxis("Cancel", kEscape, 0);
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    SetPublishedTouches(nullptr, 0);

    GameObject& g = world.Object("event system");
    m_System = static_cast<OrvexEngine_EventSystems_EventSystem_o*>(
        world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventSystem")).GetInstance());
    m_Module = static_cast<Module*>(world.Attach(g, world.Script("OrvexEngine.EventSystems", "StandaloneInputModule")).GetInstance());
    m_Module->m_ForceModuleActive = true;
    g.Activate();
    GameObject& caster = world.Object("raycaster");
    world.Attach(caster, world.Script("Bridge.Events", "SetRaycaster"));
    caster.Activate();
  }
  void TearDown() override {
    g_RaycastHook = nullptr;
    g_KindHook = nullptr;
    g_Bands.clear();
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    orvex_engine::Clear(orvex_engine::AsObjectList(OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(nullptr, nullptr)));
    SetPublishedTouches(nullptr, 0);
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    DestroySingleObject(m_Input);
    DestroySingleObject(m_Time);
  }
  void AddKeyAxis(const char* name, int32_t positive, int32_t negative) {
    InputAxis axis(name);
    axis.type = InputAxis::kKeyOrMouseButton;
    axis.positiveButton = positive;
    axis.negativeButton = negative;
    axis.gravity = 1000.0f;
    axis.sensitivity = 1000.0f;
    m_Input->GetAxes().push_back(axis);
  }
  OrvexEngine_GameObject_o* Receiver(const char* name, GameObject* parent = nullptr) {
    GameObject& g = world.Object(name, parent);
    world.Attach(g, world.Script("Bridge.Events", "AllKindsReceiver"));
    g.Activate();
    return static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&g));
  }
  // One frame at the time on the clock: the keys given change, the mouse stands at x, the event system
  // updates, the frame's key changes end.
  void Frame(double seconds, float mouseX, std::vector<std::pair<int32_t, bool>> keys = {}, void (*process)() = nullptr) {
    s_Now = seconds;
    m_Time->Update();
    for (auto [code, down] : keys) m_Input->SetKeyState(code, down);
    m_Input->mousePosition = {mouseX, 10.0f};
    m_Input->Update(0.02f);
    if (process != nullptr)
      process();
    else
      OrvexEngine_EventSystems_EventSystem_Update(m_System, nullptr);
    m_Input->EndFrame();
  }
  // "<method> <object name>" for each receiver call.
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const KindCall& call : g_KindCalls) {
      auto* component = ScriptingObjectToNative<Component>(static_cast<ScriptingObjectPtr>(call.receiver));
      out.push_back(call.method + " " + component->GetGameObject().GetName());
    }
    g_KindCalls.clear();
    return out;
  }
  // The module became current in the first frame and processes from the next.
  void Start(float mouseX) {
    Frame(0.0, mouseX);
    ASSERT_EQ(reinterpret_cast<void*>(m_Module), OrvexEngine_EventSystems_EventSystem_get_currentInputModule(m_System, nullptr));
  }

  static double Now() { return s_Now; }
  static inline double s_Now = 0.0;
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  TimeManager* m_Time = nullptr;
  InputManager* m_Input = nullptr;
  OrvexEngine_EventSystems_EventSystem_o* m_System = nullptr;
  Module* m_Module = nullptr;
};

using Names = std::vector<std::string>;

// Hover, press and release over one object: enter on the move, down and the potential drag at the
// press, up and click at the release; presses 0.25 s apart count two clicks, 0.35 s apart one.
TEST_F(StandaloneModule, AMouseClickSendsDownUpAndClickAndCountsQuickRepeats) {
  g_Bands.push_back({0.0f, 100.0f, Receiver("button")});
  Start(50.0f);
  Calls();
  Frame(0.1, 50.0f);
  EXPECT_EQ(Names({"OnPointerEnter button"}), Calls());
  Frame(0.2, 50.0f, {{kMouseLeftKey, true}});
  EXPECT_EQ(Names({"OnPointerDown button", "OnInitializePotentialDrag button"}), Calls());
  Pointer* left = OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, -1, nullptr);
  ASSERT_NE(nullptr, left);
  EXPECT_EQ(g_Bands[0].object, left->m_PointerPress);
  Frame(0.3, 50.0f, {{kMouseLeftKey, false}});
  EXPECT_EQ(Names({"OnPointerUp button", "OnPointerClick button"}), Calls());
  EXPECT_EQ(1, left->m_ClickCount);
  EXPECT_EQ(nullptr, left->m_PointerPress);

  struct Case {
    double gap;
    int32_t clickCount;
  };
  double pressedAt = 0.2;
  for (const Case& c : {Case{0.25, 2}, Case{0.35, 1}, Case{0.125, 2}, Case{0.125, 3}}) {
    SCOPED_TRACE(c.gap);
    pressedAt += c.gap;
    Frame(pressedAt, 50.0f, {{kMouseLeftKey, true}});
    Frame(pressedAt + 0.01, 50.0f, {{kMouseLeftKey, false}});
    EXPECT_EQ(Names({"OnPointerDown button", "OnInitializePotentialDrag button", "OnPointerUp button", "OnPointerClick button"}), Calls());
    EXPECT_EQ(c.clickCount, left->m_ClickCount);
  }
  EXPECT_TRUE(OrvexEngine_EventSystems_PointerInputModule_IsPointerOverGameObject(m_Module, -1, nullptr));
}

// The wheel scrolls what the mouse is over, found up the hierarchy; the right button presses and
// clicks on the left button's raycast with its own record.
TEST_F(StandaloneModule, TheWheelScrollsAndTheRightButtonClicksWhatTheMouseIsOver) {
  OrvexEngine_GameObject_o* list = Receiver("list");
  g_Bands.push_back({0.0f, 100.0f, list});
  Start(50.0f);
  Frame(0.1, 50.0f);
  Calls();
  m_Input->mouseScrollDelta = {0.0f, -1.0f};
  Frame(0.2, 50.0f);
  EXPECT_EQ(Names({"OnScroll list"}), Calls());
  Frame(0.3, 50.0f, {{kMouseLeftKey + 1, true}});
  Frame(0.4, 50.0f, {{kMouseLeftKey + 1, false}});
  Pointer* right = OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, -2, nullptr);
  ASSERT_NE(nullptr, right);
  EXPECT_EQ(1, right->m_Button);
  ASSERT_EQ(4u, g_KindCalls.size());
  for (const KindCall& call : g_KindCalls) EXPECT_EQ(static_cast<void*>(right), call.data);
  EXPECT_EQ(Names({"OnPointerDown list", "OnInitializePotentialDrag list", "OnPointerUp list", "OnPointerClick list"}), Calls());
}

// A press on one object released over another: up to the pressed one, no click; the mouse's hover
// follows the move, so the second object is entered while the first is left.
TEST_F(StandaloneModule, AReleaseElsewhereSendsUpButNoClick) {
  g_Bands.push_back({0.0f, 100.0f, Receiver("first")});
  g_Bands.push_back({100.0f, 200.0f, Receiver("second")});
  Start(50.0f);
  Frame(0.1, 50.0f, {{kMouseLeftKey, true}});
  Calls();
  // Two pixels: under the drag threshold, so no drag starts.
  Frame(0.2, 52.0f);
  EXPECT_TRUE(Calls().empty());
  Frame(0.3, 150.0f, {{kMouseLeftKey, false}});
  EXPECT_EQ(Names({"OnPointerUp first", "OnPointerExit first", "OnPointerEnter second"}), Calls());
}

// Dragging one object onto another: begin-drag once the travel reaches the threshold, drag while it
// moves, drop on the object under the pointer and end-drag on the dragged one; no click.
TEST_F(StandaloneModule, ADragOntoAnotherObjectDropsThereAndEndsTheDrag) {
  g_Bands.push_back({0.0f, 100.0f, Receiver("source")});
  g_Bands.push_back({100.0f, 200.0f, Receiver("target")});
  Start(50.0f);
  Frame(0.1, 50.0f, {{kMouseLeftKey, true}});
  Calls();
  Frame(0.2, 55.0f);
  EXPECT_EQ(Names({"OnBeginDrag source", "OnDrag source"}), Calls());
  Frame(0.3, 55.0f);
  EXPECT_TRUE(Calls().empty());
  Frame(0.4, 150.0f, {{kMouseLeftKey, false}});
  EXPECT_EQ(Names({"OnPointerUp source", "OnDrop target", "OnEndDrag source", "OnPointerExit source", "OnPointerEnter target"}), Calls());
}

// A finger pressed and lifted within one frame hears the whole tap at once and its record goes; a
// touch of type 1 makes nothing; with touches about the mouse is not read.
TEST_F(StandaloneModule, ATapWithinOneFrameSendsTheWholeSequenceAndSkipsTheMouse) {
  g_Bands.push_back({0.0f, 100.0f, Receiver("button")});
  g_Bands.push_back({100.0f, 200.0f, Receiver("under mouse")});
  Start(150.0f);
  Calls();
  TouchRecord touches[2];
  touches[0].fingerId = 7;
  touches[0].position[0] = 60.0f;
  touches[0].phase = 3;
  touches[1].fingerId = 8;
  touches[1].position[0] = 60.0f;
  touches[1].phase = 0;
  touches[1].type = 1;
  SetPublishedTouches(touches, 2);
  Frame(0.1, 150.0f, {{kMouseLeftKey, true}});
  EXPECT_EQ(Names({"OnPointerEnter button", "OnPointerDown button", "OnInitializePotentialDrag button", "OnPointerUp button",
                   "OnPointerClick button", "OnPointerExit button"}),
            Calls());
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, 7, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, 8, nullptr));
  // The mouse was never processed: no record of it, nothing under it.
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, -1, nullptr));
  EXPECT_FALSE(OrvexEngine_EventSystems_PointerInputModule_IsPointerOverGameObject(m_Module, -1, nullptr));
  // A held finger keeps its record and its hover.
  touches[0].phase = 0;
  SetPublishedTouches(touches, 1);
  Frame(0.2, 150.0f);
  touches[0].phase = 2;
  SetPublishedTouches(touches, 1);
  Frame(0.3, 150.0f);
  EXPECT_EQ(Names({"OnPointerEnter button", "OnPointerDown button", "OnInitializePotentialDrag button"}), Calls());
  EXPECT_TRUE(OrvexEngine_EventSystems_PointerInputModule_IsPointerOverGameObject(m_Module, 7, nullptr));
}

// A held direction key moves the selection at the press, in the first frame more than the repeat
// delay (0.5 s) later, then in the first frame more than one period (0.1 s) after each move; a fresh
// press moves at once. Frames every 1/16 s, so no time lands on a limit.
TEST_F(StandaloneModule, AHeldKeyMovesAtThePressAfterTheDelayThenEveryPeriod) {
  OrvexEngine_GameObject_o* selected = Receiver("selected");
  Start(50.0f);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(m_System, selected, nullptr);
  std::vector<double> moves;
  const double step = 0.0625;
  for (int i = 1; i <= 30; ++i) {
    const double t = i * step;
    std::vector<std::pair<int32_t, bool>> keys;
    if (i == 1) keys.push_back({kKeyD, true});
    // Let go at frame 17 and press again at 18.
    if (i == 17) keys.push_back({kKeyD, false});
    if (i == 18) keys.push_back({kKeyD, true});
    Frame(t, 50.0f, keys);
    for (const std::string& call : Calls())
      if (call == "OnMove selected") moves.push_back(t);
  }
  // Press at 1/16; > 0.5625 is 10/16; > 0.725 is 12/16; > 0.85 is 14/16; > 0.975 is 16/16; frame 17 has
  // no key and ends the run; the press at 18/16 moves at once and starts a new one, which waits the
  // delay again: > 1.625 is 27/16, > 1.7875 is 29/16.
  EXPECT_EQ(std::vector<double>({1 * step, 10 * step, 12 * step, 14 * step, 16 * step, 18 * step, 27 * step, 29 * step}), moves);
  auto* axis = OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData(m_Module, 1.0f, 0.0f, 0.6f, nullptr);
  EXPECT_EQ(2, axis->m_MoveDir);
}

// Submit and cancel pressed in one frame: submit first; cancel goes to the selection the submit
// handler left.
TEST_F(StandaloneModule, SubmitGoesBeforeCancelWhichFollowsTheNewSelection) {
  OrvexEngine_GameObject_o* first = Receiver("first");
  static OrvexEngine_GameObject_o* s_Second;
  static OrvexEngine_EventSystems_EventSystem_o* s_System;
  s_Second = Receiver("second");
  s_System = m_System;
  Start(50.0f);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(m_System, first, nullptr);
  Calls();
  g_KindHook = [](const KindCall& call) {
    if (call.method == "OnSubmit") OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(s_System, s_Second, nullptr);
  };
  Frame(0.1, 50.0f, {{kReturn, true}, {kEscape, true}});
  Names got = Calls();
  got.erase(std::remove(got.begin(), got.end(), "OnUpdateSelected first"), got.end());
  EXPECT_EQ(Names({"OnSubmit first", "OnDeselect first", "OnSelect second", "OnCancel second"}), got);
}

// Deactivation (the event system disabled) sends every pointer its exits, forgets the records and
// clears the selection.
TEST_F(StandaloneModule, DeactivationLeavesEveryPointerAndClearsTheSelection) {
  OrvexEngine_GameObject_o* button = Receiver("button");
  g_Bands.push_back({0.0f, 100.0f, button});
  Start(50.0f);
  Frame(0.1, 50.0f);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(m_System, button, nullptr);
  Calls();
  ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(m_System))->SetEnabled(false);
  EXPECT_EQ(Names({"OnPointerExit button", "OnDeselect button"}), Calls());
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(m_Module, -1, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(m_System, nullptr));
}

// The touch module's stand-in finger: the left button pressed, moved while held and released acts as
// one touch; with the button up the mouse hovers nothing.
TEST_F(StandaloneModule, TheTouchModuleFakesAFingerWithTheLeftButton) {
  g_Bands.push_back({0.0f, 100.0f, Receiver("first")});
  g_Bands.push_back({100.0f, 200.0f, Receiver("second")});
  GameObject& g = world.Object("touch system");
  world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventSystem"));
  static OrvexEngine_EventSystems_TouchInputModule_o* s_Touch;
  s_Touch = static_cast<OrvexEngine_EventSystems_TouchInputModule_o*>(
      world.Attach(g, world.Script("OrvexEngine.EventSystems", "TouchInputModule")).GetInstance());
  g.Activate();
  auto fake = [] { OrvexEngine_EventSystems_TouchInputModule_FakeTouches(s_Touch, nullptr); };
  Frame(0.0, 50.0f, {}, fake);
  Frame(0.1, 150.0f, {}, fake);
  EXPECT_TRUE(Calls().empty());
  Frame(0.2, 50.0f, {{kMouseLeftKey, true}}, fake);
  EXPECT_EQ(Names({"OnPointerEnter first", "OnPointerDown first", "OnInitializePotentialDrag first"}), Calls());
  Frame(0.3, 150.0f, {}, fake);
  EXPECT_EQ(Names({"OnPointerExit first", "OnPointerEnter second", "OnBeginDrag first", "OnDrag first"}), Calls());
  Frame(0.4, 150.0f, {{kMouseLeftKey, false}}, fake);
  EXPECT_EQ(Names({"OnPointerUp first", "OnDrop second", "OnEndDrag first", "OnPointerExit second"}), Calls());
  Frame(0.5, 50.0f, {}, fake);
  EXPECT_TRUE(Calls().empty());
  EXPECT_FALSE(OrvexEngine_EventSystems_TouchInputModule_get_allowActivationOnStandalone(s_Touch, nullptr));
}

// Data stored under the event system's classes' former field names reads into the current fields: the
// loaded assembly's attributes reach the matching reader's table.
TEST_F(StandaloneModule, TheStoredFieldsFormerNamesReachTheReader) {
  struct Case {
    const char *className, *current, *former;
  };
  const Case cases[] = {
      {"EventSystem", "m_FirstSelected", "m_Selected"},
      {"StandaloneInputModule", "m_ForceModuleActive", "m_AllowActivationOnMobileDevice"},
      {"TouchInputModule", "m_ForceModuleActive", "m_AllowActivationOnStandalone"},
      {"GraphicRaycaster", "m_IgnoreReversedGraphics", "ignoreReversedGraphics"},
      {"GraphicRaycaster", "m_BlockingObjects", "blockingObjects"},
      {"EventTrigger", "m_Delegates", "delegates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.current);
    const RenamedFieldNames* names = FindRenamedFieldNames(c.className, c.current);
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(1u, names->count(c.former));
  }
}

// The engine writes the modules' and raycasters' stored fields byte for byte as the independent Python
// writer of the fuzz seeds lays them out (tests/Mono/event_system_seeds.py), and reads the writer's
// byte-swapped form back into the same values.
TEST_F(StandaloneModule, TheStoredFieldsAreWrittenAsThePythonWriterLaysThemOut) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/event_system_seeds.py " + folder.Path();
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  auto seed = [&](const std::string& name) {
    std::ifstream in(folder / ("script_fields/" + name), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.empty() ? bytes : std::vector<uint8_t>(bytes.begin() + 1, bytes.end());
  };
  GameObject& g = world.Object("raycasters");
  auto* touch = static_cast<OrvexEngine_EventSystems_TouchInputModule_o*>(
      world.Attach(g, world.Script("OrvexEngine.EventSystems", "TouchInputModule")).GetInstance());
  touch->m_ForceModuleActive = true;
  auto* graphic = static_cast<OrvexEngine_EventSystems_GraphicRaycaster_o*>(
      world.Attach(g, world.Script("OrvexEngine.EventSystems", "GraphicRaycaster")).GetInstance());
  graphic->m_IgnoreReversedGraphics = false;
  graphic->m_BlockingObjects = 3;
  graphic->m_BlockingMask.m_Mask = 0x0000FF01;
  auto* physics = world.Attach(g, world.Script("OrvexEngine.EventSystems", "PhysicsRaycaster")).GetInstance();
  // The standalone module as made: its default names and rates, forced active.
  m_Module->m_ForceModuleActive = true;
  struct Case {
    const char* name;
    ScriptingObjectPtr instance;
  };
  const Case cases[] = {
      {"standalone", reinterpret_cast<ScriptingObjectPtr>(m_Module)},
      {"touch", reinterpret_cast<ScriptingObjectPtr>(touch)},
      {"graphic-raycaster", reinterpret_cast<ScriptingObjectPtr>(graphic)},
      {"physics-raycaster", reinterpret_cast<ScriptingObjectPtr>(physics)},
  };
  auto write = [](ScriptingObjectPtr instance) {
    return StreamedBytes(0, [&](StreamedWriter& writer) { TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr); });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> little = seed(std::string("ui-") + c.name + "-streamed");
    EXPECT_EQ(little, write(c.instance));
    // The byte-swapped seed read into a fresh instance writes the same little-endian bytes again.
    std::vector<uint8_t> swapped = seed(std::string("ui-") + c.name + "-swapped");
    ASSERT_EQ(little.size(), swapped.size());
    ScriptingObjectPtr fresh = ScriptingObjectNew(ScriptingObjectGetClass(c.instance));
    uint8_t* block = swapped.data();
    MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(swapped.size()), swapped.size());
    SwappedStreamedReader reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks, 0, swapped.size());
    TransferScriptFields(reader, fresh, ScriptingObjectGetClass(fresh), nullptr);
    EXPECT_EQ(swapped.size(), reader.GetCachedReader().End());
    EXPECT_EQ(little, write(fresh));
  }
}

}  // namespace
