/*
 * Sends single draws to the current device, either for a submesh or for vertices that no buffer
 * holds. The mesh path first resolves the mesh into index buffer, streams and declaration, then
 * picks the submesh's range and issues the call; a caller that already holds the buffers can enter
 * at the second step. The choice between a strip or quad submesh and its triangle copy depends on
 * the shader stages active at that moment, so shaders have to be set beforehand. The procedural
 * draws test the device's capabilities first and add their own counts to the frame statistics.
 */
#include "Runtime/Meshes/MeshDraw.h"

#include <algorithm>
#include <climits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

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
  // The empty mesh has to be gone by now: with a count of 0, count - 1 would wrap to the largest
  // unsigned value and clamp nothing. With 3 submeshes, 7 gives 2.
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

void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) {
  // A count of 0 or 1 passes on any device.
  if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing) {
    ORVEX_LOG_ERROR("Can't do instanced Graphics.DrawProcedural");
    return;
  }
  GfxDevice& device = GetGfxDevice();
  device.DrawNullGeometry(topology, vertexCount, instanceCount);
  // Computed in 64 bits: script-given counts may overflow their product; the counters saturate.
  const int64_t total = static_cast<int64_t>(vertexCount) * instanceCount;
  // 65536 vertices times 65536 instances make 4294967296, which is counted as 2147483647.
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
