#include "Runtime/Particles/ParticleSystemBindings.h"

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

bool ParticleSystem_CUSTOM_Internal_Play(ScriptingObjectPtr self) {
  ScriptingObjectToNative<ParticleSystem>(self);
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->SyncJobs(true);
  // The jobs' end may have destroyed nothing, but the wrapper is asked again as the first time.
  ScriptingObjectToNative<ParticleSystem>(self)->Play(true);
  return false;
}

namespace {

const InternalCallEntry kParticleCalls[] = {
#include "Runtime/Particles/ParticleSystemBindings.inc"
};
const InternalCallRegistrationUnit gParticleCalls(kParticleCalls);

}  // namespace
