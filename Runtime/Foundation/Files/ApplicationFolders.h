#pragma once
// The application's folders, decided here and nowhere else: the application's own folder and the data
// and managed folders beside it, the caches folder, the library folder, the home folder with the user's configuration folder
// below it, the documents folder and the persistent data folder below that. The file system's handlers
// (routing, mounts) live in FileSystem.h and ask this unit.
//
// The platform host proper is built later; until then the platform's folders are a small settable
// table with Linux defaults, and tests point them at temporary ones. An empty override restores the
// default.
#include <string_view>

#include "Runtime/Foundation/Containers/EngineString.h"

// The folder of the running executable.
EngineString GetHostBundlePath();
void SetHostBundlePath(const char* path);

// $XDG_CACHE_HOME/orvex, else $HOME/.cache/orvex; empty when neither variable names an absolute folder.
// The folder is not created.
EngineString GetHostCachesPath();
void SetHostCachesPath(const char* path);

// The library folder, where the downloaded-asset cache keeps its root: $XDG_DATA_HOME/orvex, else
// $HOME/.local/share/orvex; empty when neither variable names an absolute folder. The folder is not
// created.
EngineString GetHostLibraryPath();
void SetHostLibraryPath(const char* path);

// $HOME, empty when unset.
EngineString GetHostHomeFolder();
void SetHostHomeFolder(const char* path);

// Below the home folder.
constexpr const char* kUserConfigFolder = ".config/orvex";

// The home folder joined with kUserConfigFolder, created (mode 0700, and its parent too) when missing;
// empty without a home folder.
EngineString GetUserConfigFolder();

// The folder that holds an application folder; the player's data folder "Data" in it, and the managed
// assemblies' folder "Managed" in that.
EngineString ApplicationContentsFolder(std::string_view applicationFolder);
EngineString DataFolderOfContents(std::string_view contentsFolder);
EngineString ManagedFolderOfData(std::string_view dataFolder);

// Always "Shared".
const char* GetSharedCacheFolderName();

// The application's documents folder, the base of the persistent data folder; empty (no persistent data
// folder) until the platform layer names one at start-up.
EngineString GetDocumentsPath();
void SetDocumentsPath(const char* path);

// The documents folder when it exists or can be created with its missing parents, else the empty string.
EngineString GetPersistentDataFolder();
