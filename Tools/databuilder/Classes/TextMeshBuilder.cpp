// "TextMesh": gameObject <file> <local ID> (first), text <text>, font <file> <local ID>, color <r> <g> <b> <a>
// (bytes), anchor and alignment (TextAnchor 0-8, TextAlignment 0-2), m_<field> <value> for the other plain
// fields of the layout. Starts from the reset values.
#include <string>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace text_mesh_builder {
namespace {

constexpr SettingsField<TextMesh> kFields[] = {
    {"m_OffsetZ", &TextMesh::m_OffsetZ},   {"m_CharacterSize", &TextMesh::m_CharacterSize},
    {"m_LineSpacing", &TextMesh::m_LineSpacing}, {"m_TabSize", &TextMesh::m_TabSize},
    {"m_FontSize", &TextMesh::m_FontSize}, {"m_FontStyle", &TextMesh::m_FontStyle},
    {"m_RichText", &TextMesh::m_RichText}, {"text", &TextMesh::m_Text},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& text = static_cast<TextMesh&>(object);
  if (property.key == "gameObject") return AttachComponent(text, property, context);
  if (property.key == "font") {
    Font* font = ReferencedObject<Font>(property, context, "Font");
    if (font == nullptr) return false;
    text.m_Font.SetInstanceID(font->GetInstanceID());
    return true;
  }
  if (property.key == "anchor" || property.key == "alignment") {
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, property.key == "anchor" ? 8 : 2, &value)) return false;
    (property.key == "anchor" ? text.m_Anchor : text.m_Alignment) = static_cast<int16_t>(value);
    return true;
  }
  if (property.key == "color") {
    uint8_t bytes[4];
    if (!ParseColorBytes(property, context, bytes)) return false;
    text.m_Color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
  }
  bool found = false;
  const bool ok = ApplySettingsField(text, kFields, property, context, &found);
  if (!found) context.Error(property.line, "TextMesh has no property '" + property.key + "'");
  return ok && found;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kTextMesh{"TextMesh", kClassIDTextMesh, &Apply, &Prepare};
const ClassBuilderRegistrar kTextMeshRegistrar(kTextMesh);

}  // namespace
}  // namespace text_mesh_builder
}  // namespace databuilder
