// The platform interface's frame entries: the frame-start input step (motion sample, touches published
// once per frame, nothing while paused), the keyboard request, the touch, motion and acceleration
// forwards, the views registered for touch processing, the ad events flagged for the next frame, the device queries, the device finish, and the
// frame function's clean-up before the quit handler (in a fresh process: it shuts the engine down).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/RenderSurfaceInterface.h"
#include "Runtime/iOS/Glue/TouchInput.h"
#include "tests/Common/TestChildJob.h"

namespace {

int gFrameMotionSamples = 0;
int gFrameKeyboardShows = 0;

// A touch on a view of 100 x 100 points (the screen's size without a screen manager).
KitTouchRef FrameTouch(float x, int32_t phase) {
  KitTouchRef touch = std::make_shared<KitTouch>();
  touch->viewSize = {100.0, 100.0};
  touch->location = touch->previousLocation = {x, 0.0};
  touch->phase = phase;
  return touch;
}

std::vector<int32_t> PublishedFingers() {
  std::vector<int32_t> fingers;
  for (int32_t i = 0; i < GetTouchCount(); ++i) {
    TouchRecord touch;
    EXPECT_TRUE(GetTouch(i, touch));
    fingers.push_back(touch.fingerId);
  }
  return fingers;
}

class PlatformFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTouchInput();
    // Samples an earlier test posted would give this one's first sample a time delta.
    ResetAccelerationHistory();
    gFrameMotionSamples = gFrameKeyboardShows = 0;
    PlatformInputHooks hooks;
    hooks.sampleMotionSensors = [] { ++gFrameMotionSamples; };
    hooks.keyboardShow = [] { ++gFrameKeyboardShows; };
    SetPlatformInputHooks(hooks);
  }
  void TearDown() override {
    SetPlatformInputHooks({});
    SetPlayerPause(kPlayerRunning, false);
    ResetTouchInput();
    ResetAccelerationHistory();
  }
};

// The four touch entries hand their touches on alike: nothing reaches scripts before the frame's input
// step, which publishes the touches in their slots (the finger ids) with the phase of their event; the
// next step publishes a touch still down as stationary and no longer lists a finished one.
TEST_F(PlatformFrameTest, TouchEventsArePublishedOnceByTheFramesInputStep) {
  using Entry = void (*)(const KitTouchRef*, size_t, const KitTouchRef*, size_t);
  struct Case {
    const char* name;
    Entry entry;
    int32_t phase;
    int32_t countAfter;
  };
  const Case cases[] = {
      {"began", &OrvexSendTouchesBegin, 0, 2},
      {"moved", &OrvexSendTouchesMoved, 1, 2},
      {"ended", &OrvexSendTouchesEnded, 3, 0},
      {"cancelled", &OrvexSendTouchesCancelled, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitTouchRef touches[] = {FrameTouch(1.0f, c.phase), FrameTouch(2.0f, c.phase)};
    c.entry(touches, 2, touches, 2);
    EXPECT_EQ(GetTouchCount(), 0);
    OrvexUpdateDeviceInput();
    EXPECT_EQ(PublishedFingers(), (std::vector<int32_t>{0, 1}));
    TouchRecord second;
    ASSERT_TRUE(GetTouch(1, second));
    EXPECT_EQ(second.position[0], 2.0f);
    EXPECT_EQ(second.phase, c.phase);
    OrvexUpdateDeviceInput();
    EXPECT_EQ(GetTouchCount(), c.countAfter);
    ResetTouchInput();
  }
  EXPECT_EQ(gFrameMotionSamples, 8);
}

// While paused the step does nothing: the motion sensors are not sampled and delivered touches wait for
// the first frame after the resume.
TEST_F(PlatformFrameTest, APausedPlayerPublishesNothingAndTouchesWait) {
  const KitTouchRef touch = FrameTouch(1.0f, 0);
  OrvexSendTouchesBegin(&touch, 1, &touch, 1);
  OrvexUpdateDeviceInput();
  ASSERT_EQ(GetTouchCount(), 1);
  const KitTouchRef later = FrameTouch(3.0f, 0);
  const KitTouchRef both[] = {touch, later};
  OrvexSendTouchesBegin(&later, 1, both, 2);
  // Pausing takes loaded build settings.
  BuildSettings build(kMemBaseObject, CreationMode::Register);
  SetManagerInContext(kManagerSlotBuildSettings, &build);
  SetPlayerPause(kPlayerPaused, false);
  ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
  OrvexUpdateDeviceInput();
  EXPECT_EQ(gFrameMotionSamples, 1);
  EXPECT_EQ(PublishedFingers(), (std::vector<int32_t>{0}));
  SetPlayerPause(kPlayerRunning, false);
  SetManagerInContext(kManagerSlotBuildSettings, nullptr);
  OrvexUpdateDeviceInput();
  EXPECT_EQ(gFrameMotionSamples, 2);
  EXPECT_EQ(PublishedFingers(), (std::vector<int32_t>{0, 1}));
  TouchRecord second;
  ASSERT_TRUE(GetTouch(1, second));
  EXPECT_EQ(second.phase, kKitTouchPhaseBegan);
}

TEST_F(PlatformFrameTest, ARequestedKeyboardIsShownOnceAtTheNextRepaint) {
  OrvexShowKeyboardIfRequested();
  EXPECT_EQ(gFrameKeyboardShows, 0);
  RequestKeyboardShow();
  RequestKeyboardShow();
  EXPECT_EQ(gFrameKeyboardShows, 0);
  OrvexShowKeyboardIfRequested();
  OrvexShowKeyboardIfRequested();
  EXPECT_EQ(gFrameKeyboardShows, 1);
  // Without the platform's keyboard the request is still consumed.
  SetPlatformInputHooks({});
  RequestKeyboardShow();
  OrvexShowKeyboardIfRequested();
  SetUp();
  OrvexShowKeyboardIfRequested();
  EXPECT_EQ(gFrameKeyboardShows, 0);
}

TEST_F(PlatformFrameTest, MotionReadingsKeepTheLatestOfEach) {
  OrvexSetGyroRotationRate(1, 2, 3);
  OrvexSetGyroRotationRateUnbiased(4, 5, 6);
  OrvexSetGravity(7, 8, 9);
  OrvexSetUserAcceleration(10, 11, 12);
  OrvexSetAttitude(0.5f, 0.5f, 0.5f, 0.5f);
  OrvexSetGravity(0, 0, -1);
  const MotionReadings& readings = GetMotionReadings();
  const std::vector<float> seen[] = {
      {readings.rotationRate, readings.rotationRate + 3},
      {readings.rotationRateUnbiased, readings.rotationRateUnbiased + 3},
      {readings.gravity, readings.gravity + 3},
      {readings.userAcceleration, readings.userAcceleration + 3},
      {readings.attitude, readings.attitude + 4},
  };
  const std::vector<float> expected[] = {{1, 2, 3}, {4, 5, 6}, {0, 0, -1}, {10, 11, 12}, {0.5f, 0.5f, 0.5f, 0.5f}};
  for (size_t i = 0; i < std::size(seen); ++i) EXPECT_EQ(seen[i], expected[i]) << i;
  OrvexSetAttitude(0, 0, 0, 1);
}

// The first sample ever has no time delta; a frame's list starts again with its first sample; past 120
// events in one frame samples still become the latest but join no list.
TEST_F(PlatformFrameTest, AccelerationSamplesQueueForTheirFrame) {
  OrvexDidAccelerate(1, 0, 0, 10.0);
  OrvexDidAccelerate(0, 1, 0, 10.25);
  std::vector<AccelerationEvent> events = GetAccelerationEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].deltaTime, 0.0f);
  EXPECT_EQ(events[1].deltaTime, 0.25f);
  EXPECT_EQ(GetAcceleration().y, 1.0f);

  OrvexUpdateDeviceInput();
  EXPECT_EQ(GetAccelerationEvents().size(), 2u);  // readable for the rest of the frame
  for (int i = 0; i < 125; ++i) OrvexDidAccelerate(static_cast<float>(i), 0, 0, 11.0 + i * 0.01);
  events = GetAccelerationEvents();
  ASSERT_EQ(events.size(), kMaxAccelerationEvents);
  EXPECT_EQ(events.front().x, 0.0f);
  EXPECT_NEAR(events.front().deltaTime, 0.75f, 1e-6f);
  EXPECT_EQ(events.back().x, 119.0f);
  EXPECT_EQ(GetAcceleration().x, 124.0f);
}

// Ad events only set flags; the next frame's deferred events hand each to scripts once, in their order,
// and without the managed classes they are only cleared.
std::vector<int> gFrameAdEvents;

// Each registration takes the view out of both sets before it joins the set of its mode (none for any
// other mode), so a view is in one set at most, once, at the place of its last registration; the touch
// input's reset at graphics start-up keeps the sets.
TEST_F(PlatformFrameTest, ViewsRegisterForTouchProcessingInOneSetAtMost) {
  const int a = 0, b = 0, c = 0;
  enum class Step : uint8_t { kSet, kDrop, kReset };
  struct Case {
    const char* name;
    Step step;
    const void* view;
    int mode;
    std::vector<const void*> mainViewCoordinates;
    std::vector<const void*> ignored;
  };
  const Case cases[] = {
      {"a in main-view coordinates", Step::kSet, &a, 1, {&a}, {}},
      {"b ignored", Step::kSet, &b, 0, {&a}, {&b}},
      {"c in main-view coordinates", Step::kSet, &c, 1, {&a, &c}, {&b}},
      {"a again goes last", Step::kSet, &a, 1, {&c, &a}, {&b}},
      {"b moves to main-view coordinates", Step::kSet, &b, 1, {&c, &a, &b}, {}},
      {"c moves to ignored", Step::kSet, &c, 0, {&a, &b}, {&c}},
      {"another mode only removes a", Step::kSet, &a, 2, {&b}, {&c}},
      {"another mode for an unregistered view", Step::kSet, &a, -1, {&b}, {&c}},
      {"graphics start-up resets the touches", Step::kReset, nullptr, 0, {&b}, {&c}},
      {"b dropped", Step::kDrop, &b, 0, {}, {&c}},
      {"an unregistered view dropped", Step::kDrop, &a, 0, {}, {&c}},
      {"c dropped", Step::kDrop, &c, 0, {}, {}},
  };
  for (const Case& step : cases) {
    SCOPED_TRACE(step.name);
    if (step.step == Step::kSet) OrvexSetViewTouchProcessing(step.view, step.mode);
    if (step.step == Step::kDrop) OrvexDropViewTouchProcessing(step.view);
    if (step.step == Step::kReset) ResetTouchInput();
    EXPECT_EQ(GetMainViewCoordinateTouchViews(), step.mainViewCoordinates);
    EXPECT_EQ(GetIgnoredTouchViews(), step.ignored);
    for (const void* view : {static_cast<const void*>(&a), static_cast<const void*>(&b), static_cast<const void*>(&c)}) {
      const auto in = [view](const std::vector<const void*>& set) {
        return std::find(set.begin(), set.end(), view) != set.end();
      };
      const TouchViewProcessing expected = in(step.mainViewCoordinates) ? TouchViewProcessing::kMainViewCoordinates
                                           : in(step.ignored)           ? TouchViewProcessing::kIgnored
                                                                        : TouchViewProcessing::kNone;
      EXPECT_EQ(GetTouchViewProcessing(view), expected);
    }
  }
}

TEST_F(PlatformFrameTest, AdEventsReachScriptsOnTheNextFrame) {
  PlatformScriptingHooks scripting{};
  scripting.fireAdEvent = [](OrvexAdEvent event) { gFrameAdEvents.push_back(static_cast<int>(event)); };
  SetPlatformScriptingHooks(scripting);
  OrvexADInterstitialWillBegin();
  OrvexADBannerDidLoad();
  OrvexADBannerDidLoad();
  OrvexADBannerActionDidFinish();
  OrvexADBannerDidFail();
  OrvexADInterstitialDidLoad();
  EXPECT_TRUE(gFrameAdEvents.empty());
  ProcessDeferredIOSEvents();
  EXPECT_EQ(gFrameAdEvents, (std::vector<int>{0, 1, 2, 3, 4}));
  ProcessDeferredIOSEvents();
  EXPECT_EQ(gFrameAdEvents.size(), 5u);
  SetPlatformScriptingHooks({});
  OrvexADBannerDidLoad();
  ProcessDeferredIOSEvents();
  SetPlatformScriptingHooks(scripting);
  ProcessDeferredIOSEvents();
  EXPECT_EQ(gFrameAdEvents.size(), 5u);
  SetPlatformScriptingHooks({});
  gFrameAdEvents.clear();
}

TEST(PlatformDeviceQueries, ThePlatformsAnswersOrEmptyTexts) {
  using Query = EngineString (*)();
  const Query queries[] = {&GetDeviceModel, &GetDeviceUniqueIdentifier, &GetDeviceName, &GetOperatingSystemName,
                           &GetOperatingSystemVersion};
  for (Query query : queries) EXPECT_TRUE(query().empty());
  PlatformDeviceHooks hooks;
  hooks.deviceModel = [] { return "x86_64"; };
  hooks.uniqueIdentifier = [] { return "0A-1B"; };
  hooks.deviceName = [] { return static_cast<const char*>(nullptr); };  // the platform cannot tell
  hooks.systemName = [] { return "Linux"; };
  hooks.systemVersion = [] { return "6.1"; };
  SetPlatformDeviceHooks(hooks);
  const char* expected[] = {"x86_64", "0A-1B", "", "Linux", "6.1"};
  for (size_t i = 0; i < std::size(queries); ++i) EXPECT_EQ(queries[i]().view(), expected[i]) << i;
  SetPlatformDeviceHooks({});
}

TEST(PlatformDeviceQueries, FinishingWaitsOnTheDevice) {
  OrvexFinishRendering();  // no device: nothing to wait for
  RecordingGfxDevice device;
  SetGfxDevice(&device);
  OrvexFinishRendering();
  SetGfxDevice(nullptr);
  EXPECT_EQ(device.GetCallNames(), (std::vector<std::string>{"FinishRendering"}));
  EXPECT_FALSE(OrvexHasGLExtension("GL_OES_packed_depth_stencil"));  // not the OpenGL ES device
}

// A frame without a quit request leaves the engine up; one during which scripts asked to quit cleans the
// player up, and only then runs the platform's quit handler. Exit codes name the step that failed.
bool gQuitSawInputManager = true;
int gQuitHandlerRuns = 0;

int QuitAfterTheFrameJob(const char*) {
  // The engine as the test program's main brings it up, which a job's process skips.
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  CreateBehaviourManagers();
  RecordingGfxDevice device;
  SetGfxDevice(&device);
  auto* input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotInputManager, input);
  PlatformStartupHooks hooks;
  hooks.runQuitHandler = [] {
    ++gQuitHandlerRuns;
    gQuitSawInputManager = GetInputManagerPtr() != nullptr;
  };
  SetPlatformStartupHooks(hooks);
  int status = 0;
  OrvexRunPlayerLoopFrame(false);
  if (gQuitHandlerRuns != 0 || GetInputManagerPtr() == nullptr) status = 10;
  input->quitRequested = true;
  if (status == 0) OrvexPlayerLoop();
  if (status == 0 && gQuitHandlerRuns != 1) status = 11;
  if (status == 0 && gQuitSawInputManager) status = 12;
  // A second clean-up (the platform's termination after the quit) does nothing.
  if (status == 0) OrvexCleanup();
  SetPlatformStartupHooks({});
  SetGfxDevice(nullptr);
  return status;
}
const bool gQuitJobRegistered = RegisterTestChildJob("quit-after-the-frame", &QuitAfterTheFrameJob);

TEST(PlatformPlayerFrame, AQuitRequestCleansUpBeforeTheQuitHandler) {
  ASSERT_TRUE(gQuitJobRegistered);
  std::string error;
  EXPECT_EQ(RunTestChildJob("quit-after-the-frame", "", &error), 0) << error;
}

}  // namespace
