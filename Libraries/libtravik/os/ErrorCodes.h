#pragma once
#include <cstdint>
#include <string>

namespace travik {
namespace os {

// One 32-bit code per failure, 0 for success: Win32 numbers for files and system calls, Winsock numbers
// for sockets. These are the runtime's own codes on every platform.
enum ErrorCode : int32_t {
  kErrorCodeSuccess = 0,
  kErrorCodeFileNotFound = 2,
  kErrorCodePathNotFound = 3,
  kErrorCodeTooManyOpenFiles = 4,
  kErrorCodeAccessDenied = 5,
  kErrorCodeInvalidHandle = 6,
  kErrorCodeBadFormat = 11,
  kErrorCodeNotSameDevice = 17,
  kErrorCodeSeekError = 25,
  kErrorCodeWriteFault = 29,
  kErrorCodeGeneralFailure = 31,
  kErrorCodeSharingViolation = 32,
  kErrorCodeLockViolation = 33,
  kErrorCodeDiskFull = 39,
  kErrorCodeNotSupported = 50,
  kErrorCodeFileExists = 80,
  kErrorCodeCannotMake = 82,
  kErrorCodeInvalidParameter = 87,
  kErrorCodeInvalidName = 123,
  kErrorCodeDirectoryNotEmpty = 145,
  kErrorCodeAlreadyExists = 183,
  kErrorCodeFileNameTooLong = 206,
  kErrorCodeIOPending = 997,
};

// errno of a file or system call to the runtime's code.
int32_t ErrorFromErrno(int error);
// The same, except that ENOENT tells a missing file (its folder exists) from a missing path.
int32_t ErrorFromErrnoForPath(const std::string& path, int error);

}  // namespace os
}  // namespace travik
