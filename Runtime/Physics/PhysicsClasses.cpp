// The 3D physics classes the engine registers; linked as an object library so that no archive drops
// it. None is built yet: what is known is their former field names.
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr RenamedFieldEntry kPhysicsManagerRenamedFields[] = {
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
};
constexpr RenamedFieldEntry kPhysicMaterialRenamedFields[] = {
    {"PhysicMaterial", "bouncyness", "bounciness"},
};

constexpr ClassImplementation kPhysicsClasses[] = {
    UnbuiltClass(kClassIDPhysicsManager, kPhysicsManagerRenamedFields),
    UnbuiltClass(kClassIDPhysicMaterial, kPhysicMaterialRenamedFields),
};

const ClassRegistrationUnit gPhysicsClasses(kPhysicsClasses);

}  // namespace
