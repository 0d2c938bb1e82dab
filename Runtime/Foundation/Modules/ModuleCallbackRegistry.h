#pragma once
// The callbacks through which the engine's optional modules (audio, physics, animation, particles,
// text, ...) install themselves: each module's registration function appends its start-up, alongside
// and clean-up functions here, and the engine runs the start-up list during its first start-up phase and
// the clean-up list at engine clean-up. The registry is prepared once, before whichever list runs first.
// Main thread only, during start-up and shut-down.
#include <cstdint>

#include "Runtime/Foundation/Containers/CallbackArray.h"

// Each callback takes and returns one pointer-sized context; a run hands each the previous one's result.
using ModuleCallback = void*(void* context);
using ModuleRegistrationFunction = void (*)();

struct ModuleCallbackRegistry {
  CallbackArray<ModuleCallback> startup;    // creates the module's interface and fills its slot
  CallbackArray<ModuleCallback> alongside;  // registered with the others; nothing runs this list
  CallbackArray<ModuleCallback> cleanup;    // destroys the interface and empties the slot
  CallbackArray<ModuleCallback> prepare;    // run once while preparing
  bool prepared = false;
};

// Created on first use; freed by the static clean-up.
ModuleCallbackRegistry& GetModuleCallbackRegistry();

// The optional modules' registration functions, in the engine's fixed order. The modules lie above
// this library, so the player start-up hands the list down; it is read by the first Prepare. The array
// must outlive that call.
void SetModuleRegistrationFunctions(const ModuleRegistrationFunction* functions, int32_t count);

// Once: registers every module, runs the static initialisers still pending, then the prepare list.
void PrepareModuleCallbackRegistry(ModuleCallbackRegistry& registry);
// Prepare, then each callback of the list in registration order. Return the last callback's result.
void* RunModuleStartupCallbacks(void* context = nullptr);
void* RunModuleCleanupCallbacks(void* context = nullptr);
