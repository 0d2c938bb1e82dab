// The mesh classes the engine registers; linked as an object library so that no archive drops it. The
// mesh filter, mesh renderer and sprite renderer are built; of the skinned mesh renderer only its former field names are known.
// The mesh renderer's set-up gives renderer draw records their materials: this is the lowest floor that
// sees both the records and the materials.
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

constexpr RenamedFieldEntry kMeshFilterRenamedFields[] = {
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
};
constexpr RenamedFieldEntry kSkinnedMeshRendererRenamedFields[] = {
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
};

void InitializeMeshRendererClass() {
  MeshRenderer::InitializeClass();
  SetRendererDrawRecordHooks({&Material::AcquireSharedForDrawRecord, &Material::ReleaseSharedForDrawRecord});
}
void CleanupMeshRendererClass() { SetRendererDrawRecordHooks({}); }

constexpr ClassImplementation kMeshClasses[] = {
    ImplementedClass<Mesh>(),
    ImplementedClass<MeshFilter>(kMeshFilterRenamedFields, {&MeshFilter::InitializeClass, nullptr, nullptr}),
    ImplementedClass<MeshRenderer>({}, {&InitializeMeshRendererClass, nullptr, &CleanupMeshRendererClass}),
    UnbuiltClass(kClassIDSkinnedMeshRenderer, kSkinnedMeshRendererRenamedFields),
    ImplementedClass<SpriteRenderer>({}, {&SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass}),
};

const ClassRegistrationUnit gMeshClasses(kMeshClasses);

}  // namespace
