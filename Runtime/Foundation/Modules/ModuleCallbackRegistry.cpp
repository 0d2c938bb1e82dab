/*
 * Holds the process's one registry and runs its callback lists. Both run functions fetch the
 * registry, prepare it if needed, then pass a context through their list. State is in plain file
 * statics without locking.
 */
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"

namespace {

RuntimeStatic<ModuleCallbackRegistry> gRegistry(kMemShader, 16);
bool gRegistryHolderSetUp = false;

const ModuleRegistrationFunction* gRegistrations = nullptr;
int32_t gRegistrationCount = 0;

// Chains results: callbacks a then b give b(a(context)); an empty list returns the context
// unchanged.
void* RunList(const CallbackArray<ModuleCallback>& list, void* context) {
  for (uint32_t i = 0; i < list.size(); ++i) context = list[i](context);
  return context;
}

}  // namespace

ModuleCallbackRegistry& GetModuleCallbackRegistry() {
  if (!gRegistryHolderSetUp) {
    // First use creates it; the holder's clean-up frees it with the other statics.
    gRegistryHolderSetUp = true;
    gRegistry.Initialize("", "", kRuntimeStaticCreateOnFirstUse, 0);
  }
  return *gRegistry.Get();
}

// A null array sets the count to 0, so preparing calls nothing. Once the registry is prepared, a
// new array has no effect.
void SetModuleRegistrationFunctions(const ModuleRegistrationFunction* functions, int32_t count) {
  gRegistrations = functions;
  gRegistrationCount = functions != nullptr ? count : 0;
}

void PrepareModuleCallbackRegistry(ModuleCallbackRegistry& registry) {
  if (registry.prepared) return;
  for (int32_t i = 0; i < gRegistrationCount; ++i) gRegistrations[i]();
  RunStaticInitializers();
  RunList(registry.prepare, nullptr);
  // Set last, so nothing run above may call back into this function: it would start the whole
  // sequence again.
  registry.prepared = true;
}

void* RunModuleStartupCallbacks(void* context) {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  PrepareModuleCallbackRegistry(registry);
  return RunList(registry.startup, context);
}

void* RunModuleCleanupCallbacks(void* context) {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  PrepareModuleCallbackRegistry(registry);
  return RunList(registry.cleanup, context);
}
