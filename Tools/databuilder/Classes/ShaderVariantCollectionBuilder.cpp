// "ShaderVariantCollection": starts empty; name, and variant (repeated, in order): `<file> <local ID>
// <pass type> [keyword ...]`, the shader, its pass type (0 to 11) and the variant's keywords.
#include <cstdlib>
#include <string>

#include "Runtime/Camera/ShaderVariantCollection.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace shader_variant_collection_builder {
namespace {

// Each accepted variant line adds one entry. All checks come before the collection is touched, so
// a refused line leaves it as it was.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& collection = static_cast<ShaderVariantCollection&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    collection.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key != "variant") {
    context.Error(property.line, "ShaderVariantCollection has no property '" + property.key + "'");
    return false;
  }
  // Three values are the minimum; a variant without keywords is valid.
  if (property.values.size() < 3) {
    context.Error(property.line, "'variant' takes a shader's file and local ID, a pass type and its keywords");
    return false;
  }
  const std::string& passText = property.values[2];
  char* end = nullptr;
  const long passType = std::strtol(passText.c_str(), &end, 10);
  // No errno check is needed: strtol clamps an overflowing number to the limits of long, which lie
  // outside 0 to 11. Trailing characters, as in "3a", leave end short of the terminator.
  if (passText.empty() || *end != '\0' || passType < 0 || passType > 11) {
    context.Error(property.line, "'variant' needs a pass type from 0 to 11, not '" + passText + "'");
    return false;
  }
  const int32_t shader = context.ReferenceTo(property.values[0], property.values[1], property.line);
  if (shader == 0) return false;
  ShaderVariant variant;
  variant.passType = static_cast<int32_t>(passType);
  std::string keywords;
  // Joins the keywords with single spaces in the order given: values 3 and 4 being A and B give "A
  // B", and no keywords give an empty string.
  for (size_t i = 3; i < property.values.size(); ++i) keywords += (i > 3 ? " " : "") + property.values[i];
  variant.keywords = keywords.c_str();
  // Variants are grouped by shader and keep their order within the group. Nothing here filters
  // repeats, so the same variant given twice is appended twice.
  collection.shaders[PPtr<Shader>(shader)].push_back(variant);
  return true;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"ShaderVariantCollection", kClassIDShaderVariantCollection, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace shader_variant_collection_builder
}  // namespace databuilder
