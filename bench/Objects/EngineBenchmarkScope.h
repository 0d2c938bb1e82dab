#pragma once
// Brings the engine up for a benchmark program the way the player's start-up does (memory, static
// initialisers, class registration), and down again in the engine's order when the scope ends.
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

struct EngineBenchmarkScope {
  EngineBenchmarkScope() {
    InitializeMainThreadMemory();
    RunStaticInitializers();
    RegisterEngineClassCallbacks();
    RegisterAllClasses();
  }
  ~EngineBenchmarkScope() {
    CleanupAllClasses();
    CleanupStaticInitializers();
  }
  EngineBenchmarkScope(const EngineBenchmarkScope&) = delete;
  EngineBenchmarkScope& operator=(const EngineBenchmarkScope&) = delete;
};
