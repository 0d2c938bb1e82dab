#pragma once
// Brings the engine up once per process, the way the player's start-up does, for targets that use
// its memory system (StartFoundationForFuzzing) or also create objects (StartEngineForFuzzing). The
// process never shuts it down: a fuzzing run ends by exiting.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"

inline void StartFoundationForFuzzing() {
  InitializeMainThreadMemory();
  RunStaticInitializers();
}

#ifdef ORVEX_FUZZ_WITH_OBJECTS
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

inline void StartEngineForFuzzing() {
  StartFoundationForFuzzing();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
}
#endif
