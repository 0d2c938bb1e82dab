// A shard of the instance-ID map biased to the thread that keeps taking it: that thread steps in without
// the lock, any other thread (a single step or the whole map's lock) takes the bias away first, the bias
// only ever goes back to its first owner, and no two threads are ever inside one shard at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Objects/ShardedInstanceIDMap.h"

// Named: the test build joins this file with the map's own tests, whose helpers have the same names.
namespace shard_bias_tests {

using Shard = ShardedInstanceIDMap::Shard;

Object* Fake(int i) { return reinterpret_cast<Object*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

std::vector<int32_t> IDsInShard(size_t shard, size_t count, int32_t from) {
  std::vector<int32_t> ids;
  for (int32_t id = from; ids.size() < count; id -= 2)
    if (ShardedInstanceIDMap::ShardIndex(id) == shard) ids.push_back(id);
  return ids;
}

void TakeLock(AllocatorLock& lock) { lock.Lock(); }

// Counts the steps that found another thread inside the same shard.
struct Occupancy {
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  void Enter() {
    if (inside.exchange(true, std::memory_order_acq_rel)) overlaps.fetch_add(1, std::memory_order_relaxed);
  }
  void Leave() { inside.store(false, std::memory_order_release); }
};

TEST(ShardBias, ARunOfTakesBiasesTheShardAndOnlyItsFirstOwnerGetsItBack) {
  if (!ShardedInstanceIDMap::CanBias()) GTEST_SKIP() << "the process cannot register for the barrier";
  auto map = std::make_unique<ShardedInstanceIDMap>();
  const std::vector<int32_t> ids = IDsInShard(3, 2, -12);
  Shard& shard = map->ShardOf(ids[0]);
  auto insert = [&](int32_t id, int value) {
    return ShardedInstanceIDMap::StepOn(shard, TakeLock, [&](InstanceIDMap& m) { return m.Insert(id, Fake(value)); });
  };
  auto lookup = [&](int32_t id) {
    return ShardedInstanceIDMap::StepOn(shard, TakeLock, [&](InstanceIDMap& m) { return m.Lookup(id); });
  };
  auto takeRun = [&](int takes) {
    for (int i = 0; i < takes; ++i) lookup(ids[0]);
  };
  const int firstRun = 1 << ShardedInstanceIDMap::kFirstRunToBiasShift;
  const uintptr_t self = ShardedInstanceIDMap::ThreadToken();

  ASSERT_TRUE(insert(ids[0], 1));
  takeRun(firstRun - 1);
  EXPECT_EQ(shard.biasedTo.load(), 0u) << "biased one take early";
  takeRun(1);
  EXPECT_EQ(shard.biasedTo.load(), self);
  ASSERT_TRUE(insert(ids[1], 2));  // through the bias

  uintptr_t other = 0;
  std::thread([&] {
    other = ShardedInstanceIDMap::ThreadToken();
    // What the owner entered through its bias is there for another thread, which took the bias away.
    EXPECT_EQ(lookup(ids[1]), Fake(2));
    EXPECT_EQ(shard.biasedTo.load(), 0u);
    // However long its own run, the bias is not given to it.
    takeRun(4 << ShardedInstanceIDMap::kLastRunToBiasShift);
    EXPECT_EQ(shard.biasedTo.load(), 0u);
  }).join();
  ASSERT_NE(other, self);
  EXPECT_EQ(shard.runToBiasShift, ShardedInstanceIDMap::kFirstRunToBiasShift + 1);

  // The owner earns it back after a run twice as long as the first.
  takeRun(2 * firstRun);
  EXPECT_EQ(shard.biasedTo.load(), 0u) << "biased before a run twice the first";
  takeRun(1);
  EXPECT_EQ(shard.biasedTo.load(), self);

  // The whole map's lock taken elsewhere takes every other thread's bias away; the owner's own keeps it.
  std::thread([&] {
    map->LockAllShards();
    EXPECT_EQ(shard.biasedTo.load(), 0u);
    map->UnlockAllShards();
  }).join();
  takeRun(4 * firstRun + 1);
  ASSERT_EQ(shard.biasedTo.load(), self);
  map->LockAllShards();
  EXPECT_EQ(shard.biasedTo.load(), self);
  map->UnlockAllShards();
  EXPECT_EQ(lookup(ids[0]), Fake(1));
  EXPECT_EQ(lookup(ids[1]), Fake(2));
}

// The step that calls nothing runs through the caller's bias, or under a lock that is free at once;
// everywhere else (the lock held, another thread's bias to take away, the take that would earn the
// bias, a step that says it was not done) it leaves the shard as it was, bias and run of takes included,
// for the general step to do.
TEST(ShardBias, TheStepWithoutCallsLeavesTheShardAsItWasWhereverItCannotStep) {
  const bool canBias = ShardedInstanceIDMap::CanBias();
  auto map = std::make_unique<ShardedInstanceIDMap>();
  const std::vector<int32_t> ids = IDsInShard(5, 2, -12);
  Shard& shard = map->ShardOf(ids[0]);
  const uintptr_t self = ShardedInstanceIDMap::ThreadToken();
  const uint32_t selfLow = static_cast<uint32_t>(self);
  int stepsRun = 0;
  auto tryLookup = [&](bool done) {
    return ShardedInstanceIDMap::TryStepWithoutCalls(shard, [&](InstanceIDMap& m) {
      ++stepsRun;
      EXPECT_EQ(m.Lookup(ids[0]), Fake(1));
      return done;
    });
  };
  ASSERT_TRUE(ShardedInstanceIDMap::StepOn(shard, TakeLock, [&](InstanceIDMap& m) { return m.Insert(ids[0], Fake(1)); }));

  struct Case {
    const char* what;
    bool lockHeld;
    bool biasedToAnother;
    uint16_t runBefore;  // of this thread's takes; the one that earns the bias is 1 << runToBiasShift
    bool stepDone;
    bool done;
    uint16_t runAfter;
  };
  // The run a take finds when it is the one that earns the bias.
  const uint16_t earning = static_cast<uint16_t>((1u << shard.runToBiasShift) - 1);
  const Case cases[] = {
      {"free and unbiased", false, false, 3, true, true, 4},
      {"a step not done", false, false, 3, false, false, 3},
      {"the lock held", true, false, 3, true, false, 3},
      {"biased to another thread", false, true, 3, true, false, 3},
      {"the take that would earn the bias", false, false, earning, true, false, earning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stepsRun = 0;
    shard.lastTaker = selfLow;
    shard.takerRun = c.runBefore;
    const uintptr_t anotherThread = self ^ 0x1000;
    shard.biasedTo.store(c.biasedToAnother ? anotherThread : 0);
    if (c.lockHeld) {
      ASSERT_TRUE(shard.lock.TryLock());
    }
    EXPECT_EQ(tryLookup(c.stepDone), c.done);
    EXPECT_EQ(stepsRun, c.lockHeld || c.biasedToAnother || c.runBefore != 3 ? 0 : 1);
    if (c.lockHeld) shard.lock.Unlock();
    EXPECT_TRUE(shard.lock.LooksFree());
    EXPECT_EQ(shard.biasedTo.load(), c.biasedToAnother ? anotherThread : 0u);
    EXPECT_EQ(shard.lastTaker, selfLow);
    EXPECT_EQ(shard.takerRun, c.runAfter);
    shard.biasedTo.store(0);
  }

  // After another thread's take, this thread's take starts a run of its own.
  shard.lastTaker = selfLow ^ 0x1000;
  shard.takerRun = 7;
  EXPECT_TRUE(tryLookup(true));
  EXPECT_EQ(shard.lastTaker, selfLow);
  EXPECT_EQ(shard.takerRun, 0u);

  // The general step earns the bias the step without calls left to it; then the step runs through it.
  shard.takerRun = earning;
  EXPECT_FALSE(tryLookup(true));
  EXPECT_EQ(ShardedInstanceIDMap::StepOn(shard, TakeLock, [&](InstanceIDMap& m) { return m.Lookup(ids[0]); }), Fake(1));
  if (!canBias) return;
  ASSERT_EQ(shard.biasedTo.load(), self);
  stepsRun = 0;
  EXPECT_TRUE(tryLookup(true));
  EXPECT_EQ(stepsRun, 1);
  EXPECT_EQ(shard.ownerInside.load(), 0u);
  EXPECT_TRUE(ShardedInstanceIDMap::TryStepWithoutCalls(shard, [&](InstanceIDMap& m) { return m.Insert(ids[1], Fake(2)); }));
  EXPECT_EQ(map->Lookup(ids[1]), Fake(2));
}

// The owner churns entries through its bias while other threads step into the same shard now and then
// (each taking the bias away, often while the owner is inside) and one takes the whole map's lock: no
// step ever overlaps another, every entry is found by the thread that made it while it lives, and the
// map ends holding exactly the entries left in it.
TEST(ShardBias, StepsThroughABiasAndTakersOfItNeverOverlap) {
  auto map = std::make_unique<ShardedInstanceIDMap>();
  constexpr size_t kShard = 7;
  constexpr int kOwnerSteps = 400000;
  constexpr int kVisitors = 3;
  constexpr int kVisits = 150;
  // Past the longest run, so that the owner has earned its bias again before most visits.
  constexpr int kOwnerStepsBetweenVisits = (1 << ShardedInstanceIDMap::kLastRunToBiasShift) + 64;
  const std::vector<int32_t> ownerIDs = IDsInShard(kShard, 64, -12);
  Shard& shard = map->ShardOf(ownerIDs[0]);
  Occupancy occupancy;
  std::atomic<int> ownerProgress{0};
  std::atomic<bool> ownerDone{false};
  std::atomic<int> wrong{0};

  auto step = [&](auto body) {
    return ShardedInstanceIDMap::StepOn(shard, TakeLock, [&](InstanceIDMap& m) {
      occupancy.Enter();
      auto result = body(m);
      occupancy.Leave();
      return result;
    });
  };

  std::thread owner([&] {
    for (int i = 0; i < kOwnerSteps; ++i) {
      const int32_t id = ownerIDs[size_t(i) % ownerIDs.size()];
      const int value = i;
      if (!step([&](InstanceIDMap& m) { return m.Insert(id, Fake(value)); })) wrong.fetch_add(1);
      if (step([&](InstanceIDMap& m) { return m.Lookup(id); }) != Fake(value)) wrong.fetch_add(1);
      if (!step([&](InstanceIDMap& m) { return m.Erase(id, Fake(value)); })) wrong.fetch_add(1);
      ownerProgress.store(i + 1, std::memory_order_release);
    }
    ownerDone.store(true, std::memory_order_release);
  });

  auto waitForOwner = [&](int& seen) {
    // Waits for the owner to have stepped far enough to be biased again, or to have finished.
    while (!ownerDone.load(std::memory_order_acquire) &&
           ownerProgress.load(std::memory_order_acquire) < seen + kOwnerStepsBetweenVisits / 3)
      std::this_thread::yield();
    seen = ownerProgress.load(std::memory_order_acquire);
  };

  std::vector<std::thread> visitors;
  for (int v = 0; v < kVisitors; ++v) {
    visitors.emplace_back([&, v] {
      const std::vector<int32_t> mine = IDsInShard(kShard, kVisits, -1000000 - 200000 * v);
      int seen = 0;
      for (int i = 0; i < kVisits; ++i) {
        waitForOwner(seen);
        if (!step([&](InstanceIDMap& m) { return m.Insert(mine[size_t(i)], Fake(i)); })) wrong.fetch_add(1);
        if (i % 2 == 1 && !step([&](InstanceIDMap& m) { return m.Erase(mine[size_t(i)], Fake(i)); })) wrong.fetch_add(1);
      }
      for (int i = 0; i < kVisits; ++i)
        if (step([&](InstanceIDMap& m) { return m.Lookup(mine[size_t(i)]); }) != (i % 2 == 0 ? Fake(i) : nullptr))
          wrong.fetch_add(1);
    });
  }
  std::thread walker([&] {
    int seen = 0;
    for (int i = 0; i < kVisits / 3; ++i) {
      waitForOwner(seen);
      map->LockAllShards();
      occupancy.Enter();
      size_t live = 0;
      for (ShardedInstanceIDMap::Iterator it = map->Begin(); it != map->End(); ++it) live += it->second != nullptr;
      if (live != map->Size()) wrong.fetch_add(1);
      occupancy.Leave();
      map->UnlockAllShards();
    }
  });

  owner.join();
  for (std::thread& visitor : visitors) visitor.join();
  walker.join();
  EXPECT_EQ(occupancy.overlaps.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(map->Size(), size_t{kVisitors} * ((kVisits + 1) / 2));  // the even visits' entries
  for (int32_t id : ownerIDs) EXPECT_EQ(map->Lookup(id), nullptr);
}

}  // namespace shard_bias_tests
