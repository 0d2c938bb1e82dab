// Brings up the engine's memory system the way the player's start-up does, then runs the tests.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
