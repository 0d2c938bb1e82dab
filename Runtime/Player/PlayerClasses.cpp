// The player's classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Player/ResourceManager.h"

namespace {

constexpr ClassImplementation kPlayerClasses[] = {
    ImplementedClass<ResourceManager>(),
};

const ClassRegistrationUnit gPlayerClasses(kPlayerClasses);

}  // namespace
