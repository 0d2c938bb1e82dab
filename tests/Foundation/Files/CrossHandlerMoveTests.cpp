// Copies and moves between handlers: the memory file system and the disk, with failures injected into the
// memory side to walk the backup and rollback paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Files/TemporaryFolder.h"
#include "LogCapture.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileMove.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"

namespace {

// The memory file system of "mem:/" with switchable faults; mounted over the global one for a test.
struct FaultyMemoryFileSystem : MemoryFileSystem {
  // Mounting in the constructor and unmounting in the destructor ties routing to this object's
  // lifetime, so the global file system never keeps a pointer to a destroyed handler.
  FaultyMemoryFileSystem() : MemoryFileSystem("mem:/") { GetFileSystem().Mount(this); }
  ~FaultyMemoryFileSystem() override { GetFileSystem().Unmount(this); }

  bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override {
    // A negative count means no fault. Otherwise that many reads pass and the next one fails: with
    // 1, the first read takes the count to 0 and succeeds, the second finds 0 and fails. The
    // decrement then leaves -1, so the fault fires once and later reads work again.
    if (readsBeforeFailure >= 0 && readsBeforeFailure-- == 0) return false;
    return MemoryFileSystem::Read(entry, size, buffer, bytesRead);
  }
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override {
    // Only opens for something other than reading are refused, and only for this exact path, so a
    // copy can fail at one chosen file while its neighbours succeed.
    if (mode != kFileOpenRead && refusedWrite == entry.Path()) return false;
    return MemoryFileSystem::Open(entry, mode, flags);
  }
  bool Delete(const FileEntry& entry, bool recursive) override {
    if (refuseDeletes) return false;
    return MemoryFileSystem::Delete(entry, recursive);
  }

  int readsBeforeFailure = -1;
  std::string refusedWrite;
  bool refuseDeletes = false;
};

bool Put(const std::string& path, const std::string& contents) {
  FileAccessor accessor;
  uint64_t written = 0;
  // An empty text skips Write, so the open alone has to create the file.
  return accessor.OpenPath(path.c_str(), kFileOpenWrite, 0) &&
         (contents.empty() || accessor.Write(contents.size(), contents.data(), written)) && accessor.Close();
}

std::string Get(const std::string& path) {
  EngineString text;
  // The marker keeps a missing file distinct from an empty one, which would give an empty string.
  if (!ReadStringFromFile(text, path.c_str())) return "<unreadable>";
  return std::string(text.view());
}

class CrossHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }
  std::string Disk(const std::string& name) const { return m_Folder / name; }

  TemporaryFolder m_Folder;
  // The fixture is built anew for each test, so the stored files and the fault switches start
  // fresh every time.
  FaultyMemoryFileSystem m_Memory;
};

TEST_F(CrossHandlerTest, CopyAnEmptyFileCreatesAnEmptyDestination) {
  ASSERT_TRUE(Put("mem:/empty", ""));
  FileEntry from("mem:/empty");
  FileEntry to(Disk("empty").c_str());
  EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
  EXPECT_EQ(ReadWholeFile(Disk("empty")), "");
}

TEST_F(CrossHandlerTest, CopyAFolderTreeAndStopAtTheFirstFailure) {
  ASSERT_EQ(mkdir(Disk("tree").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(Disk("tree/sub").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(Disk("tree/one"), "1"));
  // Larger than the 64 KiB copy buffer, so this file needs four reads (3 * 65536 = 196608) while
  // its neighbours fit in one.
  ASSERT_TRUE(WriteWholeFile(Disk("tree/two"), std::string(200000, '2')));
  ASSERT_TRUE(WriteWholeFile(Disk("tree/sub/three"), "3"));
  FileEntry from(Disk("tree").c_str());
  FileEntry to("mem:/copy");
  ASSERT_TRUE(CopyFileOrDirectory(from, to, 0));
  EXPECT_TRUE(to.IsDirectory());
  EXPECT_EQ(Get("mem:/copy/one"), "1");
  EXPECT_EQ(Get("mem:/copy/two"), std::string(200000, '2'));
  EXPECT_EQ(Get("mem:/copy/sub/three"), "3");

  // The folder itself can still be created; the copy fails only on reaching this file, and that
  // one failure must make the whole call answer false.
  m_Memory.refusedWrite = "mem:/again/two";
  FileEntry again("mem:/again");
  EXPECT_FALSE(CopyFileOrDirectory(from, again, 0));
}

TEST_F(CrossHandlerTest, MoveFromMemoryToDiskWithBackupTable) {
  const std::string big(150000, 'm');  // three reads through the 64 KiB copy buffer
  struct Case {
    const char* name;
    uint32_t flags;
    int readsBeforeFailure;
    bool moves;
    const char* destination;  // what the disk file holds afterwards
    const char* log;          // a message the move must report, or ""
  };
  // With a count of 1 the first 64 KiB arrive and the second read fails, so the destination is
  // already overwritten in part. With the backup flag "old" comes back; without it there is
  // nothing to restore and the file is gone.
  const Case cases[] = {
      {"replaces the destination and drops the backup", kMoveReplaceWithBackup, -1, true, "<new>", ""},
      {"restores the backup when the copy fails half way", kMoveReplaceWithBackup, 1, false, "old", ""},
      {"without a backup a failed copy loses the destination", 0, 1, false, "<unreadable>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are written again for each case, because a successful move removes the source and
    // a failed one may lose the destination.
    ASSERT_TRUE(Put("mem:/src", big));
    ASSERT_TRUE(WriteWholeFile(Disk("dst"), "old"));
    m_Memory.readsBeforeFailure = c.readsBeforeFailure;
    FileEntry from("mem:/src");
    FileEntry to(Disk("dst").c_str());
    LogCapture log;
    EXPECT_EQ(MoveFileOrDirectory(from, to, c.flags), c.moves);
    // A case that ended before using up its count would otherwise leave the fault armed for later
    // reads.
    m_Memory.readsBeforeFailure = -1;
    const std::string expected = std::string(c.destination) == "<new>" ? big : c.destination;
    EXPECT_EQ(Get(Disk("dst")), expected);
    // No backup may be left behind, whether the move succeeded, was restored or never made one.
    EXPECT_FALSE(PathExists(Disk("dst.bak").c_str()));
    // The source goes only when the move succeeded.
    EXPECT_EQ(PathExists("mem:/src"), !c.moves);
    EXPECT_FALSE(log.Contains("rolling data back"));
  }
}

TEST_F(CrossHandlerTest, FailedSourceDeletionReportsAndUndoesTheCopy) {
  ASSERT_TRUE(Put("mem:/src", "data"));
  // The copy to disk works and only the removal of the source fails. The move must then take the
  // copy away again, so that the data does not end up in both places.
  m_Memory.refuseDeletes = true;
  FileEntry from("mem:/src");
  FileEntry to(Disk("dst").c_str());
  EXPECT_FALSE(MoveFileOrDirectory(from, to, kMoveReplaceWithBackup));
  m_Memory.refuseDeletes = false;
  EXPECT_EQ(Get("mem:/src"), "data");
  EXPECT_FALSE(PathExists(Disk("dst").c_str()));
}

TEST_F(CrossHandlerTest, MoveAFolderFromMemoryToDisk) {
  ASSERT_TRUE(FileEntry("mem:/dir").CreateAsDirectory());
  ASSERT_TRUE(Put("mem:/dir/a", "A"));
  FileEntry from("mem:/dir");
  FileEntry to(Disk("dir").c_str());
  ASSERT_TRUE(MoveFileOrDirectory(from, to, kMoveReplaceWithBackup));
  EXPECT_EQ(ReadWholeFile(Disk("dir/a")), "A");
  EXPECT_FALSE(PathExists("mem:/dir"));
  // No sibling with a temporary name may remain in the memory file system either.
  EXPECT_FALSE(PathExists("mem:/dir.tmp"));
}

TEST_F(CrossHandlerTest, MovesOnOneDiskRenameAndAcrossDisksCopy) {
  ASSERT_TRUE(WriteWholeFile(Disk("a"), "A"));
  struct stat before, after;
  ASSERT_EQ(stat(Disk("a").c_str(), &before), 0);
  FileEntry from(Disk("a").c_str());
  FileEntry to(Disk("b").c_str());
  ASSERT_TRUE(MoveFileOrDirectory(from, to, 0));
  ASSERT_EQ(stat(Disk("b").c_str(), &after), 0);
  // The same inode number proves a rename: a copy exists beside its source for a while and so must
  // have an inode of its own.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // /dev/shm is another file system: the rename fails with a cross-device error and the move copies.
  const std::string elsewhere = "/dev/shm/orvex_move_test_" + std::to_string(getpid());
  // The process id in the target name keeps test runs that go on at the same time from using one
  // file.
  FileEntry source(Disk("b").c_str());
  FileEntry away(elsewhere.c_str());
  ASSERT_TRUE(MoveFileOrDirectory(source, away, kMoveReplaceWithBackup));
  EXPECT_EQ(ReadWholeFile(elsewhere), "A");
  EXPECT_FALSE(PathExists(Disk("b").c_str()));
  // The file lies outside the fixture's folder, so the test removes it itself.
  unlink(elsewhere.c_str());
}

}  // namespace
