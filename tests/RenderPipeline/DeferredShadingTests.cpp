// The deferred path's rules apart from drawing: which layers get light-culling stencil bits, the mask a
// light reads and the stencil code an object writes, the draws of a light by its lightmap state, the sort
// of the opaque items, and the lighting material's pass count.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>

#include "Foundation/LogCapture.h"
#include "RenderPipelineTestSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/RenderPipeline/DeferredShading.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace {

// Both later checks reuse the one table built here, so the bits asserted first are those from
// which the expected masks and codes are worked out.
TEST(DeferredStencil, TheFirstFourExcludedLayersGetBitsThreeToZero) {
  LayerStencilTable table;
  // Six excluded layers: 2, 5, 6, 9, 20 and 31.
  const uint32_t excluded = (1u << 2) | (1u << 5) | (1u << 6) | (1u << 9) | (1u << 20) | (1u << 31);
  BuildLayerStencilTable(table, excluded);
  EXPECT_EQ(table.excludedCount, 6);
  // Bits go out from the lowest excluded layer upward: 2 takes bit 3, 5 bit 2, 6 bit 1 and 9 bit
  // 0. Layers 20 and 31 still count in excludedCount but read -1, just like layers 0 and 7, which
  // are not excluded.
  const int32_t expected[][2] = {{2, 3}, {5, 2}, {6, 1}, {9, 0}, {20, -1}, {31, -1}, {0, -1}, {7, -1}};
  for (const auto& [layer, bit] : expected) EXPECT_EQ(table.bitOfLayer[layer], bit) << "layer " << layer;

  struct MaskCase {
    uint32_t cullingMask;
    uint32_t expected;
  };
  // A light's mask collects the bits of the layers missing from its culling mask. Leaving out
  // layer 2 gives 1 << 3 = 8, leaving out 5 and 9 gives 4 + 1 = 5, and a mask of 0 leaves out all
  // four layers with bits: 8 + 4 + 2 + 1 = 15.
  const MaskCase masks[] = {
      {0xFFFFFFFFu, 0},  // every layer lit: no bits
      {~(1u << 2), 8},
      {~((1u << 5) | (1u << 9)), 4 | 1},
      {~(1u << 20), 0},  // a layer past the fourth has no bit: the light lights it anyway
      {0, 15},
  };
  for (const MaskCase& m : masks) EXPECT_EQ(GetLightStencilLayerMask(m.cullingMask, table), m.expected) << std::hex << m.cullingMask;

  LayerStencilTable none;
  BuildLayerStencilTable(none, 0);
  EXPECT_EQ(none.excludedCount, 0);
  // The empty value must be -1 and not 0, because 0 is a real bit number (layer 9 has it above).
  for (int layer = 0; layer < 32; ++layer) EXPECT_EQ(none.bitOfLayer[layer], -1);

  struct CodeCase {
    bool baked;
    bool beyond;
    int32_t layer;
    uint32_t extra;
    uint32_t expected;
  };
  // 128 is in each code; 64 is added when the object is not baked, 32 when it is beyond, then the
  // layer's bit. Baked, beyond and on layer 5 gives 128 + 32 + (1 << 2) = 164. Layer 20 has no bit
  // and adds nothing. In the last row 0x100 is cut off while 16 stays: 128 + 16 + 8 = 152.
  const CodeCase codes[] = {
      {false, false, 0, 0, 128 | 64},       {true, false, 0, 0, 128},
      {false, true, 0, 0, 128 | 64 | 32},   {true, true, 5, 0, 128 | 32 | 4},
      {false, false, 9, 0, 128 | 64 | 1},   {true, false, 20, 0, 128},
      {true, false, 2, 0x100 | 16, 128 | 16 | 8},  // the device's extra bits, kept to 8 bits
  };
  for (const CodeCase& c : codes)
    EXPECT_EQ(DeferredStencilCode(c.baked, c.beyond, c.layer, table, c.extra), c.expected)
        << c.baked << c.beyond << " layer " << c.layer;
}

TEST(DeferredLights, DrawsAndReferencesFollowTheLightmapState) {
  struct Case {
    int32_t state;
    int32_t count;
    int32_t first;
    int32_t second;
  };
  // State 0 draws once with reference base 0, state 1 once with base 64, and state 2 needs both,
  // 64 first and then 0.
  const Case cases[] = {{0, 1, 0, 0}, {1, 1, 64, 0}, {2, 2, 64, 0}};
  for (const Case& c : cases) {
    const DeferredLightDraws draws = GetDeferredLightDraws(c.state);
    EXPECT_EQ(draws.count, c.count) << c.state;
    EXPECT_EQ(draws.base[0], c.first) << c.state;
    // With a single draw the second base has no meaning, so it is not compared.
    if (c.count == 2) {
      EXPECT_EQ(draws.base[1], c.second) << c.state;
    }
  }
}

// Each case starts from two equal items and changes just the fields it is about, so the named key
// alone decides, or shows that it outranks a later one.
TEST(DeferredSort, ItemsSortByKeyQueueDistanceBandLightmapBatchAndMaterial) {
  render_pipeline_test::ShaderScope shaders;
  Orvex::Material* m1 = shaders.NewMaterial(-1);
  Orvex::Material* m2 = shaders.NewMaterial(-1);
  // m1 has the smaller instance ID.
  if (m2->GetInstanceID() < m1->GetInstanceID()) std::swap(m1, m2);
  // Value initialization zeroes the keys that are not set here, which keeps them equal in both
  // items.
  DrawItem base{};
  base.material = m1;
  base.sortDistance = 4.0f;
  struct Case {
    const char* what;
    void (*change)(DrawItem& a, DrawItem& b);
    bool aFirst;
  };
  // In the two band cases a has the larger lightmapIndices, 3 against 0. It therefore loses when
  // the bands tie and still wins when its band is lower, which proves that the band is compared
  // first.
  const Case cases[] = {
      {"smaller layer key", [](DrawItem& a, DrawItem& b) { a.layerAndOrderKey = 1; b.layerAndOrderKey = 2; }, true},
      {"smaller queue", [](DrawItem& a, DrawItem& b) { a.queue = 2000; b.queue = 1000; }, false},
      // 4 and 7 share the exponent band; 4 and 9 do not.
      {"same band: lightmaps decide", [](DrawItem& a, DrawItem& b) { b.sortDistance = 7; a.lightmapIndices = 3; }, false},
      {"lower band first", [](DrawItem& a, DrawItem& b) { b.sortDistance = 9; a.lightmapIndices = 3; }, true},
      {"larger batch key first", [](DrawItem& a, DrawItem& b) { a.staticBatchKey = 1; b.staticBatchKey = 2; }, false},
      {"same material: farther first", [](DrawItem& a, DrawItem& b) { a.sortDistance = 5; b.sortDistance = 6; }, false},
  };
  for (const Case& c : cases) {
    DrawItem a = base, b = base;
    c.change(a, b);
    EXPECT_EQ(CompareDrawItemsDeferred(a, b, true), c.aFirst) << c.what;
    // Swapping the arguments must flip the answer. That holds because no case leaves the two items
    // equal; equal items would give false both ways in a strict ordering.
    EXPECT_EQ(CompareDrawItemsDeferred(b, a, true), !c.aFirst) << c.what;
  }
  // Materials differ: the smaller ID goes first, whatever the distances within the band.
  DrawItem a = base, b = base;
  // Item a is also the farther one, 5 against 4 in the same band, so the farther-first rule would
  // favour it. It must lose on its larger material ID before distance is looked at.
  a.material = m2;
  a.sortDistance = 5.0f;
  EXPECT_FALSE(CompareDrawItemsDeferred(a, b, true));
  EXPECT_TRUE(CompareDrawItemsDeferred(b, a, true));
  EXPECT_TRUE(CompareDrawItemsDeferred(b, a, false));
}

TEST(DeferredMaterial, TheLightingShaderNeedsTwoPasses) {
  render_pipeline_test::ShaderScope shaders;
  auto graphics = std::make_unique<GraphicsSettings>(kMemBaseObject, CreationMode::Register);
  graphics->Reset();
  // The slot is put back at the end, since graphics belongs to this test and the context would
  // otherwise keep a dangling pointer.
  Object* saved = ManagerPtrByIndex(kManagerSlotGraphicsSettings);
  SetManagerInContext(kManagerSlotGraphicsSettings, graphics.get());
  {
    LogCapture log;
    EXPECT_EQ(GetDeferredLightingMaterial(), nullptr);  // no shader set
    Shader* one = shaders.NewShader("Shader \"Test/OnePass\" { SubShader { " +
                                    render_pipeline_test::ShaderScope::PassText("Always") + " } }");
    graphics->m_Deferred.m_Shader = ShaderRef(one->GetInstanceID());
    EXPECT_EQ(GetDeferredLightingMaterial(), nullptr);
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 2 passes.")) << log.All();
    const std::string pass = render_pipeline_test::ShaderScope::PassText("Always");
    Shader* two = shaders.NewShader("Shader \"Test/TwoPasses\" { SubShader { " + pass + pass + " } }");
    // Changing the setting after a rejected shader must take effect at the next call; the earlier
    // failure must not stick.
    graphics->m_Deferred.m_Shader = ShaderRef(two->GetInstanceID());
    Orvex::Material* material = GetDeferredLightingMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), two);
    // Kept while the setting stays.
    EXPECT_EQ(GetDeferredLightingMaterial(), material);
  }
  // The lighting material lives on between calls, so it is cleaned up here, while the shader it
  // uses and the settings still exist.
  CleanupDeferredMaterials();
  SetManagerInContext(kManagerSlotGraphicsSettings, saved);
}

}  // namespace
