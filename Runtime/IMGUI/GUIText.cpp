/*
 * Draws a text element and measures where it lies on screen. Both paths take a shared layout from
 * GetGenerator, turn it into an origin offset and a size with Place, and set that at the
 * transform's position. Drawing goes on through font, material, mesh and matrices to a draw for
 * each shader pass, while measuring needs just the font and the screen size. Each path has a
 * pixel-correct branch that rounds the anchor point to whole pixels, and a branch scaled by
 * UnitScale, whose y is normally negative.
 */
#include "Runtime/IMGUI/GUIText.h"

#include <cmath>

#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"

using Orvex::Material;

namespace {

// The size of one font pixel in viewport units per unit of transform scale, for text that is not pixel
// correct.
constexpr float kViewportUnitsPerFontPixel = 0.05f;

// Without a game object or transform the text sits at the viewport's origin.
Vector3f WorldPosition(const GUIText& text) {
  const GameObject* gameObject = text.GetGameObjectPtr();
  const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// The fallback is 1, not 0, so that a text without a transform keeps its size.
Vector3f WorldScale(const GUIText& text) {
  const GameObject* gameObject = text.GetGameObjectPtr();
  const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  return transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
}

// (sx, sy) of text that is not pixel correct: y flips, since laid-out text grows downwards.
Vector2f UnitScale(const GUIText& text, const Font& font) {
  // With transform scale 1 and pixel scale 1 this gives (0.05, -0.05), so a text 10 font pixels
  // wide spans half the viewport.
  const Vector3f s = WorldScale(text);
  return Vector2f(s.x * font.m_PixelScale * kViewportUnitsPerFontPixel, s.y * font.m_PixelScale * -kViewportUnitsPerFontPixel);
}

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GUIText)

Material* GetDefaultGUITextMaterial() {
  Font* font = GetDefaultFont();
  if (font == nullptr) {
    ORVEX_LOG_MESSAGE("Couldn't load default font!");
    return nullptr;
  }
  Material* material = PPtr<Material>(font->m_DefaultMaterial.GetInstanceID()).Get();
  if (material == nullptr) ORVEX_LOG_MESSAGE("Couldn't load default font material!");
  return material;
}

// Text, font, material, font size, style, colour and rich text keep their values.
void GUIText::Reset() {
  Super::Reset();
  m_Anchor = 0;
  m_Alignment = 0;
  m_PixelOffset = Vector2f(0, 0);
  m_LineSpacing = 1;
  m_TabSize = 4;
  m_PixelCorrect = true;
}

GUIText::FontAndMaterial GUIText::GetFontAndMaterial() {
  FontAndMaterial result;
  result.font = PPtr<Font>(m_Font.GetInstanceID()).Get();
  result.material = PPtr<Material>(m_Material.GetInstanceID()).Get();
  // The font's own material is tried before the built-in one.
  if (result.material == nullptr && result.font != nullptr)
    result.material = PPtr<Material>(result.font->m_DefaultMaterial.GetInstanceID()).Get();
  if (result.font != nullptr && result.material != nullptr) return result;
  // Asked for even when just the font is missing, so a set material does not help if the default
  // one cannot be loaded.
  Material* material = GetDefaultGUITextMaterial();
  if (material == nullptr) return {};
  if (result.font == nullptr) result.font = GetDefaultFont();
  if (result.material == nullptr) result.material = material;
  return result;
}

TextMeshGenerator* GUIText::GetGenerator(Font* font) {
  TextRendering::ITextRendering* module = GetITextRendering();
  // Null also stands for "nothing to lay out": drawing then stops and measuring gives an empty
  // rectangle.
  if (module == nullptr || font == nullptr || m_Text.view().empty()) return nullptr;
  const UTF16String text(m_Text.view());
  return module->GetTextMeshGenerator(text.data, text.length, font, m_Anchor, m_Alignment, m_RichText, m_PixelCorrect,
                                      m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1.0f,
                                      static_cast<uint32_t>(m_FontStyle));
}

GUIText::Placement GUIText::Place(const TextMeshGenerator& generator) const {
  const Rectf& bounds = generator.GetBounds();
  const float w = bounds.width, h = bounds.height;
  // The rectangle is made from the text's own size: bounds of 100 by 20 pass a width of -100 and a
  // height of 40.
  return {generator.GetTextOffset(Rectf(0, 0, -w, 2 * h)), w, h};
}

void GUIText::RenderGUIElement(const Rectf& cameraRect) {
  // Tested before the font is resolved, so an empty text does not log messages about a missing
  // default font.
  if (m_Text.view().empty()) return;
  const FontAndMaterial fm = GetFontAndMaterial();
  if (fm.font == nullptr || fm.material == nullptr) return;
  TextMeshGenerator* generator = GetGenerator(fm.font);
  Mesh* mesh = generator != nullptr ? generator->GetMesh() : nullptr;
  if (mesh == nullptr || mesh->GetVertexCount() == 0) return;
  Placement place = Place(*generator);
  // Alignment 1 moves the origin by half the width and 2 by all of it; other values leave it.
  // Pixel-correct text rounds the half, so a width of 25 moves by 13, not 12.5.
  if (m_Alignment == 1)
    place.offset.x += m_PixelCorrect ? std::floor(place.width / 2 + 0.5f) : place.width / 2;
  else if (m_Alignment == 2)
    place.offset.x += place.width;

  GfxDevice& device = GetGfxDevice();
  // Held for the whole function, because both branches below replace the device's matrices.
  DeviceMatricesState savedMatrices(device);
  const Vector3f p = WorldPosition(*this);
  Matrix4x4f world;
  if (m_PixelCorrect) {
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true);
    // Rounded after the offset is added, so the anchor point lands on a whole pixel: x 0.5 in a
    // camera 801 pixels wide gives 401.
    world.SetTranslate(Vector3f(std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f),
                                std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f), 0));
    // The flip also acts on the translation after it, so the offset's y is negated there to count
    // upwards in the end: y 300 with an offset of 10 puts the origin at 310.
    world.Scale(Vector3f(1, -1, 1));
    world.Translate(Vector3f(place.offset.x, -place.offset.y, 0));
  } else {
    // Maps 0 to 1 onto the viewport, so the transform's position needs no conversion to pixels.
    Matrix4x4f projection;
    projection.SetOrtho(0, 1, 0, 1, -1, 100);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    const Vector2f s = UnitScale(*this, *fm.font);
    // With a negative s.y the subtraction moves up for a positive offset: 10 at -0.05 adds 0.5.
    world.SetTranslate(Vector3f(p.x + place.offset.x * s.x, p.y - place.offset.y * s.y, 0));
    world.Scale(Vector3f(s.x, s.y, 1));
  }
  device.SetWorldMatrix(world);
  Shader* shader = fm.material->GetShader();
  const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
  ShaderPassContext& context = GetDefaultPassContext();
  const int passes = fm.material->GetPassCount();
  for (int pass = 0; pass < passes; ++pass) {
    const ChannelAssigns* channels = fm.material->SetPass(pass, context, subShader);
    // A pass without channels is skipped; the later passes still draw.
    if (channels != nullptr) DrawMeshRaw(*channels, *mesh, 0, nullptr);
  }
}

Rectf GUIText::GetScreenRect(const Rectf&) {
  // Where the text lies needs its font only: a missing material leaves it undrawn, not elsewhere.
  Font* font = PPtr<Font>(m_Font.GetInstanceID()).Get();
  if (font == nullptr) font = GetDefaultFont();
  TextMeshGenerator* generator = GetGenerator(font);
  const ScreenManager* screen = GetScreenManagerPtr();
  if (generator == nullptr || screen == nullptr) return Rectf(0, 0, 0, 0);
  // Measured against the whole screen; the camera rectangle passed in is not used.
  const float sw = static_cast<float>(screen->GetWidth()), sh = static_cast<float>(screen->GetHeight());
  const Placement place = Place(*generator);
  const Vector3f p = WorldPosition(*this);
  if (m_PixelCorrect) {
    const float x0 = std::floor(sw * p.x + m_PixelOffset.x + 0.5f);
    const float y0 = std::floor(sh * p.y + m_PixelOffset.y + 0.5f);
    // With y up, the height is taken off to get from the top edge to the lower one: y0 300, offset
    // 0 and height 20 give y 280.
    return Rectf(x0 + place.offset.x, y0 + place.offset.y - place.height, place.width, place.height);
  }
  const Vector2f s = UnitScale(*this, *font);
  Rectf r((p.x + place.offset.x * s.x) * sw, (p.y - place.offset.y * s.y) * sh, place.width * s.x * sw,
          place.height * s.y * sh);
  // A negative s.y makes the height negative. Moving y to the other edge keeps the same area: y
  // 300 with height -40 becomes y 260 with height 40.
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}
