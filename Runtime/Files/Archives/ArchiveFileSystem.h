#pragma once
// The read-only handler that shows the nodes of archives as files under one mount point, and the open
// file it keeps in an entry while a node is open.
//
// A node's key is its reader's mount prefix followed by its path; a path's key is the path without the
// mount point and one leading '/'. So a node opens under mount point + "/" + key, or under the key alone.
// When two readers have a node of the same key, the one added later is found.
//
// Node lookups, Open, adding and removing readers and enumeration hold the file system's mutex; reads and
// closes of open files do not, and rely on the reader's own locks. Lock order: this mutex, then the
// reader's file mutex (taken when Open acquires the reader's file).
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class FileSystem;

class ArchiveReadFile final : public IFile {
 public:
  // Holds one reference of the reader and one acquisition of its file.
  ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
  ~ArchiveReadFile() override;

  bool IsValid() const override { return m_Reader != nullptr; }
  bool Close() override;
  bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool WriteAt(uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
  bool Write(uint64_t, const void*, uint64_t&) override { return false; }
  bool Seek(int64_t offset, uint32_t origin) override;
  uint64_t GetPosition() const override { return m_Position; }
  bool SetFileLength(uint64_t) override { return false; }
  uint64_t Size() const override { return m_Node->size; }

 private:
  ArchiveStorageReader* m_Reader;
  const ArchiveNode* m_Node;
  uint64_t m_Position = 0;  // from the node's start
};

class ArchiveFileSystem final : public FileSystemHandler {
 public:
  // One trailing '/' of the mount point is dropped.
  explicit ArchiveFileSystem(const char* mountPoint);
  // Releases the readers Mount made; readers handed to AddStorage stay with their owners.
  ~ArchiveFileSystem() override;

  // Opens the archive at path and shows its nodes, each key starting with prefix (empty when null).
  // False when the archive cannot be read or that path is mounted already.
  bool Mount(const char* archivePath, const char* prefix);
  bool AddStorage(ArchiveStorageReader* reader);
  bool RemoveStorage(ArchiveStorageReader* reader);
  bool HasStorages();

  const EngineString& GetMountPoint() const { return m_MountPoint; }

  // Reading only (mode 0); a path without node leaves the entry's error as it was.
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
  bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
  bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
  bool Close(FileEntry& entry) override;
  bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) override;
  uint64_t GetPosition(const FileEntry& entry) override;
  bool SetFileLength(FileEntry&, uint64_t) override { return false; }
  uint64_t Size(const FileEntry& entry) override;

  // The mount point anywhere in the path.
  bool AcceptsPath(const char* path) const override;
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override;
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "Archive"; }
  bool GetParentPath(const char* path, EngineString& parent) const override;
  const char* GetLastPathComponent(const char* path) const override { return path; }
  bool IsDirectory(const FileEntry& entry) override;
  bool IsSymlink(const FileEntry&) override { return false; }
  DateTime GetModificationTime(const FileEntry&) override { return DateTime(); }
  bool IsLocked(const FileEntry&) override { return false; }
  bool SetFileFlags(const FileEntry&, uint32_t, uint32_t) override { return false; }
  bool CreateAsFile(const FileEntry&) override { return false; }
  bool CreateAsDirectory(const FileEntry&) override { return false; }
  bool Delete(const FileEntry&, bool) override { return false; }
  bool DeleteRecursive(const FileEntry&) override { return false; }
  bool ResolveSymlink(const FileEntry&, FileEntry&) override { return false; }
  bool Lock(FileEntry&, uint32_t) override { return false; }
  bool Copy(FileEntry&, FileEntry&) override { return false; }
  bool Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive, void* context,
                 uint32_t filter) override;
  bool Exists(const FileEntry& entry) override;

 private:
  struct NodeRef {
    ArchiveStorageReader* reader;
    const ArchiveNode* node;
  };
  struct KeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a < b; }
  };
  using NodeMap = std::map<EngineString, NodeRef, KeyLess>;

  std::string_view KeyOf(const char* path) const;
  // Under the mutex.
  const NodeRef* FindNode(std::string_view key) const;
  void AddStorageLocked(ArchiveStorageReader* reader);

  EngineString m_MountPoint;
  dynamic_array<ArchiveStorageReader*> m_Storages{kMemDynamicArray};
  std::map<EngineString, ArchiveStorageReader*, KeyLess> m_MountedArchives;
  mutable Mutex m_Mutex;
  NodeMap m_Nodes;
};

// Start-up: when archivePath names an existing file, mounts it in an archive file system for mountFolder
// and makes a chain of the local handler and that archive the root of the file system, so that paths under
// mountFolder that the archive holds are read from it.
void MountPlayerDataArchive(FileSystem& fileSystem, const char* mountFolder, const char* archivePath);
// The mounted player data archive, or null.
ArchiveFileSystem* GetPlayerDataArchive();
// Shutdown: the local handler becomes the root again and the archive is closed.
void UnmountPlayerDataArchive(FileSystem& fileSystem);
