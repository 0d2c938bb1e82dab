// Playable nodes without scripts: slots and connections with their errors, the refused cycle, the
// slots cleared when a node goes, the port pool's size classes and counters, and the tree walk's
// weights, thread-safe answer and topology hash.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Director/Playable.h"
#include "tests/Common/FreshProcess.h"

namespace {

// The hash contribution of one node visit, from the constant and rotation the walk is defined with.
uint64_t Contribution(uint64_t version) { return std::rotl(version * 0x106689D45497FDB5ull, 1); }

class NodeSet {
 public:
  Playable* Make() {
    Playable* node = NewPlayable<Playable>();
    m_Nodes.push_back(node);
    return node;
  }
  void Destroy(Playable* node) {
    std::erase(m_Nodes, node);
    DestroyPlayable(node);
  }
  ~NodeSet() {
    for (Playable* node : m_Nodes) DestroyPlayable(node);
  }

 private:
  std::vector<Playable*> m_Nodes;
};

TEST(PlayableTest, ANewNodeHasOneEmptyOutputAndConnectLinksBothSides) {
  NodeSet nodes;
  Playable* a = nodes.Make();
  Playable* b = nodes.Make();
  EXPECT_EQ(a->GetInputCount(), 0);
  ASSERT_EQ(a->GetOutputCount(), 1);
  EXPECT_EQ(a->GetOutput(0), nullptr);
  EXPECT_EQ(a->GetPlayState(), Playable::kPlaying);
  EXPECT_EQ(a->GetVersion(), 1u);
  EXPECT_TRUE(a->IsThreadSafe());

  ASSERT_TRUE(Playable::Connect(a, b, -1, -1));
  ASSERT_EQ(b->GetInputCount(), 1);
  EXPECT_EQ(b->GetInput(0), a);
  EXPECT_EQ(b->GetInputWeight(0), 1.0f);
  EXPECT_EQ(a->GetOutput(0), b);
  EXPECT_EQ(a->GetVersion(), 2u);  // SetOutput
  EXPECT_EQ(b->GetVersion(), 2u);  // SetInput
}

struct ConnectionErrorCase {
  const char* name;
  // Builds the situation and makes the failing call; returns its result (true for calls without one).
  std::function<bool(NodeSet&, Playable*& checked)> act;
  const char* message;
  bool result;
  int checkedInputs;  // inputs of the node the case hands back, after the call
};

TEST(PlayableTest, ConnectionErrorsReportAndLeaveTheSlots) {
  const ConnectionErrorCase cases[] = {
      {"output already in use",
       [](NodeSet& n, Playable*& checked) {
         Playable* a = n.Make();
         Playable* first = n.Make();
         checked = n.Make();
         Playable::Connect(a, first, -1, -1);
         return Playable::Connect(a, checked, -1, -1);
       },
       "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first",
       false, 1},  // the input appended before the output was refused stays
      {"output port past the end",
       [](NodeSet& n, Playable*& checked) {
         checked = n.Make();
         return checked->SetOutput(n.Make(), 3);
       },
       "attempting to explicitely set an output connection to a non-existing port", false, 0},
      {"output port below -1",
       [](NodeSet& n, Playable*& checked) {
         checked = n.Make();
         return checked->SetOutput(n.Make(), -2);
       },
       "attempting to explicitely set an output connection to a non-existing port", false, 0},
      {"disconnect past the inputs",
       [](NodeSet& n, Playable*& checked) {
         checked = n.Make();
         Playable::Connect(n.Make(), checked, -1, -1);
         Playable::Connect(n.Make(), checked, -1, -1);
         Playable::Disconnect(checked, 5);
         return true;
       },
       "Attempt to disconnect invalid input (5)", true, 2},
      {"disconnect a negative port",
       [](NodeSet& n, Playable*& checked) {
         checked = n.Make();
         Playable::Disconnect(checked, -1);
         return true;
       },
       "Attempt to disconnect invalid input (-1)", true, 0},
  };
  for (const ConnectionErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    Playable* checked = nullptr;
    LogCapture log;
    EXPECT_EQ(c.act(nodes, checked), c.result);
    ASSERT_EQ(log.Entries().size(), 1u) << log.All();
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_EQ(checked->GetInputCount(), c.checkedInputs);
  }
}

TEST(PlayableTest, SilentFailuresOfInputsAndWeights) {
  NodeSet nodes;
  Playable* a = nodes.Make();
  Playable* b = nodes.Make();
  LogCapture log;
  EXPECT_FALSE(b->SetInput(a, 0));  // no such slot yet
  EXPECT_FALSE(b->SetInput(a, -2));
  ASSERT_TRUE(Playable::Connect(a, b, -1, -1));
  b->SetInputWeight(0, -0.5f);
  EXPECT_EQ(b->GetInputWeight(0), 1.0f);
  b->SetInputWeight(1, 0.5f);
  b->SetInputWeight(0, 0.25f);
  EXPECT_EQ(b->GetInputWeight(0), 0.25f);
  EXPECT_EQ(b->GetInputWeight(1), -1.0f);
  EXPECT_EQ(b->GetInputWeight(-1), -1.0f);
  EXPECT_TRUE(log.Entries().empty()) << log.All();
  // A slot that holds the player marker is not replaced.
  ASSERT_TRUE(b->SetInput(kPlayerOutputMarker, -1));
  EXPECT_FALSE(b->SetInput(a, 1));
}

TEST(PlayableTest, DisconnectKeepsTheSlotWithItsWeightAndFreesTheSourcesOutput) {
  NodeSet nodes;
  Playable* a = nodes.Make();
  Playable* b = nodes.Make();
  ASSERT_TRUE(Playable::Connect(a, b, -1, -1));
  b->SetInputWeight(0, 0.75f);
  Playable::Disconnect(b, 0);
  ASSERT_EQ(b->GetInputCount(), 1);
  EXPECT_EQ(b->GetInput(0), nullptr);
  EXPECT_EQ(b->GetInputWeight(0), 0.75f);
  EXPECT_EQ(a->GetOutput(0), nullptr);
  // The freed output can feed another node.
  EXPECT_TRUE(Playable::Connect(a, nodes.Make(), -1, -1));
  Playable::Disconnect(nullptr, 0);  // nothing, no message
}

TEST(PlayableTest, TheFourthInputMovesTheNodeToTheNextSizeClassWithItsSlots) {
  NodeSet nodes;
  Playable* target = nodes.Make();
  Playable* feeds = nodes.Make();
  ASSERT_TRUE(Playable::Connect(target, feeds, -1, -1));
  Playable* sources[4];
  for (int i = 0; i < 3; ++i) {
    sources[i] = nodes.Make();
    ASSERT_TRUE(Playable::Connect(sources[i], target, -1, -1));
    target->SetInputWeight(i, 0.1f * static_cast<float>(i + 1));
  }
  EXPECT_EQ(target->GetPortStorage()->sizeClass, 0);
  const PlayablePortPool::Counters before = PlayablePortPool::GetCounters();
  sources[3] = nodes.Make();
  ASSERT_TRUE(Playable::Connect(sources[3], target, -1, -1));
  const PlayablePortPool::Counters after = PlayablePortPool::GetCounters();
  EXPECT_EQ(target->GetPortStorage()->sizeClass, 1);
  EXPECT_EQ(after.inUse[0], before.inUse[0] - 1 + 1);  // one class-0 storage back, one made by the new node
  EXPECT_EQ(after.inUse[1], before.inUse[1] + 1);
  ASSERT_EQ(target->GetInputCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(target->GetInput(i), sources[i]);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(target->GetInputWeight(i), 0.1f * static_cast<float>(i + 1));
  EXPECT_EQ(target->GetOutput(0), feeds);
  // Up through every class and past the last one, which doubles in place.
  for (int i = 4; i < 150; ++i) ASSERT_TRUE(Playable::Connect(nodes.Make(), target, -1, -1));
  EXPECT_EQ(target->GetPortStorage()->sizeClass, 4);
  EXPECT_EQ(target->GetInputCount(), 150);
  EXPECT_GE(target->GetPortStorage()->inputs.capacity(), 151u);
  EXPECT_EQ(target->GetInput(0), sources[0]);
  EXPECT_EQ(target->GetOutput(0), feeds);
}

struct CycleCase {
  const char* name;
  // Connections made first (source, target) by index, then the one that would close the cycle.
  std::vector<std::pair<int, int>> chain;
  std::pair<int, int> closing;
};

TEST(PlayableTest, AConnectionThatClosesACycleIsRefusedBeforeAnythingChanges) {
  const CycleCase cases[] = {
      {"a node into itself", {}, {0, 0}},
      {"two nodes", {{0, 1}}, {1, 0}},
      {"a chain of four", {{0, 1}, {1, 2}, {2, 3}}, {3, 0}},
      {"into the middle of a chain", {{0, 1}, {1, 2}, {2, 3}}, {2, 1}},
      {"through a node shared by two inputs", {{0, 1}, {1, 2}, {0, 3}, {3, 2}}, {2, 0}},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    std::vector<Playable*> n;
    for (int i = 0; i < 4; ++i) n.push_back(nodes.Make());
    {
      LogCapture quiet;  // the shared node's second output is reported and its input kept
      for (auto [source, target] : c.chain) Playable::Connect(n[source], n[target], -1, -1);
    }
    Playable* source = n[c.closing.first];
    Playable* target = n[c.closing.second];
    const int inputsBefore = target->GetInputCount();
    const uint64_t versionBefore = target->GetVersion();
    Playable* outputBefore = source->GetOutput(0);
    LogCapture log;
    EXPECT_FALSE(Playable::Connect(source, target, -1, -1));
    EXPECT_TRUE(log.Contains("cycle")) << log.All();
    EXPECT_EQ(target->GetInputCount(), inputsBefore);
    EXPECT_EQ(target->GetVersion(), versionBefore);
    EXPECT_EQ(source->GetOutput(0), outputBefore);
    // The graph is still a tree that a walk finishes.
    RunPrepareFramePass(n[3], FrameData{});
  }
}

TEST(PlayableTest, ADestroyedNodeIsClearedFromItsNeighboursSlots) {
  NodeSet nodes;
  Playable* source = nodes.Make();
  Playable* middle = nodes.Make();
  Playable* target = nodes.Make();
  ASSERT_TRUE(Playable::Connect(source, middle, -1, -1));
  ASSERT_TRUE(Playable::Connect(middle, target, -1, -1));
  target->SetInputWeight(0, 0.5f);
  nodes.Destroy(middle);
  EXPECT_EQ(source->GetOutput(0), nullptr);
  ASSERT_EQ(target->GetInputCount(), 1);
  EXPECT_EQ(target->GetInput(0), nullptr);
  EXPECT_EQ(target->GetInputWeight(0), 0.5f);
  // Both neighbours stay usable: the walk reaches no freed node and the source can feed again.
  FrameData frame;
  RunPrepareFramePass(target, frame);
  RunProcessFramePass(target, frame, nullptr, 0);
  EXPECT_TRUE(Playable::Connect(source, target, -1, 0));
  EXPECT_EQ(target->GetInput(0), source);
}

// Slots and their neighbours' can disagree; a node that goes must still leave no slot naming it.
TEST(PlayableTest, ADestroyedNodeLeavesNoSlotNamingItWhereSlotsDisagree) {
  struct Case {
    const char* name;
    // Connects nodes 0 to 3 and returns the index of the node to destroy.
    std::function<int(std::vector<Playable*>&)> build;
  };
  const Case cases[] = {
      {"an input kept after its output was refused",
       [](std::vector<Playable*>& n) {
         Playable::Connect(n[0], n[1], -1, -1);
         Playable::Connect(n[0], n[2], -1, -1);  // n[2] keeps the input, n[0] feeds n[1]
         return 0;
       }},
      {"a replaced input's old source still naming the target",
       [](std::vector<Playable*>& n) {
         Playable::Connect(n[0], n[1], -1, -1);
         Playable::Connect(n[2], n[1], -1, 0);  // n[1]'s slot now holds n[2]; n[0] still feeds n[1]
         return 1;
       }},
      {"a node held twice by one target",
       [](std::vector<Playable*>& n) {
         Playable::Connect(n[0], n[1], -1, -1);
         Playable::Connect(n[0], n[1], -1, -1);
         Playable::Connect(n[1], n[2], -1, -1);
         return 0;
       }},
      {"a disconnected source whose output went elsewhere",
       [](std::vector<Playable*>& n) {
         Playable::Connect(n[0], n[1], -1, -1);
         Playable::Connect(n[0], n[2], -1, -1);
         Playable::Disconnect(n[2], 0);  // empties n[0]'s output (which named n[1])
         Playable::Connect(n[0], n[3], -1, -1);
         return 3;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    std::vector<Playable*> n;
    for (int i = 0; i < 4; ++i) n.push_back(nodes.Make());
    int goneIndex;
    {
      LogCapture quiet;
      goneIndex = c.build(n);
    }
    Playable* gone = n[goneIndex];
    nodes.Destroy(gone);
    for (int i = 0; i < 4; ++i) {
      if (i == goneIndex) continue;
      for (int32_t s = 0; s < n[i]->GetInputCount(); ++s) EXPECT_NE(n[i]->GetInput(s), gone) << "input of " << i;
      for (int32_t s = 0; s < n[i]->GetOutputCount(); ++s) EXPECT_NE(n[i]->GetOutput(s), gone) << "output of " << i;
    }
  }
}

TEST(PlayableTest, ClearInputsDisconnectsEveryInputAndKeepsTheOutput) {
  NodeSet nodes;
  Playable* node = nodes.Make();
  Playable* target = nodes.Make();
  Playable* a = nodes.Make();
  Playable* b = nodes.Make();
  ASSERT_TRUE(Playable::Connect(node, target, -1, -1));
  ASSERT_TRUE(Playable::Connect(a, node, -1, -1));
  ASSERT_TRUE(Playable::Connect(b, node, -1, -1));
  Playable::ClearInputs(node);
  EXPECT_EQ(node->GetInputCount(), 0);
  EXPECT_EQ(a->GetOutput(0), nullptr);
  EXPECT_EQ(b->GetOutput(0), nullptr);
  ASSERT_EQ(node->GetOutputCount(), 1);
  EXPECT_EQ(node->GetOutput(0), target);
  nodes.Destroy(node);
  EXPECT_EQ(target->GetInput(0), nullptr);
}

// A node that records the weights a walk reaches it with.
struct Visit {
  const Playable* node;
  float weight;
};
void RecordVisit(PlayableTraversal& traversal, Playable& node, const FrameData&, DirectorPlayer*, int32_t, void*,
                 float weight) {
  static_cast<std::vector<Visit>*>(traversal.context)->push_back({&node, weight});
}
std::vector<Visit> Walk(Playable* root, bool followPlaying) {
  std::vector<Visit> visits;
  PlayableTraversal traversal;
  traversal.callback = &RecordVisit;
  traversal.followPlaying = followPlaying;
  traversal.context = &visits;
  traversal.Visit(FrameData{}, root, nullptr, nullptr, 0, nullptr, 1.0f);
  return visits;
}
float WeightOf(const std::vector<Visit>& visits, const Playable* node) {
  for (const Visit& v : visits)
    if (v.node == node) return v.weight;
  return -1.0f;  // not called
}

TEST(PlayableTest, TheWalkMultipliesWeightsAndFollowsPlayingInputsOnlyWhenAsked) {
  NodeSet nodes;
  Playable* root = nodes.Make();
  Playable* half = nodes.Make();
  Playable* quarter = nodes.Make();
  Playable* silent = nodes.Make();       // weight 0, playing
  Playable* belowSilent = nodes.Make();  // weight 1 under it
  Playable* paused = nodes.Make();       // weight 0, not playing
  Playable* negativeZero = nodes.Make();
  ASSERT_TRUE(Playable::Connect(half, root, -1, -1));
  ASSERT_TRUE(Playable::Connect(quarter, half, -1, -1));
  ASSERT_TRUE(Playable::Connect(silent, root, -1, -1));
  ASSERT_TRUE(Playable::Connect(belowSilent, silent, -1, -1));
  ASSERT_TRUE(Playable::Connect(paused, root, -1, -1));
  ASSERT_TRUE(Playable::Connect(negativeZero, root, -1, -1));
  root->SetInputWeight(0, 0.5f);
  half->SetInputWeight(0, 0.5f);
  root->SetInputWeight(1, 0.0f);
  root->SetInputWeight(2, 0.0f);
  root->SetInputWeight(3, -0.0f);
  paused->SetPlayState(0);

  struct Expected {
    const char* name;
    const Playable* node;
    float prepare;  // -1: the callback does not run
    float process;
  };
  const Expected expected[] = {
      {"root", root, 1.0f, 1.0f},
      {"nested halves", quarter, 0.25f, 0.25f},
      {"zero weight", silent, -1.0f, -1.0f},
      {"below a zero weight", belowSilent, -1.0f, -1.0f},
      {"paused at zero weight", paused, -1.0f, -1.0f},
      {"negative zero", negativeZero, -1.0f, -1.0f},
  };
  const std::vector<Visit> prepare = Walk(root, true);
  const std::vector<Visit> process = Walk(root, false);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(WeightOf(prepare, e.node), e.prepare);
    EXPECT_EQ(WeightOf(process, e.node), e.process);
  }
  EXPECT_EQ(prepare.front().node, root);  // pre-order
  // The playing inputs of weight 0 and -0 were walked in the PrepareFrame pass (their versions are
  // hashed, with what lies below them); the paused one was not.
  const uint64_t walkedBoth = RunPrepareFramePass(root, FrameData{}).topologyHash;
  root->SetInputWeight(1, 1.0f);  // no version change: the hash only sees versions
  EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash, walkedBoth);
  const uint64_t expectedHash = Contribution(root->GetVersion()) ^ Contribution(half->GetVersion()) ^
                                Contribution(quarter->GetVersion()) ^ Contribution(silent->GetVersion()) ^
                                Contribution(belowSilent->GetVersion()) ^ Contribution(negativeZero->GetVersion());
  EXPECT_EQ(walkedBoth, expectedHash);
}

class UnsafePlayable : public Playable {
 public:
  bool IsThreadSafe() const override { return false; }
};

TEST(PlayableTest, ThreadSafeIsFalseWhenAnyWalkedNodeSaysSo) {
  NodeSet nodes;
  Playable* root = nodes.Make();
  Playable* middle = nodes.Make();
  ASSERT_TRUE(Playable::Connect(middle, root, -1, -1));
  EXPECT_TRUE(RunPrepareFramePass(root, FrameData{}).threadSafe);
  auto* unsafe = NewPlayable<UnsafePlayable>();
  ASSERT_TRUE(Playable::Connect(unsafe, middle, -1, -1));
  EXPECT_FALSE(RunPrepareFramePass(root, FrameData{}).threadSafe);
  EXPECT_FALSE(RunPrepareFramePass(unsafe, FrameData{}).threadSafe);  // asked at the root too
  DestroyPlayable(unsafe);
  EXPECT_TRUE(RunPrepareFramePass(root, FrameData{}).threadSafe);
}

// Each class overrides one of the four operations the passes call, directly or through a class between
// it and the base node; the passes must reach every override, however the node was made.
struct OverrideCalls {
  int threadSafe = 0, playState = 0, prepare = 0, process = 0;
};
OverrideCalls gOverrideCalls;

class AnswersUnsafe : public Playable {
 public:
  bool IsThreadSafe() const override { return ++gOverrideCalls.threadSafe, false; }
};
class AnswersPaused : public Playable {
 public:
  uint32_t GetPlayState() const override { return ++gOverrideCalls.playState, 0; }
};
class CountsPrepare : public Playable {
 public:
  void PrepareFrame(const FrameData&) override { ++gOverrideCalls.prepare; }
};
class CountsProcess : public Playable {
 public:
  void ProcessFrame(int32_t, const FrameData&, DirectorPlayer*, void*) override { ++gOverrideCalls.process; }
};
class BelowCountsProcess : public CountsProcess {};
class BelowAnswersPaused : public AnswersPaused {};

TEST(PlayableTest, ThePassesCallEveryOperationANodesClassOverrides) {
  struct Case {
    const char* name;
    std::function<Playable*()> make;
    float weight;  // of the node's slot in the root
    OverrideCalls calls;  // after one PrepareFrame pass and one ProcessFrame pass
    bool threadSafe;
  };
  const Case cases[] = {
      {"thread-safe answer", [] { return NewPlayable<AnswersUnsafe>(); }, 1.0f, {1, 0, 0, 0}, false},
      {"play state, weight 0", [] { return NewPlayable<AnswersPaused>(); }, 0.0f, {0, 1, 0, 0}, true},
      {"play state through a class between", [] { return NewPlayable<BelowAnswersPaused>(); }, 0.0f, {0, 1, 0, 0}, true},
      {"frame preparation", [] { return NewPlayable<CountsPrepare>(); }, 1.0f, {0, 0, 1, 0}, true},
      {"frame processing", [] { return NewPlayable<CountsProcess>(); }, 1.0f, {0, 0, 0, 1}, true},
      {"frame processing through a class between", [] { return NewPlayable<BelowCountsProcess>(); }, 1.0f,
       {0, 0, 0, 1}, true},
      {"frame processing of a node made without NewPlayable",
       [] { return NewObjectWithLabel<CountsProcess>(kMemDirector, __FILE__, __LINE__); }, 1.0f, {0, 0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    Playable* root = nodes.Make();
    Playable* node = c.make();
    // Walked as a leaf of the root and, under another node, as an inner node of the tree.
    Playable* leaf = nodes.Make();
    ASSERT_TRUE(Playable::Connect(node, root, -1, -1));
    root->SetInputWeight(0, c.weight);
    gOverrideCalls = {};
    FrameData frame;
    EXPECT_EQ(RunPrepareFramePass(root, frame).threadSafe, c.threadSafe);
    RunProcessFramePass(root, frame, nullptr, 0);
    EXPECT_EQ(gOverrideCalls.threadSafe, c.calls.threadSafe);
    EXPECT_EQ(gOverrideCalls.playState, c.calls.playState);
    EXPECT_EQ(gOverrideCalls.prepare, c.calls.prepare);
    EXPECT_EQ(gOverrideCalls.process, c.calls.process);

    ASSERT_TRUE(Playable::Connect(leaf, node, -1, -1));
    gOverrideCalls = {};
    EXPECT_EQ(RunPrepareFramePass(root, frame).threadSafe, c.threadSafe);
    RunProcessFramePass(root, frame, nullptr, 0);
    EXPECT_EQ(gOverrideCalls.threadSafe, c.calls.threadSafe);
    EXPECT_EQ(gOverrideCalls.playState, c.calls.playState);
    EXPECT_EQ(gOverrideCalls.prepare, c.calls.prepare);
    EXPECT_EQ(gOverrideCalls.process, c.calls.process);
    DestroyPlayable(node);
  }
}

// Counts its own ProcessFrame calls.
class ProcessCounter : public Playable {
 public:
  void ProcessFrame(int32_t, const FrameData&, DirectorPlayer*, void*) override { ++processed; }
  int processed = 0;
};

TEST(PlayableTest, TheProcessFramePassStepsANodeOnlyWhenItsProductOfWeightsIsAboveZero) {
  // root <- direct (weight a); root <- inner (weight a) <- below (weight b). A slot whose weight is not
  // positive is not followed (NaN with its sign bit clear is); a followed node is stepped only when its
  // product of weights is above zero. (SetInputWeight refuses weights below zero, not -0 or NaN.)
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float a, b;
    int direct, inner, below;
  };
  const Case cases[] = {
      {"ones", 1.0f, 1.0f, 1, 1, 1},
      {"halves", 0.5f, 0.5f, 1, 1, 1},
      {"product below the smallest float", 1e-30f, 1e-30f, 1, 1, 0},
      {"NaN is followed but never stepped", nan, 1.0f, 0, 0, 0},
      {"negative NaN is not followed", -nan, 1.0f, 0, 0, 0},
      {"negative zero below", 0.5f, -0.0f, 1, 1, 0},
      {"infinity", inf, 0.5f, 1, 1, 1},
      {"infinity below a tiny weight", 1e-30f, inf, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    Playable* root = nodes.Make();
    auto* direct = NewPlayable<ProcessCounter>();
    auto* inner = NewPlayable<ProcessCounter>();
    auto* below = NewPlayable<ProcessCounter>();
    ASSERT_TRUE(Playable::Connect(direct, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(inner, root, -1, -1));
    ASSERT_TRUE(Playable::Connect(below, inner, -1, -1));
    root->SetInputWeight(0, c.a);
    root->SetInputWeight(1, c.a);
    inner->SetInputWeight(0, c.b);
    RunProcessFramePass(root, FrameData{}, nullptr, 0);
    EXPECT_EQ(direct->processed, c.direct);
    EXPECT_EQ(inner->processed, c.inner);
    EXPECT_EQ(below->processed, c.below);
    for (Playable* node : {static_cast<Playable*>(below), static_cast<Playable*>(inner), static_cast<Playable*>(direct)})
      DestroyPlayable(node);
  }
}

TEST(PlayableTest, AStepUnderANodeOfAnyWeightFollowsTheFloatProductOfWeights) {
  // root <- inner (weight w) <- leaves (weights h): a leaf is stepped exactly when the float product
  // h * w is above zero. Each w takes the weights at and a few steps around the point where its product
  // first rounds above zero, besides the weights that tell signs, NaN and infinity apart.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float parents[] = {1.0f,  0.5f,   0.3f,  3.0f,  1e-30f, 1e-38f, 3e-42f, tiny,
                           1e30f, 3e38f, inf, 0.0f, -0.0f, nan, std::nextafter(1.0f, 2.0f)};
  for (const float w : parents) {
    SCOPED_TRACE(w);
    std::vector<float> weights = {0.0f, -0.0f, tiny, 1.0f, inf, nan, -nan, 1e-30f, 2.0f};
    if (w > 0.0f && w < inf) {
      float h = static_cast<float>(0x1p-150 / static_cast<double>(w));
      for (int i = 0; i < 4 && h > 0.0f; ++i) h = std::nextafter(h, 0.0f);
      for (int i = 0; i < 9; ++i, h = std::nextafter(h, inf)) weights.push_back(h);
    }
    NodeSet nodes;
    Playable* root = nodes.Make();
    Playable* inner = nodes.Make();
    ASSERT_TRUE(Playable::Connect(inner, root, -1, -1));
    std::vector<ProcessCounter*> leaves;
    for (size_t i = 0; i < weights.size(); ++i) {
      leaves.push_back(NewPlayable<ProcessCounter>());
      ASSERT_TRUE(Playable::Connect(leaves.back(), inner, -1, -1));
      inner->SetInputWeight(static_cast<int32_t>(i), weights[i]);
      ASSERT_EQ(std::bit_cast<uint32_t>(inner->GetInputWeight(static_cast<int32_t>(i))),
                std::bit_cast<uint32_t>(weights[i]));
    }
    // The root's slot takes -0 and NaN as they are (SetInputWeight refuses only weights below zero).
    root->SetInputWeight(0, w);
    RunProcessFramePass(root, FrameData{}, nullptr, 0);
    for (size_t i = 0; i < weights.size(); ++i) {
      SCOPED_TRACE(weights[i]);
      const volatile float product = weights[i] * w;
      EXPECT_EQ(leaves[i]->processed, product > 0.0f ? 1 : 0);
    }
    for (ProcessCounter* leaf : leaves) DestroyPlayable(leaf);
  }
}

// Connects an input of its own while it is being made, before NewPlayable sets its walk facts.
class MadeWithAnInput : public Playable {
 public:
  MadeWithAnInput() : child(NewPlayable<ProcessCounter>()) { Playable::Connect(child, this, -1, -1); }
  ProcessCounter* child;
};

TEST(PlayableTest, TheWalksReachInputsConnectedByAConstructorAndAfterClearInputs) {
  NodeSet nodes;
  Playable* root = nodes.Make();
  auto* made = NewPlayable<MadeWithAnInput>();
  ASSERT_TRUE(Playable::Connect(made, root, -1, -1));
  ProcessCounter* first = made->child;
  RunProcessFramePass(root, FrameData{}, nullptr, 0);
  EXPECT_EQ(first->processed, 1);
  EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash,
            Contribution(root->GetVersion()) ^ Contribution(made->GetVersion()) ^ Contribution(first->GetVersion()));

  // Cleared, it is a leaf; an input connected afterwards makes it an inner node again.
  Playable::ClearInputs(made);
  EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash,
            Contribution(root->GetVersion()) ^ Contribution(made->GetVersion()));
  auto* second = NewPlayable<ProcessCounter>();
  ASSERT_TRUE(Playable::Connect(second, made, -1, -1));
  RunProcessFramePass(root, FrameData{}, nullptr, 0);
  EXPECT_EQ(first->processed, 1);
  EXPECT_EQ(second->processed, 1);
  DestroyPlayable(second);
  DestroyPlayable(first);
  DestroyPlayable(made);
}

// A node whose PrepareFrame adds inputs to the root it is walked from, once: the root's slots outgrow
// their storage and move to a larger one while the walk is inside them.
class GrowingPlayable : public Playable {
 public:
  void PrepareFrame(const FrameData&) override {
    ++prepared;
    if (root == nullptr) return;
    Playable* target = root;
    root = nullptr;
    for (Playable* added : toAdd) Playable::Connect(added, target, -1, -1);
  }
  Playable* root = nullptr;
  std::vector<Playable*> toAdd;
  int prepared = 0;
};

TEST(PlayableTest, AWalkFollowsSlotsThatMoveWhileAStepRuns) {
  NodeSet nodes;
  Playable* root = nodes.Make();
  std::vector<GrowingPlayable*> growing;
  for (int i = 0; i < 3; ++i) {
    growing.push_back(NewPlayable<GrowingPlayable>());
    ASSERT_TRUE(Playable::Connect(growing.back(), root, -1, -1));
  }
  for (int i = 0; i < 20; ++i) growing.front()->toAdd.push_back(NewPlayable<GrowingPlayable>());
  growing.front()->root = root;
  const PlayablePortStorage* before = root->GetPortStorage();
  RunPrepareFramePass(root, FrameData{});
  EXPECT_NE(root->GetPortStorage(), before);  // the slots moved during the walk
  ASSERT_EQ(root->GetInputCount(), 23);
  // Every node is walked once: those that were there, and those added behind the walk's place.
  for (GrowingPlayable* node : growing) EXPECT_EQ(node->prepared, 1);
  for (Playable* added : growing.front()->toAdd) EXPECT_EQ(static_cast<GrowingPlayable*>(added)->prepared, 1);
  const std::vector<Playable*> added = growing.front()->toAdd;
  for (Playable* node : added) DestroyPlayable(node);
  for (GrowingPlayable* node : growing) DestroyPlayable(node);
}

// Counts its frame steps, and at the first step of the chosen pass clears its parent's inputs or adds
// some to it: either moves the slots that the walk is inside.
class ReshapingPlayable : public Playable {
 public:
  void PrepareFrame(const FrameData&) override {
    ++prepared;
    if (inPrepare) Reshape();
  }
  void ProcessFrame(int32_t, const FrameData&, DirectorPlayer*, void*) override {
    ++processed;
    if (!inPrepare) Reshape();
  }
  void Reshape() {
    if (parent == nullptr) return;
    Playable* target = parent;
    parent = nullptr;
    if (clear) Playable::ClearInputs(target);
    for (Playable* added : toAdd) Playable::Connect(added, target, -1, -1);
  }
  Playable* parent = nullptr;
  bool inPrepare = true;
  bool clear = false;
  std::vector<Playable*> toAdd;
  int prepared = 0, processed = 0;
};

TEST(PlayableTest, BothPassesFollowSlotsThatAStepClearsOrGrows) {
  struct Case {
    const char* name;
    bool inPrepare, clear;
    int added;
  };
  const Case cases[] = {
      {"cleared in PrepareFrame", true, true, 0},
      {"cleared in ProcessFrame", false, true, 0},
      {"grown in ProcessFrame", false, false, 20},
      {"cleared and grown again in ProcessFrame", false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSet nodes;
    Playable* root = nodes.Make();
    std::vector<ReshapingPlayable*> inputs;
    for (int i = 0; i < 12; ++i) {
      inputs.push_back(NewPlayable<ReshapingPlayable>());
      ASSERT_TRUE(Playable::Connect(inputs.back(), root, -1, -1));
    }
    ReshapingPlayable* first = inputs.front();
    first->parent = root;
    first->inPrepare = c.inPrepare;
    first->clear = c.clear;
    for (int i = 0; i < c.added; ++i) first->toAdd.push_back(NewPlayable<ReshapingPlayable>());
    const FrameData frame;
    RunPrepareFramePass(root, frame);
    RunProcessFramePass(root, frame, nullptr, 0);
    // The inputs a clear took away are stepped in no pass after it. The walk goes on at the slot after
    // the stepping node's, in the slots as they are now: those added behind the twelve are met in the
    // pass that added them, and after a clear only those past the first slot are.
    for (size_t i = 1; i < inputs.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(inputs[i]->prepared, c.clear && c.inPrepare ? 0 : 1);
      EXPECT_EQ(inputs[i]->processed, c.clear ? 0 : 1);
    }
    for (size_t i = 0; i < first->toAdd.size(); ++i) {
      SCOPED_TRACE(i);
      const auto* added = static_cast<ReshapingPlayable*>(first->toAdd[i]);
      EXPECT_EQ(added->prepared, 0);
      EXPECT_EQ(added->processed, c.clear && i == 0 ? 0 : 1);
    }
    EXPECT_EQ(root->GetInputCount(), (c.clear ? 0 : 12) + c.added);
    const std::vector<Playable*> added = first->toAdd;
    for (Playable* node : added) DestroyPlayable(node);
    for (ReshapingPlayable* node : inputs) DestroyPlayable(node);
  }
}

TEST(PlayableTest, BothPassesFollowTheSlotsOfANodeTwoLevelsUpThatAStepGrows) {
  // root <- (middle <- reshaping, then eleven more): the reshaping node, walked inside the middle
  // node's slots, adds inputs to the root, whose slots move to a larger storage. The middle node's
  // slots stay where they were; the root's walk goes on behind the middle node in the moved slots.
  for (const bool inPrepare : {true, false}) {
    SCOPED_TRACE(inPrepare ? "in PrepareFrame" : "in ProcessFrame");
    NodeSet nodes;
    Playable* root = nodes.Make();
    Playable* middle = nodes.Make();
    ASSERT_TRUE(Playable::Connect(middle, root, -1, -1));
    auto* reshaping = NewPlayable<ReshapingPlayable>();
    ASSERT_TRUE(Playable::Connect(reshaping, middle, -1, -1));
    std::vector<ReshapingPlayable*> inputs;
    for (int i = 0; i < 11; ++i) {
      inputs.push_back(NewPlayable<ReshapingPlayable>());
      ASSERT_TRUE(Playable::Connect(inputs.back(), root, -1, -1));
    }
    reshaping->parent = root;
    reshaping->inPrepare = inPrepare;
    for (int i = 0; i < 20; ++i) reshaping->toAdd.push_back(NewPlayable<ReshapingPlayable>());
    const PlayablePortStorage* before = root->GetPortStorage();
    const FrameData frame;
    RunPrepareFramePass(root, frame);
    RunProcessFramePass(root, frame, nullptr, 0);
    EXPECT_NE(root->GetPortStorage(), before);
    ASSERT_EQ(root->GetInputCount(), 32);
    EXPECT_EQ(reshaping->prepared, 1);
    EXPECT_EQ(reshaping->processed, 1);
    for (ReshapingPlayable* node : inputs) {
      EXPECT_EQ(node->prepared, 1);
      EXPECT_EQ(node->processed, 1);
    }
    // Those added are met in the pass that added them and in every pass after it.
    for (Playable* added : reshaping->toAdd) {
      EXPECT_EQ(static_cast<ReshapingPlayable*>(added)->prepared, inPrepare ? 1 : 0);
      EXPECT_EQ(static_cast<ReshapingPlayable*>(added)->processed, 1);
    }
    const std::vector<Playable*> added = reshaping->toAdd;
    for (Playable* node : added) DestroyPlayable(node);
    for (ReshapingPlayable* node : inputs) DestroyPlayable(node);
    DestroyPlayable(reshaping);
  }
}

TEST(PlayableTest, TopologyHashesTellVersionsApartAndATwiceConnectedNodeCancels) {
  NodeSet nodes;
  Playable* rootA = nodes.Make();
  Playable* rootB = nodes.Make();
  Playable* leafA = nodes.Make();
  Playable* leafB = nodes.Make();
  ASSERT_TRUE(Playable::Connect(leafA, rootA, -1, -1));
  ASSERT_TRUE(Playable::Connect(leafB, rootB, -1, -1));
  EXPECT_EQ(RunPrepareFramePass(rootA, FrameData{}).topologyHash, RunPrepareFramePass(rootB, FrameData{}).topologyHash);
  EXPECT_FALSE(leafB->SetInput(nullptr, 5));  // a refused slot change still counts as a change
  EXPECT_NE(RunPrepareFramePass(rootA, FrameData{}).topologyHash, RunPrepareFramePass(rootB, FrameData{}).topologyHash);

  Playable* root = nodes.Make();
  Playable* twice = nodes.Make();
  ASSERT_TRUE(Playable::Connect(twice, root, -1, -1));
  {
    LogCapture quiet;
    EXPECT_FALSE(Playable::Connect(twice, root, -1, -1));  // its output is taken; the input stays
  }
  ASSERT_EQ(root->GetInputCount(), 2);
  EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash, Contribution(root->GetVersion()));
}

// A leaf's play state reaches the walk through a walk fact kept beside it: each must still be the one
// its getter gives, whatever the other holds.
TEST(PlayableTest, ThePrepareFramePassHashesALeafThatPlaysOrWeighsAboveZero) {
  struct Case {
    const char* name;
    uint32_t playState;
    float weight;
    bool hashed;
  };
  const Case cases[] = {
      {"playing, weight 1", Playable::kPlaying, 1.0f, true},
      {"playing, weight 0", Playable::kPlaying, 0.0f, true},
      {"playing, weight -0", Playable::kPlaying, -0.0f, true},
      {"paused, weight 0.5", 0, 0.5f, true},
      {"paused, weight 0", 0, 0.0f, false},
      {"paused, weight -0", 0, -0.0f, false},
      {"a state above playing, weight 0", 2, 0.0f, false},
      {"a state with every bit set, weight 0", 0xFFFFFFFFu, 0.0f, false},
      {"a state with the playing bit and more, weight 0", 0x101u, 0.0f, false},
      {"a state with every bit set, weight 1", 0xFFFFFFFFu, 1.0f, true},
  };
  // A leaf of the base class, and one whose class has a ProcessFrame of its own: their walk facts
  // differ in the bit the PrepareFrame pass does not read.
  const std::function<Playable*()> makers[] = {[] { return NewPlayable<Playable>(); },
                                               [] { return NewPlayable<ProcessCounter>(); }};
  for (const auto& make : makers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      NodeSet nodes;
      Playable* root = nodes.Make();
      Playable* leaf = make();
      Playable* sibling = nodes.Make();  // weight 1, playing: hashed in every case
      ASSERT_TRUE(Playable::Connect(leaf, root, -1, -1));
      ASSERT_TRUE(Playable::Connect(sibling, root, -1, -1));
      root->SetInputWeight(0, c.weight);
      leaf->SetPlayState(c.playState);
      EXPECT_EQ(leaf->GetPlayState(), c.playState);
      EXPECT_EQ(leaf->GetWalkFacts() & Playable::kHasInputs, 0);
      const uint64_t expected = Contribution(root->GetVersion()) ^ Contribution(sibling->GetVersion()) ^
                                (c.hashed ? Contribution(leaf->GetVersion()) : 0);
      EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash, expected);
      DestroyPlayable(leaf);
    }
  }
}

// Pauses itself while it is being made, before NewPlayable sets its walk facts.
class PausedWhenMade : public Playable {
 public:
  PausedWhenMade() { SetPlayState(0); }
};

TEST(PlayableTest, TheHashOfANodeFollowsItsInputsAndPlayStateAsTheyChange) {
  // root <- node at weight 0, so the PrepareFrame pass follows the node only while it plays, and walks
  // what lies below it only while it has inputs. Each step changes one of the two; the hash after it
  // names the nodes the pass must have reached.
  for (const bool pausedWhenMade : {false, true}) {
    SCOPED_TRACE(pausedWhenMade ? "paused when made" : "playing when made");
    NodeSet nodes;
    Playable* root = nodes.Make();
    Playable* node = pausedWhenMade ? NewPlayable<PausedWhenMade>() : NewPlayable<Playable>();
    Playable* first = nodes.Make();
    Playable* second = nodes.Make();
    ASSERT_TRUE(Playable::Connect(node, root, -1, -1));
    root->SetInputWeight(0, 0.0f);
    struct Step {
      const char* name;
      std::function<void()> change;
      std::vector<const Playable*> reached;  // besides the root
    };
    const std::vector<Step> steps = {
        {"as made", [] {}, pausedWhenMade ? std::vector<const Playable*>{} : std::vector<const Playable*>{node}},
        {"playing", [&] { node->SetPlayState(Playable::kPlaying); }, {node}},
        {"an input connected", [&] { ASSERT_TRUE(Playable::Connect(first, node, -1, -1)); }, {node, first}},
        {"the inputs cleared", [&] { Playable::ClearInputs(node); }, {node}},
        {"paused", [&] { node->SetPlayState(0); }, {}},
        {"an input connected while paused", [&] { ASSERT_TRUE(Playable::Connect(second, node, -1, -1)); }, {}},
        {"playing again", [&] { node->SetPlayState(Playable::kPlaying); }, {node, second}},
        {"paused and cleared", [&] { node->SetPlayState(0); Playable::ClearInputs(node); }, {}},
        {"playing, a leaf again", [&] { node->SetPlayState(Playable::kPlaying); }, {node}},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      step.change();
      uint64_t expected = Contribution(root->GetVersion());
      for (const Playable* reached : step.reached) expected ^= Contribution(reached->GetVersion());
      EXPECT_EQ(RunPrepareFramePass(root, FrameData{}).topologyHash, expected);
    }
    DestroyPlayable(node);
  }
}

// Each refill doubles what the drained class ever made, and the drain takes all of it: the pool lives as
// long as the process, so the checks run in a fresh copy of the program, where no earlier round grew it.
void AcquireReleaseAndRefill() {
  constexpr int kClass = 3;
  const PlayablePortPool::Counters start = PlayablePortPool::GetCounters();
  // Drain the class's idle storages until one has to be made on demand.
  std::vector<PlayablePortStorage*> held;
  while (PlayablePortPool::GetCounters().created[kClass] == start.created[kClass])
    held.push_back(PlayablePortPool::Acquire(kClass));
  const PlayablePortPool::Counters drained = PlayablePortPool::GetCounters();
  EXPECT_TRUE(drained.refillNeeded);
  EXPECT_EQ(drained.inUse[kClass], start.inUse[kClass] + static_cast<int32_t>(held.size()));
  for (PlayablePortStorage* s : held) {
    EXPECT_EQ(s->sizeClass, kClass);
    EXPECT_TRUE(s->inputs.empty());
    EXPECT_GE(s->inputs.capacity(), 32u);
    EXPECT_GE(s->outputs.capacity(), 32u);
  }
  // Refill restocks a drained class with as many storages as it ever made, in use unchanged.
  PlayablePortPool::Refill();
  const PlayablePortPool::Counters refilled = PlayablePortPool::GetCounters();
  EXPECT_FALSE(refilled.refillNeeded);
  EXPECT_EQ(refilled.created[kClass], 2 * drained.created[kClass]);
  EXPECT_EQ(refilled.inUse[kClass], drained.inUse[kClass]);
  // Those come without making any.
  std::vector<PlayablePortStorage*> more;
  for (int i = 0; i < drained.created[kClass]; ++i) more.push_back(PlayablePortPool::Acquire(kClass));
  EXPECT_EQ(PlayablePortPool::GetCounters().created[kClass], refilled.created[kClass]);
  // A released storage comes back empty even when it was handed back with slots.
  more.front()->inputs.push_back({1.0f, nullptr});
  more.front()->outputs.push_back(nullptr);
  for (PlayablePortStorage* s : held) PlayablePortPool::Release(s);
  for (PlayablePortStorage* s : more) PlayablePortPool::Release(s);
  EXPECT_EQ(PlayablePortPool::GetCounters().inUse[kClass], start.inUse[kClass]);
  for (int i = 0; i < 4; ++i) {
    PlayablePortStorage* s = PlayablePortPool::Acquire(kClass);
    EXPECT_TRUE(s->inputs.empty());
    EXPECT_TRUE(s->outputs.empty());
    PlayablePortPool::Release(s);
  }
}

TEST(PlayablePortPoolTest, AcquireReleaseAndRefillKeepTheCounters) { ExpectPassesInAFreshProcess(&AcquireReleaseAndRefill); }

}  // namespace
