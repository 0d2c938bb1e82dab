// The mesh classes the engine registers; linked as an object library so that no archive drops it. The
// mesh filter and mesh renderer are built; of the skinned mesh renderer only its former field names are known.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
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
    ImplementedClass<MeshFilter>(kMeshFilterRenamedFields, {&MeshFilter::InitializeClass, nullptr, nullptr}),
    ImplementedClass<MeshRenderer>({}, {&MeshRenderer::InitializeClass, nullptr, nullptr}),
    UnbuiltClass(kClassIDSkinnedMeshRenderer, kSkinnedMeshRendererRenamedFields),
};

const ClassRegistrationUnit gMeshClasses(kMeshClasses);

}  // namespace
