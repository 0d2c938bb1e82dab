#include "Runtime/Meshes/MeshDraw.h"

#include <algorithm>
#include <climits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/Properties/GraphicsCaps.h"
#include "Runtime/Shaders/Properties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"

int32_t GetConversionTopology() {
  const GfxDevice& device = GetGfxDevice();
  return device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain) ? kPrimitiveTriangleStrip
                                                                                     : kPrimitiveQuads;
}

void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int32_t submesh, Mesh* additional) {
  MeshBuffers buffers;
  if (!mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additional, false)) return;
  DrawMeshBuffersRaw(buffers, mesh, channels, submesh);
}

void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels, int32_t submesh) {
  const uint32_t count = mesh.GetSubMeshCount();
  if (count == 0) return;
  const uint32_t index = std::min(static_cast<uint32_t>(submesh), count - 1);
  // Only strips and quads have a triangle copy: the device is asked about tessellation only for them.
  const int32_t topology = mesh.GetSubMesh(index).topology;
  const bool converts = topology == kPrimitiveTriangleStrip || topology == kPrimitiveQuads;
  const DrawBuffersRange range =
      mesh.GetSubMeshForDrawing(index, converts && GetConversionTopology() == kPrimitiveTriangleStrip);
  if (range.indexCount == 0) return;
  GetGfxDevice().DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                             channels);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t submesh,
                 int transformType) {
  GfxDevice& device = GetGfxDevice();
  const Matrix4x4f savedWorld = device.GetWorldMatrix();
  const Matrix4x4f savedView = device.GetViewMatrix();
  CameraManager* cameras = GetCameraManager();
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr)
    device.SetViewMatrix(camera->GetWorldToCameraMatrix());
  device.SetWorldMatrixAndType(matrix, transformType);
  if (submesh == -1) {
    for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i) DrawMeshRaw(channels, mesh, static_cast<int32_t>(i), nullptr);
  } else {
    DrawMeshRaw(channels, mesh, submesh, nullptr);
  }
  device.SetViewMatrix(savedView);
  device.SetWorldMatrix(savedWorld);
}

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
      if (extra.GetVertexBuffer(slot) == nullptr) continue;
      if (out.streamCount == kMaxMeshBufferStreams) {
        fits = false;
        break;
      }
      out.streams[out.streamCount++] = VertexStream{extra.GetVertexBuffer(slot), extra.GetStride(slot)};
      ++copied;
    }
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
  const SubMesh& source = submeshes[std::min(static_cast<size_t>(static_cast<uint32_t>(submesh)), submeshes.size() - 1)];
  DrawBuffersRange range{source.topology,    source.firstByte,   source.indexCount, source.baseVertex,
                         source.firstVertex, source.vertexCount, source.reserved};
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

void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) {
  if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing) {
    ORVEX_LOG_ERROR("Can't do instanced Graphics.DrawProcedural");
    return;
  }
  GfxDevice& device = GetGfxDevice();
  device.DrawNullGeometry(topology, vertexCount, instanceCount);
  // Computed in 64 bits: script-given counts may overflow their product; the counters saturate.
  const int64_t total = static_cast<int64_t>(vertexCount) * instanceCount;
  const int32_t counted = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  device.GetFrameStats().AddDrawCall(counted, counted, 1);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentBuffer, int32_t argumentOffset) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  if (!caps.hasInstancing || !caps.supportsComputeShaders) {
    ORVEX_LOG_ERROR("Can't do indirect Graphics.DrawProcedural");
    return;
  }
  if (argumentBuffer == 0) {
    ORVEX_LOG_ERROR("Graphics.DrawProcedural with invalid buffer");
    return;
  }
  GfxDevice& device = GetGfxDevice();
  device.DrawNullGeometryIndirect(topology, argumentBuffer, argumentOffset);
  device.GetFrameStats().AddDrawCall(1, 1, 1);
}
