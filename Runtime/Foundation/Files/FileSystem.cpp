/*
 * Owns the local and memory handlers, keeps the list of mounted ones and picks the handler for a
 * path. Routing reads the list and the root under the shared side of the mount lock, while changes
 * take the exclusive side. A handler that drops out of routing then has its entries released in a
 * second step, with that lock free again, because releasing them routes their paths anew.
 */
#include "Runtime/Foundation/Files/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/HandlerChain.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

std::atomic<FileSystem*> g_FileSystem{nullptr};

// Function-local: the global may be asked for from static initialisers of other units.
std::mutex& GlobalCreationLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

FileSystem::FileSystem() : m_Mounted(kMemFile) {
  m_LocalHandler = NewObjectWithLabel<LocalFileSystemiPhone>(kMemFile, __FILE__, __LINE__);
  m_RootHandler = m_LocalHandler;
  m_MemoryFileSystem = NewObjectWithLabel<MemoryFileSystem>(kMemFile, __FILE__, __LINE__, "mem:/");
}

// Only the two handlers made in the constructor are deleted; mounted handlers and a replaced root
// belong to their callers.
FileSystem::~FileSystem() {
  DeleteObjectWithLabel(m_MemoryFileSystem, kMemFile);
  DeleteObjectWithLabel(m_LocalHandler, kMemFile);
}

void FileSystem::CreateGlobal() {
  std::lock_guard<std::mutex> lock(GlobalCreationLock());
  if (g_FileSystem.load(std::memory_order_relaxed) != nullptr) return;
  // The release store pairs with the acquire loads in GetFileSystem, so a thread that sees the
  // pointer also sees the finished object. The constructor runs under the creation lock and must
  // not call GetFileSystem, which would lock the same std::mutex again.
  g_FileSystem.store(NewObjectWithLabel<FileSystem>(kMemFile, __FILE__, __LINE__), std::memory_order_release);
}

// The pointer is cleared before the object is deleted. A later GetFileSystem makes a new instance,
// but references obtained earlier are dead.
void FileSystem::DestroyGlobal() {
  std::lock_guard<std::mutex> lock(GlobalCreationLock());
  FileSystem* fileSystem = g_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
  if (fileSystem != nullptr) DeleteObjectWithLabel(fileSystem, kMemFile);
}

FileSystem& GetFileSystem() {
  FileSystem* fileSystem = g_FileSystem.load(std::memory_order_acquire);
  if (fileSystem == nullptr) {
    FileSystem::CreateGlobal();
    fileSystem = g_FileSystem.load(std::memory_order_acquire);
  }
  return *fileSystem;
}

// Counts down, so the newest mount wins: with A and then B mounted and both accepting the path, B
// is returned. AcceptsPath runs under the shared lock and therefore must not mount or unmount.
FileSystemHandler* FileSystem::FindHandlerForPath(const char* path) {
  std::shared_lock<std::shared_mutex> lock(m_MountLock);
  for (size_t i = m_Mounted.size(); i-- > 0;)
    if (m_Mounted[i]->AcceptsPath(path)) return m_Mounted[i];
  return m_RootHandler;
}

void FileSystem::Mount(FileSystemHandler* handler) {
  if (handler == nullptr) return;
  std::unique_lock<std::shared_mutex> lock(m_MountLock);
  m_Mounted.push_back(handler);
}

// The exclusive lock has to end before the release step, which takes the same non-recursive lock
// in shared mode. The handler is already out of the list by then, so rerouting cannot find it
// there.
void FileSystem::Unmount(FileSystemHandler* handler) {
  {
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    m_Mounted.erase(std::remove(m_Mounted.begin(), m_Mounted.end(), handler), m_Mounted.end());
  }
  ReleaseIfUnreached(handler);
}

bool FileSystem::Reaches(const FileSystemHandler* handler) const {
  if (handler == m_RootHandler || std::find(m_Mounted.begin(), m_Mounted.end(), handler) != m_Mounted.end())
    return true;
  const auto* chain = dynamic_cast<const HandlerChain*>(m_RootHandler);
  return chain != nullptr && std::find(chain->GetHandlers().begin(), chain->GetHandlers().end(), handler) !=
                                 chain->GetHandlers().end();
}

// A handler may still be reachable as the root, as another mount or through the root's chain, and
// then keeps its entries. Say the root changes from a chain of local and archive back to local:
// the chain's own entries are rerouted, local is still reached and left alone, and the archive's
// entries are released.
void FileSystem::ReleaseIfUnreached(FileSystemHandler* handler) {
  if (handler == nullptr) return;
  const auto route = [](const char* path, void* fileSystem) {
    return static_cast<FileSystem*>(fileSystem)->FindHandlerForPath(path);
  };
  const auto releaseOne = [&](FileSystemHandler* candidate) {
    bool reached;
    {
      std::shared_lock<std::shared_mutex> lock(m_MountLock);
      reached = Reaches(candidate);
    }
    // Runs without the mount lock, since the route callback takes it for each entry.
    if (!reached) candidate->ReleaseBoundEntries(route, this);
  };
  releaseOne(handler);
  // An entry opened through a chain is bound to the handler of the chain that opened it. A chain's list
  // does not change once filled.
  if (const auto* chain = dynamic_cast<const HandlerChain*>(handler))
    for (FileSystemHandler* inner : chain->GetHandlers()) releaseOne(inner);
}

FileSystemHandler* FileSystem::GetRootHandler() {
  std::shared_lock<std::shared_mutex> lock(m_MountLock);
  return m_RootHandler;
}

void FileSystem::SetRootHandler(FileSystemHandler* root) {
  FileSystemHandler* former;
  {
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    former = m_RootHandler;
    m_RootHandler = root != nullptr ? root : m_LocalHandler;
  }
  if (former != m_RootHandler) ReleaseIfUnreached(former);
}

bool FileSystem::IsAbsolutePath(const char* path) {
  {
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
      if (m_Mounted[i]->IsAbsolutePath(path)) return true;
  }
  return m_LocalHandler->IsAbsolutePath(path);
}

// The fallback is the local handler and not the root, so a chain set as root has no say here.
EngineString FileSystem::ToAbsolutePath(const char* path) {
  {
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    for (size_t i = m_Mounted.size(); i-- > 0;)
      if (m_Mounted[i]->IsAbsolutePath(path)) return EngineString(path);
  }
  return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEnumerationItem>& items, bool recursive,
                           uint32_t filter) {
  const FileEntry folder(path);
  if (!folder.IsBound()) return false;
  return folder.GetHandler()->Enumerate(folder, items, recursive, nullptr, filter);
}

bool FileSystem::DeletePath(const char* path, bool recursive) {
  const FileEntry entry(path);
  return entry.Delete(recursive);
}

// The lock is held across Mount, so a second caller cannot get the handler before it is mounted.
// Lock order is m_Lock, then m_MountLock.
MemoryFileSystem* FileSystem::AcquireMemoryFileSystem() {
  Mutex::AutoLock lock(m_Lock);
  if (m_MemoryFileSystemUsers++ == 0) Mount(m_MemoryFileSystem);
  return m_MemoryFileSystem;
}

EngineString FileSystem::GetCurrentDirectory() { return EngineString(GetCurrentDirectoryBuffer()); }

// The leading :: selects the free function; without it the member would call itself.
void FileSystem::SetCurrentDirectory(const char* path) { ::SetCurrentDirectory(path); }

EngineString FileSystem::LastErrorText() { return m_LocalHandler->GetLastErrorText(); }

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes) {
  return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}
