// The 3D physics classes the engine registers; linked as an object library so that no archive drops
// it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

// Each entry gives the class, the former field name and the present one. The second name is the
// one PhysicsManager::Transfer uses, so a rename there has to be followed here.
constexpr RenamedFieldEntry kPhysicsManagerRenamedFields[] = {
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
};
constexpr RenamedFieldEntry kPhysicMaterialRenamedFields[] = {
    {"PhysicMaterial", "bouncyness", "bounciness"},
};

// The first argument is the class's rename table, the second its start-up and clean-up hooks;
// empty braces mean none. PhysicsManager alone has a clean-up hook here, because its start-up
// makes the process-wide kit objects that must be released again.
constexpr ClassImplementation kPhysicsClasses[] = {
    ImplementedClass<Rigidbody>({}, {.initialization = &Rigidbody::InitializeClass}),
    ImplementedClass<Collider>({}, {.initialization = &Collider::InitializeClass}),
    ImplementedClass<BoxCollider>({}, {}),
    ImplementedClass<SphereCollider>({}, {}),
    ImplementedClass<CapsuleCollider>({}, {}),
    ImplementedClass<MeshCollider>({}, {.initialization = &MeshCollider::InitializeClass}),
    ImplementedClass<CharacterController>({}, {.initialization = &CharacterController::InitializeClass}),
    ImplementedClass<Joint>({}, {}),
    ImplementedClass<CharacterJoint>({}, {}),
    ImplementedClass<Cloth>({}, {}),
    ImplementedClass<PhysicsManager>(kPhysicsManagerRenamedFields, {.initialization = &PhysicsManager::InitializeClass,
                                                                    .cleanup = &PhysicsManager::CleanupClass}),
    ImplementedClass<PhysicMaterial>(kPhysicMaterialRenamedFields),
};

// No code refers to this object by name: constructing it hands over the table. The table is
// constexpr, so it is ready before any constructor runs.
const ClassRegistrationUnit gPhysicsClasses(kPhysicsClasses);

}  // namespace
