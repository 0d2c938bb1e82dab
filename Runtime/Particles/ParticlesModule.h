#pragma once
// The particle module's entries in the module callback registry: the start-up makes the module object
// (memory label "Particles") and installs it as IParticleSystem; the shut-down frees it and installs null;
// the entry of the second list does nothing.
void RegisterParticlesModule();
void* InitializeParticlesModule(void* context);
void* CleanupParticlesModule(void* context);
