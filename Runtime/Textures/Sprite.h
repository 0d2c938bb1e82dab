#pragma once
// A sprite names a rectangle of a Texture2D and carries a small mesh for drawing it: a quad, or a tight
// polygon traced from the texture's alpha. The mesh and its texture coordinates live in render data
// shared by reference count with render jobs; every change copies them first while a job holds them.
// Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture2D.h"

struct SpriteVertex {
  Vector3f pos;
  Vector2f uv;
  static const char* GetTypeString() { return "SpriteVertex"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(pos, "pos");
    if (transfer.IsOldVersion(1)) {
      transfer.Transfer(uv, "uv");
    } else if constexpr (TransferFunction::IsReading()) {
      uv = Vector2f(0, 0);  // not stored: it comes with the next UV update
    }
  }
};

class SharedSpriteRenderData : public ThreadSharedObject {
 public:
  dynamic_array<SpriteVertex> vertices{kMemSprites};
  dynamic_array<uint16_t> indices{kMemSprites};
};

// What a sprite's tight mesh is traced from (GenerateSpriteOutlineMesh of SpriteOutlineMesh.h): it writes
// the vertices (pivot-relative, in world units), the indices, the covered rectangle in pixels of the
// cropped rectangle and the uv transform; false (nothing written, and the sprite keeps the quad) when the
// pixels could not be read.
struct SpriteTightMeshRequest {
  Texture2D* texture;
  Rectf rect;
  Vector2f offset;
  uint32_t extrude;
  bool isPolygon;
  float pixelsToUnits;
};

class SpriteRenderData {
 public:
  SpriteRenderData() = default;
  ~SpriteRenderData();
  SpriteRenderData(const SpriteRenderData&) = delete;
  SpriteRenderData& operator=(const SpriteRenderData&) = delete;

  SharedSpriteRenderData* GetSharedRenderData();
  // A private copy of the render data before a change, when a render job holds the current one.
  void Unshare();
  void UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);

  static const char* GetTypeString() { return "SpriteRenderData"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  PPtr<Texture2D> texture;
  PPtr<Texture2D> alphaTexture;
  Rectf textureRect{0, 0, 0, 0};
  Vector2f textureRectOffset{0, 0};
  uint32_t settingsRaw = 0;
  Vector4f uvTransform{1, 0, 1, 0};
  bool uvUpdatePending = true;

 private:
  SharedSpriteRenderData* m_Shared = nullptr;
};

class Sprite : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDSprite;

  Sprite(MemLabel label, CreationMode mode);
  ~Sprite() override;

  int GetClassID() const override { return kClassIDSprite; }
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  void AfterLoad(int mode) override;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude, int meshType,
                  const Vector4f& border, bool isPolygon, float pixelsToUnits);
  AABB GetBounds(const Vector2f& extraOffset = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
  SpriteRenderData& GetRenderData() { return m_RD; }
  const SpriteRenderData& GetRenderData() const { return m_RD; }
  Vector4f GetOuterUV() const;
  Vector4f GetInnerUV() const;
  Vector4f GetPadding() const;
  Vector2f GetMinSize() const { return {m_Border.x + m_Border.z, m_Border.y + m_Border.w}; }

  const Rectf& GetRect() const { return m_Rect; }
  const Vector2f& GetOffset() const { return m_Offset; }
  const Vector4f& GetBorder() const { return m_Border; }
  float GetPixelsToUnits() const { return m_PixelsToUnits; }

 private:
  void GenerateQuadMesh();
  Vector2f GetPivot() const;

  Rectf m_Rect{0, 0, 0, 0};
  Vector2f m_Offset{0, 0};
  Vector4f m_Border{0, 0, 0, 0};
  SpriteRenderData m_RD;
  float m_PixelsToUnits = 100.0f;
  uint32_t m_Extrude = 0;
  bool m_IsPolygon = false;
};

void MarkAllSpritesForUVUpdate();
uint32_t GetSpriteVertexChannels(uint32_t requested);

namespace sprite_detail {
// False when an index names a vertex past the end: such a mesh cannot be drawn safely.
bool IndicesWithinVertices(const dynamic_array<uint16_t>& indices, size_t vertexCount);
void ReportInvalidIndices(int instanceID);
}  // namespace sprite_detail

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer) {
  transfer.Transfer(texture, "texture");
  transfer.Transfer(alphaTexture, "alphaTexture");
  if constexpr (TransferFunction::IsReading()) Unshare();
  SharedSpriteRenderData& shared = *GetSharedRenderData();
  transfer.Transfer(shared.vertices, "vertices");
  transfer.Transfer(shared.indices, "indices");
  transfer.Align();
  transfer.Transfer(textureRect, "textureRect");
  transfer.Transfer(textureRectOffset, "textureRectOffset");
  transfer.Transfer(settingsRaw, "settingsRaw");
  transfer.Transfer(uvTransform, "uvTransform");
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Rect, "m_Rect");
  transfer.Transfer(m_Offset, "m_Offset");
  transfer.Transfer(m_Border, "m_Border");
  transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
  transfer.Transfer(m_Extrude, "m_Extrude");
  transfer.Transfer(m_IsPolygon, "m_IsPolygon");
  transfer.Align();
  transfer.Transfer(m_RD, "m_RD");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    SharedSpriteRenderData& shared = *m_RD.GetSharedRenderData();
    if (!sprite_detail::IndicesWithinVertices(shared.indices, shared.vertices.size())) {
      sprite_detail::ReportInvalidIndices(GetInstanceID());
      shared.indices.clear();
      shared.vertices.clear();
    }
  }
}
