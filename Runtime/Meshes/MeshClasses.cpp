// The mesh classes the engine registers; linked as an object library so that no archive drops it. Of
// the mesh components only their former field names are known yet.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr RenamedFieldEntry kMeshFilterRenamedFields[] = {
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
};
constexpr RenamedFieldEntry kSkinnedMeshRendererRenamedFields[] = {
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
};

constexpr ClassImplementation kMeshClasses[] = {
    ImplementedClass<Mesh>(),
    UnbuiltClass(kClassIDMeshFilter, kMeshFilterRenamedFields),
    UnbuiltClass(kClassIDSkinnedMeshRenderer, kSkinnedMeshRendererRenamedFields),
};

const ClassRegistrationUnit gMeshClasses(kMeshClasses);

}  // namespace
