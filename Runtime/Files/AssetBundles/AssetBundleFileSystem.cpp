#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"

#include <cstring>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

AssetBundleFileSystem::AssetBundleFileSystem(const char* prefix) : m_Prefix(prefix) {}

AssetBundleFileSystem::~AssetBundleFileSystem() {
  if (m_Mounted) GetFileSystem().Unmount(this);
  if (m_ArchiveHandler != nullptr) {
    // Entries under the prefix are bound to the archive handler, which no routing reaches: their open
    // files (each holding a reader and its file) are closed here, for the handler's own destruction can
    // only forget them.
    const auto route = [](const char* path, void* fileSystem) {
      return static_cast<FileSystem*>(fileSystem)->FindHandlerForPath(path);
    };
    m_ArchiveHandler->ReleaseBoundEntries(route, &GetFileSystem());
  }
  DeleteObjectWithLabel(m_ArchiveHandler, kMemFile);
}

void AssetBundleFileSystem::MountSelf() {
  if (m_Mounted) return;
  GetFileSystem().Mount(this);
  m_Mounted = true;
}

void AssetBundleFileSystem::UnmountIfUnused() {
  if (!m_Mounted || !m_Redirects.empty() || m_ArchiveHandler == nullptr || m_ArchiveHandler->HasStorages()) return;
  GetFileSystem().Unmount(this);
  m_Mounted = false;
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader) {
  MountSelf();
  if (m_ArchiveHandler == nullptr)
    m_ArchiveHandler = NewObjectWithLabel<ArchiveFileSystem>(kMemFile, __FILE__, __LINE__, m_Prefix.c_str());
  const bool added = m_ArchiveHandler->AddStorage(reader);
  if (!added) UnmountIfUnused();
  return added;
}

void AssetBundleFileSystem::RemoveArchive(ArchiveStorageReader* reader) {
  if (m_ArchiveHandler == nullptr) return;
  m_ArchiveHandler->RemoveStorage(reader);
  UnmountIfUnused();
}

bool AssetBundleFileSystem::AcceptsPath(const char* path) const {
  return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString AssetBundleFileSystem::ToAbsolutePath(const char* path) const {
  if (AcceptsPath(path)) return EngineString(path);
  return JoinPath(m_Prefix.view(), path);
}

void AssetBundleFileSystem::AttachEntry(FileEntry& entry) {
  const char* key = SkipPathPrefix(entry.Path(), m_Prefix.c_str(), m_Prefix.size(), true);
  FileSystemHandler* target = nullptr;
  auto it = m_Redirects.find(std::string_view(key));
  if (it == m_Redirects.end()) {
    target = m_ArchiveHandler != nullptr ? static_cast<FileSystemHandler*>(m_ArchiveHandler)
                                         : static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler());
  } else {
    // Cut to what an entry holds; the target's handler then binds it.
    const EngineString redirected(it->second.view().substr(0, kMaxFilePathLength));
    entry.Set(redirected.c_str());
    return;
  }
  target->AttachEntry(entry);
}

bool AssetBundleFileSystem::IsSymlink(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

DateTime AssetBundleFileSystem::GetModificationTime(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return DateTime();
}

bool AssetBundleFileSystem::IsLocked(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

bool AssetBundleFileSystem::ResolveSymlink(const FileEntry& entry, FileEntry&) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

bool AssetBundleFileSystem::Lock(FileEntry& entry, uint32_t) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

bool AssetBundleFileSystem::Copy(FileEntry& from, FileEntry&) {
  from.SetError(kFileErrorNotSupported);
  return false;
}

namespace {

AssetBundleFileSystem* gAssetBundleFileSystem = nullptr;

void DestroyAssetBundleFileSystem(void*) {
  DeleteObjectWithLabel(gAssetBundleFileSystem, kMemFile);
  gAssetBundleFileSystem = nullptr;
}

}  // namespace

AssetBundleFileSystem* GetAssetBundleFileSystem() {
  if (gAssetBundleFileSystem == nullptr) {
    gAssetBundleFileSystem = NewObjectWithLabel<AssetBundleFileSystem>(kMemFile, __FILE__, __LINE__, "archive:/");
    // Engine clean-up takes it down with the other statics.
    RegisterStaticInitAndCleanup(nullptr, &DestroyAssetBundleFileSystem, 0, nullptr);
  }
  return gAssetBundleFileSystem;
}
