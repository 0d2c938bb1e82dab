/*
 * Supplies the shared listing filter, the default answers for optional handler operations and the
 * list of entries bound to a handler. The list is doubly linked through the entries themselves, so
 * binding and unbinding allocate nothing. Releasing a handler takes entries off the front until
 * none is left, closing or rerouting each one.
 */
#include "Runtime/Foundation/Files/FileSystemHandler.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

// Kind and visibility are tested first, then the name. With filter 0x22, ".a" as a file falls to
// the hidden-file bit, while "notes~" passes that test and falls to the ignored-names bit.
bool IsRejectedByEnumerationFilter(const char* name, bool isDirectory, bool isHidden, uint32_t filter) {
  if (filter == 0) return false;
  if (isDirectory) {
    if (isHidden ? (filter & kEnumerateSkipHiddenFolders) : (filter & kEnumerateSkipVisibleFolders)) return true;
  } else if (isHidden ? (filter & kEnumerateSkipHiddenFiles) : (filter & kEnumerateSkipVisibleFiles)) {
    return true;
  }
  const size_t length = std::strlen(name);
  if (filter & kEnumerateSkipIgnoredNames) {
    if (name[0] == '.' || CompareCaseInsensitive(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
      return true;
  }
  if ((filter & kEnumerateSkipTemporaryFiles) && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
    return true;
  return false;
}

FileAccessorHandler::~FileAccessorHandler() = default;

IFile::~IFile() = default;

bool FileSystemHandler::GetParentPath(const char*, EngineString&) const { return false; }

const char* FileSystemHandler::GetLastPathComponent(const char*) const { return nullptr; }

bool FileSystemHandler::IsSymlink(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

DateTime FileSystemHandler::GetModificationTime(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return DateTime();
}

bool FileSystemHandler::IsLocked(const FileEntry& entry) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

// Unlike the defaults that store kFileErrorNotSupported, this one leaves the entry's last error as
// it was.
bool FileSystemHandler::SetFileFlags(const FileEntry&, uint32_t, uint32_t) { return false; }

bool FileSystemHandler::CreateAsFile(const FileEntry&) { return false; }

bool FileSystemHandler::DeleteRecursive(const FileEntry& entry) { return Delete(entry, true); }

bool FileSystemHandler::ResolveSymlink(const FileEntry& entry, FileEntry&) {
  entry.SetError(kFileErrorNotSupported);
  return false;
}

bool FileSystemHandler::Copy(FileEntry& from, FileEntry&) {
  from.SetError(kFileErrorNotSupported);
  return false;
}

bool FileSystemHandler::Move(FileEntry& from, FileEntry&) {
  from.SetError(kFileErrorNotSupported);
  return false;
}

// The derived part is already destroyed here, so its virtual operations can no longer be called;
// the entries only lose their pointers.
FileSystemHandler::~FileSystemHandler() {
  while (FileEntry* entry = TakeFirstEntry()) {
    entry->m_Handler = nullptr;
    entry->m_AccessorHandler = nullptr;
  }
}

void FileSystemHandler::ListEntry(FileEntry& entry) {
  Mutex::AutoLock lock(m_BoundEntriesLock);
  entry.m_BoundPrevious = nullptr;
  entry.m_BoundNext = m_BoundEntries;
  if (m_BoundEntries != nullptr) m_BoundEntries->m_BoundPrevious = &entry;
  m_BoundEntries = &entry;
}

// The entry must be in this handler's list. One without a predecessor is taken for the head, so
// passing an unlisted entry would overwrite the head and lose the list.
void FileSystemHandler::UnlistEntry(FileEntry& entry) {
  Mutex::AutoLock lock(m_BoundEntriesLock);
  if (entry.m_BoundPrevious != nullptr)
    entry.m_BoundPrevious->m_BoundNext = entry.m_BoundNext;
  else
    m_BoundEntries = entry.m_BoundNext;
  if (entry.m_BoundNext != nullptr) entry.m_BoundNext->m_BoundPrevious = entry.m_BoundPrevious;
  entry.m_BoundPrevious = entry.m_BoundNext = nullptr;
}

FileEntry* FileSystemHandler::TakeFirstEntry() {
  Mutex::AutoLock lock(m_BoundEntriesLock);
  FileEntry* entry = m_BoundEntries;
  // UnlistEntry takes the same lock again, so Mutex has to allow nested locking by one thread.
  if (entry != nullptr) UnlistEntry(*entry);
  return entry;
}

void FileSystemHandler::ReleaseBoundEntries(FileSystemHandler* (*route)(const char* path, void* context),
                                            void* context) {
  while (FileEntry* entry = TakeFirstEntry()) {
    // Only a file opened through this handler may be closed here; an entry with another accessor
    // handler counts as having nothing open.
    void* open = entry->GetAccessorHandler() == this ? entry->GetFileHandle() : nullptr;
    if (open != nullptr) {
      // An accessor that borrowed a locked file holds the same handle: only one entry closes it.
      Mutex::AutoLock lock(m_BoundEntriesLock);
      for (FileEntry* other = m_BoundEntries; other != nullptr; other = other->m_BoundNext)
        if (other->GetFileHandle() == open) other->SetFileHandle(nullptr);
    }
    if (open != nullptr) Close(*entry);
    DetachEntry(*entry);
    entry->m_Handler = nullptr;
    entry->m_AccessorHandler = nullptr;
    entry->SetFileHandle(nullptr);
    // An entry whose file was just closed stays unbound. Those that shared its handle had it
    // cleared above, so they count as not open when their turn comes and are rerouted.
    if (open != nullptr) continue;
    FileSystemHandler* now = route(entry->Path(), context);
    if (now != nullptr && now != this) now->AttachEntry(*entry);
    // A handler that sends the entry back here (a redirect to this one) leaves it unbound instead.
    if (entry->GetHandler() == this) entry->Bind(nullptr, nullptr);
  }
}
