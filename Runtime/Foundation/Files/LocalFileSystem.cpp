/*
 * Carries out file operations on the device's own disk through POSIX calls and the C library. Open
 * stores a heap-allocated LocalStream in the entry; reads, writes and seeks take it back out
 * through HandleOf and fail without it, and Close frees it. The record works in one of two ways,
 * told apart by whether its stream is null: a bare descriptor with a hand-kept position, or a C
 * stream that keeps its own. Size, IsDirectory, Delete and similar calls go by the entry's path
 * and need no open file. The current directory is process-wide state behind a mutex, and
 * ToAbsolutePath joins relative paths to it.
 */
#include "Runtime/Foundation/Files/LocalFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

// The open file of an entry. Files opened for reading only are read with pread at a position kept here,
// through a small read-ahead buffer: that spares an open the C stream's allocation, its global list and
// the system call it makes to size its buffer, which together cost a small file's open, read and close
// a fifth of its time. Every mode that writes is a C stream, given this buffer so that it too never asks
// for the file's block size. The object comes from the C library's heap like the stream it may hold.
struct LocalStream {
  // Also the threshold in ReadReadOnly: a request for 4096 bytes bypasses the buffer, one for 4095
  // fills it.
  static constexpr size_t kBufferSize = 4096;
  FILE* stream;     // the modes that write; null when read-only
  int descriptor;   // read-only
  // Advanced by hand, because pread leaves the descriptor's own offset alone. With a C stream the
  // position lives in the stream instead.
  uint64_t position;
  uint64_t bufferStart;  // file position of buffer[0]
  // Zero makes the window empty, so a fresh record matches no position and the first small read
  // has to fill it.
  size_t bufferLength;   // valid bytes in the buffer
  // Holds the read-ahead of a descriptor, or is lent to the C stream through setvbuf; in the
  // second case it must outlive the stream.
  alignas(16) char buffer[kBufferSize];

  // flock needs a descriptor, whichever way the file was opened.
  int Descriptor() const { return stream != nullptr ? fileno(stream) : descriptor; }
};

LocalStream* HandleOf(const FileEntry& entry) { return static_cast<LocalStream*>(entry.GetFileHandle()); }

// Null for a closed entry and for a read-only one alike. FlushPendingOutput accepts null, so its
// callers need not tell the two apart.
FILE* StreamOf(const FileEntry& entry) {
  const LocalStream* open = HandleOf(entry);
  return open != nullptr ? open->stream : nullptr;
}

// malloc runs no initialisers, so a new field must be set here too. The buffer's contents stay
// undefined, which is harmless because bufferLength says how much of it counts.
LocalStream* NewLocalStream() {
  LocalStream* open = static_cast<LocalStream*>(std::malloc(sizeof(LocalStream)));
  if (open == nullptr) {
    // Open learns the reason for a null result from errno.
    errno = ENOMEM;
    return nullptr;
  }
  open->stream = nullptr;
  open->descriptor = -1;
  open->position = open->bufferStart = 0;
  open->bufferLength = 0;
  return open;
}

// The descriptor comes first, so a missing file costs no allocation. O_CLOEXEC keeps it out of
// programs started with exec.
LocalStream* OpenReadOnly(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  LocalStream* open = NewLocalStream();
  if (open == nullptr) {
    close(descriptor);
    // Set again, because close may have changed it.
    errno = ENOMEM;
    return nullptr;
  }
  open->descriptor = descriptor;
  return open;
}

// "e": a lock taken through the stream must not live on in a child process that inherited it.
LocalStream* OpenStream(const char* path, const char* mode) {
  FILE* stream = std::fopen(path, mode);
  if (stream == nullptr) return nullptr;
  LocalStream* open = NewLocalStream();
  if (open == nullptr) {
    std::fclose(stream);
    errno = ENOMEM;
    return nullptr;
  }
  open->stream = stream;
  // Must come before the first operation on the stream; the C library does not allow the buffer to
  // be swapped later.
  setvbuf(stream, open->buffer, _IOFBF, LocalStream::kBufferSize);
  return open;
}

// The close's errno survives the free.
bool CloseStream(LocalStream* open) {
  // fclose writes out what is still in open->buffer, so the record can be freed only after it. A
  // full disk may first show up here.
  const bool closed = open->stream != nullptr ? std::fclose(open->stream) == 0 : close(open->descriptor) == 0;
  const int error = errno;
  std::free(open);
  errno = error;
  return closed;
}

// Reads of a read-only file as the C library would read them: up to size bytes at the position, fewer
// only at the end of the file or on an error (errno set, false).
bool ReadReadOnly(LocalStream& open, uint64_t position, uint64_t size, void* destination, uint64_t& bytesRead) {
  char* out = static_cast<char*>(destination);
  bytesRead = 0;
  // Each round either copies from the window or calls pread. Take a window over bytes 0 to 4095 of
  // a 10000-byte file and a read of 200 bytes at 4000: the first round copies 96 bytes, the second
  // refills the window from 4096, the third copies the other 104.
  while (bytesRead < size) {
    const uint64_t at = position + bytesRead;
    if (at >= open.bufferStart && at < open.bufferStart + open.bufferLength) {
      const uint64_t offset = at - open.bufferStart;
      const uint64_t chunk = std::min<uint64_t>(size - bytesRead, open.bufferLength - offset);
      std::memcpy(out + bytesRead, open.buffer + offset, static_cast<size_t>(chunk));
      bytesRead += chunk;
      continue;
    }
    const uint64_t wanted = size - bytesRead;
    // Large requests go straight into the caller's memory; small ones fill the read-ahead.
    const bool direct = wanted >= LocalStream::kBufferSize;
    // One call asks for at most 1 GiB; the loop fetches what remains of a larger request.
    const size_t request = direct ? static_cast<size_t>(std::min<uint64_t>(wanted, 1u << 30)) : LocalStream::kBufferSize;
    const ssize_t n = pread(open.descriptor, direct ? out + bytesRead : open.buffer, request, static_cast<off_t>(at));
    // A signal arrived before any data did. bytesRead is unchanged, so the same range is asked for
    // again.
    if (n < 0 && errno == EINTR) continue;
    // bytesRead keeps what earlier rounds delivered, and the callers advance the position by that
    // much.
    if (n < 0) return false;
    // The end of the file is no error: the result is true with fewer bytes than asked for,
    // possibly none.
    if (n == 0) break;
    if (direct) {
      bytesRead += static_cast<uint64_t>(n);
    } else {
      // Nothing is counted yet; the next round finds the position inside the new window and copies
      // from there.
      open.bufferStart = at;
      open.bufferLength = static_cast<size_t>(n);
    }
  }
  return true;
}

// Written bytes still in the buffer count for the file's length. A stream with nothing to write is left
// alone: flushing it would drop its read-ahead and cost a seek.
void FlushPendingOutput(FILE* stream) {
  if (stream != nullptr && __fpending(stream) > 0) std::fflush(stream);
}

// The code of the stream's last operation (its error indicator is cleared before each): errno when the
// indicator is set, else none.
FileSystemError StreamError(FILE* stream) {
  return std::ferror(stream) ? FileSystemErrorFromErrno(errno) : kFileErrorNone;
}

// A function-local static is built on first use, thread-safely, so the lock and the string below
// also work when called during the static initialisation of another source file.
std::mutex& CurrentDirectoryLock() {
  static std::mutex lock;
  return lock;
}

// Empty until a directory is set. Use the reference only while CurrentDirectoryLock is held.
std::string& CurrentDirectory() {
  static std::string directory;
  return directory;
}

constexpr size_t kCopyBufferSize = 65536;

}  // namespace

// Other codes, such as ENOSPC or EINVAL, become kFileErrorOther. EXDEV, which rename gives for a
// move between two file systems, has its own result so that a caller of Move can recognise that
// case.
FileSystemError FileSystemErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return kFileErrorNone;
    case EPERM:
    case EACCES:
      return kFileErrorAccessDenied;
    case ENOENT:
      return kFileErrorNotFound;
    case EXDEV:
      return kFileErrorCrossDevice;
    default:
      return kFileErrorOther;
  }
}

// The result is built while the lock is held, because another thread may replace the string as
// soon as it is released.
EngineString GetCurrentDirectoryBuffer() {
  std::lock_guard<std::mutex> lock(CurrentDirectoryLock());
  return EngineString(std::string_view(CurrentDirectory()));
}

// Reading the old value and storing the new one happen under one lock, so no other change slips in
// between and a caller can restore the old directory with a second call. Null counts as empty. A
// refused path also answers the directory in force, so the result does not reveal the refusal.
EngineString ExchangeCurrentDirectoryBuffer(const char* path) {
  const char* text = path != nullptr ? path : "";
  std::lock_guard<std::mutex> lock(CurrentDirectoryLock());
  EngineString previous{std::string_view(CurrentDirectory())};
  // A cut directory would resolve relative paths into another folder.
  if (std::strlen(text) > kMaxFilePathLength) {
    ORVEX_LOG_ERROR("The current directory is longer than 1039 characters; it was left unchanged.");
    return previous;
  }
  CurrentDirectory() = text;
  return previous;
}

void SetCurrentDirectory(const char* path) { ExchangeCurrentDirectoryBuffer(path); }

void ResetCurrentDirectory() { ExchangeCurrentDirectoryBuffer(""); }

// The entry gets its handle, binding and error on failure too; the null handle then makes later
// reads and writes return false.
bool LocalFileSystemPosix::Open(FileEntry& entry, uint32_t mode, uint32_t) {
  LocalStream* stream = nullptr;
  switch (mode) {
    case kFileOpenRead:
      stream = OpenReadOnly(entry.Path());
      break;
    case kFileOpenWrite:
      stream = OpenStream(entry.Path(), "wbe");
      break;
    case kFileOpenReadWrite:
      // "r+" keeps the contents but needs an existing file; "w+" creates a missing one.
      stream = OpenStream(entry.Path(), "r+be");
      if (stream == nullptr) stream = OpenStream(entry.Path(), "w+be");
      break;
    case kFileOpenAppend:
      stream = OpenStream(entry.Path(), "abe");
      // Appended data lands at the end regardless. The seek gives GetPosition a defined starting
      // value, which C leaves to the library for append mode.
      if (stream != nullptr) std::fseek(stream->stream, 0, SEEK_END);
      break;
    default:
      // No system call ran in this case, so errno would hold an unrelated value.
      errno = EINVAL;
      break;
  }
  // Saved before the calls on the entry, which might change errno.
  const int error = stream != nullptr ? 0 : errno;
  entry.SetFileHandle(stream);
  entry.Bind(this, this);
  entry.SetError(FileSystemErrorFromErrno(error));
  return stream != nullptr;
}

// Leaves the position behind the bytes it read, so a following Read continues there. Reaching the
// end is a success here, unlike in Read: on a 10-byte file, 4 bytes asked for at 8 give 2 and
// true, and the next Read gives 0 and false with no error set.
bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t& bytesRead) {
  LocalStream* open = HandleOf(entry);
  if (open == nullptr) return false;
  bytesRead = 0;
  if (open->stream == nullptr) {
    const bool ok = ReadReadOnly(*open, position, size, buffer, bytesRead);
    open->position = position + bytesRead;
    entry.SetError(ok ? kFileErrorNone : FileSystemErrorFromErrno(errno));
    return ok;
  }
  FILE* stream = open->stream;
  if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  // An error mark left by an earlier operation would otherwise be reported as this one's.
  std::clearerr(stream);
  bytesRead = std::fread(buffer, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone;
}

// False means either the end of the file or a failure; the entry's error tells them apart, being
// kFileErrorNone at the end. A loop can therefore run until the first false and then look at the
// error.
bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) {
  LocalStream* open = HandleOf(entry);
  if (open == nullptr) return false;
  if (open->stream == nullptr) {
    const bool ok = ReadReadOnly(*open, open->position, size, buffer, bytesRead);
    open->position += bytesRead;
    entry.SetError(ok ? kFileErrorNone : FileSystemErrorFromErrno(errno));
    return ok && bytesRead > 0;
  }
  FILE* stream = open->stream;
  std::clearerr(stream);
  bytesRead = std::fread(buffer, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone && bytesRead > 0;
}

// Seeks, then leaves the transfer to Write, which also turns away a read-only file. In append mode
// the system puts the data at the end whatever position was asked for.
bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t& bytesWritten) {
  LocalStream* open = HandleOf(entry);
  if (open == nullptr) return false;
  bytesWritten = 0;
  if (open->stream == nullptr) {
    open->position = position;
    return Write(entry, size, data, bytesWritten);
  }
  FILE* stream = open->stream;
  if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  return Write(entry, size, data, bytesWritten);
}

// Success means that the stream took the bytes, not that they are in the file: up to a buffer of
// them may wait there. A write error can thus surface in a later call, and the result of Close
// matters.
bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) {
  LocalStream* open = HandleOf(entry);
  if (open == nullptr) return false;
  if (open->stream == nullptr) {
    // Opened for reading only.
    bytesWritten = 0;
    // No system call failed, so the code is supplied by hand; it becomes kFileErrorOther.
    entry.SetError(FileSystemErrorFromErrno(EBADF));
    return false;
  }
  FILE* stream = open->stream;
  std::clearerr(stream);
  bytesWritten = std::fwrite(data, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone;
}

// The handle is cleared before the file is closed, and the record is freed even when closing
// fails. A second Close therefore finds null and answers true.
bool LocalFileSystemPosix::Close(FileEntry& entry) {
  LocalStream* stream = static_cast<LocalStream*>(entry.GetFileHandle());
  if (stream == nullptr) return true;
  entry.SetError(kFileErrorNone);
  entry.SetFileHandle(nullptr);
  if (!CloseStream(stream)) entry.SetError(FileSystemErrorFromErrno(errno));
  return entry.GetError() == kFileErrorNone;
}

// For a read-only file this moves just the number and keeps the read-ahead, so a seek within the
// window costs no new read. Going past the end is allowed; the next read then delivers nothing. An
// origin that is neither current nor end counts as the start. Failure shows in the result alone,
// not in the entry's error.
bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, uint32_t origin) {
  LocalStream* open = HandleOf(entry);
  if (open == nullptr) return false;
  if (open->stream == nullptr) {
    int64_t base = 0;
    if (origin == kFileSeekCurrent) {
      base = static_cast<int64_t>(open->position);
    } else if (origin == kFileSeekEnd) {
      struct stat info;
      if (fstat(open->descriptor, &info) != 0) return false;
      base = static_cast<int64_t>(info.st_size);
    }
    // The base is not negative, so only a negative offset can lead before the start. From position
    // 100, an offset of -50 gives 50, while -150 is refused and the position stays 100.
    if (offset < 0 && base + offset < 0) return false;
    open->position = static_cast<uint64_t>(base + offset);
    return true;
  }
  FILE* stream = open->stream;
  const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

// For a stream the answer includes bytes that are still buffered. Zero also stands for a closed
// entry or a failed query.
uint64_t LocalFileSystemPosix::GetPosition(const FileEntry& entry) {
  const LocalStream* open = HandleOf(entry);
  if (open == nullptr) return 0;
  if (open->stream == nullptr) return open->position;
  FILE* stream = open->stream;
  const off_t position = ftello(stream);
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

// Works by path, so the entry may be closed. A size beyond the present end extends the file with
// zero bytes; the position of an open file does not move.
bool LocalFileSystemPosix::SetFileLength(FileEntry& entry, uint64_t size) {
  // Buffered bytes would land after the cut otherwise.
  FlushPendingOutput(StreamOf(entry));
  return truncate(entry.Path(), static_cast<off_t>(size)) == 0;
}

// Without the flush, 100 bytes just written to a new file could still be in the buffer and the
// answer would be 0. Zero also stands for a path that cannot be examined.
uint64_t LocalFileSystemPosix::Size(const FileEntry& entry) {
  FlushPendingOutput(StreamOf(entry));
  struct stat info;
  if (stat(entry.Path(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

// A leading '~' is replaced by the home folder: with "/home/u", "~/a" becomes "/home/u/a". Other
// relative paths use the current directory as it is at the moment of the call, so an earlier
// result does not follow a later change.
EngineString LocalFileSystemPosix::ToAbsolutePath(const char* path) const {
  if (path == nullptr) return EngineString();
  if (IsAbsolutePath(path)) return EngineString(path);
  if (path[0] == '~') {
    EngineString absolute = GetHomeFolder();
    absolute += std::string_view(path + 1);
    return absolute;
  }
  return JoinPath(GetCurrentDirectoryBuffer().view(), path);
}

// Threads that arrive during the first call wait for it to finish. Whatever it finds is kept for
// the handler's lifetime, an empty result included.
EngineString LocalFileSystemPosix::GetHomeFolder() const {
  std::call_once(m_HomeOnce, [this] {
    EngineString home = GetHostHomeFolder();
    if (home.empty()) {
      if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
    }
    m_HomeFolder = home;
  });
  return m_HomeFolder;
}

void LocalFileSystemPosix::AttachEntry(FileEntry& entry) { entry.Bind(this, this); }

// Backslashes count as slashes and trailing ones are dropped first: "a\b/" gives "a". "/a" gives
// an empty parent and true. A name without a slash, or "/" itself, gives false and leaves parent
// untouched.
bool LocalFileSystemPosix::GetParentPath(const char* path, EngineString& parent) const {
  std::string text(path != nullptr ? path : "");
  for (char& c : text)
    if (c == '\\') c = '/';
  while (!text.empty() && text.back() == '/') text.pop_back();
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  parent = EngineString(std::string_view(text).substr(0, slash));
  return true;
}

// Points into the caller's string and lives no longer than it; path must not be null. A backslash
// separates only when there is no slash at all, so "a/b\c" gives "b\c". A trailing separator gives
// an empty name.
const char* LocalFileSystemPosix::GetLastPathComponent(const char* path) const {
  if (const char* slash = std::strrchr(path, '/')) return slash + 1;
  if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
  return path;
}

// stat follows links, so a link to a folder is a folder here and a link for IsSymlink, which uses
// lstat. Delete relies on both answers.
bool LocalFileSystemPosix::IsDirectory(const FileEntry& entry) {
  struct stat info;
  return stat(entry.Path(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymlink(const FileEntry& entry) {
  struct stat info;
  return lstat(entry.Path(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Whole seconds; the fraction is dropped. A path that cannot be examined gives a default DateTime.
DateTime LocalFileSystemPosix::GetModificationTime(const FileEntry& entry) {
  struct stat info;
  if (stat(entry.Path(), &info) != 0) return DateTime();
  return DateTimeFromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
}

// A folder counts as locked as soon as one file found in it is. A file is tested by trying to lock
// it, and a missing path is not locked.
bool LocalFileSystemPosix::IsLocked(const FileEntry& entry) {
  if (DirectoryExists(entry.Path())) {
    std::set<EngineString> contents;
    GetFolderContents(entry.Path(), 0, contents);
    for (const EngineString& path : contents)
      if (IsFileLocked(path.c_str())) return true;
    return false;
  }
  if (!FileExists(entry.Path())) return false;
  // The probe gets an open file of its own. flock locks belong to the open file, so this also
  // detects a lock that the same process holds through another open.
  FileEntry probe;
  probe.CopyFrom(entry);
  // A file that cannot even be read is as good as locked to the caller.
  if (!Open(probe, kFileOpenRead, 0)) return true;
  const int descriptor = HandleOf(probe)->Descriptor();
  // An exclusive request is refused by shared and exclusive locks alike, and LOCK_NB makes it
  // return at once instead of waiting.
  const bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
  flock(descriptor, LOCK_UN | LOCK_NB);
  Close(probe);
  return refused;
}

// Leaves an empty file: one that already exists loses its contents.
bool LocalFileSystemPosix::CreateAsFile(const FileEntry& entry) {
  FILE* stream = std::fopen(entry.Path(), "w");
  if (stream == nullptr) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  std::fclose(stream);
  return true;
}

// The process's umask may take bits away from 0755. Parent folders are not created, and a path
// that already exists is a failure.
bool LocalFileSystemPosix::CreateAsDirectory(const FileEntry& entry) {
  if (mkdir(entry.Path(), 0755) == 0) return true;
  entry.SetError(FileSystemErrorFromErrno(errno));
  return false;
}

// Contents go before their folder, because rmdir accepts only an empty one; without recursive, a
// filled folder fails. A link to a folder is removed as a link and its target's contents stay. A
// child that cannot be deleted is not reported by itself but makes the rmdir of its parent fail.
bool LocalFileSystemPosix::Delete(const FileEntry& entry, bool recursive) {
  if (IsDirectory(entry)) {
    const bool link = IsSymlink(entry);
    if (recursive && !link) {
      dynamic_array<FileEnumerationItem> items(kMemTempAlloc);
      // A listing that fails (a child path too long to name) leaves the folder non-empty, so rmdir
      // reports the failure below.
      Enumerate(entry, items, false, nullptr, 0);
      // The listing covers one level; each child's own Delete handles the levels below it.
      for (const FileEnumerationItem& item : items) {
        const FileEntry child(item.path);
        child.Delete(true);
      }
    }
    if (!link) {
      if (rmdir(entry.Path()) == 0) return true;
      entry.SetError(FileSystemErrorFromErrno(errno));
      return false;
    }
  }
  if (unlink(entry.Path()) == 0) return true;
  entry.SetError(FileSystemErrorFromErrno(errno));
  return false;
}

// Follows a single step and hands over the text stored in the link, which may be relative to the
// link's folder. A path that is no link resolves to itself.
bool LocalFileSystemPosix::ResolveSymlink(const FileEntry& entry, FileEntry& target) {
  if (!IsSymlink(entry)) {
    target.Set(entry.Path());
    return true;
  }
  char buffer[1024];
  const ssize_t length = readlink(entry.Path(), buffer, sizeof(buffer));
  // readlink cuts silently and adds no terminator. A result that fills all 1024 bytes may be cut
  // and is refused, so 1023 is the longest accepted, with room for the zero.
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) return false;
  buffer[length] = '\0';
  target.Set(buffer);
  return true;
}

// Other modes go to flock as they are, so their values must be its operation bits. A closed entry
// is opened for the purpose, and releasing the lock closes the file. A lock held elsewhere gives
// false at once.
bool LocalFileSystemPosix::Lock(FileEntry& entry, uint32_t mode) {
  if (mode == kFileLockRelease) {
    const LocalStream* open = HandleOf(entry);
    if (open == nullptr || flock(open->Descriptor(), LOCK_UN) != 0) return false;
    return Close(entry);
  }
  if (HandleOf(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 1)) return false;
  if (flock(HandleOf(entry)->Descriptor(), static_cast<int>(mode) | LOCK_NB) == 0) return true;
  // Also closes a file that the caller had opened before asking for the lock.
  Close(entry);
  return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to) {
  FileAccessor source;
  FileAccessor destination;
  // The source goes first: if it cannot be opened, the destination is not opened for writing and
  // so not emptied.
  if (!source.Open(from, kFileOpenRead, 0) || !destination.Open(to, kFileOpenWrite, 0)) return false;
  const uint64_t size = Size(from);
  // Opening the destination has already left an empty file, which is the whole copy.
  if (size == 0) return true;
  // A small file gets a buffer of its own size. One of 150000 bytes takes, with full reads, three
  // rounds of 65536, 65536 and 18928 bytes.
  const size_t bufferSize = size < kCopyBufferSize ? static_cast<size_t>(size) : kCopyBufferSize;
  void* buffer = AllocateWithLabel(bufferSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
  bool ok = true;
  for (uint64_t written = 0; ok && written < size;) {
    uint64_t bytesRead = 0, bytesWritten = 0;
    // A read that delivers nothing before the expected end (the file shrank) ends the copy.
    ok = source.Read(bufferSize, buffer, bytesRead) && bytesRead > 0 &&
         destination.Write(bytesRead, buffer, bytesWritten) && bytesWritten == bytesRead;
    written += bytesWritten;
  }
  FreeWithLabel(buffer, kMemTempAlloc);
  // The last bytes may leave the stream's buffer only on closing, so the copy has succeeded only
  // if Close does.
  return ok && destination.Close();
}

// Both paths are made absolute first, because the system would resolve relative ones against its
// own working directory, not the one kept here, and does not know '~'. An existing destination
// file is replaced. The error goes to from alone.
bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to) {
  const EngineString source = ToAbsolutePath(from.Path());
  const EngineString destination = ToAbsolutePath(to.Path());
  const int error = rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
  from.SetError(FileSystemErrorFromErrno(error));
  return error == 0;
}

// Appends to items without clearing them, a folder ahead of its contents. A folder that the filter
// rejects is not entered. On failure the items listed so far remain, so the result has to be
// checked before the list is taken as complete.
bool LocalFileSystemPosix::Enumerate(const FileEntry& folder, dynamic_array<FileEnumerationItem>& items,
                                     bool recursive, void* context, uint32_t filter) {
  DIR* directory = opendir(folder.Path());
  if (directory == nullptr) {
    folder.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  std::string prefix(folder.Path());
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  bool ok = true;
  while (const dirent* child = readdir(directory)) {
    const char* name = child->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A cut item path would name another file, which a deletion through the listing would then hit.
    if (prefix.size() + std::strlen(name) > kMaxFilePathLength) {
      folder.SetError(kFileErrorOther);
      ok = false;
      break;
    }
    FileEnumerationItem& item = items.emplace_back();
    // When stat fails below, these blank values are what the caller sees.
    item = FileEnumerationItem{};
    std::snprintf(item.path, sizeof(item.path), "%s%s", prefix.c_str(), name);
    struct stat info;
    // A dangling link has no target to examine; it is listed as a file without a time.
    if (stat(item.path, &info) == 0) {
      item.modificationTime = DateTimeFromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
      item.isDirectory = S_ISDIR(info.st_mode) ? 1 : 0;
      item.isSymlink = S_ISLNK(info.st_mode) ? 1 : 0;
    }
    item.isHidden = name[0] == '.' ? 1 : 0;
    const bool isDirectory = item.isDirectory != 0;
    // The filter needs to know whether the item is a folder, so the item is filled in first and
    // taken off the list again when rejected.
    if (IsRejectedByEnumerationFilter(name, isDirectory, item.isHidden != 0, filter)) {
      items.pop_back();
      continue;
    }
    if (recursive && isDirectory) {
      // The item may move when the list grows below.
      const FileEntry child(item.path);
      // Each level keeps its directory open while the one below is read, so the nesting depth
      // costs one descriptor per level. A failure below ends this level too, by way of closedir.
      if (!child.IsBound() || !Enumerate(child, items, true, context, filter)) {
        ok = false;
        break;
      }
    }
  }
  closedir(directory);
  return ok;
}

// access follows links, so a dangling link does not exist here although Enumerate lists it.
bool LocalFileSystemPosix::Exists(const FileEntry& entry) { return access(entry.Path(), F_OK) == 0; }

EngineString LocalFileSystemPosix::GetApplicationFolder() {
  // Nothing sets the application folder of the plain POSIX handler.
  return EngineString();
}

// The folders build on each other: contents on application, data on contents, managed on data. The
// first two are virtual, so overriding one moves those derived from it.
EngineString LocalFileSystemPosix::GetApplicationContentsFolder() {
  return ApplicationContentsFolder(GetApplicationFolder().view());
}

EngineString LocalFileSystemPosix::GetManagedFolder() { return ManagedFolderOfData(GetDataFolder().view()); }

EngineString LocalFileSystemPosix::GetDataFolder() { return DataFolderOfContents(GetApplicationContentsFolder().view()); }

// Asks for the folder to be created on every call and does not check the outcome. Without a user
// data folder the answer is empty.
EngineString LocalFileSystemPosix::GetCachesFolder() {
  const EngineString userData = GetUserDataFolder();
  if (userData.empty()) return EngineString();
  EngineString caches = JoinPath(userData.view(), "Caches");
  CreateDirectory(caches.c_str());
  return caches;
}

EngineString LocalFileSystemPosix::GetUserDataFolder() { return GetUserConfigFolder(); }

// The leading "::" selects the free function; without it the method would call itself without end.
EngineString LocalFileSystemPosix::GetUserConfigFolder() { return ::GetUserConfigFolder(); }

// Counts the blocks open to unprivileged processes: 1000 blocks of 4096 bytes give 4096000. Both
// factors are widened first so that the product is formed in 64 bits. On failure bytes keeps its
// old value.
bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes) const {
  struct statvfs info;
  if (statvfs(path, &info) != 0) {
    ConsolePrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
    return false;
  }
  bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
  return true;
}

EngineString LocalFileSystemiPhone::GetApplicationFolder() { return GetHostBundlePath(); }

EngineString LocalFileSystemiPhone::GetCachesFolder() { return GetHostCachesPath(); }

// The base answer is a constant true and can be dropped; the attribute call decides the result.
bool LocalFileSystemiPhone::SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values) {
  LocalFileSystemPosix::SetFileFlags(entry, mask, values);
  return ApplyNoBackupFlag(entry.Path(), mask, values);
}

// Setting the attribute twice succeeds, because flags of 0 allow both creating and replacing.
// Removing one that is not there fails and gives false.
bool SetHostExcludeFromBackup(const char* path, bool exclude) {
  if (exclude) {
    const char value = 1;
    return setxattr(path, kExcludeFromBackupAttribute, &value, 1, 0) == 0;
  }
  return removexattr(path, kExcludeFromBackupAttribute) == 0;
}

bool ApplyNoBackupFlag(const char* path, uint32_t mask, uint32_t values) {
  constexpr uint32_t kBits = kFileFlagExcludeFromBackup | kFileFlagDontBackup;
  if ((mask & kBits) == 0) return true;
  // The values are tested against both bits, not just those in the mask: mask 0x1 with values 0x8
  // sets the attribute. Mask 0x8 with values 0 removes it.
  if ((mask & kFileFlagDontBackup) != 0 || (values & kBits) != 0)
    return SetHostExcludeFromBackup(path, (values & kBits) != 0);
  return true;
}
