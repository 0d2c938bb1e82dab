// The GI's GUID lookups and containers, the light records it hands the kit, its GPU texture records and
// the thread group of "EnlightenWorker" threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GPUTextures.h"
#include "Runtime/GI/GIUpdateCommands.h"
#include "Runtime/GI/GuidContainers.h"

namespace {

using Geo::GeoGuid;

TEST(FindGuidIndex, IsTheLowerBoundOfEveryKey) {
  // An empty table may come with a null pointer, and the answer is 0, which equals the count and
  // so reads as not found.
  EXPECT_EQ(FindGuidIndex(nullptr, 0, GeoGuid{1, 1}), 0);
  const GeoGuid one[] = {{5, 5}};
  EXPECT_EQ(FindGuidIndex(one, 1, GeoGuid{5, 5}), 0);
  EXPECT_EQ(FindGuidIndex(one, 1, GeoGuid{0, 9}), 0);
  // For a key above the last entry the result is only promised to be at or past the count. Compare
  // it with >= count, because a test for == count could miss.
  EXPECT_GE(FindGuidIndex(one, 1, GeoGuid{5, 6}), 1);
  std::mt19937_64 random(174);
  // Table sizes run from 0 to 69 before duplicates are dropped, so odd, even and power-of-two
  // counts all occur.
  for (int n = 0; n < 70; ++n) {
    std::vector<GeoGuid> table;
    for (int i = 0; i < n; ++i) table.push_back({random() % 40, random() % 3});
    std::sort(table.begin(), table.end());
    table.erase(std::unique(table.begin(), table.end()), table.end());
    const int32_t count = static_cast<int32_t>(table.size());
    // Table keys have A below 40 and B below 3. Probing A up to 41 and B up to 3 also covers keys
    // in the gaps between entries and keys beyond the end.
    for (uint64_t a = 0; a < 42; ++a)
      for (uint64_t b = 0; b < 4; ++b) {
        const GeoGuid key{a, b};
        const int32_t expected = static_cast<int32_t>(std::lower_bound(table.begin(), table.end(), key) - table.begin());
        const int32_t got = FindGuidIndex(table.data(), count, key);
        if (expected < count)
          ASSERT_EQ(got, expected) << n << " " << a << " " << b;
        else
          ASSERT_GE(got, count);
        // The exact lookup differs from the lower bound only on a miss, where it gives -1 instead
        // of the insertion place.
        const bool held = expected < count && table[expected] == key;
        EXPECT_EQ(FindGuidExact(table.data(), count, key), held ? expected : -1);
      }
  }
}

TEST(GuidSet, HashIgnoresOrderAndValuesAndDifferenceIsOrdered) {
  // Both sets hold the guids 1, 2 and 3, but in another order, with other values and with 1 twice
  // in b. The hash and the difference must see guids alone.
  GuidSet<int32_t> a, b;
  for (uint64_t i : {3, 1, 2}) a.Append({i, 0}, static_cast<int32_t>(i));
  for (uint64_t i : {2, 3, 1, 1}) b.Append({i, 0}, 99);
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_NE(a.Hash(), (std::pair<uint64_t, uint64_t>{0, 0}));
  EXPECT_EQ(b.size(), 3u);  // the duplicate went at the sort
  dynamic_array<GuidSet<int32_t>::Entry> added, removed;
  EXPECT_EQ(GuidSet<int32_t>::Difference(a, b, added, removed), 0u);
  GuidSet<int32_t> c;
  for (uint64_t i : {4, 2, 0}) c.Append({i, 0}, 7);
  // Going from {1, 2, 3} to {0, 2, 4} adds 0 and 4 and removes 1 and 3. The return value is the
  // sum of both lists, here 4, and each list comes out in guid order.
  EXPECT_EQ(GuidSet<int32_t>::Difference(a, c, added, removed), 4u);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0].guid.A, 0u);
  EXPECT_EQ(added[1].guid.A, 4u);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0].guid.A, 1u);
  EXPECT_EQ(removed[1].guid.A, 3u);
  // Erasing moves the last entry into the hole; the next find sorts again.
  a.Erase({1, 0});
  EXPECT_EQ(a.Find({1, 0}), nullptr);
  ASSERT_NE(a.Find({3, 0}), nullptr);
  EXPECT_EQ(a.Find({3, 0})->value, 3);
  // The find above has sorted the entries again, so iteration starts at the smallest remaining
  // guid.
  EXPECT_EQ(a.begin()->guid.A, 2u);
  GuidSet<> empty;
  EXPECT_EQ(empty.Hash(), (std::pair<uint64_t, uint64_t>{0, 0}));
}

TEST(SortedGuidVector, InsertsInOrderOnce) {
  SortedGuidVector v;
  // The pair is the index of the guid and whether it was new. 1 goes in at 0 and pushes 5 to index
  // 1, 3 goes between them, and the second 5 is found at index 2 and not stored again.
  EXPECT_EQ(v.Insert({5, 0}), (std::pair<size_t, bool>{0, true}));
  EXPECT_EQ(v.Insert({1, 0}), (std::pair<size_t, bool>{0, true}));
  EXPECT_EQ(v.Insert({3, 0}), (std::pair<size_t, bool>{1, true}));
  EXPECT_EQ(v.Insert({5, 0}), (std::pair<size_t, bool>{2, false}));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2].A, 5u);
}

TEST(GILightColours, GammaToLinearAtItsBreakPoints) {
  struct Case {
    float in, out;
  };
  // Below the break 0.04045 / 12.92 gives about 0.0031, in the middle 0.5 gives about 0.214, and
  // above 1 a plain 2.2 power takes over, so 2.0 gives about 4.59.
  for (const Case& c : {Case{1.0f, 1.0f}, Case{2.0f, std::pow(2.0f, 2.2f)}, Case{0.04045f, 0.04045f / 12.92f},
                        Case{0.5f, std::pow((0.5f + 0.055f) / 1.055f, 2.4f)}, Case{0.0f, 0.0f}})
    EXPECT_FLOAT_EQ(GammaToLinearGI(c.in), c.out) << c.in;
}

TEST(OrvexGPUTextures, ReleaseTheUpdaterWithTheTextureAndMatchOnlyTheirFormat) {
  // 4 x 4 texels at a row pitch of 16 bytes fill these 64 bytes. Their contents don't matter, as
  // only the pointer is compared.
  uint8_t pixels[64];
  OrvexGPUTextureUpdater* updater = OrvexGPUTextureUpdater::Create(6, 16, pixels, 4, 4, 1, 5, 1);
  ASSERT_NE(updater, nullptr);
  EXPECT_TRUE(updater->IsFormatCompatible(6));
  EXPECT_FALSE(updater->IsFormatCompatible(5));
  EXPECT_EQ(updater->GetRowPitch(), 16);
  EXPECT_EQ(updater->GetTarget(), pixels);
  EXPECT_EQ(OrvexGPUTexture::Create(nullptr), nullptr);
  // The texture takes the updater over here. The updater must not be released on its own, nor used
  // after the texture's release.
  OrvexGPUTexture* texture = OrvexGPUTexture::Create(updater);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetUpdater(), updater);
  texture->Release();  // the sanitizer build sees the updater go with it
  OrvexGPUTextureAllocator allocator;
  // This allocator gives null for each of the three texture kinds, so a caller has to cope with
  // getting no texture.
  EXPECT_EQ(allocator.AllocateTexture(4, 4, 6), nullptr);
  EXPECT_EQ(allocator.AllocateVolumeTexture(4, 4, 4, 6), nullptr);
  EXPECT_EQ(allocator.AllocateTextureArray(4, 4, 2, 6), nullptr);
}

TEST(HLRTThreadGroup, StartsNamedWorkersRunsEveryRecordAndStopsThem) {
  LogCapture log;
  // Stopping a group that never started does nothing.
  HLRTThreadGroup* idle = HLRTThreadGroup::Create(2);
  idle->StopThreads();
  idle->Release();
  HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
  EXPECT_EQ(group->GetNumThreads(), 3);
  group->StartThreads();
  Enlighten::CpuWorker worker;
  // One record per worker thread: the group has three threads, and the records carry the indices 0
  // to 2.
  std::vector<Enlighten::TaskProcessor> records(3);
  for (int i = 0; i < 3; ++i) records[i] = {&worker, nullptr, i};
  // Nothing to solve: every worker runs its record's one step, and the call returns once all are done.
  for (int round = 0; round < 50; ++round) group->ExecuteTasks(records.data(), "Enlighten Solvers");
  // Starting again replaces the first set of threads.
  group->StartThreads();
  group->ExecuteTasks(records.data(), "Enlighten Solvers");
  group->StopThreads();
  group->Release();
  size_t setups = 0;
  // Each start logs this line once, so two starts of the three-thread group give 2. The idle group
  // had two threads and was never started.
  for (const auto& entry : log.Entries()) setups += entry.text.find("Setting up 3 worker threads for Enlighten.") != std::string::npos;
  EXPECT_EQ(setups, 2u);
  EXPECT_TRUE(log.Contains("-> priority: 1"));
}

}  // namespace
