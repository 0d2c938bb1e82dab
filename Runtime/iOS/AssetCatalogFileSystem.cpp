#include "Runtime/iOS/AssetCatalogFileSystem.h"

#include <algorithm>
#include <string>

#include "Platform/Kit/DataAsset.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

std::string_view StripPathPrefix(std::string_view path, std::string_view prefix) {
  size_t at = 0;
  while (at < path.size() && at < prefix.size() && path[at] == prefix[at]) ++at;
  while (at < path.size() && path[at] == '/') ++at;
  return path.substr(at);
}

std::shared_ptr<KitDataAsset> OpenDataAsset(std::string_view name) {
  if (!KitHasDataAssetClass()) {
    const std::string text(name);
    ConsolePrintf("Asset catalog file system is since iOS9 (path: \"%s\")\n", text.c_str());
    return nullptr;
  }
  return KitDataAsset::WithName(name);
}

bool DataAssetHasData(const KitDataAsset* asset) { return asset != nullptr && !asset->Data().empty(); }

bool AssetCatalogFile::ReadAt(uint64_t at, uint64_t size, void* buffer, uint64_t* bytesRead) {
  if (asset == nullptr) return false;
  uint64_t count = 0;
  if (length >= at) {
    count = std::min(size, length - at);
    if (count != 0) asset->GetBytes(buffer, at, count);
  }
  if (bytesRead != nullptr) *bytesRead = count;
  position = at + count;
  return true;
}

namespace {

AssetCatalogFile* OpenFile(const FileEntry& entry) { return static_cast<AssetCatalogFile*>(entry.GetFileHandle()); }

std::shared_ptr<KitDataAsset> AssetFor(const FileEntry& entry, const EngineString& prefix) {
  return OpenDataAsset(StripPathPrefix(entry.Path(), prefix.c_str()));
}

AssetCatalogFileSystemHandler* s_Mounted = nullptr;

}  // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix) : m_Prefix(prefix) {}

AssetCatalogFileSystemHandler::~AssetCatalogFileSystemHandler() = default;

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, uint32_t mode, uint32_t) {
  if (mode != kFileOpenRead) return false;
  std::shared_ptr<KitDataAsset> asset = AssetFor(entry, m_Prefix);
  if (!DataAssetHasData(asset.get())) return false;
  auto* file = new AssetCatalogFile;
  file->length = asset->Data().size();
  file->asset = std::move(asset);
  entry.Bind(this, this);
  entry.SetFileHandle(file);
  return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t& bytesRead) {
  AssetCatalogFile* file = OpenFile(entry);
  return file != nullptr && file->ReadAt(position, size, buffer, &bytesRead);
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) {
  AssetCatalogFile* file = OpenFile(entry);
  return file != nullptr && file->ReadAt(file->position, size, buffer, &bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry) {
  AssetCatalogFile* file = OpenFile(entry);
  if (file == nullptr) return false;
  delete file;
  entry.SetError(kFileErrorNone);
  entry.SetFileHandle(nullptr);
  return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, uint32_t origin) {
  AssetCatalogFile* file = OpenFile(entry);
  if (file == nullptr) return false;
  // Unsigned arithmetic: a negative offset from the start, or one reaching before the start, wraps past
  // the end and fails like any other target beyond the data.
  uint64_t target = 0;
  switch (origin) {
    case kFileSeekBegin: target = static_cast<uint64_t>(offset); break;
    case kFileSeekCurrent: target = file->position + static_cast<uint64_t>(offset); break;
    case kFileSeekEnd: target = file->length - static_cast<uint64_t>(offset); break;
    default: file->position = 0; return true;
  }
  if (target > file->length) return false;
  file->position = target;
  return true;
}

uint64_t AssetCatalogFileSystemHandler::GetPosition(const FileEntry& entry) {
  const AssetCatalogFile* file = OpenFile(entry);
  return file != nullptr ? file->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(const FileEntry& entry) {
  if (const AssetCatalogFile* file = OpenFile(entry)) return file->length;
  const std::shared_ptr<KitDataAsset> asset = AssetFor(entry, m_Prefix);
  return DataAssetHasData(asset.get()) ? asset->Data().size() : 0;
}

bool AssetCatalogFileSystemHandler::AcceptsPath(const char* path) const { return BeginsWith(path, m_Prefix.c_str()); }

EngineString AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path) const { return JoinPath(m_Prefix.c_str(), path); }

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path) const { return BeginsWith(path, m_Prefix.c_str()); }

void AssetCatalogFileSystemHandler::AttachEntry(FileEntry& entry) { entry.Bind(this, this); }

bool AssetCatalogFileSystemHandler::Exists(const FileEntry& entry) {
  const std::shared_ptr<KitDataAsset> asset = AssetFor(entry, m_Prefix);
  return DataAssetHasData(asset.get());
}

AssetCatalogFileSystemHandler* GetAssetCatalogFileSystem() { return s_Mounted; }

void MountAssetCatalogFileSystem() {
  if (s_Mounted != nullptr) return;
  s_Mounted = new AssetCatalogFileSystemHandler("res:");
  GetFileSystem().Mount(s_Mounted);
}

void UnmountAssetCatalogFileSystem() {
  if (s_Mounted == nullptr) return;
  GetFileSystem().Unmount(s_Mounted);
  delete s_Mounted;
  s_Mounted = nullptr;
}
