#include "Runtime/Files/Archives/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/HandlerChain.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

// ---- the open file -------------------------------------------------------------------------------------

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node) {
  m_Reader->Retain();
  // A file that cannot be opened is reported by the reader; every read of this file then fails.
  m_Reader->AcquireFile();
}

ArchiveReadFile::~ArchiveReadFile() { Close(); }

bool ArchiveReadFile::Close() {
  if (m_Reader != nullptr) {
    m_Reader->ReleaseFile();
    ThreadSharedObject::Release(m_Reader, kMemFile);
    m_Reader = nullptr;
  }
  return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) {
  bytesRead = 0;
  if (m_Reader == nullptr || position > m_Node->size) return false;
  const uint64_t count = std::min(size, m_Node->size - position);
  m_Position = position;
  // At the node's end there is nothing to read, even when the node ends the stream.
  if (count == 0) return true;
  const bool ok = m_Reader->ReadAt(m_Node->offset + position, count, buffer, &bytesRead);
  if (ok) m_Position = position + bytesRead;
  return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead) {
  return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, uint32_t origin) {
  uint64_t target;
  if (origin == kFileSeekEnd)
    target = m_Node->size - uint64_t(offset);
  else if (origin == kFileSeekCurrent)
    target = m_Position + uint64_t(offset);
  else
    target = uint64_t(offset);
  // Also catches targets before the start, which wrap around.
  if (target >= m_Node->size) return false;
  m_Position = target;
  return true;
}

// ---- the handler ---------------------------------------------------------------------------------------

namespace {

IFile* FileOf(const FileEntry& entry) { return static_cast<IFile*>(entry.GetFileHandle()); }

void CopyPath(char (&destination)[kFilePathBufferSize], std::string_view text) {
  const size_t length = std::min(text.size(), kMaxFilePathLength);
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

}  // namespace

namespace {

std::string_view WithoutTrailingSlash(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

ArchiveFileSystem::ArchiveFileSystem(const char* mountPoint) : m_MountPoint(WithoutTrailingSlash(mountPoint)) {}

ArchiveFileSystem::~ArchiveFileSystem() {
  for (auto& [path, reader] : m_MountedArchives) ThreadSharedObject::Release(reader, kMemFile);
}

std::string_view ArchiveFileSystem::KeyOf(const char* path) const {
  std::string_view key(path != nullptr ? path : "");
  if (!m_MountPoint.empty() && key.substr(0, m_MountPoint.size()) == m_MountPoint.view())
    key.remove_prefix(m_MountPoint.size());
  if (!key.empty() && key.front() == '/') key.remove_prefix(1);
  return key;
}

const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(std::string_view key) const {
  auto it = m_Nodes.find(key);
  return it == m_Nodes.end() ? nullptr : &it->second;
}

bool ArchiveFileSystem::Mount(const char* archivePath, const char* prefix) {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  if (reader->Open(archivePath, 0) != 0) {
    ThreadSharedObject::Release(reader, kMemFile);
    return false;
  }
  reader->SetMountPrefix(prefix);
  {
    Mutex::AutoLock lock(m_Mutex);
    if (!m_MountedArchives.emplace(EngineString(archivePath), reader).second) {
      reader->ReleaseFile();
      ThreadSharedObject::Release(reader, kMemFile);
      return false;
    }
    AddStorageLocked(reader);
  }
  // Closed until a node is opened.
  reader->ReleaseFile();
  return true;
}

void ArchiveFileSystem::AddStorageLocked(ArchiveStorageReader* reader) {
  m_Storages.push_back(reader);
  const EngineString& prefix = reader->GetMountPrefix();
  for (const ArchiveNode& node : reader->GetNodes()) {
    EngineString key(prefix);
    key += node.path.c_str();
    m_Nodes.insert_or_assign(std::move(key), NodeRef{reader, &node});
  }
}

bool ArchiveFileSystem::AddStorage(ArchiveStorageReader* reader) {
  Mutex::AutoLock lock(m_Mutex);
  AddStorageLocked(reader);
  return true;
}

bool ArchiveFileSystem::RemoveStorage(ArchiveStorageReader* reader) {
  Mutex::AutoLock lock(m_Mutex);
  auto it = std::find(m_Storages.begin(), m_Storages.end(), reader);
  if (it == m_Storages.end()) return true;
  const EngineString& prefix = reader->GetMountPrefix();
  for (const ArchiveNode& node : reader->GetNodes()) {
    EngineString key(prefix);
    key += node.path.c_str();
    m_Nodes.erase(key);
  }
  m_Storages.erase(it);
  return true;
}

bool ArchiveFileSystem::HasStorages() {
  Mutex::AutoLock lock(m_Mutex);
  return !m_Storages.empty();
}

bool ArchiveFileSystem::Open(FileEntry& entry, uint32_t mode, uint32_t) {
  if (mode != kFileOpenRead) return false;
  Mutex::AutoLock lock(m_Mutex);
  const NodeRef* ref = FindNode(KeyOf(entry.Path()));
  if (ref == nullptr) return false;
  ArchiveReadFile* file = NewObjectWithLabel<ArchiveReadFile>(kMemFile, __FILE__, __LINE__, ref->reader, ref->node);
  if (!file->IsValid()) {
    DeleteObjectWithLabel(file, kMemFile);
    entry.SetError(kFileErrorOther);
    return false;
  }
  entry.Bind(this, this);
  entry.SetFileHandle(static_cast<IFile*>(file));
  return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) {
  IFile* file = FileOf(entry);
  return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) {
  IFile* file = FileOf(entry);
  return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool ArchiveFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                uint64_t& bytesWritten) {
  IFile* file = FileOf(entry);
  return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool ArchiveFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) {
  IFile* file = FileOf(entry);
  return file != nullptr && file->Write(size, data, bytesWritten);
}

bool ArchiveFileSystem::Close(FileEntry& entry) {
  IFile* file = FileOf(entry);
  if (file == nullptr) return false;
  DeleteObjectWithLabel(file, kMemFile);
  entry.SetFileHandle(nullptr);
  entry.SetError(kFileErrorNone);
  return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, uint32_t origin) {
  IFile* file = FileOf(entry);
  return file != nullptr && file->Seek(offset, origin);
}

uint64_t ArchiveFileSystem::GetPosition(const FileEntry& entry) {
  IFile* file = FileOf(entry);
  return file != nullptr ? file->GetPosition() : 0;
}

uint64_t ArchiveFileSystem::Size(const FileEntry& entry) {
  if (IFile* file = FileOf(entry)) return file->Size();
  Mutex::AutoLock lock(m_Mutex);
  const NodeRef* ref = FindNode(KeyOf(entry.Path()));
  return ref != nullptr ? ref->node->size : 0;
}

bool ArchiveFileSystem::AcceptsPath(const char* path) const {
  return path != nullptr && std::strstr(path, m_MountPoint.c_str()) != nullptr;
}

EngineString ArchiveFileSystem::ToAbsolutePath(const char* path) const { return JoinPath(m_MountPoint.view(), path); }

bool ArchiveFileSystem::IsAbsolutePath(const char* path) const {
  return path != nullptr && std::strncmp(path, m_MountPoint.c_str(), m_MountPoint.size()) == 0;
}

void ArchiveFileSystem::AttachEntry(FileEntry& entry) { entry.Bind(this, this); }

bool ArchiveFileSystem::GetParentPath(const char* path, EngineString& parent) const {
  parent = ParentDirectory(path);
  Mutex::AutoLock lock(m_Mutex);
  return FindNode(KeyOf(parent.c_str())) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const NodeRef* ref = FindNode(KeyOf(entry.Path()));
  return ref != nullptr && (ref->node->flags & kNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  return FindNode(KeyOf(entry.Path())) != nullptr;
}

bool ArchiveFileSystem::Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items, bool recursive,
                                  void*, uint32_t filter) {
  std::string_view key = KeyOf(folder.Path());
  if (!key.empty() && key.back() == '/') key.remove_suffix(1);
  const bool absolute = IsAbsolutePath(folder.Path());
  Mutex::AutoLock lock(m_Mutex);
  if (key.empty() ? m_Nodes.empty() : m_Nodes.find(key) == m_Nodes.end()) return false;
  // Keys below the folder share "key/" and lie together in byte order ("key-x" sorts before them,
  // "key2" after); with an empty key every key is below.
  EngineString below(key);
  if (!key.empty()) below += "/";
  for (auto it = m_Nodes.lower_bound(below.view()); it != m_Nodes.end(); ++it) {
    const std::string_view nodeKey = it->first.view();
    if (nodeKey.substr(0, below.size()) != below.view()) break;
    const std::string_view rest = nodeKey.substr(below.size());
    if (!recursive && rest.find('/') != std::string_view::npos) continue;
    FileEnumerationItem item{};
    if (absolute) {
      EngineString path(m_MountPoint);
      path += "/";
      path.append(nodeKey.data(), nodeKey.size());
      CopyPath(item.path, path.view());
    } else {
      CopyPath(item.path, nodeKey);
    }
    const bool isDirectory = (it->second.node->flags & kNodeDirectory) != 0;
    item.isDirectory = isDirectory ? 1 : 0;
    const size_t slash = nodeKey.rfind('/');
    const EngineString name(slash == std::string_view::npos ? nodeKey : nodeKey.substr(slash + 1));
    if (IsRejectedByEnumerationFilter(name.c_str(), isDirectory, false, filter)) continue;
    items.push_back(item);
  }
  return true;
}

// ---- the player data archive ---------------------------------------------------------------------------

namespace {

ArchiveFileSystem* gPlayerDataArchive = nullptr;
HandlerChain* gPlayerDataChain = nullptr;

}  // namespace

void MountPlayerDataArchive(FileSystem& fileSystem, const char* mountFolder, const char* archivePath) {
  const FileEntry entry(archivePath);
  // The archive is optional.
  if (!entry.IsBound() || !entry.Exists()) return;
  if (gPlayerDataArchive != nullptr) {
    ConsolePrintf("Player data archive is already mounted!\n");
    return;
  }
  ArchiveFileSystem* archive = NewObjectWithLabel<ArchiveFileSystem>(kMemFile, __FILE__, __LINE__, mountFolder);
  if (!archive->Mount(archivePath, nullptr)) {
    ConsolePrintf("Failed to install Player data archive: %s!\n", archivePath);
    DeleteObjectWithLabel(archive, kMemFile);
    return;
  }
  gPlayerDataChain = NewObjectWithLabel<HandlerChain>(kMemFile, __FILE__, __LINE__);
  gPlayerDataChain->AddHandler(fileSystem.GetLocalHandler());
  gPlayerDataChain->AddHandler(archive);
  gPlayerDataArchive = archive;
  fileSystem.SetRootHandler(gPlayerDataChain);
}

ArchiveFileSystem* GetPlayerDataArchive() { return gPlayerDataArchive; }

void UnmountPlayerDataArchive(FileSystem& fileSystem) {
  if (gPlayerDataArchive == nullptr) return;
  fileSystem.SetRootHandler(nullptr);
  DeleteObjectWithLabel(gPlayerDataChain, kMemFile);
  DeleteObjectWithLabel(gPlayerDataArchive, kMemFile);
  gPlayerDataChain = nullptr;
  gPlayerDataArchive = nullptr;
}
