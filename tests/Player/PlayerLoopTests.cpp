// The player loop: the order of its steps, the director's stages and hook slots in a frame, the
// fixed-step count, the director's time advance, the recursion guard, and a steady frame that allocates
// nothing. The clock is the headless host's virtual one, so every frame lasts exactly one display-link
// interval.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Modules/FakeAudio.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/RenderPipeline/CanvasHooks.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// A fixed record, so that recording allocates nothing.
constexpr int kMaxRecorded = 256;
const char* gRecorded[kMaxRecorded];
int gRecordedCount = 0;
void Record(const char* name) {
  if (gRecordedCount < kMaxRecorded) gRecorded[gRecordedCount++] = name;
}
std::vector<std::string> Recorded() { return std::vector<std::string>(gRecorded, gRecorded + gRecordedCount); }

#define RECORDER(slot) \
  void slot##Hook() { Record(#slot); }
RECORDER(cloudWebServicesUpdate)
RECORDER(textGeneratorCacheCleanup)
RECORDER(updateCanvasRectTransforms)
RECORDER(physicsFirstFixedStep)
RECORDER(physicsFixedUpdate)
RECORDER(physicsAfterFixedLoop)
RECORDER(physicsZeroTimeScale)
RECORDER(physicsLateFrame)
RECORDER(physics2DFixedUpdate)
RECORDER(physics2DAfterFixedLoop)
RECORDER(guiInputEvents)
RECORDER(scriptMouseEvents)
RECORDER(speedTreeWindUpdate)
RECORDER(particleSystemBeginUpdateAll)
RECORDER(pluginMessages)
RECORDER(deferredPlatformEvents)
RECORDER(gameCenterCallbacks)
RECORDER(updateCanvasScales)
RECORDER(willRenderCanvases)
RECORDER(particleSystemEndUpdateAll)
RECORDER(globalIlluminationUpdate)
RECORDER(prepareWorldSpaceCanvases)
RECORDER(prepareCameraCanvases)
#undef RECORDER
// The loop runs the director's stages itself: a player of each stage records its stage's name from the
// stage's update step, so the stages take their places among the slots. Stage 0 plays on fixed time.
const char* const kStageNames[kDirectorStageCount] = {"directorStage0", "directorStage1", "directorStage2",
                                                      "directorStage3", "directorStage4", "directorStage5",
                                                      "directorStage6"};
class StagePlayer : public DirectorPlayer {
 public:
  explicit StagePlayer(uint32_t stage) : DirectorPlayer(kMemBaseObject, CreationMode::Register), m_Stage(stage) {}
  void ApplyGraphUpdateStage() override {
    if (GetGraphPlayer() != nullptr) GetGraphPlayer()->SetUpdateStage(m_Stage);
  }
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override { steps.push_back({&Step, m_Stage}); }
  static void Step(dynamic_array<DirectorRootEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) Record(kStageNames[static_cast<StagePlayer*>(entries[i].player)->m_Stage]);
  }

 private:
  uint32_t m_Stage;
};

void RenderOverlay(int display) { Record(display == 0 ? "renderOverlayCanvases(0)" : "renderOverlayCanvases(?)"); }
void GuiRepaint(int display) { Record(display == 0 ? "guiRepaint(0)" : "guiRepaint(?)"); }

int32_t gPresentedFixedCount = -1;
void Present(const PlayerLoopTimings& timings) {
  Record("present");
  gPresentedFixedCount = timings.fixedUpdateCount;
}

PlayerLoopCallbacks RecordingCallbacks() {
  PlayerLoopCallbacks c{};
#define FILL(slot) c.slot = &slot##Hook;
  FILL(cloudWebServicesUpdate) FILL(textGeneratorCacheCleanup) FILL(updateCanvasRectTransforms)
  FILL(physicsFirstFixedStep) FILL(physics2DFixedUpdate) FILL(physics2DAfterFixedLoop) FILL(guiInputEvents) FILL(scriptMouseEvents)
  FILL(speedTreeWindUpdate) FILL(particleSystemBeginUpdateAll) FILL(pluginMessages) FILL(deferredPlatformEvents) FILL(gameCenterCallbacks)
  FILL(particleSystemEndUpdateAll) FILL(globalIlluminationUpdate)
  FILL(prepareWorldSpaceCanvases) FILL(prepareCameraCanvases)
  FILL(physicsFixedUpdate)
  FILL(physicsAfterFixedLoop)
  FILL(physicsZeroTimeScale)
  FILL(physicsLateFrame)
#undef FILL
  c.renderOverlayCanvases = &RenderOverlay;
  c.guiRepaint = &GuiRepaint;
  return c;
}

HostConfig VirtualUnpaced() {
  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  return config;
}

class PlayerLoopTest : public ::testing::Test {
 protected:
  PlayerLoopTest() : host(VirtualUnpaced()), time(kMemBaseObject, CreationMode::Register) {}
  void SetUp() override {
    CreateBehaviourManagers();
    // 1/60 s fixed steps under 1/30 s frames: two fixed steps per steady frame.
    host.SetTargetFrameRate(30);
    time.SetFixedDeltaTime(1.0f / 60.0f);
    time.SetClock(&HeadlessHost::CurrentHostTime);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    GetPlayerLoopCallbacks() = RecordingCallbacks();
    GetCanvasHooks() = {&updateCanvasScalesHook, &willRenderCanvasesHook};
    SetPresentHook(&Present);
    for (uint32_t stage = 0; stage < kDirectorStageCount; ++stage) {
      StagePlayer& player = *stagePlayers.emplace_back(std::make_unique<StagePlayer>(stage));
      player.Play(stageRoots.emplace_back(NewPlayable<Playable>()), nullptr);
    }
    gRecordedCount = 0;
  }
  void TearDown() override {
    for (auto& player : stagePlayers) player->Stop();
    for (Playable* root : stageRoots) {
      Playable::Disconnect(root, 0);
      DestroyPlayable(root);
    }
    // One stage run carries out the unregistrations.
    GetDirectorManager().RunStage(2);
    stagePlayers.clear();
    GetCanvasHooks() = {};
    GetPlayerLoopCallbacks() = {};
    SetPresentHook(nullptr);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    DestroyBehaviourManagers();
  }
  // Runs frames as the platform does: the loop, then the display link's tick.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      PlayerLoop();
      host.EndFrame();
    }
  }

  // The time of the stage's graph.
  double StageTime(uint32_t stage) const { return stagePlayers[stage]->GetGraphPlayer()->GetTime(); }

  HeadlessHost host;
  TimeManager time;
  std::vector<std::unique_ptr<StagePlayer>> stagePlayers;
  std::vector<Playable*> stageRoots;
};

TEST_F(PlayerLoopTest, ASteadyFrameCallsEverySlotInOrder) {
  Frames(3);  // after a reset the clock holds one frame and then takes a short start-up step
  gRecordedCount = 0;
  const double fixedBefore = StageTime(0);
  const double frameBefore = StageTime(2);
  Frames(1);
  const std::vector<std::string> fixedStep = {"directorStage0", "physicsFixedUpdate", "physics2DFixedUpdate",
                                              "directorStage1"};
  std::vector<std::string> expected = {"cloudWebServicesUpdate", "textGeneratorCacheCleanup",
                                       "updateCanvasRectTransforms", "physicsFirstFixedStep", "directorStage0",
                                       "physicsFixedUpdate", "physics2DFixedUpdate", "directorStage1"};
  expected.insert(expected.end(), fixedStep.begin(), fixedStep.end());
  for (const char* name :
       {"physicsAfterFixedLoop", "physics2DAfterFixedLoop", "guiInputEvents", "scriptMouseEvents", "speedTreeWindUpdate", "directorStage2",
        "directorStage3", "directorStage4", "particleSystemBeginUpdateAll", "directorStage5", "physicsLateFrame",
        "pluginMessages", "deferredPlatformEvents",
        "updateCanvasRectTransforms",
        "updateCanvasScales", "willRenderCanvases", "particleSystemEndUpdateAll", "globalIlluminationUpdate",
        "directorStage6", "prepareWorldSpaceCanvases", "prepareCameraCanvases", "renderOverlayCanvases(0)",
        "guiRepaint(0)", "present", "gameCenterCallbacks"})
    expected.push_back(name);
  EXPECT_EQ(Recorded(), expected);
  EXPECT_EQ(gPresentedFixedCount, 2);
  // The director's time: fixed-time graphs by each fixed step, the others by the frame's delta.
  EXPECT_NEAR(StageTime(0) - fixedBefore, 2.0 / 60.0, 1e-6);
  EXPECT_NEAR(StageTime(2) - frameBefore, 1.0 / 30.0, 1e-6);
  EXPECT_TRUE(IsFirstFramePresented());
  EXPECT_FALSE(IsFramePendingPresent());
  EXPECT_FALSE(IsInPlayerLoop());
}

// The audio module's two places: its fixed update at the start of every fixed step, before the fixed
// behaviours (whose pass the stage-0 director stage closes), and its update after the late update and the
// steps that follow it, just before the particles finish their frame.
TEST_F(PlayerLoopTest, TheAudioModuleRunsAtTheStartOfEachFixedStepAndBeforeTheParticlesEnd) {
  FakeAudio audio;
  audio.record = &Record;
  SetIAudio(&audio);
  GetPlayerLoopCallbacks().audioFixedUpdate = &AudioFixedUpdateHook;
  GetPlayerLoopCallbacks().audioUpdate = &AudioUpdateHook;
  Frames(3);
  gRecordedCount = 0;
  Frames(1);
  SetIAudio(nullptr);
  std::vector<std::string> expected = {"cloudWebServicesUpdate", "textGeneratorCacheCleanup", "updateCanvasRectTransforms",
                                       "physicsFirstFixedStep"};
  for (int step = 0; step < 2; ++step)
    for (const char* name : {"audioFixedUpdate", "directorStage0", "physicsFixedUpdate", "physics2DFixedUpdate", "directorStage1"})
      expected.push_back(name);
  for (const char* name :
       {"physicsAfterFixedLoop", "physics2DAfterFixedLoop", "guiInputEvents", "scriptMouseEvents", "speedTreeWindUpdate", "directorStage2",
        "directorStage3", "directorStage4", "particleSystemBeginUpdateAll", "directorStage5", "physicsLateFrame",
        "pluginMessages", "deferredPlatformEvents", "updateCanvasRectTransforms", "updateCanvasScales",
        "willRenderCanvases", "audioUpdate", "particleSystemEndUpdateAll", "globalIlluminationUpdate", "directorStage6",
        "prepareWorldSpaceCanvases", "prepareCameraCanvases", "renderOverlayCanvases(0)", "guiRepaint(0)", "present",
        "gameCenterCallbacks"})
    expected.push_back(name);
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(PlayerLoopTest, FixedStepsFollowTheClockAndTheFirstPhysicsStepOnlyFramesThatHaveThem) {
  // Frame 1 holds its clock but takes the reset's one fixed step, frame 2 advances by the 0.02 s start-up
  // delta (one step), then 1/30 s each (two).
  const int expectedSteps[] = {1, 1, 2, 2, 2};
  int totalSteps = 0;
  for (int expected : expectedSteps) {
    gRecordedCount = 0;
    Frames(1);
    int firstPhysics = 0;
    for (const std::string& name : Recorded()) firstPhysics += name == "physicsFirstFixedStep";
    EXPECT_EQ(gPresentedFixedCount, expected);
    EXPECT_EQ(firstPhysics, expected > 0 ? 1 : 0);
    totalSteps += gPresentedFixedCount;
  }
  EXPECT_EQ(totalSteps, 8);
}

// The 3D physics slots of a frame of three fixed steps: the first-step slot once, before the first step,
// the step slot in each, the after-loop slot once after the last.
TEST_F(PlayerLoopTest, AFrameOfThreeFixedStepsRunsThePhysicsSlotsOnceThriceOnce) {
  time.SetFixedDeltaTime(1.0f / 90.0f);
  Frames(3);
  gRecordedCount = 0;
  Frames(1);
  ASSERT_EQ(gPresentedFixedCount, 3);
  std::vector<std::string> physics;
  for (const std::string& name : Recorded())
    if (name.rfind("physics", 0) == 0 && name.find("2D") == std::string::npos) physics.push_back(name);
  EXPECT_EQ(physics, (std::vector<std::string>{"physicsFirstFixedStep", "physicsFixedUpdate", "physicsFixedUpdate",
                                               "physicsFixedUpdate", "physicsAfterFixedLoop", "physicsLateFrame"}));
}

TEST_F(PlayerLoopTest, ATimeScaleOfZeroRunsNoFixedStepAndNoFirstPhysicsStep) {
  time.SetTimeScale(0.0f);
  Frames(1);  // the reset's own fixed step
  const double fixedTime = StageTime(0);
  for (int i = 0; i < 4; ++i) {
    gRecordedCount = 0;
    Frames(1);
    EXPECT_EQ(gPresentedFixedCount, 0);
    int standingStill = 0;
    for (const std::string& name : Recorded()) {
      EXPECT_NE(name, "physicsFirstFixedStep");
      EXPECT_NE(name, "physicsFixedUpdate");
      EXPECT_NE(name, "directorStage0");
      standingStill += name == "physicsZeroTimeScale";
    }
    EXPECT_EQ(standingStill, 1);
    EXPECT_EQ(Recorded().front(), "physicsZeroTimeScale") << "before the clock's update and every other slot";
    EXPECT_EQ(StageTime(0), fixedTime);
  }
}

void ReenterLoop() {
  Record("reenter");
  PlayerLoop();
}

TEST_F(PlayerLoopTest, ARecursiveCallIsRefusedBeforeItChangesAnything) {
  Frames(3);
  GetPlayerLoopCallbacks().speedTreeWindUpdate = &ReenterLoop;
  const int32_t framesBefore = time.GetFrameCount();
  const double clockBefore = time.GetCurTime();
  LogCapture log;
  gRecordedCount = 0;
  Frames(1);
  EXPECT_EQ(time.GetFrameCount(), framesBefore + 1);  // the refused call did not advance the clock
  EXPECT_NEAR(time.GetCurTime() - clockBefore, 1.0 / 30.0, 1e-9);
  EXPECT_EQ(log.Entries().size(), 1u) << log.All();
  EXPECT_TRUE(log.Contains("the PlayerLoop internal function has been called recursively")) << log.All();
  // The outer frame went on and the inner one ran nothing.
  const std::vector<std::string> recorded = Recorded();
  int cloudCalls = 0;
  for (const std::string& name : recorded) cloudCalls += name == "cloudWebServicesUpdate";
  EXPECT_EQ(cloudCalls, 1);
  EXPECT_EQ(recorded.back(), "gameCenterCallbacks");
  EXPECT_FALSE(IsInPlayerLoop());
}

struct AllocatorCounts {
  int64_t allocations = 0;
  uint64_t bytes = 0;
  bool operator==(const AllocatorCounts&) const = default;
};

AllocatorCounts CountAllocations() {
  AllocatorCounts counts;
  MemoryManager& memory = GetMemoryManager();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i) {
    counts.allocations += memory.GetAllocatorAt(i)->GetNumberOfAllocations();
    counts.bytes += memory.GetAllocatorAt(i)->GetAllocatedMemorySize();
  }
  return counts;
}

TEST_F(PlayerLoopTest, FramesAfterTheFirstAllocateNothing) {
  Frames(2);
  const AllocatorCounts before = CountAllocations();
  for (int i = 0; i < 100; ++i) {
    gRecordedCount = 0;
    Frames(1);
    ASSERT_EQ(CountAllocations(), before) << "frame " << i;
  }
}

}  // namespace
