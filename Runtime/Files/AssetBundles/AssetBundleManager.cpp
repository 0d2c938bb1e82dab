/*
 * Keeps two tables of registered bundles, a vector sorted by bundle name and a map by scene name.
 * Both are guarded by m_Mutex and hold plain pointers, so a bundle has to be unregistered before
 * it is destroyed. Collecting preload objects starts from instance IDs, follows the bundles'
 * preload slices through the name table, and ends in a sort that sets the loading order. The free
 * functions at the end derive mount folders from an archive's first entry and check entry names;
 * GetLevelPath builds scene paths with them.
 */
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"

namespace {

AssetBundleManager* gAssetBundleManager = nullptr;

void DestroyAssetBundleManager(void*) {
  DeleteObjectWithLabel(gAssetBundleManager, kMemManager);
  gAssetBundleManager = nullptr;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// Creation also registers the cleanup, which sets the pointer back to null; a later call would
// build a fresh, empty registry.
AssetBundleManager& GetAssetBundleManager() {
  if (gAssetBundleManager == nullptr) {
    gAssetBundleManager = NewObjectWithLabel<AssetBundleManager>(kMemManager, __FILE__, __LINE__);
    RegisterStaticInitAndCleanup(nullptr, &DestroyAssetBundleManager, 0, nullptr);
  }
  return *gAssetBundleManager;
}

// Gives the first entry whose name is not less than the key, which may be end() or a different
// name, so callers compare before they use it. With "a" and "c" stored, "b" yields "c", the place
// to insert. The iterator holds only while m_Mutex stays locked.
std::vector<AssetBundleManager::NameEntry>::iterator AssetBundleManager::LowerBound(std::string_view name) {
  return std::lower_bound(m_Names.begin(), m_Names.end(), name, [](const NameEntry& entry, std::string_view key) {
    return std::string_view(entry.name.c_str(), entry.name.size()) < key;
  });
}

// A bundle without a name is reachable through its scenes alone. A second bundle of the same name
// takes over the existing entry, while a scene name stays with the bundle that registered it
// first.
void AssetBundleManager::RegisterAssetBundle(AssetBundle& bundle) {
  const std::vector<EngineString> scenes = bundle.GetSceneNames();
  Mutex::AutoLock lock(m_Mutex);
  const std::string_view name(bundle.m_AssetBundleName.c_str());
  if (!name.empty()) {
    auto at = LowerBound(name);
    if (at != m_Names.end() && std::string_view(at->name.c_str(), at->name.size()) == name)
      at->bundle = &bundle;
    else
      m_Names.insert(at, NameEntry{EngineString(name.data(), name.size()), &bundle});
  }
  for (const EngineString& scene : scenes) {
    if (!m_Scenes.emplace(scene, &bundle).second)
      ORVEX_LOG_WARNING(FormatString("Level '%s' is already registered with another AssetBundle", scene.c_str()).c_str());
  }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle& bundle) {
  const std::vector<EngineString> scenes = bundle.GetSceneNames();
  Mutex::AutoLock lock(m_Mutex);
  const std::string_view name(bundle.m_AssetBundleName.c_str());
  if (!name.empty()) {
    auto at = LowerBound(name);
    if (at != m_Names.end() && std::string_view(at->name.c_str(), at->name.size()) == name) m_Names.erase(at);
  }
  for (const EngineString& scene : scenes) {
    auto found = m_Scenes.find(scene);
    // The scene may belong to another bundle, because registering keeps the first owner; the
    // pointer check leaves that owner's entry in place.
    if (found != m_Scenes.end() && found->second == &bundle) m_Scenes.erase(found);
  }
}

AssetBundle* AssetBundleManager::FindByName(std::string_view name) {
  Mutex::AutoLock lock(m_Mutex);
  auto at = LowerBound(name);
  if (at != m_Names.end() && std::string_view(at->name.c_str(), at->name.size()) == name) return at->bundle;
  return nullptr;
}

EngineString AssetBundleManager::GetLevelPath(std::string_view sceneName) {
  Mutex::AutoLock lock(m_Mutex);
  auto found = m_Scenes.find(sceneName);
  if (found == m_Scenes.end()) return EngineString();
  const ArchiveStorageReader* archive = found->second->m_Archive;
  if (archive == nullptr || !archive->IsDirectoryRead() || archive->GetNodes().empty()) return EngineString();
  const EngineString& first = archive->GetNodes()[0].path;
  EngineString scene("BuildPlayer-");
  scene.append(sceneName.data(), sceneName.size());
  return JoinPath(GetArchiveMountPath(std::string_view(first.c_str(), first.size())).c_str(), scene.c_str());
}

namespace {

struct PreloadRecord {
  int32_t instanceID;
  int32_t fileIndex;
  int64_t localID;
  int32_t sortKey;  // -1 for scripts, 0 otherwise
};

// Mode 1 drops everything but scripts before the identifier is looked up. Keeping file index and
// local ID in the record lets the sort compare plain numbers.
void MakePreloadRecord(int32_t id, int mode, std::vector<PreloadRecord>& records) {
  PersistentManager& manager = GetPersistentManager();
  const bool script = manager.ClassIDOfInstanceID(id) == kClassIDMonoScript;
  if (mode == 1 && !script) return;
  SerializedObjectIdentifier identifier;
  manager.IdentifierOfInstanceID(id, &identifier);
  records.push_back({id, identifier.serializedFileIndex, identifier.localIdentifierInFile, script ? -1 : 0});
}

std::vector<EngineString> DependencyNames(const AssetBundle& bundle) {
  std::vector<EngineString> names;
  for (const SharedConstString& name : bundle.m_Dependencies) names.emplace_back(name.c_str());
  return names;
}

}  // namespace

// ids is both input and output. Without dependency names the list is only filtered and sorted, and
// duplicates stay; with names, the set filled by ExpandDependencies removes them. A script in file
// 5 sorts before objects 9 and 3 of file 2, which then follow as 3, 9.
void AssetBundleManager::CollectPreloadObjects(AssetBundle* bundle, const std::vector<EngineString>& dependencies,
                                               int mode, dynamic_array<int32_t>& ids) {
  if (ids.empty()) return;
  std::vector<PreloadRecord> records;
  if (dependencies.empty()) {
    for (int32_t id : ids) MakePreloadRecord(id, mode, records);
  } else {
    std::unordered_set<int32_t> seen;
    ExpandDependencies(bundle, dependencies, ids, seen);
    for (int32_t id : seen) MakePreloadRecord(id, mode, records);
  }
  std::sort(records.begin(), records.end(), [](const PreloadRecord& a, const PreloadRecord& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    if (a.fileIndex != b.fileIndex) return a.fileIndex < b.fileIndex;
    return a.localID < b.localID;
  });
  ids.resize_uninitialized(records.size());
  for (size_t i = 0; i < records.size(); ++i) ids[i] = records[i].instanceID;
}

void AssetBundleManager::ExpandDependencies(AssetBundle* bundle, const std::vector<EngineString>& names,
                                            const dynamic_array<int32_t>& ids, std::unordered_set<int32_t>& seen) {
  dynamic_array<int32_t> slice(kMemTempAlloc);
  for (int32_t id : ids) {
    // Marking the ID before going deeper ends the recursion when bundles refer to each other in a
    // circle. IDs skipped by the next check are already in seen, so they still reach the result.
    if (!seen.insert(id).second) continue;
    // An object already in memory brings what it needs with it.
    if (LookupObjectLocked(id, 1) != nullptr) continue;
    AssetBundle* found = FindPreloadData(id, bundle, names, slice);
    if (found != nullptr) {
      // The deeper call searches the found bundle and its own dependencies, not the names passed
      // in here. It reads slice as its input and fills a buffer of its own, so the list does not
      // change while it is walked.
      ExpandDependencies(found, DependencyNames(*found), slice, seen);
      slice.clear();
    }
  }
}

// The bundle itself is asked first, then the names in order, and the first one with preload data
// for the ID wins. A name with no registered bundle is passed over. The mutex is released on
// return, before the caller recurses.
AssetBundle* AssetBundleManager::FindPreloadData(int32_t id, AssetBundle* bundle, const std::vector<EngineString>& names,
                                                 dynamic_array<int32_t>& out) {
  Mutex::AutoLock lock(m_Mutex);
  if (bundle != nullptr && bundle->GetPreloadData(id, out)) return bundle;
  for (const EngineString& name : names) {
    auto at = LowerBound(name.view());
    if (at != m_Names.end() && at->name.view() == name.view() && at->bundle->GetPreloadData(id, out)) return at->bundle;
  }
  return nullptr;
}

// "CAB-7f" gives "CAB-7f/" and "BuildPlayer-Level1.sharedAssets" gives "BuildPlayer-Level1/". With
// other names the entries lie directly under "archive:/".
EngineString GetArchiveRootFolder(std::string_view p) {
  if (StartsWith(p, "CustomAssetBundle") || StartsWith(p, "CAB")) {
    EngineString folder(p.data(), p.size());
    folder.append("/");
    return folder;
  }
  if (StartsWith(p, "BuildPlayer")) {
    EngineString folder = RemovePathExtension(LastPathComponent(p).view());
    folder.append("/");
    return folder;
  }
  return EngineString();
}

EngineString GetArchiveMountPath(std::string_view firstEntryPath) {
  EngineString path("archive:/");
  path.append(GetArchiveRootFolder(firstEntryPath).c_str());
  return path;
}

// Only the last component counts: "a.b/level" has no extension and passes, as do "level." and
// "level.assets", while "level.resource" does not.
bool IsSerializedFileExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = last.substr(dot + 1);
  return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

bool IsSafeArchiveEntryPath(std::string_view path) {
  // Entry names are keys: besides staying below the root, one must already be in its plain form.
  EngineString normalized;
  return NormalizePathBelowRoot(path, &normalized) && normalized.view() == path;
}

bool AreArchiveEntryPathsSafe(const ArchiveStorageReader& reader, EngineString* badPath) {
  for (const ArchiveNode& node : reader.GetNodes()) {
    // Stored names are C strings: an embedded NUL would cut the path the file system sees.
    if (std::strlen(node.path.c_str()) != node.path.size() ||
        !IsSafeArchiveEntryPath(std::string_view(node.path.c_str(), node.path.size()))) {
      if (badPath != nullptr) *badPath = node.path;
      return false;
    }
  }
  return true;
}
