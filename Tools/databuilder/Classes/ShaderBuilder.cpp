// "Shader": name (the object's name: the built-in resource name); source <path> (the shader text, a file
// of the content folder named relative to the description's folder). The text is stored as it is and
// parsed when the shader is loaded.
#include "Runtime/Shaders/Assets/Shader.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace shader_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& shader = static_cast<Shader&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    shader.SetName(property.values[0].c_str());
    return true;
  }
  if (property.key == "source") {
    std::string text;
    if (!SingleValue(property, context) || !context.ReadContentFile(property.values[0], property.line, &text))
      return false;
    shader.SetScript(EngineString(text.data(), text.size()), false);
    return true;
  }
  context.Error(property.line, "Shader has no property '" + property.key + "'");
  return false;
}

const ClassBuilder kShader{"Shader", kClassIDShader, &Apply};
const ClassBuilderRegistrar kShaderRegistrar(kShader);

}  // namespace
}  // namespace shader_builder
}  // namespace databuilder
