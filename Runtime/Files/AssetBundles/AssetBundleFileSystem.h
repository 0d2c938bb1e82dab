#pragma once
// The handler behind "archive:/", the paths under which the persistent manager opens the serialized files
// of loaded asset bundles. It does no file work itself: an entry that takes such a path is bound to another
// handler, normally the archive file system it owns with the readers of every loaded bundle, which then
// serves every operation on that entry.
//
// A table of explicit redirects (path below the prefix -> another path) is consulted first. Nothing adds
// to it yet, so lookups run on an empty table.
//
// The handler has no lock of its own: AddArchive and RemoveArchive run one at a time on the thread that
// loads or unloads bundles, and the archive file system guards its nodes and readers itself.
#include <map>
#include <string_view>

#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"

class AssetBundleFileSystem final : public FileSystemHandler {
 public:
  explicit AssetBundleFileSystem(const char* prefix);
  ~AssetBundleFileSystem() override;

  // Mounts this handler and shows the reader's nodes (under the mount prefix the caller set on it).
  bool AddArchive(ArchiveStorageReader* reader);
  // The reader's reference stays with the caller.
  void RemoveArchive(ArchiveStorageReader* reader);
  void MountSelf();
  void UnmountIfUnused();

  bool IsMounted() const { return m_Mounted; }
  ArchiveFileSystem* GetArchiveHandler() const { return m_ArchiveHandler; }

  // Never reached: entries are bound to other handlers.
  bool Open(FileEntry&, uint32_t, uint32_t) override { return false; }
  bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
  bool Read(FileEntry&, uint64_t, void*, uint64_t&) override { return false; }
  bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
  bool Write(FileEntry&, uint64_t, const void*, uint64_t&) override { return false; }
  bool Close(FileEntry&) override { return false; }
  bool Seek(FileEntry&, int64_t, uint32_t) override { return false; }
  uint64_t GetPosition(const FileEntry&) override { return 0; }
  bool SetFileLength(FileEntry&, uint64_t) override { return false; }
  uint64_t Size(const FileEntry&) override { return 0; }

  bool AcceptsPath(const char* path) const override;
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override { return AcceptsPath(path); }
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "ArchiveRedirect"; }
  bool IsDirectory(const FileEntry&) override { return false; }
  bool IsSymlink(const FileEntry& entry) override;
  DateTime GetModificationTime(const FileEntry& entry) override;
  bool IsLocked(const FileEntry& entry) override;
  bool SetFileFlags(const FileEntry&, uint32_t, uint32_t) override { return false; }
  bool CreateAsFile(const FileEntry&) override { return false; }
  bool CreateAsDirectory(const FileEntry&) override { return false; }
  bool Delete(const FileEntry&, bool) override { return false; }
  bool ResolveSymlink(const FileEntry& entry, FileEntry& target) override;
  bool Lock(FileEntry& entry, uint32_t mode) override;
  bool Copy(FileEntry& from, FileEntry& to) override;
  bool Enumerate(const FileEntry&, dynamic_array<FileEnumerationItem>&, bool, void*, uint32_t) override {
    return false;
  }
  bool Exists(const FileEntry&) override { return false; }

 private:
  struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
  };

  std::map<EngineString, EngineString, KeyLess> m_Redirects;
  ArchiveFileSystem* m_ArchiveHandler = nullptr;  // owned, made by the first AddArchive
  EngineString m_Prefix;
  bool m_Mounted = false;
};

// The process-wide handler for "archive:/", made on first use and destroyed at engine clean-up.
AssetBundleFileSystem* GetAssetBundleFileSystem();
