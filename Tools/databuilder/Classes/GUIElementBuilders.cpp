// "GUILayer": gameObject <file> <local ID> (first), enabled (0 or 1); nothing else is stored.
// "GUITexture": gameObject, enabled, texture <file> <local ID>, color <r> <g> <b> <a> (0..1 each),
// pixelInset <x> <y> <width> <height>, and m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder.
// "GUIText": gameObject, enabled, text, anchor (0-8), alignment (0-2), pixelOffset <x> <y>, font and
// material <file> <local ID>, color <r> <g> <b> <a> (bytes), and m_LineSpacing, m_TabSize, m_FontSize,
// m_FontStyle, m_PixelCorrect, m_RichText. Each starts from the reset values.
#include <string>

#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace gui_element_builders {
namespace {

// The component keys every element and the layer take; false with *handled unset for any other key.
bool ApplyBehaviourKey(Behaviour& behaviour, const Property& property, BuildContext& context, bool* handled) {
  *handled = true;
  if (property.key == "gameObject") return AttachComponent(behaviour, property, context);
  if (property.key == "enabled") {
    int64_t value = 0;
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    behaviour.SetEnabled(value != 0);
    return true;
  }
  *handled = false;
  return false;
}

bool ParseFloats(const Property& property, BuildContext& context, size_t count, float* out) {
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " numbers");
    return false;
  }
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, i, &out[i])) return false;
  return true;
}

bool ApplyLayer(Object& object, const Property& property, BuildContext& context) {
  bool handled = false;
  const bool ok = ApplyBehaviourKey(static_cast<GUILayer&>(object), property, context, &handled);
  if (!handled) context.Error(property.line, "GUILayer has no property '" + property.key + "'");
  return ok;
}

constexpr SettingsField<GUITexture> kTextureFields[] = {
    {"m_LeftBorder", &GUITexture::m_LeftBorder},
    {"m_RightBorder", &GUITexture::m_RightBorder},
    {"m_TopBorder", &GUITexture::m_TopBorder},
    {"m_BottomBorder", &GUITexture::m_BottomBorder},
};

bool ApplyTexture(Object& object, const Property& property, BuildContext& context) {
  auto& element = static_cast<GUITexture&>(object);
  bool handled = false;
  const bool ok = ApplyBehaviourKey(element, property, context, &handled);
  if (handled) return ok;
  if (property.key == "texture") {
    Texture* texture = ReferencedObject<Texture>(property, context, "Texture");
    if (texture == nullptr) return false;
    element.m_Texture.SetInstanceID(texture->GetInstanceID());
    return true;
  }
  if (property.key == "color") {
    float c[4];
    if (!ParseFloats(property, context, 4, c)) return false;
    element.m_Color = ColorRGBAf(c[0], c[1], c[2], c[3]);
    return true;
  }
  if (property.key == "pixelInset") {
    float r[4];
    if (!ParseFloats(property, context, 4, r)) return false;
    element.m_PixelInset = Rectf(r[0], r[1], r[2], r[3]);
    return true;
  }
  bool found = false;
  const bool fieldOk = ApplySettingsField(element, kTextureFields, property, context, &found);
  if (!found) context.Error(property.line, "GUITexture has no property '" + property.key + "'");
  return fieldOk && found;
}

constexpr SettingsField<GUIText> kTextFields[] = {
    {"text", &GUIText::m_Text},
    {"m_LineSpacing", &GUIText::m_LineSpacing},
    {"m_TabSize", &GUIText::m_TabSize},
    {"m_FontSize", &GUIText::m_FontSize},
    {"m_FontStyle", &GUIText::m_FontStyle},
    {"m_PixelCorrect", &GUIText::m_PixelCorrect},
    {"m_RichText", &GUIText::m_RichText},
};

bool ApplyText(Object& object, const Property& property, BuildContext& context) {
  auto& text = static_cast<GUIText&>(object);
  bool handled = false;
  const bool ok = ApplyBehaviourKey(text, property, context, &handled);
  if (handled) return ok;
  if (property.key == "font") {
    Font* font = ReferencedObject<Font>(property, context, "Font");
    if (font == nullptr) return false;
    text.m_Font.SetInstanceID(font->GetInstanceID());
    return true;
  }
  if (property.key == "material") {
    auto* material = ReferencedObject<Orvex::Material>(property, context, "Material");
    if (material == nullptr) return false;
    text.m_Material.SetInstanceID(material->GetInstanceID());
    return true;
  }
  if (property.key == "anchor" || property.key == "alignment") {
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, property.key == "anchor" ? 8 : 2, &value)) return false;
    (property.key == "anchor" ? text.m_Anchor : text.m_Alignment) = static_cast<int16_t>(value);
    return true;
  }
  if (property.key == "pixelOffset") {
    float v[2];
    if (!ParseFloats(property, context, 2, v)) return false;
    text.m_PixelOffset = Vector2f(v[0], v[1]);
    return true;
  }
  if (property.key == "color") {
    uint8_t bytes[4];
    if (!ParseColorBytes(property, context, bytes)) return false;
    text.m_Color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
  }
  bool found = false;
  const bool fieldOk = ApplySettingsField(text, kTextFields, property, context, &found);
  if (!found) context.Error(property.line, "GUIText has no property '" + property.key + "'");
  return fieldOk && found;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kLayerBuilder{"GUILayer", kClassIDGUILayer, &ApplyLayer, &Prepare};
const ClassBuilderRegistrar kLayerRegistrar(kLayerBuilder);
const ClassBuilder kTextureBuilder{"GUITexture", kClassIDGUITexture, &ApplyTexture, &Prepare};
const ClassBuilderRegistrar kTextureRegistrar(kTextureBuilder);
const ClassBuilder kTextBuilder{"GUIText", kClassIDGUIText, &ApplyText, &Prepare};
const ClassBuilderRegistrar kTextRegistrar(kTextBuilder);

}  // namespace
}  // namespace gui_element_builders
}  // namespace databuilder
