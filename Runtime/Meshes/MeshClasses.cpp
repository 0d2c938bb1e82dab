// The mesh components the engine registers; linked as an object library so that no archive drops it.
// None is built yet: what is known is their former field names.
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
    UnbuiltClass(kClassIDMeshFilter, kMeshFilterRenamedFields),
    UnbuiltClass(kClassIDSkinnedMeshRenderer, kSkinnedMeshRendererRenamedFields),
};

const ClassRegistrationUnit gMeshClasses(kMeshClasses);

}  // namespace
