// The director manager with native playables: binding and its errors, time advance by time mode and
// update stage, the grouping of update steps, and players that go while a stage runs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// The time manager takes its clock as a plain function pointer, so the value has to live outside
// the fixture. SetUp rewinds it and only AdvanceClock moves it, which keeps the deltas independent
// of the machine's speed.
double gClock = 0.0;
double FakeClock() { return gClock; }

// A player with a chosen time mode and update stage whose update step calls back per root entry, walking
// the group's entries by index as a batch update does.
class TestPlayer : public DirectorPlayer {
 public:
  explicit TestPlayer(uint32_t timeMode = kDirectorTimeGame, uint32_t stage = 2)
      : DirectorPlayer(kMemBaseObject, CreationMode::Register), m_TimeMode(timeMode), m_Stage(stage) {}
  uint32_t GetTimeMode() const override { return m_TimeMode; }
  // The stage is told twice, to the graph here and with the step in AddUpdateSteps. Both use
  // m_Stage, so a graph's roots and its step land in the same stage. The graph player is null once
  // the player has been released.
  void ApplyGraphUpdateStage() override {
    if (GetGraphPlayer() != nullptr) GetGraphPlayer()->SetUpdateStage(m_Stage);
  }
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override {
    steps.push_back({&Step, m_Stage});
  }
  // Being static, it has one address for all players, and that address is what puts them in one
  // step group; the tests find the group by comparing against it. The cast holds because only
  // TestPlayer and its subclass register this function.
  static void Step(dynamic_array<DirectorRootEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
      auto* player = static_cast<TestPlayer*>(entries[i].player);
      // Counted before the callback, which may release this very player, so a step that ends its
      // player is still seen as run.
      ++player->steps;
      if (player->onStep) player->onStep();
    }
  }

  int steps = 0;
  std::function<void()> onStep;

 private:
  uint32_t m_TimeMode;
  uint32_t m_Stage;
};

// Puts a time manager on the fake clock into the manager context and owns the playables the tests
// create. A test has to stop or release its players itself, because TearDown expects both graph
// lists to be empty after one more stage run.
class DirectorManagerTest : public ::testing::Test {
 protected:
  DirectorManagerTest() : time(kMemBaseObject, CreationMode::Register) {}
  void SetUp() override {
    gClock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
  }
  void TearDown() override {
    for (Playable* node : nodes) {
      Playable::Disconnect(node, 0);
      DestroyPlayable(node);
    }
    // Every player stopped; one stage run of each kind processes the unregistrations.
    GetDirectorManager().RunStage(2);
    EXPECT_TRUE(GetDirectorManager().GetFrameTimeGraphs().empty());
    EXPECT_TRUE(GetDirectorManager().GetFixedTimeGraphs().empty());
    // The context holds only a pointer to a member of this fixture, which would dangle once the
    // fixture is destroyed.
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }
  // The vector keeps each playable until TearDown destroys it, so tests never free a node
  // themselves.
  Playable* Node() { return nodes.emplace_back(NewPlayable<Playable>()); }
  void AdvanceClock(double seconds) {
    gClock += seconds;
    time.Update();
  }

  TimeManager time;
  std::vector<Playable*> nodes;
};

TEST_F(DirectorManagerTest, BindingANullRootOrPlayerReportsAndBindsNothing) {
  struct Case {
    const char* name;
    bool nullRoot;
    const char* message;
  };
  const Case cases[] = {{"null root", true, "The playable you are trying to bind is null."},
                        {"null player", false, "The player you are trying to bind is null."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayableGraphPlayer graph;
    Playable* root = Node();
    TestPlayer player;
    LogCapture log;
    graph.Bind(c.nullRoot ? nullptr : root, c.nullRoot ? &player : nullptr, -1, nullptr);
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_TRUE(graph.GetRoots().empty());
    EXPECT_TRUE(graph.GetPlayers().empty());
    // A refused bind must leave the root's output free, not marked as taken by a player.
    EXPECT_EQ(root->GetOutput(0), nullptr);
  }
}

TEST_F(DirectorManagerTest, PlayBindsTheRootThroughTheMarkerAndReportsATakenOutput) {
  Playable* root = Node();
  Playable* other = Node();
  TestPlayer player;
  player.Play(root, nullptr);
  PlayableGraphPlayer* graph = player.GetGraphPlayer();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(root->GetOutput(0), kPlayerOutputMarker);
  ASSERT_EQ(graph->GetRoots().size(), 1u);
  EXPECT_EQ(graph->GetOutputIndices()[0], 0);
  EXPECT_TRUE(graph->GetFrameData().threadSafe);
  // Play lists the root at once, without a stage run. Only the way out is deferred, to the start
  // of the next run.
  EXPECT_EQ(GetDirectorManager().GetThreadSafeRoots(2).size(), 1u);
  // A root that already feeds a node: the connection's message, and it is bound all the same.
  Playable* fed = Node();
  // With -1 no port is named; the message expected below shows that the connection took output 0,
  // the one the bind then wants.
  ASSERT_TRUE(Playable::Connect(fed, other, -1, -1));
  TestPlayer second;
  LogCapture log;
  second.Play(fed, nullptr);
  EXPECT_TRUE(log.Contains("Cannot connect output 0, it is already connected")) << log.All();
  EXPECT_EQ(second.GetGraphPlayer()->GetRoots().size(), 1u);
  player.Stop();
  second.Stop();
}

TEST_F(DirectorManagerTest, GraphsAdvanceByTheirTimeModeAndFixedStageGraphsByTheFixedStep) {
  // A scale other than 1 makes the game and unscaled deltas differ. With equal deltas, a graph
  // advanced by the wrong one would still pass.
  time.SetTimeScale(0.5f);
  time.SetFixedDeltaTime(0.02f);
  TestPlayer game0(kDirectorTimeGame0), game(kDirectorTimeGame), unscaled(kDirectorTimeUnscaled);
  TestPlayer manual(kDirectorTimeManual), fixed(kDirectorTimeUnscaled, 0);
  TestPlayer* all[] = {&game0, &game, &unscaled, &manual, &fixed};
  for (TestPlayer* player : all) player->Play(Node(), nullptr);
  DirectorManager& director = GetDirectorManager();
  // Of the five players, game0, game and unscaled count here. The last one asks for unscaled time
  // too, but its stage 0 puts it among the fixed graphs instead.
  EXPECT_EQ(director.GetFrameTimeGraphs().size(), 3u);  // the manual one is never registered
  EXPECT_EQ(director.GetFixedTimeGraphs().size(), 1u);

  // Only the clock moves here, not the graphs. The single AdvanceFrameTime below therefore adds
  // the second delta alone, and not the sum of both.
  AdvanceClock(0.05);
  AdvanceClock(0.05);  // past the start-up step
  const float delta = time.GetDeltaTime();
  const auto unscaledDelta = static_cast<float>(time.GetUnscaledDeltaTime());
  ASSERT_NE(delta, unscaledDelta);
  GetDirectorManager().AdvanceFrameTime();
  for (int i = 0; i < 3; ++i) GetDirectorManager().AdvanceFixedTime();
  struct Expected {
    const char* name;
    TestPlayer* player;
    double time;
    int updateID;
  };
  // The fixed expectation widens the same float the manager was given. Three times the double 0.02
  // would differ by about 1.3e-9, far beyond the few units in the last place that EXPECT_DOUBLE_EQ
  // allows.
  const Expected expected[] = {
      {"mode 0", &game0, delta, 1},
      {"mode 1", &game, delta, 1},
      {"unscaled", &unscaled, unscaledDelta, 1},
      {"manual", &manual, 0.0, 0},
      {"fixed stage, whatever its mode", &fixed, 3.0 * static_cast<double>(0.02f), 3},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const FrameData& frame = e.player->GetGraphPlayer()->GetFrameData();
    EXPECT_DOUBLE_EQ(frame.time, e.time);
    EXPECT_EQ(frame.updateID, e.updateID);
    // The manual graph was never advanced, so no time scale has been handed to its frame data.
    if (e.updateID > 0) {
      EXPECT_EQ(frame.timeScale, 0.5f);
    }
  }
  for (TestPlayer* player : all) player->Stop();
}

TEST_F(DirectorManagerTest, PlayersWithTheSameStepShareOneGroupThatRunsOncePerStage) {
  TestPlayer a, b;
  a.Play(Node(), nullptr);
  b.Play(Node(), nullptr);
  DirectorManager& director = GetDirectorManager();
  // Look the group up by function: groups left empty by earlier unregistrations stay.
  size_t entries = 0;
  for (const DirectorStepGroup& group : director.GetStepGroups(2))
    if (group.update == &TestPlayer::Step) entries = group.entries.size();
  EXPECT_EQ(entries, 2u);
  director.RunStage(2);
  EXPECT_EQ(a.steps, 1);
  EXPECT_EQ(b.steps, 1);
  director.RunStage(3);  // not their stage
  EXPECT_EQ(a.steps, 1);
  a.Stop();
  b.Stop();
}

TEST_F(DirectorManagerTest, APlayerDestroyedDuringAStageLeavesAtTheNextAndTheStageWalksEveryRoot) {
  DirectorManager& director = GetDirectorManager();
  TestPlayer first, second, third;
  first.Play(Node(), nullptr);
  second.Play(Node(), nullptr);
  third.Play(Node(), nullptr);
  // Kept because the player gives up its graph when released. The pointer is only compared with
  // the list's entries later, never followed.
  PlayableGraphPlayer* firstGraph = first.GetGraphPlayer();
  // The first player goes from inside the step that walks all three.
  first.onStep = [&] {
    first.onStep = nullptr;
    first.ReleaseBeforeDestroy();
  };
  // The walk must not lose an entry under way: if the first were erased at index 0, the third
  // would move to index 1 and the second would miss its step.
  director.RunStage(2);
  EXPECT_EQ(first.steps, 1);
  EXPECT_EQ(second.steps, 1);
  EXPECT_EQ(third.steps, 1);
  EXPECT_EQ(first.GetGraphPlayer(), nullptr);
  // Still registered until the next stage run starts.
  EXPECT_EQ(director.GetFrameTimeGraphs().size(), 3u);
  bool stillListed = false;
  for (PlayableGraphPlayer* graph : director.GetFrameTimeGraphs()) stillListed = stillListed || graph == firstGraph;
  EXPECT_TRUE(stillListed);
  // The pending removal is handled before the steps run, so the first player stays at 1 while the
  // others reach 2, and the graphs drop from 3 to 2.
  director.RunStage(2);
  EXPECT_EQ(first.steps, 1);
  EXPECT_EQ(second.steps, 2);
  EXPECT_EQ(third.steps, 2);
  EXPECT_EQ(director.GetFrameTimeGraphs().size(), 2u);
  EXPECT_EQ(director.GetThreadSafeRoots(2).size(), 2u);
  second.Stop();
  third.Stop();
}

TEST_F(DirectorManagerTest, RemovePlayerKeepsGraphsThatHaveAnotherPlayer) {
  DirectorManager& director = GetDirectorManager();
  TestPlayer owner, guest;
  Playable* root = Node();
  owner.Play(root, nullptr);
  PlayableGraphPlayer* graph = owner.GetGraphPlayer();
  Playable* secondRoot = Node();
  // The graph is stopped to take a second root and then started again, so that one registration
  // lists both roots.
  graph->Stop();
  graph->Bind(secondRoot, &guest, -1, nullptr);
  director.RunStage(2);  // the stop's unregistration
  graph->Start();
  ASSERT_EQ(director.GetFrameTimeGraphs().size(), 1u);
  director.RemovePlayer(&guest);
  // An unregistration would take effect only in a stage run. Without this one, the counts below
  // would hold even if RemovePlayer had wrongly queued the graph for removal.
  director.RunStage(2);
  EXPECT_EQ(director.GetFrameTimeGraphs().size(), 1u);
  EXPECT_EQ(director.GetThreadSafeRoots(2).size(), 2u);
  owner.Stop();
}

// A player whose step may take its graph's root update over from the root lists.
class RootTakingPlayer : public TestPlayer {
 public:
  explicit RootTakingPlayer(bool takesRoot) : m_TakesRoot(takesRoot) {}
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override {
    // The third field asks to update the root within the step. The stage is written out because
    // m_Stage is private to the base; it has to match the base's default of 2, which the graph
    // itself is given.
    steps.push_back({&TestPlayer::Step, 2, m_TakesRoot});
  }
  // Counts the calls and rebinds nothing, so a test can tell whether a topology change was
  // noticed.
  void RefreshBindings(FrameData&, Playable*, int32_t) override { ++refreshes; }
  int refreshes = 0;

 private:
  bool m_TakesRoot;
};

TEST_F(DirectorManagerTest, AStepTakesTheRootUpdateOfAThreadSafeGraphThatItsPlayerAloneDrives) {
  DirectorManager& director = GetDirectorManager();
  struct Case {
    const char* name;
    bool takesRoot;
    bool secondPlayer;
    bool taken;
  };
  // Asking is not enough: in the last case both players ask, yet neither gets the root update
  // because they share the graph.
  const Case cases[] = {{"asked, one player", true, false, true},
                        {"not asked", false, false, false},
                        {"asked, two players", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RootTakingPlayer owner(c.takesRoot), guest(c.takesRoot);
    owner.Play(Node(), nullptr);
    PlayableGraphPlayer* graph = owner.GetGraphPlayer();
    if (c.secondPlayer) {
      graph->Stop();
      director.RunStage(2);
      graph->Bind(Node(), &guest, -1, nullptr);
      graph->Start();
    }
    const size_t players = c.secondPlayer ? 2 : 1;
    // A taken root is absent from the stage's root list, or it would be updated both there and by
    // the step. Otherwise each root is listed, giving 1 or 2.
    EXPECT_EQ(director.GetThreadSafeRoots(2).size(), c.taken ? 0u : players);
    // The stage's groups outlive their entries; this test's players are the step's only ones.
    std::vector<DirectorRootEntry> entries;
    for (const DirectorStepGroup& group : director.GetStepGroups(2))
      if (group.update == &TestPlayer::Step) entries.assign(group.entries.begin(), group.entries.end());
    ASSERT_EQ(entries.size(), players);
    EXPECT_EQ(entries[0].updatesRoot, c.taken);
    // A taken root's entry carries the hash the root lists would have kept, and the step's own root
    // update refreshes the bindings only when the topology changes.
    if (c.taken) {
      EXPECT_EQ(entries[0].topologyHash, graph->GetTopologyHashes()[0]);
      director.RunStage(2);
      EXPECT_EQ(owner.refreshes, 0);
      // Works on a copy, so the made-up hash reaches neither the director's entry nor the graph's
      // own hashes, which the last check still uses as its base.
      DirectorRootEntry entry = entries[0];
      DirectorManager::ApplyTopologyHash(entry, entry.topologyHash);
      EXPECT_EQ(owner.refreshes, 0);
      // Any different value counts as a new topology, so adding 1 is enough to cause exactly one
      // refresh and set the frame flag.
      DirectorManager::ApplyTopologyHash(entry, entry.topologyHash + 1);
      EXPECT_EQ(owner.refreshes, 1);
      EXPECT_NE(graph->GetFrameData().flags & kFrameFlagTopologyChanged, 0u);
      EXPECT_EQ(entry.topologyHash, graph->GetTopologyHashes()[0] + 1);
    } else {
      director.RunStage(2);
      EXPECT_EQ(owner.refreshes, 0);
    }
    owner.Stop();
    guest.Stop();
    // Clears the stopped graphs before the players leave scope, so the next case counts only its
    // own roots and entries.
    director.RunStage(2);
  }
}

TEST_F(DirectorManagerTest, UniqueIdsRise) {
  DirectorManager& director = GetDirectorManager();
  // The manager outlives a single test and others may have drawn ids already, so only the lower
  // bound and the step of one are fixed.
  const int32_t first = director.GenerateUniqueId();
  EXPECT_GE(first, 1);
  EXPECT_EQ(director.GenerateUniqueId(), first + 1);
}

}  // namespace
