#pragma once
// The application's folders for persistent data and shared caches. The file system itself (handlers,
// routing, mounts) lives in Runtime/Foundation/Files/.
#include "Runtime/Foundation/Containers/EngineString.h"

// Always "Shared".
const char* GetSharedCacheFolderName();

// The application's documents folder, the base of the persistent data folder; empty (no persistent data
// folder) until the platform layer names one at start-up.
EngineString GetDocumentsPath();
void SetDocumentsPath(const char* path);

// The documents folder when it exists or can be created with its missing parents, else the empty string.
EngineString GetPersistentDataFolder();
