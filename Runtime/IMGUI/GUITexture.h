#pragma once
// A screen-space image: a tinted, optionally nine-sliced texture placed by its transform, whose world x
// and y are viewport coordinates and whose world scale is its size in viewport units, grown by a pixel
// inset. It keeps a property block of its own for the GUI texture shader, rebuilt when the texture, the
// colour, the texture's size or its mip limit changes. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Objects/NamedPPtr.h"

class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement {
 public:
  using Super = GUIElement;
  static constexpr int kStaticClassID = kClassIDGUITexture;

  GUITexture(MemLabel label, CreationMode mode);
  ~GUITexture() override;
  int GetClassID() const override { return kClassIDGUITexture; }
  void Reset() override;
  void AfterLoad(int mode) override;
  void ReleaseBeforeDestroy() override;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void RenderGUIElement(const Rectf& cameraRect) override;
  Rectf GetScreenRect(const Rectf& cameraRect) override;

  // m_Texture when it resolves to a texture, else null.
  Texture* GetTexture() const;
  // Each stores the value and rebuilds the property block.
  void SetTexture(Texture* texture);
  void SetColor(const ColorRGBAf& color);
  const ColorRGBAf& GetColor() const { return m_Color; }
  // The block the quad draws with; null until a texture was seen.
  const ShaderPropertySheet* GetProperties() const { return m_Properties; }

  NamedPPtr<"PPtr<Texture>"> m_Texture;
  ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
  Rectf m_PixelInset{0, 0, 0, 0};
  int32_t m_LeftBorder = 0;
  int32_t m_RightBorder = 0;
  int32_t m_TopBorder = 0;
  int32_t m_BottomBorder = 0;

 private:
  void UpdateMaterialProperties();
  void CacheTextureSize(const Texture* texture);

  ShaderPropertySheet* m_Properties = nullptr;
  int32_t m_CachedWidth = 0;
  int32_t m_CachedHeight = 0;
  int32_t m_CachedMipLimit = 0;
};

namespace gui_texture {
// The quad of a GUITexture in screen pixels (y up): always the 4 x 4 grid of 16 vertices and 54 indices,
// whatever the borders (degenerate cells for zero borders), edges snapped to whole pixels.
void BuildQuad(const Rectf& screenRect, int left, int right, int top, int bottom, float textureWidth,
               float textureHeight, ColorRGBA32 color, gui_drawing::GUIVertex (&vertices)[16], uint16_t (&indices)[54]);
}  // namespace gui_texture

template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Texture, "m_Texture");
  transfer.Transfer(m_Color, "m_Color");
  transfer.Transfer(m_PixelInset, "m_PixelInset");
  transfer.Transfer(m_LeftBorder, "m_LeftBorder");
  transfer.Transfer(m_RightBorder, "m_RightBorder");
  transfer.Transfer(m_TopBorder, "m_TopBorder");
  transfer.Transfer(m_BottomBorder, "m_BottomBorder");
  transfer.Align();
}
