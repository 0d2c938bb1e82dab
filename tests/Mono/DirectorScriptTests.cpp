// Script playables driven by the director: the calls a stage makes into a managed playable and the
// frame records they carry, the bindings refresh after a topology change, registrations and stops made
// from inside a stage, the script method table, and a script that throws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BridgeTestSupport.h"
#include "DirectorScriptState.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "TravikApi.h"

namespace {

using director_test::Call;
using director_test::g_Calls;

// Runs script playables through the director's stage 2 and compares the calls collected in g_Calls
// with what the graph should have sent. A test builds nodes from managed objects, plays them on a
// CountingPlayer and steps time with Frame, which moves the fake clock, updates the time manager
// and then runs the stage. The clock, the call list and the two script hooks are globals, so SetUp
// resets them before a test. Starts and stops made while a stage runs are picked up by the next
// stage, and for that reason TearDown runs one more stage after stopping the players.
double gClock = 0.0;
double FakeClock() { return gClock; }

// Replaces the binding refresh with a counter, so a test can tell how often a topology change was
// reported without needing real bindings.
class CountingPlayer : public DirectorPlayer {
 public:
  CountingPlayer() : DirectorPlayer(kMemBaseObject, CreationMode::Register) {}
  void RefreshBindings(FrameData& frame, Playable*, int32_t) override {
    ++refreshes;
    // Copied while the call runs, because the graph's own flags are back at 0 once later frames
    // have advanced it.
    lastFlags = frame.flags;
  }
  int refreshes = 0;
  uint32_t lastFlags = 0;
};

ScriptingClassPtr DirectorClass(const char* name) {
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), "DirectorScripts");
  return assembly != nullptr ? ScriptingClassFromName(travik_assembly_get_image(assembly), "Director.Tests", name)
                             : nullptr;
}

class DirectorScriptTest : public ::testing::Test {
 protected:
  DirectorScriptTest()
      : manager({"OrvexEngine.dll", "BridgeScripts.dll", "DirectorScripts.dll"}),
        time(kMemBaseObject, CreationMode::Register) {}
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test plays nodes without
    // the scripting side; TearDown still runs.
    ASSERT_TRUE(HasPlayableScripting());
    gClock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    // The context holds the address of a fixture member, so TearDown has to take it out again
    // before the fixture is destroyed.
    SetManagerInContext(kManagerSlotTimeManager, &time);
    g_Calls.clear();
    director_test::g_OnPrepareFrame = nullptr;
    director_test::g_OnProcessFrame = nullptr;
  }
  void TearDown() override {
    director_test::g_OnPrepareFrame = nullptr;
    director_test::g_OnProcessFrame = nullptr;
    // Both players are stopped, played or not, before the script nodes their graphs walk are
    // destroyed below.
    for (CountingPlayer* player : {&playerA, &playerB}) player->Stop();
    GetDirectorManager().RunStage(2);  // the stops' unregistrations
    GetDirectorManager().DestroyScriptPlayables();
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }

  Playable* ScriptNode(const char* className) {
    ScriptingObjectPtr object = ScriptingObjectNew(DirectorClass(className));
    EXPECT_NE(object, nullptr) << className;
    Playable* node = NewPlayable<Playable>(object);
    // Ties the managed object back to its node. Deleting the node is expected to reset this handle
    // to null.
    reinterpret_cast<ScriptingHandleObject*>(object)->nativeHandle = node;
    return node;
  }
  // One frame as the player loop runs the director's part of it, at 1/30 s of real time.
  void Frame(float timeScale) {
    // The order matters: Update works out the delta from the scale and the clock, and the director
    // has to take that delta over before stage 2 hands it to the scripts.
    time.SetTimeScale(timeScale);
    gClock += 1.0 / 30.0;
    time.Update();
    GetDirectorManager().AdvanceFrameTime();
    GetDirectorManager().RunStage(2);
  }
  // Matches on the managed object, which is what a call records as its self, so two nodes of the
  // same class are told apart. The order of the calls is kept.
  std::vector<Call> CallsOf(const Playable* node, const char* method) const {
    std::vector<Call> calls;
    for (const Call& call : g_Calls)
      if (call.method == method && call.self == Playable::GetScriptObject(node)) calls.push_back(call);
    return calls;
  }

  // Declared first, so it is built before the time manager and the players and destroyed after
  // them.
  bridge_test::ScopedMonoManager manager;
  TimeManager time;
  CountingPlayer playerA;
  CountingPlayer playerB;
};

// Follows one node through six frames, summing the time manager's deltas alongside the graph and
// comparing both calls of a frame with that sum.
TEST_F(DirectorScriptTest, StageTwoCallsPrepareThenProcessWithTheTimeManagersTime) {
  Playable* root = ScriptNode("RecordingPlayable");
  ScriptingObjectPtr userData = ScriptingObjectNew(DirectorClass("SilentPlayable"));
  playerA.Play(root, userData);
  // Binding runs one PrepareFrame pass at update 0.
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(g_Calls[0].method, "PrepareFrame");
  EXPECT_EQ(g_Calls[0].updateID, 0);
  EXPECT_FALSE(playerA.GetGraphPlayer()->GetFrameData().threadSafe);

  // Scale 0 covers a frame in which time stands still: time equals lastTime, yet both calls are
  // still made and the update number still goes up.
  const float scales[] = {1.0f, 0.5f, 2.0f, 0.0f, 1.0f, 0.25f};
  double expectedTime = 0.0;
  int updateID = 0;
  for (float scale : scales) {
    g_Calls.clear();
    Frame(scale);
    ++updateID;
    const double lastTime = expectedTime;
    // The float delta is widened before it is added, so the sum is kept in double like the graph's
    // time; a float sum could drift too far for the DOUBLE_EQ checks.
    expectedTime += static_cast<double>(time.GetDeltaTime());
    ASSERT_EQ(g_Calls.size(), 2u) << "scale " << scale;
    EXPECT_EQ(g_Calls[0].method, "PrepareFrame");
    EXPECT_EQ(g_Calls[1].method, "ProcessFrame");
    for (const Call& call : g_Calls) {
      SCOPED_TRACE(call.method + " at scale " + std::to_string(scale));
      EXPECT_EQ(call.updateID, updateID);
      EXPECT_DOUBLE_EQ(call.time, expectedTime);
      EXPECT_DOUBLE_EQ(call.lastTime, lastTime);
      EXPECT_EQ(call.timeScale, scale);
    }
    // The object handed to Play as user data comes out as the player data of ProcessFrame.
    EXPECT_EQ(g_Calls[1].playerData, userData);
    EXPECT_DOUBLE_EQ(playerA.GetTime(), expectedTime);
  }
  // A scaled frame really moved the graph's clock by less than the real frame.
  EXPECT_GT(expectedTime, 0.0);
  // The scales add up to 4.75, which is less than the six frames of 1/30 s the clock moved.
  EXPECT_LT(expectedTime, 6.0 / 30.0);
}

TEST_F(DirectorScriptTest, ANewInputRefreshesTheBindingsOnce) {
  Playable* root = ScriptNode("RecordingPlayable");
  playerA.Play(root, nullptr);
  Frame(1.0f);
  // Neither the bind nor a frame without a topology change counts as a refresh.
  EXPECT_EQ(playerA.refreshes, 0);
  Playable* input = ScriptNode("RecordingPlayable");
  ASSERT_TRUE(Playable::Connect(input, root, -1, -1));
  Frame(1.0f);
  EXPECT_EQ(playerA.refreshes, 1);
  EXPECT_EQ(playerA.lastFlags & kFrameFlagTopologyChanged, kFrameFlagTopologyChanged);
  // The new input is already processed in the frame that reports the change, not one frame later.
  EXPECT_EQ(CallsOf(input, "ProcessFrame").size(), 1u);
  Frame(1.0f);
  Frame(1.0f);
  EXPECT_EQ(playerA.refreshes, 1);
  EXPECT_EQ(playerA.GetGraphPlayer()->GetFrameData().flags, 0u);  // cleared by the advance
}

TEST_F(DirectorScriptTest, AStartAndAStopFromInsideAStageActAtTheNextStage) {
  Playable* rootA = ScriptNode("RecordingPlayable");
  Playable* rootB = ScriptNode("RecordingPlayable");
  playerA.Play(rootA, nullptr);
  director_test::g_OnProcessFrame = [&] {
    director_test::g_OnProcessFrame = nullptr;
    playerB.Play(rootB, nullptr);  // during stage 2
  };
  Frame(1.0f);
  EXPECT_EQ(CallsOf(rootB, "PrepareFrame").size(), 1u);  // the bind's own pass
  EXPECT_TRUE(CallsOf(rootB, "ProcessFrame").empty());
  // B has a graph by now but its registration is still waiting, so the stage lists A's root alone.
  EXPECT_EQ(GetDirectorManager().GetMainThreadRoots(2).size(), 1u);

  g_Calls.clear();
  Frame(1.0f);
  EXPECT_EQ(CallsOf(rootB, "ProcessFrame").size(), 1u);
  EXPECT_EQ(GetDirectorManager().GetMainThreadRoots(2).size(), 2u);

  // A stops itself from its PrepareFrame: the stage that runs still walks it to its ProcessFrame.
  g_Calls.clear();
  director_test::g_OnPrepareFrame = [&] {
    director_test::g_OnPrepareFrame = nullptr;
    playerA.Stop();
  };
  Frame(1.0f);
  EXPECT_EQ(playerA.GetGraphPlayer(), nullptr);
  // A's graph is gone, but its root stays registered until the next stage starts, hence still two.
  EXPECT_EQ(GetDirectorManager().GetMainThreadRoots(2).size(), 2u);
  g_Calls.clear();
  // This stage applies the unregistration before it walks the roots, so A hears nothing and B goes
  // on as before.
  Frame(1.0f);
  EXPECT_TRUE(CallsOf(rootA, "PrepareFrame").empty());
  EXPECT_TRUE(CallsOf(rootA, "ProcessFrame").empty());
  EXPECT_EQ(CallsOf(rootB, "ProcessFrame").size(), 1u);
  EXPECT_EQ(GetDirectorManager().GetMainThreadRoots(2).size(), 1u);
}

TEST_F(DirectorScriptTest, TheScriptMethodTableIsPerClassAndSkipsClassesWithoutMethods) {
  DirectorManager& director = GetDirectorManager();
  const int16_t recording = director.GetScriptMethodsIndex(DirectorClass("RecordingPlayable"));
  // A class with script methods gets an index of 1 or more; one without any gets -1, as
  // SilentPlayable shows below.
  ASSERT_GE(recording, 1);
  const PlayableScriptMethods methods = director.GetScriptMethods(recording);  // a copy: the table grows below
  EXPECT_NE(methods.methods[kPlayablePrepareFrame], nullptr);
  EXPECT_NE(methods.methods[kPlayableProcessFrame], nullptr);
  EXPECT_NE(methods.methods[kPlayableOnSetTime], nullptr);
  // A method the class does not have leaves a null slot in its record.
  EXPECT_EQ(methods.methods[kPlayableOnSetPlayState], nullptr);
  EXPECT_EQ(director.GetScriptMethodsIndex(DirectorClass("RecordingPlayable")), recording);
  // A subclass finds the inherited methods in a record of its own.
  const int16_t derived = director.GetScriptMethodsIndex(DirectorClass("DerivedRecordingPlayable"));
  ASSERT_GE(derived, 1);
  EXPECT_NE(derived, recording);
  EXPECT_EQ(director.GetScriptMethods(derived).methods[kPlayablePrepareFrame], methods.methods[kPlayablePrepareFrame]);
  EXPECT_EQ(director.GetScriptMethodsIndex(DirectorClass("SilentPlayable")), -1);
  Playable* silent = ScriptNode("SilentPlayable");
  // A node whose class has no script methods makes no managed calls, so it counts as thread safe;
  // one with methods does not.
  EXPECT_TRUE(silent->IsThreadSafe());
  EXPECT_FALSE(ScriptNode("RecordingPlayable")->IsThreadSafe());

  // OnSetTime gets the time as a float; a record without the method stops before the inputs.
  Playable* root = ScriptNode("RecordingPlayable");
  Playable* below = ScriptNode("RecordingPlayable");
  ASSERT_TRUE(Playable::Connect(below, root, -1, -1));
  g_Calls.clear();
  root->SetTime(2.5);
  ASSERT_EQ(g_Calls.size(), 2u);
  EXPECT_EQ(g_Calls[0].self, Playable::GetScriptObject(root));
  EXPECT_EQ(g_Calls[1].self, Playable::GetScriptObject(below));
  // 2.5 is exact in a float, so the narrowed time can be compared with plain equality.
  EXPECT_EQ(g_Calls[1].setTime, 2.5f);
  Playable* throwing = ScriptNode("ThrowingPlayable");
  Playable* underThrowing = ScriptNode("RecordingPlayable");
  ASSERT_TRUE(Playable::Connect(underThrowing, throwing, -1, -1));
  g_Calls.clear();
  throwing->SetTime(1.0);
  // The node below does record OnSetTime, so an empty list shows that the walk ended at the
  // throwing node.
  EXPECT_TRUE(g_Calls.empty());
}

TEST_F(DirectorScriptTest, AThrowingScriptIsLoggedAndTheStageGoesOn) {
  Playable* root = ScriptNode("RecordingPlayable");
  Playable* thrower = ScriptNode("ThrowingPlayable");
  Playable* leaf = ScriptNode("RecordingPlayable");
  ASSERT_TRUE(Playable::Connect(thrower, root, -1, -1));
  ASSERT_TRUE(Playable::Connect(leaf, thrower, -1, -1));
  playerA.Play(root, nullptr);
  // Started after Play, whose bind pass already calls PrepareFrame on the thrower; what is
  // captured and counted from here belongs to the one frame.
  LogCapture log;
  g_Calls.clear();
  Frame(1.0f);
  EXPECT_TRUE(log.Contains("a playable that throws")) << log.All();
  // The leaf hangs below the thrower, so its calls show that the walk goes on past the exception,
  // and the root's that it comes back up.
  EXPECT_EQ(CallsOf(leaf, "PrepareFrame").size(), 1u);
  EXPECT_EQ(CallsOf(leaf, "ProcessFrame").size(), 1u);
  EXPECT_EQ(CallsOf(root, "ProcessFrame").size(), 1u);
}

TEST_F(DirectorScriptTest, DeletionClearsTheManagedPointerAndScenesDestroyEveryScriptNode) {
  DirectorManager& director = GetDirectorManager();
  Playable* kept = ScriptNode("RecordingPlayable");
  Playable* dropped = ScriptNode("RecordingPlayable");
  auto* droppedObject = static_cast<ScriptingObjectPtr>(Playable::GetScriptObject(dropped));
  // Moves the new nodes to the live list first, so that the count taken next includes both of
  // them.
  director.ProcessPendingPlayables();
  const size_t live = director.GetLiveScriptPlayables().size();
  director.QueuePlayableDeletion(dropped);
  // The handle is cleared when the deletion is queued, before the node itself goes, so the managed
  // object does not point at a deleted node in between.
  EXPECT_EQ(reinterpret_cast<ScriptingHandleObject*>(droppedObject)->nativeHandle, nullptr);
  director.ProcessPendingPlayables();
  EXPECT_EQ(director.GetLiveScriptPlayables().size(), live - 1);
  // A node made but not yet moved to the live list survives a scene change.
  Playable* fresh = ScriptNode("RecordingPlayable");
  director.DestroyScriptPlayables();
  // The kept node was on the live list and is destroyed; the fresh one was still pending and is
  // moved over afterwards.
  ASSERT_EQ(director.GetLiveScriptPlayables().size(), 1u);
  EXPECT_EQ(director.GetLiveScriptPlayables()[0], fresh);
  (void)kept;
}

}  // namespace
