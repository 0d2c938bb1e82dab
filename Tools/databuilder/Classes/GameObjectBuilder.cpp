// "GameObject": name, layer, tag, active.
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace game_object_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& gameObject = static_cast<GameObject&>(object);
  int64_t value;
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    gameObject.SetName(property.values[0].c_str());
  } else if (property.key == "layer") {
    if (!ParseInteger(property, context, 0, 31, &value)) return false;
    gameObject.SetLayer(static_cast<uint32_t>(value));
  } else if (property.key == "tag") {
    if (!ParseInteger(property, context, 0, 65535, &value)) return false;
    gameObject.SetTag(static_cast<uint16_t>(value));
  } else if (property.key == "active") {
    if (!ParseInteger(property, context, 0, 1, &value)) return false;
    gameObject.SetActive(value != 0);
  } else {
    context.Error(property.line, "GameObject has no property '" + property.key + "'");
    return false;
  }
  return true;
}

const ClassBuilder kBuilder{"GameObject", kClassIDGameObject, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace game_object_builder
}  // namespace databuilder
