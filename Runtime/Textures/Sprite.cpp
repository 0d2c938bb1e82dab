/*
 * Builds a sprite's mesh, maps its vertices to texture coordinates and reports its bounds, padding
 * and UV rectangles. Initialize stores the rectangle and pivot offset, makes a traced mesh or a
 * quad, and leaves the UVs pending. UpdateUVs later derives UVs from the positions through
 * uvTransform, so whatever builds the mesh must set a matching transform. Unshare has to run
 * before the shared data is fetched for writing, because it may replace the pointer.
 */
#include "Runtime/Textures/Sprite.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Textures/SpriteOutlineMesh.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Sprite)

namespace {
constexpr uint32_t kSettingsTightMesh = 0x40;
}  // namespace

namespace sprite_detail {

// An index equal to the count already fails: with 4 vertices, 3 passes and 4 does not. An empty
// index list passes.
bool IndicesWithinVertices(const dynamic_array<uint16_t>& indices, size_t vertexCount) {
  for (uint16_t index : indices)
    if (index >= vertexCount) return false;
  return true;
}

void ReportInvalidIndices(int instanceID) {
  ORVEX_LOG_ERROR_OBJECT("Sprite mesh has indices past its vertices; the mesh is dropped", instanceID);
}

}  // namespace sprite_detail

// ---------------------------------------------------------------------------------------------------
// SpriteRenderData

SpriteRenderData::~SpriteRenderData() { ThreadSharedObject::Release(m_Shared, kMemSprites); }

// Created on first use. No reference is added for the caller, so the pointer is good only while
// this object or another holder keeps the data.
SharedSpriteRenderData* SpriteRenderData::GetSharedRenderData() {
  if (m_Shared == nullptr) m_Shared = NewObjectWithLabel<SharedSpriteRenderData>(kMemSprites, __FILE__, __LINE__);
  return m_Shared;
}

void SpriteRenderData::Unshare() {
  // A count of 1 means no one else holds the data, so it can be changed in place.
  if (m_Shared == nullptr || m_Shared->GetRefCount() == 1) return;
  SharedSpriteRenderData* copy = NewObjectWithLabel<SharedSpriteRenderData>(kMemSprites, __FILE__, __LINE__);
  copy->vertices.assign(m_Shared->vertices.begin(), m_Shared->vertices.end());
  copy->indices.assign(m_Shared->indices.begin(), m_Shared->indices.end());
  // Drops just this object's reference; other holders go on reading the old, unchanged mesh.
  ThreadSharedObject::Release(m_Shared, kMemSprites);
  m_Shared = copy;
}

void SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect) {
  if (!uvUpdatePending && !force) return;
  Texture2D* tex = texture.Get();
  // The pending flag stays set, so a later call tries again once the texture can be found.
  if (tex == nullptr) return;
  Unshare();
  SharedSpriteRenderData& shared = *GetSharedRenderData();
  const float W = static_cast<float>(tex->GetGLWidth()), H = static_cast<float>(tex->GetGLHeight());
  // Scale and shift per axis, from world units to texture pixels. With rect.x 32, width 64, a
  // centred pivot, 100 pixels per unit and W 256, tx is 64 and the left vertex at -0.32 gets u =
  // (-32 + 64) / 256 = 0.125, which is 32 / 256.
  const float sx = uvTransform.x, tx = uvTransform.y, sy = uvTransform.z, ty = uvTransform.w;
  const uint32_t rotation = (settingsRaw >> 2) & 0xF;
  if (rotation <= 4 && W > 0 && H > 0) {
    // With the quad's transform, tx - rect.width * pivot.x comes to rect.x, so these four are the
    // edges of textureRect in UV space.
    const float left = (textureRectOffset.x + tx - rect.width * pivot.x) / W;
    const float right = left + textureRect.width / W;
    const float bottom = (textureRectOffset.y + ty - rect.height * pivot.y) / H;
    const float top = bottom + textureRect.height / H;
    for (SpriteVertex& vertex : shared.vertices) {
      const float x = vertex.pos.x, y = vertex.pos.y;
      const float u = (x * sx + tx) / W, v = (y * sy + ty) / H;
      switch (rotation) {
        case 0: vertex.uv = Vector2f(u, v); break;
        // Mirrors u about the middle of the rectangle: with edges 0.25 and 0.75, 0.3 becomes 0.7.
        case 1: vertex.uv = Vector2f(left + right - u, v); break;
        case 2: vertex.uv = Vector2f(u, bottom + top - v); break;
        case 3: vertex.uv = Vector2f(left + right - u, bottom + top - v); break;
        // Code 4 swaps the axes: u follows the vertex's y, and v its x.
        default: vertex.uv = Vector2f((y * sx + tx) / W, (x * sy + ty) / H); break;
      }
    }
  }
  uvUpdatePending = false;
}

// ---------------------------------------------------------------------------------------------------
// Sprite

Sprite::Sprite(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}
Sprite::~Sprite() = default;

Vector2f Sprite::GetPivot() const {
  // Reduces to 0.5 + offset / width, the inverse of the offset set in Initialize: width 64 and
  // offset -16 give 0.25. An empty rectangle counts as centred, which avoids dividing by zero.
  const float px = m_Rect.width != 0 ? (m_Rect.x + m_Rect.width / 2 + m_Offset.x - m_Rect.x) / m_Rect.width : 0.5f;
  const float py = m_Rect.height != 0 ? (m_Rect.y + m_Rect.height / 2 + m_Offset.y - m_Rect.y) / m_Rect.height : 0.5f;
  return {px, py};
}

void Sprite::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Current sprite data stores no UVs, and the pending flag starts out true, so a loaded sprite
  // gets them here if its texture is available.
  m_RD.UpdateUVs(false, GetPivot(), m_Rect);
}

void Sprite::GenerateQuadMesh() {
  const float hw = m_Rect.width / 2, hh = m_Rect.height / 2;
  const float ox = m_Offset.x, oy = m_Offset.y, p = m_PixelsToUnits;
  // Undoes the pivot shift and the unit scale applied to the vertices below; change one and the
  // other must follow.
  m_RD.uvTransform = Vector4f(p, m_Rect.x + hw + ox, p, m_Rect.y + hh + oy);
  m_RD.Unshare();
  SharedSpriteRenderData& shared = *m_RD.GetSharedRenderData();
  shared.vertices.clear();
  shared.indices.clear();
  const float xs[4] = {-hw - ox, hw - ox, -hw - ox, hw - ox};
  const float ys[4] = {hh - oy, hh - oy, -hh - oy, -hh - oy};
  for (int i = 0; i < 4; ++i) shared.vertices.push_back(SpriteVertex{Vector3f(xs[i] / p, ys[i] / p, 0), Vector2f(0, 0)});
  // The corners run top left, top right, bottom left, bottom right. Both triangles share the 1-2
  // diagonal and wind the same way.
  for (uint16_t index : {0, 1, 2, 2, 1, 3}) shared.indices.push_back(index);
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType,
                        const Vector4f& border, bool isPolygon, float pixelsToUnits) {
  const bool readable = texture != nullptr && texture->GetTexData() != nullptr && !texture->GetTexData()->GetData().empty();
  m_Rect = rect;
  // Pivot measured in pixels from the rectangle's centre: width 64 with pivot 0.25 gives -16.
  m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width * 0.5f),
                      (rect.y + rect.height * pivot.y) - (rect.y + rect.height * 0.5f));
  m_PixelsToUnits = pixelsToUnits;
  m_Extrude = extrude;
  m_Border = border;
  m_IsPolygon = isPolygon;
  m_RD.texture = PPtr<Texture2D>(texture);
  bool tight = false;
  // Tracing needs at least 32 pixels each way, mesh type 1 and pixels in memory; a polygon sprite
  // skips those tests but still needs a texture.
  if (texture != nullptr &&
      ((rect.width >= 32 && rect.height >= 32 && meshType == 1 && readable) || isPolygon)) {
    m_RD.Unshare();
    SharedSpriteRenderData& shared = *m_RD.GetSharedRenderData();
    Rectf tightRect(0, 0, rect.width, rect.height);
    const SpriteTightMeshRequest request{texture, rect, m_Offset, extrude, isPolygon, pixelsToUnits};
    if (GenerateSpriteOutlineMesh(request, shared.vertices, shared.indices, tightRect, m_RD.uvTransform)) {
      // The traced rectangle is relative to the sprite's crop, so the crop's origin is added to
      // get texture pixels.
      m_RD.textureRect = Rectf(tightRect.x + rect.x, tightRect.y + rect.y, tightRect.width, tightRect.height);
      m_RD.settingsRaw |= kSettingsTightMesh;
      tight = true;
    }
  }
  if (!tight) {
    GenerateQuadMesh();
    m_RD.textureRect = rect;
    // Here the bit records the requested type, not the mesh built: a type 1 sprite that fell back
    // to a quad still has it set.
    m_RD.settingsRaw = (m_RD.settingsRaw & ~kSettingsTightMesh) | ((static_cast<uint32_t>(meshType) & 1) << 6);
  }
  m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
  m_RD.uvUpdatePending = true;
}

AABB Sprite::GetBounds(const Vector2f& extraOffset, bool flipX, bool flipY) const {
  const float p = m_PixelsToUnits, w = m_Rect.width, h = m_Rect.height;
  float left = -(w / p) / 2 - m_Offset.x / p + extraOffset.x;
  float right = (w / p) / 2 - m_Offset.x / p + extraOffset.x;
  float bottom = -(h / p) / 2 - m_Offset.y / p + extraOffset.y;
  float top = (h / p) / 2 - m_Offset.y / p + extraOffset.y;
  // Flipping mirrors about the pivot, extra offset included: -1 to 3 becomes -3 to 1. The old edge
  // is saved because it is overwritten first.
  if (flipX) {
    const float l = left;
    left = -right, right = -l;
  }
  if (flipY) {
    const float b = bottom;
    bottom = -top, top = -b;
  }
  return AABB(Vector3f((left + right) / 2, (bottom + top) / 2, 0), Vector3f((right - left) / 2, (top - bottom) / 2, 0.1f));
}

Vector4f Sprite::GetPadding() const {
  const Rectf& t = m_RD.textureRect;
  const Vector2f& o = m_RD.textureRectOffset;
  // Left, bottom, right, top: a 64 wide sprite whose texture rectangle starts at 10 and is 40 wide
  // has 10 on the left and 14 on the right.
  return {o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height)};
}

Vector4f Sprite::GetOuterUV() const {
  Texture2D* tex = m_RD.texture.Get();
  if (tex == nullptr) return {0, 0, 1, 1};
  const float W = static_cast<float>(tex->GetGLWidth()), H = static_cast<float>(tex->GetGLHeight());
  const Rectf& t = m_RD.textureRect;
  return {t.x / W, t.y / H, (t.x + t.width) / W, (t.y + t.height) / H};
}

Vector4f Sprite::GetInnerUV() const {
  Texture2D* tex = m_RD.texture.Get();
  if (tex == nullptr) return {0, 0, 1, 1};
  const float W = static_cast<float>(tex->GetGLWidth()), H = static_cast<float>(tex->GetGLHeight());
  const Rectf& t = m_RD.textureRect;
  const Vector4f pad = GetPadding();
  // Borders are measured from the full rectangle, so padding already trimmed is taken off: rect.x
  // 32, padding 10 and border 16 give 42 + 16 - 10 = 48, the same as 32 + 16.
  return {(t.x + m_Border.x - pad.x) / W, (t.y + m_Border.y - pad.y) / H,
          (t.x + t.width - (m_Border.z - pad.z)) / W, (t.y + t.height - (m_Border.w - pad.w)) / H};
}

void MarkAllSpritesForUVUpdate() {
  dynamic_array<Object*> sprites(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDSprite, sprites, false);
  // UVs are divided by the texture's size and go stale when it changes. This sets flags without
  // touching meshes; the next UpdateUVs on each sprite does the work.
  for (Object* object : sprites) static_cast<Sprite*>(object)->GetRenderData().uvUpdatePending = true;
}

// Bits 0, 2 and 3 are always on, bits 1 and 7 follow the request and the rest are dropped: 0xFF
// gives 0x8F.
uint32_t GetSpriteVertexChannels(uint32_t requested) { return (requested & 0x82) | 0x0d; }
