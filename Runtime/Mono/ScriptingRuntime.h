#pragma once
// Starting and stopping the managed runtime for the engine. The engine's internal calls are registered
// first (every list the linked areas of bindings entered, InternalCallRegistration.h), then the runtime
// starts in the root domain "Travik Root Domain", attaching the calling (main) thread; the object model's
// wrapper hooks and the unloading's managed walk are installed with it, and the areas of bindings fill
// the hooks they answer.
#include "Runtime/Foundation/Containers/EngineString.h"

// managedFolder: the runtime's configuration folder; dataFolder: where "Metadata/global-metadata.dat"
// is read. A missing or damaged metadata file ends the process with the runtime's message.
bool InitializeTravik(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv);
// After the managers are gone: removes the log hook and the object hooks, then stops the runtime.
void CleanupTravik();
bool IsTravikInitialized();
