// "Font": starts from the construction values (the built-in resource file's font gives its name only);
// name; font_data <path> (the font file's bytes, a file of the content folder); font_names <names...>;
// texture <file> <local ID> (the Texture2D a dynamic font fills); material <file> <local ID> (its default
// material);
// m_<field> <value> for the plain fields of the layout (m_ConvertCase -2 makes the font dynamic).
#include <string>

#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace font_builder {
namespace {

constexpr SettingsField<Font> kFields[] = {
    {"m_AsciiStartOffset", &Font::m_AsciiStartOffset}, {"m_Tracking", &Font::m_Tracking},
    {"m_LineSpacing", &Font::m_LineSpacing},           {"m_CharacterSpacing", &Font::m_CharacterSpacing},
    {"m_CharacterPadding", &Font::m_CharacterPadding}, {"m_ConvertCase", &Font::m_ConvertCase},
    {"m_PixelScale", &Font::m_PixelScale},             {"m_FontSize", &Font::m_FontSize},
    {"m_Ascent", &Font::m_Ascent},                     {"m_DefaultStyle", &Font::m_DefaultStyle},
    {"m_FontRenderingMode", &Font::m_FontRenderingMode},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& font = static_cast<Font&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    font.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "font_data") {
    std::string bytes;
    if (!SingleValue(property, context) || !context.ReadContentFile(property.values[0], property.line, &bytes))
      return false;
    font.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
  }
  if (property.key == "texture") {
    Texture2D* texture = ReferencedObject<Texture2D>(property, context, "Texture2D");
    if (texture == nullptr) return false;
    font.m_Texture.SetInstanceID(texture->GetInstanceID());
    return true;
  }
  if (property.key == "material") {
    Material* material = ReferencedObject<Material>(property, context, "Material");
    if (material == nullptr) return false;
    font.m_DefaultMaterial.SetInstanceID(material->GetInstanceID());
    return true;
  }
  if (property.key == "font_names") {
    font.m_FontNames.clear();
    for (const std::string& name : property.values) font.m_FontNames.push_back(EngineString(name.c_str()));
    return true;
  }
  bool found = false;
  const bool ok = ApplySettingsField(font, kFields, property, context, &found);
  if (!found) context.Error(property.line, "Font has no property '" + property.key + "'");
  return ok && found;
}

const ClassBuilder kFont{"Font", kClassIDFont, &Apply};
const ClassBuilderRegistrar kFontRegistrar(kFont);

}  // namespace
}  // namespace font_builder
}  // namespace databuilder
