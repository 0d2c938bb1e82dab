// The local handler against a real folder tree: open modes, the error codes, reads at the end, seeking,
// enumeration filters, deletion, advisory locks seen from another process, the system folders and the
// backup-exclusion attribute.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Files/TemporaryFolder.h"
#include "LogCapture.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileMove.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"

namespace {

// Exercises the local file handler through accessors, entries and the free functions, and checks
// the results against the disk with separate reads and system calls. Each test gets its own
// temporary folder holding data.bin with ten digits, so offsets and sizes can be read off the
// contents. EnumerationTest adds a tree of hidden, ignored and temporary names, and
// PlatformFoldersTest resets the host's folder settings after each test. LockHolder takes a lock
// from a child process, and ScopedEnvironment changes a variable for one scope. Settings and
// variables belong to the whole process, so tests that change them have to restore them.
class LocalFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    ASSERT_TRUE(WriteWholeFile(m_Folder / "data.bin", "0123456789"));
  }
  std::string Path(const std::string& name) const { return m_Folder / name; }
  TemporaryFolder m_Folder;
};

// Cuts the base and one separator from each path, so each item must lie below base. The names are
// sorted because a directory listing comes in no fixed order.
std::vector<std::string> SortedNames(const dynamic_array<FileEnumerationItem>& items, const std::string& base) {
  std::vector<std::string> names;
  for (const FileEnumerationItem& item : items) names.push_back(std::string(item.path).substr(base.size() + 1));
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LocalFileSystemTest, OpenModeTable) {
  ASSERT_TRUE(WriteWholeFile(Path("plain"), "x"));
  struct Case {
    const char* name;
    const char* path;  // below the folder
    uint32_t mode;
    bool opens;
    FileSystemError error;
    uint64_t position;     // right after the open
    const char* contents;  // of the file afterwards, "<missing>" when there is none
  };
  const Case cases[] = {
      {"read an existing file", "data.bin", kFileOpenRead, true, kFileErrorNone, 0, "0123456789"},
      {"read a missing file", "none", kFileOpenRead, false, kFileErrorNotFound, 0, "<missing>"},
      {"write empties an existing file", "data.bin", kFileOpenWrite, true, kFileErrorNone, 0, ""},
      {"write creates a missing file", "new", kFileOpenWrite, true, kFileErrorNone, 0, ""},
      {"read-write keeps an existing file", "data.bin", kFileOpenReadWrite, true, kFileErrorNone, 0, "0123456789"},
      {"read-write creates a missing file", "new", kFileOpenReadWrite, true, kFileErrorNone, 0, ""},
      {"append starts at the end", "data.bin", kFileOpenAppend, true, kFileErrorNone, 10, "0123456789"},
      {"write into a missing folder", "none/new", kFileOpenWrite, false, kFileErrorNotFound, 0, "<missing>"},
      {"write below a file", "plain/new", kFileOpenWrite, false, kFileErrorOther, 0, "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier rows may have emptied data.bin or created "new", so both are put back to their
    // starting state. The unlink result is ignored, as "new" is often absent.
    ASSERT_TRUE(WriteWholeFile(Path("data.bin"), "0123456789"));
    unlink(Path("new").c_str());
    FileAccessor accessor;
    EXPECT_EQ(accessor.OpenPath(Path(c.path).c_str(), c.mode, 0), c.opens);
    // Read after successful opens too, where it must be kFileErrorNone.
    EXPECT_EQ(accessor.GetEntry().GetError(), c.error);
    EXPECT_EQ(accessor.GetPosition(), c.position);
    // Closing succeeds even when the open before it failed.
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadWholeFile(Path(c.path)), c.contents);
  }
}

TEST_F(LocalFileSystemTest, ErrorsOfRefusedOperations) {
  // Root may open anything on a disk; the kernel's own files still refuse writing.
  FileAccessor denied;
  EXPECT_FALSE(denied.OpenPath("/sys/kernel/notes", kFileOpenWrite, 0));
  EXPECT_EQ(denied.GetEntry().GetError(), kFileErrorAccessDenied);

  FileEntry missing(Path("none").c_str());
  FileEntry target(Path("other").c_str());
  // Both paths are in the same folder, so the missing source is the only reason to fail. The error
  // is left on the source entry, not on the target.
  EXPECT_FALSE(missing.GetHandler()->Move(missing, target));
  EXPECT_EQ(missing.GetError(), kFileErrorNotFound);

  // /dev/shm is another file system.
  const std::string elsewhere = "/dev/shm/orvex_local_fs_test_" + std::to_string(getpid());
  FileEntry source(Path("data.bin").c_str());
  FileEntry away(elsewhere.c_str());
  // A rename cannot cross file systems, and the handler's Move reports that instead of copying the
  // file.
  EXPECT_FALSE(source.GetHandler()->Move(source, away));
  EXPECT_EQ(source.GetError(), kFileErrorCrossDevice);
}

TEST_F(LocalFileSystemTest, ReadsAtTheEndAndSeeks) {
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath(Path("data.bin").c_str(), kFileOpenRead, 0));
  char buffer[16] = {};
  // Starts at a value no read here can give, so a count that is left unset shows up.
  uint64_t bytesRead = 99;
  // Asks for 16 bytes at offset 8 of 10: the 2 bytes left are a success, not an error.
  EXPECT_TRUE(accessor.ReadAt(8, sizeof(buffer), buffer, bytesRead));
  EXPECT_EQ(bytesRead, 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  // Past the end is a successful read of nothing; a sequential read at the end is a failure without error.
  EXPECT_TRUE(accessor.ReadAt(100, 4, buffer, bytesRead));
  EXPECT_EQ(bytesRead, 0u);
  ASSERT_TRUE(accessor.Seek(0, kFileSeekEnd));
  EXPECT_FALSE(accessor.Read(4, buffer, bytesRead));
  EXPECT_EQ(bytesRead, 0u);
  EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorNone);

  // Origins outside 1..3 count from the start.
  for (uint32_t origin : {0u, 7u}) {
    // Moves off the start first, so that an origin wrongly taken as the current position would not
    // end at 4. In the second round the position is 7, and such a seek would give 11.
    ASSERT_TRUE(accessor.Seek(3, kFileSeekCurrent));
    ASSERT_TRUE(accessor.Seek(4, origin));
    EXPECT_EQ(accessor.GetPosition(), 4u);
  }
  // From the end, 10 - 3 = 7, so 3 of the 8 bytes asked for are read.
  ASSERT_TRUE(accessor.Seek(-3, kFileSeekEnd));
  EXPECT_TRUE(accessor.Read(8, buffer, bytesRead));
  EXPECT_EQ(std::string(buffer, bytesRead), "789");
}

TEST_F(LocalFileSystemTest, SmallAndLargeReadsAgreeWithTheFile) {
  std::string contents(10007, '\0');
  // The bytes i * 7 repeat every 256; adding i / 251 shifts them, so data read from 256 bytes too
  // far on would not match.
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7 + i / 251);
  ASSERT_TRUE(WriteWholeFile(Path("pattern"), contents));
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath(Path("pattern").c_str(), kFileOpenRead, 0));
  // Steps that straddle the read-ahead's edges, then jumps back and forth.
  std::string sequential;
  char buffer[8192];
  uint64_t bytesRead = 0;
  while (accessor.Read(7, buffer, bytesRead)) sequential.append(buffer, bytesRead);
  // 10007 is 1429 * 7 + 4, so the last successful read is a short one of 4 bytes, and the read
  // after it ends the loop.
  EXPECT_EQ(sequential, contents);
  struct Step {
    int64_t seek;
    uint32_t origin;
    uint64_t size;
  };
  // The steps build on each other. The first reads 4090 to 4102, the second goes back 20 to 4082
  // and gets only the 5925 bytes left, the third starts at 10007 - 5000 = 5007, and the last goes
  // on from 4, where the fourth ended.
  for (const Step& step : {Step{4090, kFileSeekBegin, 12}, Step{-20, kFileSeekCurrent, 8192}, Step{-5000, kFileSeekEnd, 4096},
                           Step{1, kFileSeekBegin, 3}, Step{0, kFileSeekCurrent, 5000}}) {
    ASSERT_TRUE(accessor.Seek(step.seek, step.origin));
    const uint64_t at = accessor.GetPosition();
    ASSERT_TRUE(accessor.Read(step.size, buffer, bytesRead));
    // substr stops at the end of the text just as the read stops at the end of the file, so short
    // reads need no case of their own.
    EXPECT_EQ(std::string(buffer, bytesRead), contents.substr(at, step.size));
    EXPECT_EQ(accessor.GetPosition(), at + bytesRead);
  }
  ASSERT_TRUE(accessor.ReadAt(10000, 100, buffer, bytesRead));
  EXPECT_EQ(std::string(buffer, bytesRead), contents.substr(10000));
  // A position before the start of the file is refused.
  EXPECT_FALSE(accessor.Seek(-1, kFileSeekBegin));
  // A file open for reading refuses writing.
  uint64_t written = 0;
  EXPECT_FALSE(accessor.Write(1, "x", written));
  EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorOther);
}

TEST_F(LocalFileSystemTest, WritesLengthAndSizeOfAnOpenFile) {
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath(Path("data.bin").c_str(), kFileOpenReadWrite, 0));
  uint64_t written = 0;
  // Writes past the end of the ten bytes, leaving a gap at offsets 10 and 11, so the size becomes
  // 12 + 2 = 14.
  ASSERT_TRUE(accessor.WriteAt(12, 2, "ab", written));
  EXPECT_EQ(written, 2u);
  // Buffered bytes count: the size is that of the open file.
  EXPECT_EQ(accessor.Size(), 14u);
  // Cuts off "ab" and one byte of the gap, leaving the ten digits and one zero byte.
  ASSERT_TRUE(accessor.SetFileLength(11));
  // Closed before the check, because ReadWholeFile opens the file on its own and would not see
  // bytes still buffered here.
  ASSERT_TRUE(accessor.Close());
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  EXPECT_EQ(ReadWholeFile(Path("data.bin")), std::string("0123456789\0", 11));
}

TEST_F(LocalFileSystemTest, PathTextTables) {
  LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
  struct ParentCase {
    const char* path;
    bool has;
    const char* parent;
  };
  for (const ParentCase& c : {ParentCase{"/a/b/", true, "/a"}, ParentCase{"/a", true, ""},
                              ParentCase{"a\\b\\c", true, "a/b"}, ParentCase{"a", false, "unchanged"}}) {
    SCOPED_TRACE(c.path);
    // A marker text: a path without a parent must leave the output as it was. In the other rows a
    // trailing separator is ignored, so "/a/b/" gives "/a", and backslashes come back as slashes.
    EngineString parent("unchanged");
    EXPECT_EQ(local.GetParentPath(c.path, parent), c.has);
    EXPECT_EQ(std::string(parent.view()), c.parent);
  }
  struct ComponentCase {
    const char* path;
    const char* component;
  };
  for (const ComponentCase& c : {ComponentCase{"a/b/c", "c"}, ComponentCase{"a\\b", "b"}, ComponentCase{"abc", "abc"}}) {
    EXPECT_STREQ(local.GetLastPathComponent(c.path), c.component);
    // The entry must give the same answer as the handler, also when the path has no separator and
    // is its own last component.
    EXPECT_STREQ(FileEntry(c.path).GetLastPathComponent(), c.component);
  }

  // Sets a known directory and returns the old one, which the end of the test puts back.
  const EngineString previous = ExchangeCurrentDirectoryBuffer("/var/app");
  EXPECT_EQ(std::string(ToAbsolutePath("data/x").view()), "/var/app/data/x");
  EXPECT_EQ(std::string(ToAbsolutePath("/x").view()), "/x");
  EXPECT_EQ(std::string(ToAbsolutePath("~").view()), std::string(local.GetHomeFolder().view()));
  EXPECT_EQ(std::string(ToAbsolutePath("~/x").view()), std::string(local.GetHomeFolder().view()) + "/x");
  ResetCurrentDirectory();
  // Without a current directory, a relative path stays as it is.
  EXPECT_EQ(std::string(ToAbsolutePath("rel").view()), "rel");
  // A directory too long to hold is refused rather than cut into another folder.
  {
    LogCapture log;
    // 1101 characters, over the limit of 1039. The buffer was reset before and must still be empty
    // afterwards.
    SetCurrentDirectory(("/" + std::string(1100, 'd')).c_str());
    EXPECT_TRUE(log.Contains("longer than 1039"));
  }
  EXPECT_EQ(std::string(GetCurrentDirectoryBuffer().view()), "");
  SetCurrentDirectory(previous.c_str());
}

class EnumerationTest : public LocalFileSystemTest {
 protected:
  // Folders come before the files in them, and parents before their children, because mkdir makes
  // one level at a time. "b.tmp" is a folder and "a.TMP" a file, so the temporary-name filter is
  // tested for both kind and letter case.
  void SetUp() override {
    LocalFileSystemTest::SetUp();
    for (const char* folder : {"tree", "tree/.git", "tree/CVS", "tree/b.tmp", "tree/sub", "tree/.hidden"})
      ASSERT_EQ(mkdir(Path(folder).c_str(), 0755), 0);
    for (const char* file : {"tree/a.TMP", "tree/notes~", "tree/.profile", "tree/plain.txt", "tree/sub/deep.txt",
                             "tree/.hidden/inner"})
      ASSERT_TRUE(WriteWholeFile(Path(file), "x"));
  }
};

TEST_F(EnumerationTest, FilterTable) {
  struct Case {
    uint32_t filter;
    // Must be listed in byte order to match SortedNames: the dot first, then capitals, then small
    // letters, then so on within each name.
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {".git", ".hidden", ".profile", "CVS", "a.TMP", "b.tmp", "notes~", "plain.txt", "sub"}},
      {kEnumerateSkipHiddenFiles, {".git", ".hidden", "CVS", "a.TMP", "b.tmp", "notes~", "plain.txt", "sub"}},
      {kEnumerateSkipHiddenFolders, {".profile", "CVS", "a.TMP", "b.tmp", "notes~", "plain.txt", "sub"}},
      {kEnumerateSkipVisibleFiles, {".git", ".hidden", ".profile", "CVS", "b.tmp", "sub"}},
      {kEnumerateSkipVisibleFolders, {".git", ".hidden", ".profile", "a.TMP", "notes~", "plain.txt"}},
      {kEnumerateSkipIgnoredNames, {"a.TMP", "b.tmp", "plain.txt", "sub"}},
      // A folder named like a temporary file stays.
      {kEnumerateSkipTemporaryFiles, {".git", ".hidden", ".profile", "CVS", "b.tmp", "notes~", "plain.txt", "sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    dynamic_array<FileEnumerationItem> items;
    // Not recursive, so deep.txt and inner must not appear in any row.
    ASSERT_TRUE(GetFileSystem().Enumerate(Path("tree").c_str(), items, false, c.filter));
    EXPECT_EQ(SortedNames(items, Path("tree")), c.names);
  }
}

TEST_F(EnumerationTest, RecursiveListingPutsEachFolderContentsRightAfterIt) {
  dynamic_array<FileEnumerationItem> items;
  ASSERT_TRUE(GetFileSystem().Enumerate(Path("tree").c_str(), items, true, kEnumerateSkipIgnoredNames));
  EXPECT_EQ(SortedNames(items, Path("tree")), (std::vector<std::string>{"a.TMP", "b.tmp", "plain.txt", "sub", "sub/deep.txt"}));
  // The sorted comparison above hides the listing order, so it is checked on the unsorted items
  // here.
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string path = items[i].path;
    if (path == Path("tree/sub")) {
      // Ends the test before items[i + 1] could be read past the end.
      ASSERT_LT(i + 1, items.size());
      EXPECT_EQ(std::string(items[i + 1].path), Path("tree/sub/deep.txt"));
      EXPECT_TRUE(items[i].isDirectory);
    }
  }
  std::set<EngineString> contents;
  ASSERT_TRUE(GetFolderContents(Path("tree/sub").c_str(), 0, contents));
  // The set holds full paths, not names relative to the folder.
  EXPECT_EQ(contents, (std::set<EngineString>{EngineString(Path("tree/sub/deep.txt").c_str())}));
  dynamic_array<FileEnumerationItem> none;
  EXPECT_FALSE(GetFileSystem().Enumerate(Path("missing").c_str(), none, false, 0));
}

TEST_F(LocalFileSystemTest, DeleteTable) {
  ASSERT_EQ(mkdir(Path("full").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Path("full/inner").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("full/inner/f"), "x"));
  ASSERT_EQ(mkdir(Path("target").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("target/kept"), "x"));
  ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);

  // A folder with contents is refused without the recursive flag, and nothing below it may be
  // lost.
  EXPECT_FALSE(FileEntry(Path("full").c_str()).Delete(false));
  EXPECT_TRUE(PathExists(Path("full/inner/f").c_str()));
  // A link to a folder goes; the folder it points to and its contents stay.
  EXPECT_TRUE(FileEntry(Path("link").c_str()).Delete(true));
  EXPECT_FALSE(PathExists(Path("link").c_str()));
  EXPECT_EQ(ReadWholeFile(Path("target/kept")), "x");
  EXPECT_TRUE(FileEntry(Path("full").c_str()).Delete(true));
  EXPECT_FALSE(PathExists(Path("full").c_str()));
  // Deleting a path that is already gone is a failure, not a success.
  EXPECT_FALSE(DeletePath(Path("full").c_str()));
}

// Makes the file impossible to unlink: immutable for root, who passes permission checks, else through
// a folder without write permission.
void Pin(const std::string& folder, const std::string& file, bool pinned) {
  if (geteuid() == 0) {
    ASSERT_EQ(std::system(("chattr " + std::string(pinned ? "+i " : "-i ") + file).c_str()), 0);
  } else {
    // Removing a file changes its folder, so it is the folder's write permission that counts, not
    // the file's.
    ASSERT_EQ(chmod(folder.c_str(), pinned ? 0555 : 0755), 0);
  }
}

TEST_F(LocalFileSystemTest, DeleteRecursiveReportsAFailedDeletion) {
  ASSERT_EQ(mkdir(Path("full").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("full/f"), "x"));
  Pin(Path("full"), Path("full/f"), true);
  const FileEntry full(Path("full").c_str());
  // The failure on the inner file has to reach the caller, although the handler works through the
  // tree step by step.
  EXPECT_FALSE(full.GetHandler()->DeleteRecursive(full));
  EXPECT_TRUE(PathExists(Path("full/f").c_str()));
  // Has to be undone before the folder can be deleted, by the next call or by any later cleanup.
  Pin(Path("full"), Path("full/f"), false);
  EXPECT_TRUE(full.GetHandler()->DeleteRecursive(full));
  EXPECT_FALSE(PathExists(Path("full").c_str()));
}

// flock(1) in a child process holds the lock until told to go by closing its standard input.
class LockHolder {
 public:
  // Starts the child and waits until it prints the first byte of "locked", which happens only
  // after flock has the lock. When the constructor returns, Locked tells whether the lock is
  // really held, so no sleep is needed.
  LockHolder(const std::string& path, const char* mode) {
    int ready[2];
    if (pipe(m_Release) != 0 || pipe(ready) != 0) return;
    m_Child = fork();
    if (m_Child == 0) {
      dup2(m_Release[0], STDIN_FILENO);
      dup2(ready[1], STDOUT_FILENO);
      // The child must drop its own copy of the write end; while one is open, cat would not see
      // the end of its input and the lock would stay.
      close(m_Release[1]);
      close(ready[0]);
      execl("/usr/bin/flock", "flock", mode, path.c_str(), "sh", "-c", "echo locked; cat >/dev/null", nullptr);
      // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
      // from the parent.
      _exit(127);
    }
    close(m_Release[0]);
    // Without this, the parent's own write end would keep the read below waiting for good if the
    // child ended without printing.
    close(ready[1]);
    char byte = 0;
    // A child that dies first gives 0 bytes, which leaves m_Locked false.
    m_Locked = read(ready[0], &byte, 1) == 1 && byte == 'l';
    close(ready[0]);
  }
  ~LockHolder() {
    // Ends cat's input, so the shell exits and flock with it. Waiting for the child then makes
    // sure the lock is gone before the next statement tests for it.
    close(m_Release[1]);
    if (m_Child > 0) waitpid(m_Child, nullptr, 0);
  }
  bool Locked() const { return m_Locked; }

 private:
  int m_Release[2] = {-1, -1};
  // Stays -1 when a pipe cannot be made. The destructor tests for > 0 because waitpid with -1
  // would wait for any child of the process.
  pid_t m_Child = -1;
  bool m_Locked = false;
};

TEST_F(LocalFileSystemTest, AFileLockedByAnotherProcessReadsAsLocked) {
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Path("folder/a"), "x"));
  ASSERT_TRUE(WriteWholeFile(Path("folder/b"), "x"));
  EXPECT_FALSE(IsFileLocked(Path("data.bin").c_str()));
  EXPECT_FALSE(IsFileLocked(Path("folder").c_str()));
  EXPECT_FALSE(IsFileLocked(Path("missing").c_str()));
  {
    LockHolder holder(Path("data.bin"), "--exclusive");
    ASSERT_TRUE(holder.Locked());
    EXPECT_TRUE(IsFileLocked(Path("data.bin").c_str()));
    // Our own lock attempt never waits.
    FileEntry entry(Path("data.bin").c_str());
    // The child holds the file exclusively, so even a shared lock must be refused at once.
    EXPECT_FALSE(entry.Lock(kFileLockShared, nullptr));
  }
  // The holder's destructor has waited for the child, so the lock must be gone by now.
  EXPECT_FALSE(IsFileLocked(Path("data.bin").c_str()));
  {
    LockHolder holder(Path("folder/b"), "--shared");
    ASSERT_TRUE(holder.Locked());
    // A folder counts as locked as soon as one file in it is: b is held and a is free. A shared
    // lock is enough.
    EXPECT_TRUE(IsFileLocked(Path("folder").c_str()));
  }
}

TEST_F(LocalFileSystemTest, LockCreatesTheFileAndReadsThroughTheAccessor) {
  FileEntry entry(Path("lockfile").c_str());
  FileAccessor accessor;
  // The file does not exist yet; a successful lock creates it and leaves the accessor open for
  // writing.
  ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
  EXPECT_TRUE(PathExists(Path("lockfile").c_str()));
  uint64_t written = 0;
  EXPECT_TRUE(accessor.Write(3, "abc", written));
  // Closing the accessor must not give up the lock, which belongs to the entry until
  // kFileLockRelease.
  EXPECT_TRUE(accessor.Close());
  // Another stream of this process is refused while the lock is held.
  EXPECT_TRUE(IsFileLocked(Path("lockfile").c_str()));
  EXPECT_TRUE(entry.Lock(kFileLockRelease, nullptr));
  EXPECT_FALSE(IsFileLocked(Path("lockfile").c_str()));
  EXPECT_EQ(ReadWholeFile(Path("lockfile")), "abc");
}

TEST_F(LocalFileSystemTest, LongAndDeepPaths) {
  // Deep: 120 nested folders, made and removed through the front.
  std::string deep = m_Folder.Path();
  // Adds one level per step, so each folder's parent already exists. The 120 levels add 240
  // characters to the path.
  for (int i = 0; i < 120; ++i) {
    deep += "/d";
    ASSERT_TRUE(CreateDirectory(deep.c_str()));
  }
  ASSERT_TRUE(WriteBytesToFile("deep", 4, (deep + "/f").c_str()));
  EngineString text;
  ASSERT_TRUE(ReadStringFromFile(text, (deep + "/f").c_str()));
  EXPECT_EQ(std::string(text.view()), "deep");

  // Long: exactly the longest path an entry holds, and one more character.
  const std::string base = m_Folder.Path() + "/";
  const std::string longest = base + std::string(kMaxFilePathLength - base.size(), 'n');
  ASSERT_EQ(longest.size(), kMaxFilePathLength);
  // Made with the system directly: the folder levels keep every name within its 255-byte limit.
  std::string folders = base;
  // Each round adds 200 characters, a name of 199 and its slash. The loop ends with 1 to 200
  // characters left, which fit in one last file name.
  while (longest.size() - folders.size() > 200) {
    folders += std::string(199, 'f') + "/";
    ASSERT_EQ(mkdir(folders.c_str(), 0755), 0);
  }
  const std::string fitting = folders + std::string(kMaxFilePathLength - folders.size(), 'n');
  ASSERT_EQ(fitting.size(), kMaxFilePathLength);
  ASSERT_TRUE(WriteWholeFile(fitting, "fits"));
  EXPECT_TRUE(FileExists(fitting.c_str()));
  EXPECT_EQ(GetFileLength(fitting.c_str()), 4u);

  // The same path with one more character must not reach the file its first 1039 characters name.
  const std::string tooLong = fitting + "x";
  const FileEntry refused(tooLong.c_str());
  // A path that is too long leaves the entry without a handler and with an error, so later
  // operations on it fail instead of acting on a shortened path.
  EXPECT_FALSE(refused.IsBound());
  EXPECT_EQ(refused.GetError(), kFileErrorOther);
  EXPECT_FALSE(refused.Delete(true));
  EXPECT_FALSE(DeletePath(tooLong.c_str()));
  EXPECT_FALSE(FileExists(tooLong.c_str()));
  {
    LogCapture log;
    FileEntry from(tooLong.c_str());
    FileEntry onto(fitting.c_str());
    // Refused as source and as destination, without a log message and without touching the file
    // that fits.
    EXPECT_FALSE(MoveFileOrDirectory(from, onto, kMoveReplaceWithBackup));
    EXPECT_FALSE(MoveFileOrDirectory(onto, from, kMoveReplaceWithBackup));
    EXPECT_EQ(log.All(), "");
  }
  EXPECT_EQ(ReadWholeFile(fitting), "fits");

  // A folder whose children's paths would pass the limit: cut, "longname" would read as its sibling
  // "lon", which a recursive deletion would then remove in its place.
  const std::string parent = folders + std::string(kMaxFilePathLength - 4 - folders.size(), 'p');
  ASSERT_EQ(mkdir(parent.c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(parent + "/lon", "victim"));
  ASSERT_TRUE(WriteWholeFile(parent + "/longname", "long"));
  dynamic_array<FileEnumerationItem> items;
  // One child that does not fit fails the whole listing, so no caller works on a shortened name.
  EXPECT_FALSE(GetFileSystem().Enumerate(parent.c_str(), items, false, 0));
  EXPECT_FALSE(FileEntry(parent.c_str()).Delete(true));
  EXPECT_EQ(ReadWholeFile(parent + "/longname"), "long");
}

TEST_F(LocalFileSystemTest, ReadWholeFilesAndRanges) {
  EngineString text("kept");
  // A failed read keeps the old text, while reading an empty file succeeds and clears it.
  EXPECT_FALSE(ReadStringFromFile(text, Path("missing").c_str()));
  EXPECT_EQ(std::string(text.view()), "kept");
  ASSERT_TRUE(WriteWholeFile(Path("empty"), ""));
  EXPECT_TRUE(ReadStringFromFile(text, Path("empty").c_str()));
  EXPECT_TRUE(text.empty());

  char buffer[4] = {};
  // Offset 6 and length 4 take in the last four digits exactly; from offset 8 only 2 bytes are
  // left, which is a failure here although ReadAt accepts it.
  EXPECT_TRUE(ReadFromFile(Path("data.bin").c_str(), buffer, 6, 4));
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // Fewer bytes than asked for is no success.
  EXPECT_FALSE(ReadFromFile(Path("data.bin").c_str(), buffer, 8, 4));
}

TEST_F(LocalFileSystemTest, AvailableDiskSpace) {
  uint64_t bytes = 0;
  EXPECT_TRUE(GetFileSystem().GetAvailableDiskSpace(m_Folder.Path().c_str(), bytes));
  EXPECT_GT(bytes, 0u);
  LogCapture log;
  EXPECT_FALSE(GetFileSystem().GetAvailableDiskSpace(Path("missing").c_str(), bytes));
  // errno 2 is ENOENT; the message has to name the path that was asked for.
  EXPECT_TRUE(log.Contains("statvfs failed with errno=2; path was " + Path("missing")));
}

class PlatformFoldersTest : public LocalFileSystemTest {
 protected:
  // The host settings outlive the fixture and would change the folders seen by later tests.
  void TearDown() override {
    SetHostHomeFolder("");
    SetHostBundlePath("");
    SetHostCachesPath("");
    SetHostLibraryPath("");
  }
};

// Sets or unsets an environment variable for one scope and puts the old value back after it.
class ScopedEnvironment {
 public:
  // Keeps the name as a pointer without copying it, so the text must outlive the object. The calls
  // here pass literals.
  ScopedEnvironment(const char* name, const char* value) : m_Name(name) {
    const char* old = std::getenv(name);
    // Tells a variable that was unset from one that was empty, so the destructor can restore
    // either.
    m_Had = old != nullptr;
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed.
    if (m_Had) m_Old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (m_Had) {
      setenv(m_Name, m_Old.c_str(), 1);
    } else {
      unsetenv(m_Name);
    }
  }
  // A copy would restore the variable a second time, perhaps after it had been changed again.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* m_Name;
  std::string m_Old;
  bool m_Had = false;
};

TEST_F(PlatformFoldersTest, LibraryFolderDefaultsFollowTheEnvironment) {
  const std::string abs = m_Folder.Path();
  // nullptr: the variable (or the home override) is unset.
  const struct {
    const char* name;
    const char* override_;
    const char* xdg;
    const char* homeVariable;
    const char* homeOverride;
    // A string and not a pointer, because the home override row joins its expected path at run
    // time.
    std::string expected;
  } cases[] = {
      {"override wins", "/srv/lib", "/xdg", "/home/u", nullptr, "/srv/lib"},
      {"xdg absolute", nullptr, "/xdg/data", "/home/u", nullptr, "/xdg/data/orvex"},
      {"xdg relative falls back to home", nullptr, "rel/data", "/home/u", nullptr, "/home/u/.local/share/orvex"},
      {"xdg empty falls back to home", nullptr, "", "/home/u", nullptr, "/home/u/.local/share/orvex"},
      {"xdg unset uses home", nullptr, nullptr, "/home/u", nullptr, "/home/u/.local/share/orvex"},
      {"home override", nullptr, nullptr, "/home/u", abs.c_str(), abs + "/.local/share/orvex"},
      {"home relative", nullptr, nullptr, "home/u", nullptr, ""},
      {"xdg relative and home relative", nullptr, "rel", "home/u", nullptr, ""},
      {"nothing set", nullptr, nullptr, nullptr, nullptr, ""},
      {"home empty", nullptr, nullptr, "", nullptr, ""},
  };
  for (const auto& c : cases) {
    // Both variables are restored at the end of each round, so no row sees the values of the one
    // before.
    ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnvironment home("HOME", c.homeVariable);
    SetHostHomeFolder(c.homeOverride);
    SetHostLibraryPath(c.override_);
    // The order is the override, then an absolute XDG_DATA_HOME, then the home folder. A relative
    // value is passed over as if unset, and with nothing usable the result is empty rather than a
    // relative path.
    EXPECT_EQ(std::string(GetHostLibraryPath().view()), c.expected) << c.name;
    SetHostHomeFolder("");
    SetHostLibraryPath("");
  }
  // Asking never creates the folder.
  {
    ScopedEnvironment xdg("XDG_DATA_HOME", Path("data").c_str());
    EXPECT_EQ(std::string(GetHostLibraryPath().view()), Path("data/orvex"));
    EXPECT_FALSE(DirectoryExists(Path("data/orvex").c_str()));
  }
}

TEST_F(PlatformFoldersTest, UserConfigFolderIsCreatedPrivate) {
  SetHostHomeFolder(m_Folder.Path().c_str());
  LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
  LogCapture log;
  const std::string folder(local.GetUserConfigFolder().view());
  EXPECT_EQ(folder, Path(kUserConfigFolder));
  EXPECT_TRUE(log.Contains("Creating user config folder: " + folder));
  struct stat info;
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask removes the file type bits and leaves the permissions: the owner has full access,
  // everyone else none.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The folder above it was created on the way and must be just as private.
  ASSERT_EQ(stat(Path(".config").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Asked again, nothing is created or printed.
  LogCapture again;
  // The folder exists from the first call, so this one returns the same path without the creation
  // message.
  EXPECT_EQ(std::string(local.GetUserConfigFolder().view()), folder);
  EXPECT_FALSE(again.Contains("Creating"));
}

TEST_F(PlatformFoldersTest, BundleAndCachesFoldersComeFromTheHost) {
  LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
  // By default the bundle is the executable's folder.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const std::string executable(self, static_cast<size_t>(n));
  EXPECT_EQ(std::string(local.GetApplicationFolder().view()), executable.substr(0, executable.rfind('/')));

  SetHostBundlePath(Path("App").c_str());
  SetHostCachesPath(Path("Caches").c_str());
  // With a host bundle path set, the application and contents folders are the bundle itself, and
  // the data and managed folders are derived from it.
  EXPECT_EQ(std::string(local.GetApplicationFolder().view()), Path("App"));
  EXPECT_EQ(std::string(local.GetApplicationContentsFolder().view()), Path("App"));
  EXPECT_EQ(std::string(local.GetDataFolder().view()), Path("App/Data"));
  EXPECT_EQ(std::string(local.GetManagedFolder().view()), Path("App/Data/Managed"));
  EXPECT_EQ(std::string(local.GetCachesFolder().view()), Path("Caches"));

  SetHostCachesPath("");
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // Copied before the variable is changed, since the pointer from getenv may not survive setenv.
  const std::string saved = xdg != nullptr ? xdg : "";
  setenv("XDG_CACHE_HOME", Path("xdg").c_str(), 1);
  EXPECT_EQ(std::string(GetHostCachesPath().view()), Path("xdg/orvex"));
  unsetenv("XDG_CACHE_HOME");
  SetHostHomeFolder(m_Folder.Path().c_str());
  EXPECT_EQ(std::string(GetHostCachesPath().view()), Path(".cache/orvex"));
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (xdg != nullptr) {
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
  }
}

TEST_F(LocalFileSystemTest, BackupExclusionFlagTable) {
  const std::string path = Path("data.bin");
  // Reads the attribute directly instead of asking the code under test. It counts only when it is
  // exactly one byte with the value 1.
  auto excluded = [&path] {
    char value = 0;
    return getxattr(path.c_str(), kExcludeFromBackupAttribute, &value, 1) == 1 && value == 1;
  };
  struct Case {
    // The mask picks the flags to change and values gives their new state. Mask 0x8 with value 0
    // therefore clears the exclusion, while mask 0x1 with value 0 leaves it as it was.
    uint32_t mask, values;
    bool before, answer, after;
  };
  const Case cases[] = {
      {0x2, 0x2, false, true, false},  // neither backup bit: nothing happens
      {0x1, 0x1, false, true, true},
      {0x1, 0x0, true, true, true},  // only 0x1, cleared: nothing happens
      {0x8, 0x0, true, true, false},
      {0x8, 0x8, false, true, true},
      {0x8, 0x0, false, false, false},  // removing an attribute that is not there fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " values " << c.values << " before " << c.before);
    // Clears what the row before left. The result is ignored, since the attribute may not be
    // there.
    removexattr(path.c_str(), kExcludeFromBackupAttribute);
    if (c.before) {
      ASSERT_TRUE(SetHostExcludeFromBackup(path.c_str(), true));
    }
    EXPECT_EQ(SetFileFlags(path.c_str(), c.mask, c.values), c.answer);
    // Checked apart from the answer, because true can also mean that nothing was done: mask 0x2
    // succeeds and leaves the file without the attribute.
    EXPECT_EQ(excluded(), c.after);
  }
}

}  // namespace
