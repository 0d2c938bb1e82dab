// Two level managers of a scene file: "SceneSettings" and "NavMeshSettings". Neither has a property yet;
// the render settings and the lightmap settings have builders of their own.
#include "Runtime/Objects/GameManager.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace level_manager_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  context.Error(property.line, std::string(object.GetClassName()) + " has no property '" + property.key + "'");
  return false;
}

const ClassBuilder kSceneSettings{"SceneSettings", kClassIDSceneSettings, &Apply};
const ClassBuilder kNavMeshSettings{"NavMeshSettings", kClassIDNavMeshSettings, &Apply};
const ClassBuilderRegistrar kSceneSettingsRegistrar(kSceneSettings);
const ClassBuilderRegistrar kNavMeshSettingsRegistrar(kNavMeshSettings);

}  // namespace
}  // namespace level_manager_builder
}  // namespace databuilder
