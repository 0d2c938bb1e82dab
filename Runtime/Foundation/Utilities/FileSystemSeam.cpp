/*
 * Answers path queries and creates, moves, deletes and reads files straight through POSIX calls.
 * The queries use stat and so describe the target of a link, whereas Delete and Move examine
 * entries with lstat and act on the link itself. Failures come back as false, -1 or a short byte
 * count, and some are logged as well. A File owns one descriptor from a successful Open until
 * Close or its destructor.
 */
#include "Runtime/Foundation/Utilities/FileSystemSeam.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

// A dangling link counts as missing here. The info is filled only when the answer is true, so
// callers must test that first.
bool StatPath(const char* path, struct stat* info) { return path[0] != '\0' && stat(path, info) == 0; }

// A non-zero result stops the nftw walk, so the first entry that cannot be removed leaves the rest
// of the tree in place.
int RemoveVisitedEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path) == 0 ? 0 : -1; }

}  // namespace

FileEntry::FileEntry(const char* path) : m_Path(path) {}
FileEntry::~FileEntry() = default;

bool FileEntry::Exists() const {
  struct stat info;
  return StatPath(GetPath(), &info);
}

bool FileEntry::IsDirectory() const {
  struct stat info;
  return StatPath(GetPath(), &info) && S_ISDIR(info.st_mode);
}

bool FileEntry::CreateDirectory() { return mkdir(GetPath(), 0755) == 0; }

bool FileEntry::CreateFile() {
  // O_EXCL makes the existence check and the creation one atomic step, so of two racing callers
  // just one gets true.
  const int fd = open(GetPath(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool FileEntry::Delete(bool recursive) {
  struct stat info;
  // lstat: a link to a directory is removed as a link, its target is never entered.
  if (lstat(GetPath(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return unlink(GetPath()) == 0;
  if (!recursive) return rmdir(GetPath()) == 0;
  // FTW_DEPTH visits the contents before their directory, which is therefore empty when its turn
  // comes; FTW_PHYS reports links without following them. The walk keeps at most 16 directories
  // open at once.
  return nftw(GetPath(), &RemoveVisitedEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileEntry::Move(FileEntry& destination, int options) {
  const char* from = GetPath();
  const char* to = destination.GetPath();
  struct stat sourceInfo, destinationInfo;
  const bool destinationExists = lstat(to, &destinationInfo) == 0;
  if (!destinationExists || (options & kFileMoveReplace) == 0) return rename(from, to) == 0;

  // On a file system that ignores letter case a case-only rename names the source itself as the
  // destination; moving "it" aside first would lose the source, so rename directly.
  // (A second hard link is a different entry and takes the normal path.)
  if (lstat(from, &sourceInfo) == 0 && sourceInfo.st_dev == destinationInfo.st_dev &&
      sourceInfo.st_ino == destinationInfo.st_ino && (S_ISDIR(sourceInfo.st_mode) || sourceInfo.st_nlink == 1) &&
      ToLower(std::string_view(from)) == ToLower(std::string_view(to)))
    return rename(from, to) == 0;

  // Replacing "b" with "a" renames "b" to "b.bak", then "a" to "b". Between the two renames
  // nothing exists at the destination, but the old data stays whole in the backup. If the first
  // rename fails, nothing has changed yet.
  const EngineString backup = AppendPathExtension(to, "bak");
  if (rename(to, backup.c_str()) != 0) return false;
  if (rename(from, to) == 0) {
    FileEntry backupEntry(backup.c_str());
    // Recursive because the replaced destination may be a directory tree. The move has already
    // succeeded, so a leftover backup is logged but does not turn the result into a failure.
    if (!backupEntry.Delete(true)) {
      const EngineString message =
          FormatString("Unable to delete backup after file move operation from '%s' to '%s'.", from, to);
      ORVEX_LOG_ERROR(message.c_str());
    }
    return true;
  }
  // When the rollback fails too, the old data survives only under the backup name, which is why
  // the message gives it.
  if (rename(backup.c_str(), to) != 0) {
    const EngineString message = FormatString(
        "Error while rolling data back after failed file move operation from '%s' to '%s'. Backup is located at '%s'",
        from, to, backup.c_str());
    ORVEX_LOG_REPORT(kLogModeSizeOverflow, message.c_str(), 0);
  }
  return false;
}

bool DirectoryExists(const char* path) {
  struct stat info;
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

bool FileExists(const char* path) {
  struct stat info;
  return StatPath(path, &info) && !S_ISDIR(info.st_mode);
}

bool CreateDirectoryAtAbsolutePath(const char* path) {
  if (DirectoryExists(path)) return true;
  if (mkdir(path, 0755) == 0) return true;
  // Saved at once, since the stat inside DirectoryExists may overwrite errno before it is printed.
  const int error = errno;
  // Another thread or process may have made it meanwhile.
  if (error == EEXIST && DirectoryExists(path)) return true;
  ConsolePrintf("CreateDirectory '%s' failed: %s\n", path, std::strerror(error));
  return false;
}

int64_t GetFileLength(const char* path) {
  struct stat info;
  if (!StatPath(path, &info) || S_ISDIR(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool LocalFileSystemiPhone::IsPathHandled(const char*) const { return true; }

File::~File() {
  if (IsOpen()) Close();
}

bool File::Open(const char* path, int mode, int flags) {
  assert(mode == kReadPermission && flags == 0 && "only reading is served before the file-system layer exists");
  (void)mode;
  (void)flags;
  // The old file is closed before the new path is tried, so a failed Open leaves the object
  // closed.
  if (IsOpen()) Close();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // A directory opens for reading under POSIX but is no file to read.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  m_Descriptor = fd;
  m_Position = 0;
  m_Path = path;
  return true;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t count) {
  assert(IsOpen());
  constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  uint64_t done = 0;
  char* out = static_cast<char*>(buffer);
  // Comparing with kMaxOffset - done keeps position + done from overflowing off_t; a position
  // beyond the limit reads nothing.
  while (done < count && position <= kMaxOffset - done) {
    // Requests are cut to 1 GiB: 2.5 GiB takes at least three reads of 1, 1 and 0.5 GiB. A short
    // read just continues from where it ended.
    const uint64_t chunk = count - done < (1u << 30) ? count - done : (1u << 30);
    const ssize_t n = pread(m_Descriptor, out + done, static_cast<size_t>(chunk), static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file and a negative result an error; both end the loop and keep the
    // bytes read so far.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  m_Position = position + done;
  return done;
}

bool File::Close() {
  if (!IsOpen()) return true;
  const bool closed = close(m_Descriptor) == 0;
  // Forgotten even when close fails, because the number may already belong to another file and
  // must not be closed twice.
  m_Descriptor = -1;
  if (!closed) {
    const EngineString message = EngineString("Closing file ") + m_Path;
    ORVEX_LOG_ERROR(message.c_str());
  }
  m_Path.clear();
  return closed;
}
