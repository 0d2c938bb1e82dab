#pragma once
// The one native of the managed ParticleSystem, registered under "OrvexEngine.ParticleSystem::Internal_Play"
// by this folder's registration unit.
#include "Runtime/Mono/ScriptingTypes.h"

// Completes the frame's particle jobs, then plays the system with prewarming allowed; always false. A null
// or destroyed system raises System.NullReferenceException before any job is waited for.
bool ParticleSystem_CUSTOM_Internal_Play(ScriptingObjectPtr self);
