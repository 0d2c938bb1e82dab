/*
 * Creates, deletes and moves files and folders by path, through a temporary FileEntry or the free
 * path functions, and reduces each outcome to a yes or no. The create functions first look at what
 * is already there: an item of the wanted kind counts as success, one of the other kind as
 * failure. The move only checks the destination here, then hands both entries to the entry-based
 * overload.
 */
#include "Runtime/Foundation/Files/FileOperations.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileMove.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

bool CreateDirectoryAtPath(const char* path, bool recursive) {
  FileEntry entry(path);
  if (entry.Exists()) return entry.IsDirectory();
  return recursive ? CreateDirectoryRecursive(EngineString(path)) : entry.CreateAsDirectory();
}

namespace {

bool CreateDirectoryInExistingParent(const EngineString& path) {
  if (FileExists(path.c_str())) return false;
  // Another thread or process may have made it meanwhile.
  return CreateDirectory(path.c_str()) || DirectoryExists(path.c_str());
}

}  // namespace

// Climbs until a parent exists, then makes the folders on the way back down. With only "a"
// present, "a/b/c" first recurses for "a/b", whose parent exists, and then makes "a/b/c" itself.
// An empty path has nothing to make and answers true. Folders already made stay when a later one
// fails.
bool CreateDirectoryRecursive(const EngineString& path) {
  if (path.empty() || DirectoryExists(path.c_str())) return true;
  const EngineString parent = ParentDirectory(path.view());
  // A path without a parent is relative to the working folder, which exists: the path itself still has
  // to be made before "all directories exist" holds.
  if (parent.empty() || DirectoryExists(parent.c_str())) return CreateDirectoryInExistingParent(path);
  if (!CreateDirectoryRecursive(parent)) return false;
  return CreateDirectoryInExistingParent(path);
}

bool CreateFileAtPath(const char* path) {
  FileEntry entry(path);
  if (entry.Exists()) return !entry.IsDirectory();
  return entry.CreateAsFile();
}

bool DeleteFileOrDirectory(const char* path, bool recursive) {
  FileEntry entry(path);
  if (!entry.Exists()) return false;
  return entry.Delete(recursive);
}

bool MoveFileOrDirectory(const char* source, const char* destination) {
  const EngineString parent = ParentDirectoryWithSeparators(destination, "/");
  if (!parent.empty() && !FileEntry(parent.c_str()).IsExistingDirectory()) return false;
  // A case-only rename may name an existing directory as its destination: the source itself.
  if (ToLower(std::string_view(source)) != ToLower(std::string_view(destination)) && DirectoryExists(destination))
    return false;
  FileEntry from(source);
  FileEntry to(destination);
  return MoveFileOrDirectory(from, to, kMoveReplaceWithBackup);
}

// An existing path and a failed creation each use up one attempt. With attempts at 0 or below the
// loop never runs, so the empty string comes back without a warning.
EngineString CreateTemporaryCacheFolder(const char* base, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    EngineString path(base);
    path += GUIDToString(GenerateGUID()).view();
    FileEntry entry(path.c_str());
    if (entry.Exists()) {
      const EngineString message = FormatString("Temporary cache directory '%s' exists", path.c_str());
      ORVEX_LOG_WARNING(message.c_str());
      continue;
    }
    if (entry.CreateAsDirectory()) return path;
    const EngineString message = FormatString("Failed to create temporary cache directory '%s'", path.c_str());
    ORVEX_LOG_WARNING(message.c_str());
  }
  return EngineString();
}
