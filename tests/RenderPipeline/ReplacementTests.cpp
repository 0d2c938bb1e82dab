// Replacement renders on the recording device: the subshader a tag value picks, the draw items of a
// camera rendered with a replacement shader, and the replacement pass's nodes, items and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ReplacementPasses.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

using camera_test::World;
using Orvex::Material;
using render_pipeline_test::ShaderScope;

// Holds one "name#slot" entry per draw call, in the order the draws happen. The tests share it, so
// a test that renders twice clears it in between.
std::vector<std::string> gDrawn;

class LoggingRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  // Each pass that draws a slot lands here once, so a slot drawn with a two-pass subshader leaves
  // two equal entries.
  void Render(int32_t subset, const ChannelAssigns*) override { gDrawn.push_back(name + "#" + std::to_string(subset)); }
  std::string name;
};

// The pass count shows up in gDrawn as the number of entries per slot. Empty tags give an empty
// Tags block, which leaves the subshader untagged.
std::string SubShaderText(const std::string& tags, int passes) {
  std::string text = "SubShader { Tags { " + tags + " } ";
  for (int i = 0; i < passes; ++i) text += ShaderScope::PassText("Always");
  return text + "} ";
}

class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<ShaderScope>();
    camera_test::BuildRenderingMessageTable();
    InstallCameraRendering(true);
    gDrawn.clear();
    world = std::make_unique<World>();
    camera = &world->MakeCamera("camera", 0);
    renderType = GetShaderTagID("RenderType");
    // Subshader 0 answers "Plain" with one pass, 1 "Glass" with two passes at the transparent queue.
    replacement = shaders->NewShader("Shader \"Test/Replacement\" { " + SubShaderText("\"RenderType\" = \"Plain\"", 1) +
                                     SubShaderText("\"RenderType\" = \"Glass\" \"Queue\" = \"Transparent\"", 2) + "}");
  }
  // The world goes first because its renderers refer, by instance ID, to materials that came from
  // the shader scope.
  void TearDown() override {
    world.reset();
    shaders.reset();
  }

  // A material whose own shader carries the tag value (or none).
  Material* MaterialTagged(const char* value, int queue = -1) {
    // A null value leaves the tag out altogether instead of giving it an empty value, which is
    // what the "not drawn" case needs.
    const std::string tags = value != nullptr ? std::string("\"RenderType\" = \"") + value + "\"" : "";
    Shader* shader = shaders->NewShader(std::string("Shader \"Test/Own") + (value ? value : "") + "\" { " +
                                        SubShaderText(tags, 1) + "}");
    return shaders->NewMaterialFor(shader, queue);
  }

  LoggingRenderer& Add(const char* name, const Vector3f& position, std::vector<Material*> materials) {
    GameObject& gameObject = world->Make(name);
    gameObject.GetTransform()->SetPosition(position);
    LoggingRenderer& renderer = world->Add<LoggingRenderer>(gameObject);
    renderer.name = name;
    // The count is set before the slots are filled. A slot's index is the subset number that
    // Render logs, and a null material is stored as instance ID 0.
    renderer.SetMaterialCount(static_cast<int32_t>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
      renderer.SetMaterial(materials[i] != nullptr ? materials[i]->GetInstanceID() : 0, static_cast<int32_t>(i));
    return renderer;
  }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<ShaderScope> shaders;
  std::unique_ptr<World> world;
  // Belongs to the world, so the pointer is good only until TearDown resets it.
  Camera* camera = nullptr;
  Shader* replacement = nullptr;
  int32_t renderType = -1;
};

TEST_F(ReplacementTest, TheTagValuePicksTheFirstSubshaderCarryingIt) {
  Material* plain = MaterialTagged("Plain");
  Material* glass = MaterialTagged("Glass");
  Material* untagged = MaterialTagged(nullptr);
  // The material's own tag wins over its shader's.
  Material* overridden = MaterialTagged("Plain");
  // The shader still says "Plain", so the 1 expected for this material below can come only from
  // its own tag.
  overridden->SetTag(renderType, GetShaderTagID("Glass"));
  // The expected value is the index of a subshader, and -1 means that the slot is not drawn at
  // all.
  const struct {
    const char* what;
    Material* material;
    const Shader* replacementShader;
    int32_t tag;
    int32_t expected;
  } cases[] = {
      {"no replacement: the shader's own active subshader", plain, nullptr, renderType, 0},
      {"no tag: the first subshader", glass, replacement, -1, 0},
      {"the shader's value", glass, replacement, renderType, 1},
      {"the shader's value, first match", plain, replacement, renderType, 0},
      {"a shader without the tag: not drawn", untagged, replacement, renderType, -1},
      {"the material's value", overridden, replacement, renderType, 1},
      {"a tag no subshader has", plain, replacement, GetShaderTagID("Unheard"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The material's value is passed separately from its shader, which lets an override win over
    // the value the shader carries.
    EXPECT_EQ(FindReplacementSubShader(c.material->GetShader(), c.replacementShader, c.tag, c.material->GetTag(c.tag)),
              c.expected);
  }
}

TEST_F(ReplacementTest, ARenderWithShaderDrawsEachSlotWithTheMatchingSubshaderAndItsQueue) {
  Material* plain = MaterialTagged("Plain");
  Material* glass = MaterialTagged("Glass");
  Material* other = MaterialTagged("Other");
  Add("plain", Vector3f(0, 0, 5), {plain});
  Add("glass", Vector3f(0, 0, 6), {glass});
  Add("other", Vector3f(0, 0, 7), {other});
  // A custom queue keeps the material's queue.
  Add("custom", Vector3f(0, 0, 8), {MaterialTagged("Glass", 2000)});

  // Set up before the render so that a message logged while drawing makes the check for an empty
  // log fail.
  LogCapture log;
  camera->RenderOnDemand(Camera::kRenderSetTarget, replacement, "RenderType");
  // A reference to the camera's own context, so the loops further down see the items of the latest
  // render, not of this first one.
  const CameraDrawContext& context = camera->GetDrawContext();
  // Items count slots, not passes: "plain" and "custom" make one opaque item each, though "custom"
  // is drawn with two passes.
  ASSERT_EQ(context.opaqueItems.size(), 2u);
  ASSERT_EQ(context.transparentItems.size(), 1u);
  for (const DrawItem& item : context.opaqueItems) EXPECT_EQ(item.shader, replacement);
  const DrawItem& transparent = context.transparentItems[0];
  EXPECT_EQ(transparent.shader, replacement);
  EXPECT_EQ(transparent.subShader & kSubShaderNotChosen, 1);
  // None of the test's own shaders names a queue, so 3000 comes from the replacement subshader's
  // "Transparent" tag.
  EXPECT_EQ(transparent.queue, 3000);
  // "other" matches nothing; the glass subshader's two passes draw twice each.
  std::vector<std::string> sorted = gDrawn;
  // Sorted because this check is about how often each slot draws, not when: 1 for "plain", 2 for
  // "glass" and 2 for "custom" make five entries.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"custom#0", "custom#0", "glass#0", "glass#0", "plain#0"}));
  EXPECT_EQ(log.All(), "");

  // No tag: every slot draws with subshader 0 at the material's queue; without a shader nothing is replaced.
  gDrawn.clear();
  // An empty tag name matches every slot, so "other" draws too: four slots with subshader 0's
  // single pass make 4 entries.
  camera->RenderOnDemand(Camera::kRenderSetTarget, replacement, "");
  EXPECT_EQ(gDrawn.size(), 4u);
  for (const DrawItem& item : context.opaqueItems) EXPECT_EQ(item.subShader & kSubShaderNotChosen, 0);
  gDrawn.clear();
  // Also 4 entries, but now from the materials' own one-pass shaders, so the item check below is
  // what tells this render from the last.
  camera->RenderOnDemand(Camera::kRenderSetTarget, nullptr, "RenderType");
  EXPECT_EQ(gDrawn.size(), 4u);
  for (const DrawItem& item : context.opaqueItems) EXPECT_NE(item.shader, replacement);
}

TEST_F(ReplacementTest, AnOnDemandRenderPutsBackTheViewportAndMatricesAndRendersADisabledCamera) {
  Add("plain", Vector3f(0, 0, 5), {MaterialTagged("Plain")});
  RecordingGfxDevice& device = shaders->Device();
  // An odd viewport and view that the render would not set by itself, so finding them afterwards
  // shows that they were put back.
  device.SetViewport(RectInt{1, 2, 3, 4});
  Matrix4x4f view;
  view.SetTranslate(Vector3f(7, 8, 9));
  device.SetViewMatrix(view);
  camera->SetEnabled(false);
  camera->RenderOnDemand(Camera::kRenderSetTarget, replacement, "RenderType");
  EXPECT_EQ(gDrawn, std::vector<std::string>{"plain#0"});
  EXPECT_EQ(device.GetViewport(), (RectInt{1, 2, 3, 4}));
  // The translation sits in the fourth column, so row 0 gives back the 7 and row 2 the 9 set
  // above.
  EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 7.0f);
  EXPECT_EQ(device.GetViewMatrix().Get(2, 3), 9.0f);
}

std::vector<Camera*> gPrepared;
void NotePrepared(Camera& camera) { gPrepared.push_back(&camera); }

// The per-camera preparations run once for the camera of an on-demand render, before it culls.
TEST_F(ReplacementTest, AnOnDemandRenderRunsThePerCameraPreparationsForItsCamera) {
  Add("plain", Vector3f(0, 0, 5), {MaterialTagged("Plain")});
  gPrepared.clear();
  // The list is global, so the function is taken off again right after the render; otherwise
  // cameras of later tests would add to gPrepared.
  GetGlobalCallbacks().BeforeCameraRenderCallbacks.Register(&NotePrepared);
  camera->RenderOnDemand(Camera::kRenderSetTarget, nullptr, "");
  GetGlobalCallbacks().BeforeCameraRenderCallbacks.Unregister(&NotePrepared);
  EXPECT_EQ(gPrepared, std::vector<Camera*>{camera});
  EXPECT_EQ(gDrawn, std::vector<std::string>{"plain#0"});
}

TEST_F(ReplacementTest, TheReplacementPassKeepsOneNodePerRendererAndDrawsInKeyOrder) {
  Material* plain = MaterialTagged("Plain");
  Material* glass = MaterialTagged("Glass");
  Material* other = MaterialTagged("Other");
  // Three slots on one renderer: they must share a single node and still make three items.
  Add("three", Vector3f(0, 0, 5), {plain, glass, plain});
  LoggingRenderer& shadowsOnly = Add("shadows-only", Vector3f(0, 0, 9), {plain});
  shadowsOnly.SetCastShadows(3);
  Add("unmatched", Vector3f(0, 0, 6), {other});
  CameraCullingResult results;
  camera->CullDefault(results);

  ReplacementPass* pass = ReplacementPass::Create(replacement, renderType);
  pass->CollectFromNodes(results.visibleNodes, camera->GetWorldToCameraMatrix());
  // Four slots match, three of "three" and one of "shadows-only", on two renderers, hence 2 nodes
  // and 4 items.
  EXPECT_EQ(pass->GetNodes().GetRecordCount(), 2);  // "unmatched" makes no node
  ASSERT_EQ(pass->GetItems().size(), 4u);
  // Sorted: the subshader is the key's top field, so the glass slot (subshader 1) draws last.
  pass->Schedule(GetDefaultPassContext());
  // Three "Plain" slots with one pass each and one "Glass" slot with two passes make 5 draws.
  EXPECT_EQ(gDrawn.size(), 5u);
  EXPECT_EQ(gDrawn.back(), "three#1");
  EXPECT_EQ(gDrawn[gDrawn.size() - 2], "three#1");
  EXPECT_NE(std::find(gDrawn.begin(), gDrawn.end(), "shadows-only#0"), gDrawn.end());
}

TEST(ReplacementSortKey, FieldsSitWhereTheOrderNeedsThem) {
  // From the top, the key holds five bits of subshader from bit 27, eight of batch key from bit
  // 19, the float's top ten bits from bit 9 and five of material ID from bit 4. For 33, which is
  // 100001 in binary, the low five bits leave 1. For 2.0f, 0x40000000 >> 22 is 256.
  const struct {
    int32_t subShader, batchKey;
    float depth;
    int32_t materialID;
    uint32_t expected;
  } cases[] = {
      {0, 0, 0.0f, 0, 0u},
      {1, 0, 0.0f, 0, 1u << 27},
      {33, 0, 0.0f, 0, 1u << 27},        // five bits of the subshader
      {0, 0x1FF, 0.0f, 0, 0xFFu << 19},  // eight bits of the batch key
      {0, 0, 2.0f, 0, (0x40000000u >> 22) << 9},
      {0, 0, -2.0f, 0, (0xC0000000u >> 22) << 9},
      {0, 0, 0.0f, 0x3E, 0x1Fu << 4},  // bits 1-5 of the material ID
      {0, 0, 0.0f, 1, 0u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputeReplacementSortKey(c.subShader, c.batchKey, c.depth, c.materialID), c.expected)
        << c.subShader << " " << c.batchKey << " " << c.depth << " " << c.materialID;
  // Nearer first within a subshader; the layer-and-order key comes before everything.
  ReplacementItem a{}, b{};
  // The float's bits grow with a positive depth: 1.0f gives 0x3F800000 >> 22 = 254 and 8.0f gives
  // 260, so a sorts before b.
  a.sortKey = ComputeReplacementSortKey(0, 0, 1.0f, 0);
  b.sortKey = ComputeReplacementSortKey(0, 0, 8.0f, 0);
  EXPECT_TRUE(CompareReplacementItems(a, b, nullptr));
  // Now a has the smaller sort key but the larger layer-and-order key, and the latter decides.
  a.layerAndOrderKey = 1;
  EXPECT_FALSE(CompareReplacementItems(a, b, nullptr));
  b.layerAndOrderKey = 1;
  b.sortKey = a.sortKey;
  // With both keys equal the hint breaks the tie, and the larger one goes first: b has 2 and a has
  // 0.
  b.drawOrderHint = 2;
  EXPECT_TRUE(CompareReplacementItems(b, a, nullptr));
}

}  // namespace
