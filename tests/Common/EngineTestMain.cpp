// Brings up the engine the way the player's start-up does (memory, static initialisers, the class
// registration phase), runs the tests, and shuts down in the engine's order. Nothing here creates an
// object, so a test run in a fresh process sees the runtime instance-ID counter untouched.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CleanupAllClasses();
  CleanupStaticInitializers();
  return result;
}
