#pragma once
// The shader system's process-wide tables: the keyword table and the tag registry, brought up and torn
// down with the engine's static initialisers. The property name registry and the global pass context
// are entries of their own in the same list (ShaderSystem.cpp registers all three).
void ShaderSystemInit();
void ShaderSystemShutdown();
