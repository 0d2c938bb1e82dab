// The shadow casters' key sort with and without job workers, and shadow maps prepared with set-up jobs
// on job workers: each result equals the one-thread run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "RenderPipeline/ShadowMapTestSupport.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"

namespace {

// What a key's value is made of: few values in the low bytes only, every byte varying, only bit 63
// (two-sided casters) varying, one value for all, and the bench's mix of material, mesh and depth.
enum class KeyShape { kLowDuplicates, kEveryByte, kTopBitOnly, kAllEqual, kFrameLike };

uint64_t MakeKey(KeyShape shape, std::mt19937_64& random, size_t count) {
  switch (shape) {
    case KeyShape::kLowDuplicates: return random() % (count / 3 + 2);
    case KeyShape::kEveryByte: return random();
    case KeyShape::kTopBitOnly: return (random() % 16 == 0 ? uint64_t{1} << 63 : 0) | 0x1234;
    case KeyShape::kAllEqual: return 0xABCDEF0123456789u;
    case KeyShape::kFrameLike:
      return MakeShadowCasterSortKey(random() % 16 == 0, static_cast<uint32_t>(random() % 40), static_cast<int32_t>(random() % 200),
                                     static_cast<float>(random() % 10000) / 10000.0f);
  }
  return 0;
}

// Keys written as a caster set writes them: caster by caster, each caster's passes in order.
std::vector<ShadowCasterDrawKey> ListedKeys(KeyShape shape, size_t count, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<ShadowCasterDrawKey> keys(count);
  for (size_t i = 0; i < count; ++i)
    keys[i] = ShadowCasterDrawKey{MakeKey(shape, random, count), static_cast<int32_t>(i / 2), static_cast<int64_t>(i)};
  return keys;
}

std::vector<ShadowCasterDrawKey> Sorted(std::vector<ShadowCasterDrawKey> keys) {
  JobFence fence = SortShadowCasterKeys(keys.data(), keys.size());
  if (IsFenceArmed(fence)) SyncFence(fence);
  return keys;
}

::testing::AssertionResult SameOrder(const std::vector<ShadowCasterDrawKey>& got, const std::vector<ShadowCasterDrawKey>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " keys, want " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].sortKey != want[i].sortKey || got[i].caster != want[i].caster || got[i].pass != want[i].pass)
      return ::testing::AssertionFailure() << "at " << i << ": key " << got[i].sortKey << " caster " << got[i].caster << " pass "
                                           << got[i].pass << ", want key " << want[i].sortKey << " caster " << want[i].caster
                                           << " pass " << want[i].pass;
  return ::testing::AssertionSuccess();
}

}  // namespace

// Keys in the order a caster set writes them come out as a stable sort by key puts them, so that equal
// keys draw in listing order; with and without job workers, on both sides of the count where the
// comparison sort gives way to the radix sort.
TEST(ShadowCasterKeySort, ListedKeysComeOutAsAStableSortByKeyWithZeroAndFourWorkers) {
  ASSERT_FALSE(IsJobSystemCreated());
  const KeyShape shapes[] = {KeyShape::kLowDuplicates, KeyShape::kEveryByte, KeyShape::kTopBitOnly, KeyShape::kAllEqual,
                             KeyShape::kFrameLike};
  for (const int processors : {0, 4}) {
    std::unique_ptr<ScopedJobSystem> jobs;
    if (processors > 0) jobs = std::make_unique<ScopedJobSystem>(processors);
    for (const KeyShape shape : shapes)
      for (const size_t count : {0u, 1u, 2u, 31u, 32u, 64u, 512u, 4095u, 4096u, 10000u}) {
        const std::vector<ShadowCasterDrawKey> keys = ListedKeys(shape, count, 11 + count);
        std::vector<ShadowCasterDrawKey> want = keys;
        std::stable_sort(want.begin(), want.end(),
                         [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) { return a.sortKey < b.sortKey; });
        EXPECT_TRUE(SameOrder(Sorted(keys), want)) << processors << " workers, shape " << static_cast<int>(shape) << ", " << count << " keys";
      }
  }
}

// Keys given out of caster order still come out in one order whichever sort runs: by key, then caster,
// then pass entry.
TEST(ShadowCasterKeySort, ShuffledKeysComeOutByKeyThenCasterThenPass) {
  for (const KeyShape shape : {KeyShape::kLowDuplicates, KeyShape::kTopBitOnly, KeyShape::kAllEqual})
    for (const size_t count : {100u, 4096u, 6000u}) {
      std::vector<ShadowCasterDrawKey> keys = ListedKeys(shape, count, 5 + count);
      std::shuffle(keys.begin(), keys.end(), std::mt19937_64(count));
      std::vector<ShadowCasterDrawKey> want = keys;
      std::sort(want.begin(), want.end(), [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) {
        return std::tie(a.sortKey, a.caster, a.pass) < std::tie(b.sortKey, b.caster, b.pass);
      });
      EXPECT_TRUE(SameOrder(Sorted(keys), want)) << "shape " << static_cast<int>(shape) << ", " << count << " keys";
    }
}

namespace {
using ShadowMapThreadTest = shadow_map_test::ShadowMapDrawFixture;
}  // namespace

TEST_F(ShadowMapThreadTest, SetUpJobsOnThreeWorkersDrawWhatOneThreadDraws) {
  ASSERT_FALSE(IsJobSystemCreated());
  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(70, 20, 0));
  std::mt19937 random(4);
  for (int i = 0; i < 40; ++i) {
    const std::string name = "box" + std::to_string(i);
    names.push_back(name);
    AddCaster(names.back().c_str(), Vector3f(static_cast<float>(random() % 40) - 20.0f, static_cast<float>(random() % 5),
                                              static_cast<float>(random() % 60)),
              casterMaterial);
  }
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowProjection = 1;
  Quality().shadowCascades = 4;
  GraphicsSettings* graphics = GetGraphicsSettingsPtr();
  ASSERT_NE(graphics, nullptr);
  const bool saved = graphics->m_ShaderSettings.useScreenSpaceShadows;
  graphics->m_ShaderSettings.useScreenSpaceShadows = true;
  const std::map<std::string, int> alone = DrawMap(shadow_map_test::kGround);
  EXPECT_FALSE(alone.empty());
  {
    ScopedJobSystem jobs(4);
    for (int repeat = 0; repeat < 5; ++repeat) EXPECT_EQ(DrawMap(shadow_map_test::kGround), alone) << repeat;
  }
  graphics->m_ShaderSettings.useScreenSpaceShadows = saved;
}
