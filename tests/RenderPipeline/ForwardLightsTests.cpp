// Per-object lights: the lists of lights that reach each visible node (importance, lightmap state,
// stable ties, offsets), the choice of main, pixel, vertex and spherical-harmonics lights with the fades
// of the last ones, the vertex-lit values, and a frame on the recording device that draws one scissored
// additive pass per additional pixel light.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

// Hand-made active lights: each record owns its light data.
class LightSetBuilder {
 public:
  // Clearing the set gives up the reference that each record took in Add.
  ~LightSetBuilder() { set.Clear(); }
  // The returned record lives in a growing list, so change it before the next Add, which may move
  // it.
  CulledLight& Add(int32_t type, int32_t renderMode = kLightRenderAuto, const Vector3f& position = Vector3f(0, 0, 0)) {
    SharedLightData* data = NewObjectWithLabel<SharedLightData>(kMemDefault, __FILE__, __LINE__, kMemDefault);
    data->m_Type = type;
    data->m_RenderMode = renderMode;
    data->m_LocalToWorld.SetTranslate(position);
    // Precalc runs once type, mode and transform are in place, and before the brightness is read
    // from the same data.
    data->Precalc();
    CulledLight& record = set.lights.emplace_back();
    record.light = data;  // the builder's one reference
    // No culling step fills these records, so the values it would supply are copied from the light
    // data by hand.
    record.type = type;
    record.renderMode = renderMode;
    record.cullingMask = 0xFFFFFFFFu;
    record.position = position;
    record.range = data->m_Range;
    record.brightness = LightBrightness(*data);
    record.visible = true;
    // Only directional lights are counted here. A test that needs hasMainLight or
    // visiblePointCount must set it itself.
    if (type == kLightDirectional) ++set.directionalCount;
    return record;
  }
  CulledLightSet set;
};

// With all coefficients at zero, any nonzero SH value in a result must have come from a light.
const SphericalHarmonicsL2 kNoAmbient = [] {
  SphericalHarmonicsL2 sh;
  sh.Clear();
  return sh;
}();

struct Chosen {
  // Points into the buffer given to Choose, so that buffer must outlive it and must not grow while
  // it is in use.
  const ObjectLightSet* block;
  std::vector<int> pixel, vertex;  // indices into the set
};

// Runs the light choice on a hand-written list and turns the resulting pointers back into indices.
// Entry i of importances belongs to light i, and the list is passed on as given, without sorting.
Chosen Choose(dynamic_array<uint8_t>& buffer, const LightSetBuilder& lights, const std::vector<float>& importances,
              uint32_t flags, int32_t limit) {
  std::vector<ObjectLightEntry> list;
  for (size_t i = 0; i < importances.size(); ++i) list.push_back({static_cast<int32_t>(i), importances[i]});
  const size_t offset = SetupForwardLights(buffer, list.data(), static_cast<int32_t>(list.size()), lights.set,
                                           ObjectLightInput{}, flags, limit, kNoAmbient);
  Chosen chosen;
  chosen.block = &ObjectLightSetAt(buffer, offset);
  // Subtracting the start of the array gives the index, which works only because the block points
  // at the set's own records.
  auto indexOf = [&](const CulledLight* light) { return static_cast<int>(light - lights.set.lights.data()); };
  // Lights() holds the pixel lights first and the vertex lights right behind them, so vertex light
  // k is at pixelLightCount + k.
  for (int32_t k = 0; k < chosen.block->pixelLightCount; ++k) chosen.pixel.push_back(indexOf(chosen.block->Lights()[k]));
  for (int32_t k = 0; k < chosen.block->vertexLightCount; ++k)
    chosen.vertex.push_back(indexOf(chosen.block->Lights()[chosen.block->pixelLightCount + k]));
  return chosen;
}

using Indices = std::vector<int>;

TEST(ForwardLightChoice, SixEqualPointLightsWithTwoPixelLights) {
  LightSetBuilder lights;
  for (int i = 0; i < 6; ++i) lights.Add(kLightPoint);
  dynamic_array<uint8_t> buffer(kMemTempAlloc);
  const Chosen c = Choose(buffer, lights, {1, 1, 1, 1, 1, 1}, 0, 2);
  EXPECT_EQ(c.pixel, (Indices{0, 1}));
  // Light 1 fades out of the pixel lights (equal importances: fade 0) and into the vertex lights first;
  // light 5 then drops out.
  EXPECT_EQ(c.vertex, (Indices{1, 2, 3, 4}));
  // The fade is (last - next) / (previous - next + 0.001), as spelled out in the edge cases below.
  // With equal importances that is 0 / 0.001 = 0; the small term prevents a division by zero.
  EXPECT_FLOAT_EQ(c.block->lastPixelLightFade, 0.0f);
  EXPECT_EQ(c.block->mainLight, nullptr);
}

TEST(ForwardLightChoice, EdgeCasesOfTheLightChoice) {
  struct Case {
    const char* name;
    // types, modes and importances run in parallel, with one entry per light.
    std::vector<int32_t> types, modes;
    std::vector<float> importances;
    uint32_t flags;
    // The limit does not bind important lights: with a limit of 0 the first case still lights
    // light 1 per pixel.
    int32_t limit;
    int mainLight;  // -1: none
    // A light can be in both lists. When the last pixel light has a fade below 1, it is repeated
    // as the first vertex light.
    Indices pixel, vertex;
    // Four lights of 4, 3, 2 and 1 with two pixel lights give (3 - 2) / (4 - 2 + 0.001), about
    // 0.5. For 1001, 1 and 0.5 the same formula would give about 0.0005 and nearly switch light 1
    // off, so a gap that large leaves the fade at 1.
    float lastPixelFade;
    // Whether a light was added to the SH, which among these cases happens only to the second
    // directional light.
    bool shTouched;
  };
  const int32_t P = kLightPoint, D = kLightDirectional, A = kLightRenderAuto, I = kLightRenderImportant;
  const Case cases[] = {
      {"no pixel lights: autos go per vertex, important ones stay per pixel", {P, P, P}, {A, I, A}, {3, 1002, 1},
       0, 0, -1, {1}, {0, 2}, 1.0f, false},
      {"a second automatic directional light beyond the limit goes to SH", {D, D, P}, {A, A, A}, {5, 4, 1}, 0, 0, 0,
       {}, {2}, 1.0f, true},
      {"gaps of 1000 or more leave the fade at 1", {P, P, P}, {I, A, A}, {1001, 1, 0.5f}, 0, 2, -1, {0, 1}, {2}, 1.0f,
       false},
      {"a fade between the neighbours' importances", {P, P, P, P}, {A, A, A, A}, {4, 3, 2, 1}, 0, 2, -1, {0, 1},
       {1, 2, 3}, (3.0f - 2.0f) / (4.0f - 2.0f + 0.001f), false},
      {"lightmapped objects drop what is not a pixel light", {P, P, P}, {A, A, A}, {3, 2, 1}, kObjectLightmapped, 1,
       -1, {0}, {}, 1.0f, false},
      {"a subshader without forward lighting has no pixel lights", {P, P}, {I, A}, {1002, 1}, kObjectNoForwardLighting,
       4, -1, {}, {0, 1}, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightSetBuilder lights;
    for (size_t i = 0; i < c.types.size(); ++i) lights.Add(c.types[i], c.modes[i]);
    // The main light has to be record 0, so the flag is set only when the first light is
    // directional.
    lights.set.hasMainLight = !c.types.empty() && c.types[0] == kLightDirectional;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    const Chosen chosen = Choose(buffer, lights, c.importances, c.flags, c.limit);
    // The block stores a pointer to the set's record, so addresses are compared and not values.
    const CulledLight* expectedMain = c.mainLight >= 0 ? &lights.set.lights[static_cast<size_t>(c.mainLight)] : nullptr;
    EXPECT_EQ(chosen.block->mainLight, expectedMain);
    EXPECT_EQ(chosen.pixel, c.pixel);
    EXPECT_EQ(chosen.vertex, c.vertex);
    EXPECT_FLOAT_EQ(chosen.block->lastPixelLightFade, c.lastPixelFade);
    bool touched = false;
    for (float v : chosen.block->sh.sh) touched |= v != 0.0f;
    EXPECT_EQ(touched, c.shTouched);
  }
}

TEST(ForwardLightChoice, AnObjectTakingProbeSHGetsItsProbeInsteadOfTheAmbient) {
  SphericalHarmonicsL2 ambient, probe;
  ambient.Clear();
  probe.Clear();
  // 27 is nine coefficients for each of three channels. The ambient is flat and the probe's values
  // all differ, so a mix-up of the two sources or of the coefficients' order shows.
  for (int k = 0; k < 27; ++k) {
    ambient.sh[k] = 0.5f;
    probe.sh[k] = static_cast<float>(k + 1);
  }
  struct Case {
    const char* name;
    // When probeEvaluated is false the object still takes probe SH but has a null probe. It must
    // then get zero and not fall back to the ambient.
    bool usesProbeSH, probeEvaluated;
    uint32_t flags;
    float coefficient0;  // of the red channel
  };
  const Case cases[] = {
      {"no probe SH: the ambient", false, true, 0, 0.5f},
      {"probe SH: the probe's alone", true, true, 0, 1.0f},
      {"probe SH that cannot be evaluated: zero", true, false, 0, 0.0f},
      {"vertex lit: zero", true, true, kObjectVertexLit, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightSetBuilder lights;
    ObjectLightInput object;
    object.usesProbeSH = c.usesProbeSH;
    object.probeSH = c.probeEvaluated ? &probe : nullptr;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // With an empty list no light adds to the SH, so the block shows the starting value alone.
    const size_t offset = SetupForwardLights(buffer, nullptr, 0, lights.set, object, c.flags, 4, ambient);
    const ObjectLightSet& block = ObjectLightSetAt(buffer, offset);
    for (int k = 0; k < 27; ++k) {
      // 1 is the probe's first coefficient and here means that the whole probe is expected. The
      // other values, 0.5 and 0, are expected in all 27 places.
      const float expected = c.coefficient0 == 1.0f ? probe.sh[k] : c.coefficient0;
      EXPECT_EQ(block.sh.sh[k], expected) << k;
    }
  }
  // A directional light beyond the pixel lights adds to the probe's SH.
  LightSetBuilder lights;
  lights.Add(kLightDirectional);
  // With a limit of 0 the first directional light becomes the main light and this one goes into
  // the SH.
  lights.Add(kLightDirectional);
  lights.set.hasMainLight = true;
  ObjectLightInput object;
  object.usesProbeSH = true;
  dynamic_array<uint8_t> buffer(kMemTempAlloc);
  const std::vector<ObjectLightEntry> list = {{0, 5.0f}, {1, 4.0f}};
  // The probe is still null in this run, so the SH starts from zero and the block holds the
  // light's share alone.
  const size_t alone = SetupForwardLights(buffer, list.data(), 2, lights.set, object, 0, 0, ambient);
  object.probeSH = &probe;
  const size_t withProbe = SetupForwardLights(buffer, list.data(), 2, lights.set, object, 0, 0, ambient);
  // Both blocks are in one buffer, which may move when the second is added. References are
  // therefore taken from the offsets only after both setups.
  const SphericalHarmonicsL2& light = ObjectLightSetAt(buffer, alone).sh;
  bool lit = false;
  for (float v : light.sh) lit |= v != 0.0f;
  EXPECT_TRUE(lit) << "the second directional light should reach the SH";
  for (int k = 0; k < 27; ++k) EXPECT_FLOAT_EQ(ObjectLightSetAt(buffer, withProbe).sh.sh[k], probe.sh[k] + light.sh[k]) << k;
}

TEST(ForwardLightChoice, ADirectionalLightWithACookieIsNeverTheMainLight) {
  LightSetBuilder lights;
  lights.Add(kLightDirectional).hasCookie = true;
  dynamic_array<uint8_t> buffer(kMemTempAlloc);
  const Chosen c = Choose(buffer, lights, {1}, 0, 4);
  EXPECT_EQ(c.block->mainLight, nullptr);
  // The light is still drawn per pixel, now as an ordinary entry of the pixel list, where a main
  // light does not appear.
  EXPECT_EQ(c.pixel, (Indices{0}));
}

TEST(ForwardLightChoice, VertexLitModeTakesEightLightsInListOrder) {
  LightSetBuilder lights;
  std::vector<float> importances;
  for (int i = 0; i < 10; ++i) {
    // Point and spot lights alternate, so the eight that are taken include spots (1, 3, 5 and 7),
    // which the keyword check below relies on.
    lights.Add(i % 2 == 0 ? kLightPoint : kLightSpot);
    importances.push_back(10.0f - static_cast<float>(i));
  }
  dynamic_array<uint8_t> buffer(kMemTempAlloc);
  // The limit of 4 has no effect in this mode: there are no pixel lights, and the last two of the
  // ten lights are dropped.
  const Chosen c = Choose(buffer, lights, importances, kObjectVertexLit, 4);
  EXPECT_EQ(c.vertex, (Indices{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(c.pixel.empty());
  NullGfxDevice device;
  ShaderPassContext state;
  SetupVertexLitLights(device, c.block->vertexLightCount, c.block->Lights(), state);
  // The first component is the number of vertex lights.
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[32], Vector4f(8, 0, 1, 0));
  EXPECT_TRUE(state.keywords.IsEnabled(0));  // a spot light is among them
  // Setting up zero lights must undo the previous setup: the count returns to 0 and the spot
  // keyword goes off, or the next object would be lit with stale lights.
  SetupVertexLightsFromData(device, 0, nullptr, state);
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[32], Vector4f(0, 0, 1, 0));
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[8], Vector4f(0, 0, 1, 0));
  EXPECT_FALSE(state.keywords.IsEnabled(0));
}

// The lists of lights per visible node.

VisibleNode NodeAt(const Vector3f& center, BaseRenderer* renderer) {
  VisibleNode node{};
  node.transform.worldMatrix.SetTranslate(center);
  // The world box has to agree with the matrix: it is the local box moved to center, with the same
  // extents.
  node.transform.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
  node.transform.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
  node.renderer = renderer;
  return node;
}

TEST(ObjectLightLists, ImportanceShadowsBiasAndBakedStates) {
  LightSetBuilder lights;
  CulledLight& sun = lights.Add(kLightDirectional);
  CulledLight& shadowed = lights.Add(kLightDirectional);
  // Apart from its shadows this light equals the first one, so only the shadows can put it ahead
  // in the list.
  shadowed.light->m_Shadows.m_Type = 1;
  lights.Add(kLightPoint, kLightRenderNotImportant, Vector3f(1, 0, 0));
  CulledLight& bakedAndRealtime = lights.Add(kLightPoint, kLightRenderAuto, Vector3f(0, 1, 0));
  // State 1 marks a light that is baked and still realtime: it counts for an ordinary object and
  // is left out for a lightmapped one.
  bakedAndRealtime.lightmapState = 1;
  lights.Add(kLightPoint, kLightRenderAuto, Vector3f(0, 50, 0));  // out of reach
  // Add does not count point lights, so all three are entered here, the one out of reach included.
  lights.set.visiblePointCount = 3;
  (void)sun;
  camera_test::TestRenderer renderer(kMemBaseObject, CreationMode::Register);
  const VisibleNode node = NodeAt(Vector3f(0, 0, 0), &renderer);
  dynamic_array<ObjectLightEntry> list(kMemTempAlloc);
  // Starts at a value other than the expected 0, so the check below proves that the call writes
  // it.
  uint8_t fading = 9;
  ComputeObjectLightList(node, lights.set, false, list, fading);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].lightIndex, 1);
  EXPECT_FLOAT_EQ(list[0].importance, 16.0f);
  EXPECT_EQ(list[1].lightIndex, 0);
  EXPECT_EQ(list[2].lightIndex, 3);
  EXPECT_FLOAT_EQ(list[2].importance, LightAttenuationAtDistance(1.0f, 10.0f));
  EXPECT_EQ(list[3].lightIndex, 2);
  // This light is as far from the node as light 3, one unit, so the two importances differ by
  // exactly the 1000 taken off for being not important.
  EXPECT_FLOAT_EQ(list[3].importance, LightAttenuationAtDistance(1.0f, 10.0f) - 1000.0f);
  EXPECT_EQ(fading, 0);
  // A lightmapped object leaves out the light that is baked and still realtime.
  list.resize_uninitialized(0);
  ComputeObjectLightList(node, lights.set, true, list, fading);
  EXPECT_EQ(list.size(), 3u);
  for (const ObjectLightEntry& e : list) EXPECT_NE(e.lightIndex, 3);
}

TEST(ObjectLightLists, EqualImportancesKeepTheActiveLightOrder) {
  // The pairs are light index and importance. The sort is descending and stable: 1 and 3 with
  // importance 2 come first, then 0, 2 and 4, each group in its original order.
  ObjectLightEntry entries[] = {{0, 1.0f}, {1, 2.0f}, {2, 1.0f}, {3, 2.0f}, {4, 1.0f}};
  SortObjectLights(entries, 5);
  const int expected[] = {1, 3, 0, 2, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entries[i].lightIndex, expected[i]) << i;
}

// Node i owns the entries from offset i up to offset i + 1. With one light per node, offset i is
// simply i, and the extra 41st offset, 40, closes the last node's range.
TEST(ObjectLightLists, EveryVisibleNodeGetsAnOffsetAndOneMore) {
  LightSetBuilder lights;
  lights.Add(kLightDirectional);
  lights.set.hasMainLight = true;
  camera_test::TestRenderer renderer(kMemBaseObject, CreationMode::Register);
  CameraCullingResult results;
  for (int i = 0; i < 40; ++i) results.visibleNodes.push_back(NodeAt(Vector3f(static_cast<float>(i), 0, 0), &renderer));
  // The builder's records are copied in with their own references.
  for (const CulledLight& record : lights.set.lights) {
    // The results and the builder each give up a reference when they are destroyed, so the copy
    // needs one of its own.
    record.light->Retain();
    results.activeLights.lights.push_back(record);
  }
  results.activeLights.directionalCount = 1;
  ScheduleObjectLightListJobs(results, 1);
  // The offsets are written by jobs and may be read only after this wait.
  results.SyncJobs();
  ASSERT_EQ(results.objectLightOffsets.size(), 41u);
  for (int i = 0; i <= 40; ++i) EXPECT_EQ(results.objectLightOffsets[static_cast<size_t>(i)], i);
}

// A frame on the recording device.

struct DrawState {
  std::string name;
  bool scissored;
  RectInt scissor;
  Vector4f lightColor;
};
// Global because Render can return nothing to the test; SetUp empties it for each test.
std::vector<DrawState> gDraws;

class LitRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  // Copies the device state at the moment of the draw, since the next pass changes the scissor and
  // the light colour. Vector 35 is the light colour that the test compares.
  void Render(int32_t, const ChannelAssigns*) override {
    GfxDevice& device = GetGfxDevice();
    gDraws.push_back({name, device.IsScissorEnabled(), device.GetScissorRect(),
                      device.GetBuiltinParamValues().vectors[35]});
  }
  std::string name;
};

class LitFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable([] { Light::InitializeClass(); });
    // The render settings may already be set up by earlier tests. Only a fixture that created them
    // cleans them up again.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      ownsClassState = true;
    }
    InstallCameraRendering(true);
    gDraws.clear();
    world = std::make_unique<camera_test::World>();
    camera = &world->MakeCamera("camera", 0);
  }
  void TearDown() override {
    // Teardown runs against the order of setup: the world's objects go before the shaders whose
    // materials they use, and the class state goes last.
    world.reset();
    shaders.reset();
    if (ownsClassState) CleanupRenderSettingsClass();
  }
  Light& AddLight(int32_t type, const Vector3f& position, const ColorRGBAf& color) {
    GameObject& gameObject = world->Make("light");
    gameObject.GetTransform()->SetPosition(position);
    Light& light = world->Add<Light>(gameObject);
    // Reset comes first because it restores defaults and would otherwise undo the type and colour.
    light.Reset();
    light.SetType(type);
    light.SetColor(color);
    return light;
  }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<camera_test::World> world;
  Camera* camera = nullptr;
  bool ownsClassState = false;
};

TEST_F(LitFrameTest, EachAdditionalPixelLightDrawsOneScissoredAdditivePass) {
  AddLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
  // The two point lights sit one unit to either side of the quad. A range of 2 lets both reach it
  // while their screen rectangles still differ.
  AddLight(kLightPoint, Vector3f(-1, 0, 5), ColorRGBAf(1, 0, 0, 1)).SetRange(2.0f);
  AddLight(kLightPoint, Vector3f(1, 0, 5), ColorRGBAf(0, 0, 1, 1)).SetRange(2.0f);
  GameObject& gameObject = world->Make("quad");
  gameObject.GetTransform()->SetPosition(Vector3f(0, 0, 5));
  LitRenderer& renderer = world->Add<LitRenderer>(gameObject);
  renderer.name = "quad";
  renderer.SetMaterialCount(1);
  renderer.SetMaterial(shaders->NewLitMaterial()->GetInstanceID(), 0);

  CameraCullingResult result;
  camera->CullDefault(result);
  ASSERT_EQ(result.activeLights.lights.size(), 3u);
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  ASSERT_EQ(gDraws.size(), 3u);
  // The base pass with the directional light, unscissored.
  EXPECT_FALSE(gDraws[0].scissored);
  EXPECT_EQ(gDraws[0].lightColor, Vector4f(0.5f, 0.5f, 0.5f, 1));
  // One additive draw per point light, each inside its own light's rectangle; ties keep the light order.
  for (size_t k = 1; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(gDraws[k].scissored);
    // Draw k belongs to light k: the directional light is record 0 and has the base pass, and the
    // point lights tie in importance, so they keep their order.
    const CulledLight& light = result.activeLights.lights[k];
    // screenRect is a fraction of the screen, so it is scaled by the 64 pixels of the test screen
    // before rounding to whole pixels.
    EXPECT_EQ(gDraws[k].scissor, RectfToPixelRect(Rectf(light.screenRect.x * 64, light.screenRect.y * 64,
                                                        light.screenRect.width * 64, light.screenRect.height * 64)));
    EXPECT_GT(gDraws[k].scissor.width, 0);
  }
  EXPECT_EQ(gDraws[1].lightColor, Vector4f(1, 0, 0, 1));
  EXPECT_EQ(gDraws[2].lightColor, Vector4f(0, 0, 1, 1));
  // The red light is left of the blue one on screen.
  EXPECT_LT(gDraws[1].scissor.x, gDraws[2].scissor.x);
  // The scissor must be off again after the last additive pass, or later drawing would be cut to
  // the blue light's rectangle.
  EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
}

}  // namespace
