// The runtime-ID counter biased to the thread that keeps taking IDs: whichever thread takes an ID, and
// whether through the bias, under the lock or while the bias is being taken away, the IDs form one
// sequence stepping down by 2, with no ID handed out twice and none skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Objects/RuntimeIDCounter.h"

namespace runtime_id_counter_tests {

constexpr int32_t kFirst = -100;

TEST(RuntimeIDCounter, ARunOfTakesBiasesItAndAnotherThreadContinuesTheSequence) {
  if (!CanIssueProcessBarrier()) GTEST_SKIP() << "the process cannot register for the barrier";
  auto counter = std::make_unique<RuntimeIDCounter>(kFirst);
  const int firstRun = 1 << RuntimeIDCounter::kFirstRunToBiasShift;
  int32_t expected = kFirst;
  auto takeRun = [&](int takes) {
    for (int i = 0; i < takes; ++i) ASSERT_EQ(counter->Next(), expected -= 2);
  };

  takeRun(firstRun);
  EXPECT_FALSE(counter->IsBiasedToCaller()) << "biased one take early";
  takeRun(1);
  ASSERT_TRUE(counter->IsBiasedToCaller());
  takeRun(10);  // through the bias

  std::thread([&] {
    // The ID after the owner's last, taken once the bias is gone; however long this thread's run, the
    // bias is not given to it.
    takeRun(1);
    takeRun(4 << RuntimeIDCounter::kLastRunToBiasShift);
    EXPECT_FALSE(counter->IsBiasedToCaller());
  }).join();
  EXPECT_FALSE(counter->IsBiasedToCaller()) << "the bias was not taken away";

  // The owner earns it back after a run twice as long as the first, and a lowering from elsewhere takes
  // it away again and holds for the owner's next ID.
  takeRun(2 * firstRun);
  EXPECT_FALSE(counter->IsBiasedToCaller()) << "biased before a run twice the first";
  takeRun(2);
  ASSERT_TRUE(counter->IsBiasedToCaller());
  std::thread([&] { counter->LowerTo(-100000); }).join();
  EXPECT_FALSE(counter->IsBiasedToCaller());
  EXPECT_EQ(counter->Next(), -100002);
  counter->LowerTo(-50000);  // above the counter already: nothing changes
  EXPECT_EQ(counter->Next(), -100004);
}

// The owner takes IDs all the time, mostly through its bias; other threads take IDs now and then (each
// taking the bias away, often while the owner is inside), once the owner has had time to earn it back.
// Every ID handed out is in the sequence, and each of them exactly once.
TEST(RuntimeIDCounter, IDsTakenThroughTheBiasAndAroundItFormOneSequence) {
  auto counter = std::make_unique<RuntimeIDCounter>(kFirst);
  constexpr int kOwnerTakes = 600000;
  constexpr int kVisitors = 3;
  constexpr int kVisits = 200;
  // Past the longest run, so that the owner has earned its bias again before most visits.
  constexpr int kOwnerTakesBetweenVisits = (1 << RuntimeIDCounter::kLastRunToBiasShift) + 64;
  std::atomic<int> ownerProgress{0};
  std::atomic<bool> ownerDone{false};
  std::vector<int32_t> ownerIDs(kOwnerTakes);
  std::vector<std::vector<int32_t>> visitorIDs(kVisitors);

  std::thread owner([&] {
    for (int i = 0; i < kOwnerTakes; ++i) {
      ownerIDs[size_t(i)] = counter->Next();
      if (i % 64 == 0) ownerProgress.store(i + 1, std::memory_order_release);
    }
    ownerDone.store(true, std::memory_order_release);
  });
  std::vector<std::thread> visitors;
  for (int v = 0; v < kVisitors; ++v) {
    visitors.emplace_back([&, v] {
      int seen = 0;
      for (int i = 0; i < kVisits; ++i) {
        // Waits for the owner to have taken enough IDs to be biased again, or to have finished.
        while (!ownerDone.load(std::memory_order_acquire) &&
               ownerProgress.load(std::memory_order_acquire) < seen + kOwnerTakesBetweenVisits / 3)
          std::this_thread::yield();
        seen = ownerProgress.load(std::memory_order_acquire);
        visitorIDs[size_t(v)].push_back(counter->Next());
        if (i % 2 == 1) visitorIDs[size_t(v)].push_back(counter->Next());
      }
    });
  }
  owner.join();
  for (std::thread& visitor : visitors) visitor.join();

  std::vector<int32_t> all = ownerIDs;
  for (const std::vector<int32_t>& ids : visitorIDs) all.insert(all.end(), ids.begin(), ids.end());
  // Each thread's own IDs fall as it takes them.
  EXPECT_TRUE(std::is_sorted(ownerIDs.rbegin(), ownerIDs.rend()));
  for (const std::vector<int32_t>& ids : visitorIDs) EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
  std::sort(all.begin(), all.end(), [](int32_t a, int32_t b) { return a > b; });
  int mismatches = 0;
  for (size_t i = 0; i < all.size(); ++i) mismatches += all[i] != kFirst - 2 * int32_t(i + 1);
  EXPECT_EQ(mismatches, 0) << "an ID handed out twice or skipped";
  EXPECT_EQ(counter->Next(), kFirst - 2 * int32_t(all.size() + 1));
}


// Several threads arrive at once while the owner holds the bias and keeps taking IDs: their adds land on
// the biased word together (some overwritten by the owner's steps in flight, some standing), one of
// them takes the bias away and the others wait for it. Round after round, the owner earning the bias
// back in between, every ID handed out is in the sequence, and each of them exactly once.
TEST(RuntimeIDCounter, SeveralThreadsTakingTheBiasAwayAtOnceContinueTheSequence) {
  if (!CanIssueProcessBarrier()) GTEST_SKIP() << "the process cannot register for the barrier";
  auto counter = std::make_unique<RuntimeIDCounter>(kFirst);
  constexpr int kRounds = 6;
  constexpr int kVisitors = 5;
  constexpr int kVisitorTakes = 2000;
  std::vector<int32_t> ownerIDs;
  std::vector<std::vector<int32_t>> visitorIDs(kVisitors);

  for (int round = 0; round < kRounds; ++round) {
    // Alone, the owner earns the bias within the longest run.
    for (int i = 0; i <= (1 << RuntimeIDCounter::kLastRunToBiasShift) && !counter->IsBiasedToCaller(); ++i)
      ownerIDs.push_back(counter->Next());
    ASSERT_TRUE(counter->IsBiasedToCaller()) << "round " << round;

    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> visitors;
    for (int v = 0; v < kVisitors; ++v) {
      visitors.emplace_back([&, v] {
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) {
        }
        for (int i = 0; i < kVisitorTakes; ++i) visitorIDs[size_t(v)].push_back(counter->Next());
        done.fetch_add(1, std::memory_order_release);
      });
    }
    while (ready.load() < kVisitors) std::this_thread::yield();
    go.store(true, std::memory_order_release);
    while (done.load(std::memory_order_acquire) < kVisitors) ownerIDs.push_back(counter->Next());
    for (std::thread& visitor : visitors) visitor.join();
  }

  EXPECT_TRUE(std::is_sorted(ownerIDs.rbegin(), ownerIDs.rend()));
  std::vector<int32_t> all = ownerIDs;
  for (const std::vector<int32_t>& ids : visitorIDs) {
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    all.insert(all.end(), ids.begin(), ids.end());
  }
  std::sort(all.begin(), all.end(), [](int32_t a, int32_t b) { return a > b; });
  int mismatches = 0;
  for (size_t i = 0; i < all.size(); ++i) mismatches += all[i] != kFirst - 2 * int32_t(i + 1);
  EXPECT_EQ(mismatches, 0) << "an ID handed out twice or skipped";
  EXPECT_EQ(counter->Next(), kFirst - 2 * int32_t(all.size() + 1));
}

}  // namespace runtime_id_counter_tests
