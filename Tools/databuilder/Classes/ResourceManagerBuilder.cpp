// "ResourceManager": entry <path> <file> <local ID> (repeated; entries of one path keep their order),
// dependent <file> <local ID> (starts the dependency list of that object), needs <file> <local ID>
// (appends to the list started last).
#include "Runtime/Player/ResourceManager.h"
#include "Tools/databuilder/ClassBuilder.h"

namespace databuilder {
namespace resource_manager_builder {
namespace {

bool Reference(const Property& property, BuildContext& context, size_t first, PPtr<Object>* out) {
  const int32_t id = context.ReferenceTo(property.values[first], property.values[first + 1], property.line);
  if (id == 0) return false;
  *out = PPtr<Object>(id);
  return true;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& resources = static_cast<ResourceManager&>(object);
  PPtr<Object> target;
  if (property.key == "entry") {
    if (property.values.size() != 3) {
      context.Error(property.line, "'entry' takes a path, a file and a local ID");
      return false;
    }
    if (!Reference(property, context, 1, &target)) return false;
    resources.m_Container.emplace(EngineString(property.values[0].c_str()), target);
  } else if (property.key == "dependent" || property.key == "needs") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'" + property.key + "' takes a file and a local ID");
      return false;
    }
    if (!Reference(property, context, 0, &target)) return false;
    if (property.key == "dependent") {
      resources.m_DependentAssets.push_back({target, {}});
    } else if (resources.m_DependentAssets.empty()) {
      context.Error(property.line, "'needs' before any 'dependent'");
      return false;
    } else {
      resources.m_DependentAssets.back().m_Dependencies.push_back(target);
    }
  } else {
    context.Error(property.line, "ResourceManager has no property '" + property.key + "'");
    return false;
  }
  return true;
}

const ClassBuilder kBuilder{"ResourceManager", kClassIDResourceManager, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace resource_manager_builder
}  // namespace databuilder
