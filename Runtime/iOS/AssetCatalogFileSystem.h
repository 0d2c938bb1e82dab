#pragma once
// The read-only handler that makes data sets of the application's asset catalog readable as files: every
// path beginning with its prefix ("res:" for the one the player mounts at start-up) names one data set,
// whatever number of '/' follows the prefix. Writing, listing and metadata are refused; those the move and
// copy code must know to be unsupported also leave kFileErrorNotSupported in the entry.
//
// The handler keeps nothing but its prefix; an open file (AssetCatalogFile, in the entry's file handle)
// keeps its data set alive until it is closed and is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string_view>

#include "Runtime/Foundation/Files/FileSystemHandler.h"

class KitDataAsset;

// The data-set name of a path: the characters the path shares with the prefix from its start are
// skipped, then every '/' after them.
std::string_view StripPathPrefix(std::string_view path, std::string_view prefix);

// Null when the system has no data assets (the console says so for the path) or the catalog has no such
// set.
std::shared_ptr<KitDataAsset> OpenDataAsset(std::string_view name);
bool DataAssetHasData(const KitDataAsset* asset);

struct AssetCatalogFile {
  std::shared_ptr<KitDataAsset> asset;
  uint64_t length = 0;
  uint64_t position = 0;

  // Up to size bytes from position; past the end none. The read position follows. False without a set.
  bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead);
};

class AssetCatalogFileSystemHandler : public FileSystemHandler {
 public:
  explicit AssetCatalogFileSystemHandler(const char* prefix);
  ~AssetCatalogFileSystemHandler() override;

  // Reading only (mode 0).
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
  bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
  bool Write(FileEntry&, uint64_t, const void*, uint64_t&) override { return false; }
  // False with nothing open.
  bool Close(FileEntry& entry) override;
  // Origins 1, 2 and 3 (from the end, counting back); any other goes to the start. A target past the end
  // fails and keeps the position.
  bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) override;
  uint64_t GetPosition(const FileEntry& entry) override;
  bool SetFileLength(FileEntry&, uint64_t) override { return false; }
  // Of the open file, else of the named set's data (0 when there is none).
  uint64_t Size(const FileEntry& entry) override;

  bool AcceptsPath(const char* path) const override;
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override;
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "AssetCatalog"; }
  bool IsDirectory(const FileEntry&) override { return false; }
  // Links, times, locks, flags, file creation, links resolved, copies and moves: the base class's
  // refusals (with kFileErrorNotSupported where the move code looks for it).
  bool CreateAsDirectory(const FileEntry&) override { return false; }
  bool Delete(const FileEntry&, bool) override { return false; }
  bool Lock(FileEntry&, uint32_t) override { return true; }
  bool Enumerate(const FileEntry&, dynamic_array<FileEnumerationItem>&, bool, void*, uint32_t) override { return false; }
  // The named set exists and has data.
  bool Exists(const FileEntry& entry) override;

  const EngineString& Prefix() const { return m_Prefix; }

 private:
  EngineString m_Prefix;
};

// The process's "res:" handler: made and mounted in the engine's file system by the player's first
// start-up phase, unmounted and destroyed by the runtime's shut-down. Null outside that span.
AssetCatalogFileSystemHandler* GetAssetCatalogFileSystem();
void MountAssetCatalogFileSystem();
void UnmountAssetCatalogFileSystem();
