// The depth pass on the recording device: which renderers and materials it draws, and the camera's depth
// texture with the camera events around it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderPipeline/ShadowMapTestSupport.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/RenderPipeline/DepthPasses.h"
#include "Runtime/RenderPipeline/ReplacementPasses.h"

namespace {

using DepthPassTest = shadow_map_test::ShadowMapDrawFixture;
using shadow_map_test::CasterRenderer;
using shadow_map_test::gCasterDraws;

}  // namespace

// The casters sit side by side in view, so what the pass leaves out is its own choice and not the
// work of culling. The collected items are checked first, then the draws they lead to.
TEST_F(DepthPassTest, OpaqueCastersUpToQueue2500AreCollectedAndShadowsOnlyOnesAreNot) {
  // Both materials use the caster material's shader, so they differ only in queue: 2500 is the
  // last one accepted, 2501 the first one refused.
  Orvex::Material* atLimit = shaders->NewMaterialFor(casterMaterial->GetShader(), 2500);
  Orvex::Material* past = shaders->NewMaterialFor(casterMaterial->GetShader(), 2501);
  AddCaster("queue 2500", Vector3f(0, 0, 5), atLimit);
  AddCaster("queue 2501", Vector3f(1, 0, 5), past);
  AddCaster("no caster pass", Vector3f(2, 0, 5), plainMaterial);
  CasterRenderer& shadowsOnly = AddCaster("shadows only", Vector3f(-1, 0, 5), casterMaterial);
  // This renderer has the same material as the one with three slots, which is collected, so only
  // its shadow mode can keep it out.
  shadowsOnly.SetCastShadows(3);
  CasterRenderer& three = AddCaster("three slots", Vector3f(-2, 0, 5), casterMaterial);
  three.SetMaterialCount(3);
  // The count is set first so that slots 0 to 2 exist. Repeating one material shows that items are
  // made per slot and not merged by material.
  for (int slot = 0; slot < 3; ++slot) three.SetMaterial(casterMaterial->GetInstanceID(), slot);

  CameraCullingResult result;
  camera->CullDefault(result);
  DepthPass* pass = DepthPass::Create(nullptr, -1, false);
  pass->CollectFromNodes(result.visibleNodes, camera->GetWorldToCameraMatrix());
  // The queue-2500 box and the three slots of one renderer (one render node), nothing else.
  EXPECT_EQ(pass->GetItems().size(), 4u);
  // Items count material slots and records count renderers: 1 + 3 items, but 1 + 1 records.
  EXPECT_EQ(pass->GetNodes().GetRecordCount(), 2);
  shaders->Device().ClearCalls();
  // The draw log is global, so it is emptied to leave only what Schedule draws.
  gCasterDraws.clear();
  pass->Schedule(GetDefaultPassContext());
  // Draws are tallied by name because this test makes no claim about their order.
  std::map<std::string, int> drawn;
  for (const std::string& name : gCasterDraws) ++drawn[name];
  EXPECT_EQ(drawn["queue 2500"], 1);
  EXPECT_EQ(drawn["three slots"], 3);
  // count looks a name up without inserting it, so 0 means the renderer was never drawn.
  EXPECT_EQ(drawn.count("queue 2501"), 0u);
  EXPECT_EQ(drawn.count("shadows only"), 0u);
  EXPECT_EQ(drawn.count("no caster pass"), 0u);

  // The depth-normals texture's replacement pass draws the shadows-only renderer.
  Shader* replacement = shaders->NewShader("Shader \"Test/DepthNormals\" { SubShader { " +
                                           render_pipeline_test::ShaderScope::PassText("Always") + "} }");
  // The replacement pass collects from the same visible nodes as the depth pass, so finding the
  // shadows-only renderer here shows that culling had kept it.
  ReplacementPass* normals = ReplacementPass::Create(replacement, -1);
  normals->CollectFromNodes(result.visibleNodes, camera->GetWorldToCameraMatrix());
  bool sawShadowsOnly = false;
  for (const ReplacementItem& item : normals->GetItems())
    if (normals->GetNodes().GetRecord(item.nodeIndex).renderer == &shadowsOnly) sawShadowsOnly = true;
  EXPECT_TRUE(sawShadowsOnly);
  // Neither pass is touched after its Schedule call; items and nodes are read before it.
  normals->Schedule(GetDefaultPassContext());
}

namespace {
// Events go into the same log as the caster draws, giving one sequence whose order can be checked
// by index.
void LogDepthEvent(int eventID) { gCasterDraws.push_back("event " + std::to_string(eventID)); }
}  // namespace

TEST_F(DepthPassTest, TheCameraDepthTextureIsDrawnBetweenItsTwoEvents) {
  AddCaster("box", Vector3f(0, 0, 5), casterMaterial);
  camera->SetDepthTextureMode(1);
  RenderingCommandBuffer* before = RenderingCommandBuffer::Create(kMemRenderer);
  RenderingCommandBuffer* after = RenderingCommandBuffer::Create(kMemRenderer);
  before->IssuePluginEvent(&LogDepthEvent, 0);
  after->IssuePluginEvent(&LogDepthEvent, 1);
  // Each buffer's plugin event carries the number of the camera event it is attached to, so "event
  // 0" in the log names the buffer at camera event 0.
  ASSERT_TRUE(camera->AddCommandBuffer(0, before));
  ASSERT_TRUE(camera->AddCommandBuffer(1, after));
  CameraCullingResult result;
  camera->CullDefault(result);
  // The log is emptied after culling, so index 0 is the first thing the frame itself does.
  gCasterDraws.clear();
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  // The event before, the box's depth pass, the event after; then the box's own pass in the scene.
  ASSERT_GE(gCasterDraws.size(), 3u);
  EXPECT_EQ(gCasterDraws[0], "event 0");
  EXPECT_EQ(gCasterDraws[1], "box");
  EXPECT_EQ(gCasterDraws[2], "event 1");
  ASSERT_NE(result.depthTexture, nullptr);
  EXPECT_GE(GetDefaultPassContext().properties->FindTexture(GetPropertyNameID("_CameraDepthTexture")), 0);
  // The count is taken while result still holds its depth texture, so the baseline already
  // includes that one.
  const size_t inUse = GetTempRenderTexturePool()->GetInUseCount();
  {
    CameraCullingResult gone;
    camera->CullDefault(gone);
    camera->RenderWithCullingResult(gone, GetDefaultPassContext(), Camera::kRenderSetTarget);
    // The second set of results holds a texture of its own, one more than the baseline, until the
    // closing brace destroys it.
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse + 1);
  }
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), inUse) << "the texture goes back with the results";
  camera->SetDepthTextureMode(0);
  // The buffers are detached from the camera before they are released, so the next frame cannot
  // run them.
  camera->RemoveAllCommandBuffers();
  RenderingCommandBuffer::Release(before);
  RenderingCommandBuffer::Release(after);
  // Fresh results are needed here, as the earlier ones still hold a depth texture.
  CameraCullingResult again;
  camera->CullDefault(again);
  camera->RenderWithCullingResult(again, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_EQ(again.depthTexture, nullptr) << "without the mode no depth texture";
  // The active target is global state; resetting it keeps this test's target from reaching the
  // next test.
  RenderTexture::SetActive(nullptr, 0, -1, 0);
}
