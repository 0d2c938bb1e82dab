#include "Classes/PlayerManagedRuntime.h"

#include "Runtime/Mono/ScriptingRuntime.h"

ManagedRuntimeHooks PlayerManagedRuntimeHooks() { return {&InitializeTravik}; }

void StopPlayerManagedRuntime() { CleanupTravik(); }
