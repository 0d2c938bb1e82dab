#pragma once
// The component that draws one sprite, tinted and optionally mirrored. Sprites own no device buffers:
// every draw writes the sprite's vertices, in the layout the pass asks for, into the frame's dynamic
// vertex buffer. A single sprite is written in its local space and drawn under the renderer's world
// matrix; a batch is written in world space by geometry jobs on the workers, many sprites per draw.
// The sprite's texture reaches the shader through the renderer's own property sheet. Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/SpriteLookTable.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/NamedPPtr.h"

class Sprite;
class SharedSpriteRenderData;

using SpriteRef = NamedPPtr<"PPtr<Sprite>">;

class SpriteRenderer : public Renderer {
 public:
  using Super = Renderer;
  static constexpr int kStaticClassID = kClassIDSpriteRenderer;
  // A draw call of a batch holds at most this many vertices (16-bit indices, signed headroom).
  static constexpr uint32_t kMaxBatchVertices = 0x7FFF;
  static constexpr int kSpritesPerJob = 64;
  static constexpr int kJobsPerDraw = 128;

  SpriteRenderer(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDSpriteRenderer; }
  void AfterLoad(int mode) override;
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Class set-up: the property names and the default material's look-up once graphics is up.
  static void InitializeClass();
  static void CleanupClass();
  // The built-in "Sprites-Default.mat" as found when graphics came up; 0 before or without it.
  static int32_t GetDefaultSpriteMaterial();

  ~SpriteRenderer() override;
  void SetSprite(int32_t spriteInstanceID);
  int32_t GetSprite() const { return m_Look.sprite.GetInstanceID(); }
  Sprite* ResolveSprite() const;
  const ColorRGBAf& GetColor() const { return m_Look.color; }
  void SetColor(const ColorRGBAf& color);
  bool GetFlipX() const { return m_Look.flipX; }
  bool GetFlipY() const { return m_Look.flipY; }
  void SetFlipX(bool flip);
  void SetFlipY(bool flip);

  // Writes the sprite's texture into the property sheet and sets the external-alpha keyword on the
  // materials; nothing when the sprite does not resolve.
  void UpdateSpriteProperties();
  // The sprite's render data with one reference for the caller (released with kMemSprites); null
  // without a sprite or when its mesh has no vertices or no indices.
  SharedSpriteRenderData* AcquireSpriteRenderData() const;

  // The BaseRenderer operations; pass data is the applied pass's ChannelAssigns.
  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  bool GetRenderNodeFlag() const override { return true; }
  // instances: a BatchInstanceList of sprite renderers.
  void RenderMultiple(void* instances, const ChannelAssigns* pass) override;
  void UpdateTransformInfo() override;
  void UpdateLocalAABB() override;

  // What a batch draws of a renderer, as its record in SpriteLookTable holds it (the renderer's own
  // fields stay the stored and animated ones).
  SpriteLook MakeBatchLook() const;

 private:
  struct Look {
    SpriteRef sprite;
    ColorRGBAf color{1, 1, 1, 1};
    bool flipX = false;
    bool flipY = false;
  };
  // Rewrites the batch record from the fields; every write of them ends here. Animation writes colour
  // and flips straight into the fields and then calls AfterLoad, which publishes too.
  void PublishLook();

  Look m_Look;
};

namespace sprite_render {
// Position, colour and first texture coordinate always; normal and tangent when the pass reads them.
uint32_t ChannelMaskForPass(uint32_t passChannels);
// The packed size of one vertex of that mask (position, [normal], colour, uv, [tangent]).
uint32_t StrideOfMask(uint32_t mask);
// The renderer's colour as written into vertices: linearised when the active colour space is linear.
uint32_t VertexColor(const ColorRGBAf& color);
// The same in a given colour space (1 linear).
uint32_t VertexColorIn(const ColorRGBAf& color, int colorSpace);
// Writes one sprite through the matrix: vertices in the mask's layout, then its indices offset by
// firstVertex.
void TransformSprite(const SharedSpriteRenderData& sprite, const Matrix4x4f& matrix, uint32_t color, uint32_t mask,
                     void* vertices, uint16_t* indices, uint32_t firstVertex);
}  // namespace sprite_render

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Look.sprite, "m_Sprite");
  // The colour node carries the colour flag, as every stored colour does.
  transfer.Transfer(m_Look.color, "m_Color", 0x200000);
  transfer.Align();
  transfer.Transfer(m_Look.flipX, "m_FlipX");
  transfer.Transfer(m_Look.flipY, "m_FlipY");
  if constexpr (TransferFunction::IsReading()) PublishLook();
}
