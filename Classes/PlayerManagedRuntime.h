#pragma once
// The managed runtime the player runs its scripts on: the start it hands the entry functions and the
// stop it makes after the player's shut-down. A unit of its own, so the player is linked with the
// scripting bridge's (PlayerManagedRuntime.cpp) and a test player with one that refuses to start.
#include "Runtime/iOS/Entry/PlayerEntry.h"

ManagedRuntimeHooks PlayerManagedRuntimeHooks();
// Safe when the runtime never started.
void StopPlayerManagedRuntime();
// The player loop's delivery of native plug-ins' messages to scripts; null when the runtime runs no
// scripts.
using PluginMessageDelivery = void (*)();
PluginMessageDelivery PlayerPluginMessageDelivery();
