#pragma once
// A screen-space text: a string laid out by the text rendering module's shared generated texts, placed by
// its transform (world x and y in viewport coordinates, z for depth order) and anchored at that point.
// Pixel-correct text is drawn 1:1 in the camera's pixels; otherwise it scales with the transform and the
// font's pixel scale. Without a font or a material it falls back on the built-in default font and that
// font's material. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/Objects/NamedPPtr.h"

class Font;
class TextMeshGenerator;
namespace Orvex {
class Material;
}

class GUIText : public GUIElement {
 public:
  using Super = GUIElement;
  static constexpr int kStaticClassID = kClassIDGUIText;

  GUIText(MemLabel label, CreationMode mode) : GUIElement(label, mode) {}
  int GetClassID() const override { return kClassIDGUIText; }
  void Reset() override;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void RenderGUIElement(const Rectf& cameraRect) override;
  Rectf GetScreenRect(const Rectf& cameraRect) override;

  struct FontAndMaterial {
    Font* font = nullptr;
    Orvex::Material* material = nullptr;
  };
  // m_Font and m_Material (else the font's default material); whichever is missing comes from the
  // built-in "Arial.ttf". Both null, after "Couldn't load default font!" or "Couldn't load default font
  // material!", when the default is needed and missing.
  FontAndMaterial GetFontAndMaterial();
  // The shared generated text of this element's settings; null without text module, text or font.
  TextMeshGenerator* GetGenerator(Font* font);

  EngineString m_Text;
  int16_t m_Anchor = 0;
  int16_t m_Alignment = 0;
  Vector2f m_PixelOffset{0, 0};
  float m_LineSpacing = 1;
  float m_TabSize = 4;
  NamedPPtr<"PPtr<Font>"> m_Font;
  NamedPPtr<"PPtr<Material>"> m_Material;
  int32_t m_FontSize = 0;
  int32_t m_FontStyle = 0;
  ColorRGBA32 m_Color{255, 255, 255, 255};
  bool m_PixelCorrect = true;
  bool m_RichText = true;

 private:
  // Where the anchor puts the text's origin (the anchor point at 0), and the text's size.
  struct Placement {
    Vector2f offset;
    float width, height;
  };
  Placement Place(const TextMeshGenerator& generator) const;
};

// The built-in default font's material for GUI texts, looked up once with the font; null (after the
// message) when either is missing.
Orvex::Material* GetDefaultGUITextMaterial();

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Text, "m_Text");
  transfer.Align();
  transfer.Transfer(m_Anchor, "m_Anchor");
  transfer.Transfer(m_Alignment, "m_Alignment");
  transfer.Transfer(m_PixelOffset, "m_PixelOffset");
  transfer.Transfer(m_LineSpacing, "m_LineSpacing");
  transfer.Transfer(m_TabSize, "m_TabSize");
  transfer.Transfer(m_Font, "m_Font");
  transfer.Transfer(m_Material, "m_Material");
  transfer.Transfer(m_FontSize, "m_FontSize");
  transfer.Transfer(m_FontStyle, "m_FontStyle");
  transfer.Transfer(m_Color, "m_Color");
  transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
  transfer.Transfer(m_RichText, "m_RichText");
  transfer.Align();
}
