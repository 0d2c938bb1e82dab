// The per-object lightmap bindings: which keyword of each group an object's indices and the lightmaps
// mode select, which texture IDs are bound (the fallback pair past the list), the dimension error of a
// cube map given to a 2D property, and when an object takes probe lighting.
#include "Runtime/RenderPipeline/LightmapBindings.h"

#include <gtest/gtest.h>

#include "Foundation/LogCapture.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

// Returns -1 when the property is absent, which keeps "not bound" apart from a bound ID of 0, a
// value the last lightmap case expects.
int32_t BoundTexture(const ShaderPassContext& state, const char* name) {
  const int32_t offset = state.properties->FindTexture(GetPropertyNameID(name));
  return offset < 0 ? -1 : state.properties->GetTextureEntry(offset)->textureID;
}

// One settings object serves all rows. Only the mode and the flag change between them, while the
// lists and fallback IDs set up here stay fixed.
TEST(LightmapBindings, IndicesAndModeSelectOneKeywordPerGroupAndTheTexturesToBind) {
  LightmapSettings settings(kMemBaseObject, CreationMode::Register);
  dynamic_array<LightmapData> two;
  // Two entries make 0 and 1 valid static indices and 2 the first index past the list.
  two.resize_initialized(2);
  settings.AppendLightmaps(1, two);  // unresolved textures: the black texture's ID
  // The fallback and atlas IDs are distinct numbers, so a bound ID tells which source it came
  // from.
  settings.m_FallbackPair[0] = 71;
  settings.m_FallbackPair[1] = 72;
  const LightmapSettings::TextureTriple atlas = {{81, 82, 83}};
  settings.SetDynamicLightmapTextures(&atlas, 1);
  // The expected ID is asked of the settings instead of being written as a number. Entry 0 answers
  // for entry 1 too, as both are left at their defaults.
  int32_t blackColour = 0, blackIndirect = 0;
  settings.GetLightmapTextureIDs(0, blackColour, blackIndirect);
  struct Case {
    // 0xFFFF and 0xFFFE both mean no static lightmap. 65533 (0xFFFD) is still an ordinary index,
    // so it counts as lightmapped and gets the fallback pair.
    uint16_t s, d;
    int32_t mode, giFlag;
    int statik, directional, dynamic;
    int32_t lightmap, dynamicLightmap, normal;  // bound IDs, -1 for none bound
  };
  const int off = kShaderKeywordLightmapOff, on = kShaderKeywordLightmapOn;
  const int dirOff = kShaderKeywordDirLightmapOff, combined = kShaderKeywordDirLightmapCombined,
            separate = kShaderKeywordDirLightmapSeparate;
  const int dynOff = kShaderKeywordDynamicLightmapOff, dynOn = kShaderKeywordDynamicLightmapOn;
  // The directional keyword needs a lightmap of either kind: the first two rows have modes 1 and 2
  // but no valid index, so it stays off. With dynamic index 0, mode 2 binds 81 and the normal
  // texture 83, while mode 1 binds 81 alone.
  const Case cases[] = {
      {0xFFFE, 0xFFFF, 1, 1, off, dirOff, dynOff, -1, -1, -1},
      {0xFFFF, 0xFFFF, 2, 1, off, dirOff, dynOff, -1, -1, -1},
      {0, 0xFFFF, 1, 1, on, combined, dynOff, blackColour, -1, -1},
      {1, 0xFFFF, 2, 1, on, separate, dynOff, blackColour, -1, -1},
      {1, 0xFFFF, 2, 2, on, dirOff, dynOff, blackColour, -1, -1},  // the second mode value 2: no directional
      {0, 0xFFFF, 0, 1, on, dirOff, dynOff, blackColour, -1, -1},
      {2, 0xFFFF, 1, 1, on, combined, dynOff, 71, -1, -1},         // past the list: the fallback pair
      {65533, 0xFFFF, 1, 1, on, combined, dynOff, 71, -1, -1},
      {0xFFFE, 0, 2, 1, off, separate, dynOn, -1, 81, 83},
      {0xFFFE, 0, 1, 1, off, combined, dynOn, -1, 81, -1},
      {0xFFFE, 5, 2, 1, off, separate, dynOn, -1, 0, 0},           // past the atlases: the fallback triple
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.d << " mode " << c.mode << " flag " << c.giFlag);
    settings.m_LightmapsMode = c.mode;
    settings.m_GIModeFlag = c.giFlag;
    ShaderPassContext state;
    // The context is new in each iteration, so stale keywords have to be planted. Without them, a
    // call that enabled the right keyword but never disabled its opposite would still pass.
    state.keywords.Enable(on);  // left by the previous object
    state.keywords.Enable(dynOn);
    ApplyObjectLightmaps(&settings, c.s, c.d, state);
    // Each loop walks a whole keyword group, so a second keyword left enabled fails as surely as a
    // missing one.
    for (int k : {off, on}) EXPECT_EQ(state.keywords.IsEnabled(k), k == c.statik) << k;
    for (int k : {dirOff, combined, separate}) EXPECT_EQ(state.keywords.IsEnabled(k), k == c.directional) << k;
    for (int k : {dynOff, dynOn}) EXPECT_EQ(state.keywords.IsEnabled(k), k == c.dynamic) << k;
    EXPECT_EQ(BoundTexture(state, "orvex_Lightmap"), c.lightmap);
    // The indirect texture is compared just for the fallback pair, where 72 must accompany 71.
    if (c.lightmap == 71) {
      EXPECT_EQ(BoundTexture(state, "orvex_LightmapInd"), 72);
    }
    EXPECT_EQ(BoundTexture(state, "orvex_DynamicLightmap"), c.dynamicLightmap);
    EXPECT_EQ(BoundTexture(state, "orvex_DynamicNormal"), c.normal);
  }
}

TEST(LightmapBindings, ACubeMapGivenToA2DPropertyIsStoredAndReported) {
  const int32_t name = GetPropertyNameID("orvex_Lightmap");
  // The entry starts with ID 0 and a 2D dimension, so finding 17 afterwards proves the mismatched
  // texture was stored despite the error.
  TexturePropertyEntry entry{0, 0, kTexDim2D, -1, -1, -1, -1};
  LogCapture log;
  AssignTexturePropertyValue(entry, 17, kTexDimCube, name);
  EXPECT_EQ(entry.textureID, 17);
  EXPECT_TRUE(log.Contains("Error assigning cubemap texture to 2D texture property 'orvex_Lightmap': Dimensions must match"))
      << log.All();
}

// One renderer is reused, so usage and both indices are set again for each case. Usage 1 follows
// bit3, usage 2 follows bit4, and usage 0 gives false even with both bits set.
TEST(LightmapBindings, OnlyObjectsWithoutLightmapsTakeProbeLighting) {
  MeshRenderer& renderer = *static_cast<MeshRenderer*>(
      ProduceObject(kClassIDMeshRenderer, 0, kMemBaseObject, CreationMode::Register));
  struct Case {
    int32_t usage;
    uint16_t s, d;
    bool bit3, bit4, uses;
  };
  // The two lightmapped rows set both bits, which leaves the valid index as the reason for the
  // false result.
  const Case cases[] = {
      {1, 0xFFFF, 0xFFFF, true, false, true},  {1, 0xFFFE, 0xFFFF, true, false, true},
      {1, 0, 0xFFFF, true, true, false},       // a static lightmap
      {1, 0xFFFF, 3, true, true, false},       // a realtime lightmap
      {1, 0xFFFF, 0xFFFF, false, true, false}, {2, 0xFFFF, 0xFFFF, false, true, true},
      {2, 0xFFFF, 0xFFFF, true, false, false}, {0, 0xFFFF, 0xFFFF, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usage << " " << c.s << " " << c.d << " " << c.bit3 << c.bit4);
    renderer.SetLightProbeUsage(c.usage);
    renderer.SetLightmapIndex(c.s);
    renderer.SetLightmapIndexDynamic(c.d);
    EXPECT_EQ(UsesLightProbes(renderer, c.bit3, c.bit4), c.uses);
  }
  DestroySingleObject(&renderer);
}

// Usage 2 reads the renderer's stored probe, usage 1 blends at the position from the renderer's cell
// (kept as the next hint); both through the active scene's settings, scaled realtime included.
TEST(LightmapBindings, ARenderersProbeLightingComesFromItsProbeOrItsCell) {
  auto& probes = *static_cast<LightProbes*>(ProduceObject(kClassIDLightProbes, 0, kMemBaseObject, CreationMode::Register));
  // The probes sit at the origin and one unit along each axis, with all coefficients equal to x +
  // 2y + 4z: 0, 1, 2 and 4. A linear blend must reproduce that formula at any point inside the
  // cell.
  for (const Vector3f& p : {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)}) {
    probes.m_Data.m_Positions.push_back(p);
    StoredProbeCoefficients c;
    for (float& v : c.value.sh) v = p.x + 2 * p.y + 4 * p.z;
    probes.m_BakedCoefficients.push_back(c);
  }
  // The ones on the matrix diagonal (elements 0, 4 and 8) turn a position directly into the
  // weights of the first three indices. The last index, the probe at the origin, takes what
  // remains of 1.
  Tetrahedron cell;
  cell.indices[0] = 1;
  cell.indices[1] = 2;
  cell.indices[2] = 3;
  cell.indices[3] = 0;
  for (int i = 0; i < 3; ++i) cell.matrix.m[i * 3 + i] = 1.0f;
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
  LightmapSettings& settings = *static_cast<LightmapSettings*>(
      ProduceObject(kClassIDLightmapSettings, 0, kMemBaseObject, CreationMode::Register));
  settings.m_LightProbes.SetInstanceID(probes.GetInstanceID());
  MeshRenderer& renderer = *static_cast<MeshRenderer*>(
      ProduceObject(kClassIDMeshRenderer, 0, kMemBaseObject, CreationMode::Register));
  SphericalHarmonicsL2 out;
  renderer.SetLightProbeUsage(1);
  // Must come before the settings are put in the manager slot, since it checks that usage 1 fails
  // without them.
  EXPECT_FALSE(GetRendererProbeSH(renderer, Vector3f(0.25f, 0.25f, 0.25f), out)) << "no settings in slot 25";
  SetManagerInContext(kManagerSlotLightmapSettings, &settings);
  EXPECT_TRUE(settings.HasLightProbes());
  EXPECT_TRUE(settings.HasLightProbeTetrahedra());
  // Starts with no cell hint. At (0.25, 0.25, 0.25) all four weights are 0.25, so the blend is
  // 0.25 * (0 + 1 + 2 + 4) = 1.75, and the index of the sole cell, 0, is written back to the
  // renderer.
  renderer.LightProbeIndex() = -1;
  ASSERT_TRUE(GetRendererProbeSH(renderer, Vector3f(0.25f, 0.25f, 0.25f), out));
  EXPECT_FLOAT_EQ(out.sh[0], 0.25f * (1 + 2 + 4));
  EXPECT_EQ(renderer.GetLightProbeIndex(), 0);
  renderer.SetLightProbeUsage(2);
  // Under usage 2 the same field names a probe instead of a cell. Probe 3 holds 4, whereas
  // blending at the origin passed below would give 0, so the result shows that the position is
  // ignored. Element 26 is the last of the 27 coefficients.
  renderer.LightProbeIndex() = 3;
  ASSERT_TRUE(GetRendererProbeSH(renderer, Vector3f(0, 0, 0), out));
  EXPECT_FLOAT_EQ(out.sh[26], 4.0f);
  // Settings and index are still in place, so the usage value alone turns probe lighting off.
  renderer.SetLightProbeUsage(0);
  EXPECT_FALSE(GetRendererProbeSH(renderer, Vector3f(0, 0, 0), out));
  // The slot is emptied before the settings are destroyed, so the context is not left pointing at
  // a dead object. The probes go last, after the settings that refer to them.
  SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
  DestroySingleObject(&renderer);
  DestroySingleObject(&settings);
  DestroySingleObject(&probes);
}

}  // namespace
