/*
 * Keeps a tree of files and folders in memory as a flat ordered map from lower-case path keys to
 * nodes. A node without data is a folder and one with data is a file; the tree shape exists only
 * in the slashes of the keys. Open finds or makes a node and wraps its data in a MemoryFile, which
 * becomes the entry's handle, and reads, writes and seeks then go to that handle without touching
 * the map. The map and node states are guarded by m_Mutex, while the bytes are guarded by their
 * own data object. Open files hold their own references, so data can outlive its node.
 */
#include "Runtime/Foundation/Files/MemoryFileSystem.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/MemoryFile.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

IFile* HandleOf(const FileEntry& entry) { return static_cast<IFile*>(entry.GetFileHandle()); }

// The key lies below folder (the root's key is empty and has every other key below it).
bool IsBelow(const EngineString& key, const EngineString& folder) {
  if (folder.empty()) return !key.empty();
  // The slash test keeps siblings apart: "a/b" lies below "a", but "ab" does not. The size test
  // comes first, so the character after the folder's name exists.
  return key.size() > folder.size() && key.view().substr(0, folder.size()) == folder.view() && key[folder.size()] == '/';
}

void ReleaseData(MemoryFileNode* node) {
  // Gives up only the node's reference; a file still open on the data goes on using it.
  if (node->data != nullptr) ThreadSharedObject::Release(node->data, node->data->GetLabel());
  node->data = nullptr;
}

}  // namespace

MemoryFileSystem::MemoryFileSystem(const char* prefix) : m_Prefix(prefix) {
  // Without its trailing slash the prefix can be joined to a key with exactly one slash.
  if (!m_Prefix.empty() && m_Prefix.back() == '/') m_Prefix.pop_back();
  CreateKey(EngineString(), true);
}

MemoryFileSystem::~MemoryFileSystem() {
  while (!m_Nodes.empty()) DestroyNode(m_Nodes.begin());
}

EngineString MemoryFileSystem::MakeKey(const char* path) const {
  // Every lookup goes through this form, so different spellings meet in one node: what follows the
  // prefix as "/Data/A.txt/" becomes "data/a.txt". Only one trailing slash is removed. The bare
  // prefix gives the empty key of the root.
  const char* rest = SkipPathPrefix(path, m_Prefix.c_str(), m_Prefix.size(), false);
  while (*rest == '/') ++rest;
  std::string_view key(rest);
  if (!key.empty() && key.back() == '/') key.remove_suffix(1);
  return ToLower(key);
}

MemoryFileNode* MemoryFileSystem::FindKey(const EngineString& key) const {
  const auto found = m_Nodes.find(key);
  return found != m_Nodes.end() ? found->second : nullptr;
}

MemoryFileNode* MemoryFileSystem::CreateKey(const EngineString& key, bool folder) {
  // An existing node is returned whatever its kind, so callers that need a file or a new node must
  // check for that. Parent folders are neither required nor created.
  if (MemoryFileNode* existing = FindKey(key)) return existing;
  MemoryFileNode* node = NewObjectWithLabel<MemoryFileNode>(kMemFile, __FILE__, __LINE__);
  if (!folder)
    node->data = NewObjectWithLabel<MultiBlocksMemoryFileData>(kMemFile, __FILE__, __LINE__, kMemFile,
                                                               MultiBlocksMemoryFileData::kDefaultBlockSize);
  m_Nodes.emplace(key, node);
  return node;
}

void MemoryFileSystem::DestroyNode(NodeMap::iterator node) {
  // The data goes first, since deleting the node is the last chance to reach it. The iterator is
  // invalid afterwards.
  ReleaseData(node->second);
  DeleteObjectWithLabel(node->second, kMemFile);
  m_Nodes.erase(node);
}

MemoryFileNode* MemoryFileSystem::CreateNode(const char* path, bool folder) {
  Mutex::AutoLock lock(m_Mutex);
  // The node pointer outlives the lock and is good only until Delete, Move or the destructor
  // removes the node.
  return CreateKey(MakeKey(path), folder);
}

MemoryFileNode* MemoryFileSystem::FindNode(const char* path) {
  Mutex::AutoLock lock(m_Mutex);
  return FindKey(MakeKey(path));
}

bool MemoryFileSystem::Open(FileEntry& entry, uint32_t mode, uint32_t) {
  MemoryFile* file = nullptr;
  {
    Mutex::AutoLock lock(m_Mutex);
    const EngineString key = MakeKey(entry.Path());
    if (mode == kFileOpenRead) {
      MemoryFileNode* node = FindKey(key);
      // A file being written cannot be opened for reading, but several readers may share one.
      if (node == nullptr || (node->data != nullptr && node->state == MemoryFileNode::kOpenForWriting)) return false;
      node->state = MemoryFileNode::kOpenForReading;
      // Built while the lock is held, so the file has its reference before another thread can
      // delete the node and release the data.
      file = NewObjectWithLabel<MemoryFile>(kMemFile, __FILE__, __LINE__, kMemFile, node->data, mode);
    } else if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend) {
      MemoryFileNode* node = CreateKey(key, false);
      // Refuses a folder that already has this key, and a second writer. Readers already open do
      // not prevent writing.
      if (node->data == nullptr || node->state == MemoryFileNode::kOpenForWriting) return false;
      node->state = MemoryFileNode::kOpenForWriting;
      file = NewObjectWithLabel<MemoryFile>(kMemFile, __FILE__, __LINE__, kMemFile, node->data, mode);
      // Write mode empties the file, append mode starts at its end, and read-write mode keeps the
      // content and starts at 0.
      const bool positioned = mode == kFileOpenWrite    ? file->SetFileLength(0)
                              : mode == kFileOpenAppend ? file->Seek(0, kFileSeekEnd)
                                                        : true;
      // Closing makes IsValid false, which leads to the common error path after the lock.
      if (!positioned) file->Close();
    } else {
      return false;
    }
  }
  if (!file->IsValid()) {
    DeleteObjectWithLabel(file, kMemFile);
    entry.SetError(kFileErrorOther);
    return false;
  }
  // The handle is cast back to IFile* when used, so it must be stored as that type and not as
  // MemoryFile*.
  entry.SetFileHandle(static_cast<IFile*>(file));
  entry.Bind(this, this);
  return true;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                              uint64_t& bytesRead) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t& bytesWritten) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->WriteAt(position, size, data, bytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->Write(size, data, bytesWritten);
}

bool MemoryFileSystem::Close(FileEntry& entry) {
  IFile* file = HandleOf(entry);
  if (file == nullptr) return false;
  // Must come before the count is checked: destroying the file drops its reference, and a count of
  // 1 then means that only the node is left. While other files are open on the data the state
  // stays as it is, so a writer's mark can last until an earlier reader closes.
  DeleteObjectWithLabel(file, kMemFile);
  entry.SetError(kFileErrorNone);
  entry.SetFileHandle(nullptr);
  Mutex::AutoLock lock(m_Mutex);
  if (MemoryFileNode* node = FindKey(MakeKey(entry.Path())))
    if (node->data == nullptr || node->data->GetRefCount() == 1) node->state = MemoryFileNode::kClosed;
  return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, uint32_t origin) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::GetPosition(const FileEntry& entry) {
  IFile* file = HandleOf(entry);
  return file != nullptr ? file->GetPosition() : 0;
}

bool MemoryFileSystem::SetFileLength(FileEntry& entry, uint64_t size) {
  IFile* file = HandleOf(entry);
  return file != nullptr && file->SetFileLength(size);
}

uint64_t MemoryFileSystem::Size(const FileEntry& entry) {
  // An open entry asks its own data, which stays right even if the node was deleted or replaced
  // meanwhile. Otherwise the path is looked up, and a folder or missing node answers 0.
  if (IFile* file = HandleOf(entry)) return file->Size();
  Mutex::AutoLock lock(m_Mutex);
  const MemoryFileNode* node = FindKey(MakeKey(entry.Path()));
  return node != nullptr && node->data != nullptr ? node->data->GetSize() : 0;
}

bool MemoryFileSystem::AcceptsPath(const char* path) const {
  // The prefix may stand anywhere in the path here, while IsAbsolutePath wants it at the start.
  return path != nullptr && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

EngineString MemoryFileSystem::ToAbsolutePath(const char* path) const {
  if (IsAbsolutePath(path)) return EngineString(path);
  return JoinPath(m_Prefix.view(), path);
}

bool MemoryFileSystem::IsAbsolutePath(const char* path) const {
  return path != nullptr && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void MemoryFileSystem::AttachEntry(FileEntry& entry) { entry.Bind(this, this); }

bool MemoryFileSystem::GetParentPath(const char* path, EngineString& parent) const {
  // The parent path is filled in even when the answer is false because no such node exists.
  parent = ParentDirectory(path);
  Mutex::AutoLock lock(m_Mutex);
  return FindKey(MakeKey(parent.c_str())) != nullptr;
}

const char* MemoryFileSystem::GetLastPathComponent(const char* path) const {
  // A forward slash wins over a backslash wherever they stand: "a/b\c" gives "b\c". A path ending
  // in a slash gives an empty name.
  if (const char* slash = std::strrchr(path, '/')) return slash + 1;
  if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
  return path;
}

bool MemoryFileSystem::IsDirectory(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const MemoryFileNode* node = FindKey(MakeKey(entry.Path()));
  return node != nullptr && node->data == nullptr;
}

DateTime MemoryFileSystem::GetModificationTime(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const MemoryFileNode* node = FindKey(MakeKey(entry.Path()));
  return node != nullptr ? node->modificationTime : DateTime();
}

bool MemoryFileSystem::IsLocked(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const MemoryFileNode* node = FindKey(MakeKey(entry.Path()));
  return node != nullptr && node->data != nullptr && node->state == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::CreateAsFile(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const EngineString key = MakeKey(entry.Path());
  // Checked first because CreateKey would return the existing node, and the call would look like a
  // success.
  if (FindKey(key) != nullptr) return false;
  CreateKey(key, false);
  return true;
}

bool MemoryFileSystem::CreateAsDirectory(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  const EngineString key = MakeKey(entry.Path());
  if (FindKey(key) != nullptr) return false;
  CreateKey(key, true);
  return true;
}

bool MemoryFileSystem::Delete(const FileEntry& entry, bool recursive) {
  Mutex::AutoLock lock(m_Mutex);
  const EngineString key = MakeKey(entry.Path());
  // The root must stay: it is made once in the constructor and stands for the top folder.
  if (key.empty()) return false;
  const auto found = m_Nodes.find(key);
  if (found == m_Nodes.end()) return false;
  if (found->second->data != nullptr) {
    DestroyNode(found);
    return true;
  }
  EngineString childPrefix = key;
  childPrefix += '/';
  // The search starts at key + "/" to skip siblings that sort between the folder and its children:
  // for "a", the key "a-b" comes before "a/" because '-' is 0x2D and '/' is 0x2F.
  const auto firstBelow = m_Nodes.lower_bound(childPrefix);
  const bool hasChildren = firstBelow != m_Nodes.end() && IsBelow(firstBelow->first, key);
  if (hasChildren && !recursive) return false;
  // Keys below the folder are contiguous in byte order from key + "/"; "ab" and "a-b" are not among them.
  for (auto node = firstBelow; node != m_Nodes.end() && IsBelow(node->first, key);) DestroyNode(node++);
  // The folder goes last, after everything below it.
  DestroyNode(m_Nodes.find(key));
  return true;
}

bool MemoryFileSystem::Lock(FileEntry&, uint32_t) {
  Mutex::AutoLock lock(m_Mutex);
  return false;
}

// Renames a file by handing its data to another node, without copying bytes. Folders cannot be
// moved.
bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to) {
  Mutex::AutoLock lock(m_Mutex);
  const EngineString fromKey = MakeKey(from.Path());
  if (fromKey.empty()) return false;
  const auto source = m_Nodes.find(fromKey);
  if (source == m_Nodes.end() || source->second->data == nullptr) return false;
  const EngineString toKey = MakeKey(to.Path());
  MemoryFileNode* target = FindKey(toKey);
  if (target != nullptr) {
    // Moving a file onto itself must be refused, as the release below would drop the very data to
    // be moved.
    if (target->data == nullptr || target->state == MemoryFileNode::kOpenForWriting || target == source->second)
      return false;
    // Files still open for reading on the old target keep its former bytes.
    ReleaseData(target);
  } else {
    // Made as a folder only to avoid allocating data that would be replaced at once; the next
    // assignment turns it into a file.
    target = CreateKey(toKey, true);
  }
  target->data = source->second->data;
  // The reference moves along with the pointer, with no retain. Clearing it here keeps DestroyNode
  // from releasing data that the target now holds.
  source->second->data = nullptr;
  DestroyNode(source);
  return true;
}

bool MemoryFileSystem::Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items,
                                 bool recursive, void*, uint32_t filter) {
  Mutex::AutoLock lock(m_Mutex);
  const EngineString key = MakeKey(folder.Path());
  if (!key.empty() && FindKey(key) == nullptr) return false;
  // Items follow the form of the folder's path: with the prefix if it had one, otherwise as bare
  // keys. Names come out in lower case, as the keys are stored.
  const bool absolute = IsAbsolutePath(folder.Path());
  for (const auto& [nodeKey, node] : m_Nodes) {
    if (!IsBelow(nodeKey, key)) continue;
    const size_t childStart = key.empty() ? 0 : key.size() + 1;
    // A further slash after the folder's part means a deeper level. For folder "a" the search
    // starts at index 2, so "a/b" is listed and "a/b/c" is skipped unless recursive.
    if (!recursive && nodeKey.find('/', childStart) != EngineString::npos) continue;
    EngineString path;
    if (absolute) {
      path = m_Prefix;
      path += '/';
    }
    path += nodeKey;
    // A cut path would name another node.
    if (path.size() > kMaxFilePathLength) {
      // The listing stops here, and items added before this one stay in the array.
      folder.SetError(kFileErrorOther);
      return false;
    }
    FileEnumerationItem& item = items.emplace_back();
    // Filled in before filtering, because the filter looks at the last component of the item's own
    // path; a rejected item is taken off again.
    item = FileEnumerationItem{};
    std::memcpy(item.path, path.c_str(), path.size() + 1);
    item.isDirectory = node->data == nullptr ? 1 : 0;
    item.modificationTime = node->modificationTime;
    if (IsRejectedByEnumerationFilter(GetLastPathComponent(item.path), item.isDirectory != 0, false, filter))
      items.pop_back();
  }
  return true;
}

bool MemoryFileSystem::Exists(const FileEntry& entry) {
  Mutex::AutoLock lock(m_Mutex);
  // True for files and folders alike, whether or not they are open.
  return FindKey(MakeKey(entry.Path())) != nullptr;
}
