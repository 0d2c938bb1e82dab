// Start-up mounts the player data archive "data.orvex3d" of the data folder, when there is one, behind the
// local handler; shutdown takes it down again.
#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

void MountAtStartup(void*) {
  FileSystem& fileSystem = GetFileSystem();
  const EngineString folder = fileSystem.GetLocalHandler()->GetDataFolder();
  const EngineString archive = JoinPath(folder.view(), "data.orvex3d");
  MountPlayerDataArchive(fileSystem, folder.c_str(), archive.c_str());
}

void UnmountAtShutdown(void*) { UnmountPlayerDataArchive(GetFileSystem()); }

const StaticInitRegistrar gPlayerDataArchiveRegistrar(&MountAtStartup, &UnmountAtShutdown, 0, nullptr);

}  // namespace
