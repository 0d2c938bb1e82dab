// The global-illumination settings the realtime global illumination asks before doing realtime work:
// the rule of UsesRealtimeGI, and whose record GetGISettings answers with.
#include "Runtime/Camera/LightmapSettingsStandIn.h"

#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerContext.h"

namespace {

TEST(GISettingsTest, RealtimeGIRunsOnlyWithRealtimeLightmapsAndNoBakedEnvironment) {
  struct Case {
    bool realtime;
    uint32_t environmentMode;
    bool baked;
    bool uses;
  };
  const Case cases[] = {
      {true, 0, true, true},     // the defaults
      {true, 0, false, true},
      {true, 1, true, false},    // the environment is baked
      {true, 1, false, true},    // baked environment asked for, but nothing is baked
      {true, 7, true, false},    // any mode but 0 counts as baked
      {false, 0, false, false},  // realtime lightmaps off
      {false, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.realtime << " " << c.environmentMode << " " << c.baked);
    GISettings settings;
    settings.m_EnableRealtimeLightmaps = c.realtime;
    settings.m_EnvironmentLightingMode = c.environmentMode;
    settings.m_EnableBakedLightmaps = c.baked;
    EXPECT_EQ(settings.UsesRealtimeGI(), c.uses);
  }
}

TEST(GISettingsTest, TheActiveScenesSettingsAnswerAndTheDefaultsWithoutThem) {
  ASSERT_EQ(GetLightmapSettingsPtr(), nullptr);
  EXPECT_TRUE(GetGISettings().UsesRealtimeGI());
  EXPECT_FLOAT_EQ(GetGISettings().m_IndirectOutputScale, 1.0f);

  LightmapSettings lightmaps(kMemBaseObject, CreationMode::Register);
  lightmaps.GetGISettings().m_EnvironmentLightingMode = 1;
  lightmaps.GetGISettings().m_IndirectOutputScale = 2.5f;
  SetManagerInContext(kManagerSlotLightmapSettings, &lightmaps);
  EXPECT_EQ(&GetGISettings(), &lightmaps.GetGISettings());
  EXPECT_FALSE(GetGISettings().UsesRealtimeGI());
  lightmaps.Reset();
  EXPECT_TRUE(GetGISettings().UsesRealtimeGI());
  EXPECT_FLOAT_EQ(GetGISettings().m_IndirectOutputScale, 1.0f);
  SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
  EXPECT_NE(&GetGISettings(), &lightmaps.GetGISettings());
}

}  // namespace
