#pragma once
// Several handlers behind one: every slot is answered from the list, walked from the last added handler
// to the first, so a later handler (an archive) shadows an earlier one (the local disk) for what it holds
// and the earlier one serves everything the later one refuses (writing, creating, deleting).
//
// The chain is filled once after construction and only read afterwards, so it takes no lock. It does not
// own its handlers.
#include "Runtime/Foundation/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler {
 public:
  HandlerChain();
  ~HandlerChain() override;

  void AddHandler(FileSystemHandler* handler);
  const dynamic_array<FileSystemHandler*>& GetHandlers() const { return m_Handlers; }

  // Never reached for an open file: the handler that opens binds the entry to itself.
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
  bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
  bool Read(FileEntry&, uint64_t, void*, uint64_t&) override { return false; }
  bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
  bool Write(FileEntry&, uint64_t, const void*, uint64_t&) override { return false; }
  bool Close(FileEntry&) override { return true; }
  bool Seek(FileEntry&, int64_t, uint32_t) override { return false; }
  uint64_t GetPosition(const FileEntry&) override { return 0; }
  bool SetFileLength(FileEntry&, uint64_t) override { return false; }
  uint64_t Size(const FileEntry& entry) override;

  bool AcceptsPath(const char* path) const override;
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override;
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "Chain"; }
  bool GetParentPath(const char* path, EngineString& parent) const override;
  const char* GetLastPathComponent(const char* path) const override;
  bool IsDirectory(const FileEntry& entry) override;
  bool IsSymlink(const FileEntry& entry) override;
  DateTime GetModificationTime(const FileEntry& entry) override;
  bool IsLocked(const FileEntry& entry) override;
  bool SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values) override;
  bool CreateAsFile(const FileEntry& entry) override;
  bool CreateAsDirectory(const FileEntry& entry) override;
  bool Delete(const FileEntry& entry, bool recursive) override;
  bool DeleteRecursive(const FileEntry& entry) override { return Delete(entry, true); }
  bool ResolveSymlink(const FileEntry& entry, FileEntry& target) override;
  bool Lock(FileEntry& entry, uint32_t mode) override;
  bool Copy(FileEntry& from, FileEntry& to) override;
  bool Move(FileEntry& from, FileEntry& to) override;
  bool Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive, void* context,
                 uint32_t filter) override;
  bool Exists(const FileEntry& entry) override;

 private:
  // The last added handler that has the entry, or null.
  FileSystemHandler* OwnerOf(const FileEntry& entry) const;

  dynamic_array<FileSystemHandler*> m_Handlers;
};
