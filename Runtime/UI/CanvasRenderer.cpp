#include "Runtime/UI/CanvasRenderer.h"

#include <cstdio>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

constexpr char kMaterialIndexOutOfBounds[] = "Failed setting material. Index is out of bounds.";
constexpr uint32_t kMaxDrawnSubMeshes = 8;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

CanvasRenderer::CanvasRenderer(MemLabel label, CreationMode mode)
    : Component(label, mode),
      m_Color(1.0f, 1.0f, 1.0f, 1.0f),
      m_LocalMin(kInfinity, kInfinity, kInfinity),
      m_LocalMax(-kInfinity, -kInfinity, -kInfinity),
      m_SubMeshes(label),
      m_Materials(label),
      m_PopMaterials(label) {}

CanvasRenderer::~CanvasRenderer() { ThreadSharedObject::Release(m_MeshData, kMemVertexData); }

void CanvasRenderer::SetMesh(Mesh* mesh) {
  ThreadSharedObject::Release(m_MeshData, kMemVertexData);
  m_MeshData = nullptr;
  m_SubMeshes.clear();
  m_LocalMin = Vector3f(kInfinity, kInfinity, kInfinity);
  m_LocalMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
  if (mesh != nullptr) {
    m_MeshData = mesh->AcquireSharedMeshData();
    const AABB& bounds = mesh->GetLocalAABB();
    m_LocalMin = bounds.m_Center - bounds.m_Extent;
    m_LocalMax = bounds.m_Center + bounds.m_Extent;
    const uint32_t count = mesh->GetSubMeshCount();
    for (uint32_t i = 0; i < count; ++i) m_SubMeshes.push_back(mesh->GetSubMesh(i));
    if (count > kMaxDrawnSubMeshes) {
      char message[96];
      std::snprintf(message, sizeof(message), "Mesh has more than the %d submeshes. Extra submeshes will be ignored.",
                    static_cast<int>(kMaxDrawnSubMeshes));
      ORVEX_LOG_WARNING(message);
    }
  }
  m_DirtyBits |= kDirtyWorldBounds | kDirtyLocalBounds | kDirtyMesh | kDirtyAffectsBatches;
}

void CanvasRenderer::SetColor(const ColorRGBAf& color) {
  m_Color = color;
  m_DirtyBits |= kDirtyColor | kDirtyAffectsBatches;
}

void CanvasRenderer::SetMaterialCount(int32_t count) {
  if (count < 0 || count == GetMaterialCount()) return;
  m_Materials.resize_initialized(static_cast<size_t>(count), 0);
  m_DirtyBits |= kDirtyMaterials | kDirtyAffectsBatches;
}

void CanvasRenderer::SetPopMaterialCount(int32_t count) {
  if (count < 0 || count == GetPopMaterialCount()) return;
  m_PopMaterials.resize_initialized(static_cast<size_t>(count), 0);
  m_DirtyBits |= kDirtyMaterials | kDirtyAffectsBatches;
}

void CanvasRenderer::SetMaterialIn(dynamic_array<int32_t>& list, int32_t materialID, int32_t index, uint16_t& bits) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    ORVEX_LOG_ERROR(kMaterialIndexOutOfBounds);
    return;
  }
  if (list[index] == materialID) return;
  list[index] = materialID;
  bits |= kDirtyMaterials | kDirtyAffectsBatches;
}

void CanvasRenderer::SetMaterial(int32_t materialID, int32_t index) {
  SetMaterialIn(m_Materials, materialID, index, m_DirtyBits);
}

void CanvasRenderer::SetPopMaterial(int32_t materialID, int32_t index) {
  SetMaterialIn(m_PopMaterials, materialID, index, m_DirtyBits);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect) {
  if (m_RectClipping && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.width == m_ClipRect.width &&
      rect.height == m_ClipRect.height)
    return;
  m_RectClipping = true;
  m_ClipRect = rect;
  m_DirtyBits |= kDirtyClipping | kDirtyAffectsBatches;
}

void CanvasRenderer::DisableRectClipping() {
  if (!m_RectClipping) return;
  m_RectClipping = false;
  m_DirtyBits |= kDirtyClipping | kDirtyAffectsBatches;
}

void CanvasRenderer::SetCull(bool cull) {
  if (cull == m_Cull) return;
  m_Cull = cull;
  m_DirtyBits |= kDirtyCull | kDirtyAffectsBatches;
}

void CanvasRenderer::Clear() {
  SetMesh(nullptr);
  m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
  m_Materials.clear();
  m_TextureID = 0;
  m_DirtyBits |= 0xC6D;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CanvasRenderer)
