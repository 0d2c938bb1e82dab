#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

constexpr char kMaterialIndexOutOfBounds[] = "Failed setting material. Index is out of bounds.";

}  // namespace

CanvasRenderer::CanvasRenderer(MemLabel label, CreationMode mode)
    : Component(label, mode), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Materials(label), m_PopMaterials(label) {}

CanvasRenderer::~CanvasRenderer() = default;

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
  m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
  m_Materials.clear();
  m_TextureID = 0;
  m_DirtyBits |= 0xC6D;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CanvasRenderer)
