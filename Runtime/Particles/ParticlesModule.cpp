/*
 * Ties the particle code into the engine's start-up, player loop and shut-down. Registering puts
 * one function in each of three registry lists. The start-up function then publishes a module
 * object as IParticleSystem and installs the two loop hooks, and the clean-up function takes both
 * away again. Each callback hands its context back unchanged.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace {

class ParticlesModule final : public IParticleSystem {
 public:
  void SyncJobs() override {
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->SyncJobs(true);
  }
};

void* ParticlesModuleSecondListEntry(void* context) { return context; }

}  // namespace

void RegisterParticlesModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.alongside.Register(&ParticlesModuleSecondListEntry);
  registry.startup.Register(&InitializeParticlesModule);
  registry.cleanup.Register(&CleanupParticlesModule);
}

void* InitializeParticlesModule(void* context) {
  // The raw block pairs with the explicit destructor call and FreeWithLabel in the clean-up, under
  // the same label; a plain delete would not match it.
  void* memory = AllocateWithLabel(sizeof(ParticlesModule), 16, kMemParticles, 0, __FILE__, __LINE__);
  SetIParticleSystem(new (memory) ParticlesModule());
  // The particle manager exists from the ParticleSystem class's initialisation; the loop starts its jobs
  // before the late update and completes them after the audio update.
  GetPlayerLoopCallbacks().particleSystemBeginUpdateAll = &ParticleSystemBeginUpdateAllHook;
  GetPlayerLoopCallbacks().particleSystemEndUpdateAll = &ParticleSystemEndUpdateAllHook;
  return context;
}

void* CleanupParticlesModule(void* context) {
  // The hooks go first, so the loop has no particle entry left while the module object is torn
  // down.
  GetPlayerLoopCallbacks().particleSystemBeginUpdateAll = nullptr;
  GetPlayerLoopCallbacks().particleSystemEndUpdateAll = nullptr;
  if (IParticleSystem* module = GetIParticleSystem()) {
    static_cast<ParticlesModule*>(module)->~ParticlesModule();
    FreeWithLabel(module, kMemParticles);
  }
  SetIParticleSystem(nullptr);
  return context;
}
