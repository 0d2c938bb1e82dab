// The procedural material, its output texture and its package, registered by this library; linked as an object
// library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

namespace {

constexpr ClassImplementation kProceduralMaterialClasses[] = {
    ImplementedClass<ProceduralMaterial>(),
    ImplementedClass<ProceduralTexture>(),
    ImplementedClass<Orvex::SubstanceArchive>(),
};

const ClassRegistrationUnit gProceduralMaterialClasses(kProceduralMaterialClasses);

}  // namespace
