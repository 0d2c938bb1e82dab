/*
 * Draws renderers through subshaders picked by a tag, in two stages that may run at different
 * times. Collecting turns material slots into sortable items and copies what drawing needs into
 * the pass's own draw records, and Schedule then starts the sort and queues Execute on the device
 * behind the sort's fence. A pass is collected once, scheduled once and not touched by its creator
 * afterwards. FindReplacementSubShader is also used by the camera's render loop, so both choose
 * subshaders by the same rule.
 */
#include "Runtime/RenderPipeline/ReplacementPasses.h"

#include <bit>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

using Orvex::Material;

namespace {

// isDefault tells the collectors that the slot had no usable material of its own. They then pass
// -1 as the tag value instead of reading the tag from the default material.
Material* ResolveMaterial(int32_t instanceID, bool& isDefault) {
  isDefault = false;
  if (instanceID != 0) {
    Object* object = ResolvePPtr(&instanceID);
    if (object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDMaterial))
      return static_cast<Material*>(object);
  }
  isDefault = true;
  return Material::GetDefaultMaterial();
}

float ViewDepth(const Matrix4x4f& view, const Vector3f& c) {
  return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// Adapts Execute to the plain function pointer that ExecuteAsync takes.
void RunPass(void* pass) { static_cast<ReplacementPass*>(pass)->Execute(); }

}  // namespace

int32_t FindReplacementSubShader(const Shader* shader, const Shader* replacement, int32_t tagNameID,
                                 int32_t tagValueID) {
  const Shadeform::RuntimeShader* own = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
  if (replacement == nullptr) return own != nullptr ? own->activeSubShader : 0;
  // This returns before the replacement's runtime shader is checked, so a result of 0 does not
  // prove that the replacement has loaded. Execute tests that again before it draws.
  if (tagNameID < 0) return 0;
  // A value given by the material wins over the one on its shader. If neither has one, nothing can
  // match and the material is not drawn.
  if (tagValueID < 0) {
    tagValueID = own != nullptr ? own->GetTag(tagNameID, true) : -1;
    if (tagValueID < 0) return -1;
  }
  const Shadeform::RuntimeShader* runtime = replacement->GetRuntimeShader();
  if (runtime == nullptr) return -1;
  // The first match wins: with tag values 7, 9 and 9, a search for 9 returns 1.
  for (size_t i = 0; i < runtime->subShaders.size(); ++i)
    if (runtime->subShaders[i]->GetTag(tagNameID) == tagValueID) return static_cast<int32_t>(i);
  return -1;
}

uint32_t ComputeReplacementSortKey(int32_t subShader, int32_t staticBatchKey, float viewDepth, int32_t materialID) {
  // Taking the raw top bits keeps the order of magnitudes but makes it coarse. A depth of -5 gives
  // 0x302 and -10 gives 0x304, so among negative depths the one closer to zero sorts first, while
  // -10 and -11 share 0x304.
  const uint32_t depthBits = (std::bit_cast<uint32_t>(viewDepth) >> 22) & 0x3FFu;
  // Each field is masked, so larger values wrap: subshader 32 sorts like 0, and material IDs 6 and
  // 7 both give 3. That affects only the order, because the item keeps its full subshader index
  // for drawing.
  return ((static_cast<uint32_t>(subShader) & 0x1Fu) << 27) | ((static_cast<uint32_t>(staticBatchKey) & 0xFFu) << 19) |
         (depthBits << 9) | (((static_cast<uint32_t>(materialID) >> 1) & 0x1Fu) << 4);
}

// Items equal in all three fields compare false both ways, as a sort predicate must.
bool CompareReplacementItems(const ReplacementItem& a, const ReplacementItem& b, const void*) {
  if (a.layerAndOrderKey != b.layerAndOrderKey) return a.layerAndOrderKey < b.layerAndOrderKey;
  if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
  return a.drawOrderHint > b.drawOrderHint;
}

ReplacementPass::ReplacementPass(Shader* replacement, int32_t tagNameID)
    : m_Items(kMemTempJobAlloc), m_Replacement(replacement), m_TagNameID(tagNameID) {
  m_WorldToCamera.SetIdentity();
}

// Covers a pass destroyed without having run. After Execute this is a second Cleanup of the same
// queue, so Cleanup has to allow that.
ReplacementPass::~ReplacementPass() { m_Nodes.Cleanup(); }

// The pass outlives the call that makes it, so it cannot live on the caller's stack. The creator
// holds a reference until Schedule hands it on.
ReplacementPass* ReplacementPass::Create(Shader* replacement, int32_t tagNameID) {
  return NewObjectWithLabel<ReplacementPass>(kMemTempJobAlloc, __FILE__, __LINE__, replacement, tagNameID);
}

// The subshader is looked up first, so a renderer with no matching material never gets a draw
// record.
void ReplacementPass::AddItem(Material* material, int32_t tagValue, int32_t slot, const VisibleNode& node,
                              float viewDepth) {
  Shader* shader = material->GetShader();
  const int32_t subShader = FindReplacementSubShader(shader, m_Replacement, m_TagNameID, tagValue);
  if (subShader < 0) return;
  BaseRenderer* renderer = node.renderer;
  int32_t nodeIndex;
  // Later slots of a renderer reuse the record made for its first matching slot.
  auto found = m_NodeOfRenderer.find(renderer);
  if (found != m_NodeOfRenderer.end()) {
    nodeIndex = found->second;
  } else {
    nodeIndex = renderer->AppendDrawRecord(m_Nodes, -1, -1, m_TagNameID);
    // A failed append is not remembered, so the renderer's next matching slot tries again.
    if (nodeIndex == -1) return;
    m_NodeOfRenderer.emplace(renderer, nodeIndex);
    RendererDrawRecord& record = m_Nodes.GetRecord(nodeIndex);
    // The transform is copied and the item keeps no pointer to the node, so Execute does not
    // depend on the node array still existing.
    record.worldMatrix = node.transform.worldMatrix;
    record.transformType = node.transform.transformType;
  }
  ReplacementItem item;
  item.sortKey = ComputeReplacementSortKey(subShader, renderer->GetStaticBatchKey(), viewDepth, material->GetInstanceID());
  item.nodeIndex = nodeIndex;
  item.subShader = subShader;
  item.shader = m_Replacement;
  item.materialIndex = slot;
  item.lodFade = node.lodFade;
  item.layerAndOrderKey = renderer->GetSortKey();
  item.drawOrderHint = 0;
  if (m_Items.size() == m_Items.capacity()) m_Items.reserve(m_Items.capacity() == 0 ? 1 : m_Items.capacity() * 2);
  m_Items.push_back(item);
}

void ReplacementPass::CollectFromNodes(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera) {
  m_WorldToCamera = worldToCamera;
  // A quarter of the node count is only a starting size, and AddItem doubles the capacity when it
  // runs out.
  m_Items.reserve(nodes.size() / 4);
  for (const VisibleNode& node : nodes) {
    BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr) continue;
    const float depth = ViewDepth(m_WorldToCamera, node.transform.worldAABB.m_Center);
    const int32_t count = renderer->GetMaterialCount();
    for (int32_t slot = 0; slot < count; ++slot) {
      bool isDefault = false;
      Material* material = ResolveMaterial(renderer->GetMaterial(slot), isDefault);
      if (material == nullptr) continue;
      AddItem(material, isDefault ? -1 : material->GetTag(m_TagNameID), slot, node, depth);
    }
  }
  // The map serves one collection only. Collecting again into the same pass would append new
  // records for renderers it already holds.
  m_NodeOfRenderer.clear();
}

void ReplacementPass::CollectFromDrawItems(const DrawItemList& items, const Matrix4x4f& worldToCamera) {
  m_WorldToCamera = worldToCamera;
  m_Items.reserve(items.size() / 4);
  for (const DrawItem& drawItem : items) {
    const VisibleNode& node = *drawItem.node;
    if (node.renderer == nullptr) continue;
    bool isDefault = false;
    // The material is resolved again from the renderer's slot, because the draw item does not tell
    // whether its material was a fallback. The subshader stored in the item is not used either.
    Material* material = ResolveMaterial(node.renderer->GetMaterial(drawItem.materialIndex), isDefault);
    if (material == nullptr) continue;
    // For items sorted by distance this value is a negated square, such as -25 at 5 units, and not
    // a depth. It still moves away from zero with distance, so the key orders it in the same
    // direction.
    AddItem(material, isDefault ? -1 : material->GetTag(m_TagNameID), drawItem.materialIndex, node,
            drawItem.sortDistance);
  }
  m_NodeOfRenderer.clear();
}

void ReplacementPass::Schedule(const ShaderPassContext& state) {
  // Execute runs later, when the caller may already have changed its own context, so it works on
  // this copy.
  CopyShaderPassContext(m_State, state);
  // The jobs sort m_Items in place, so nothing may add to the array or read it before the fence is
  // done.
  m_Fence = ParallelSort<ReplacementItem, &CompareReplacementItems>(m_Items.data(), m_Items.size(), nullptr);
  GfxDevice& device = GetGfxDevice();
  device.ExecuteAsync(&RunPass, this, m_Fence);
  // Queued after the draw command, so the pass lives until Execute has finished. The pass must not
  // be used after this call.
  device.ReleaseAsyncCommandArg(this);
}

void ReplacementPass::Execute() {
  GfxDevice& device = GetGfxDevice();
  DrawCallBatcher batcher(nullptr);
  batcher.SetRenderNodes(&m_Nodes);
  device.SetViewMatrix(m_WorldToCamera);
  const Shadeform::RuntimeShader* runtime = m_Replacement != nullptr ? m_Replacement->GetRuntimeShader() : nullptr;
  for (const ReplacementItem& item : m_Items) {
    const RendererDrawRecord& record = m_Nodes.GetRecord(item.nodeIndex);
    const RendererMaterialRecord& materialRecord = m_Nodes.GetMaterials(item.nodeIndex)[item.materialIndex];
    const int32_t subset = m_Nodes.GetSubsets(item.nodeIndex)[item.materialIndex];
    if (materialRecord.sharedMaterial == nullptr) continue;
    SharedMaterialData& shared = *SharedMaterialData::FromThreadShared(materialRecord.sharedMaterial);
    // A replacement render without a replacement shader draws each material with its own shader.
    Shader* shader = m_Replacement != nullptr ? m_Replacement : shared.shader;
    const Shadeform::RuntimeShader* drawn = m_Replacement != nullptr ? runtime : (shader != nullptr ? shader->GetRuntimeShader() : nullptr);
    // Guards the index against the shader that is really drawn, and skips the item when that
    // shader has no runtime data.
    if (drawn == nullptr || item.subShader < 0 || item.subShader >= static_cast<int32_t>(drawn->subShaders.size())) continue;
    SetLODFadeAndKeywords(device, m_State, item.lodFade);
    SetWorldTransformParamsSign(device, (record.transformType & kOddNegativeScaleTransform) != 0);
    const Shadeform::SubShader& sub = *drawn->subShaders[static_cast<size_t>(item.subShader)];
    // All passes of the subshader are drawn in order for one item before the next item starts.
    for (size_t j = 0; j < sub.passes.size(); ++j) {
      // The material's keywords are added for this one ApplyPass call. Without the restore they
      // would leak into the draws of later items.
      const ShaderKeywordSet saved = m_State.keywords;
      m_State.keywords = m_State.keywords | shared.keywords;
      const ChannelAssigns* channels =
          sub.passes[j]->ApplyPass(shared.stateKey, &shared.properties, m_State, shader, static_cast<int32_t>(j));
      m_State.keywords = saved;
      // A pass that yields no channels is skipped, and the remaining passes still run.
      if (channels != nullptr) batcher.DrawRecordNow(item.nodeIndex, subset, channels);
    }
  }
  // The loop reads records, materials and subsets from the queue throughout, so they can be
  // released only here.
  m_Nodes.Cleanup();
}

namespace {

// A null or empty name becomes -1, which FindReplacementSubShader treats as no tag and answers
// with the first subshader.
int32_t TagID(const char* tagName) {
  return tagName != nullptr && tagName[0] != '\0' ? GetShaderTagID(tagName) : -1;
}

}  // namespace

// The nodes and the state need to last only until this returns, since the pass has copied what it
// uses from both.
void DrawSceneWithReplacement(const dynamic_array<VisibleNode>& nodes, const Matrix4x4f& worldToCamera,
                              Shader* replacement, const char* tagName, ShaderPassContext& state) {
  ReplacementPass* pass = ReplacementPass::Create(replacement, TagID(tagName));
  pass->CollectFromNodes(nodes, worldToCamera);
  pass->Schedule(state);
}

// Only slots that already have a draw item are considered, so renderers left out by BuildDrawItems
// stay out here too.
void DrawItemsWithReplacement(const DrawItemList& items, const Matrix4x4f& worldToCamera, Shader* replacement,
                              const char* tagName, ShaderPassContext& state) {
  ReplacementPass* pass = ReplacementPass::Create(replacement, TagID(tagName));
  pass->CollectFromDrawItems(items, worldToCamera);
  pass->Schedule(state);
}
