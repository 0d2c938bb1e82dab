// System.IO.Directory over the host's POSIX calls.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"

namespace {

// Creates and tests folders by turning managed paths into UTF-8 for mkdir and stat.
// CreateDirectory first has the path refused if null, empty or holding a NUL, then makes its
// prefixes in turn and checks the whole with IsFolder. Exists answers false for a null or empty
// path instead of raising.
std::string FolderPath(TravikString* path) {
  if (path == nullptr) travik::vm::Exception::RaiseArgumentNullException("path");
  if (path->length == 0) travik::vm::Exception::RaiseArgumentException("path", "Path is empty");
  std::string utf8 = travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(path), static_cast<size_t>(path->length));
  if (utf8.find('\0') != std::string::npos) travik::vm::Exception::RaiseArgumentException("path", "Illegal characters in path.");
  return utf8;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder counts. Any failure, denied access
  // included, reads as false.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void System_IO_Directory_CreateDirectory(TravikObject*, TravikString* path, const MethodInfo*) {
  const std::string folder = FolderPath(path);
  // Each folder from the top down; one that exists (made meanwhile by another process too) is fine.
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    // The search starts at index 1, so a leading slash yields no empty part: "/a/b" gives "/a",
    // then "/a/b".
    const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
    if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      // Saved at once, because building the message may change errno.
      const int error = errno;
      const char* kind = error == ENOENT || error == ENOTDIR ? "DirectoryNotFoundException" : "IOException";
      const std::string message = std::string(std::strerror(error)) + ": '" + part + "'";
      travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", kind, message.c_str()));
    }
    if (at == std::string::npos) break;
  }
  // mkdir also reports EEXIST when a plain file has the name, which the loop lets pass.
  if (!IsFolder(folder)) {
    const std::string message = "Not a directory: '" + folder + "'";
    travik::vm::Exception::Raise(travik::vm::Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "System.IO", "IOException", message.c_str()));
  }
}

bool System_IO_Directory_Exists(TravikObject*, TravikString* path, const MethodInfo*) {
  if (path == nullptr || path->length == 0) return false;
  return IsFolder(travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(path), static_cast<size_t>(path->length)));
}
