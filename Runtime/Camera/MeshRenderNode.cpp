/*
 * Draws a flattened mesh renderer from its queue record alone and later drops what the record
 * held. The draw callback finds the node's data block through customDataOffset, has
 * FillMeshBuffers gather the streams and a vertex declaration, picks the submesh's range and
 * issues one DrawBuffers call. The clean-up callback releases the shared blocks and sets the
 * offset to -1, after which both callbacks return early. A record's draws therefore have to come
 * before its clean-up.
 */
#include "Runtime/Camera/MeshRenderNode.h"

#include <algorithm>

#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

bool FillMeshBuffers(const MeshRenderNodeData& data, uint32_t requestedChannels, MeshBuffers& out) {
  out.Clear();
  const SharedMeshRenderingData& main = *data.renderingData;
  MeshVertexFormat* format = main.GetVertexFormat();
  const uint32_t vertexCount = data.sharedData->m_VertexData.GetVertexCount();
  if (format == nullptr || vertexCount == 0) return false;
  out.indexBuffer = main.GetIndexBuffer();
  for (int slot = 0; slot < kMaxMeshBufferStreams && main.GetVertexBuffer(slot) != nullptr; ++slot)
    out.streams[out.streamCount++] = VertexStream{main.GetVertexBuffer(slot), main.GetStride(slot)};
  if (data.skinnedVertexBuffer != nullptr) {
    // Only the buffer is swapped and the stride of slot 0 remains, so skinned vertices must keep
    // the layout of the main mesh's first stream. The count is raised to 1 in case the main mesh
    // supplied no stream at all.
    out.streams[0].buffer = data.skinnedVertexBuffer;
    out.streamCount = std::max(out.streamCount, 1);
  }
  uint32_t present = data.sharedData->m_VertexData.GetChannelMask();
  const MeshVertexFormat* second = nullptr;
  bool fits = true;
  if (data.additionalRenderingData != nullptr) {
    const SharedMeshRenderingData& extra = *data.additionalRenderingData;
    int copied = 0;
    for (int slot = 0; slot < kMaxMeshBufferStreams && fits; ++slot) {
      // Empty slots are skipped here, whereas the main mesh's loop stops at its first one. With 3
      // main streams and 2 extra, the first extra takes the fourth place and the second clears
      // fits.
      if (extra.GetVertexBuffer(slot) == nullptr) continue;
      if (out.streamCount == kMaxMeshBufferStreams) {
        fits = false;
        break;
      }
      out.streams[out.streamCount++] = VertexStream{extra.GetVertexBuffer(slot), extra.GetStride(slot)};
      ++copied;
    }
    // The additional mesh's channels and format count only once one of its buffers was added;
    // otherwise the declaration would describe data that no stream carries.
    if (fits && copied > 0) {
      if (data.additionalSharedData != nullptr) present |= data.additionalSharedData->m_VertexData.GetChannelMask();
      second = extra.GetVertexFormat();
    }
  }
  if (fits)
    fits = AddDefaultVertexStreams(GetGfxDevice(), out.streams, out.streamCount, kMaxMeshBufferStreams, vertexCount,
                                   requestedChannels, present);
  if (!fits) {
    LogMessageOnce(EngineString("A mesh renderer's draw needs more than four vertex streams; the draw is skipped"),
                   kLogModeError, data.rendererInstanceID);
    out.Clear();
    return false;
  }
  out.declaration = format->GetVertexDeclaration(requestedChannels, second);
  return out.HasGeometry();
}

void MeshRenderNodeDraw(RendererDrawQueue& queue, int32_t node, const ChannelAssigns& channels, int32_t submesh) {
  RendererDrawRecord& record = queue.GetRecord(node);
  if (record.customDataOffset < 0) return;
  const auto& data = *reinterpret_cast<const MeshRenderNodeData*>(queue.GetData(static_cast<uint32_t>(record.customDataOffset)));
  const dynamic_array<SubMesh>& submeshes = data.sharedData->m_SubMeshes;
  if (submeshes.empty()) return;
  MeshBuffers buffers;
  if (!FillMeshBuffers(data, channels.GetSourceMap(), buffers)) return;
  // The index is clamped as an unsigned value: with 3 submeshes, 5 draws submesh 2, and so does
  // -1, which turns into a huge number.
  const SubMesh& source = submeshes[std::min(static_cast<size_t>(static_cast<uint32_t>(submesh)), submeshes.size() - 1)];
  DrawBuffersRange range{source.topology,    source.firstByte,   source.indexCount, source.baseVertex,
                         source.firstVertex, source.vertexCount, source.reserved};
  // Strips and quads can be drawn from a second, converted index range, used only when the device
  // setup currently converts this very topology. One quad's 4 indices become 6 as triangles, so
  // offset and count are replaced together, while the vertex range stays.
  if ((source.topology == kPrimitiveTriangleStrip || source.topology == kPrimitiveQuads) &&
      source.topology == GetConversionTopology()) {
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = source.convertedFirstByte;
    range.indexCount = source.convertedIndexCount;
  }
  if (range.indexCount == 0) return;
  GfxDevice& device = GetGfxDevice();
  device.SetWorldMatrixAndType(record.worldMatrix, static_cast<int>(record.transformType));
  if (record.customProperties != nullptr) device.SetShaderPropertiesShared(*record.customProperties);
  device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration, channels);
}

void MeshRenderNodeCleanup(RendererDrawQueue& queue, int32_t node) {
  RendererDrawRecord& record = queue.GetRecord(node);
  if (record.customDataOffset < 0) return;
  auto& data = *reinterpret_cast<MeshRenderNodeData*>(queue.GetData(static_cast<uint32_t>(record.customDataOffset)));
  ThreadSharedObject::Release(data.sharedData, kMemVertexData);
  ThreadSharedObject::Release(data.renderingData, kMemVertexData);
  if (data.additionalSharedData != nullptr) ThreadSharedObject::Release(data.additionalSharedData, kMemVertexData);
  if (data.additionalRenderingData != nullptr) ThreadSharedObject::Release(data.additionalRenderingData, kMemVertexData);
  data = MeshRenderNodeData{};
  record.customDataOffset = -1;
}
