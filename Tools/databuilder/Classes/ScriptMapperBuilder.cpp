// "ScriptMapper": shader <file> <local ID> <name> (repeated: the shader found under that name).
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace script_mapper_builder {
namespace {

// The cast is unchecked and relies on the object being of the class registered with this function
// below. A false return means the property was not applied.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& mapper = static_cast<ScriptMapper&>(object);
  if (property.key != "shader") {
    context.Error(property.line, "ScriptMapper has no property '" + property.key + "'");
    return false;
  }
  // An empty name is refused here, before the reference is looked up.
  if (property.values.size() != 3 || property.values[2].empty()) {
    context.Error(property.line, "'shader' takes a file, a local ID and a name");
    return false;
  }
  // An ID of 0 stands for a reference that could not be resolved, so nothing is added.
  const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
  if (id == 0) return false;
  auto* shader = dynamic_cast<Shader*>(PPtr<Object>(id).Resolve());
  if (shader == nullptr) {
    context.Error(property.line, "'shader' must name a Shader");
    return false;
  }
  // The map's size shows whether the name was new. With 3 entries before and still 3 after
  // AddShader, the name was already a key and the line is reported as an error.
  const size_t before = mapper.GetShaders().objectToName.size();
  mapper.AddShader(shader, EngineString(property.values[2].c_str()));
  if (mapper.GetShaders().objectToName.size() == before) {
    context.Error(property.line, "the shader is named already");
    return false;
  }
  return true;
}

const ClassBuilder kScriptMapper{"ScriptMapper", kClassIDScriptMapper, &Apply};
const ClassBuilderRegistrar kScriptMapperRegistrar(kScriptMapper);

}  // namespace
}  // namespace script_mapper_builder
}  // namespace databuilder
