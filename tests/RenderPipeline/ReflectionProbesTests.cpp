// The reflection probes an object's box selects: the default reflection without a reachable probe, the
// order by importance, coverage and distance, the blend weight of nesting, partial cover and the usages,
// the anchor override, boxes grown for box projection, the shader values written from a blend, and the
// default reflection the render settings hand on.
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/RenderPipeline/ReflectionProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

struct ProbeSpec {
  Vector3f centre, size;
  int32_t importance;
  bool boxProjection;
};

AABB Box(float cx, float cy, float cz, float ex, float ey, float ez) {
  return AABB(Vector3f(cx, cy, cz), Vector3f(ex, ey, ez));
}

bool IsDefault(const ReflectionProbeEntry& e) {
  return std::isinf(e.boxExtents.x) && std::isinf(e.boxExtents.y) && std::isinf(e.boxExtents.z) &&
         e.boxProjection == 0.0f;
}

TEST(ReflectionProbes, AnObjectBoxSelectsUpToTwoProbesAndTheirBlendWeight) {
  struct Case {
    const char* what;
    std::vector<ProbeSpec> probes;
    AABB object;
    int32_t usage;
    int first, second;  // probe index per entry, -1 for the default reflection
    float weight;       // NaN: not checked
  };
  const float any = std::nanf("");
  const Vector3f two(2, 2, 2);
  const Case cases[] = {
      {"no probes", {}, Box(0, 0, 0, 1, 1, 1), 1, -1, -1, any},
      {"no probe reaches", {{Vector3f(0, 0, 0), two, 1, false}}, Box(5, 0, 0, 1, 1, 1), 1, -1, -1, any},
      // The outer probe covers all of the object, the inner one 8 of its 64: the inner share is its coverage.
      {"nested", {{Vector3f(2, 0, 0), two, 1, false}, {Vector3f(0, 0, 0), Vector3f(20, 20, 20), 1, false}},
       Box(2, 0, 0, 2, 2, 2), 1, 1, 0, 1.0f - 8.0f / 64.0f},
      {"usage 2, half covered", {{Vector3f(0, 0, 0), two, 1, false}}, Box(1, 0, 0, 1, 1, 1), 2, 0, -1, 0.5f},
      {"usage 1, half covered", {{Vector3f(0, 0, 0), two, 1, false}}, Box(1, 0, 0, 1, 1, 1), 1, 0, -1, 1.0f},
      {"usage 3 takes the first alone",
       {{Vector3f(0, 0, 0), two, 1, false}, {Vector3f(2, 0, 0), two, 1, false}}, Box(1.2f, 0, 0, 1, 1, 1), 3, 1, 0,
       1.0f},
      // The more important probe leads although it covers less; its weight is its own coverage.
      {"importance", {{Vector3f(0, 0, 0), Vector3f(20, 20, 20), 1, false}, {Vector3f(0, 0, 0), two, 2, false}},
       Box(1, 0, 0, 1, 1, 1), 1, 1, 0, 0.5f},
      // Side by side: the larger overlap leads, weighted by its part of both overlaps.
      {"side by side", {{Vector3f(0, 0, 0), two, 1, false}, {Vector3f(2, 0, 0), two, 1, false}},
       Box(1.2f, 0, 0, 1, 1, 1), 1, 1, 0, 4.8f / 8.0f},
      // Equal overlaps: the nearer probe leads; it lies inside the other, so it keeps its own coverage.
      {"tie, first inside second",
       {{Vector3f(5, 0, 0), Vector3f(12, 20, 20), 1, false}, {Vector3f(0, 0, 0), two, 1, false}},
       Box(-0.5f, 0, 0, 1, 0.5f, 0.5f), 1, 1, 0, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReflectionProbeRegistry registry;
    std::vector<ReflectionProbe> probes(c.probes.size());
    for (size_t i = 0; i < probes.size(); ++i) {
      probes[i].boxOffset = c.probes[i].centre;
      probes[i].boxSize = c.probes[i].size;
      probes[i].importance = c.probes[i].importance;
      probes[i].boxProjection = c.probes[i].boxProjection;
    }
    for (ReflectionProbe& p : probes) registry.AddProbe(p);
    ReflectionProbeBlend blend;
    registry.GetBlendForObject(c.object, 0, c.usage, blend);
    const int expected[2] = {c.first, c.second};
    for (int e = 0; e < 2; ++e) {
      if (expected[e] < 0) {
        EXPECT_TRUE(IsDefault(blend.probes[e])) << "entry " << e;
      } else {
        EXPECT_EQ(blend.probes[e].boxCenter, c.probes[static_cast<size_t>(expected[e])].centre) << "entry " << e;
        EXPECT_FALSE(IsDefault(blend.probes[e])) << "entry " << e;
      }
    }
    if (!std::isnan(c.weight)) {
      EXPECT_NEAR(blend.weight, c.weight, 1e-5f);
    }
  }
}

TEST(ReflectionProbes, TheAnchorsProbeWinsAndAnAnchorWithoutOneMovesTheBox) {
  auto& near = *static_cast<Transform*>(ProduceObject(kClassIDTransform, 0, kMemBaseObject, CreationMode::Register));
  auto& far = *static_cast<Transform*>(ProduceObject(kClassIDTransform, 0, kMemBaseObject, CreationMode::Register));
  far.SetPosition(Vector3f(50, 0, 0));
  ReflectionProbeRegistry registry;
  ReflectionProbe atOrigin, atFar;
  atOrigin.boxSize = Vector3f(4, 4, 4);
  atFar.transform = &far;
  atFar.boxSize = Vector3f(4, 4, 4);
  atFar.importance = 0;
  registry.AddProbe(atOrigin);
  registry.AddProbe(atFar);
  ReflectionProbeBlend blend;
  // The object sits inside the origin probe, but its anchor carries the far one: that one alone, fully.
  registry.GetBlendForObject(Box(0, 0, 0, 1, 1, 1), far.GetInstanceID(), 2, blend);
  EXPECT_EQ(blend.probes[0].boxCenter, Vector3f(50, 0, 0));
  EXPECT_TRUE(IsDefault(blend.probes[1]));
  EXPECT_FLOAT_EQ(blend.weight, 1.0f);
  // An anchor without a probe re-centres the object box on it: an object far away reaches the origin probe.
  registry.GetBlendForObject(Box(-30, 0, 0, 1, 1, 1), near.GetInstanceID(), 1, blend);
  EXPECT_EQ(blend.probes[0].boxCenter, Vector3f(0, 0, 0));
  registry.GetBlendForObject(Box(-30, 0, 0, 1, 1, 1), 0, 1, blend);
  EXPECT_TRUE(IsDefault(blend.probes[0]));
  registry.RemoveProbe(atFar);
  EXPECT_EQ(atFar.arrayIndex, -1);
  EXPECT_EQ(registry.GetCubeBoxes().size(), 1u);
  DestroySingleObject(&near);
  DestroySingleObject(&far);
}

TEST(ReflectionProbes, BoxProjectionGrowsTheProbeBoxToHoldTheObject) {
  ReflectionProbeRegistry registry;
  ReflectionProbe probe;
  probe.boxSize = Vector3f(2, 2, 2);
  probe.boxProjection = true;
  registry.AddProbe(probe);
  ReflectionProbeBlend blend;
  registry.GetBlendForObject(Box(1.5f, 0, 0, 1, 0.5f, 0.5f), 0, 1, blend);
  const Vector3f lo = blend.probes[0].boxCenter - blend.probes[0].boxExtents;
  const Vector3f hi = blend.probes[0].boxCenter + blend.probes[0].boxExtents;
  EXPECT_EQ(lo, Vector3f(-1, -1, -1));
  EXPECT_EQ(hi, Vector3f(2.5f, 1, 1));
  EXPECT_EQ(blend.probes[0].boxProjection, 1.0f);
}

TEST(ReflectionProbes, AProbesTextureFollowsItsMode) {
  ReflectionProbe probe;
  probe.bakedTexture = 11;
  probe.customTexture = 12;
  probe.realtimeTexture = 13;
  probe.hasRealtimeTexture = true;  // but 13 resolves to no texture
  const struct {
    int32_t mode, texture;
  } cases[] = {{0, 11}, {2, 12}, {1, 0}};
  for (const auto& c : cases) {
    probe.mode = c.mode;
    EXPECT_EQ(probe.GetTexture(), c.texture) << c.mode;
  }
  LogCapture log;
  probe.mode = 3;
  EXPECT_EQ(probe.GetTexture(), 0);
  EXPECT_TRUE(log.Contains("Unknown probe mode: 3")) << log.All();
}

TEST(ReflectionProbes, ABlendBecomesTheTwoProbesShaderValues) {
  ReflectionProbeBlend blend{};
  blend.probes[0] = {Vector3f(1, 2, 3), Vector3f(1, 1, 1), 41, Vector4f(2, 1, 0, 0), Vector3f(7, 8, 9), 1.0f};
  blend.probes[1] = {Vector3f(0, 0, 0), Vector3f(2, 3, 4), 42, Vector4f(3, 1, 0, 0), Vector3f(4, 5, 6), 0.0f};
  blend.weight = 0.25f;
  ShaderPassContext state;
  SetReflectionProbeProperties(blend, state);
  const ShaderPropertySheet& sheet = *state.properties;
  auto vector = [&](const char* name) {
    const int32_t position = sheet.FindPropertyPosition(kShaderPropVector, GetPropertyNameID(name));
    EXPECT_GE(position, 0) << name;
    return position < 0 ? Vector4f(-9, -9, -9, -9) : sheet.GetVectorAt(position);
  };
  auto texture = [&](const char* name) {
    const int32_t offset = sheet.FindTexture(GetPropertyNameID(name));
    return offset < 0 ? -1 : sheet.GetTextureEntry(offset)->textureID;
  };
  EXPECT_EQ(texture("orvex_SpecCube0"), 41);
  EXPECT_EQ(texture("orvex_SpecCube1"), 42);
  EXPECT_EQ(vector("orvex_SpecCube0_HDR"), Vector4f(2, 1, 0, 0));
  EXPECT_EQ(vector("orvex_SpecCube0_BoxMin"), Vector4f(0, 1, 2, 0.25f));
  EXPECT_EQ(vector("orvex_SpecCube0_BoxMax"), Vector4f(2, 3, 4, 1));
  EXPECT_EQ(vector("orvex_SpecCube0_ProbePosition"), Vector4f(7, 8, 9, 1));
  EXPECT_EQ(vector("orvex_SpecCube1_HDR"), Vector4f(3, 1, 0, 0));
  EXPECT_EQ(vector("orvex_SpecCube1_BoxMin"), Vector4f(-2, -3, -4, 1));
  EXPECT_EQ(vector("orvex_SpecCube1_BoxMax"), Vector4f(2, 3, 4, 1));
  EXPECT_EQ(vector("orvex_SpecCube1_ProbePosition"), Vector4f(4, 5, 6, 0));
}

// The render settings as the active scene's: applying them makes the generated skybox cube (mode 0) or
// the custom cube (any other mode) the registry's default reflection at the settings' intensity; a
// custom cube of 0 falls back to the built-in default cube.
class DefaultReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsClassState = true;
    }
    InitializeBuiltinTextures();
    for (Cubemap*& cube : m_Cubes) {
      cube = static_cast<Cubemap*>(ProduceObject(kClassIDCubemap, 0, kMemTexture, CreationMode::Register));
      cube->Reset();
      ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, nullptr));
    }
  }
  void TearDown() override {
    GetRenderSettings().Reset();
    GetRenderSettings().ApplyRenderSettings();
    for (Cubemap* cube : m_Cubes) DestroySingleObject(cube);
    CleanupBuiltinTextures();
    if (m_OwnsClassState) CleanupRenderSettingsClass();
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }

  RecordingGfxDevice m_Device;
  Cubemap* m_Cubes[2] = {};
  bool m_OwnsClassState = false;
};

TEST_F(DefaultReflectionTest, TheRenderSettingsReflectionBecomesTheRegistrysDefault) {
  RenderSettings& settings = GetRenderSettings();
  settings.m_GeneratedSkyboxReflection.SetInstanceID(m_Cubes[0]->GetInstanceID());
  settings.m_CustomReflection.SetInstanceID(m_Cubes[1]->GetInstanceID());
  settings.m_ReflectionIntensity = 0.5f;
  const bool linear = texture_device::GetActiveColorSpace() == 1;
  struct Case {
    int32_t mode;
    bool customIsZero;
    int32_t expectedTexture;
  };
  const int32_t builtinCube = static_cast<int32_t>(GetDefaultTextureID(kTexDimCube));
  const Case cases[] = {
      {0, false, static_cast<int32_t>(m_Cubes[0]->GetTextureID())},
      {1, false, static_cast<int32_t>(m_Cubes[1]->GetTextureID())},
      {2, false, static_cast<int32_t>(m_Cubes[1]->GetTextureID())},
      {1, true, builtinCube},
      {0, true, static_cast<int32_t>(m_Cubes[0]->GetTextureID())},
  };
  ASSERT_NE(m_Cubes[0]->GetTextureID(), m_Cubes[1]->GetTextureID());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.customIsZero ? ", no custom cube" : ""));
    settings.m_DefaultReflectionMode = c.mode;
    settings.m_CustomReflection.SetInstanceID(c.customIsZero ? 0 : m_Cubes[1]->GetInstanceID());
    GetReflectionProbeRegistry().SetDefaultReflection(0, 1.0f);
    settings.ApplyRenderSettings();
    const ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
    EXPECT_EQ(registry.GetDefaultReflectionTexture(), c.expectedTexture);
    const Vector4f decode = GetTextureDecodeValuesScaled(0, linear, 0.5f);
    EXPECT_EQ(registry.GetDefaultDecodeValues(), decode);
    // Objects without a probe take the default blend, rebuilt from it.
    EXPECT_EQ(registry.GetDefaultBlend().probes[0].textureID, c.expectedTexture);
    EXPECT_EQ(registry.GetDefaultBlend().probes[0].hdr, decode);
  }
}

}  // namespace
