// The mesh classes the engine registers; linked as an object library so that no archive drops it. The
// components that draw meshes register with the cameras'.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kMeshClasses[] = {
    ImplementedClass<Mesh>(),
};

const ClassRegistrationUnit gMeshClasses(kMeshClasses);

}  // namespace
