/*
 * Binds paths to file system handlers and forwards each file operation to them. Set routes a path
 * and lets the handler attach the entry; CopyFrom takes over another entry's handlers without
 * routing again. The accessor works on an entry of its own, which carries the open file's handle,
 * so the caller's entry does not become open through it. Without a handler, operations fail with
 * false or 0 instead of crashing.
 */
#include "Runtime/Foundation/Files/FileEntry.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileSystem.h"

FileEntry::FileEntry() { m_Path[0] = '\0'; }

FileEntry::FileEntry(const char* path) {
  m_Path[0] = '\0';
  Set(path);
}

FileEntry::FileEntry(const FileEntry& other) {
  m_Path[0] = '\0';
  CopyFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other) {
  // CopyFrom empties this entry before it reads the other, so copying an entry onto itself would
  // lose its path and handlers.
  if (this != &other) CopyFrom(other);
  return *this;
}

// The entry must leave the handler's list before its memory goes, or the list would keep a pointer
// to a dead entry.
FileEntry::~FileEntry() {
  Detach();
  Bind(nullptr, nullptr);
}

// The list changes only when the handler does, so binding again to the same handler cannot list
// the entry twice. The old handler unlists first because an entry has just one pair of links.
void FileEntry::Bind(FileSystemHandler* handler, FileAccessorHandler* accessorHandler) {
  if (handler != m_Handler) {
    if (m_Handler != nullptr) m_Handler->UnlistEntry(*this);
    if (handler != nullptr) handler->ListEntry(*this);
  }
  m_Handler = handler;
  m_AccessorHandler = accessorHandler;
}

// Callers follow this with InitEmpty or Bind, which clear the binding itself.
void FileEntry::Detach() {
  if (m_Handler != nullptr) m_Handler->DetachEntry(*this);
}

// The handle is forgotten here, not closed; whoever opened the file must close it before.
void FileEntry::InitEmpty() {
  m_Path[0] = '\0';
  Bind(nullptr, nullptr);
  m_FileHandle = nullptr;
  m_Error = kFileErrorNone;
}

// Null counts as the empty path. A path of exactly kMaxFilePathLength characters is accepted, one
// character more is refused.
bool FileEntry::StorePath(const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kMaxFilePathLength) {
    m_Path[0] = '\0';
    return false;
  }
  std::memcpy(m_Path, text != nullptr ? text : "", length + 1);
  return true;
}

void FileEntry::Set(const char* path) {
  Detach();
  InitEmpty();
  if (!StorePath(path)) {
    // Set after InitEmpty, which would clear it. The entry stays unbound, so later operations on
    // it fail.
    m_Error = kFileErrorOther;
    return;
  }
  for (char* c = m_Path; *c != '\0'; ++c)
    if (*c == '\\') *c = '/';
  // The handler sees the text as the caller wrote it, before backslashes became '/'.
  if (FileSystemHandler* handler = GetFileSystem().FindHandlerForPath(path)) handler->AttachEntry(*this);
}

void FileEntry::CopyFrom(const FileEntry& other) {
  Detach();
  InitEmpty();
  // The other entry's path fits: it was stored through the same check.
  std::memcpy(m_Path, other.m_Path, std::strlen(other.m_Path) + 1);
  // Handle and error keep the empty values from InitEmpty, so a copy never shares the open file.
  Bind(other.m_Handler, other.m_AccessorHandler);
  if (m_Handler != nullptr) m_Handler->AttachEntry(*this);
}

bool FileEntry::Exists() const { return m_Handler != nullptr && m_Handler->Exists(*this); }

bool FileEntry::IsDirectory() const { return m_Handler != nullptr && m_Handler->IsDirectory(*this); }

// Exists is not asked when IsDirectory already says no.
bool FileEntry::IsExistingDirectory() const { return IsDirectory() && Exists(); }

// Goes through the accessor handler, unlike the queries around it, so that is the pointer to
// check.
uint64_t FileEntry::Size() const { return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0; }

bool FileEntry::Delete(bool recursive) const { return m_Handler != nullptr && m_Handler->Delete(*this, recursive); }

bool FileEntry::CreateAsFile() const { return m_Handler != nullptr && m_Handler->CreateAsFile(*this); }

bool FileEntry::CreateAsDirectory() const { return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this); }

bool FileEntry::IsLocked() const { return m_Handler != nullptr && m_Handler->IsLocked(*this); }

bool FileEntry::SetFileFlags(uint32_t mask, uint32_t values) const {
  return m_Handler != nullptr && m_Handler->SetFileFlags(*this, mask, values);
}

bool FileEntry::Lock(uint32_t mode, FileAccessor* accessor) {
  if (m_Handler == nullptr || !m_Handler->Lock(*this, mode)) return false;
  // Only a lock that was taken lends its file; a release has no open file to pass on.
  if (accessor != nullptr && mode != kFileLockRelease) accessor->BorrowOpenFile(*this);
  return true;
}

// The result points into the entry's own path and changes with it. "data/a.txt" gives "a.txt", and
// "data/" gives the empty string.
const char* FileEntry::GetLastPathComponent() const {
  if (const char* slash = std::strrchr(m_Path, '/')) return slash + 1;
  if (const char* backslash = std::strrchr(m_Path, '\\')) return backslash + 1;
  return m_Path;
}

FileAccessor::FileAccessor() = default;

// Runs while the entry member is still bound, since members are destroyed after this body. A
// borrowed file is left to its owner.
FileAccessor::~FileAccessor() {
  if (m_OpenAttempted && m_Entry.GetAccessorHandler() != nullptr) m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, uint32_t mode, uint32_t flags) {
  m_Entry.CopyFrom(entry);
  m_Entry.SetFileHandle(nullptr);
  // Set before the result is known, so a failed open is also passed to the handler's Close.
  m_OpenAttempted = true;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, uint32_t mode, uint32_t flags) {
  // Bound in place: the same as opening a copy of an entry made from the path, without the copy.
  m_Entry.Set(path);
  m_OpenAttempted = true;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->Open(m_Entry, mode, flags);
}

void FileAccessor::BorrowOpenFile(const FileEntry& owner) {
  m_Entry.CopyFrom(owner);
  // CopyFrom leaves the handle null, so the owner's has to be set afterwards.
  m_Entry.SetFileHandle(owner.GetFileHandle());
  // The owner closes the file when it releases the lock; closing it here as well would close it twice.
  m_OpenAttempted = false;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& bytesRead) {
  // Cleared first, so the caller sees a count of 0 even when no handler serves the entry. The
  // other three transfers do the same.
  bytesRead = 0;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& bytesWritten) {
  bytesWritten = 0;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) {
  bytesRead = 0;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) {
  bytesWritten = 0;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, uint32_t origin) {
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

// The handler supplies the position; a 0 can also mean that there is no handler.
uint64_t FileAccessor::GetPosition() {
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr ? handler->GetPosition(m_Entry) : 0;
}

bool FileAccessor::SetFileLength(uint64_t size) {
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr && handler->SetFileLength(m_Entry, size);
}

uint64_t FileAccessor::Size() {
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  return handler != nullptr ? handler->Size(m_Entry) : 0;
}

bool FileAccessor::Close() {
  if (!m_OpenAttempted) return true;
  FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
  // An open that was attempted on a path without a handler gives false here.
  return handler != nullptr && handler->Close(m_Entry);
}
