#pragma once
// A tree of named memory files and folders under a path prefix ("mem:/" for the process-wide one).
//
// Keys are the paths after the prefix, without leading '/' or one trailing '/', in ASCII lower case, so
// "MEM:/Folder/File.txt" and "mem:/folder/file.txt" name one node; the root folder has the empty key.
// Parent folders are neither required nor created. Every tree access holds the handler's recursive mutex;
// reads and writes of an open file go to its MemoryFile without it.
#include <map>

#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class MultiBlocksMemoryFileData;

struct MemoryFileNode {
  enum State : int32_t { kOpenForReading = 1, kOpenForWriting = 2, kClosed = 8 };

  MultiBlocksMemoryFileData* data = nullptr;  // one reference; null for a folder
  DateTime modificationTime;
  int32_t state = kClosed;
};

class MemoryFileSystem : public FileSystemHandler {
 public:
  // The prefix without one trailing '/'.
  explicit MemoryFileSystem(const char* prefix);
  ~MemoryFileSystem() override;

  // Reading a file open for writing fails; writing a file open for reading does not.
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override;
  bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
  bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
               uint64_t& bytesWritten) override;
  bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
  // False with nothing open.
  bool Close(FileEntry& entry) override;
  bool Seek(FileEntry& entry, int64_t offset, uint32_t origin) override;
  uint64_t GetPosition(const FileEntry& entry) override;
  bool SetFileLength(FileEntry& entry, uint64_t size) override;
  uint64_t Size(const FileEntry& entry) override;

  // The prefix anywhere in the path.
  bool AcceptsPath(const char* path) const override;
  EngineString ToAbsolutePath(const char* path) const override;
  bool IsAbsolutePath(const char* path) const override;
  void AttachEntry(FileEntry& entry) override;
  void DetachEntry(FileEntry&) override {}
  const char* GetName() const override { return "Memory"; }
  bool GetParentPath(const char* path, EngineString& parent) const override;
  const char* GetLastPathComponent(const char* path) const override;
  bool IsDirectory(const FileEntry& entry) override;
  bool IsSymlink(const FileEntry&) override { return false; }
  DateTime GetModificationTime(const FileEntry& entry) override;
  bool IsLocked(const FileEntry& entry) override;
  bool SetFileFlags(const FileEntry&, uint32_t, uint32_t) override { return false; }
  bool CreateAsFile(const FileEntry& entry) override;
  bool CreateAsDirectory(const FileEntry& entry) override;
  bool Delete(const FileEntry& entry, bool recursive) override;
  // Recursive deletion goes through Delete; this slot does nothing here.
  bool DeleteRecursive(const FileEntry&) override { return false; }
  bool ResolveSymlink(const FileEntry&, FileEntry&) override { return false; }
  bool Lock(FileEntry& entry, uint32_t mode) override;
  bool Copy(FileEntry&, FileEntry&) override { return false; }
  bool Move(FileEntry& from, FileEntry& to) override;
  // Items in key order.
  bool Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive, void* context,
                 uint32_t filter) override;
  bool Exists(const FileEntry& entry) override;

  EngineString MakeKey(const char* path) const;
  // The existing node of the key whatever its kind, else a new one.
  MemoryFileNode* CreateNode(const char* path, bool folder);
  MemoryFileNode* FindNode(const char* path);
  const EngineString& GetPrefix() const { return m_Prefix; }

 private:
  using NodeMap = std::map<EngineString, MemoryFileNode*>;

  MemoryFileNode* FindKey(const EngineString& key) const;
  MemoryFileNode* CreateKey(const EngineString& key, bool folder);
  void DestroyNode(NodeMap::iterator node);

  NodeMap m_Nodes;
  mutable Mutex m_Mutex;
  EngineString m_Prefix;
};
