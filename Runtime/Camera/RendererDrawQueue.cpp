/*
 * Copies renderers into draw records that stay valid while the renderers change, and later gives
 * back what the records hold. AppendDrawRecord refreshes the cached placement, reserves space for
 * materials and subsets, then fills the record and takes its references. Cleanup returns those
 * references and empties both arrays.
 */
#include "Runtime/Camera/RendererDrawQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Material.h"

RendererDrawQueue::RendererDrawQueue() : m_Records(kMemDefault), m_Data(kMemDefault) {}

int32_t RendererDrawQueue::AppendRecord() {
  // Capacity doubles from 1, and growth may move the records, so a reference from GetRecord must
  // not be kept across an append.
  if (m_Records.size() == m_Records.capacity()) m_Records.reserve(std::max<size_t>(1, m_Records.capacity() * 2));
  m_Records.emplace_back();
  // Zeroing leaves callbacks and the property sheet null, which Cleanup relies on to skip them.
  std::memset(&m_Records.back(), 0, sizeof(RendererDrawRecord));
  m_Records.back().batchRecord = -1;
  return static_cast<int32_t>(m_Records.size() - 1);
}

// The offset is rounded up to a multiple of 8: with 13 bytes in use, the next block starts at 16.
uint32_t RendererDrawQueue::AllocateData(size_t bytes) {
  // Blocks hold pointers: each starts 8-byte aligned.
  const size_t offset = (m_Data.size() + 7) & ~size_t{7};
  const size_t need = offset + bytes;
  if (need > m_Data.capacity()) m_Data.reserve(std::max(need, m_Data.capacity() * 2));
  m_Data.resize_initialized(need, 0);
  return static_cast<uint32_t>(offset);
}

void RendererDrawQueue::Cleanup() {
  for (int32_t node = 0; node < GetRecordCount(); ++node) {
    RendererDrawRecord& record = GetRecord(node);
    // Runs first, while the record's materials and property sheet are still held.
    if (record.cleanup != nullptr) record.cleanup(*this, node);
    if (record.renderable == 0) {
      const RendererMaterialRecord* materials = GetMaterials(node);
      for (int32_t i = 0; i < record.materialCount; ++i)
        if (materials[i].sharedMaterial != nullptr)
          Orvex::Material::ReleaseSharedForDrawRecord(materials[i].sharedMaterial);
    }
    if (record.customProperties != nullptr) ThreadSharedObject::Release(record.customProperties, kMemShader);
  }
  // Emptying the arrays makes a repeated call harmless, such as the one from the destructor.
  m_Records.clear();
  m_Data.clear();
}

int32_t BaseRenderer::AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey) {
  const int32_t node = queue.AppendRecord();
  if (m_TransformDirty || m_BoundsDirty) {
    UpdateTransformInfo();
    m_TransformDirty = m_BoundsDirty = false;
  }
  const int32_t count = std::max(GetMaterialCount(), 0);
  const uint32_t materialsOffset = queue.AllocateData(sizeof(RendererMaterialRecord) * static_cast<size_t>(count));
  const uint32_t subsetsOffset = queue.AllocateData(sizeof(int32_t) * static_cast<size_t>(count));
  RendererDrawRecord& record = queue.GetRecord(node);
  record.list = list;
  record.index = index;
  record.worldMatrix = m_TransformInfo.worldMatrix;
  record.transformType = m_TransformInfo.transformType;
  record.materialCount = count;
  record.lightmapTilingOffset = m_LightmapTilingOffset;
  record.lightmapTilingOffsetDynamic = m_LightmapTilingOffsetDynamic;
  record.lightmapIndex = m_LightmapIndex;
  record.lightmapIndexDynamic = m_LightmapIndexDynamic;
  record.reflectionProbeUsage = m_ReflectionProbeUsage;
  record.worldAABB = m_TransformInfo.worldAABB;
  Object* anchor = m_ProbeAnchor != 0 ? ResolvePPtr(&m_ProbeAnchor) : nullptr;
  // Only the centre moves to the anchor; the box keeps its extent.
  if (anchor != nullptr && anchor->GetClassID() == kClassIDTransform)
    record.worldAABB.m_Center = static_cast<Transform*>(anchor)->GetPosition();
  record.probeData = -1;
  record.probeIndex = -1;
  // A renderer with m_CastShadows at 2 that receives shadows and has no render-node flag gets 2 +
  // 4 = 6.
  record.flags = static_cast<uint8_t>((GetRenderNodeFlag() ? 1 : 0) | (m_CastShadows == 2 ? 2 : 0) |
                                      (m_ReceiveShadows ? 4 : 0));
  record.rendererType = m_RendererType;
  record.renderable = 0;
  record.renderer = this;
  record.batchRecord = m_BatchRecord;
  record.materialsOffset = materialsOffset;
  record.subsetsOffset = subsetsOffset;
  // Pointers are taken after both allocations, because the second may move the buffer that holds
  // the first block.
  auto* materials = reinterpret_cast<RendererMaterialRecord*>(queue.GetData(materialsOffset));
  auto* subsets = reinterpret_cast<int32_t*>(queue.GetData(subsetsOffset));
  for (int32_t i = 0; i < count; ++i) {
    int32_t tagValue = -1;
    ThreadSharedObject* shared = Orvex::Material::AcquireSharedForDrawRecord(GetMaterial(i), tagKey, &tagValue);
    materials[i] = RendererMaterialRecord{shared, shared != nullptr ? tagValue : -1};
    subsets[i] = GetSubsetIndex(i);
  }
  // Offset 0 can be a real block, so -1 marks the absence of custom data.
  record.customDataOffset = -1;
  if (m_CustomProperties != nullptr) {
    record.customPropertyHash = static_cast<uint32_t>(m_CustomProperties->GetHash());
    // This reference makes GetOrCreateCustomProperties clone the sheet before the next edit, so
    // the recorded values and hash stay in step.
    m_CustomProperties->Retain();
    record.customProperties = m_CustomProperties;
  }
  return node;
}
