// The input, on-screen keyboard, playable and scene natives, called through the engine assembly's wrappers the way
// compiled scripts call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "KeyboardPlatforms.h"
#include "OrvexEngine.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"
#include "TravikApi.h"

using namespace engine_api_test;

namespace {

// An input manager in its slot with two "Horizontal" axes and a key axis "Fire1" on key 'z' (122).
class InputBindingTest : public ::testing::Test {
 protected:
  // Each test starts from a manager with exactly three axes, placed in the slot through which the
  // natives find it, since their calls carry no manager argument.
  void SetUp() override {
    EnsureStarted();
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    m_Input->GetAxes().clear();
    // Two axes share one name on purpose, with values of opposite sign and different size, so a
    // lookup by name has to choose between them.
    for (float value : {0.5f, -0.8f}) {
      InputAxis axis("Horizontal");
      axis.type = InputAxis::kMouseMovement;
      axis.value = value;
      // The raw value is set as well because GetAxisRaw is checked against the same numbers as
      // GetAxis.
      axis.rawValue = value;
      m_Input->GetAxes().push_back(axis);
    }
    InputAxis fire("Fire1");
    // The axis has no stored value for its button. GetButton has to look up the state of the key
    // named here.
    fire.positiveButton = 122;
    m_Input->GetAxes().push_back(fire);
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    // Published touches live outside the manager, so a new manager does not clear them. They are
    // emptied here and again in TearDown to keep one test's touches from the next.
    SetPublishedTouches(nullptr, 0);
  }
  void TearDown() override {
    SetPublishedTouches(nullptr, 0);
    // The slot is emptied before the object is destroyed, so it does not point at a dead manager
    // in between.
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
  }
  static TravikString* Text(const char* text) { return ScriptingStringNew(text); }

  InputManager* m_Input = nullptr;
};

// The accepted codes run from 0 to 569. The cases sit on both sides of each end: 569 is read as a
// normal key and 570 is refused, as are -1 and the smallest integer.
TEST_F(InputBindingTest, KeyCodesAreCheckedBeforeTheyAreTested) {
  // Holding the highest accepted key shows that it has a state of its own and is not merely let
  // through the check.
  m_Input->SetKeyState(569, true);
  struct Case {
    int32_t key;
    // The exception's type and message as Raised gives them. An empty string means the call
    // returned normally.
    std::string raised;
    bool held;
  };
  const Case cases[] = {
      {0, "", false},
      {569, "", true},
      {570, "System.ArgumentException: Invalid KeyCode enum.", false},
      {-1, "System.ArgumentException: Invalid KeyCode enum.", false},
      {INT32_MIN, "System.ArgumentException: Invalid KeyCode enum.", false},
  };
  for (const Case& c : cases) {
    // A refused call leaves the lambda before the assignment, so this initial false is what the
    // refused rows compare with.
    bool held = false;
    EXPECT_EQ(c.raised, Raised([&] { held = OrvexEngine_Input_GetKeyInt(nullptr, c.key, nullptr); })) << c.key;
    EXPECT_EQ(c.held, held) << c.key;
    // The result of the key-down form is dropped here. This line checks that it refuses the same
    // codes as GetKeyInt.
    EXPECT_EQ(c.raised, Raised([&] { OrvexEngine_Input_GetKeyDownInt(nullptr, c.key, nullptr); })) << c.key;
  }
}

TEST_F(InputBindingTest, AKeyPressedAndReleasedInOneFrameCountsForThatFrame) {
  // No EndFrame comes between press and release, so both fall in one frame. A script that polls
  // once per frame would miss a quick tap if the release simply erased the press.
  m_Input->SetKeyState(97, true);
  m_Input->SetKeyState(97, false);
  EXPECT_TRUE(OrvexEngine_Input_GetKeyInt(nullptr, 97, nullptr));
  EXPECT_TRUE(OrvexEngine_Input_GetKeyDownInt(nullptr, 97, nullptr));
  // The end of the frame drops the remembered press. The key itself is already up, so nothing
  // keeps it held.
  m_Input->EndFrame();
  EXPECT_FALSE(OrvexEngine_Input_GetKeyInt(nullptr, 97, nullptr));
}

// Button n reads key 323 + n, so button 0 is key 323 and button 6, the last one, is key 329.
TEST_F(InputBindingTest, MouseButtonsAreTheKeysFrom323) {
  m_Input->SetKeyState(329, true);
  m_Input->SetKeyState(323, true);
  // Ending the frame turns both presses into keys held since an earlier frame. Button 6 then reads
  // as held but not as newly pressed, and the release on the next line counts as button 0 going
  // up.
  m_Input->EndFrame();
  // The press belongs to the previous frame, so this release takes effect at once and
  // GetMouseButton(0) is false, unlike a tap within one frame.
  m_Input->SetKeyState(323, false);
  EXPECT_TRUE(OrvexEngine_Input_GetMouseButton(nullptr, 6, nullptr));
  EXPECT_FALSE(OrvexEngine_Input_GetMouseButtonDown(nullptr, 6, nullptr));
  EXPECT_TRUE(OrvexEngine_Input_GetMouseButtonUp(nullptr, 0, nullptr));
  EXPECT_FALSE(OrvexEngine_Input_GetMouseButton(nullptr, 0, nullptr));
  // Button 7 would be key 330 and button -1 key 322, both within the accepted key codes. The
  // refusal therefore comes from a range check on the button index itself, with a message of its
  // own.
  for (int32_t button : {7, -1})
    for (auto call : {&OrvexEngine_Input_GetMouseButton, &OrvexEngine_Input_GetMouseButtonDown,
                      &OrvexEngine_Input_GetMouseButtonUp})
      EXPECT_EQ("System.ArgumentException: Invalid mouse button index.", Raised([&] { call(nullptr, button, nullptr); }))
          << button;
}

TEST_F(InputBindingTest, AxesAndButtonsGoByName) {
  // With 0.5 and -0.8 under one name the answer is -0.8. That rules out taking the first match,
  // the sum (-0.3) and the plain maximum (0.5).
  EXPECT_FLOAT_EQ(-0.8f, OrvexEngine_Input_GetAxis(nullptr, Text("Horizontal"), nullptr));
  EXPECT_FLOAT_EQ(-0.8f, OrvexEngine_Input_GetAxisRaw(nullptr, Text("Horizontal"), nullptr));
  // An unknown axis name reads as zero and raises nothing. An unknown button name likewise reads
  // as false at the end of this test.
  EXPECT_EQ(0.0f, OrvexEngine_Input_GetAxis(nullptr, Text("Nowhere"), nullptr));
  EXPECT_FALSE(OrvexEngine_Input_GetButton(nullptr, Text("Fire1"), nullptr));
  // Pressing key 122 is enough to turn the button on, because the lookup goes from the name to the
  // axis and from its positiveButton to the key.
  m_Input->SetKeyState(122, true);
  EXPECT_TRUE(OrvexEngine_Input_GetButton(nullptr, Text("Fire1"), nullptr));
  EXPECT_TRUE(OrvexEngine_Input_GetButtonDown(nullptr, Text("Fire1"), nullptr));
  EXPECT_FALSE(OrvexEngine_Input_GetButton(nullptr, Text("Nowhere"), nullptr));
}

TEST_F(InputBindingTest, TouchesAreCopiedWholeAndIndexedWithinTheFrame) {
  TouchRecord touch;
  touch.fingerId = 3;
  touch.position[0] = 10.0f;
  touch.position[1] = 20.0f;
  touch.phase = 3;
  touch.azimuthAngle = 1.5f;
  SetPublishedTouches(&touch, 1);
  EXPECT_EQ(1, OrvexEngine_Input_get_touchCount(nullptr, nullptr));
  // The target starts zeroed, so the nonzero values read below can only have come from the native.
  OrvexEngine_Touch_t copied{};
  OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, 0, &copied, nullptr);
  // The native record and the scripts' struct must have the same size for a whole copy. Size alone
  // would not catch fields in a different order, so several fields at different places are
  // compared as well.
  static_assert(sizeof(copied) == sizeof(TouchRecord));
  EXPECT_EQ(3, copied.m_FingerId);
  EXPECT_EQ(20.0f, copied.m_Position.y);
  EXPECT_EQ(3, copied.m_Phase);
  EXPECT_EQ(1.5f, copied.m_AzimuthAngle);
  // One touch is published, so index 1 equals the count and is the first index past the end.
  for (int32_t index : {1, -1})
    EXPECT_EQ("System.ArgumentException: Index out of bounds.",
              Raised([&] { OrvexEngine_Input_INTERNAL_CALL_GetTouch(nullptr, index, &copied, nullptr); }))
        << index;
}

TEST_F(InputBindingTest, PointerAndCompositionStateReadsAndWritesTheManager) {
  m_Input->mousePosition = {4.0f, 5.0f};
  // The vector starts at ones because the manager supplies just x and y. A z of 0 afterwards shows
  // that the native writes the third component too, and does not leave the caller's value in it.
  OrvexEngine_Vector3_t position{1.0f, 1.0f, 1.0f};
  OrvexEngine_Input_INTERNAL_get_mousePosition(nullptr, &position, nullptr);
  EXPECT_EQ(4.0f, position.x);
  EXPECT_EQ(5.0f, position.y);
  EXPECT_EQ(0.0f, position.z);
  EXPECT_FALSE(OrvexEngine_Input_get_mousePresent(nullptr, nullptr));
  OrvexEngine_Input_set_simulateMouseWithTouches(nullptr, false, nullptr);
  EXPECT_FALSE(m_Input->simulateMouseWithTouches);
  OrvexEngine_Input_set_imeCompositionMode(nullptr, 1, nullptr);
  EXPECT_EQ(1, m_Input->imeCompositionMode);
  // The cursor position goes in by pointer here. The property form that takes the vector by value
  // is covered by the managed forms' test.
  OrvexEngine_Vector2_t cursor{7.0f, 8.0f};
  OrvexEngine_Input_INTERNAL_set_compositionCursorPos(nullptr, &cursor, nullptr);
  EXPECT_EQ(8.0f, m_Input->compositionCursorPos.y);
  m_Input->compositionString = "ka";
  EXPECT_EQ("ka", std::string(ScriptingStringToStdString(OrvexEngine_Input_get_compositionString(nullptr, nullptr)).c_str()));
  SetJoystickNames({"pad one"});
  TravikArray* names = OrvexEngine_Input_GetJoystickNames(nullptr, nullptr);
  ASSERT_EQ(1u, ScriptingArrayLength(names));
  EXPECT_EQ("pad one", std::string(ScriptingStringToStdString(ScriptingArrayGetStringAt(names, 0)).c_str()));
  // The names are set through a free function and not on the manager, so TearDown does not reset
  // them.
  SetJoystickNames({});
}

// A director with a scripting manager: managed playables made as scripts make them.
// The scripts' forms over the natives: the key and touch refusals pass through unchanged, touches are
// read once into a new array, and the vector properties copy what the natives wrote.
TEST_F(InputBindingTest, TheManagedFormsForwardToTheNativesAndTheirRefusals) {
  // The press happens in the current frame, so in the table below the held and the newly pressed
  // answers agree for each key. One expected value serves both.
  m_Input->SetKeyState(97, true);
  struct KeyCase {
    int32_t key;
    std::string raised;
    bool held;
  };
  const KeyCase keys[] = {{0, "", false}, {97, "", true}, {570, "System.ArgumentException: Invalid KeyCode enum.", false}};
  for (const KeyCase& c : keys) {
    bool held = false, down = false;
    EXPECT_EQ(c.raised, Raised([&] { held = OrvexEngine_Input_GetKey(nullptr, c.key, nullptr); })) << c.key;
    EXPECT_EQ(c.raised, Raised([&] { down = OrvexEngine_Input_GetKeyDown(nullptr, c.key, nullptr); })) << c.key;
    EXPECT_EQ(c.held, held) << c.key;
    EXPECT_EQ(c.held, down) << c.key;
  }
  // From the next frame on the two answers part: the key is still held but no longer newly
  // pressed.
  m_Input->EndFrame();
  EXPECT_TRUE(OrvexEngine_Input_GetKey(nullptr, 97, nullptr));
  EXPECT_FALSE(OrvexEngine_Input_GetKeyDown(nullptr, 97, nullptr));

  // With no touches published the property gives an empty array and not null, so a script can loop
  // over it without a check.
  TravikArray* none = OrvexEngine_Input_get_touches(nullptr, nullptr);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0u, ScriptingArrayLength(none));
  EXPECT_TRUE(OrvexEngine_Input_get_touchSupported(nullptr, nullptr));
  TouchRecord published[2];
  for (int32_t i = 0; i < 2; ++i) {
    // The finger IDs 4 and 9 differ from the indexes 0 and 1, so returning an index in place of an
    // ID would show. The positions follow from them as 40 and 90.
    const int32_t finger = i == 0 ? 4 : 9;
    TouchRecord& touch = published[i];
    touch.fingerId = finger;
    touch.position[0] = static_cast<float>(finger * 10);
    touch.tapCount = 2;
    touch.phase = 1;
    touch.type = 2;
  }
  SetPublishedTouches(published, 2);
  TravikArray* touches = OrvexEngine_Input_get_touches(nullptr, nullptr);
  ASSERT_EQ(2u, ScriptingArrayLength(touches));
  auto* elements = static_cast<OrvexEngine_Touch_t*>(TravikArrayElements(touches));
  // Two reads in the same frame give two different arrays, so a script that changes one does not
  // affect what a later read returns.
  EXPECT_NE(touches, OrvexEngine_Input_get_touches(nullptr, nullptr));
  for (int32_t i = 0; i < 2; ++i) {
    OrvexEngine_Touch_t touch = OrvexEngine_Input_GetTouch(nullptr, i, nullptr);
    // Comparing all the bytes covers the fields that the accessor checks below do not name, and
    // shows that GetTouch(i) and element i of the array agree.
    EXPECT_EQ(0, std::memcmp(&touch, &elements[i], sizeof(touch))) << i;
    EXPECT_EQ(i == 0 ? 4 : 9, OrvexEngine_Touch_get_fingerId(&touch, nullptr));
    EXPECT_EQ(i == 0 ? 40.0f : 90.0f, OrvexEngine_Touch_get_position(&touch, nullptr).x);
    EXPECT_EQ(2, OrvexEngine_Touch_get_tapCount(&touch, nullptr));
    EXPECT_EQ(1, OrvexEngine_Touch_get_phase(&touch, nullptr));
    EXPECT_EQ(2, OrvexEngine_Touch_get_type(&touch, nullptr));
  }
  // The count itself, here 2, is used as the index, the usual off-by-one. The native's message
  // reaches the caller unchanged through the managed form.
  EXPECT_EQ("System.ArgumentException: Index out of bounds.",
            Raised([] { OrvexEngine_Input_GetTouch(nullptr, OrvexEngine_Input_get_touchCount(nullptr, nullptr), nullptr); }));

  m_Input->mousePosition = {4.0f, 5.0f};
  const OrvexEngine_Vector3_t position = OrvexEngine_Input_get_mousePosition(nullptr, nullptr);
  EXPECT_EQ(4.0f, position.x);
  EXPECT_EQ(5.0f, position.y);
  EXPECT_EQ(0.0f, position.z);
  OrvexEngine_Input_set_compositionCursorPos(nullptr, OrvexEngine_Vector2_t{7.0f, 8.0f}, nullptr);
  EXPECT_EQ(7.0f, m_Input->compositionCursorPos.x);
  EXPECT_EQ(8.0f, m_Input->compositionCursorPos.y);
}

// Playables are made as managed objects and checked from both sides: through the calls scripts use
// and through the native node behind the managed pointer. Make records each one so that TearDown
// can release it.
class PlayableBindingTest : public ::testing::Test {
 protected:
  using P = OrvexEngine_Experimental_Director_Playable_o;
  void SetUp() override {
    EnsureStarted();
    // The scripting manager is created before the director and deleted after it.
    m_Manager = new ScopedScriptingManager();
    m_Director = new DirectorManager();
  }
  void TearDown() override {
    // Playables that a test has already released are disposed again here. That does no harm, since
    // a second release finds a zero pointer.
    for (P* playable : m_Made) OrvexEngine_Experimental_Director_Playable_Dispose(playable, nullptr);
    // Pending playables are processed after the disposals and while the director still exists.
    // Deleting the director first would leave nothing to process them.
    m_Director->ProcessPendingPlayables();
    delete m_Director;
    delete m_Manager;
  }
  P* Make() {
    // Allocation and construction are two steps, as in a script's new expression. The constructor
    // is what creates the native node and stores its address in m_Ptr.
    auto* playable = reinterpret_cast<P*>(ScriptingObjectNew(Class("OrvexEngine.Experimental.Director", "Playable")));
    OrvexEngine_Experimental_Director_Playable_ctor(playable, nullptr);
    m_Made.push_back(playable);
    return playable;
  }
  // The managed object keeps its node's address as an integer, which is 0 after a release. The
  // result may be dereferenced just while the playable is live.
  static Playable* Native(P* playable) { return reinterpret_cast<Playable*>(playable->m_Ptr); }
  // This calls the internal form directly, past the checks that the managed Connect makes. The
  // output is a port of the source and the input is a port of the target, with -1 for any port.
  static bool Connect(P* source, P* target, int32_t output, int32_t input) {
    return OrvexEngine_Experimental_Director_Playable_ConnectInternal(nullptr, source, target, output, input, nullptr);
  }

  ScopedScriptingManager* m_Manager = nullptr;
  DirectorManager* m_Director = nullptr;
  // Every playable made through Make, whether or not the test has released it since.
  std::vector<P*> m_Made;
};

TEST_F(PlayableBindingTest, WeightsAreReadAndWrittenInsideTheInputsOnly) {
  P* mixer = Make();
  P* clip = Make();
  // Asking for any input on a new mixer gives it its first one, so index 0 is valid from here on
  // and 1 is already outside.
  ASSERT_TRUE(Connect(clip, mixer, 0, -1));
  ASSERT_EQ(1, OrvexEngine_Experimental_Director_Playable_get_inputCount(mixer, nullptr));
  struct Case {
    int32_t index;
    float weight;
    float after;  // the input's weight after the call
    float read;   // what reading the index gives
  };
  // The rows run in order on one mixer. The first sets 0.25, and the others must leave it there: a
  // negative weight is ignored, as is an index of 1 or -1. Reading such an index gives -1, which
  // cannot be a stored weight because negative ones are not taken.
  const Case cases[] = {{0, 0.25f, 0.25f, 0.25f}, {0, -1.0f, 0.25f, 0.25f}, {1, 0.5f, 0.25f, -1.0f}, {-1, 0.5f, 0.25f, -1.0f}};
  for (const Case& c : cases) {
    // The call returns true even for the ignored weights, so its result does not tell a caller
    // whether the weight was stored.
    EXPECT_TRUE(OrvexEngine_Experimental_Director_Playable_SetInputWeightInternal(mixer, c.index, c.weight, nullptr));
    EXPECT_EQ(c.after, Native(mixer)->GetInputWeight(0)) << c.index << " " << c.weight;
    EXPECT_EQ(c.read, OrvexEngine_Experimental_Director_Playable_GetInputWeightInternal(mixer, c.index, nullptr)) << c.index;
  }
  EXPECT_EQ(reinterpret_cast<TravikObject*>(clip), OrvexEngine_Experimental_Director_Playable_GetInput(mixer, 0, nullptr));
  // A port outside the range gives null and no exception, on the input side here and on the output
  // side below.
  EXPECT_EQ(nullptr, OrvexEngine_Experimental_Director_Playable_GetInput(mixer, 1, nullptr));
  // Connecting links both ends: the mixer finds the clip as its input and the clip finds the mixer
  // as its output.
  EXPECT_EQ(reinterpret_cast<TravikObject*>(mixer), OrvexEngine_Experimental_Director_Playable_GetOutput(clip, 0, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Experimental_Director_Playable_GetOutput(clip, -1, nullptr));
}

TEST_F(PlayableBindingTest, DisconnectRefusesPortsOutsideTheInputsWithTheError) {
  P* mixer = Make();
  P* clip = Make();
  ASSERT_TRUE(Connect(clip, mixer, 0, -1));
  // The mixer has one input, so port 1 is the first one past the end. The internal form reports a
  // bad port in the log and raises nothing.
  for (int32_t port : {1, -1, INT32_MIN}) {
    LogCapture log;
    OrvexEngine_Experimental_Director_Playable_DisconnectInternal(nullptr, mixer, port, nullptr);
    EXPECT_TRUE(log.Contains("Attempt to disconnect invalid input (" + std::to_string(port) + ")")) << log.All();
    // The refused call must leave the existing connection as it was.
    EXPECT_EQ(Native(clip), Native(mixer)->GetInput(0));
  }
  LogCapture quiet;
  // A null playable is passed over without a log line, unlike a bad port.
  OrvexEngine_Experimental_Director_Playable_DisconnectInternal(nullptr, nullptr, 0, nullptr);
  EXPECT_EQ("", quiet.All());
  OrvexEngine_Experimental_Director_Playable_DisconnectInternal(nullptr, mixer, 0, nullptr);
  // Disconnecting empties the port but keeps it, so the count stays at 1 while the input reads as
  // null. ClearInputs, by contrast, brings the count down to 0.
  EXPECT_EQ(1, OrvexEngine_Experimental_Director_Playable_get_inputCount(mixer, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Experimental_Director_Playable_GetInput(mixer, 0, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Experimental_Director_Playable_GetOutput(clip, 0, nullptr));
}

TEST_F(PlayableBindingTest, ListFillsKeepARoomyArrayAndReplaceAShortOne) {
  P* mixer = Make();
  P* a = Make();
  P* b = Make();
  // Both connections ask for any input and get ports 0 and 1 in call order, which is the order the
  // filled list is checked for.
  ASSERT_TRUE(Connect(a, mixer, 0, -1));
  ASSERT_TRUE(Connect(b, mixer, 0, -1));
  // List<Playable>, as the list-taking GetInputs names it.
  TravikClass* playableClass = Class("OrvexEngine.Experimental.Director", "Playable");
  // The list's class is a generic instance, so it is taken from the parameter type of the
  // GetInputs overload with one parameter and not looked up by name.
  ScriptingClassPtr listClass =
      ScriptingClassFromType(ScriptingMethodGetParamType(ScriptingClassFindMethod(playableClass, "GetInputs", 1), 0));
  ASSERT_NE(nullptr, listClass);
  // This lays the managed list's fields out by hand so that the test can preset and read them. The
  // order and types have to match the managed object, because the pointer is simply cast.
  struct List {
    TravikObject header;
    TravikArray* items;
    int32_t size;
    int32_t version;
  };
  // Two inputs have to fit. A capacity of 5 is enough, so the same array stays in place with its
  // length of 5. A capacity of 1 is too small, so the list gets a new array of exactly 2.
  for (int32_t capacity : {5, 1}) {
    auto* list = reinterpret_cast<List*>(ScriptingObjectNew(listClass));
    TravikArray* roomy = ScriptingArrayNew(playableClass, sizeof(void*), capacity);
    list->items = roomy;
    // The managed list uses its version to notice changes during enumeration, so a native fill has
    // to raise it too. Starting at 7, one fill must give 8.
    list->version = 7;
    OrvexEngine_Experimental_Director_Playable_GetInputsInternal(mixer, reinterpret_cast<TravikObject*>(list), nullptr);
    // The size counts the inputs and not the array's length: with the roomy array it is 2 of 5.
    EXPECT_EQ(2, list->size);
    EXPECT_EQ(8, list->version);
    EXPECT_EQ(capacity >= 2, list->items == roomy) << capacity;
    EXPECT_EQ(capacity >= 2 ? 5u : 2u, ScriptingArrayLength(list->items));
    EXPECT_EQ(reinterpret_cast<TravikObject*>(a), ScriptingArrayGetObjectAt(list->items, 0));
    EXPECT_EQ(reinterpret_cast<TravikObject*>(b), ScriptingArrayGetObjectAt(list->items, 1));
  }
  // The native form checks for a null list itself and raises an ArgumentException. The managed
  // list forms raise a plain NullReferenceException instead.
  EXPECT_EQ("System.ArgumentException: The results list cannot be null",
            Raised([&] { OrvexEngine_Experimental_Director_Playable_GetOutputsInternal(mixer, nullptr, nullptr); }));
  OrvexEngine_Experimental_Director_Playable_ClearInputs(mixer, nullptr);
  EXPECT_EQ(0, OrvexEngine_Experimental_Director_Playable_get_inputCount(mixer, nullptr));
  EXPECT_EQ(0u, ScriptingArrayLength(OrvexEngine_Experimental_Director_Playable_GetInputs(mixer, nullptr)));
}

TEST_F(PlayableBindingTest, AReleasedPlayableRaisesGetRef) {
  P* playable = Make();
  // The setters work while the node exists. The state is read back to show that the playable was
  // usable before its release.
  OrvexEngine_Experimental_Director_Playable_set_time(playable, 2.0, nullptr);
  OrvexEngine_Experimental_Director_Playable_set_state(playable, 0, nullptr);
  EXPECT_EQ(0, OrvexEngine_Experimental_Director_Playable_get_state(playable, nullptr));
  // Releasing sets the managed pointer to zero. The managed object lives on, and that zero is how
  // later calls know the node is gone.
  OrvexEngine_Experimental_Director_Playable_ReleaseEnginePlayable(playable, nullptr);
  EXPECT_EQ(0, playable->m_Ptr);
  // A second release finds nothing to release.
  OrvexEngine_Experimental_Director_Playable_ReleaseEnginePlayable(playable, nullptr);
  // Natives that need the node raise this when the pointer is zero. One that reads the input count
  // and one that takes an index are tried, so neither answers with a default value.
  EXPECT_EQ("System.NullReferenceException: GetRef",
            Raised([&] { OrvexEngine_Experimental_Director_Playable_get_inputCount(playable, nullptr); }));
  EXPECT_EQ("System.NullReferenceException: GetRef",
            Raised([&] { OrvexEngine_Experimental_Director_Playable_GetInputWeightInternal(playable, 0, nullptr); }));
}

// Equal by unique ID while alive; released, a playable equals null and every other released one.
TEST_F(PlayableBindingTest, PlayablesCompareByUniqueIdAndAReleasedOneIsNull) {
  P* a = Make();
  P* b = Make();
  P* releasedA = Make();
  P* releasedB = Make();
  OrvexEngine_Experimental_Director_Playable_Dispose(releasedA, nullptr);
  OrvexEngine_Experimental_Director_Playable_Dispose(releasedB, nullptr);
  struct Case {
    const char* name;
    P* x;
    P* y;
    bool equal;
  };
  // The pairs cover each mix of live, released and null. A released playable counts as null, so it
  // equals null and any other released one although their IDs differ.
  const Case cases[] = {
      {"same", a, a, true},           {"two live", a, b, false},           {"live and released", a, releasedA, false},
      {"two released", releasedA, releasedB, true}, {"released and null", releasedA, nullptr, true},
      {"live and null", a, nullptr, false},         {"null and null", nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.equal, OrvexEngine_Experimental_Director_Playable_op_Equality(nullptr, c.x, c.y, nullptr));
    // Asking again with the operands swapped shows that the order does not matter, and it puts
    // null on the left as well.
    EXPECT_EQ(c.equal, OrvexEngine_Experimental_Director_Playable_op_Equality(nullptr, c.y, c.x, nullptr));
    EXPECT_EQ(!c.equal, OrvexEngine_Experimental_Director_Playable_op_Inequality(nullptr, c.x, c.y, nullptr));
    // Equals is called on an instance, so the rows with null on the left are left out for it.
    if (c.x != nullptr) {
      EXPECT_EQ(c.equal, OrvexEngine_Experimental_Director_Playable_Equals(c.x, reinterpret_cast<TravikObject*>(c.y), nullptr));
    }
  }
  // An object of another class is unequal and raises nothing.
  EXPECT_FALSE(OrvexEngine_Experimental_Director_Playable_Equals(a, ScriptingStringNew("a"), nullptr));
  // The implicit conversion to bool answers whether the playable is live, so scripts can test one
  // directly.
  EXPECT_TRUE(OrvexEngine_Experimental_Director_Playable_op_Implicit(nullptr, a, nullptr));
  EXPECT_FALSE(OrvexEngine_Experimental_Director_Playable_op_Implicit(nullptr, releasedA, nullptr));
  EXPECT_NE(a->m_UniqueId, b->m_UniqueId);
  EXPECT_EQ(a->m_UniqueId, OrvexEngine_Experimental_Director_Playable_GetHashCode(a, nullptr));
  // The ID outlives the node, so the hash code stays the same after a release. A playable used as
  // a dictionary key would otherwise be lost once it was released.
  EXPECT_EQ(releasedA->m_UniqueId, OrvexEngine_Experimental_Director_Playable_GetHashCode(releasedA, nullptr));
}

// The ports a script names are checked before the graph sees them: -1 only where any port will do, and
// the life of the playable whose role the message names.
TEST_F(PlayableBindingTest, PortsAndRolesAreCheckedBeforeTheGraph) {
  P* mixer = Make();
  P* clip = Make();
  P* released = Make();
  OrvexEngine_Experimental_Director_Playable_Dispose(released, nullptr);
  // The mixer ends up with one input, which fixes the bounds for the table: 0 is valid, 1 is too
  // large, and the message gives the count as 1.
  ASSERT_TRUE(OrvexEngine_Experimental_Director_Playable_Connect_AnyPorts(nullptr, clip, mixer, nullptr));
  ASSERT_EQ(1, OrvexEngine_Experimental_Director_Playable_get_inputCount(mixer, nullptr));
  EXPECT_TRUE(OrvexEngine_Experimental_Director_Playable_SetInputWeight(mixer, 0, 0.25f, nullptr));
  EXPECT_EQ(0.25f, OrvexEngine_Experimental_Director_Playable_GetInputWeight(mixer, 0, nullptr));
  const char* kNegative = "System.IndexOutOfRangeException: Index must be greater than 0";
  const char* kBeyond = "System.IndexOutOfRangeException: inputIndex 1 is greater than the number of available inputs (1).";
  const char* kSource = "System.NullReferenceException: Playable source is null or has been released";
  const char* kTarget = "System.NullReferenceException: Playable target is null or has been released";
  // Each call is stored and runs later inside Raised, so one table can cover calls with different
  // signatures.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string raised;
  };
  // Connect takes -1 as any port and refuses -2, while Disconnect and the weight calls refuse -1
  // too, since they need one particular port. A null source is reported by its role, but a null
  // target raises the exception without a message. Disconnect calls its playable the target.
  const Case cases[] = {
      {"weight of -1", [&] { OrvexEngine_Experimental_Director_Playable_GetInputWeight(mixer, -1, nullptr); }, kNegative},
      {"weight of the count", [&] { OrvexEngine_Experimental_Director_Playable_GetInputWeight(mixer, 1, nullptr); }, kBeyond},
      {"set weight of the count", [&] { OrvexEngine_Experimental_Director_Playable_SetInputWeight(mixer, 1, 1.0f, nullptr); },
       kBeyond},
      {"released source", [&] { OrvexEngine_Experimental_Director_Playable_Connect(nullptr, released, mixer, -1, -1, nullptr); },
       kSource},
      {"null source", [&] { OrvexEngine_Experimental_Director_Playable_Connect_AnyPorts(nullptr, nullptr, mixer, nullptr); },
       kSource},
      {"null target", [&] { OrvexEngine_Experimental_Director_Playable_Connect_AnyPorts(nullptr, clip, nullptr, nullptr); },
       "System.NullReferenceException"},
      {"target port beyond", [&] { OrvexEngine_Experimental_Director_Playable_Connect(nullptr, clip, mixer, -1, 1, nullptr); },
       kBeyond},
      {"source port below -1", [&] { OrvexEngine_Experimental_Director_Playable_Connect(nullptr, clip, mixer, -2, -1, nullptr); },
       kNegative},
      {"disconnect released", [&] { OrvexEngine_Experimental_Director_Playable_Disconnect(nullptr, released, 0, nullptr); },
       kTarget},
      {"disconnect any", [&] { OrvexEngine_Experimental_Director_Playable_Disconnect(nullptr, mixer, -1, nullptr); }, kNegative},
  };
  for (const Case& c : cases) EXPECT_EQ(c.raised, Raised(c.call)) << c.name;
  // The count is checked once after the whole table. It still being 1 shows that none of the
  // refused connects added a port.
  EXPECT_EQ(1, OrvexEngine_Experimental_Director_Playable_get_inputCount(mixer, nullptr)) << "a refused call changed the graph";
  // A valid port still works after all the refusals, and it is emptied as usual.
  OrvexEngine_Experimental_Director_Playable_Disconnect(nullptr, mixer, 0, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_Experimental_Director_Playable_GetInput(mixer, 0, nullptr));
}

// One release whoever asks: Dispose, again, or the finalizer; a playable made without a node has an ID but
// no node. The list forms clear what the list held.
TEST_F(PlayableBindingTest, ReleaseHappensOnceAndListFormsStartEmpty) {
  // This one does not go through Make, so TearDown does not dispose it. It has no node to release.
  auto* bare = reinterpret_cast<P*>(ScriptingObjectNew(Class("OrvexEngine.Experimental.Director", "Playable")));
  // The false argument asks for a managed playable without a native node. It still gets a unique
  // ID, so comparisons and hashing have something to work on.
  OrvexEngine_Experimental_Director_Playable_ctor_Create(bare, false, nullptr);
  EXPECT_EQ(0, bare->m_Ptr);
  EXPECT_NE(0, bare->m_UniqueId);
  P* disposed = Make();
  OrvexEngine_Experimental_Director_Playable_Dispose(disposed, nullptr);
  EXPECT_EQ(0, disposed->m_Ptr);
  // The second Dispose must return quietly, since scripts and the fixture's TearDown may both
  // release the same playable.
  EXPECT_EQ("", Raised([&] { OrvexEngine_Experimental_Director_Playable_Dispose(disposed, nullptr); }));
  P* finalized = Make();
  ASSERT_NE(0, finalized->m_Ptr);
  // The finalizer is called directly, so the test does not depend on when the garbage collector
  // runs.
  OrvexEngine_Experimental_Director_Playable_Finalize(finalized, nullptr);
  EXPECT_EQ(0, finalized->m_Ptr);

  P* mixer = Make();
  P* a = Make();
  ASSERT_TRUE(OrvexEngine_Experimental_Director_Playable_Connect_AnyPorts(nullptr, a, mixer, nullptr));
  TravikClass* playableClass = Class("OrvexEngine.Experimental.Director", "Playable");
  ScriptingClassPtr listClass =
      ScriptingClassFromType(ScriptingMethodGetParamType(ScriptingClassFindMethod(playableClass, "GetInputs", 1), 0));
  auto* list = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Experimental_Director_Playable_o*>(
      ScriptingObjectNew(listClass));
  list->_items = ScriptingArrayNew(playableClass, sizeof(void*), 4);
  // Two stale entries are planted and the size is set to match. If the fill appended instead of
  // starting over, the list would end with 3 entries and the mixer in front.
  static_cast<P**>(TravikArrayElements(list->_items))[0] = mixer;
  static_cast<P**>(TravikArrayElements(list->_items))[1] = mixer;
  list->_size = 2;
  OrvexEngine_Experimental_Director_Playable_GetInputs_List(mixer, list, nullptr);
  ASSERT_EQ(1, list->_size);
  EXPECT_EQ(a, static_cast<P**>(TravikArrayElements(list->_items))[0]);
  // The mixer's one output port leads nowhere: the list holds just that, not the input left from before.
  OrvexEngine_Experimental_Director_Playable_GetOutputs_List(mixer, list, nullptr);
  // The array form serves as the reference: both forms must agree on the number of outputs and on
  // each entry, nulls included.
  TravikArray* outputs = OrvexEngine_Experimental_Director_Playable_GetOutputs(mixer, nullptr);
  ASSERT_EQ(static_cast<int32_t>(ScriptingArrayLength(outputs)), list->_size);
  for (int32_t i = 0; i < list->_size; ++i)
    EXPECT_EQ(static_cast<P**>(TravikArrayElements(outputs))[i], static_cast<P**>(TravikArrayElements(list->_items))[i]);
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_Experimental_Director_Playable_GetInputs_List(mixer, nullptr, nullptr); }));
}

// Build settings naming two scenes, the scene manager with one loaded scene.
class SceneBindingTest : public ::testing::Test {
 protected:
  // Nothing is loaded from disk. The open scene is created directly in the manager and given its
  // name and build index by hand, while the build settings just list two paths.
  void SetUp() override {
    EnsureStarted();
    InitializeRuntimeSceneManager();
    m_Build = static_cast<BuildSettings*>(ProduceObject(kClassIDBuildSettings, 0, kMemBaseObject, CreationMode::Register));
    m_Build->scenes.push_back(EngineString("Assets/Scenes/First.scene"));
    m_Build->scenes.push_back(EngineString("Assets/Scenes/Second.scene"));
    SetManagerInContext(kManagerSlotBuildSettings, m_Build);
    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    m_Scene = scenes.CreateScene();
    m_Scene->name = "Opened";
    // The build index is 1 while the scene sits at position 0 in the manager, so mixing up the two
    // numbers would show.
    m_Scene->buildIndex = 1;
    scenes.SetActiveScene(m_Scene);
  }
  void TearDown() override {
    // The slot is emptied before the build settings are destroyed, so that it does not refer to a
    // dead object.
    SetManagerInContext(kManagerSlotBuildSettings, nullptr);
    DestroySingleObject(m_Build);
    CleanupRuntimeSceneManager();
  }
  BuildSettings* m_Build = nullptr;
  // This pointer comes from the scene manager. The fixture does not destroy the scene itself and
  // leaves it to the manager's cleanup.
  Scene* m_Scene = nullptr;
};

TEST_F(SceneBindingTest, ScenesAreFoundByIndexAndHandle) {
  // This counts the scenes listed in the build, 2, and not the open ones, of which there is 1.
  EXPECT_EQ(2, OrvexEngine_SceneManagement_SceneManager_get_sceneCountInBuildSettings(nullptr, nullptr));
  OrvexEngine_SceneManagement_Scene_t active{};
  OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetActiveScene(nullptr, &active, nullptr);
  EXPECT_EQ(m_Scene->handle, active.m_Handle);
  OrvexEngine_SceneManagement_Scene_t at{};
  OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetSceneAt(nullptr, 0, &at, nullptr);
  EXPECT_EQ(m_Scene->handle, at.m_Handle);
  // The bound is the number of open scenes. Index 1 is refused although the build settings list
  // two scenes.
  for (int32_t index : {1, -1})
    EXPECT_EQ("System.IndexOutOfRangeException: Scene index \"" + std::to_string(index) + "\" is out of range.",
              Raised([&] { OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetSceneAt(nullptr, index, &at, nullptr); }));
  TravikString* name = OrvexEngine_SceneManagement_Scene_GetNameInternal(nullptr, m_Scene->handle, nullptr);
  EXPECT_EQ("Opened", std::string(ScriptingStringToStdString(name).c_str()));
  EXPECT_EQ(1, OrvexEngine_SceneManagement_Scene_GetBuildIndexInternal(nullptr, m_Scene->handle, nullptr));
  // A handle that no scene has gives a null name and a build index of -1. Unlike a bad scene
  // index, it raises nothing.
  EXPECT_EQ(nullptr, OrvexEngine_SceneManagement_Scene_GetNameInternal(nullptr, m_Scene->handle + 100, nullptr));
  EXPECT_EQ(-1, OrvexEngine_SceneManagement_Scene_GetBuildIndexInternal(nullptr, m_Scene->handle + 100, nullptr));
}

TEST_F(SceneBindingTest, LoadsOutsideTheBuildGiveNull) {
  struct Case {
    const char* name;
    int32_t index;
    const char* logged;  // null: nothing
  };
  // An index of -1 means the scene is sought by name, so the name matters just in the last row.
  // Index 2 is one past the two listed scenes. The bad indexes give null silently, while the
  // missing name is also written to the log.
  const Case cases[] = {
      {"", 2, nullptr},
      {"", -2, nullptr},
      {"", INT32_MIN, nullptr},
      {"Missing", -1, "Scene 'Missing' (-1) couldn't be loaded because it has not been added to the build settings"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_EQ(nullptr, OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(
                           nullptr, ScriptingStringNew(c.name), c.index, true, false, nullptr))
        << c.index;
    if (c.logged == nullptr)
      EXPECT_EQ("", log.All()) << c.index;
    else
      EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    // A failed load must not leave a half-made scene behind in the manager.
    EXPECT_EQ(1, GetRuntimeSceneManager().GetSceneCount());
  }
}

// Without the player's answers installed, scripts see no scene, and neither a scene load nor the
// unused-asset unload starts: the scene manager keeps its one scene.
TEST_F(SceneBindingTest, WithoutThePlayerNoSceneIsSeenAndNothingLoads) {
  // The installed calls are shared by the whole process, so a copy is kept to put back afterwards.
  const PlayerScriptingCalls installed = GetPlayerScriptingCalls();
  // If there were no loader to begin with, the null results below would prove nothing about
  // removing it.
  ASSERT_NE(nullptr, installed.loadSceneAsync);
  SetPlayerScriptingCalls({});
  // The handle starts at 1, so the 0 expected later must have been written by the native.
  OrvexEngine_SceneManagement_Scene_t active{1};
  OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetActiveScene(nullptr, &active, nullptr);
  OrvexEngine_SceneManagement_Scene_t at{};
  const std::string raised =
      Raised([&] { OrvexEngine_SceneManagement_SceneManager_INTERNAL_CALL_GetSceneAt(nullptr, 0, &at, nullptr); });
  TravikString* name = OrvexEngine_SceneManagement_Scene_GetNameInternal(nullptr, m_Scene->handle, nullptr);
  const int32_t buildIndex = OrvexEngine_SceneManagement_Scene_GetBuildIndexInternal(nullptr, m_Scene->handle, nullptr);
  LogCapture log;
  // Index 0 is a scene the build does list, so the null result comes from the missing player call
  // and not from a bad index.
  TravikObject* byIndex = reinterpret_cast<TravikObject*>(OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(
      nullptr, ScriptingStringNew(""), 0, true, false, nullptr));
  TravikObject* unload = reinterpret_cast<TravikObject*>(OrvexEngine_Resources_UnloadUnusedAssets(nullptr, nullptr));
  // The answers were collected first and are compared after this, so the checks run with the
  // player's calls back in place.
  SetPlayerScriptingCalls(installed);
  EXPECT_EQ(0, active.m_Handle);
  EXPECT_EQ("System.IndexOutOfRangeException: Scene index \"0\" is out of range.", raised);
  EXPECT_EQ(nullptr, name);
  EXPECT_EQ(-1, buildIndex);
  EXPECT_EQ(nullptr, byIndex);
  EXPECT_EQ(nullptr, unload);
  EXPECT_EQ("", log.All());
  EXPECT_EQ(1, GetRuntimeSceneManager().GetSceneCount());
}

// The old level-loading entry: the named scene in place of the open ones, by name (no build index), to be
// loaded by the next frame.
struct RecordedSceneLoad {
  std::string name;
  int32_t buildIndex = 0;
  // The starting values are the opposite of what the load should record: additive is true here and
  // false is expected, the other flag is the reverse, and the index is 0 against an expected -1. A
  // record that was not filled in cannot pass.
  bool additive = true;
  bool mustCompleteNextFrame = false;
  int calls = 0;
};
// The loader is installed as a plain function pointer, which carries no state, so what it saw has
// to go into a global.
RecordedSceneLoad gSceneLoad;

PreloadManagerOperation* RecordSceneLoad(const EngineString& name, int32_t buildIndex, bool additive, bool mustCompleteNextFrame) {
  // The right side is built in full before the assignment, so the old call count is still there to
  // be raised by one. The name is copied into a std::string and does not depend on the argument
  // afterwards.
  gSceneLoad = {name.c_str(), buildIndex, additive, mustCompleteNextFrame, gSceneLoad.calls + 1};
  // A null operation stands for no load started, so the test changes no scenes.
  return nullptr;
}

TEST(ApplicationLoadLevelTest, LoadsTheNamedSceneInPlaceOfTheOpenOnesByTheNextFrame) {
  EnsureStarted();
  const PlayerScriptingCalls installed = GetPlayerScriptingCalls();
  // Starting from a copy of the installed calls leaves all the others working, and just the loader
  // is replaced.
  PlayerScriptingCalls recording = installed;
  recording.loadSceneAsync = &RecordSceneLoad;
  SetPlayerScriptingCalls(recording);
  // This brings back the starting values, including a call count of 0.
  gSceneLoad = {};
  OrvexEngine_Application_LoadLevel(nullptr, ScriptingStringNew("Arena"), nullptr);
  // The real loader is restored before the checks, since later tests share it.
  SetPlayerScriptingCalls(installed);
  EXPECT_EQ(1, gSceneLoad.calls);
  EXPECT_EQ("Arena", gSceneLoad.name);
  EXPECT_EQ(-1, gSceneLoad.buildIndex);
  EXPECT_FALSE(gSceneLoad.additive);
  EXPECT_TRUE(gSceneLoad.mustCompleteNextFrame);
}

}  // namespace

// The on-screen keyboard's handle, through the engine assembly's bodies and the natives, over a platform
// keyboard that records what it is asked and answers from its fields.
namespace {

// One keyboard creation as the platform saw it. The fields follow the parameter order of the
// create callback, and the defaulted comparison lets whole vectors of these be compared at once.
struct Created {
  int type;
  bool autocorrection, multiline, secure, alert;
  std::string text, placeholder;
  bool operator==(const Created&) const = default;
};

// The answers are all true and the text is not empty, so they differ from the neutral false and
// empty string that a dead handle gives. A test can therefore tell whether an answer really came
// from the platform.
struct FakeKeyboard {
  std::vector<Created> created;
  std::vector<std::string> calls;
  std::string text = "typed";
  bool active = true, done = true, canceled = true;
};
// The platform's callbacks capture nothing and reach the fake through this pointer. It is set
// between SetUp and TearDown and null otherwise.
FakeKeyboard* gFake = nullptr;

OnScreenKeyboardPlatform FakePlatform() {
  OnScreenKeyboardPlatform platform;
  platform.create = [](int type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                       const char* placeholder) {
    // The texts arrive as character pointers and are copied into strings here, so the record stays
    // valid after the callback returns.
    gFake->created.push_back({type, autocorrection, multiline, secure, alert, text, placeholder});
  };
  platform.show = [] { gFake->calls.push_back("show"); };
  platform.hide = [] { gFake->calls.push_back("hide"); };
  platform.setText = [](const char* text) { gFake->calls.push_back(std::string("set ") + text); };
  platform.getText = [] { return gFake->text; };
  platform.isActive = [] { return gFake->active; };
  platform.isDone = [] { return gFake->done; };
  platform.wasCanceled = [] { return gFake->canceled; };
  // The flag is recorded as a word so that it falls in the same ordered list as the other calls.
  platform.setInputHidden = [](bool hidden) { gFake->calls.push_back(hidden ? "hide input" : "show input"); };
  return platform;
}

class KeyboardBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    // The pointer is set before the platform is installed and cleared after it is removed, so no
    // installed callback can find it null.
    gFake = &m_Fake;
    SetOnScreenKeyboardPlatform(FakePlatform());
    // Taking the request also clears it. An earlier test may have left one pending, and it would
    // be mistaken for the request of the keyboard opened here.
    TakeKeyboardShowRequest();
  }
  void TearDown() override {
    SetOnScreenKeyboardPlatform({});
    TakeKeyboardShowRequest();
    gFake = nullptr;
  }
  static TravikString* Text(const char* text) { return ScriptingStringNew(text); }
  // The converted text is a temporary. Returning a std::string copies the characters before that
  // temporary goes away.
  static std::string Utf8(TravikString* text) { return ScriptingStringToStdString(text).c_str(); }

  FakeKeyboard m_Fake;
};

TEST_F(KeyboardBindingTest, TheOpenFormsFillTheirDefaultsAndAskForTheNextRepaint) {
  using Open = OrvexEngine_TouchScreenKeyboard_o* (*)();
  struct Case {
    const char* form;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    Open open;
    Created created;
  };
  // The four-argument form has to add no secure entry, no alert and an empty placeholder, and the
  // five-argument form the last two. The flags differ between the rows so that swapped ones would
  // show. The text with a three-byte UTF-8 character must survive the trip through the managed
  // string.
  const Case cases[] = {
      {"four", [] { return OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text("a"), 3, true, false, nullptr); },
       {3, true, false, false, false, "a", ""}},
      {"five", [] { return OrvexEngine_TouchScreenKeyboard_Open_NoAlert(nullptr, Text("b"), 7, false, true, true, nullptr); },
       {7, false, true, true, false, "b", ""}},
      {"seven",
       [] { return OrvexEngine_TouchScreenKeyboard_Open(nullptr, Text("c\xe2\x9a\xbd"), 4, true, true, false, true, Text("name"), nullptr); },
       {4, true, true, false, true, "c\xe2\x9a\xbd", "name"}},
  };
  for (const Case& c : cases) {
    // Each row expects exactly one creation, so those of the row before are dropped.
    m_Fake.created.clear();
    OrvexEngine_TouchScreenKeyboard_o* keyboard = c.open();
    ASSERT_NE(nullptr, keyboard) << c.form;
    EXPECT_NE(0, keyboard->m_Ptr) << c.form;
    EXPECT_EQ(std::vector<Created>{c.created}, m_Fake.created) << c.form;
    // Opening leaves one request to show the keyboard. The first take returns it and uses it up,
    // so the second finds none.
    EXPECT_TRUE(TakeKeyboardShowRequest()) << c.form;
    EXPECT_FALSE(TakeKeyboardShowRequest()) << c.form;
    OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
  }
}

TEST_F(KeyboardBindingTest, AHandleForwardsUntilItsKeyboardIsDestroyed) {
  OrvexEngine_TouchScreenKeyboard_o* keyboard =
      OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text(""), 0, true, false, nullptr);
  EXPECT_EQ("typed", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr)));
  EXPECT_TRUE(OrvexEngine_TouchScreenKeyboard_get_active(keyboard, nullptr));
  EXPECT_TRUE(OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr));
  EXPECT_TRUE(OrvexEngine_TouchScreenKeyboard_get_wasCanceled(keyboard, nullptr));
  OrvexEngine_TouchScreenKeyboard_set_text(keyboard, Text("new"), nullptr);
  OrvexEngine_TouchScreenKeyboard_set_active(keyboard, false, nullptr);
  OrvexEngine_TouchScreenKeyboard_set_active(keyboard, true, nullptr);
  OrvexEngine_TouchScreenKeyboard_set_hideInput(nullptr, true, nullptr);
  // The list starts with the text change, so opening the keyboard made none of these calls.
  // Setting active to false becomes hide and to true becomes show, while hiding the input field
  // goes to a callback of its own.
  EXPECT_EQ((std::vector<std::string>{"set new", "hide", "show", "hide input"}), m_Fake.calls);

  // From here on the list collects just what the destruction and the calls after it send to the
  // platform.
  m_Fake.calls.clear();
  OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
  EXPECT_EQ(0, keyboard->m_Ptr);
  // The pointer is already zero, so destroying the handle again does nothing.
  OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
  // The fake would still answer with its text and with true for each question, so the empty and
  // false results come from the destroyed handle itself.
  EXPECT_EQ("", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr)));
  EXPECT_FALSE(OrvexEngine_TouchScreenKeyboard_get_active(keyboard, nullptr));
  EXPECT_FALSE(OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr));
  EXPECT_FALSE(OrvexEngine_TouchScreenKeyboard_get_wasCanceled(keyboard, nullptr));
  OrvexEngine_TouchScreenKeyboard_set_text(keyboard, Text("ignored"), nullptr);
  OrvexEngine_TouchScreenKeyboard_set_active(keyboard, true, nullptr);
  // Neither the destruction nor the calls after it reached the platform's keyboard.
  EXPECT_TRUE(m_Fake.calls.empty());
}

// A keyboard polled every frame reads one managed string while its text stays the same, and the new text
// as soon as it changes, whichever handle asks.
TEST_F(KeyboardBindingTest, RereadingAnUnchangedTextGivesTheSameString) {
  // Two handles are opened over the one platform keyboard, so both read the same text.
  OrvexEngine_TouchScreenKeyboard_o* first = OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text(""), 0, true, false, nullptr);
  OrvexEngine_TouchScreenKeyboard_o* second = OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text(""), 0, true, false, nullptr);
  m_Fake.text = "12";
  TravikString* read = OrvexEngine_TouchScreenKeyboard_get_text(first, nullptr);
  EXPECT_EQ("12", Utf8(read));
  // The pointers are compared, not the characters: the very same managed object must come back.
  // Polling each frame then creates no new string while the text stands still.
  EXPECT_EQ(read, OrvexEngine_TouchScreenKeyboard_get_text(first, nullptr));
  EXPECT_EQ(read, OrvexEngine_TouchScreenKeyboard_get_text(second, nullptr));
  m_Fake.text = "123";
  EXPECT_EQ("123", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(first, nullptr)));
  // The text goes back to an earlier value. Just the characters are checked, so it does not matter
  // whether this is the first string or a new one.
  m_Fake.text = "12";
  EXPECT_EQ("12", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(second, nullptr)));
  EXPECT_EQ("12", Utf8(read)) << "a string handed out before stays as it was";
  OrvexEngine_TouchScreenKeyboard_Destroy(first, nullptr);
  OrvexEngine_TouchScreenKeyboard_Destroy(second, nullptr);
  // The last text was read a moment ago and the fake still holds it, yet a destroyed handle must
  // give an empty string and not the remembered one.
  EXPECT_EQ("", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(first, nullptr)));
}

TEST_F(KeyboardBindingTest, WithoutAPlatformKeyboardReadsAreNeutral) {
  // This replaces the fake that SetUp installed with a platform that has no callbacks at all.
  SetOnScreenKeyboardPlatform({});
  // Opening still gives a handle that the calls below accept. With no callback to ask, reads give
  // empty or false, and both setting active and destroying simply return.
  OrvexEngine_TouchScreenKeyboard_o* keyboard =
      OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text("x"), 0, true, false, nullptr);
  EXPECT_EQ("", Utf8(OrvexEngine_TouchScreenKeyboard_get_text(keyboard, nullptr)));
  EXPECT_FALSE(OrvexEngine_TouchScreenKeyboard_get_active(keyboard, nullptr));
  EXPECT_FALSE(OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr));
  OrvexEngine_TouchScreenKeyboard_set_active(keyboard, true, nullptr);
  OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
}

TEST(KeyboardPlatforms, OnlyTheListedPlatformsHaveAKeyboard) {
  EnsureStarted();
  const std::vector<int32_t> listed = {8, 11, 21, 22, 23, 26, 30, 31};
  // The range runs past both ends of the list and through its gaps, such as 9 and 10 or 24 and 25,
  // so a simple lower and upper bound would fail.
  for (int32_t platform = -1; platform <= 40; ++platform) {
    const bool expected = std::find(listed.begin(), listed.end(), platform) != listed.end();
    EXPECT_EQ(expected, orvex_engine::IsKeyboardPlatform(platform)) << platform;
  }
  // This player's platform is 8.
  EXPECT_EQ(8, OrvexEngine_Application_get_platform(nullptr, nullptr));
  // Platform 8 is in the list above, so the scripts' question has to agree with the check on the
  // number.
  EXPECT_TRUE(OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr));
}

}  // namespace
