// The director with its thread-safe graphs updated on eight job workers: random connects, disconnects,
// input clears and destructions between frames, with nodes that take and return port storages from the
// workers; afterwards the pool holds what it held before. And unique IDs drawn from many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"

namespace {

// Takes a storage and gives it back on whichever worker walks it, as nodes with scratch slots do.
class ChurningPlayable : public Playable {
 public:
  // The size class runs over 0 to 4 and shifts with the node's version and the frame: version 7 in
  // update 4 gives 11 % 5 = 1. The acquire is paired with a release in the same call, or the
  // in-use counts at the end would not return to the baseline.
  void PrepareFrame(const FrameData& frame) override {
    const int sizeClass = static_cast<int>((GetVersion() + static_cast<uint64_t>(frame.updateID)) % 5);
    PlayablePortStorage* scratch = PlayablePortPool::Acquire(sizeClass);
    scratch->inputs.push_back({1.0f, this});
    PlayablePortPool::Release(scratch);
    // Relaxed order is enough, since the count publishes no other data.
    prepared.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<int> prepared{0};
};

class RefreshCountingPlayer : public DirectorPlayer {
 public:
  RefreshCountingPlayer() : DirectorPlayer(kMemBaseObject, CreationMode::Register) {}
  // Counts and does nothing else: the base class's refresh is not called.
  void RefreshBindings(FrameData&, Playable*, int32_t) override { refreshes.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> refreshes{0};
};

// Compares addresses without following gone, so it may be asked about a node that has already been
// destroyed.
bool SlotsName(const Playable* node, const Playable* gone) {
  for (int32_t i = 0; i < node->GetInputCount(); ++i)
    if (node->GetInput(i) == gone) return true;
  for (int32_t i = 0; i < node->GetOutputCount(); ++i)
    if (node->GetOutput(i) == gone) return true;
  return false;
}

TEST(DirectorThreadTest, RandomEditsBetweenFramesOnEightWorkersLeaveThePoolAtItsBaseline) {
  ScopedJobSystem jobs(9);
  ASSERT_EQ(GetJobWorkerThreadCount(), 8);
  DirectorManager& director = GetDirectorManager();
  PlayablePortPool::Refill();
  // Read before the test makes a player or a node, so none of their storages are in the baseline.
  const PlayablePortPool::Counters baseline = PlayablePortPool::GetCounters();

  constexpr int kPlayers = 16;
  constexpr int kNodes = 160;
  constexpr int kOperations = 100000;
  constexpr int kOperationsPerFrame = 250;
  std::vector<RefreshCountingPlayer*> players;
  std::vector<Playable*> roots;
  std::vector<Playable*> nodes;
  for (int i = 0; i < kPlayers; ++i) {
    players.push_back(new RefreshCountingPlayer());
    roots.push_back(NewPlayable<ChurningPlayable>());
    players.back()->Play(roots.back(), nullptr);
  }
  for (int i = 0; i < kNodes; ++i) nodes.push_back(NewPlayable<ChurningPlayable>());
  EXPECT_EQ(director.GetThreadSafeRoots(2).size(), static_cast<size_t>(kPlayers));

  // A fixed seed makes std::mt19937 give the same sequence of edits on every run. pick takes a
  // remainder, so its count must not be zero.
  std::mt19937 random(20261217);
  auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
  // One index covers both lists: with 160 nodes and 16 roots, 165 means roots[5].
  auto anyNode = [&]() -> Playable* {
    const size_t i = pick(nodes.size() + roots.size());
    return i < nodes.size() ? nodes[i] : roots[i - nodes.size()];
  };
  int connected = 0, refused = 0, destroyed = 0, frames = 0;
  LogCapture log;  // the refused cycles' reports
  for (int op = 0; op < kOperations; ++op) {
    // Of the twenty kinds, 0 to 8 connect, 9 to 13 disconnect, 14 and 15 clear inputs, and 16 to
    // 19 destroy and replace a node.
    const uint32_t kind = random() % 20;
    if (kind < 9) {
      // Appending, or replacing an input that exists; a source whose output is taken keeps the appended
      // input and is refused its output, so slots and their neighbours' need not agree.
      Playable* source = nodes[pick(nodes.size())];
      Playable* target = anyNode();
      // Kinds 0 to 6 append with -1; 7 and 8 replace a random input. A target without inputs is
      // caught before pick could divide by zero.
      const int32_t port = kind < 7 || target->GetInputCount() == 0
                               ? -1
                               : static_cast<int32_t>(pick(target->GetInputCount()));
      if (Playable::Connect(source, target, -1, port)) {
        ++connected;
      } else {
        ++refused;
      }
    } else if (kind < 14) {
      Playable* node = anyNode();
      if (node->GetInputCount() > 0) Playable::Disconnect(node, static_cast<int32_t>(pick(node->GetInputCount())));
    } else if (kind < 16) {
      Playable::ClearInputs(anyNode());
    } else {
      const size_t i = pick(nodes.size());
      Playable* gone = nodes[i];
      DestroyPlayable(gone);
      // The new node takes the old one's place, so the list keeps 160 live nodes. Should it be
      // given the old address, the sweep below still holds, as nothing has been connected to it
      // yet.
      nodes[i] = NewPlayable<ChurningPlayable>();
      ++destroyed;
      for (Playable* node : nodes) ASSERT_FALSE(SlotsName(node, gone));
      for (Playable* root : roots) ASSERT_FALSE(SlotsName(root, gone));
    }
    // True after operations 249, 499 and so on, which makes 400 frames.
    if (op % kOperationsPerFrame == kOperationsPerFrame - 1) {
      GetDirectorManager().AdvanceFrameTime();
      director.RunStage(2);
      ++frames;
    }
  }
  EXPECT_GT(connected, 1000);
  EXPECT_GT(refused, 0);
  EXPECT_GT(destroyed, 1000);
  // Every frame walked every root, on the workers, and the changing trees refreshed bindings.
  int refreshes = 0;
  for (RefreshCountingPlayer* player : players) refreshes += player->refreshes.load();
  // One refresh for each player would give 16, so a larger sum means at least one player refreshed
  // again after its first.
  EXPECT_GT(refreshes, kPlayers);
  for (Playable* root : roots) EXPECT_GE(static_cast<ChurningPlayable*>(root)->prepared.load(), frames);

  // Players stop and the stage runs once more before anything is destroyed; the root list must be
  // empty by then, so no root is destroyed while still listed.
  for (RefreshCountingPlayer* player : players) player->Stop();
  director.RunStage(2);
  EXPECT_TRUE(director.GetThreadSafeRoots(2).empty());
  for (Playable* node : nodes) DestroyPlayable(node);
  for (Playable* root : roots) DestroyPlayable(root);
  for (RefreshCountingPlayer* player : players) delete player;
  const PlayablePortPool::Counters after = PlayablePortPool::GetCounters();
  for (int c = 0; c < PlayablePortPool::kSizeClassCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(after.inUse[c], baseline.inUse[c]);
    // The pool may have created more storages to meet the load; what must match is the number in
    // use.
    EXPECT_GE(after.created[c], baseline.created[c]);
  }
}

struct IdDraw {
  std::vector<int32_t>* ids;
  int perJob;
};
// Each index fills its own slice, so the jobs need no lock: index 3 with 2000 per job writes slots
// 6000 to 7999. The vector must already have its full size.
void DrawIds(void* data, unsigned index) {
  auto* draw = static_cast<IdDraw*>(data);
  for (int i = 0; i < draw->perJob; ++i)
    (*draw->ids)[index * static_cast<unsigned>(draw->perJob) + static_cast<unsigned>(i)] =
        GetDirectorManager().GenerateUniqueId();
}

TEST(DirectorThreadTest, UniqueIdsFromManyThreadsAreAllDifferentAndConsecutive) {
  ScopedJobSystem jobs(9);
  constexpr int kJobs = 64;
  constexpr int kPerJob = 2000;
  std::vector<int32_t> ids(kJobs * kPerJob);
  IdDraw draw{&ids, kPerJob};
  // Marks where the sequence stands. If this draw is 10, the sorted 128000 must be 11 to 128010; a
  // duplicate or a gap breaks the run at its position.
  const int32_t before = GetDirectorManager().GenerateUniqueId();
  JobFence fence;
  ScheduleJobForEach(fence, &DrawIds, &draw, kJobs);
  // The jobs write through pointers to ids and draw on this stack frame, so they must finish
  // before the sort.
  SyncFence(fence);
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], before + 1 + static_cast<int32_t>(i));
}

}  // namespace
