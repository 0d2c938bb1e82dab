// The data builder's baked lighting file (Content/TestData/lighting.desc) reads back as described: the
// lightmap settings name their lightmap pairs and probe asset, and the probes blend a point by the cell
// the file stores.
#include <gtest/gtest.h>

#include <string>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Turns local IDs of one built asset file into instance IDs, then into loaded objects, and
// compares what was read with fixed values. Local IDs 1 to 3 name the lightmap textures, 4 the
// probes and 5 the lightmap settings that refer to them. The build has to write the asset file
// before these tests run, so each test asserts that its object loaded before using it.
class LightingData : public files_test::PersistentManagerTest {
 protected:
  const std::string m_Path = std::string(build_paths::kTestDataDir) + "/lighting.assets";
  int32_t IDOf(int64_t localID) {
    return GetPersistentManager().InstanceIDFromPathAndLocalID(m_Path.c_str(), localID);
  }
  template <class T>
  T* Load(int64_t localID) {
    return PPtr<T>(IDOf(localID)).Get();
  }
};

TEST_F(LightingData, TheLightmapSettingsNameTheirPairsAndProbesAsDescribed) {
  // Capturing starts before the first load, so messages logged while reading appear in the failure
  // text and are covered by the check at the end.
  LogCapture log;
  auto* settings = Load<LightmapSettings>(5);
  ASSERT_NE(settings, nullptr) << "run the build: it writes " << m_Path << "\n" << log.All();
  const auto& lightmaps = settings->GetLightmaps();
  ASSERT_EQ(lightmaps.size(), 2u);
  EXPECT_EQ(lightmaps[0].m_Lightmap.GetInstanceID(), IDOf(1));
  EXPECT_EQ(lightmaps[0].m_IndirectLightmap.GetInstanceID(), IDOf(2));
  EXPECT_EQ(lightmaps[1].m_Lightmap.GetInstanceID(), IDOf(3));
  // The second pair has no indirect texture, and an empty reference has instance ID 0.
  EXPECT_EQ(lightmaps[1].m_IndirectLightmap.GetInstanceID(), 0);
  auto* second = PPtr<Texture2D>(lightmaps[1].m_Lightmap).Get();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetName(), "Lightmap1");
  EXPECT_EQ(settings->m_LightmapsMode, 1);
  EXPECT_EQ(settings->GetGISettings().m_IndirectOutputScale, 1.5f);
  EXPECT_EQ(settings->GetGISettings().m_EnvironmentLightingMode, 1u);
  EXPECT_TRUE(settings->GetGISettings().m_EnableRealtimeLightmaps);
  EXPECT_EQ(settings->m_LightProbes.GetInstanceID(), IDOf(4));
  EXPECT_EQ(settings->GetLightProbes(), Load<LightProbes>(4));
  // The missing first letter lets one search match both "Error" and "error".
  EXPECT_FALSE(log.Contains("rror")) << log.All();
}

TEST_F(LightingData, TheProbesBlendAPointByTheStoredCell) {
  auto* probes = Load<LightProbes>(4);
  ASSERT_NE(probes, nullptr) << "run the build: it writes " << m_Path;
  EXPECT_STREQ(probes->GetName(), "Probes");
  ASSERT_EQ(probes->GetProbeCount(), 4u);
  ASSERT_EQ(probes->GetTetrahedronCount(), 1u);
  const auto& rays = probes->m_Data.m_Tetrahedralization.m_HullRays;
  ASSERT_EQ(rays.size(), 4u);
  EXPECT_EQ(rays[2].z, 1.0f);
  EXPECT_EQ(rays[0].z, 0.0f);

  // Corners (2, 0, 0), (0, 1, 0), (1, 0, 1) and the origin: the point with weights (a, b, c, 1 - a - b - c)
  // is (2a + c, b, c).
  struct Case {
    float a, b, c;
  };
  for (const Case& c : {Case{0.1f, 0.2f, 0.3f}, Case{0.25f, 0.25f, 0.25f}, Case{0.0f, 0.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
    // No cell is known yet; the call must replace -1 with 0, the index of the only tetrahedron.
    int32_t hint = -1;
    float weights[4];
    float t = 0.0f;
    SphericalHarmonicsL2 blend;
    // The weights (0.1, 0.2, 0.3) give the point (0.5, 0.2, 0.3) and leave 0.4 for the fourth
    // corner.
    probes->GetInterpolatedLightProbe(Vector3f(2.0f * c.a + c.c, c.b, c.c), hint, weights, t, blend, 0.0f);
    EXPECT_EQ(hint, 0);
    const float expected[4] = {c.a, c.b, c.c, 1.0f - c.a - c.b - c.c};
    float red = 0.0f;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(weights[i], expected[i], 1e-6f) << i;
      // For the first case this sums 0.1 + 0.4 + 0.9 + 1.6 = 3, so the coefficients below should
      // be near 3, 30 and 300. Their tolerances grow by the same factor of ten.
      red += expected[i] * static_cast<float>(i + 1);
    }
    // Probe i stores i + 1, 10 (i + 1) and 100 (i + 1) in its first three coefficients.
    EXPECT_NEAR(blend.sh[0], red, 1e-5f);
    EXPECT_NEAR(blend.sh[1], 10.0f * red, 1e-4f);
    EXPECT_NEAR(blend.sh[2], 100.0f * red, 1e-3f);
    EXPECT_EQ(blend.sh[3], 0.0f);
  }

  Hash128 hash;
  const uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  for (int i = 0; i < 16; ++i) hash.bytes[i] = bytes[i];
  probes->RebuildProbeSetMap();
  EXPECT_EQ(probes->FindProbeSetOffset(hash), 0);
  // Changing only the last byte must turn the hit at offset 0 into -1, so a match on the leading
  // bytes is not enough.
  hash.bytes[15] = 0xfe;
  EXPECT_EQ(probes->FindProbeSetOffset(hash), -1);
}

}  // namespace
