#pragma once
// The 3D physics behind the IPhysics slot, for engine code that must not link to physics classes
// (meshes, skinned renderers, audio, networking, particles, the scripting bridge's collision messages).
// The module registry starts it with the engine's other optional modules. Main thread only.
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

// Adds the module's start-up and clean-up to the module registry; in the player's list of modules.
void RegisterPhysicsModule();
void* InitializePhysicsModule(void* context);
void* CleanupPhysicsModule(void* context);
