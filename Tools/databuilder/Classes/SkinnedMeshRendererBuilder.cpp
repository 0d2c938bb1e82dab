// "SkinnedMeshRenderer": gameObject <file> <local ID> (first), material <file> <local ID> (repeated: one
// slot each, in order), mesh <file> <local ID>, bone <file> <local ID> (repeated: one per bind pose, in
// order), rootBone <file> <local ID>, quality (0, 1, 2 or 4 bones per vertex), updateWhenOffscreen (0 or
// 1), enabled (0 or 1).
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"

namespace databuilder {
namespace skinned_mesh_renderer_builder {
namespace {

// Handles one property per call. Materials and bones accumulate over repeated calls, so their
// order in the description becomes their slot or index order, while mesh, rootBone and the plain
// settings are simply set again when repeated.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& renderer = static_cast<SkinnedMeshRenderer&>(object);
  if (property.key == "gameObject") return AttachComponent(renderer, property, context);
  if (property.key == "material") {
    Material* material = ReferencedObject<Material>(property, context, "Material");
    if (material == nullptr) return false;
    // The current count is the index of the new slot. The count must grow before SetMaterial so
    // that the slot exists: with two materials present, the count becomes 3 and the new one goes
    // into slot 2.
    const int32_t slot = renderer.GetMaterialCount();
    renderer.SetMaterialCount(slot + 1);
    renderer.SetMaterial(material->GetInstanceID(), slot);
    return true;
  }
  if (property.key == "mesh") {
    Mesh* mesh = ReferencedObject<Mesh>(property, context, "Mesh");
    if (mesh == nullptr) return false;
    renderer.SetMesh(mesh->GetInstanceID());
    return true;
  }
  // Both keys name a Transform, so they share the lookup. A rootBone is not added to the bone
  // list; it needs its own bone line if vertices are bound to it.
  if (property.key == "bone" || property.key == "rootBone") {
    Transform* bone = ReferencedObject<Transform>(property, context, "Transform");
    if (bone == nullptr) return false;
    if (property.key == "rootBone") {
      renderer.SetRootBone(bone->GetInstanceID());
      return true;
    }
    // SetBones takes the whole array, so the present bones are read back, the new one is added at
    // the end and everything is written again. For a third bone, two IDs are copied and three are
    // set. The order must be kept, since a bone's index ties it to its bind pose.
    std::vector<int32_t> bones;
    for (uint32_t i = 0; i < renderer.GetBoneCount(); ++i) bones.push_back(renderer.GetBone(i));
    bones.push_back(bone->GetInstanceID());
    renderer.SetBones(bones.data(), static_cast<uint32_t>(bones.size()));
    return true;
  }
  if (property.key == "quality") {
    int64_t quality = 0;
    if (!ParseInteger(property, context, 0, 4, &quality)) return false;
    // The range check alone would let 3 through, which is not an accepted bone count.
    if (quality == 3) {
      context.Error(property.line, "'quality' is 0, 1, 2 or 4");
      return false;
    }
    renderer.SetQuality(static_cast<int32_t>(quality));
    return true;
  }
  if (property.key == "updateWhenOffscreen" || property.key == "enabled") {
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, 1, &value)) return false;
    if (property.key == "enabled")
      renderer.SetEnabled(value != 0);
    else
      renderer.SetUpdateWhenOffscreen(value != 0);
    return true;
  }
  context.Error(property.line, "SkinnedMeshRenderer has no property '" + property.key + "'");
  return false;
}

// Puts the renderer in its reset state, the base on which the material and bone lines accumulate.
void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kSkinnedMeshRenderer{"SkinnedMeshRenderer", kClassIDSkinnedMeshRenderer, &Apply, &Prepare};
const ClassBuilderRegistrar kSkinnedMeshRendererRegistrar(kSkinnedMeshRenderer);

}  // namespace
}  // namespace skinned_mesh_renderer_builder
}  // namespace databuilder
