/*
 * Collects consecutive compatible draws and sends them to the device as one batch. Add and AddNode
 * both go through SwitchPass, which flushes the pending list when the pass or renderer type
 * changes or the draw cannot batch, so draws added through them keep their order. Flush picks
 * between a single draw and a multi-instance draw, and uses the pass remembered by SwitchPass, not
 * one stored with each entry. Below the class are the state comparison and the fade and mirroring
 * values that render loops set between batches.
 */
#include "Runtime/RenderPipeline/DrawCallBatcher.h"

#include <cmath>

#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Settings/BuildSettings.h"

namespace {

constexpr size_t kReservedInstances = 128;

}  // namespace

DrawCallBatcher::DrawCallBatcher(void* owner)
    : m_Properties(kMemTempAlloc),
      m_BuiltinValues(&GetGfxDevice().GetBuiltinParamValues()),
      m_Device(&GetGfxDevice()),
      m_Pending(kMemTempAlloc),
      m_Owner(owner) {
  // The growth in Add and AddNode doubles the capacity, which works only because it starts above
  // zero here.
  m_Pending.reserve(kReservedInstances);
}

// Does not flush: entries still pending at this point are dropped undrawn.
DrawCallBatcher::~DrawCallBatcher() = default;

void DrawCallBatcher::FlushProperties() {
  m_Device->SetShaderProperties(m_Properties);
  // Emptying the sheet brings the property count back to zero, so the next draw does not send the
  // same values again.
  m_Properties.Clear(true);
}

void DrawCallBatcher::SwitchPass(const ChannelAssigns* pass, int32_t key, bool batchable) {
  if (pass != m_CurrentPass || key != m_CurrentKey || !batchable) {
    // Flush draws with m_CurrentPass, so it has to run before the members take the new pass. A
    // draw that cannot batch also flushes, which keeps it behind the draws queued earlier.
    Flush();
    m_CurrentPass = pass;
    m_CurrentKey = key;
  }
}

void DrawCallBatcher::Add(BaseRenderer& renderer, const RendererTransformData& transform, int32_t subsetIndex,
                          const ChannelAssigns* pass, uint32_t passFlags) {
  if (m_Properties.GetPropertyCount() != 0) FlushProperties();
  const bool batchable = (passFlags & kPassAllowsBatching) != 0 && renderer.GetRenderNodeFlag();
  SwitchPass(pass, renderer.GetRendererType(), batchable);
  if (batchable) {
    if (m_Pending.size() == m_Pending.capacity()) m_Pending.reserve(m_Pending.capacity() * 2);
    // Node -1 marks an entry that has no draw record; Flush then calls the renderer directly.
    m_Pending.push_back(BatchInstance{transform.worldMatrix, &renderer, -1, subsetIndex,
                                      static_cast<int32_t>(transform.transformType)});
    return;
  }
  m_Device->SetWorldMatrixAndType(transform.worldMatrix, static_cast<int>(transform.transformType));
  renderer.Render(subsetIndex, pass);
}

// Record-based counterpart of Add. It drops the draw when no node queue is set, and bit 0 of the
// record's flags takes the place of the renderer's own batching flag.
void DrawCallBatcher::AddNode(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass, uint32_t passFlags) {
  if (m_Nodes == nullptr) return;
  if (m_Properties.GetPropertyCount() != 0) FlushProperties();
  const RendererDrawRecord& record = m_Nodes->GetRecord(node);
  const bool batchable = (record.flags & 1) != 0 && (passFlags & kPassAllowsBatching) != 0;
  SwitchPass(pass, record.rendererType, batchable);
  if (batchable) {
    if (m_Pending.size() == m_Pending.capacity()) m_Pending.reserve(m_Pending.capacity() * 2);
    m_Pending.push_back(BatchInstance{record.worldMatrix, record.renderer, node, subsetIndex,
                                      static_cast<int32_t>(record.transformType), record.batchRecord});
    return;
  }
  m_Device->SetWorldMatrixAndType(record.worldMatrix, static_cast<int>(record.transformType));
  DrawNode(node, subsetIndex, pass);
}

// The record's draw function takes the pass by reference, so it is used only with a non-null pass.
// Otherwise the renderer draws itself, and a record with neither draws nothing.
void DrawCallBatcher::DrawNode(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass) {
  RendererDrawRecord& record = m_Nodes->GetRecord(node);
  if (record.draw != nullptr && pass != nullptr) {
    record.draw(*m_Nodes, node, *pass, subsetIndex);
  } else if (record.renderer != nullptr) {
    record.renderer->Render(subsetIndex, pass);
  }
}

// Leaves the pending list alone, so entries queued earlier are drawn after this one unless the
// caller flushes first.
void DrawCallBatcher::RenderNow(BaseRenderer& renderer, const RendererTransformData& transform, int32_t subsetIndex,
                                const ChannelAssigns* pass) {
  if (m_Properties.GetPropertyCount() != 0) FlushProperties();
  m_Device->SetWorldMatrixAndType(transform.worldMatrix, static_cast<int>(transform.transformType));
  renderer.Render(subsetIndex, pass);
}

void DrawCallBatcher::DrawRecordNow(int32_t node, int32_t subsetIndex, const ChannelAssigns* pass) {
  if (m_Nodes == nullptr) return;
  if (m_Properties.GetPropertyCount() != 0) FlushProperties();
  const RendererDrawRecord& record = m_Nodes->GetRecord(node);
  m_Device->SetWorldMatrixAndType(record.worldMatrix, static_cast<int>(record.transformType));
  DrawNode(node, subsetIndex, pass);
}

void DrawCallBatcher::Flush() {
  const size_t count = m_Pending.size();
  if (count == 0) return;
  // The first entry can stand for the whole batch because SwitchPass lets only one pass and one
  // renderer type into the list.
  const BatchInstance& first = m_Pending[0];
  if (count == 1) {
    m_Device->SetWorldMatrixAndType(first.worldMatrix, first.transformType);
    if (first.node == -1 || m_Nodes == nullptr)
      first.renderer->Render(first.subsetIndex, m_CurrentPass);
    else
      DrawNode(first.node, first.subsetIndex, m_CurrentPass);
  } else {
    const BuildSettings* build = GetBuildSettingsPtr();
    // Without build settings, dynamic batching counts as enabled. The flag is only passed along in
    // the list; several entries still go out in one call when it is 0.
    const bool enabled = build == nullptr || build->enableDynamicBatching;
    // The list points straight into m_Pending, so it is valid only until the entries are reset
    // below.
    BatchInstanceList list{m_Pending.data(), static_cast<int32_t>(count),
                           static_cast<uint8_t>(m_DynamicBatchingAllowed != 0 && enabled ? 1 : 0)};
    const RendererDrawRecord* record = first.node != -1 && m_Nodes != nullptr ? &m_Nodes->GetRecord(first.node) : nullptr;
    if (record != nullptr && record->drawSeveral != nullptr && m_CurrentPass != nullptr) {
      record->drawSeveral(*m_Nodes, list, *m_CurrentPass, true);
    } else {
      first.renderer->RenderMultiple(&list, m_CurrentPass);
    }
  }
  m_Pending.resize_uninitialized(0);
}

bool DrawStateKey::Differs(const DrawStateKey& other) const {
  if (material != other.material || shader != other.shader || customPropertiesHash != other.customPropertiesHash ||
      subShader != other.subShader || lightmapIndices != other.lightmapIndices)
    return true;
  // Zero gets a class of its own because it means no fade at all: 0 and 0.03 fall into the same
  // sixteenth but need different keywords.
  const auto signClass = [](float f) { return f == 0.0f ? 0 : (f < 0.0f ? 1 : 2); };
  if (signClass(lodFade) != signClass(other.lodFade)) return true;
  if (lodFade < 0.0f) return std::fabs(lodFade - other.lodFade) > 1e-6f;
  // Reached only when both fades are zero or both positive. 0.25 and 0.30 give step 4 and count as
  // equal; 0.32 gives step 5 and differs.
  return std::floor(16.0f * lodFade) != std::floor(16.0f * other.lodFade);
}

void SetLODFadeAndKeywords(GfxDevice& device, ShaderPassContext& context, float fade) {
  device.SetLODFadeValue(std::fabs(fade));
  // Both keywords are cleared first, so at most one is on afterwards and a fade of zero leaves
  // neither.
  context.keywords.Disable(kShaderKeywordLODFadePercentage);
  context.keywords.Disable(kShaderKeywordLODFadeCrossfade);
  if (fade > 0.0f) context.keywords.Enable(kShaderKeywordLODFadeCrossfade);
  if (fade < 0.0f) context.keywords.Enable(kShaderKeywordLODFadePercentage);
}

void SetWorldTransformParamsSign(GfxDevice& device, bool mirrored) {
  device.GetBuiltinParamValues().vectors[kBuiltinVectorWorldTransformParams].w = mirrored ? -1.0f : 1.0f;
}
