#include "Runtime/Foundation/Files/FileSystemHandler.h"

#include <cstring>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"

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
