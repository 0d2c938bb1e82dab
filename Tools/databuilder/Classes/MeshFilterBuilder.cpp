// "MeshFilter": gameObject <file> <local ID> (first), mesh <file> <local ID>.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"

namespace databuilder {
namespace mesh_filter_builder {
namespace {

// Each call applies one property and passes failure back as false, whether it comes from
// attaching, from resolving the mesh or from an unknown key.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& filter = static_cast<MeshFilter&>(object);
  if (property.key == "gameObject") return AttachComponent(filter, property, context);
  if (property.key == "mesh") {
    Mesh* mesh = ReferencedObject<Mesh>(property, context, "Mesh");
    if (mesh == nullptr) return false;
    // The filter is given the mesh's instance ID, not the pointer. A later "mesh" line sets it
    // again, while a failed lookup returns before this.
    filter.SetSharedMesh(mesh->GetInstanceID());
    return true;
  }
  context.Error(property.line, "MeshFilter has no property '" + property.key + "'");
  return false;
}

const ClassBuilder kMeshFilter{"MeshFilter", kClassIDMeshFilter, &Apply};
const ClassBuilderRegistrar kMeshFilterRegistrar(kMeshFilter);

}  // namespace
}  // namespace mesh_filter_builder
}  // namespace databuilder
