// Every engine thread holds a temporary allocator of the memory manager for its lifetime. The thread
// floor stands below the manager, so the manager hands it the two steps while the program loads; the
// unit is in the always-linked object library, so every program that starts engine threads has them.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {
void GiveThreadItsAllocator() { GetMemoryManager().ThreadInitialize(0); }
void TakeThreadAllocatorBack() { GetMemoryManager().ThreadCleanup(); }

struct InstallThreadMemoryHooks {
  InstallThreadMemoryHooks() { SetThreadLifetimeHooks(&GiveThreadItsAllocator, &TakeThreadAllocatorBack); }
} gInstallThreadMemoryHooks;
}  // namespace
