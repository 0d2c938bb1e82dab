// "MeshRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one slot each,
// in order), enabled (0 or 1).
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"

namespace databuilder {
namespace mesh_renderer_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<MeshRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(renderer, property, context);
  if (property.key == "material") {
    Material* material = ReferencedObject<Material>(property, context, "Material");
    if (material == nullptr) return false;
    const int32_t slot = renderer.GetMaterialCount();
    renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(material->GetInstanceID(), slot);
    return true;
  }
  if (property.key == "enabled") {
    int64_t enabled = 0;
    if (!ParseInteger(property, context, 0, 1, &enabled)) return false;
    renderer.SetEnabled(enabled != 0);
    return true;
  }
  context.Error(property.line, "MeshRenderer has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kMeshRenderer{"MeshRenderer", kClassIDMeshRenderer, &Apply, &Prepare};
const ClassBuilderRegistrar kMeshRendererRegistrar(kMeshRenderer);

}  // namespace
}  // namespace mesh_renderer_builder
}  // namespace databuilder
