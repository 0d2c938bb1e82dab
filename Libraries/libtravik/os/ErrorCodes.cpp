#include "os/ErrorCodes.h"

#include <unistd.h>

#include <cerrno>

#include "utils/PathUtils.h"

namespace travik {
namespace os {

int32_t ErrorFromErrno(int error) {
  switch (error) {
    case EPERM:
    case EACCES:
    case EROFS:
      return kErrorCodeAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kErrorCodeFileNotFound;
    case EINTR:
    case EINPROGRESS:
      return kErrorCodeIOPending;
    case EIO:
    case EBADF:
      return kErrorCodeInvalidHandle;
    case ENOEXEC:
      return kErrorCodeBadFormat;
    case EBUSY:
      return kErrorCodeLockViolation;
    case EEXIST:
      return kErrorCodeFileExists;
    case EISDIR:
      return kErrorCodeCannotMake;
    case EINVAL:
    case ESPIPE:
      return kErrorCodeSeekError;
    case ENFILE:
    case EMFILE:
      return kErrorCodeTooManyOpenFiles;
    case ENOSPC:
      return kErrorCodeDiskFull;
    case EPIPE:
      return kErrorCodeWriteFault;
    case EAGAIN:
      return kErrorCodeSharingViolation;
    case ENAMETOOLONG:
      return kErrorCodeFileNameTooLong;
    case ENOTEMPTY:
      return kErrorCodeDirectoryNotEmpty;
    case ENOSYS:
      return kErrorCodeNotSupported;
    default:
      return kErrorCodeGeneralFailure;
  }
}

int32_t ErrorFromErrnoForPath(const std::string& path, int error) {
  if (error != ENOENT) return ErrorFromErrno(error);
  const std::string folder = utils::PathUtils::DirectoryName(path);
  return access(folder.c_str(), F_OK) == 0 ? kErrorCodeFileNotFound : kErrorCodePathNotFound;
}

}  // namespace os
}  // namespace travik
