/*
 * Ties two separate lifetimes to the engine's start-up and shut-down. The module callbacks create
 * and destroy the manager and connect the player loop's hooks to it, while the settings class
 * phases create and destroy the 2D world. The manager therefore has to cope with a missing world,
 * which FixedUpdate checks for on entry.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

void RegisterPhysics2DModuleCallbacks() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.startup.Register(&InitializePhysics2DModule);
  registry.cleanup.Register(&CleanupPhysics2DModule);
}

void* InitializePhysics2DModule(void* context) {
  // Raw labelled memory with the object constructed in place, so clean-up has to call the
  // destructor itself and free under the same label.
  void* memory = AllocateWithLabel(sizeof(Physics2DManager), 16, kMemPhysics2D, 0, __FILE__, __LINE__);
  SetIPhysics2D(new (memory) Physics2DManager());
  // The 2D world exists from the 2D settings' class initialisation; the loop steps it from then on.
  GetPlayerLoopCallbacks().physics2DFixedUpdate = &Physics2DFixedUpdateHook;
  GetPlayerLoopCallbacks().physics2DAfterFixedLoop = &Physics2DAfterFixedLoopHook;
  return context;
}

void* CleanupPhysics2DModule(void* context) {
  // The hooks go first, so the player loop no longer calls into the module while the manager is
  // being destroyed.
  GetPlayerLoopCallbacks().physics2DFixedUpdate = nullptr;
  GetPlayerLoopCallbacks().physics2DAfterFixedLoop = nullptr;
  if (IPhysics2D* module = GetIPhysics2D()) {
    // Called through the interface, which relies on its destructor being virtual to reach the
    // manager's own. The slot is emptied afterwards, and a second clean-up finds null and destroys
    // nothing.
    module->~IPhysics2D();
    FreeWithLabel(module, kMemPhysics2D);
  }
  SetIPhysics2D(nullptr);
  return context;
}

void InitializePhysics2DSettingsClass() {
  GetGlobalCallbacks().SceneUnloadedCallbacks.Register(&RecreatePhysics2DWorldIfEmpty);
  InitializePhysics2DWorld();
}

void CleanupPhysics2DSettingsClass() {
  // Unregistered before the world is destroyed, so a later scene unload cannot call the recreate
  // function.
  GetGlobalCallbacks().SceneUnloadedCallbacks.Unregister(&RecreatePhysics2DWorldIfEmpty);
  CleanupPhysics2DWorld();
}
