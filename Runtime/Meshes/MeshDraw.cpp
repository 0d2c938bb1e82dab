#include "Runtime/Meshes/MeshDraw.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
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
  const DrawBuffersRange range = mesh.GetSubMeshForDrawing(index, GetConversionTopology() == kPrimitiveTriangleStrip);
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
