/*
 * Exercises file handles, whole-file operations, folder listings and memory maps against real
 * files in a temporary folder that each test gets for itself. Tests usually prepare state with
 * plain POSIX calls or standard streams, run one operation, then check the return value, the error
 * code and what is left on disk. Handles kept open matter, since they decide whether later opens
 * and moves of the same file succeed, so tests close them before the next step that needs the file
 * free. File times and pattern matching are compared with results computed by Python.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Utilities/PythonReference.h"
#include "os/Directory.h"
#include "os/ErrorCodes.h"
#include "os/File.h"
#include "os/MemoryMappedFile.h"

using namespace travik::os;

namespace {

// A fresh folder per test, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array and
    // not a pointer to a literal. A failed ASSERT in SetUp keeps the test body from running.
    char name[] = "/tmp/travik_file_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    m_Folder = name;
  }
  void TearDown() override {
    // Without write permission on a folder, rm could not remove what is in it, so the owner's
    // write bit comes back first. If chmod fails, the removal is skipped and the nonzero status
    // fails the test.
    const std::string command = "chmod -R u+w '" + m_Folder + "' && rm -rf '" + m_Folder + "'";
    EXPECT_EQ(0, system(command.c_str()));
  }

  // Nothing is created or checked, so tests also use this for names that must be missing and for
  // listing patterns such as "*.txt".
  std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

  // The stream is a temporary, destroyed at the end of its statement, so the contents are written
  // and the file closed before the path is returned. It does not go through File::Open, so it
  // leaves no handle that could refuse a later open.
  std::string MakeFile(const std::string& name, const std::string& contents = "data") const {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  // A missing file reads as an empty string, so comparing with non-empty text also proves that the
  // file exists. Reading goes around File, which lets tests look at a file while a handle without
  // sharing is still open on it.
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
  }

  // A refused open comes back as the invalid handle and does not end the test, so callers must
  // compare the result themselves. The options argument is fixed at 0.
  FileHandle* OpenOrFail(const std::string& path, int32_t mode, int32_t access, int32_t share, int32_t* error) {
    return File::Open(path, mode, access, share, 0, error);
  }

  std::string m_Folder;
};

// TEST_F takes the suite name from the name it is given, so the alias lets the suites below report
// under their own names while sharing one fixture.
typedef TempFolderTest FileTest;

// The first handle stays open while the second open is tried, and the expected code is that of the
// second open.
struct SharingCase {
  int32_t firstAccess;
  int32_t firstShare;
  int32_t secondAccess;
  int32_t secondShare;
  int32_t expected;
};

// An open passes when the share mode of each side covers the access of the other. In the fifth row
// the first handle reads and shares reading; the second wants to read and write, and the writing
// half is not covered, so it is refused even though it shares everything itself.
const SharingCase kSharingCases[] = {
    // An existing handle without sharing refuses every new open.
    {File::kAccessRead, File::kShareNone, File::kAccessRead, File::kShareReadWrite, kErrorCodeSharingViolation},
    {File::kAccessWrite, File::kShareNone, File::kAccessWrite, File::kShareReadWrite, kErrorCodeSharingViolation},
    // Share read only: readers welcome, writers refused.
    {File::kAccessRead, File::kShareRead, File::kAccessRead, File::kShareRead, kErrorCodeSuccess},
    {File::kAccessRead, File::kShareRead, File::kAccessWrite, File::kShareReadWrite, kErrorCodeSharingViolation},
    {File::kAccessRead, File::kShareRead, File::kAccessReadWrite, File::kShareReadWrite, kErrorCodeSharingViolation},
    // Share write only: writers welcome, readers refused.
    {File::kAccessWrite, File::kShareWrite, File::kAccessWrite, File::kShareWrite, kErrorCodeSuccess},
    {File::kAccessWrite, File::kShareWrite, File::kAccessRead, File::kShareReadWrite, kErrorCodeSharingViolation},
    // The new open must itself share what the existing handle uses.
    {File::kAccessRead, File::kShareReadWrite, File::kAccessRead, File::kShareWrite, kErrorCodeSharingViolation},
    {File::kAccessWrite, File::kShareReadWrite, File::kAccessRead, File::kShareRead, kErrorCodeSharingViolation},
    {File::kAccessReadWrite, File::kShareReadWrite, File::kAccessReadWrite, File::kShareReadWrite, kErrorCodeSuccess},
};

TEST_F(FileTest, SharingRulesBetweenTwoHandles) {
  const std::string path = MakeFile("shared");
  for (const SharingCase& c : kSharingCases) {
    // Starts at a value that no row expects, so a code that was never written cannot pass for a
    // result.
    int32_t error = -1;
    FileHandle* first = OpenOrFail(path, File::kModeOpen, c.firstAccess, c.firstShare, &error);
    ASSERT_NE(File::InvalidHandle(), first);
    FileHandle* second = OpenOrFail(path, File::kModeOpen, c.secondAccess, c.secondShare, &error);
    EXPECT_EQ(c.expected, error) << "first " << c.firstAccess << "/" << c.firstShare << ", second "
                                 << c.secondAccess << "/" << c.secondShare;
    // The handle and the error code must agree: a valid handle with code 0, or the invalid handle
    // with the violation.
    EXPECT_EQ(c.expected == 0, second != File::InvalidHandle());
    if (second != File::InvalidHandle()) File::Close(second, &error);
    // The rows all use the same path, so a first handle left open would take part in the check of
    // the next row.
    File::Close(first, &error);
  }
}

// The oldest handle allows the new open, a younger one does not: the younger one must win.
TEST_F(FileTest, EveryOpenHandleTakesPartInTheSharingCheck) {
  const std::string path = MakeFile("shared");
  int32_t error = -1;
  FileHandle* reader = OpenOrFail(path, File::kModeOpen, File::kAccessRead, File::kShareReadWrite, &error);
  // Passes beside the reader because the reader shares reading and writing, and this handle shares
  // reading, which is all the reader uses.
  FileHandle* readOnlySharer = OpenOrFail(path, File::kModeOpen, File::kAccessReadWrite, File::kShareRead, &error);
  ASSERT_NE(File::InvalidHandle(), reader);
  ASSERT_NE(File::InvalidHandle(), readOnlySharer);
  // The reader would admit this writer; the younger handle shares reading alone and refuses it. A
  // check that stopped at the first entry would wrongly let it in.
  EXPECT_EQ(File::InvalidHandle(), OpenOrFail(path, File::kModeOpen, File::kAccessWrite, File::kShareReadWrite, &error));
  EXPECT_EQ(kErrorCodeSharingViolation, error);
  // Once the refusing handle is gone, the same open succeeds.
  File::Close(readOnlySharer, &error);
  FileHandle* writer = OpenOrFail(path, File::kModeOpen, File::kAccessWrite, File::kShareReadWrite, &error);
  EXPECT_NE(File::InvalidHandle(), writer);
  File::Close(writer, &error);
  File::Close(reader, &error);
}

// Racing opens without sharing: the check and the entry into the open list are one step, so exactly
// one of them wins each round.
TEST_F(FileTest, RacingExclusiveOpensAdmitOne) {
  const std::string path = MakeFile("contended");
  // One round may happen to run its threads one after another, so the race is repeated to give the
  // threads more chances to overlap.
  for (int round = 0; round < 20; ++round) {
    FileHandle* handles[4];
    std::vector<std::thread> threads;
    // The loop variable is a reference, so each lambda captures the array element itself and stays
    // valid after the iteration ends. Each thread writes its own element, which is why no lock is
    // needed.
    for (FileHandle*& handle : handles) {
      threads.emplace_back([&handle, &path] {
        int32_t error = -1;
        // No thread closes what it opened. The winner therefore still holds the file when slower
        // threads try, and a second success cannot come from an early release.
        handle = File::Open(path, File::kModeOpen, File::kAccessRead, File::kShareNone, 0, &error);
      });
    }
    // The joins make the writes to the array visible here, so the handles may be read after this
    // and not before.
    for (std::thread& thread : threads) thread.join();
    int opened = 0;
    for (FileHandle* handle : handles) {
      if (handle == File::InvalidHandle()) continue;
      ++opened;
      int32_t error = -1;
      // Closing happens after all threads are done, and it frees the file for the next round.
      File::Close(handle, &error);
    }
    EXPECT_EQ(1, opened) << "round " << round;
  }
}

TEST_F(FileTest, OpenReportsTheErrorOfEachFailure) {
  MakeFile("exists");
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  struct Case {
    std::string path;
    int32_t mode;
    int32_t expected;
  };
  // A missing last name is reported as a missing file, a missing folder before it as a missing
  // path. The last row runs through a plain file where a folder is needed, and that counts as a
  // missing file. Create mode makes no folders, so it fails in the same way as a plain open when
  // the parent is absent.
  const Case cases[] = {
      {PathOf("missing"), File::kModeOpen, kErrorCodeFileNotFound},
      {PathOf("no/such/folder/file"), File::kModeOpen, kErrorCodePathNotFound},
      {PathOf("no/such/folder/file"), File::kModeCreate, kErrorCodePathNotFound},
      {PathOf("exists"), File::kModeCreateNew, kErrorCodeFileExists},
      {PathOf("missing"), File::kModeTruncate, kErrorCodeFileNotFound},
      {PathOf("exists/below"), File::kModeOpen, kErrorCodeFileNotFound},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    // Full sharing and no other open handle leave the path and the mode as the reason for the
    // failure.
    EXPECT_EQ(File::InvalidHandle(), File::Open(c.path, c.mode, File::kAccessReadWrite, File::kShareReadWrite, 0, &error));
    EXPECT_EQ(c.expected, error) << c.path << " mode " << c.mode;
  }
}

TEST_F(FileTest, DirectoryOpensReadOnlyAsADiskHandle) {
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  int32_t error = -1;
  // POSIX refuses to open a folder for writing with EISDIR, so this request for read and write
  // access can succeed only if the descriptor is opened without write access.
  FileHandle* handle = File::Open(PathOf("folder"), File::kModeOpen, File::kAccessReadWrite, File::kShareReadWrite, 0, &error);
  ASSERT_NE(File::InvalidHandle(), handle);
  EXPECT_EQ(0, error);
  EXPECT_EQ(File::kFileTypeDisk, File::GetFileType(handle));
  File::Close(handle, &error);
}

TEST_F(FileTest, ReadWriteSeekAndLength) {
  int32_t error = -1;
  FileHandle* handle = File::Open(PathOf("io"), File::kModeCreateNew, File::kAccessReadWrite, File::kShareNone, 0, &error);
  ASSERT_NE(File::InvalidHandle(), handle);
  // Writing moves the position to 10. The steps below depend on where the previous one left it.
  EXPECT_EQ(10, File::Write(handle, "0123456789", 10, &error));
  EXPECT_EQ(10, File::GetLength(handle, &error));
  // The third argument picks the origin: 0 is the start, 1 the current position and 2 the end.
  EXPECT_EQ(3, File::Seek(handle, 3, 0, &error));
  // Zero-filled, so the four bytes read below are followed by a terminator and can be compared as
  // a C string.
  char buffer[16] = {};
  EXPECT_EQ(4, File::Read(handle, buffer, 4, &error));
  EXPECT_STREQ("3456", buffer);
  // The length is 10, so one before the end is 9; the next call steps back two from there to 7.
  EXPECT_EQ(9, File::Seek(handle, -1, 2, &error));
  EXPECT_EQ(7, File::Seek(handle, -2, 1, &error));

  // Shortening keeps the position where it was, even past the new end.
  ASSERT_TRUE(File::SetLength(handle, 5, &error));
  EXPECT_EQ(5, File::GetLength(handle, &error));
  // A move of 0 from the current position changes nothing and just reports it: still 7, although
  // the file now ends at 5.
  EXPECT_EQ(7, File::Seek(handle, 0, 1, &error));
  ASSERT_TRUE(File::SetLength(handle, 8, &error));
  // Growing from 5 to 8 fills the gap with three zero bytes. The explicit length 8 is needed
  // because the string would otherwise stop at the first NUL. The handle is still open, so the
  // data must have reached the file without waiting for Close.
  EXPECT_EQ(std::string("01234\0\0\0", 8), ReadAll(PathOf("io")));

  // An unknown origin is a bad parameter, while a target before the start of the file is a seek
  // error. Both return -1, so the error code is what tells them apart.
  EXPECT_EQ(-1, File::Seek(handle, 0, 3, &error));
  EXPECT_EQ(kErrorCodeInvalidParameter, error);
  EXPECT_EQ(-1, File::Seek(handle, -100, 0, &error));
  EXPECT_EQ(kErrorCodeSeekError, error);
  EXPECT_FALSE(File::SetLength(handle, -1, &error));
  EXPECT_EQ(kErrorCodeSeekError, error);
  File::Close(handle, &error);
}

TEST_F(FileTest, ReadingOrWritingWithoutTheAccessIsDenied) {
  const std::string path = MakeFile("file", "abc");
  int32_t error = -1;
  // Both handles share reading and writing, so they can be open together, and the refusals below
  // come from the access of the handle used.
  FileHandle* reader = File::Open(path, File::kModeOpen, File::kAccessRead, File::kShareReadWrite, 0, &error);
  FileHandle* writer = File::Open(path, File::kModeOpen, File::kAccessWrite, File::kShareReadWrite, 0, &error);
  char buffer[4];
  EXPECT_EQ(0, File::Write(reader, "x", 1, &error));
  EXPECT_EQ(kErrorCodeAccessDenied, error);
  // A count of 0 is also what a read at the end of a file gives, so callers need the error code to
  // recognise the denial.
  EXPECT_EQ(0, File::Read(writer, buffer, 1, &error));
  EXPECT_EQ(kErrorCodeAccessDenied, error);
  EXPECT_EQ("abc", ReadAll(path));
  File::Close(reader, &error);
  File::Close(writer, &error);
}

TEST_F(FileTest, StandardStreamsAreCharacterHandlesThatSurviveClose) {
  struct Case {
    FileHandle* handle;
    int fd;
    int32_t access;
  };
  const Case cases[] = {{File::StandardInput(), 0, File::kAccessRead},
                        {File::StandardOutput(), 1, File::kAccessReadWrite},
                        {File::StandardError(), 2, File::kAccessReadWrite}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.fd, c.handle->fd);
    EXPECT_EQ(c.access, c.handle->access);
    EXPECT_EQ(File::kFileTypeCharacter, File::GetFileType(c.handle));
    int32_t error = -1;
    // Seek and GetLength return 0 here and not -1. Zero is also a valid position and length, so
    // only the error code shows that the stream has neither.
    EXPECT_EQ(0, File::Seek(c.handle, 0, 0, &error));
    EXPECT_EQ(kErrorCodeInvalidHandle, error);
    EXPECT_EQ(0, File::GetLength(c.handle, &error));
    EXPECT_EQ(kErrorCodeInvalidHandle, error);
    EXPECT_TRUE(File::Close(c.handle, &error));
    // F_GETFD returns -1 on a closed descriptor. Close has to report success yet leave the
    // descriptor open: POSIX hands out the lowest free number, so the next file opened could
    // otherwise become standard output.
    EXPECT_NE(-1, fcntl(c.fd, F_GETFD)) << "descriptor " << c.fd << " was closed";
  }
  // Repeated calls return the same handle object, so handles of the standard streams can be
  // compared by pointer.
  EXPECT_EQ(File::StandardError(), File::StandardError());
}

TEST_F(FileTest, DeleteOnCloseRemovesTheFile) {
  int32_t error = -1;
  FileHandle* handle = File::Open(PathOf("temp"), File::kModeCreate, File::kAccessReadWrite, File::kShareNone,
                                  File::kOptionDeleteOnClose, &error);
  ASSERT_NE(File::InvalidHandle(), handle);
  // The file keeps its name while the handle is open; the name goes away when the handle is
  // closed.
  EXPECT_EQ(0, access(PathOf("temp").c_str(), F_OK));
  File::Close(handle, &error);
  EXPECT_NE(0, access(PathOf("temp").c_str(), F_OK));
}

TEST_F(FileTest, OwnerOnlyOptionCreatesPrivateFiles) {
  // With a mask of 0 the requested permission bits arrive unchanged; under the common mask 022,
  // 0666 would become 0644. The mask belongs to the whole process, so it is put back right after
  // the two opens, before an ASSERT could leave the test.
  const mode_t previous = umask(0);
  int32_t error = -1;
  FileHandle* open = File::Open(PathOf("open"), File::kModeCreate, File::kAccessWrite, File::kShareNone, 0, &error);
  FileHandle* owner = File::Open(PathOf("owner"), File::kModeCreate, File::kAccessWrite, File::kShareNone,
                                 File::kOptionOwnerOnly, &error);
  umask(previous);
  struct stat status;
  ASSERT_EQ(0, stat(PathOf("open").c_str(), &status));
  // The mask 0777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(0666u, status.st_mode & 0777);
  ASSERT_EQ(0, stat(PathOf("owner").c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
  File::Close(open, &error);
  File::Close(owner, &error);
}

TEST_F(FileTest, AttributesFollowTheNameAndThePermissions) {
  MakeFile("plain");
  MakeFile(".hidden");
  MakeFile("locked");
  MakeFile(".lockedhidden");
  ASSERT_EQ(0, chmod(PathOf("locked").c_str(), 0444));
  ASSERT_EQ(0, chmod(PathOf(".lockedhidden").c_str(), 0444));
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  ASSERT_EQ(0, mkdir(PathOf(".folder").c_str(), 0777));
  ASSERT_EQ(0, mkdir(PathOf("lockedfolder").c_str(), 0555));
  // Links are made with absolute targets. One leads to a file, one to nothing and one to a folder,
  // so the table shows what comes from the link and what from its target.
  ASSERT_EQ(0, symlink(PathOf("plain").c_str(), PathOf("link").c_str()));
  ASSERT_EQ(0, symlink(PathOf("gone").c_str(), PathOf("dangling").c_str()));
  ASSERT_EQ(0, symlink(PathOf("folder").c_str(), PathOf("folderlink").c_str()));
  struct Case {
    const char* name;
    uint32_t expected;
  };
  // The values are sums of flags: 0x1 for no write permission, 0x2 for a leading dot, 0x10 for a
  // folder and 0x400 for a link. 0x80 stands for a file with neither of the first two. So
  // ".lockedhidden" is 0x2 + 0x1 = 0x3, and a link to a folder is 0x400 + 0x10 = 0x410. A link
  // whose target is gone is no error and looks like a link to a plain file.
  const Case cases[] = {
      {"plain", 0x80}, {".hidden", 0x2}, {"locked", 0x1}, {".lockedhidden", 0x3},
      {"folder", 0x10}, {".folder", 0x12}, {"lockedfolder", 0x11}, {"link", 0x480},
      {"dangling", 0x480}, {"folderlink", 0x410},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    EXPECT_EQ(c.expected, File::GetFileAttributes(PathOf(c.name), &error)) << c.name;
    EXPECT_EQ(0, error) << c.name;
  }
  int32_t error = -1;
  // Failure is told by a special attribute value, with the error code separating a missing name
  // from a missing folder above it.
  EXPECT_EQ(kFileAttributesInvalid, File::GetFileAttributes(PathOf("missing"), &error));
  EXPECT_EQ(kErrorCodeFileNotFound, error);
  EXPECT_EQ(kFileAttributesInvalid, File::GetFileAttributes(PathOf("missing/below"), &error));
  EXPECT_EQ(kErrorCodePathNotFound, error);
}

// Times are checked against Python's own calendar arithmetic from 1601-01-01.
TEST_F(FileTest, StatTimesAreWholeSecondsSince1601) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string path = MakeFile("stamped", "12345");
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  FileStat status;
  int32_t error = -1;
  ASSERT_TRUE(File::GetFileStat(path, &status, &error));
  EXPECT_EQ(0, error);
  // The name is the last part of the path, without the folder.
  EXPECT_EQ("stamped", status.name);
  EXPECT_EQ(0x80u, status.attributes);
  EXPECT_EQ(5, status.length);

  // The script drops fractions of a second, counts whole microseconds since 1601 and multiplies by
  // 10, which gives units of 100 nanoseconds: one second after the origin is 1000000 * 10 =
  // 10000000. The expected creation time is the earlier of the modification time and the inode
  // change time.
  const char* script =
      "import os, sys, datetime\n"
      "origin = datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)\n"
      "def filetime(seconds):\n"
      "    moment = datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc)\n"
      "    return (moment - origin) // datetime.timedelta(microseconds=1) * 10\n"
      "for line in sys.stdin:\n"
      "    st = os.stat(line.strip())\n"
      "    print(filetime(min(st.st_mtime, st.st_ctime)), filetime(st.st_atime), filetime(st.st_mtime))\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, path + "\n", &lines));
  ASSERT_EQ(1u, lines.size());
  std::ostringstream ours;
  ours << status.creationTime << " " << status.lastAccessTime << " " << status.lastWriteTime;
  EXPECT_EQ(lines[0], ours.str());

  ASSERT_TRUE(File::GetFileStat(PathOf("folder"), &status, &error));
  EXPECT_EQ(0x10u, status.attributes);
  // A folder reports length 0, whatever size the file system gives for the folder itself.
  EXPECT_EQ(0, status.length);
  EXPECT_FALSE(File::GetFileStat(PathOf("missing"), &status, &error));
  EXPECT_EQ(kErrorCodeFileNotFound, error);
}

TEST_F(FileTest, DeleteRefusesReadOnlyFiles) {
  const std::string path = MakeFile("locked");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  int32_t error = -1;
  // POSIX unlink looks at the permissions of the folder and not at those of the file, so it would
  // succeed here. The refusal has to come from a check of the file's own write permission before
  // the delete.
  EXPECT_FALSE(File::DeleteFile(path, &error));
  EXPECT_EQ(kErrorCodeAccessDenied, error);
  EXPECT_EQ(0, access(path.c_str(), F_OK));
  EXPECT_FALSE(File::DeleteFile(PathOf("missing"), &error));
  EXPECT_EQ(kErrorCodeFileNotFound, error);
  EXPECT_TRUE(File::DeleteFile(MakeFile("doomed"), &error));
  EXPECT_EQ(0, error);
  EXPECT_NE(0, access(PathOf("doomed").c_str(), F_OK));
}

TEST_F(FileTest, CopyFileOverwritesOrRefuses) {
  // Larger than one copy buffer, so the copy loops.
  std::string big(200000, 'x');
  // The term i / 251 keeps neighbouring stretches of 256 bytes from being equal: byte 0 is 0,
  // while byte 256 is 1792 + 1, which is 1 modulo 256. A block copied twice or to the wrong place
  // therefore tends to show up.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  const std::string source = MakeFile("source", big);
  // A new file would normally get 0644 under the common mask 022, so finding 0640 on the copy
  // shows that the mode came from the source.
  ASSERT_EQ(0, chmod(source.c_str(), 0640));
  const std::string existing = MakeFile("existing", "old contents that are longer");
  int32_t error = -1;

  EXPECT_TRUE(File::CopyFile(source, PathOf("fresh"), false, &error));
  EXPECT_EQ(0, error);
  EXPECT_EQ(big, ReadAll(PathOf("fresh")));
  struct stat status;
  ASSERT_EQ(0, stat(PathOf("fresh").c_str(), &status));
  EXPECT_EQ(0640u, status.st_mode & 0777);

  // Without permission to overwrite, the copy must fail before it touches the destination.
  EXPECT_FALSE(File::CopyFile(source, existing, false, &error));
  EXPECT_EQ(kErrorCodeFileExists, error);
  EXPECT_EQ("old contents that are longer", ReadAll(existing));

  // An overwrite succeeds and still reports that the destination existed.
  EXPECT_TRUE(File::CopyFile(source, existing, true, &error));
  EXPECT_EQ(kErrorCodeAlreadyExists, error);
  EXPECT_EQ(big, ReadAll(existing));

  // The previous call left a nonzero code behind. Resetting it shows that this call itself writes
  // 0 when the destination is new, even with overwriting allowed.
  error = -1;
  EXPECT_TRUE(File::CopyFile(source, PathOf("fresh2"), true, &error));
  EXPECT_EQ(0, error);
  EXPECT_EQ(big, ReadAll(PathOf("fresh2")));

  EXPECT_FALSE(File::CopyFile(PathOf("missing"), PathOf("x"), true, &error));
  EXPECT_EQ(kErrorCodeFileNotFound, error);
  EXPECT_FALSE(File::CopyFile(source, PathOf("no/folder"), true, &error));
}

// Opening the destination with truncation would empty the source before a byte is read.
TEST_F(FileTest, CopyFileOntoItselfKeepsTheContents) {
  const std::string source = MakeFile("self", "precious");
  // A hard link is a second name for the same file, so comparing the two path strings would not
  // notice that source and destination are one. The contents are read after both attempts.
  ASSERT_EQ(0, link(source.c_str(), PathOf("alias").c_str()));
  int32_t error = -1;
  EXPECT_FALSE(File::CopyFile(source, source, true, &error));
  EXPECT_EQ(kErrorCodeSharingViolation, error);
  EXPECT_FALSE(File::CopyFile(source, PathOf("alias"), true, &error));
  EXPECT_EQ("precious", ReadAll(source));
}

TEST_F(FileTest, MoveFileRules) {
  const std::string source = MakeFile("source", "moved");
  const std::string other = MakeFile("other", "other");
  int32_t error = -1;

  // rename would silently replace an existing target, so the refusal has to be decided before it
  // is called.
  EXPECT_FALSE(File::MoveFile(source, other, &error));
  EXPECT_EQ(kErrorCodeAlreadyExists, error);

  // Even a handle that shares reading and writing blocks the move, so a file must be closed before
  // it can get a new name.
  FileHandle* handle = File::Open(source, File::kModeOpen, File::kAccessRead, File::kShareReadWrite, 0, &error);
  ASSERT_NE(File::InvalidHandle(), handle);
  EXPECT_FALSE(File::MoveFile(source, PathOf("target"), &error));
  EXPECT_EQ(kErrorCodeSharingViolation, error);
  File::Close(handle, &error);

  // Onto itself: the same file is no obstacle, so rename runs (and changes nothing).
  EXPECT_TRUE(File::MoveFile(source, source, &error));
  EXPECT_EQ(0, error);
  EXPECT_TRUE(File::MoveFile(source, PathOf("target"), &error));
  EXPECT_EQ("moved", ReadAll(PathOf("target")));
  EXPECT_NE(0, access(source.c_str(), F_OK));

  EXPECT_FALSE(File::MoveFile(PathOf("missing"), PathOf("x"), &error));
  EXPECT_EQ(kErrorCodeFileNotFound, error);
  EXPECT_FALSE(File::MoveFile(PathOf("gone/missing"), PathOf("x"), &error));
  EXPECT_EQ(kErrorCodePathNotFound, error);
}

// /dev/shm is its own file system on Linux: rename cannot cross into it.
TEST_F(FileTest, MoveFileAcrossFileSystemsCopiesFilesButNotFolders) {
  struct stat shm, tmp;
  // Different device numbers mean different file systems. Where both folders lie on the same one,
  // or the second is not writable, the case cannot be set up and the test is skipped.
  if (stat("/dev/shm", &shm) != 0 || stat(m_Folder.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move to";
  const std::string source = MakeFile("travels", "across");
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  // The process number keeps runs at the same time from using the same target name.
  const std::string target = "/dev/shm/travik_moved_" + std::to_string(getpid());
  int32_t error = -1;
  // rename fails between file systems, so the contents must be copied and the source removed
  // afterwards, which the checks below confirm.
  EXPECT_TRUE(File::MoveFile(source, target, &error));
  EXPECT_EQ(0, error);
  EXPECT_EQ("across", ReadAll(target));
  EXPECT_NE(0, access(source.c_str(), F_OK));
  // The target lies outside the test folder, so TearDown would not remove it. It must also be gone
  // before the next move, which would otherwise meet an existing target.
  unlink(target.c_str());
  // The copying fallback does not extend to folders: the error is passed on and the source folder
  // stays where it is.
  EXPECT_FALSE(File::MoveFile(PathOf("folder"), target, &error));
  EXPECT_EQ(kErrorCodeNotSameDevice, error);
  EXPECT_EQ(0, access(PathOf("folder").c_str(), F_OK));
}

// A path holding a NUL names no file: cut at the NUL it would name "kept.txt" or "made", which each
// call must leave as it was.
TEST_F(FileTest, EveryCallRefusesAPathHoldingANul) {
  const std::string kept = MakeFile("kept.txt", "kept");
  // The NUL is built by count, because appending the literal "\0" would add nothing: as a C string
  // it is empty.
  const std::string nul = kept + std::string(1, '\0') + ".png";
  const std::string made = PathOf("made");
  const std::string madeNul = made + std::string(1, '\0') + "x";
  struct Case {
    const char* call;
    std::function<bool(int32_t*)> run;  // true when the call reports success
  };
  // The lambdas capture the local paths by reference, which is fine as they run within this test.
  // Each row turns the call's own way of reporting failure, such as an invalid handle or false,
  // into one bool.
  const Case cases[] = {
      {"Open",
       [&](int32_t* e) {
         return File::Open(nul, File::kModeOpen, File::kAccessRead, File::kShareReadWrite, 0, e) != File::InvalidHandle();
       }},
      {"Open to create",
       [&](int32_t* e) {
         return File::Open(madeNul, File::kModeCreate, File::kAccessWrite, File::kShareNone, 0, e) != File::InvalidHandle();
       }},
      {"GetFileAttributes", [&](int32_t* e) { return File::GetFileAttributes(nul, e) != kFileAttributesInvalid; }},
      {"GetFileStat", [&](int32_t* e) { FileStat stat; return File::GetFileStat(nul, &stat, e); }},
      {"DeleteFile", [&](int32_t* e) { return File::DeleteFile(nul, e); }},
      {"CopyFile from", [&](int32_t* e) { return File::CopyFile(nul, made, false, e); }},
      {"CopyFile to", [&](int32_t* e) { return File::CopyFile(kept, madeNul, false, e); }},
      {"MoveFile from", [&](int32_t* e) { return File::MoveFile(nul, made, e); }},
      {"MoveFile to", [&](int32_t* e) { return File::MoveFile(kept, madeNul, e); }},
      {"Directory::Create", [&](int32_t* e) { return Directory::Create(madeNul, e); }},
      {"Directory::GetFileSystemEntries",
       [&](int32_t* e) {
         // This call returns a set, so a non-empty one counts as success. If the pattern were cut
         // at the NUL it would read "*.txt" and find "kept.txt".
         return !Directory::GetFileSystemEntries(m_Folder, PathOf("*.txt") + std::string(1, '\0'), 0, 0, e).empty();
       }},
  };
  for (const Case& c : cases) {
    int32_t error = -1;
    EXPECT_FALSE(c.run(&error)) << c.call;
    EXPECT_EQ(kErrorCodeInvalidName, error) << c.call;
    // Checked after every call, so that the message names the call that did the damage. Cut at the
    // NUL, the delete would remove "kept.txt" and the second move would rename it to "made".
    EXPECT_EQ("kept", ReadAll(kept)) << c.call;
    EXPECT_NE(0, access(made.c_str(), F_OK)) << c.call;
  }
}

typedef TempFolderTest DirectoryTest;

TEST_F(DirectoryTest, CreateAndCurrent) {
  int32_t error = -1;
  EXPECT_TRUE(Directory::Create(PathOf("made"), &error));
  EXPECT_EQ(0, error);
  // An existing folder is an error and not a quiet success, so callers that merely want the folder
  // to exist must accept this code.
  EXPECT_FALSE(Directory::Create(PathOf("made"), &error));
  EXPECT_EQ(kErrorCodeFileExists, error);
  // One level is created per call; a missing parent is not made along the way.
  EXPECT_FALSE(Directory::Create(PathOf("no/parent"), &error));
  EXPECT_EQ(kErrorCodePathNotFound, error);

  char expected[4096];
  ASSERT_NE(nullptr, getcwd(expected, sizeof(expected)));
  EXPECT_EQ(expected, Directory::GetCurrent(&error));
  EXPECT_EQ(0, error);
}

// Listings are checked against Python's fnmatch over the same folder.
TEST_F(DirectoryTest, ListingMatchesPatternsLikeFnmatch) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The names cover upper and lower case, no dot, several dots, a trailing dot and a leading dot.
  // fnmatch lets "*" match a leading dot, unlike a shell, so ".hidden" is expected in the full
  // listing.
  for (const char* name : {"abc", "ac", "ABC", "abbc", "a.txt", "b.c", "noext", "a.b.c", ".hidden", "x.", "name"})
    MakeFile(name);
  ASSERT_EQ(0, mkdir(PathOf("sub.dir").c_str(), 0777));
  ASSERT_EQ(0, mkdir(PathOf("subdir").c_str(), 0777));
  // A pattern ending in ".*" also matches names without that ending: "*.*" is tried again as "*"
  // and finds "noext", and "name.*" as "name". The empty pattern matches nothing.
  const char* patterns[] = {"*", "*.*", "a?c", "a*c", "*.", "name.*", "**.c", "?", "", "a**b*c", "*.t?t", "sub*"};

  std::string input;
  // A tab separates folder and pattern, so an empty pattern still gives a line that splits into
  // two fields.
  for (const char* pattern : patterns) input += m_Folder + "\t" + pattern + "\n";
  // One output line per pattern: the full paths, sorted by their bytes, joined by tabs.
  const char* script =
      "import sys, os, fnmatch\n"
      "for line in sys.stdin:\n"
      "    folder, pattern = line.rstrip('\\n').split('\\t')\n"
      "    names = set()\n"
      "    for p in ([pattern, pattern[:-2]] if pattern.endswith('.*') else [pattern]):\n"
      "        if p:\n"
      "            names |= {n for n in os.listdir(folder) if fnmatch.fnmatchcase(n, p)}\n"
      "    paths = sorted((folder + '/' + n).encode() for n in names)\n"
      "    print('\\t'.join(p.decode() for p in paths))\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  // A pattern without matches still prints an empty line, so line i belongs to pattern i.
  ASSERT_EQ(sizeof(patterns) / sizeof(patterns[0]), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    int32_t error = -1;
    // std::set orders strings by their bytes, the order in which the script sorts its encoded
    // paths, so both sides can be compared as joined text.
    const std::set<std::string> ours = Directory::GetFileSystemEntries("", PathOf(patterns[i]), 0, 0, &error);
    EXPECT_EQ(0, error);
    std::string joined;
    for (const std::string& path : ours) joined += (joined.empty() ? "" : "\t") + path;
    EXPECT_EQ(lines[i], joined) << "pattern \"" << patterns[i] << "\"";
  }
}

TEST_F(DirectoryTest, ListingKeepsEntriesWithTheWantedAttributes) {
  MakeFile("file");
  MakeFile(".hidden");
  ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0777));
  int32_t error = -1;
  const std::set<std::string> folders =
      Directory::GetFileSystemEntries("", PathOf("*"), kFileAttributeDirectory, kFileAttributeDirectory, &error);
  EXPECT_EQ(std::set<std::string>{PathOf("folder")}, folders);
  // The third argument holds the wanted values of the bits picked by the fourth. Here both bits
  // must be clear: ".hidden" has 0x2 set and "folder" 0x10, so both drop out and "file" remains.
  const std::set<std::string> visibleFiles = Directory::GetFileSystemEntries(
      "", PathOf("*"), 0, kFileAttributeDirectory | kFileAttributeHidden, &error);
  EXPECT_EQ(std::set<std::string>{PathOf("file")}, visibleFiles);

  // The code describes the folder being listed: "missing" lacks just its last name, while
  // "missing/deeper" also lacks its parent.
  EXPECT_TRUE(Directory::GetFileSystemEntries("", PathOf("missing/*"), 0, 0, &error).empty());
  EXPECT_EQ(kErrorCodeFileNotFound, error);
  EXPECT_TRUE(Directory::GetFileSystemEntries("", PathOf("missing/deeper/*"), 0, 0, &error).empty());
  EXPECT_EQ(kErrorCodePathNotFound, error);
}

typedef TempFolderTest MemoryMappedFileTest;

TEST_F(MemoryMappedFileTest, MapsTheWholeFileOrAPage) {
  const long page = sysconf(_SC_PAGESIZE);
  // Three full pages and 100 bytes, so the end of the file does not fall on a page boundary.
  std::string contents(static_cast<size_t>(page) * 3 + 100, '\0');
  // The modulus does not divide the page size, so the pages start differently: with pages of 4096
  // bytes the second one begins with 4096 % 253 = 48. A map made at the wrong offset would
  // therefore fail the comparison.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 253);
  const std::string path = MakeFile("mapped", contents);
  int32_t error = -1;
  FileHandle* handle = File::Open(path, File::kModeOpen, File::kAccessRead, File::kShareRead, 0, &error);
  ASSERT_NE(File::InvalidHandle(), handle);

  // Length 0 asks for everything up to the end of the file.
  const char* whole = static_cast<const char*>(MemoryMappedFile::Map(handle, 0, 0));
  ASSERT_NE(nullptr, whole);
  EXPECT_EQ(0, memcmp(whole, contents.data(), contents.size()));
  const char* second = static_cast<const char*>(MemoryMappedFile::Map(handle, 100, page));
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(0, memcmp(second, contents.data() + page, 100));

  // An offset that is no page multiple, and a closed descriptor, give no map.
  EXPECT_EQ(nullptr, MemoryMappedFile::Map(handle, 10, 1));
  // Given length 0, Unmap has to know the size from the time of mapping, found by the address. The
  // second map passes its own length.
  MemoryMappedFile::Unmap(const_cast<char*>(whole), 0);
  MemoryMappedFile::Unmap(const_cast<char*>(second), 100);
  File::Close(handle, &error);
  EXPECT_EQ(nullptr, MemoryMappedFile::Map(File::InvalidHandle(), 0, 0));
}

TEST_F(MemoryMappedFileTest, AnEmptyFileHasNoMap) {
  const std::string path = MakeFile("empty", "");
  int32_t error = -1;
  FileHandle* handle = File::Open(path, File::kModeOpen, File::kAccessRead, File::kShareRead, 0, &error);
  // A length of 0 resolves to the size of the file, which is also 0, and mmap refuses a mapping of
  // no bytes.
  EXPECT_EQ(nullptr, MemoryMappedFile::Map(handle, 0, 0));
  File::Close(handle, &error);
}

// After an unmap the address may be handed out again; a repeated unmap by address alone must not take it.
TEST_F(MemoryMappedFileTest, RepeatedUnmapLeavesNewMappingsAlone) {
  const std::string path = MakeFile("mapped", std::string(4096, 'm'));
  int32_t error = -1;
  FileHandle* handle = File::Open(path, File::kModeOpen, File::kAccessRead, File::kShareRead, 0, &error);
  void* first = MemoryMappedFile::Map(handle, 0, 0);
  ASSERT_NE(nullptr, first);
  MemoryMappedFile::Unmap(first, 0);
  // MAP_FIXED_NOREPLACE maps at exactly this address or fails if something is still there, so
  // success also proves that the first unmap released it.
  void* reused = mmap(first, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(first, reused);
  static_cast<char*>(reused)[0] = 'k';
  // No length is passed, so Unmap depends on what it remembers about the address, and that must
  // have been dropped by the first call.
  MemoryMappedFile::Unmap(first, 0);
  // If the repeated call had removed the new mapping, this read would crash the test and not
  // merely fail it.
  EXPECT_EQ('k', static_cast<char*>(reused)[0]);
  munmap(reused, 4096);
  File::Close(handle, &error);
}

}  // namespace
