#pragma once
// The file-system root: its own local handler, an optional second handler, and the handlers mounted at
// start-up (such as the asset catalog under "res:"), asked from the last mounted to the first.
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FileSystemSeam.h"

class FileSystem : public NonCopyable {
 public:
  FileSystem();
  ~FileSystem();

  // The last mounted handler that accepts the path, else the local handler.
  FileSystemHandler* FindHandler(const char* path);
  // Mounted handlers are not owned; null is ignored.
  void Mount(FileSystemHandler* handler);
  // Removes every occurrence, keeping the order of the others.
  void Unmount(FileSystemHandler* handler);

  FileSystemHandler* GetLocalHandler() const { return m_LocalHandler; }

 private:
  FileSystemHandler* m_LocalHandler = nullptr;
  FileSystemHandler* m_SecondHandler = nullptr;  // an archive handler once one is installed
  // The in-memory file system of "mem:/" belongs to the file-system layer and joins the root with it.
  FileSystemHandler* m_MemoryFileSystem = nullptr;
  dynamic_array<FileSystemHandler*> m_Mounted{kMemFile};
  // Mounting happens on the main thread while the reading thread looks handlers up.
  Mutex m_Lock;
};

// Always "Shared".
const char* GetSharedCacheFolderName();

// The application's documents folder, the base of the persistent data folder; empty (no persistent data
// folder) until the platform layer names one at start-up.
EngineString GetDocumentsPath();
void SetDocumentsPath(const char* path);

// The documents folder when it exists or can be created with its missing parents, else the empty string.
EngineString GetPersistentDataFolder();
