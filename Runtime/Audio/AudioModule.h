#pragma once
// The audio module: its interface object in the IAudio slot, through which the pause paths and the
// bindings reach the audio manager, the player loop's two audio slots, and its registration with the module
// callbacks.
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

// Run once from the engine's list of module registrations: an empty function into the second list, the
// start-up into the start-up list and the clean-up into the clean-up list.
void RegisterAudioModule();
void* InitializeAudioModule(void* context);
void* CleanupAudioModule(void* context);
// The player loop's audio slots, which the start-up fills: the module's fixed update and update.
void AudioFixedUpdateHook();
void AudioUpdateHook();

// The file extensions the kit's clip code reads ("wav", "mp3", "mp2", "it", "xm", "s3m", "mod", in any
// letter case); "ogg" is not among them.
bool IsAudioFormatSupported(const char* extension);
