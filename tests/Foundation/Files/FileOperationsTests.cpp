// Creating, deleting and moving files and folders, checked on a real folder tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Files/TemporaryFolder.h"
#include "LogCapture.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/FileEntry.h"

namespace {

// Runs the move, delete and create functions on a temporary folder, then looks at the disk itself,
// so a wrong answer and a wrong effect show up as separate failures. BuildTree lays out the common
// starting tree. MoveTable builds a new one for each row, whereas the FileMoveTest fixture builds
// one per test, so later calls in those tests act on what earlier calls left behind. The last two
// tests need just an empty temporary folder.
bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
// Uses lstat, which does not follow links: a link whose target is gone still counts as existing,
// where IsDirectory's stat would fail on it.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Every move case starts from the same tree:
//   a/File.txt "source"   a/other.txt "other"   a/dir/ (empty)   a/tree/inner.txt "inner"   a/plain "plain"
bool BuildTree(const TemporaryFolder& folder) {
  // The chain stops at the first failure and returns false with a partly built tree. The order
  // matters: "a" has to exist before anything can be made below it.
  return folder.IsValid() && mkdir((folder / "a").c_str(), 0755) == 0 &&
         mkdir((folder / "a/dir").c_str(), 0755) == 0 && mkdir((folder / "a/tree").c_str(), 0755) == 0 &&
         WriteWholeFile(folder / "a/File.txt", "source") && WriteWholeFile(folder / "a/other.txt", "other") &&
         WriteWholeFile(folder / "a/tree/inner.txt", "inner") && WriteWholeFile(folder / "a/plain", "plain");
}

class FileMoveTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test runs on a half-built
  // tree.
  void SetUp() override { ASSERT_TRUE(BuildTree(m_Folder)); }
  TemporaryFolder m_Folder;
};

struct MoveCase {
  const char* name;
  const char* source;
  const char* destination;
  // Expected return value; when true, the source must also be gone afterwards.
  bool moved;
  // After the call: the file that must hold the text (the source's text when moved, else what was there).
  const char* checkPath;
  const char* checkText;
};

TEST(FileMove, MoveTable) {
  const MoveCase cases[] = {
      {"rename in place", "a/File.txt", "a/new.txt", true, "a/new.txt", "source"},
      {"replace an existing file", "a/File.txt", "a/other.txt", true, "a/other.txt", "source"},
      {"case-only rename", "a/File.txt", "a/file.txt", true, "a/file.txt", "source"},
      {"onto an existing directory", "a/File.txt", "a/dir", false, "a/File.txt", "source"},
      {"into a missing folder", "a/File.txt", "a/missing/x.txt", false, "a/File.txt", "source"},
      {"into a folder that is a file", "a/File.txt", "a/plain/x.txt", false, "a/plain", "plain"},
      // The destination was moved aside before the source failed to follow: it must be put back.
      {"missing source onto an existing file", "a/none.txt", "a/other.txt", false, "a/other.txt", "other"},
      {"a directory with its contents", "a/tree", "a/moved", true, "a/moved/inner.txt", "inner"},
      {"trailing separator on the destination", "a/File.txt", "a/new.txt/", false, "a/File.txt", "source"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree for each row, because a successful move takes a/File.txt away and most rows start
    // from it.
    TemporaryFolder folder;
    ASSERT_TRUE(BuildTree(folder));
    const std::string source = folder / c.source;
    const std::string destination = folder / c.destination;
    EXPECT_EQ(MoveFileOrDirectory(source.c_str(), destination.c_str()), c.moved);
    EXPECT_EQ(ReadWholeFile(folder / c.checkPath), c.checkText);
    // Not checked for failed moves, since the source may not have existed at all, as with
    // a/none.txt.
    if (c.moved) {
      EXPECT_FALSE(Exists(source));
    }
    // The backup of a replaced or restored destination never stays behind.
    EXPECT_FALSE(Exists(folder / "a/other.txt.bak"));
    // Covers the case-only rename. On a volume that ignores case, a/file.txt already names the
    // source itself.
    EXPECT_FALSE(Exists(folder / "a/file.txt.bak"));
  }
}

TEST_F(FileMoveTest, DeleteTable) {
  // Lies beside "a", so the recursive delete of a/tree can reach it only through the link.
  ASSERT_EQ(mkdir((m_Folder / "outside").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(m_Folder / "outside/keep.txt", "keep"));
  ASSERT_EQ(symlink((m_Folder / "outside").c_str(), (m_Folder / "a/tree/link").c_str()), 0);
  struct Case {
    const char* path;
    bool recursive;
    bool deleted;
  } cases[] = {
      {"a/none", true, false},      {"a/File.txt", false, true}, {"a/dir", false, true},
      {"a/tree", false, false},     {"a/tree", true, true},
  };
  // Row order matters: a/tree must be refused without the recursive flag while it is still there,
  // and is deleted by the row after.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DeleteFileOrDirectory((m_Folder / c.path).c_str(), c.recursive), c.deleted);
    if (c.deleted) {
      EXPECT_FALSE(Exists(m_Folder / c.path));
    }
  }
  // The recursive delete removed the link inside the tree, not what it points at.
  EXPECT_EQ(ReadWholeFile(m_Folder / "outside/keep.txt"), "keep");
}

TEST_F(FileMoveTest, CreateDirectoriesAndFiles) {
  // A directory that already exists is a success even without the recursive flag; an existing file
  // is not, even with it.
  EXPECT_TRUE(CreateDirectoryAtPath((m_Folder / "a/dir").c_str(), false));
  EXPECT_FALSE(CreateDirectoryAtPath((m_Folder / "a/plain").c_str(), true));
  // Has to come before the recursive call, which creates a/x and would remove the reason for this
  // failure.
  EXPECT_FALSE(CreateDirectoryAtPath((m_Folder / "a/x/y").c_str(), false));
  EXPECT_TRUE(CreateDirectoryAtPath((m_Folder / "a/x/y/z").c_str(), true));
  EXPECT_TRUE(IsDirectory(m_Folder / "a/x/y/z"));
  {
    LogCapture capture;
    EXPECT_FALSE(CreateDirectoryRecursive(EngineString((m_Folder / "a/plain/sub/deeper").c_str())));
  }
  EXPECT_TRUE(CreateDirectoryRecursive(EngineString("")));

  EXPECT_TRUE(CreateFileAtPath((m_Folder / "a/empty.txt").c_str()));
  EXPECT_EQ(ReadWholeFile(m_Folder / "a/empty.txt"), "");
  // Creating a file that is already there succeeds and must not empty it.
  EXPECT_TRUE(CreateFileAtPath((m_Folder / "a/plain").c_str()));
  EXPECT_EQ(ReadWholeFile(m_Folder / "a/plain"), "plain");
  EXPECT_FALSE(CreateFileAtPath((m_Folder / "a/dir").c_str()));
  EXPECT_FALSE(CreateFileAtPath((m_Folder / "a/missing/f.txt").c_str()));
}

TEST_F(FileMoveTest, RecursiveCreationOfARelativePathMakesIt) {
  // A path without a parent is relative to the working folder; it must exist afterwards, not merely
  // be answered for.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(m_Folder.Path().c_str()), 0);
  // The working folder belongs to the whole process, so the results are kept and checked after it
  // has been put back.
  const bool single = CreateDirectoryRecursive(EngineString("single"));
  const bool nested = CreateDirectoryRecursive(EngineString("one/two"));
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_TRUE(single);
  EXPECT_TRUE(nested);
  EXPECT_TRUE(IsDirectory(m_Folder / "single"));
  EXPECT_TRUE(IsDirectory(m_Folder / "one/two"));
}

TEST(TemporaryCacheFolder, CreatesAFreshGuidNamedFolder) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // The function adds its name straight to this text, so the separator has to be part of it: the
  // result is exactly 32 characters longer.
  const std::string base = folder.Path() + "/";
  const EngineString first = CreateTemporaryCacheFolder(base.c_str(), 100);
  const EngineString second = CreateTemporaryCacheFolder(base.c_str(), 100);
  ASSERT_EQ(first.size(), base.size() + 32);
  EXPECT_EQ(first.view().substr(0, base.size()), base);
  // npos means that no character after the base lies outside the lowercase hexadecimal digits.
  EXPECT_EQ(first.view().substr(base.size()).find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(IsDirectory(first.c_str()));
  EXPECT_TRUE(IsDirectory(second.c_str()));
  EXPECT_NE(first, second);
}

TEST(TemporaryCacheFolder, EveryFailedAttemptIsAWarningAndTheResultEmpty) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // The parent folder does not exist, so all 3 attempts must fail, with one warning each.
  const std::string base = folder.Path() + "/missing/";
  LogCapture capture;
  EXPECT_EQ(CreateTemporaryCacheFolder(base.c_str(), 3), "");
  int failures = 0;
  for (const LogCapture::Entry& e : capture.Entries())
    if (e.text.find("Failed to create temporary cache directory '" + base) != std::string::npos) {
      ++failures;
      EXPECT_EQ(e.level, kConsoleLevelWarning);
    }
  EXPECT_EQ(failures, 3);
}

}  // namespace
