/*
 * Picks the handler that serves a path and keeps the process-wide documents folder. Mount, Unmount
 * and FindHandler share the handler list under the object's lock, while the documents path is
 * static and has a lock of its own. The persistent data folder is worked out from that path on
 * each call, so a later SetDocumentsPath takes effect at once.
 */
#include "Runtime/Foundation/Utilities/FileSystem.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/FileOperations.h"

namespace {

// Function-local statics: the folder may be asked for from static initialisers of other units.
Mutex& DocumentsPathLock() {
  static Mutex lock;
  return lock;
}

std::string& DocumentsPath() {
  static std::string path;
  return path;
}

void DeleteHandler(FileSystemHandler* handler) {
  if (handler == nullptr) return;
  // Undoes NewObjectWithLabel in two steps, freeing under the label the local handler was created
  // with.
  handler->~FileSystemHandler();
  FreeWithLabel(handler, kMemFile);
}

}  // namespace

FileSystem::FileSystem() { m_LocalHandler = NewObjectWithLabel<LocalFileSystemiPhone>(kMemFile, __FILE__, __LINE__); }

FileSystem::~FileSystem() {
  DeleteHandler(m_MemoryFileSystem);
  DeleteHandler(m_SecondHandler);
  DeleteHandler(m_LocalHandler);
}

FileSystemHandler* FileSystem::FindHandler(const char* path) {
  // The lock ends with the search, so an unmounted handler must stay alive until callers that
  // already found it are done.
  Mutex::AutoLock lock(m_Lock);
  for (size_t i = m_Mounted.size(); i-- > 0;)
    if (m_Mounted[i]->IsPathHandled(path)) return m_Mounted[i];
  return m_LocalHandler;
}

void FileSystem::Mount(FileSystemHandler* handler) {
  if (handler == nullptr) return;
  Mutex::AutoLock lock(m_Lock);
  m_Mounted.push_back(handler);
}

void FileSystem::Unmount(FileSystemHandler* handler) {
  Mutex::AutoLock lock(m_Lock);
  m_Mounted.erase(std::remove(m_Mounted.begin(), m_Mounted.end(), handler), m_Mounted.end());
}

const char* GetSharedCacheFolderName() {
  // The folder may or may not exist yet; callers create it under that name either way.
  return "Shared";
}

EngineString GetDocumentsPath() {
  Mutex::AutoLock lock(DocumentsPathLock());
  // The copy is made under the lock because a concurrent SetDocumentsPath may reallocate the
  // string.
  return EngineString(std::string_view(DocumentsPath()));
}

void SetDocumentsPath(const char* path) {
  Mutex::AutoLock lock(DocumentsPathLock());
  DocumentsPath() = path != nullptr ? path : "";
}

EngineString GetPersistentDataFolder() {
  EngineString folder = GetDocumentsPath();
  if (folder.empty()) return folder;
  if (DirectoryExists(folder.c_str()) || CreateDirectoryRecursive(folder)) return folder;
  return EngineString();
}
