/*
 * Draws scene depth in two stages. Collection turns visible nodes or draw items into a flat list
 * of sortable items plus one draw record per renderer; Schedule then copies the shader context,
 * starts the sort and queues Execute, which walks the sorted list and feeds a DrawCallBatcher. A
 * pass serves once, in the order create, collect, schedule, and the caller must not touch it
 * afterwards. PrepareCameraDepthTextures sits on top: it takes pooled targets, clears them, has
 * the scene drawn into them and publishes them as global shader textures.
 */
#include "Runtime/RenderPipeline/DepthPasses.h"

#include <cmath>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/ReplacementPasses.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

using Orvex::Material;

namespace {

constexpr uint8_t kCastShadowsOnly = 3;

// Gives null for an empty slot, an ID that resolves to nothing, or an object that is not a
// material; the class check has to precede the static_cast, which verifies nothing itself.
Material* ResolveSlotMaterial(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  Object* object = ResolvePPtr(&instanceID);
  if (object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial)) return static_cast<Material*>(object);
  return nullptr;
}

// Only the third row of the view matrix is needed, because the sort uses just the view-space z of
// the point. With a row of (0, 0, -1, 10), a centre at z = 4 gives 6.
float DepthAlongView(const Matrix4x4f& view, const Vector3f& c) {
  return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

bool LessDepthItem(const DepthItem& a, const DepthItem& b, const void*) { return a.sortKey < b.sortKey; }

void RunDepthPass(void* pass) { static_cast<DepthPass*>(pass)->Execute(); }

// Fades at or above zero are compared in sixteenths: 0.50 and 0.55 both truncate to step 8 and can
// share a batch, while 0.57 lands in step 9 and cannot. Negative fades must match almost exactly,
// and fades of opposite sign never match.
bool SameFade(float a, float b) {
  if ((a < 0.0f) != (b < 0.0f)) return false;
  if (a < 0.0f) return std::fabs(a - b) <= 1e-6f;
  return static_cast<int>(a * 16.0f) == static_cast<int>(b * 16.0f);
}

}  // namespace

DepthPass::DepthPass(Shader* replacement, int32_t tagNameID, bool noBatch)
    : m_Items(kMemTempJobAlloc), m_NoBatch(noBatch ? 1 : 0), m_Replacement(replacement), m_TagNameID(tagNameID) {
  m_WorldToCamera.SetIdentity();
}

// Execute has already cleaned the nodes of a pass that was drawn, so Cleanup must tolerate a
// second call; this one covers a pass destroyed without drawing.
DepthPass::~DepthPass() { m_Nodes.Cleanup(); }

DepthPass* DepthPass::Create(Shader* replacement, int32_t tagNameID, bool noBatch) {
  return NewObjectWithLabel<DepthPass>(kMemTempJobAlloc, __FILE__, __LINE__, replacement, tagNameID, noBatch);
}

// Adds at most one item for a material slot. Slots drop out when the queue is past the geometry
// range, when no subshader matches the replacement tag, or when the chosen subshader has no
// shadow-caster pass. The tests run before the renderer gets a draw record, so a renderer with no
// usable slot adds none.
void DepthPass::AddItem(Material* material, int32_t tagValue, int32_t slot, const VisibleNode& node, float viewDepth) {
  if (material->GetActualRenderQueue() > kGeometryQueueLast) return;
  Shader* own = material->GetShader();
  const int32_t subShader = FindReplacementSubShader(own, m_Replacement, m_TagNameID, tagValue);
  if (subShader < 0) return;
  Shader* shader = m_Replacement != nullptr ? m_Replacement : own;
  int32_t passIndex = 0;
  if (shader == nullptr || shader->GetShadowCasterPassForSubShader(subShader, &passIndex) == nullptr) return;
  BaseRenderer* renderer = node.renderer;
  int32_t nodeIndex;
  // The slots of one renderer share one draw record. The map finds the record made for an earlier
  // slot, so a renderer with three usable materials yields three items and a single node.
  auto found = m_NodeOfRenderer.find(renderer);
  if (found != m_NodeOfRenderer.end()) {
    nodeIndex = found->second;
  } else {
    nodeIndex = renderer->AppendDrawRecord(m_Nodes, -1, -1, m_TagNameID);
    // A failed append is not remembered in the map, so the renderer's next slot tries again.
    if (nodeIndex == -1) return;
    m_NodeOfRenderer.emplace(renderer, nodeIndex);
    RendererDrawRecord& record = m_Nodes.GetRecord(nodeIndex);
    // The transform comes from the visible node, so the draw uses the matrix that was current when
    // the node was gathered.
    record.worldMatrix = node.transform.worldMatrix;
    record.transformType = node.transform.transformType;
  }
  DepthItem item;
  item.sortKey = ComputeReplacementSortKey(subShader, renderer->GetStaticBatchKey(), viewDepth, material->GetInstanceID());
  item.nodeIndex = nodeIndex;
  item.subShader = subShader;
  item.shader = shader;
  item.materialIndex = slot;
  item.lodFade = node.lodFade;
  // Capacity doubles by hand, and zero needs its own case because twice zero stays zero. One
  // visible node, for example, makes the collectors reserve 1 / 2 = 0 items.
  if (m_Items.size() == m_Items.capacity()) m_Items.reserve(m_Items.capacity() == 0 ? 1 : m_Items.capacity() * 2);
  m_Items.push_back(item);
}

void DepthPass::CollectFromNodes(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera) {
  // Kept for Execute, which sets the same matrix on the device, so sorting and drawing agree on
  // the view.
  m_WorldToCamera = worldToCamera;
  m_Items.reserve(nodes.size() / 2);
  for (const VisibleNode& node : nodes) {
    BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->GetCastShadows() == kCastShadowsOnly) continue;
    // One depth per node, taken at the centre of its world bounds and shared by all its material
    // slots.
    const float depth = DepthAlongView(m_WorldToCamera, node.transform.worldAABB.m_Center);
    for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot) {
      Material* material = ResolveSlotMaterial(renderer->GetMaterial(slot));
      if (material == nullptr) continue;
      AddItem(material, material->GetTag(m_TagNameID), slot, node, depth);
    }
  }
  // The renderer pointers serve as keys during collection only; from here on the items refer to
  // nodes by index.
  m_NodeOfRenderer.clear();
}

// Differs from CollectFromNodes in that each draw item names a single material slot and brings its
// own sort distance, so no depth is computed. The node pointer of every item must be valid, as it
// is dereferenced before any test.
void DepthPass::CollectFromDrawItems(const DrawItemList& items, const Matrix4x4f& worldToCamera) {
  m_WorldToCamera = worldToCamera;
  m_Items.reserve(items.size() / 2);
  for (const DrawItem& drawItem : items) {
    const VisibleNode& node = *drawItem.node;
    if (node.renderer == nullptr || node.renderer->GetCastShadows() == kCastShadowsOnly) continue;
    Material* material = ResolveSlotMaterial(node.renderer->GetMaterial(drawItem.materialIndex));
    if (material == nullptr) continue;
    AddItem(material, material->GetTag(m_TagNameID), drawItem.materialIndex, node, drawItem.sortDistance);
  }
  m_NodeOfRenderer.clear();
}

void DepthPass::Schedule(const ShaderPassContext& state) {
  // Drawing may happen after the caller has moved on and changed its context, so the pass works
  // from its own copy.
  CopyShaderPassContext(m_State, state);
  // The sort reorders m_Items in place, so nothing may be added to the list from this point on.
  // The fence travels with the draw command because Execute depends on the sorted order.
  m_Fence = ParallelSort<DepthItem, &LessDepthItem>(m_Items.data(), m_Items.size(), nullptr);
  GfxDevice& device = GetGfxDevice();
  device.ExecuteAsync(&RunDepthPass, this, m_Fence);
  // Must follow ExecuteAsync, since it gives up the pass that the queued command still takes as
  // its argument.
  device.ReleaseAsyncCommandArg(this);
}

void DepthPass::Execute() {
  GfxDevice& device = GetGfxDevice();
  DrawCallBatcher batcher(nullptr);
  // Without the node queue, AddNode would return without drawing anything.
  batcher.SetRenderNodes(&m_Nodes);
  device.SetViewMatrix(m_WorldToCamera);
  // Shadow-caster passes are borrowed here to draw plain depth, so the light's shadow bias is
  // zeroed; a value left from earlier shadow drawing would otherwise still be set.
  device.GetBuiltinParamValues().vectors[kBuiltinVectorLightShadowBias] = Vector4f(0, 0, 0, 0);
  SelectShadowKeywords(m_State.keywords, 1, 1, false, false);
  bool havePrevious = false;
  float previousFade = 0.0f;
  const ThreadSharedObject* previousMaterial = nullptr;
  const Shader* previousShader = nullptr;
  int32_t previousSubShader = -1;
  uint32_t previousHash = 0;
  const ChannelAssigns* applied = nullptr;
  for (const DepthItem& item : m_Items) {
    const RendererDrawRecord& record = m_Nodes.GetRecord(item.nodeIndex);
    const RendererMaterialRecord& materialRecord = m_Nodes.GetMaterials(item.nodeIndex)[item.materialIndex];
    const int32_t subset = m_Nodes.GetSubsets(item.nodeIndex)[item.materialIndex];
    // A slot without a shared material is skipped before the comparison, so it neither ends the
    // current run nor changes the remembered state.
    if (materialRecord.sharedMaterial == nullptr) continue;
    // Consecutive items that agree on fade step, material, shader, subshader and custom properties
    // reuse the applied pass. The havePrevious flag makes the first drawable item always apply its
    // state.
    const bool same = havePrevious && SameFade(item.lodFade, previousFade) &&
                      materialRecord.sharedMaterial == previousMaterial && item.shader == previousShader &&
                      item.subShader == previousSubShader && record.customPropertyHash == previousHash;
    if (!same) {
      // Pending instances are drawn with whatever state the device holds at flush time, so they
      // must go out before any of it changes.
      batcher.Flush();
      SetLODFadeAndKeywords(device, m_State, item.lodFade);
      SetWorldTransformParamsSign(device, (record.transformType & kOddNegativeScaleTransform) != 0);
      SharedMaterialData& shared = *SharedMaterialData::FromThreadShared(materialRecord.sharedMaterial);
      int32_t passIndex = 0;
      Shadeform::Pass* pass = item.shader->GetShadowCasterPassForSubShader(item.subShader, &passIndex);
      // The material's keywords count only while its pass is applied. Restoring the saved set
      // keeps them from leaking into the next material's variant.
      const ShaderKeywordSet saved = m_State.keywords;
      m_State.keywords = m_State.keywords | shared.keywords;
      // A missing pass leaves applied null. The state is still remembered below, so equal items
      // that follow are skipped without another lookup.
      applied = pass != nullptr ? pass->ApplyPass(shared.stateKey, &shared.properties, m_State, item.shader, passIndex)
                                : nullptr;
      m_State.keywords = saved;
      havePrevious = true;
      previousFade = item.lodFade;
      previousMaterial = materialRecord.sharedMaterial;
      previousShader = item.shader;
      previousSubShader = item.subShader;
      previousHash = record.customPropertyHash;
    } else if (m_NoBatch != 0 && record.staticBatchKey == 0) {
      batcher.Flush();
    }
    if (applied != nullptr) batcher.AddNode(item.nodeIndex, subset, applied, kPassAllowsBatching);
  }
  // The batcher's destructor does not flush, so the last run would be lost without this call. It
  // must also precede the cleanup, because pending entries refer to m_Nodes by index.
  batcher.Flush();
  m_Nodes.Cleanup();
}

void DrawSceneDepth(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera, Shader* replacement,
                    int32_t tagNameID, ShaderPassContext& state) {
  DepthPass* pass = DepthPass::Create(replacement, tagNameID, false);
  pass->CollectFromNodes(nodes, worldToCamera);
  pass->Schedule(state);
}

void DrawItemsDepth(const DrawItemList& items, const Matrix4x4f& worldToCamera, Shader* replacement,
                    int32_t tagNameID, bool noBatch, ShaderPassContext& state) {
  DepthPass* pass = DepthPass::Create(replacement, tagNameID, noBatch);
  pass->CollectFromDrawItems(items, worldToCamera);
  pass->Schedule(state);
}

namespace {

// Takes the pointer by reference and clears it even when there is no pool, so the culling result
// keeps no pointer to a texture already returned.
void GiveBack(RenderTexture*& texture) {
  if (texture != nullptr)
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) pool->ReleaseTempBuffer(texture);
  texture = nullptr;
}

void SetGlobalTexture(ShaderPassContext& state, const char* name, const RenderTexture* texture) {
  if (state.properties == nullptr || texture == nullptr) return;
  state.properties->SetTextureID(GetPropertyNameID(name), static_cast<int32_t>(texture->GetTextureID()),
                                 texture->GetDimension());
}

// On success the new target is already active, so the caller's next clear and draws land in it. A
// null result leaves the active target unchanged.
RenderTexture* TakeTarget(int32_t depthFormat, int32_t colorFormat, const char* name) {
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  if (pool == nullptr) return nullptr;
  RenderTexture* texture = pool->GetTempBuffer(-1, -1, depthFormat, colorFormat, 0, 1, 1);
  if (texture == nullptr) return nullptr;
  texture->SetName(name);
  texture->SetFilterMode(0);
  RenderTexture::SetActive(texture, 0, -1, 0);
  return texture;
}

void FireCameraEvent(Camera& camera, int event, ShaderPassContext& state) {
  camera.GetCommandBuffers().Execute(event, state);
}

}  // namespace

void PrepareCameraDepthTextures(Camera& camera, CameraCullingResult& results) {
  CameraCullingResult& textures = results;  // a render that runs twice with one result draws them anew
  // Both textures are returned before the early exits, so a camera that no longer wants them ends
  // with null pointers instead of stale ones.
  GiveBack(textures.depthTexture);
  GiveBack(textures.depthNormalsTexture);
  int32_t mode = camera.GetDepthTextureMode();
  // The collection of screen-space shadows rebuilds each pixel's world point from the depth texture.
  if (NeedsDepthForScreenSpaceShadows(results)) mode |= 1;
  const GraphicsCaps& caps = GetGraphicsCaps();
  // Shadows can add bit 0 to the camera's own wish: a mode of 2 becomes 3, and both textures are
  // drawn.
  if ((mode & 3) == 0 || !caps.supportsRenderTextures) return;
  GfxDevice& device = GetGfxDevice();
  ShaderPassContext& state = GetDefaultPassContext();
  // Index 1 is the same colour format that TakeTarget is asked for on the next line; change both
  // together.
  if ((mode & 1) != 0 && caps.supportsRenderTextureFormat[1]) {
    textures.depthTexture = TakeTarget(2, 1, "Camera DepthTexture");
    if (textures.depthTexture != nullptr) {
      // Pixels that no renderer covers keep the value 1, the far end of the depth range.
      device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
      camera.PrepareRenderState(state, 0);
      FireCameraEvent(camera, 0, state);
      DrawSceneDepth(results.visibleNodes, camera.GetWorldToCameraMatrix(), results.replacementShader,
                     results.replacementTag, state);
      device.SetNegativeScaleBackface(false);
      SetGlobalTexture(state, "_CameraDepthTexture", textures.depthTexture);
      SetGlobalTexture(state, "_LastCameraDepthTexture", textures.depthTexture);
      // Fires after the globals are set, so command buffers on this event can already sample the
      // new texture.
      FireCameraEvent(camera, 1, state);
    }
  }
  if ((mode & 2) != 0) {
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    // A missing or unsupported shader leaves depthNormalsTexture null and sets no global for it.
    if (shader != nullptr && shader->IsSupported()) {
      textures.depthNormalsTexture = TakeTarget(1, 0, "Camera DepthNormalsTexture");
      if (textures.depthNormalsTexture != nullptr) {
        device.Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1, 1), 1.0f, 0);
        camera.PrepareRenderState(state, 0);
        FireCameraEvent(camera, 2, state);
        DrawSceneWithReplacement(results.visibleNodes, camera.GetWorldToCameraMatrix(), shader, "RenderType", state);
        device.SetNegativeScaleBackface(false);
        SetGlobalTexture(state, "_CameraDepthNormalsTexture", textures.depthNormalsTexture);
        SetGlobalTexture(state, "_LastCameraDepthNormalsTexture", textures.depthNormalsTexture);
        FireCameraEvent(camera, 3, state);
      }
    }
  }
  // The camera's own target comes back on the GL devices.
  RenderTexture::SetActive(static_cast<RenderTexture*>(camera.GetCurrentTarget()), 0, -1, 0);
}
