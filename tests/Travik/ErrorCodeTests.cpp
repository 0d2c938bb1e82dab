/*
 * Checks two fixed mappings, error code to message text and errno value to error code, by running
 * tables of expected pairs and printing the code or errno that missed. The variant that also takes
 * a path runs against a real temporary folder, because its answer depends on what exists on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "os/ErrorCodes.h"
#include "os/ErrorMessages.h"

using travik::os::ErrorFromErrno;
using travik::os::ErrorFromErrnoForPath;
using travik::os::ErrorMessages;

namespace {

TEST(ErrorMessagesTest, LooksUpListedCodes) {
  struct Case {
    int32_t code;
    const char* message;
  };
  const Case cases[] = {
      {0, "Success"},
      {2, "Cannot find the specified file"},
      {3, "Cannot find the specified file"},
      {267, "Is a directory"},
      {6000, "Encryption failed"},
      {10004, "interrupted"},
      {10035, "Operation on non-blocking socket would block"},
      {10053, "An established connection was aborted in your host machine."},
      {11002, "A temporary error occurred on an authoritative name server.  Try again later."},
      {11004, "No data"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.message, ErrorMessages::Lookup(c.code)) << c.code;
}

// EXPECT_STREQ fails on a null pointer, so Lookup has to return an empty string here and callers
// can use the result without a null check. The list covers a negative code, gaps between rows and
// the largest int32_t.
TEST(ErrorMessagesTest, CodesWithoutARowHaveAnEmptyMessage) {
  for (int32_t code : {-1, 1, 11, 25, 29, 39, 80, 82, 145, 206, 997, 10000, 11005, 2147483647})
    EXPECT_STREQ("", ErrorMessages::Lookup(code)) << code;
}

// Many errno values share one code, so the mapping cannot be reversed. Zero has no success entry:
// it gives 31, the same as ENOMEM.
TEST(ErrorFromErrnoTest, MapsSystemErrorsToTheRuntimesCodes) {
  struct Case {
    int error;
    int32_t code;
  };
  const Case cases[] = {
      {EPERM, 5},         {EACCES, 5},        {EROFS, 5},     {ENOENT, 2},    {ENOTDIR, 2},
      {EINTR, 997},       {EINPROGRESS, 997}, {EIO, 6},       {EBADF, 6},     {ENOEXEC, 11},
      {EBUSY, 33},        {EEXIST, 80},       {EISDIR, 82},   {EINVAL, 25},   {ESPIPE, 25},
      {ENFILE, 4},        {EMFILE, 4},        {ENOSPC, 39},   {EPIPE, 29},    {EAGAIN, 32},
      {ENAMETOOLONG, 206}, {ENOTEMPTY, 145},  {ENOSYS, 50},   {ENOMEM, 31},   {ECONNRESET, 31},
      {0, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, ErrorFromErrno(c.error)) << "errno " << c.error;
}

TEST(ErrorFromErrnoTest, MissingEntryTellsAFileFromAPath) {
  char folder[] = "/tmp/travik_errors_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string existing = folder;
  // Here the parent folder exists and just the last name is missing, which gives 2; below, the
  // parent is missing too, which gives 3.
  EXPECT_EQ(2, ErrorFromErrnoForPath(existing + "/missing.txt", ENOENT));
  EXPECT_EQ(3, ErrorFromErrnoForPath(existing + "/no-such-folder/missing.txt", ENOENT));
  // Other errors follow the plain table.
  EXPECT_EQ(5, ErrorFromErrnoForPath(existing + "/no-such-folder/missing.txt", EACCES));
  rmdir(folder);
}

}  // namespace
