// The shadow casters' key sort and shadow maps prepared with set-up jobs on job workers: each result
// equals the one-thread run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "RenderPipeline/ShadowMapTestSupport.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"

TEST(ShadowCasterKeySort, TheParallelSortAgreesWithAPlainSortWithZeroAndThreeWorkers) {
  ASSERT_FALSE(IsJobSystemCreated());
  for (const int processors : {0, 4}) {
    std::unique_ptr<ScopedJobSystem> jobs;
    if (processors > 0) jobs = std::make_unique<ScopedJobSystem>(processors);
    std::mt19937_64 random(11);
    // Around the insertion-sort limit, the first hand-off and the four-worker mark.
    for (const size_t count : {0u, 1u, 31u, 32u, 63u, 64u, 511u, 512u, 5000u}) {
      std::vector<ShadowCasterDrawKey> keys(count);
      for (size_t i = 0; i < count; ++i)
        keys[i] = ShadowCasterDrawKey{random() % (count / 3 + 2), static_cast<int32_t>(i), static_cast<int64_t>(i)};
      std::vector<uint64_t> expected;
      for (const ShadowCasterDrawKey& k : keys) expected.push_back(k.sortKey);
      std::sort(expected.begin(), expected.end());
      JobFence fence = SortShadowCasterKeys(keys.data(), keys.size());
      if (IsFenceArmed(fence)) SyncFence(fence);
      std::vector<uint64_t> got;
      std::vector<int32_t> casters;
      for (const ShadowCasterDrawKey& k : keys) {
        got.push_back(k.sortKey);
        casters.push_back(k.caster);
      }
      EXPECT_EQ(got, expected) << processors << " " << count;
      std::sort(casters.begin(), casters.end());
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(casters[i], static_cast<int32_t>(i)) << "each key once";
    }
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
