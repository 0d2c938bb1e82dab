// The particle classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace {

constexpr ClassImplementation kParticleClasses[] = {
    ImplementedClass<ParticleSystem>(
        {}, {.initialization = &ParticleSystem::InitializeClass, .cleanup = &ParticleSystem::CleanupClass}),
    ImplementedClass<ParticleSystemRenderer>(
        {}, {.initialization = &ParticleSystemRenderer::InitializeClass, .cleanup = &ParticleSystemRenderer::CleanupClass}),
};

const ClassRegistrationUnit gParticleClasses(kParticleClasses);

}  // namespace
