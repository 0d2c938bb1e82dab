#pragma once
// The process-wide file system: routes each path to the handler that serves it and performs the
// operations that concern more than one handler.
//
// Routing: the most recently mounted handler whose AcceptsPath answers true, else the root handler. The
// root is the local handler, or (once the player data archive is mounted) a chain of the local handler
// and the archive. The memory file system ("mem:/") joins the mounted handlers on its first acquisition.
//
// Mounting and unmounting may happen while other threads route: the mounted list and the root are read
// under a shared lock and changed under an exclusive one. A handler that this file system no longer
// reaches (unmounted, or a former root and the handlers of its chain) lets its entries go: their open
// files are closed and the others are bound again to whatever now serves their paths, so the handler
// may then be destroyed. The entries it lets go must not be in use on another thread meanwhile.
#include <cstdint>
#include <shared_mutex>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class LocalFileSystemiPhone;
class MemoryFileSystem;

class FileSystem : public NonCopyable {
 public:
  // The local handler is the root; the memory file system is made but not mounted.
  FileSystem();
  ~FileSystem();

  // The global is also made on the first GetFileSystem when start-up has not made it.
  static void CreateGlobal();
  static void DestroyGlobal();

  FileSystemHandler* FindHandlerForPath(const char* path);
  // Appended to the mounted handlers, not owned; null is ignored.
  void Mount(FileSystemHandler* handler);
  // Removes every occurrence, keeping the order of the others; the handler's entries then leave it.
  void Unmount(FileSystemHandler* handler);

  LocalFileSystemiPhone* GetLocalHandler() const { return m_LocalHandler; }
  FileSystemHandler* GetRootHandler();
  // Replaces the root (the chain of the player data archive); the caller keeps owning the handler. The
  // former root's entries, and those of the handlers in its chain that are reached no more, leave them.
  void SetRootHandler(FileSystemHandler* root);

  // Unchanged when a mounted handler calls the path absolute, else the local handler's answer.
  EngineString ToAbsolutePath(const char* path);
  bool IsAbsolutePath(const char* path);
  bool Enumerate(const char* path, dynamic_array<FileEnumerationItem>& items, bool recursive, uint32_t filter);
  bool DeletePath(const char* path, bool recursive);
  // Mounts the memory file system on the first call.
  MemoryFileSystem* AcquireMemoryFileSystem();

  EngineString GetCurrentDirectory();
  void SetCurrentDirectory(const char* path);
  EngineString LastErrorText();
  bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

 private:
  // Under the mount lock.
  bool Reaches(const FileSystemHandler* handler) const;
  // Lets the entries of a handler, or of every handler of its chain, go unless routing still reaches it.
  void ReleaseIfUnreached(FileSystemHandler* handler);

  LocalFileSystemiPhone* m_LocalHandler = nullptr;
  MemoryFileSystem* m_MemoryFileSystem = nullptr;
  FileSystemHandler* m_RootHandler = nullptr;
  dynamic_array<FileSystemHandler*> m_Mounted;
  // Guards the mounted list and the root against routing threads.
  std::shared_mutex m_MountLock;
  // Guards the memory-file-system user count and its first mount.
  Mutex m_Lock;
  int32_t m_MemoryFileSystemUsers = 0;
};

FileSystem& GetFileSystem();
