// System.IO.File and System.IO.Path over the host's POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/String.h"

namespace {

// Reads, writes, deletes and moves files through POSIX calls on UTF-8 paths, and joins paths as
// UTF-16 text. The operations that raise get their path from CheckedPath and turn a failed call's
// errno into a managed exception with RaiseFor. Both read methods share ReadWhole, and Descriptor
// holds the open file for reading and writing. Exists stands apart: it answers false where the
// others would raise.
std::string Utf8(TravikString* text) {
  return travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(text), static_cast<size_t>(text->length));
}

// The parameter name goes into the exception, so Move can tell its two paths apart. An embedded
// NUL is refused because the system calls would stop at it and act on a shorter path.
std::string CheckedPath(TravikString* path, const char* parameter) {
  if (path == nullptr) travik::vm::Exception::RaiseArgumentNullException(parameter);
  if (path->length == 0) travik::vm::Exception::RaiseArgumentException(parameter, "Empty file name is not legal.");
  std::string utf8 = Utf8(path);
  if (utf8.find('\0') != std::string::npos) travik::vm::Exception::RaiseArgumentException(parameter, "Illegal characters in path.");
  return utf8;
}

// The IOException kind that names the cause, with the system's message and the path.
[[noreturn]] void RaiseFor(int error, const std::string& path) {
  // Other causes, such as EACCES or EISDIR, end as a plain IOException.
  const char* kind = error == ENOENT ? "FileNotFoundException" : error == ENOTDIR ? "DirectoryNotFoundException" : "IOException";
  const std::string message = std::string(std::strerror(error)) + ": '" + path + "'";
  travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", kind, message.c_str()));
}

// Sole owner of a file descriptor, closed when it goes out of scope. Copying is deleted, as two
// owners would close the same number twice. A negative value is accepted and never closed by the
// destructor, so the result of open can be wrapped before it is tested.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_Fd(fd) {}
  ~Descriptor() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_Fd; }
  // Close reports a late write error (a full disk on some file systems) that write did not.
  int Close() {
    const int result = ::close(m_Fd);
    // Cleared even if close failed, so the destructor does not close a number that another thread
    // may have been given since.
    m_Fd = -1;
    return result;
  }

 private:
  int m_Fd;
};

TravikArray* ReadWhole(const std::string& path, TravikClass* byteClass) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) RaiseFor(errno, path);
  struct stat info{};
  if (::fstat(fd.Get(), &info) != 0) RaiseFor(errno, path);
  // Opening a folder read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(info.st_mode)) RaiseFor(EISDIR, path);
  std::string bytes;
  char chunk[65536];
  // Reads until the end rather than trusting the size from fstat, so a file that grows meanwhile,
  // or reports size zero, is still read through.
  for (;;) {
    const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
    if (got < 0) {
      // A signal arrived before any data did; the read is simply repeated.
      if (errno == EINTR) continue;
      RaiseFor(errno, path);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
    // Array lengths are 32-bit signed. Testing after each chunk keeps the overshoot to at most
    // 65536 bytes and makes the cast below exact.
    if (bytes.size() > INT32_MAX) travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(
        travik::vm::Image::GetCorlib(), "System.IO", "IOException", "The file is too long."));
  }
  TravikArray* array = travik::vm::Array::New(byteClass, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

}  // namespace

bool System_IO_File_Exists(TravikObject*, TravikString* path, const MethodInfo*) {
  if (path == nullptr || path->length == 0) return false;
  const std::string utf8 = Utf8(path);
  if (utf8.find('\0') != std::string::npos) return false;
  struct stat info{};
  // Anything that exists and is not a folder counts, devices and pipes included.
  return ::stat(utf8.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

TravikArray* System_IO_File_ReadAllBytes(TravikObject*, TravikString* path, const MethodInfo*) {
  System_IO_File_ReadAllBytes_ResolveUsages();
  return ReadWhole(CheckedPath(path, "path"), System_IO_File_ReadAllBytes_use_byteClass);
}

TravikString* System_IO_File_ReadAllText(TravikObject*, TravikString* path, const MethodInfo*) {
  System_IO_File_ReadAllText_ResolveUsages();
  TravikArray* bytes = ReadWhole(CheckedPath(path, "path"), System_IO_File_ReadAllText_use_byteClass);
  const char* data = static_cast<const char*>(TravikArrayElements(bytes));
  uint32_t length = bytes->length;
  // Drops a UTF-8 byte order mark so it does not become the first character. A file of just those
  // three bytes gives an empty string.
  if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    length -= 3;
  }
  return travik::vm::String::NewLen(data, length);
}

void System_IO_File_WriteAllBytes(TravikObject*, TravikString* path, TravikArray* bytes, const MethodInfo*) {
  const std::string target = CheckedPath(path, "path");
  // Must precede the open, whose O_TRUNC would already have emptied an existing file.
  if (bytes == nullptr) travik::vm::Exception::RaiseArgumentNullException("bytes");
  Descriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.Get() < 0) RaiseFor(errno, target);
  const char* data = static_cast<const char*>(TravikArrayElements(bytes));
  size_t left = bytes->length;
  // write may take fewer bytes than asked: if 4 of 10 go out, data moves on by 4 and 6 are left.
  // An empty array skips the loop and leaves an empty file.
  while (left > 0) {
    const ssize_t wrote = ::write(fd.Get(), data, left);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      RaiseFor(errno, target);
    }
    data += wrote;
    left -= static_cast<size_t>(wrote);
  }
  // Closed explicitly, since the destructor discards the result of close.
  if (fd.Close() != 0) RaiseFor(errno, target);
}

void System_IO_File_Delete(TravikObject*, TravikString* path, const MethodInfo*) {
  const std::string target = CheckedPath(path, "path");
  if (::unlink(target.c_str()) == 0) return;
  const int error = errno;
  if (error != ENOENT) RaiseFor(error, target);
  // An absent file is no error, an absent folder is.
  const size_t slash = target.rfind('/');
  // With no slash the folder is the current one, and with the only slash at index 0 it is the
  // root, so neither is looked up. For "/tmp/x/f" the folder tested is "/tmp/x".
  if (slash == std::string::npos || slash == 0) return;
  struct stat info{};
  if (::stat(target.substr(0, slash).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) RaiseFor(ENOTDIR, target);
}

void System_IO_File_Move(TravikObject*, TravikString* sourceFileName, TravikString* destFileName, bool overwrite,
                         const MethodInfo*) {
  const std::string source = CheckedPath(sourceFileName, "sourceFileName");
  const std::string dest = CheckedPath(destFileName, "destFileName");
  struct stat info{};
  // Looked at first so that a missing source is reported under its own path; later failures name
  // the destination.
  if (::stat(source.c_str(), &info) != 0) RaiseFor(errno, source);
  // rename would move a folder too, so folders are refused before either branch.
  if (S_ISDIR(info.st_mode)) RaiseFor(EISDIR, source);
  if (!overwrite) {
    // link then unlink: fails, instead of replacing, when the destination exists.
    if (::link(source.c_str(), dest.c_str()) != 0) {
      if (errno == EEXIST) travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(
          travik::vm::Image::GetCorlib(), "System.IO", "IOException", ("Cannot create a file when that file already exists: '" + dest + "'").c_str()));
      RaiseFor(errno, dest);
    }
    ::unlink(source.c_str());
    return;
  }
  // rename replaces an existing destination file in one step, so no moment passes without a file
  // of that name.
  if (::rename(source.c_str(), dest.c_str()) != 0) RaiseFor(errno, dest);
}

void System_IO_File_Move_Pair(TravikObject*, TravikString* sourceFileName, TravikString* destFileName, const MethodInfo*) {
  System_IO_File_Move(nullptr, sourceFileName, destFileName, false, nullptr);
}

TravikString* System_IO_Path_Combine(TravikObject*, TravikString* path1, TravikString* path2, const MethodInfo*) {
  if (path1 == nullptr) travik::vm::Exception::RaiseArgumentNullException("path1");
  if (path2 == nullptr) travik::vm::Exception::RaiseArgumentNullException("path2");
  // The two empty cases return the other argument itself, and must come first: the index and
  // back() below need at least one character.
  if (path2->length == 0) return path1;
  if (path1->length == 0) return path2;
  // A rooted second path wins outright: "a" and "/b" give "/b".
  if (TravikStringChars(path2)[0] == u'/') return path2;
  std::u16string joined(TravikStringChars(path1), static_cast<size_t>(path1->length));
  // One separator is added only if missing, so "a" and "a/" joined with "b" both give "a/b".
  if (joined.back() != u'/') joined.push_back(u'/');
  joined.append(TravikStringChars(path2), static_cast<size_t>(path2->length));
  return travik::vm::String::NewUtf16(joined.data(), static_cast<int32_t>(joined.size()));
}
