/*
 * Provides Win32-style file calls on top of POSIX descriptors, reporting outcomes as Win32 error
 * codes through an optional out pointer. Open creates a FileHandle, tests it under the Windows
 * sharing rules against a process-wide list of open handles, and appends it; Close takes it out
 * and deletes it. Transfer and positioning calls work on the descriptor in between. The calls that
 * take only paths keep no state, though MoveFile consults the same list and falls back to copy and
 * delete across file systems.
 */
#include "os/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "os/ErrorCodes.h"
#include "os/NativeMutex.h"
#include "utils/PathUtils.h"

namespace travik {
namespace os {

namespace {

// The 11644473600 seconds from 1601-01-01 to 1970-01-01, times 10000000 ticks a second.
const int64_t kFileTimeOfUnixEpoch = 116444736000000000LL;
const int64_t kTicksPerSecond = 10000000LL;

// The handles that Open has added and Close has not yet removed. Head and tail are both null when
// it is empty, and the links may be read or changed only with the mutex held. Standard handles
// never enter it.
struct OpenHandleList {
  NativeMutex mutex;
  FileHandle* head = nullptr;
  FileHandle* tail = nullptr;
};

// Built on first use so that files opened from other static initialisers find it ready.
OpenHandleList& OpenHandles() {
  static OpenHandleList list;
  return list;
}

void SetError(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

bool IsUsable(const FileHandle* handle) { return handle != nullptr && handle != File::InvalidHandle(); }

// Windows sharing rules between one existing handle and a new open of the same file.
bool SharingAllows(const FileHandle* existing, int32_t newShare, int32_t newAccess) {
  // The first three tests ask whether the existing handle tolerates the new access: one opened
  // with kShareRead refuses a new open for write or read-write but admits one for read.
  if (existing->share == File::kShareNone) return false;
  if (newAccess != File::kAccessRead && existing->share == File::kShareRead) return false;
  if (newAccess != File::kAccessWrite && existing->share == File::kShareWrite) return false;
  // The last two ask the reverse, whether the new open tolerates the access already held. Against
  // an existing writer, a new open that shares only read (1 & 2 is 0) is refused even if it merely
  // reads.
  if ((existing->access & File::kAccessRead) != 0 && (newShare & File::kShareRead) == 0) return false;
  if ((existing->access & File::kAccessWrite) != 0 && (newShare & File::kShareWrite) == 0) return false;
  return true;
}

// Every handle of the file takes part: one handle that forbids the new access is enough to refuse it,
// whichever handle was opened first.
bool SharingCheck(dev_t device, ino_t inode, int32_t newShare, int32_t newAccess) {
  OpenHandleList& list = OpenHandles();
  NativeMutexLock lock(list.mutex);
  for (const FileHandle* h = list.head; h != nullptr; h = h->next) {
    // Open stores the device cut to 32 bits, so it must be cut the same way here, or a wider
    // device number would never match.
    if (h->device == static_cast<int32_t>(device) && h->inode == static_cast<uint64_t>(inode) &&
        !SharingAllows(h, newShare, newAccess))
      return false;
  }
  return true;
}

// Whatever is neither a FIFO nor a character device, directories included, counts as disk, the one
// type the positioning calls accept.
int32_t TypeFromMode(mode_t mode) {
  if (S_ISFIFO(mode)) return File::kFileTypePipe;
  if (S_ISCHR(mode)) return File::kFileTypeCharacter;
  return File::kFileTypeDisk;
}

int OpenFlags(int32_t mode, int32_t access) {
  int flags = O_RDONLY;
  if (access == File::kAccessWrite) flags = O_WRONLY;
  if (access == File::kAccessReadWrite) flags = O_RDWR;
  switch (mode) {
    case File::kModeCreateNew:
      return flags | O_CREAT | O_EXCL;
    case File::kModeCreate:
      return flags | O_CREAT | O_TRUNC;
    case File::kModeOpen:
      return flags;
    case File::kModeOpenOrCreate:
    case File::kModeAppend:
      return flags | O_CREAT;
    case File::kModeTruncate:
      return flags | O_TRUNC;
    // An unknown mode opens read-only whatever access was asked for, and neither creates nor
    // truncates.
    default:
      return O_RDONLY;
  }
}

int OpenRetrying(const char* path, int flags, mode_t permissions) {
  int fd;
  do {
    fd = open(path, flags, permissions);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseDescriptor(int fd) {
  // A close interrupted by a signal has still released the descriptor on Linux: never repeat it.
  close(fd);
}

// Wraps a descriptor the process already has. The type is fixed to character without asking the
// system, so Seek, GetLength and SetLength refuse the handle even when the stream is redirected to
// a file. No sharing check ever looks at its share, device or inode.
FileHandle* MakeStandardHandle(int fd, int32_t access) {
  FileHandle* handle = new FileHandle();
  handle->fd = fd;
  handle->type = File::kFileTypeCharacter;
  handle->options = 0;
  handle->share = static_cast<int32_t>(0xFFFFFFFF);
  handle->access = access;
  handle->device = 0;
  handle->inode = 0;
  handle->previous = nullptr;
  handle->next = nullptr;
  return handle;
}

bool IsStandardHandle(const FileHandle* handle) {
  return handle == File::StandardInput() || handle == File::StandardOutput() || handle == File::StandardError();
}

// write may accept fewer bytes than asked: if it takes 5000 of 8192, data moves on by 5000 and
// 3192 remain. On false, errno still holds the reason and part of the data may already be written.
bool WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// One second after the Unix epoch gives 116444736010000000.
int64_t ToFileTime(time_t seconds) { return static_cast<int64_t>(seconds) * kTicksPerSecond + kFileTimeOfUnixEpoch; }

bool StartsWithDot(const std::string& path) {
  const std::string name = utils::PathUtils::Basename(path);
  return !name.empty() && name[0] == '.';
}

}  // namespace

FileHandle* File::Open(const std::string& path, int32_t mode, int32_t access, int32_t share, int32_t options,
                       int32_t* error) {
  if (!CheckPathName(path, error)) return InvalidHandle();
  // These apply only when the open creates the file, and the process umask still clears bits: 0666
  // under a umask of 022 gives 0644.
  const mode_t permissions = (options & kOptionOwnerOnly) != 0 ? 0600 : 0666;
  const int flags = OpenFlags(mode, access);
  int fd = OpenRetrying(path.c_str(), flags, permissions);
  // A directory cannot be opened for writing, so the access flags are dropped and it is tried
  // again read-only.
  if (fd < 0 && errno == EISDIR) fd = OpenRetrying(path.c_str(), flags & ~(O_WRONLY | O_RDWR), permissions);
  if (fd < 0) {
    SetError(error, ErrorFromErrnoForPath(path, errno));
    return InvalidHandle();
  }
  struct stat status;
  // Identity is taken from the open descriptor, not the path, so it stays right if the path is
  // renamed or replaced meanwhile.
  if (fstat(fd, &status) != 0) {
    SetError(error, ErrorFromErrno(errno));
    CloseDescriptor(fd);
    return InvalidHandle();
  }

  FileHandle* handle = new FileHandle();
  handle->fd = fd;
  handle->type = TypeFromMode(status.st_mode);
  handle->path = path;
  handle->options = options;
  handle->share = share;
  handle->access = access;
  handle->device = static_cast<int32_t>(status.st_dev);
  handle->inode = static_cast<uint64_t>(status.st_ino);
  handle->next = nullptr;

  // The check and the insertion share one hold of the lock, so two racing opens cannot both pass.
  OpenHandleList& list = OpenHandles();
  {
    NativeMutexLock lock(list.mutex);
    if (!SharingCheck(status.st_dev, status.st_ino, share, access)) {
      delete handle;
      CloseDescriptor(fd);
      SetError(error, kErrorCodeSharingViolation);
      return InvalidHandle();
    }
    handle->previous = list.tail;
    if (list.tail != nullptr)
      list.tail->next = handle;
    else
      list.head = handle;
    list.tail = handle;
  }
  SetError(error, kErrorCodeSuccess);
  return handle;
}

bool File::Close(FileHandle* handle, int32_t* error) {
  if (!IsUsable(handle)) {
    SetError(error, kErrorCodeInvalidHandle);
    return false;
  }
  if (IsStandardHandle(handle)) {
    SetError(error, kErrorCodeSuccess);
    return true;
  }
  // The name goes while the descriptor is still open; the system keeps the data until the last
  // descriptor is closed. The result is ignored, so Close still succeeds if the entry is already
  // gone.
  if (handle->type == kFileTypeDisk && (handle->options & kOptionDeleteOnClose) != 0) unlink(handle->path.c_str());
  CloseDescriptor(handle->fd);
  {
    OpenHandleList& list = OpenHandles();
    NativeMutexLock lock(list.mutex);
    // A missing neighbour means the handle was at that end, so head or tail moves instead. Closing
    // the sole handle leaves both null.
    if (handle->previous != nullptr)
      handle->previous->next = handle->next;
    else
      list.head = handle->next;
    if (handle->next != nullptr)
      handle->next->previous = handle->previous;
    else
      list.tail = handle->previous;
  }
  delete handle;
  SetError(error, kErrorCodeSuccess);
  return true;
}

namespace {

// Read and write share their checks: a usable handle opened for the direction, then the system call
// repeated while a signal interrupts it.
template <class Transfer>
int32_t TransferBytes(FileHandle* handle, int32_t neededAccess, int32_t count, int32_t* error, Transfer transfer) {
  if (!IsUsable(handle)) {
    SetError(error, kErrorCodeInvalidHandle);
    return 0;
  }
  // Access is a bit mask: read-write (3) passes for either direction, while read (1) fails the
  // test for write (2).
  if ((handle->access & neededAccess) == 0) {
    SetError(error, kErrorCodeAccessDenied);
    return 0;
  }
  ssize_t n;
  do {
    // A negative count becomes 0, as the bare cast would turn it into a huge length.
    n = transfer(handle->fd, count < 0 ? 0 : static_cast<size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetError(error, ErrorFromErrno(errno));
    return 0;
  }
  SetError(error, kErrorCodeSuccess);
  // The count can be smaller than asked. A failure returns 0 too, so only the error code tells it
  // from the end of the file.
  return static_cast<int32_t>(n);
}

}  // namespace

int32_t File::Read(FileHandle* handle, void* buffer, int32_t count, int32_t* error) {
  return TransferBytes(handle, kAccessRead, count, error,
                       [buffer](int fd, size_t length) { return read(fd, buffer, length); });
}

int32_t File::Write(FileHandle* handle, const void* buffer, int32_t count, int32_t* error) {
  return TransferBytes(handle, kAccessWrite, count, error,
                       [buffer](int fd, size_t length) { return write(fd, buffer, length); });
}

int64_t File::Seek(FileHandle* handle, int64_t offset, int32_t origin, int32_t* error) {
  if (!IsUsable(handle) || handle->type != kFileTypeDisk) {
    SetError(error, kErrorCodeInvalidHandle);
    return 0;
  }
  if (origin < 0 || origin > 2) {
    SetError(error, kErrorCodeInvalidParameter);
    return -1;
  }
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const off_t position = lseek(handle->fd, static_cast<off_t>(offset), kWhence[origin]);
  if (position < 0) {
    SetError(error, ErrorFromErrno(errno));
    return -1;
  }
  SetError(error, kErrorCodeSuccess);
  return static_cast<int64_t>(position);
}

int64_t File::GetLength(FileHandle* handle, int32_t* error) {
  if (!IsUsable(handle) || handle->type != kFileTypeDisk) {
    SetError(error, kErrorCodeInvalidHandle);
    return 0;
  }
  struct stat status;
  if (fstat(handle->fd, &status) != 0) {
    SetError(error, ErrorFromErrno(errno));
    return 0;
  }
  SetError(error, kErrorCodeSuccess);
  return static_cast<int64_t>(status.st_size);
}

bool File::SetLength(FileHandle* handle, int64_t length, int32_t* error) {
  if (!IsUsable(handle) || handle->type != kFileTypeDisk) {
    SetError(error, kErrorCodeInvalidHandle);
    return false;
  }
  const off_t remembered = lseek(handle->fd, 0, SEEK_CUR);
  // Seeking to the new length first makes the system reject an invalid one, such as a negative,
  // before the file is changed.
  if (remembered < 0 || lseek(handle->fd, static_cast<off_t>(length), SEEK_SET) < 0) {
    SetError(error, ErrorFromErrno(errno));
    return false;
  }
  int result;
  do {
    result = ftruncate(handle->fd, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // The seek that restores the position may overwrite errno, so the reason is saved first.
    const int failure = errno;
    lseek(handle->fd, remembered, SEEK_SET);
    SetError(error, ErrorFromErrno(failure));
    return false;
  }
  // The old position returns even if it now lies past the end: at 100 in a file cut to 10 it stays
  // 100, and a later write there leaves a gap that reads as zeros.
  if (lseek(handle->fd, remembered, SEEK_SET) < 0) {
    SetError(error, ErrorFromErrno(errno));
    return false;
  }
  SetError(error, kErrorCodeSuccess);
  return true;
}

int32_t File::GetFileType(FileHandle* handle) { return IsUsable(handle) ? handle->type : 0; }

FileHandle* File::StandardInput() {
  static FileHandle* const handle = MakeStandardHandle(0, kAccessRead);
  return handle;
}

FileHandle* File::StandardOutput() {
  static FileHandle* const handle = MakeStandardHandle(1, kAccessReadWrite);
  return handle;
}

FileHandle* File::StandardError() {
  static FileHandle* const handle = MakeStandardHandle(2, kAccessReadWrite);
  return handle;
}

bool File::CheckPathName(const std::string& path, int32_t* error) {
  if (path.find('\0') == std::string::npos) return true;
  SetError(error, kErrorCodeInvalidName);
  return false;
}

uint32_t File::GetFileAttributes(const std::string& path, int32_t* error) {
  if (!CheckPathName(path, error)) return kFileAttributesInvalid;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    // A link whose target is gone still exists as an entry: describe the link itself.
    if (errno != ENOENT || lstat(path.c_str(), &status) != 0) {
      SetError(error, ErrorFromErrnoForPath(path, errno));
      return kFileAttributesInvalid;
    }
  }
  struct stat linkStatus;
  const bool isLink = lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);

  // A write bit for owner, group or others is enough; this does not tell whether the current
  // process may write.
  const bool writable = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  const bool dotName = StartsWithDot(path);
  uint32_t attributes;
  if (S_ISDIR(status.st_mode)) {
    attributes = kFileAttributeDirectory;
    if (dotName) attributes |= kFileAttributeHidden;
    if (!writable) attributes |= kFileAttributeReadOnly;
  } else if (writable) {
    attributes = dotName ? kFileAttributeHidden : kFileAttributeNormal;
  } else {
    // Normal is used only when neither hidden nor read-only applies: a writable "notes" gives
    // 0x80, a writable ".notes" 0x2 and a read-only ".notes" 0x3.
    attributes = dotName ? (kFileAttributeHidden | kFileAttributeReadOnly) : kFileAttributeReadOnly;
  }
  if (isLink) attributes |= kFileAttributeReparsePoint;
  SetError(error, kErrorCodeSuccess);
  return attributes;
}

bool File::GetFileStat(const std::string& path, FileStat* result, int32_t* error) {
  const uint32_t attributes = GetFileAttributes(path, error);
  if (attributes == kFileAttributesInvalid) return false;
  struct stat status;
  if (stat(path.c_str(), &status) != 0 && lstat(path.c_str(), &status) != 0) {
    SetError(error, ErrorFromErrnoForPath(path, errno));
    return false;
  }
  result->name = utils::PathUtils::Basename(path);
  result->attributes = attributes;
  result->length = S_ISDIR(status.st_mode) ? 0 : static_cast<int64_t>(status.st_size);
  // The POSIX status has no creation time, so the earlier of last write and last status change
  // serves: written at 1000 and changed at 1500 gives 1000.
  result->creationTime = ToFileTime(std::min(status.st_mtime, status.st_ctime));
  result->lastAccessTime = ToFileTime(status.st_atime);
  result->lastWriteTime = ToFileTime(status.st_mtime);
  SetError(error, kErrorCodeSuccess);
  return true;
}

bool File::CopyFile(const std::string& source, const std::string& destination, bool overwrite, int32_t* error) {
  if (!CheckPathName(source, error) || !CheckPathName(destination, error)) return false;
  const int in = OpenRetrying(source.c_str(), O_RDONLY, 0);
  if (in < 0) {
    SetError(error, ErrorFromErrnoForPath(source, errno));
    return false;
  }
  struct stat sourceStatus;
  if (fstat(in, &sourceStatus) != 0) {
    SetError(error, ErrorFromErrno(errno));
    CloseDescriptor(in);
    return false;
  }
  struct stat destinationStatus;
  // Comparing device and inode catches a hard or symbolic link to the source as well as the same
  // path.
  if (stat(destination.c_str(), &destinationStatus) == 0 && destinationStatus.st_dev == sourceStatus.st_dev &&
      destinationStatus.st_ino == sourceStatus.st_ino) {
    SetError(error, kErrorCodeSharingViolation);
    CloseDescriptor(in);
    return false;
  }

  // Keeps the permission, set-id and sticky bits and drops the file type. An existing destination
  // keeps its own mode.
  const mode_t permissions = sourceStatus.st_mode & 07777;
  SetError(error, kErrorCodeSuccess);
  int out;
  if (overwrite) {
    // Opening without O_CREAT first shows whether the destination existed. If it did, a successful
    // copy returns true yet leaves the already-exists code in error, so success must be judged by
    // the result.
    out = OpenRetrying(destination.c_str(), O_WRONLY | O_TRUNC, permissions);
    if (out >= 0)
      SetError(error, kErrorCodeAlreadyExists);
    else
      out = OpenRetrying(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC, permissions);
  } else {
    out = OpenRetrying(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL, permissions);
  }
  if (out < 0) {
    SetError(error, ErrorFromErrno(errno));
    CloseDescriptor(in);
    return false;
  }

  // The file size held within 8192 and 65536: 100 bytes get 8192, 20000 get 20000 and 1000000 get
  // 65536. The loop ends when read returns 0, so a file that reports size 0 but has content is
  // still copied.
  const size_t bufferSize =
      static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(sourceStatus.st_size), 8192, 65536));
  std::vector<char> buffer(bufferSize);
  bool ok = true;
  for (;;) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, ErrorFromErrno(errno));
      ok = false;
      break;
    }
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
      SetError(error, ErrorFromErrno(errno));
      ok = false;
      break;
    }
  }
  CloseDescriptor(in);
  CloseDescriptor(out);
  return ok;
}

bool File::MoveFile(const std::string& source, const std::string& destination, int32_t* error) {
  if (!CheckPathName(source, error) || !CheckPathName(destination, error)) return false;
  struct stat sourceStatus;
  if (stat(source.c_str(), &sourceStatus) != 0) {
    SetError(error, ErrorFromErrnoForPath(source, errno));
    return false;
  }
  struct stat destinationStatus;
  // rename would silently replace an existing file, so that is refused here. A destination that is
  // the source itself passes, which permits changing only the letter case where the file system
  // ignores case.
  if (stat(destination.c_str(), &destinationStatus) == 0 &&
      (destinationStatus.st_dev != sourceStatus.st_dev || destinationStatus.st_ino != sourceStatus.st_ino)) {
    SetError(error, kErrorCodeAlreadyExists);
    return false;
  }
  // No share and write access: refused by any handle of this process that holds the source.
  if (!SharingCheck(sourceStatus.st_dev, sourceStatus.st_ino, kShareNone, kAccessWrite)) {
    SetError(error, kErrorCodeSharingViolation);
    return false;
  }
  if (rename(source.c_str(), destination.c_str()) == 0) {
    SetError(error, kErrorCodeSuccess);
    return true;
  }
  if (errno == EEXIST) {
    SetError(error, kErrorCodeAlreadyExists);
    return false;
  }
  // rename cannot cross file systems, so a file is copied, and its source is deleted only once the
  // copy has succeeded.
  if (errno == EXDEV) {
    if (S_ISDIR(sourceStatus.st_mode)) {
      SetError(error, kErrorCodeNotSameDevice);
      return false;
    }
    if (!CopyFile(source, destination, true, error)) return false;
    return DeleteFile(source, error);
  }
  SetError(error, ErrorFromErrnoForPath(source, errno));
  return false;
}

bool File::DeleteFile(const std::string& path, int32_t* error) {
  const uint32_t attributes = GetFileAttributes(path, error);
  if (attributes == kFileAttributesInvalid) return false;
  // unlink goes by the permissions of the directory, not of the file, so the Windows rule that
  // read-only files cannot be deleted has to be enforced here.
  if ((attributes & kFileAttributeReadOnly) != 0) {
    SetError(error, kErrorCodeAccessDenied);
    return false;
  }
  if (unlink(path.c_str()) != 0) {
    SetError(error, ErrorFromErrnoForPath(path, errno));
    return false;
  }
  SetError(error, kErrorCodeSuccess);
  return true;
}

}  // namespace os
}  // namespace travik
