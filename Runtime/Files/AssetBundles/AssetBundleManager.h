#pragma once
// The process-wide registry of loaded bundles: by bundle name, so dependencies are found, and by scene
// name, so a scene can be loaded out of the bundle that carries it. Also the naming rules that tie an
// archive's entries to folders under "archive:/".
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class AssetBundle;
class ArchiveStorageReader;

class AssetBundleManager {
 public:
  void RegisterAssetBundle(AssetBundle& bundle);
  void UnregisterAssetBundle(AssetBundle& bundle);
  AssetBundle* FindByName(std::string_view name);
  // The scene file's path inside its bundle, or empty.
  EngineString GetLevelPath(std::string_view sceneName);
  // Expands the instance IDs through the preload slices of the bundle and of the named bundles (and
  // their own dependencies) when names are given, then sorts them into disk order: scripts first, then
  // by file and local ID. Mode 1 keeps only scripts.
  void CollectPreloadObjects(AssetBundle* bundle, const std::vector<EngineString>& dependencies, int mode,
                             dynamic_array<int32_t>& ids);

 private:
  struct NameEntry {
    EngineString name;
    AssetBundle* bundle;
  };
  std::vector<NameEntry>::iterator LowerBound(std::string_view name);
  void ExpandDependencies(AssetBundle* bundle, const std::vector<EngineString>& names,
                          const dynamic_array<int32_t>& ids, std::unordered_set<int32_t>& seen);
  AssetBundle* FindPreloadData(int32_t id, AssetBundle* bundle, const std::vector<EngineString>& names,
                               dynamic_array<int32_t>& out);

  Mutex m_Mutex;
  std::vector<NameEntry> m_Names;  // sorted by the names' bytes
  std::map<EngineString, AssetBundle*, std::less<>> m_Scenes;
};

// Made on first use, destroyed by the engine's clean-up pass.
AssetBundleManager& GetAssetBundleManager();

// The folder an archive's entries are mounted under, from the path of its first entry: that path + "/"
// for the "CustomAssetBundle" and "CAB" prefixes, the last component without extension + "/" for
// "BuildPlayer", else empty.
EngineString GetArchiveRootFolder(std::string_view firstEntryPath);
EngineString GetArchiveMountPath(std::string_view firstEntryPath);
bool IsSerializedFileExtension(std::string_view path);

// An entry path stored in an archive's directory becomes part of a "mem:/" or "archive:/" path. It is
// accepted only when it stays below its root: not empty, relative, no empty, "." or ".." component, no
// backslash, colon or control character.
bool IsSafeArchiveEntryPath(std::string_view path);
// Checks every entry of a read directory; on failure *badPath names the refused entry.
bool AreArchiveEntryPathsSafe(const ArchiveStorageReader& reader, EngineString* badPath);
