// The UI's tween runner over a recording tween record of the tests' own, on a script component whose
// coroutines the frame steps: what each step applies on a clock of fixed 0.25 s frames, a record with
// no target, a container whose game object is inactive, and a new tween stopping the running one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "TweenScriptState.h"
#include "vm/Class.h"

using namespace bridge_test;

namespace {

using Runner = OrvexEngine_UI_TweenRunner_1_Bridge_Tweens_RecordingTween_o;
using Record = Bridge_Tweens_RecordingTween_t;

double g_Clock = 0.0;
double FakeClock() { return g_Clock; }

constexpr double kFrame = 0.25;

class TweenRunnerTest : public ::testing::Test {
 protected:
  TweenRunnerTest() : time(kMemBaseObject, CreationMode::Register) {}
  void SetUp() override {
    g_TweenApplied.clear();
    g_Clock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    // Frames until the clock's delta settles at one frame.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(0.25f, OrvexEngine_Time_get_deltaTime(nullptr, nullptr));
    ASSERT_EQ(0.25f, OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr));
    gameObject.Activate();
    runner = NewRunner();
  }
  void TearDown() override {
    // A tween still running holds its coroutine record, which the world's teardown does not stop.
    StopAllCoroutines(behaviour);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }

  void Frame() {
    g_Clock += kFrame;
    time.Update();
    world.RunFrame(kFrame);
  }
  Runner* NewRunner() {
    const TravikType* record = travik_class_get_type(Class("Bridge.Tweens", "RecordingTween"));
    TravikClass* klass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.UI", "TweenRunner`1"), &record, 1);
    auto* made = reinterpret_cast<Runner*>(travik_object_new(klass));
    OrvexEngine_UI_TweenRunner_1_ctor_Bridge_Tweens_RecordingTween(made, nullptr);
    OrvexEngine_UI_TweenRunner_1_Init_Bridge_Tweens_RecordingTween(
        made, static_cast<OrvexEngine_MonoBehaviour_o*>(behaviour.GetInstance()), nullptr);
    return made;
  }
  static Record Tween(float duration, bool valid = true, bool ignoreTimeScale = false) {
    Record record{};
    record.m_Duration = duration;
    record.m_Valid = valid;
    record.m_IgnoreTimeScale = ignoreTimeScale;
    return record;
  }
  void Start(const Record& record) { OrvexEngine_UI_TweenRunner_1_StartTween_Bridge_Tweens_RecordingTween(runner, record, nullptr); }

  ScriptWorld world;
  TimeManager time;
  GameObject& gameObject = world.Object("tweener");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Invoker"));
  Runner* runner = nullptr;
};

TEST_F(TweenRunnerTest, EachFrameAppliesTheFractionAndTheEndIsAppliedTwice) {
  struct Case {
    const char* name;
    float duration;
    float timeScale;
    bool ignoreTimeScale;
    std::vector<float> applied;  // after the start and each of four frames
  };
  const Case cases[] = {
      {"half a second", 0.5f, 1.0f, false, {0.5f, 1.0f, 1.0f}},
      {"a second", 1.0f, 1.0f, false, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"no duration", 0.0f, 1.0f, false, {1.0f}},
      {"scaled by half", 0.5f, 0.5f, false, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
      {"ignoring the scale", 0.5f, 0.5f, true, {0.5f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time.SetTimeScale(c.timeScale);
    Frame();
    g_TweenApplied.clear();
    Start(Tween(c.duration, true, c.ignoreTimeScale));
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(c.applied, g_TweenApplied);
    // The coroutine has ended: later frames apply nothing.
    g_TweenApplied.clear();
    Frame();
    EXPECT_TRUE(g_TweenApplied.empty());
  }
  time.SetTimeScale(1.0f);
}

TEST_F(TweenRunnerTest, AnInvalidTargetGetsNothingAndAnInactiveContainerTheEndAtOnce) {
  Start(Tween(0.5f, false));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(g_TweenApplied.empty());

  gameObject.SetActive(false);
  Start(Tween(0.5f));
  EXPECT_EQ((std::vector<float>{1.0f}), g_TweenApplied);
  EXPECT_EQ(nullptr, runner->m_Tween);
}

TEST_F(TweenRunnerTest, ANewTweenStopsTheRunningOne) {
  Start(Tween(1.0f));
  Frame();
  EXPECT_EQ((std::vector<float>{0.25f, 0.5f}), g_TweenApplied);
  g_TweenApplied.clear();
  Start(Tween(0.5f));
  for (int i = 0; i < 3; ++i) Frame();
  // Only the second tween's steps: the first would have gone on at 0.75.
  EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 1.0f}), g_TweenApplied);
}

// The coroutine cannot start over, and a disposed one steps no more.
TEST_F(TweenRunnerTest, TheCoroutineRefusesResetAndEndsWhenDisposed) {
  Start(Tween(1.0f));
  ASSERT_NE(nullptr, runner->m_Tween);
  auto* coroutine = reinterpret_cast<OrvexEngine_UI_TweenCoroutine_1_Bridge_Tweens_RecordingTween_o*>(runner->m_Tween);
  std::string raised;
  try {
    OrvexEngine_UI_TweenCoroutine_1_Reset_Bridge_Tweens_RecordingTween(coroutine, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    raised = ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
  }
  EXPECT_EQ("System.NotSupportedException", raised);
  EXPECT_EQ(nullptr, OrvexEngine_UI_TweenCoroutine_1_get_Current_Bridge_Tweens_RecordingTween(coroutine, nullptr));
  OrvexEngine_UI_TweenCoroutine_1_Dispose_Bridge_Tweens_RecordingTween(coroutine, nullptr);
  g_TweenApplied.clear();
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_TRUE(g_TweenApplied.empty());
}

TEST_F(TweenRunnerTest, WithoutALiveContainerOnlyAWarning) {
  Runner* bare = reinterpret_cast<Runner*>(travik_object_new(runner->klass));
  OrvexEngine_UI_TweenRunner_1_ctor_Bridge_Tweens_RecordingTween(bare, nullptr);
  LogCapture log;
  OrvexEngine_UI_TweenRunner_1_StartTween_Bridge_Tweens_RecordingTween(bare, Tween(0.5f), nullptr);
  EXPECT_NE(std::string::npos, log.All().find("coroutine container")) << log.All();
  EXPECT_TRUE(g_TweenApplied.empty());
  EXPECT_EQ(nullptr, bare->m_Tween);
}

}  // namespace
