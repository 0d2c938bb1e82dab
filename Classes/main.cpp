// The player's entry point. It brings up the engine's memory system and the class registry, shows what
// the memory system holds, and shuts both down again in the engine's order; the player loop and the
// game come later.
#include <cstdio>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  SetupCommandLine(argc, argv);
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  {
    TempString overview;
    GetMemoryManager().PrintMemoryOverview(overview);
    std::fputs(overview.c_str(), stdout);
  }
  CleanupAllClasses();
  CleanupStaticInitializers();
  GetMemoryManager().FrameMaintenance(true);
  CleanupThreadMemory();
  return 0;
}
