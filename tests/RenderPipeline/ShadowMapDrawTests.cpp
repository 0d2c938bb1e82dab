// Shadow maps drawn on the recording device from a culled camera: which casters each cascade, face or
// spot view draws, the one-texel border of a single cascade, the key order and its clamps, and the
// depth bias around the draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

#include "Foundation/Utilities/PythonReference.h"
#include "RenderPipeline/ShadowMapTestSupport.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include <cmath>
#include <sstream>

namespace {
using render_pipeline_test::ShaderScope;
using shadow_map_test::CasterRenderer;
using shadow_map_test::gCasterDraws;
using shadow_map_test::gCasterViewports;
using shadow_map_test::kGround;
using ShadowMapDrawTest = shadow_map_test::ShadowMapDrawFixture;
}  // namespace

TEST_F(ShadowMapDrawTest, EachCasterIsDrawnOncePerCascadeItReaches) {
  // A sun straight down over a camera looking along +z; casters near, middle and far.
  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
  // With the shadow distance at 50, the boxes at depths 3 and 45 are inside and the one at 300 is
  // outside.
  AddCaster("near", Vector3f(0, 0, 3), casterMaterial);
  AddCaster("far", Vector3f(0, 0, 45), casterMaterial);
  AddCaster("beyond", Vector3f(0, 0, 300), casterMaterial);
  AddCaster("no caster pass", Vector3f(0, 0, 4), plainMaterial);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowProjection = 1;
  GraphicsSettings* graphics = GetGraphicsSettingsPtr();
  ASSERT_NE(graphics, nullptr);
  // The settings object is shared by the whole process, so the flag is kept here and put back at
  // the end.
  const bool savedScreenSpace = graphics->m_ShaderSettings.useScreenSpaceShadows;
  for (int cascades : {1, 2, 4}) {
    SCOPED_TRACE(cascades);
    Quality().shadowCascades = cascades;
    graphics->m_ShaderSettings.useScreenSpaceShadows = cascades > 1;
    // Returns the number of draws per caster name. It also leaves the draws, their viewports and
    // the map's size behind for the checks below.
    const std::map<std::string, int> counts = DrawMap(kGround);
    EXPECT_EQ(counts.count("no caster pass"), 0u);
    EXPECT_EQ(counts.count("beyond"), 0u) << "outside the shadow distance";
    ASSERT_EQ(counts.count("near"), 1u);
    ASSERT_EQ(counts.count("far"), 1u);
    // The near box sits in the first cascade only, the far one in the last ones.
    EXPECT_GE(counts.at("near"), 1);
    EXPECT_LE(counts.at("near"), cascades);
    EXPECT_LE(counts.at("far"), cascades);
    if (cascades == 4) {
      // A caster drawn into all four cascades would mean that they are not culled one by one;
      // neither box is large enough to reach them all.
      EXPECT_LT(counts.at("near"), 4);
      EXPECT_LT(counts.at("far"), 4);
    }
    if (cascades == 2) {
      // Two cascades stand side by side in square tiles, so the map is twice as wide as it is
      // high.
      EXPECT_EQ(mapWidth, 2 * mapHeight);
    }
    // Never twice into one cascade: each caster's draws land in distinct tiles.
    std::map<std::string, std::vector<std::pair<int, int>>> tilesOf;
    // The two lists run in parallel: entry d of each describes the same draw. The viewport's
    // corner identifies the tile, and with it the cascade.
    for (size_t d = 0; d < gCasterDraws.size(); ++d)
      tilesOf[gCasterDraws[d]].push_back({gCasterViewports[d].x, gCasterViewports[d].y});
    for (auto& [name, tiles] : tilesOf) {
      std::sort(tiles.begin(), tiles.end());
      // After sorting, equal tiles are neighbours, so a caster drawn twice into one cascade shows
      // up as an adjacent pair.
      EXPECT_EQ(std::adjacent_find(tiles.begin(), tiles.end()), tiles.end()) << name;
    }
    // The near box is in the first cascade's tile.
    ASSERT_FALSE(tilesOf["near"].empty());
    // The lowest tile after sorting is the first cascade's. It starts at (0, 0) in an atlas and at
    // (1, 1) for a single cascade, because of the border.
    EXPECT_EQ(tilesOf["near"].front(), std::make_pair(cascades == 1 ? 1 : 0, cascades == 1 ? 1 : 0));
    // Each draw lands in its cascade's tile; a single cascade leaves a one-texel border around the map.
    const int columns = cascades == 1 ? 1 : 2;
    const int rows = cascades == 4 ? 2 : 1;
    // Worked out from the map's size and the layout: four cascades in a 2048 by 2048 map would
    // give tiles of 1024 by 1024.
    const int tileWidth = mapWidth / columns, tileHeight = mapHeight / rows;
    for (const RectInt& v : gCasterViewports) {
      if (cascades == 1) {
        // The border takes one texel on each side, so the viewport starts at 1 and is two texels
        // smaller than the map both ways.
        EXPECT_EQ(v, RectInt(1, 1, mapWidth - 2, mapHeight - 2));
        continue;
      }
      EXPECT_EQ(v.width, tileWidth);
      EXPECT_EQ(v.height, tileHeight);
      // A tile's corner has to be a multiple of the tile's size; any other value would overlap a
      // neighbour.
      EXPECT_EQ(v.x % tileWidth, 0);
      EXPECT_EQ(v.y % tileHeight, 0);
    }
  }
  graphics->m_ShaderSettings.useScreenSpaceShadows = savedScreenSpace;
}

TEST_F(ShadowMapDrawTest, APointLightDrawsACasterOncePerFaceItTouches) {
  Light& light = AddLight(kLightPoint, Vector3f(0, 2, 10), Vector3f(0, 0, 0));
  light.SetRange(20);
  // Beside the light on +x only; on the diagonal between the +x, +y and +z faces; around the light.
  AddCaster("side", Vector3f(6, 2, 10), casterMaterial);
  // The offset from the light is (3, 3, 3), equal along all three axes, so the box straddles the
  // edges where three faces meet.
  AddCaster("corner", Vector3f(3, 5, 13), casterMaterial);
  GameObject& around = world->Make("around");
  around.GetTransform()->SetPosition(Vector3f(0, 2, 10));
  CasterRenderer& big = world->Add<CasterRenderer>(around);
  // The box is centred on the light and encloses it, so it reaches into the view of every face.
  big.SetLocalBox(AABB(Vector3f(0, 0, 0), Vector3f(4, 4, 4)));
  big.name = "around";
  big.SetMaterialCount(1);
  big.SetMaterial(casterMaterial->GetInstanceID(), 0);
  big.SetCastShadows(1);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  // Not const, because the checks use operator[], which gives 0 for a caster that was not drawn
  // and turns that into a failed comparison.
  std::map<std::string, int> counts = DrawMap(kGround);
  EXPECT_EQ(counts["side"], 1);
  // A range, since a box on the edges may be found to touch two or three faces; the faces on the
  // opposite sides must not draw it.
  EXPECT_GE(counts["corner"], 2);
  EXPECT_LE(counts["corner"], 3);
  EXPECT_EQ(counts["around"], 6);
  for (const auto& [name, count] : counts) EXPECT_LE(count, 6) << name;
  // Six faces, each cleared.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Clear(", 0) == 0; }), 6);
}

TEST_F(ShadowMapDrawTest, DrawsAreBiasedAndTheBiasIsTakenBackAfterwards) {
  // The spot looks straight down from a height of 10 with a range of 30, so the box below it is
  // well inside its cone.
  AddLight(kLightSpot, Vector3f(0, 10, 10), Vector3f(90, 0, 0)).SetRange(30);
  AddCaster("box", Vector3f(0, 1, 10), casterMaterial);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  const std::map<std::string, int> counts = DrawMap(kGround);
  EXPECT_EQ(counts.at("box"), 1);
  std::vector<std::string> biases;
  for (const std::string& c : calls)
    if (c.rfind("SetGlobalDepthBias", 0) == 0) biases.push_back(c);
  // Exactly one call to set the bias and one to clear it. Without the second, whatever is drawn
  // after the map would be offset in depth as well.
  ASSERT_EQ(biases.size(), 2u);
  EXPECT_EQ(biases[0], "SetGlobalDepthBias(1.000000, 1.000000)");
  EXPECT_EQ(biases[1], "SetGlobalDepthBias(0.000000, 0.000000)");
}

TEST(ShadowCasterKeys, KeysOrderTwoSidedLastAndClampTheDepth) {
  // The low 14 bits hold the depth, from 0 to 16383. Values outside 0 to 1 are clamped first, so
  // they cannot spill into the fields above.
  EXPECT_EQ(MakeShadowCasterSortKey(false, 0, 0, -0.5f) & 0x3FFFu, 0u);
  EXPECT_EQ(MakeShadowCasterSortKey(false, 0, 0, 1.5f) & 0x3FFFu, 16383u);
  // 0.5 * 16383 is 8191.5, and the fraction is cut off.
  EXPECT_EQ(MakeShadowCasterSortKey(false, 0, 0, 0.5f) & 0x3FFFu, 8191u);
  // Bit 63 belongs to the two-sided flag alone; it stays 0 even when the other fields are filled.
  EXPECT_EQ(MakeShadowCasterSortKey(false, 0x7FFFFFFFu, 0xFFFF, 1.0f) >> 63, 0u);
  // The flag outranks everything else: a two-sided caster with the smallest other fields still
  // sorts after a one-sided one with the largest.
  EXPECT_GT(MakeShadowCasterSortKey(true, 0, 0, 0.0f), MakeShadowCasterSortKey(false, 0x7FFFFFFFu, 0xFFFF, 1.0f));
  // The third argument keeps its low 16 bits, placed at bits 16 to 31, so 0x7ABCD is stored as
  // 0xABCD.
  EXPECT_EQ((MakeShadowCasterSortKey(false, 0x12345u, 0x7ABCD, 0.0f) >> 16) & 0xFFFFu, 0xABCDu);
  // The second argument keeps 31 bits, from bit 32 upwards. Its top bit is dropped, because it
  // would otherwise land on the two-sided flag.
  EXPECT_EQ((MakeShadowCasterSortKey(false, 0xFFFFFFFFu, 0, 0.0f) >> 32), 0x7FFFFFFFu);
}


namespace {

// Runs parallel to gCasterDraws, as does gDrawnScreenSpace: entry i tells which shadow keywords
// were on during draw i. The three have to be cleared together where they are compared by index.
std::vector<bool> gDrawnShadowed;
std::vector<bool> gDrawnScreenSpace;

class LitCasterRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  // The keywords are read at the moment of the draw, since the pass context changes between the
  // shadow-caster pass and the lit pass.
  void Render(int32_t, const ChannelAssigns*) override {
    const ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    gCasterDraws.push_back(name);
    // A draw counts as shadowed only with the depth keyword on and the "off" keyword off, so
    // leaving both enabled does not pass.
    gDrawnShadowed.push_back(keywords.IsEnabled(kShaderKeywordShadowsDepth) &&
                             !keywords.IsEnabled(kShaderKeywordShadowsOff));
    gDrawnScreenSpace.push_back(keywords.IsEnabled(kShaderKeywordShadowsScreen));
  }
  std::string name;
};

// Notes each draw into the camera's target (not into a shadow map): its light's keyword and the shadow
// keyword it samples with.
std::vector<std::string> gLitDraws;

class ReceiverRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void Render(int32_t, const ChannelAssigns*) override {
    // With no render texture active the draw goes to the camera's own target. Draws into shadow
    // maps leave here, so gLitDraws holds lit draws only.
    if (RenderTexture::GetActive(0) != nullptr) return;
    const ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    std::string draw = name;
    // The light's kind is appended before the shadow keyword, which fixes the wording as "receiver
    // point cube". A draw without shadows ends after the light's kind.
    for (const auto& [keyword, text] : {std::pair{kShaderKeywordDirectional, " directional"}, {kShaderKeywordSpot, " spot"},
                                        {kShaderKeywordPoint, " point"}})
      if (keywords.IsEnabled(keyword)) draw += text;
    for (const auto& [keyword, text] : {std::pair{kShaderKeywordShadowsDepth, " depth"}, {kShaderKeywordShadowsCube, " cube"},
                                        {kShaderKeywordShadowsScreen, " screen"}})
      if (keywords.IsEnabled(keyword)) draw += text;
    gLitDraws.push_back(draw);
  }
  void SetReceivesShadows(bool receives) { m_ReceiveShadows = receives; }
  std::string name;
};

}  // namespace

// Each lit draw takes its own light's shadows or none: the main light's map is not what an unshadowed spot
// light's draw samples, a point light's draw samples its cube, and an object that receives no shadows, or
// one drawn in the transparent pass, is drawn unshadowed by every light.
TEST_F(ShadowMapDrawTest, AdditiveLightsDrawWithTheirOwnShadowsOrNone) {
  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
  Light& spot = AddLight(kLightSpot, Vector3f(0, 3, 8), Vector3f(90, 0, 0));
  // Shadow type 0 turns this light's shadows off, so just two of the three lights need a map.
  spot.SetShadowType(0);
  spot.SetRange(10);
  AddLight(kLightPoint, Vector3f(1, 2, 8), Vector3f(0, 0, 0)).SetRange(10);
  Orvex::Material* lit = shaders->NewMaterialWithPasses({"ForwardBase", "ForwardAdd", "ShadowCaster"});
  // Shares the lit material's shader and differs in its queue alone, so any difference in the
  // draws comes from being transparent.
  Orvex::Material* glass = shaders->NewMaterialFor(lit->GetShader(), 3000);
  struct Box {
    const char* name;
    float x;
    Orvex::Material* material;
    bool receives;
  };
  for (const Box& b : {Box{"receiver", -0.5f, lit, true}, Box{"unshadowed", 0.5f, lit, false},
                       Box{"transparent", 0.0f, glass, true}}) {
    GameObject& gameObject = world->Make(b.name);
    gameObject.GetTransform()->SetPosition(Vector3f(b.x, 1, 8));
    ReceiverRenderer& box = world->Add<ReceiverRenderer>(gameObject);
    box.name = b.name;
    box.SetMaterialCount(1);
    box.SetMaterial(b.material->GetInstanceID(), 0);
    // All three boxes cast shadows, including the one that receives none: casting and receiving
    // are separate settings.
    box.SetCastShadows(1);
    box.SetReceivesShadows(b.receives);
  }
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowCascades = 1;
  // More than the three lights in the scene, so the limit does not keep any of them from getting
  // its own draw.
  Quality().pixelLightCount = 4;
  gLitDraws.clear();
  CameraCullingResult result;
  camera->CullDefault(result);
  // Draws the shadow maps and the lit passes from the culling result above; the maps stay in that
  // result, where the checks find them.
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  ASSERT_NE(result.shadowCull, nullptr);
  EXPECT_EQ(result.shadowCull->shadowMaps.size(), 2u) << "the sun's and the point light's";
  std::vector<std::string> draws = gLitDraws;
  std::sort(draws.begin(), draws.end());
  // Three boxes times three lights make nine draws. Only two of them carry a shadow keyword: the
  // receiver under the sun and under the point light.
  const std::vector<std::string> expected = {"receiver directional depth", "receiver point cube", "receiver spot",
                                             "transparent directional",    "transparent point",   "transparent spot",
                                             "unshadowed directional",     "unshadowed point",    "unshadowed spot"};
  EXPECT_EQ(draws, expected);
  // Unbinds the render target, so that no texture from this frame is still active when the fixture
  // is torn down.
  RenderTexture::SetActive(nullptr, 0, -1, 0);
}

TEST_F(ShadowMapDrawTest, AForwardFrameDrawsTheMapFirstAndItsObjectsWithTheShadowKeywords) {
  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
  Orvex::Material* lit = shaders->NewMaterialWithPasses({"ForwardBase", "ShadowCaster"});
  GameObject& gameObject = world->Make("box");
  gameObject.GetTransform()->SetPosition(Vector3f(0, 1, 8));
  LitCasterRenderer& box = world->Add<LitCasterRenderer>(gameObject);
  box.name = "box";
  box.SetMaterialCount(1);
  box.SetMaterial(lit->GetInstanceID(), 0);
  box.SetCastShadows(1);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowCascades = 1;
  // Cleared along with gCasterDraws, so that index 1 means the same draw in both lists.
  gDrawnShadowed.clear();
  gCasterDraws.clear();
  CameraCullingResult result;
  camera->CullDefault(result);
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  // The shadow-caster pass first (into the map), then the lit pass with the map's keywords.
  ASSERT_EQ(gCasterDraws.size(), 2u);
  // Draw 0 is the box going into the map and draw 1 the lit one, which is the draw that must have
  // the map's keyword.
  EXPECT_TRUE(gDrawnShadowed[1]);
  ASSERT_NE(result.shadowCull, nullptr);
  ASSERT_EQ(result.shadowCull->shadowMaps.size(), 1u) << "one map, kept for the camera's later passes";
  EXPECT_NE(result.shadowCull->shadowMaps[0].texture, nullptr);
  const Matrix4x4f& world2Shadow = GetGfxDevice().GetBuiltinParamValues().matrices[kBuiltinMatrixWorld2Shadow];
  // Compared exactly, because the shader parameter should be a copy of the map's first matrix and
  // not a fresh calculation.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(world2Shadow[i], result.shadowCull->shadowMaps[0].worldToShadow[0][i]) << i;
  RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// With screen-space shadows on, the directional light's map is collected into a camera-sized texture by one
// quad whose normals are the far-plane corners in camera space (z forward), and that texture is what the
// lit pass samples and the camera keeps.
TEST_F(ShadowMapDrawTest, ScreenSpaceShadowsCollectTheDirectionalMapWithTheFarPlaneRays) {
  GraphicsSettings* settings = GetGraphicsSettingsPtr();
  ASSERT_NE(settings, nullptr);
  const bool savedScreenSpace = settings->m_ShaderSettings.useScreenSpaceShadows;
  settings->m_ShaderSettings.useScreenSpaceShadows = true;
  Object* savedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
  // A mapper of the test's own stands in for the manager while the test runs, so that the
  // collection shader can be found by its name.
  auto* mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  Shader* collect = shaders->NewShader("Shader \"Hidden/Internal-PrePassCollectShadows\" { SubShader { " +
                                       ShaderScope::PassText("Always") + "} }");
  mapper->AddShader(collect, EngineString(collect->GetName()));
  SetManagerInContext(kManagerSlotScriptMapper, mapper);

  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
  Orvex::Material* lit = shaders->NewMaterialWithPasses({"ForwardBase", "ShadowCaster"});
  GameObject& gameObject = world->Make("box");
  gameObject.GetTransform()->SetPosition(Vector3f(0, 1, 8));
  LitCasterRenderer& box = world->Add<LitCasterRenderer>(gameObject);
  box.name = "box";
  box.SetMaterialCount(1);
  box.SetMaterial(lit->GetInstanceID(), 0);
  box.SetCastShadows(1);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowCascades = 1;
  gCasterDraws.clear();
  gDrawnShadowed.clear();
  gDrawnScreenSpace.clear();
  CameraCullingResult result;
  camera->CullDefault(result);
  // Culling may have recorded calls too; from here on the list holds those of the render alone,
  // which the search for normals relies on.
  shaders->Device().ClearCalls();
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  ASSERT_NE(result.shadowCull, nullptr);
  ASSERT_EQ(result.shadowCull->shadowMaps.size(), 1u);
  const CachedShadowMap& map = result.shadowCull->shadowMaps[0];
  EXPECT_TRUE(map.screenSpace);
  ASSERT_NE(map.texture, nullptr);
  EXPECT_STREQ(map.texture->GetName(), "Screenspace ShadowMap");
  // The collected texture covers the camera's 256 by 128 pixels, so its size does not depend on
  // the size of the shadow map.
  EXPECT_EQ(map.texture->GetWidth(), 256) << "the camera's pixel size";
  EXPECT_EQ(map.texture->GetHeight(), 128);
  // The collection reads the camera's depth texture, drawn though the camera asks for none: the caster
  // pass into it and into the map, then the lit pass sampling the collected texture.
  EXPECT_NE(result.depthTexture, nullptr);
  // The box is drawn into the depth texture, into the shadow map and then lit, in three draws.
  ASSERT_EQ(gCasterDraws.size(), 3u);
  EXPECT_FALSE(gDrawnScreenSpace[0]);
  EXPECT_FALSE(gDrawnScreenSpace[1]);
  EXPECT_TRUE(gDrawnScreenSpace[2]);
  // By the lit pass the map has already been resolved into the screen texture, so the shader must
  // sample that one and not the map itself.
  EXPECT_FALSE(gDrawnShadowed[2]) << "not the map's own keywords";

  // The rays, in the quad's corner order, against the camera's own frustum (at the origin, looking along +z).
  std::vector<std::vector<float>> normals;
  for (const std::string& call : shaders->Device().GetCalls()) {
    if (call.rfind("ImmediateNormal(", 0) != 0) continue;
    std::vector<float> v;
    // "ImmediateNormal(" is 16 characters long, so the stream starts at the first number.
    std::stringstream in(call.substr(16));
    for (float f; in >> f;) {
      v.push_back(f);
      // Skips through the comma, and the space after it is passed over by the next read. After the
      // third number it takes the closing bracket, and the loop ends.
      in.ignore(2, ',');
    }
    normals.push_back(v);
  }
  ASSERT_EQ(normals.size(), 4u) << "one quad";
  const float farPlane = 100.0f;
  // Half the height of the far plane, from the vertical field of view in degrees. A field of 60
  // degrees would give 100 * tan(30), about 57.7, and at the aspect of 2 a half width of about
  // 115.5.
  const float halfHeight = farPlane * std::tan(camera->GetFov() * 0.5f * 3.14159265f / 180.0f);
  const float halfWidth = halfHeight * 256.0f / 128.0f;
  // Goes round the quad from the lower left to the upper left. Each 0 or 1 becomes -1 or 1 below
  // and scales the half width or the half height.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(normals[static_cast<size_t>(i)].size(), 3u);
    EXPECT_NEAR(normals[static_cast<size_t>(i)][0], (corners[i][0] * 2 - 1) * halfWidth, 1e-2) << i;
    EXPECT_NEAR(normals[static_cast<size_t>(i)][1], (corners[i][1] * 2 - 1) * halfHeight, 1e-2) << i;
    EXPECT_NEAR(normals[static_cast<size_t>(i)][2], farPlane, 1e-2) << i;
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  // The saved manager goes back into its slot before the mapper is destroyed, so the slot does not
  // point at a deleted object in between.
  SetManagerInContext(kManagerSlotScriptMapper, savedMapper);
  DestroySingleObject(mapper);
  settings->m_ShaderSettings.useScreenSpaceShadows = savedScreenSpace;
}

TEST(ShadowKeywords, TheKeywordsFollowTheLightAndTheDevice) {
  // A full copy of the capabilities. The cases below change the shared object, and the last line
  // of the test restores it.
  GraphicsCaps saved = GetGraphicsCaps();
  struct Case {
    const char* name;
    int32_t type, shadowType;
    bool screenSpace, soft, native;
    // Lists all the keywords that should be on; the loop expects any other one in the range to be
    // off, apart from the split-spheres keyword.
    std::vector<int> on;
  } cases[] = {
      {"spot, native", kLightSpot, 1, false, false, true, {kShaderKeywordShadowsDepth, kShaderKeywordShadowsNative}},
      {"spot", kLightSpot, 1, false, false, false, {kShaderKeywordShadowsDepth}},
      {"point", kLightPoint, 2, false, true, true, {kShaderKeywordShadowsCube, kShaderKeywordShadowsSoft}},
      {"soft without the soft flag", kLightPoint, 2, false, false, true, {kShaderKeywordShadowsCube}},
      {"directional, screen space", kLightDirectional, 1, true, false, true,
       {kShaderKeywordShadowsScreen, kShaderKeywordShadowsNative}},
  };
  for (const Case& c : cases) {
    GetGraphicsCaps().hasNativeShadowMap = c.native;
    ShaderKeywordSet keywords;
    // This turns the "off" keyword on. No case lists that keyword, so SelectShadowKeywords has to
    // turn it off again as well as enabling its own.
    ClearShadowKeywords(keywords);
    // Soft shadows need both shadow type 2 and the soft flag. The point-light cases also show that
    // the native keyword is not used for cubes, even where the device has native shadow maps.
    SelectShadowKeywords(keywords, c.type, c.shadowType, c.screenSpace, c.soft);
    for (int k = kShaderKeywordShadowsOff; k <= kShaderKeywordShadowsSingleCascade; ++k) {
      // The table does not say whether a directional light has this keyword, so it is left out
      // here and checked below for the other light types.
      if (k == kShaderKeywordShadowsSplitSpheres) continue;
      const bool expected = std::find(c.on.begin(), c.on.end(), k) != c.on.end();
      EXPECT_EQ(keywords.IsEnabled(k), expected) << c.name << " keyword " << k;
    }
    if (c.type != kLightDirectional) {
      EXPECT_FALSE(keywords.IsEnabled(kShaderKeywordShadowsSplitSpheres)) << c.name;
    }
  }
  ShaderKeywordSet keywords;
  // Starts from the worst state, with all the keywords on, to show that clearing resets the whole
  // range and leaves just "off" enabled.
  for (int k = kShaderKeywordShadowsOff; k <= kShaderKeywordShadowsSingleCascade; ++k) keywords.Enable(k);
  ClearShadowKeywords(keywords);
  for (int k = kShaderKeywordShadowsOff; k <= kShaderKeywordShadowsSingleCascade; ++k)
    EXPECT_EQ(keywords.IsEnabled(k), k == kShaderKeywordShadowsOff) << k;
  GetGraphicsCaps() = saved;
}

TEST_F(ShadowMapDrawTest, CullingTheSameResultsAgainDropsTheMapsOfTheLastCulling) {
  AddLight(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0));
  Orvex::Material* lit = shaders->NewMaterialWithPasses({"ForwardBase", "ShadowCaster"});
  GameObject& gameObject = world->Make("box");
  gameObject.GetTransform()->SetPosition(Vector3f(0, 1, 8));
  LitCasterRenderer& box = world->Add<LitCasterRenderer>(gameObject);
  box.name = "box";
  box.SetMaterialCount(1);
  box.SetMaterial(lit->GetInstanceID(), 0);
  box.SetCastShadows(1);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  Quality().shadowCascades = 1;
  // The baseline, taken before any map exists. The test looks at the difference, since the pool
  // may already hold textures in use.
  const size_t inUse = GetTempRenderTexturePool()->GetInUseCount();
  CameraCullingResult result;
  camera->CullDefault(result);
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  ASSERT_NE(result.shadowCull, nullptr);
  ASSERT_EQ(result.shadowCull->shadowMaps.size(), 1u);
  // The map is a pooled texture that stays in use for as long as the culling result keeps it.
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse + 1);
  // The light moves and shadows go off: a map of the last culling must not be found again.
  for (int32_t shadows : {1, 0}) {
    // The first round culls with shadows still on and the second with them off. In both, the old
    // map must go back to the pool during culling, before any new render.
    Quality().shadows = shadows;
    camera->CullDefault(result);
    EXPECT_TRUE(result.shadowCull->shadowMaps.empty()) << shadows;
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse) << shadows;
  }
}

namespace {

// Input matrices come column by column, hence the reshape and transpose. The near plane is the
// larger of the light's own and min(range * 0.01, 0.1), so a range of 25 gives at least 0.1. T
// moves clip coordinates from -1..1 to 0..1. The faces run +x, -x, +y, -y, +z, -z with a far plane
// of range * 1.01, so 12 gives 12.12. A spot prints 16 numbers and a point light 6 * 32 = 192.
const char* kLocalLightModel = R"PY(
# A spot light's world-to-shadow matrix and a point light's six face views and projections, in numpy,
# from the light's placement, range, near plane and spot cotangent.
import sys
import numpy as np

def perspective_cot(c, n, f):
    m = np.zeros((4, 4))
    m[0, 0] = c; m[1, 1] = c
    m[2, 2] = (f + n) / (n - f); m[2, 3] = 2 * f * n / (n - f); m[3, 2] = -1
    return m

ROWS = [((0, 0, -1), (0, -1, 0), (-1, 0, 0)), ((0, 0, 1), (0, -1, 0), (1, 0, 0)), ((1, 0, 0), (0, 0, 1), (0, -1, 0)),
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((1, 0, 0), (0, -1, 0), (0, 0, -1)), ((-1, 0, 0), (0, -1, 0), (0, 0, 1))]
T = np.array([[0.5, 0, 0, 0.5], [0, 0.5, 0, 0.5], [0, 0, 0.5, 0.5], [0, 0, 0, 1.0]])
for line in sys.stdin:
    v = [float(x) for x in line.split()[1:]]
    kind = line.split()[0]
    local_to_world = np.array(v[:16]).reshape(4, 4).T
    rng, near_plane, cot = v[16], v[17], v[18]
    near = max(near_plane, min(rng * 0.01, 0.1))
    out = []
    if kind == 'SPOT':
        view = np.diag([1.0, 1, -1, 1]) @ np.linalg.inv(local_to_world)
        out = list((T @ perspective_cot(cot, near, rng) @ view).T.flatten())
    else:
        p = local_to_world[:3, 3]
        proj = perspective_cot(1.0 / np.tan(np.radians(45.0)), near, rng * 1.01)
        for rows in ROWS:
            r = np.eye(4)
            r[:3, :3] = np.array(rows)
            t = np.eye(4)
            t[:3, 3] = -p
            out += list((r @ t).T.flatten()) + list(proj.T.flatten())
    print(' '.join(repr(float(x)) for x in out))
)PY";

std::vector<double> RunLocalLightModel(const std::string& kind, const SharedLightData& light) {
  std::ostringstream line;
  // Nine digits carry a float through text without loss, as in the cascade model's input.
  line.precision(9);
  line << kind;
  for (int i = 0; i < 16; ++i) line << ' ' << light.m_LocalToWorld[i];
  // The script reads these three by position, right after the 16 matrix elements, so their order
  // must match its unpacking.
  line << ' ' << light.m_Range << ' ' << light.m_Shadows.m_NearPlane << ' ' << light.m_SpotCotangent << '\n';
  std::vector<std::string> lines;
  // Not an ASSERT, because those need a function that returns void. A failed run gives back an
  // empty list, and ExpectMatrixNear then reports it through its size check.
  EXPECT_TRUE(python_reference::Run(kLocalLightModel, line.str(), &lines));
  std::vector<double> values;
  if (!lines.empty()) {
    std::istringstream in(lines[0]);
    for (double v; in >> v;) values.push_back(v);
  }
  return values;
}

void ExpectMatrixNear(const Matrix4x4f& m, const std::vector<double>& expected, size_t at, const std::string& what) {
  // Guards the indexing below. A failure ends only this helper, and the calling test goes on to
  // its other comparisons.
  ASSERT_GE(expected.size(), at + 16) << what;
  for (int i = 0; i < 16; ++i)
    EXPECT_LE(std::fabs(m[i] - expected[at + i]), 1e-5 * std::max(1.0, std::fabs(expected[at + i]))) << what << " " << i;
}

}  // namespace

TEST_F(ShadowMapDrawTest, SpotAndPointLightMatricesMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  {
    Light& spot = AddLight(kLightSpot, Vector3f(1, 9, 11), Vector3f(80, 15, 0));
    spot.SetRange(25);
    AddCaster("box", Vector3f(1, 1, 12), casterMaterial);
    ShadowMapJobHeader* header = nullptr;
    // Passing the address makes DrawMap hand out the job header, which this test then has to
    // release itself once the matrices have been compared.
    DrawMap(kGround, &header);
    ASSERT_NE(header, nullptr);
    const std::vector<double> expected = RunLocalLightModel("SPOT", spot.GetLightData());
    ExpectMatrixNear(header->worldToShadow[0], expected, 0, "spot world-to-shadow");
    ReleaseShadowMapJobHeader(header);
    // Switches the spot off, so that the next block's map belongs to the point light. The box
    // stays in the world and serves as its caster as well.
    spot.GetGameObjectPtr()->SetActive(false);
  }
  {
    Light& point = AddLight(kLightPoint, Vector3f(-2, 3, 9), Vector3f(0, 0, 0));
    point.SetRange(12);
    ShadowMapJobHeader* header = nullptr;
    DrawMap(kGround, &header);
    ASSERT_NE(header, nullptr);
    const std::vector<double> expected = RunLocalLightModel("POINT", point.GetLightData());
    for (int face = 0; face < 6; ++face) {
      // Each face takes 32 numbers, its view first and its projection 16 further on. Face 5 starts
      // at 160 and its projection at 176, ending at 192.
      ExpectMatrixNear(header->faceView[face], expected, static_cast<size_t>(face) * 32, "face view " + std::to_string(face));
      ExpectMatrixNear(header->faceProjection[face], expected, static_cast<size_t>(face) * 32 + 16,
                       "face projection " + std::to_string(face));
    }
    ReleaseShadowMapJobHeader(header);
  }
}

namespace {

// Filled by GatherMeshCasters in the order of its calls, so the last entries come from the last
// caller.
std::vector<std::string> gGathered;

// The renderers arrive as an untyped pointer to an array of count BaseRenderer pointers. The cast
// to CasterRenderer holds only while every mesh renderer in the scene is one, so the function is
// registered for a single test and a single DrawMap.
void GatherMeshCasters(void* renderers, int count, Camera&) {
  BaseRenderer** list = static_cast<BaseRenderer**>(renderers);
  for (int i = 0; i < count; ++i) gGathered.push_back(static_cast<CasterRenderer*>(list[i])->name);
}

}  // namespace

TEST_F(ShadowMapDrawTest, CastersOfKindsWithCallbacksGoToThem) {
  AddLight(kLightSpot, Vector3f(0, 10, 10), Vector3f(90, 0, 0)).SetRange(30);
  AddCaster("box", Vector3f(0, 1, 10), casterMaterial);
  // At a depth of 90 the camera still sees this box, but it lies beyond the spot's range of 30 and
  // the shadow distance of 50, so the light must not gather it.
  AddCaster("far away", Vector3f(0, 1, 90), casterMaterial);
  Quality().shadows = 1;
  Quality().shadowDistance = 50;
  gGathered.clear();
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererMesh].Register(&GatherMeshCasters);
  GetCameraManager()->SetCurrentCamera(camera);
  DrawMap(kGround);
  // Taken off before the checks, because the callback list is global and later tests put other
  // kinds of renderers through it.
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererMesh].Unregister(&GatherMeshCasters);
  // Camera culling hands both visible boxes to the callback; the light's set-up then hands its casters.
  EXPECT_EQ(std::count(gGathered.begin(), gGathered.end(), std::string("far away")), 1);
  // Once from the camera's culling and once from the light's, while "far away" has only the first.
  EXPECT_EQ(std::count(gGathered.begin(), gGathered.end(), std::string("box")), 2);
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was
  // gathered.
  ASSERT_FALSE(gGathered.empty());
  // The light's casters are handed over after the camera's renderers, so the last name must be one
  // that the light reaches.
  EXPECT_EQ(gGathered.back(), "box");
}
