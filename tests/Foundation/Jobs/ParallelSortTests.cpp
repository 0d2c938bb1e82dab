// The parallel sort of draw lists: the same order as std::sort for lists below, at and above the sizes
// where workers join, with no job system, one without workers and one with four; and the number of
// workers a list gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"

namespace {

struct Entry {
  uint32_t key;
  int32_t index;
};

// Keys with many ties, broken by the index as the draw-list comparisons break theirs.
bool Less(const Entry& a, const Entry& b, const void* extra) {
  const uint32_t mask = *static_cast<const uint32_t*>(extra);
  if ((a.key & mask) != (b.key & mask)) return (a.key & mask) < (b.key & mask);
  return a.index < b.index;
}

std::vector<Entry> Shuffled(size_t count, uint32_t seed, bool sortedRuns) {
  std::mt19937 random(seed);
  std::vector<Entry> entries(count);
  for (size_t i = 0; i < count; ++i) entries[i] = Entry{static_cast<uint32_t>(random()), static_cast<int32_t>(i)};
  // A reversed list is where a poor pivot degrades.
  if (sortedRuns) std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
  return entries;
}

TEST(ParallelSort, EqualsStdSortWithAndWithoutWorkers) {
  ASSERT_FALSE(IsJobSystemCreated());
  const size_t counts[] = {0, 1, 31, 63, 64, 65, 512, 10000};
  const uint32_t masks[] = {0xFFFFFFFFu, 0x7u};  // distinct keys, and eight keys shared by many
  for (const int processors : {0, 1, 5}) {
    if (processors > 0) CreateJobSystem(processors);
    for (const size_t count : counts)
      for (const uint32_t mask : masks)
        for (const bool runs : {false, true}) {
          std::vector<Entry> entries = Shuffled(count, static_cast<uint32_t>(count * 31 + mask), runs);
          std::vector<Entry> expected = entries;
          std::sort(expected.begin(), expected.end(), [&](const Entry& a, const Entry& b) { return Less(a, b, &mask); });
          JobFence fence = ParallelSort<Entry, &Less>(entries.data(), entries.size(), &mask);
          if (IsFenceArmed(fence)) SyncFence(fence);
          ASSERT_EQ(entries.size(), expected.size());
          bool same = true;
          for (size_t i = 0; i < count && same; ++i) same = entries[i].index == expected[i].index;
          EXPECT_TRUE(same) << count << " entries, mask " << mask << ", runs " << runs << ", " << processors
                            << " processors";
        }
    if (processors > 0) DestroyJobSystem();
  }
}

TEST(ParallelSort, WorkersJoinFrom64EntriesUpToFour) {
  const struct {
    size_t count;
    int32_t workers;
  } cases[] = {{0, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}, {255, 2}, {256, 3}, {511, 3}, {512, 4}, {1u << 20, 4}};
  for (const auto& c : cases) EXPECT_EQ(parallel_sort_detail::WorkerLimitFor(c.count), c.workers) << c.count;
}

// A comparison that is no ordering at all (a NaN sort distance makes one) must not walk off the list.
bool Inconsistent(const Entry& a, const Entry& b, const void*) { return (a.key ^ b.key) & 1; }

TEST(ParallelSort, AnInconsistentComparisonStaysInsideTheList) {
  CreateJobSystem(3);
  std::vector<Entry> entries = Shuffled(5000, 7, false);
  std::vector<int32_t> before;
  for (const Entry& e : entries) before.push_back(e.index);
  JobFence fence = ParallelSort<Entry, &Inconsistent>(entries.data(), entries.size(), nullptr);
  if (IsFenceArmed(fence)) SyncFence(fence);
  std::vector<int32_t> after;
  for (const Entry& e : entries) after.push_back(e.index);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);  // a permutation: nothing lost, nothing read from outside
  DestroyJobSystem();
}

}  // namespace
