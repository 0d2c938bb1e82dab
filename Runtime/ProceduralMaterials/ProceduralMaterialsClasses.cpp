// The procedural material and its output texture, registered by this library; linked as an object
// library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

namespace {

constexpr ClassImplementation kProceduralMaterialClasses[] = {
    ImplementedClass<ProceduralMaterial>(),
    ImplementedClass<ProceduralTexture>(),
};

const ClassRegistrationUnit gProceduralMaterialClasses(kProceduralMaterialClasses);

}  // namespace
