// "Material": name; shader <file> <local ID>; color <property> <r> <g> <b> <a> and float <property> <value>
// (saved values, repeated); texture <property> <file> <local ID> (a saved texture, unscaled); renderQueue
// <queue> (-1, the shader's own, or 0 to 5000).
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace material_builder {
namespace {

// Handles one property line per call, so a description's lines build the material up step by step.
// Keys with their own form return early; what remains is taken as a saved color or float.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& material = static_cast<Material&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    material.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "shader") {
    Shader* shader = ReferencedObject<Shader>(property, context, "Shader");
    if (shader == nullptr) return false;
    material.m_Shader = PPtr<Shader>(shader);
    return true;
  }
  if (property.key == "renderQueue") {
    int64_t queue = 0;
    // The range check comes before the cast, so the narrowing to int cannot lose anything.
    if (!ParseInteger(property, context, -1, 5000, &queue)) return false;
    material.SetCustomRenderQueue(static_cast<int>(queue));
    return true;
  }
  if (property.key == "texture") {
    // The count is checked first because the code below erases the first value, which an empty
    // list does not have.
    if (property.values.size() != 3 || property.values[0].empty()) {
      context.Error(property.line, "'texture' takes a property name, a file and a local ID");
      return false;
    }
    // The copy drops the property name, so ReferencedObject gets the same form as for a shader:
    // "texture T a.png 3" becomes "a.png 3". Key and line stay for messages.
    Property reference = property;
    reference.values.erase(reference.values.begin());
    Texture* texture = ReferencedObject<Texture>(reference, context, "Texture");
    if (texture == nullptr) return false;
    // Only m_Texture is assigned, so a repeated name replaces the texture and leaves the rest of
    // its entry alone.
    material.m_SavedProperties.m_TexEnvs[GetPropertyNameID(property.values[0].c_str())].m_Texture = PPtr<Texture>(texture);
    return true;
  }
  // The count also selects the kind: 4 is a color, 1 a float and 0 an unknown key.
  const size_t numbers = property.key == "color" ? 4 : property.key == "float" ? 1 : 0;
  if (numbers == 0) {
    context.Error(property.line, "Material has no property '" + property.key + "'");
    return false;
  }
  if (property.values.size() != numbers + 1 || property.values[0].empty()) {
    context.Error(property.line, "'" + property.key + "' takes a property name and " + std::to_string(numbers) +
                                     (numbers == 1 ? " number" : " numbers"));
    return false;
  }
  float value[4] = {};
  // Index 0 holds the name, so numbers start at 1. All are parsed before the map is touched, so a
  // bad third color component stores nothing.
  for (size_t i = 0; i < numbers; ++i)
    if (!ParseFloat(property, context, i + 1, &value[i])) return false;
  const int32_t id = GetPropertyNameID(property.values[0].c_str());
  if (numbers == 4)
    material.m_SavedProperties.m_Colors[id] = ColorRGBAf(value[0], value[1], value[2], value[3]);
  else
    material.m_SavedProperties.m_Floats[id] = value[0];
  return true;
}

const ClassBuilder kMaterial{"Material", kClassIDMaterial, &Apply};
const ClassBuilderRegistrar kMaterialRegistrar(kMaterial);

}  // namespace
}  // namespace material_builder
}  // namespace databuilder
