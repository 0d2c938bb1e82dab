#include "Runtime/Foundation/Files/LocalFileSystem.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
#include "Runtime/Foundation/Files/PlatformHost.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

FILE* StreamOf(const FileEntry& entry) { return static_cast<FILE*>(entry.GetFileHandle()); }

// The code of the stream's last operation: errno when its error indicator is set, else none.
FileSystemError StreamError(FILE* stream) {
  return std::ferror(stream) ? FileSystemErrorFromErrno(errno) : kFileErrorNone;
}

std::mutex& CurrentDirectoryLock() {
  static std::mutex lock;
  return lock;
}

std::string& CurrentDirectory() {
  static std::string directory;
  return directory;
}

constexpr size_t kCopyBufferSize = 65536;

}  // namespace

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

EngineString GetCurrentDirectoryBuffer() {
  std::lock_guard<std::mutex> lock(CurrentDirectoryLock());
  return EngineString(std::string_view(CurrentDirectory()));
}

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

bool LocalFileSystemPosix::Open(FileEntry& entry, uint32_t mode, uint32_t) {
  FILE* stream = nullptr;
  switch (mode) {
    case kFileOpenRead:
      stream = std::fopen(entry.Path(), "rb");
      break;
    case kFileOpenWrite:
      stream = std::fopen(entry.Path(), "wb");
      break;
    case kFileOpenReadWrite:
      stream = std::fopen(entry.Path(), "r+b");
      if (stream == nullptr) stream = std::fopen(entry.Path(), "w+b");
      break;
    case kFileOpenAppend:
      stream = std::fopen(entry.Path(), "ab");
      if (stream != nullptr) std::fseek(stream, 0, SEEK_END);
      break;
    default:
      errno = EINVAL;
      break;
  }
  const int error = stream != nullptr ? 0 : errno;
  entry.SetFileHandle(stream);
  entry.Bind(this, this);
  entry.SetError(FileSystemErrorFromErrno(error));
  return stream != nullptr;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t& bytesRead) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return false;
  bytesRead = 0;
  if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  bytesRead = std::fread(buffer, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone;
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return false;
  bytesRead = std::fread(buffer, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone && bytesRead > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t& bytesWritten) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return false;
  bytesWritten = 0;
  if (fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t& bytesWritten) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return false;
  bytesWritten = std::fwrite(data, 1, size, stream);
  entry.SetError(StreamError(stream));
  return entry.GetError() == kFileErrorNone;
}

bool LocalFileSystemPosix::Close(FileEntry& entry) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return true;
  entry.SetError(kFileErrorNone);
  entry.SetFileHandle(nullptr);
  if (std::fclose(stream) != 0) entry.SetError(FileSystemErrorFromErrno(errno));
  return entry.GetError() == kFileErrorNone;
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, uint32_t origin) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return false;
  const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

uint64_t LocalFileSystemPosix::GetPosition(const FileEntry& entry) {
  FILE* stream = StreamOf(entry);
  if (stream == nullptr) return 0;
  const off_t position = ftello(stream);
  return position < 0 ? 0 : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::SetFileLength(FileEntry& entry, uint64_t size) {
  // Buffered bytes would land after the cut otherwise.
  if (FILE* stream = StreamOf(entry)) std::fflush(stream);
  return truncate(entry.Path(), static_cast<off_t>(size)) == 0;
}

uint64_t LocalFileSystemPosix::Size(const FileEntry& entry) {
  if (FILE* stream = StreamOf(entry)) std::fflush(stream);
  struct stat info;
  if (stat(entry.Path(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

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

const char* LocalFileSystemPosix::GetLastPathComponent(const char* path) const {
  if (const char* slash = std::strrchr(path, '/')) return slash + 1;
  if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
  return path;
}

bool LocalFileSystemPosix::IsDirectory(const FileEntry& entry) {
  struct stat info;
  return stat(entry.Path(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsSymlink(const FileEntry& entry) {
  struct stat info;
  return lstat(entry.Path(), &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(const FileEntry& entry) {
  struct stat info;
  if (stat(entry.Path(), &info) != 0) return DateTime();
  return DateTimeFromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
}

bool LocalFileSystemPosix::IsLocked(const FileEntry& entry) {
  if (DirectoryExists(entry.Path())) {
    std::set<EngineString> contents;
    GetFolderContents(entry.Path(), 0, contents);
    for (const EngineString& path : contents)
      if (IsFileLocked(path.c_str())) return true;
    return false;
  }
  if (!FileExists(entry.Path())) return false;
  FileEntry probe;
  probe.CopyFrom(entry);
  // A file that cannot even be read is as good as locked to the caller.
  if (!Open(probe, kFileOpenRead, 0)) return true;
  const int descriptor = fileno(StreamOf(probe));
  const bool refused = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
  flock(descriptor, LOCK_UN | LOCK_NB);
  Close(probe);
  return refused;
}

bool LocalFileSystemPosix::CreateAsFile(const FileEntry& entry) {
  FILE* stream = std::fopen(entry.Path(), "w");
  if (stream == nullptr) {
    entry.SetError(FileSystemErrorFromErrno(errno));
    return false;
  }
  std::fclose(stream);
  return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(const FileEntry& entry) {
  if (mkdir(entry.Path(), 0755) == 0) return true;
  entry.SetError(FileSystemErrorFromErrno(errno));
  return false;
}

bool LocalFileSystemPosix::Delete(const FileEntry& entry, bool recursive) {
  if (IsDirectory(entry)) {
    const bool link = IsSymlink(entry);
    if (recursive && !link) {
      dynamic_array<FileEnumerationItem> items(kMemTempAlloc);
      // A listing that fails (a child path too long to name) leaves the folder non-empty, so rmdir
      // reports the failure below.
      Enumerate(entry, items, false, nullptr, 0);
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

bool LocalFileSystemPosix::ResolveSymlink(const FileEntry& entry, FileEntry& target) {
  if (!IsSymlink(entry)) {
    target.Set(entry.Path());
    return true;
  }
  char buffer[1024];
  const ssize_t length = readlink(entry.Path(), buffer, sizeof(buffer));
  if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) return false;
  buffer[length] = '\0';
  target.Set(buffer);
  return true;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, uint32_t mode) {
  if (mode == kFileLockRelease) {
    FILE* stream = StreamOf(entry);
    if (stream == nullptr || flock(fileno(stream), LOCK_UN) != 0) return false;
    return Close(entry);
  }
  if (StreamOf(entry) == nullptr && !Open(entry, kFileOpenReadWrite, 1)) return false;
  if (flock(fileno(StreamOf(entry)), static_cast<int>(mode) | LOCK_NB) == 0) return true;
  Close(entry);
  return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to) {
  FileAccessor source;
  FileAccessor destination;
  if (!source.Open(from, kFileOpenRead, 0) || !destination.Open(to, kFileOpenWrite, 0)) return false;
  const uint64_t size = Size(from);
  if (size == 0) return true;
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
  return ok && destination.Close();
}

bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to) {
  const EngineString source = ToAbsolutePath(from.Path());
  const EngineString destination = ToAbsolutePath(to.Path());
  const int error = rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
  from.SetError(FileSystemErrorFromErrno(error));
  return error == 0;
}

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
    if (IsRejectedByEnumerationFilter(name, isDirectory, item.isHidden != 0, filter)) {
      items.pop_back();
      continue;
    }
    if (recursive && isDirectory) {
      // The item may move when the list grows below.
      const FileEntry child(item.path);
      if (!child.IsBound() || !Enumerate(child, items, true, context, filter)) {
        ok = false;
        break;
      }
    }
  }
  closedir(directory);
  return ok;
}

bool LocalFileSystemPosix::Exists(const FileEntry& entry) { return access(entry.Path(), F_OK) == 0; }

EngineString LocalFileSystemPosix::GetApplicationFolder() {
  // Nothing sets the application folder of the plain POSIX handler.
  return EngineString();
}

EngineString LocalFileSystemPosix::GetApplicationContentsFolder() {
  return ParentDirectory(GetApplicationFolder().view());
}

EngineString LocalFileSystemPosix::GetManagedFolder() { return JoinPath(GetDataFolder().view(), "Managed"); }

EngineString LocalFileSystemPosix::GetDataFolder() {
  return JoinPath(GetApplicationContentsFolder().view(), "Data");
}

EngineString LocalFileSystemPosix::GetCachesFolder() {
  const EngineString userData = GetUserDataFolder();
  if (userData.empty()) return EngineString();
  EngineString caches = JoinPath(userData.view(), "Caches");
  CreateDirectory(caches.c_str());
  return caches;
}

EngineString LocalFileSystemPosix::GetUserDataFolder() { return GetUserConfigFolder(); }

EngineString LocalFileSystemPosix::GetUserConfigFolder() {
  const EngineString home = GetHostHomeFolder();
  if (home.empty()) return EngineString();
  const EngineString folder = JoinPath(home.view(), kUserConfigFolder);
  if (!DirectoryExists(folder.c_str())) {
    ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
    // The first component may be missing in a fresh home too; both stay private to the user.
    const EngineString parent = ParentDirectory(folder.view());
    if (!DirectoryExists(parent.c_str())) mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
  }
  return folder;
}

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

bool LocalFileSystemiPhone::SetFileFlags(const FileEntry& entry, uint32_t mask, uint32_t values) {
  LocalFileSystemPosix::SetFileFlags(entry, mask, values);
  return ApplyNoBackupFlag(entry.Path(), mask, values);
}
