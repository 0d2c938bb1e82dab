// The memory file system of "mem:/" and the three kinds of memory file data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFile.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"

namespace {

// The letters repeat every 23 bytes, which does not divide 8192. Byte 8192 is therefore 'e' while
// byte 0 is 'a', so data taken from the wrong block fails the comparison.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

class MemoryFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Memory = GetFileSystem().AcquireMemoryFileSystem(); }
  // Nodes outlive a single test, so they are removed here. The root refuses deletion, hence the
  // listing first and then one delete per item. A recursive delete of a folder may already have
  // taken later items, so the results are ignored.
  void TearDown() override {
    dynamic_array<FileEnumerationItem> items;
    GetFileSystem().Enumerate("mem:/", items, true, 0);
    for (const FileEnumerationItem& item : items) FileEntry(item.path).Delete(true);
  }

  // True only if all bytes were stored and the file closed. The close matters because an open
  // writer makes later opens for reading fail.
  static bool WriteFile(const char* path, const std::string& contents) {
    FileAccessor accessor;
    uint64_t written = 0;
    return accessor.OpenPath(path, kFileOpenWrite, 0) && accessor.Write(contents.size(), contents.data(), written) &&
           written == contents.size() && accessor.Close();
  }
  // A failed open gives a marker text, since an empty file already gives the empty string. The
  // result is cut to the count that was really read.
  static std::string ReadFile(const char* path) {
    FileAccessor accessor;
    if (!accessor.OpenPath(path, kFileOpenRead, 0)) return "<unreadable>";
    std::string contents(static_cast<size_t>(accessor.Size()), '\0');
    uint64_t bytesRead = 0;
    accessor.Read(contents.size(), contents.data(), bytesRead);
    return contents.substr(0, bytesRead);
  }
  // The marker comes first when the enumeration fails, which keeps a failure apart from an empty
  // folder. Paths stay in the order delivered, so comparisons check the order too.
  static std::vector<std::string> List(const char* path, bool recursive, uint32_t filter = 0) {
    dynamic_array<FileEnumerationItem> items;
    std::vector<std::string> paths;
    if (!GetFileSystem().Enumerate(path, items, recursive, filter)) paths.push_back("<failed>");
    for (const FileEnumerationItem& item : items) paths.push_back(item.path);
    return paths;
  }

  MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFileSystemTest, KeysIgnoreLetterCaseAndOneTrailingSlash) {
  ASSERT_TRUE(WriteFile("mem:/Folder/File.TXT", "text"));
  EXPECT_EQ(ReadFile("mem:/folder/file.txt"), "text");
  // The prefix, both slashes after it and the one at the end are dropped, and the rest is lowered.
  EXPECT_EQ(std::string(m_Memory->MakeKey("mem://Folder/File.txt/").view()), "folder/file.txt");
  EXPECT_EQ(FileEntry("mem:/folder/file.txt").GetHandler(), m_Memory);
  EXPECT_STREQ(m_Memory->GetName(), "Memory");
}

TEST_F(MemoryFileSystemTest, OpenStatesBetweenReadersAndWriters) {
  ASSERT_TRUE(WriteFile("mem:/f", "abc"));
  FileAccessor writer;
  // While this accessor is open, every other open of the path below must fail, for reading as well
  // as writing.
  ASSERT_TRUE(writer.OpenPath("mem:/f", kFileOpenReadWrite, 0));
  EXPECT_TRUE(FileEntry("mem:/f").IsLocked());
  FileAccessor reader;
  EXPECT_FALSE(reader.OpenPath("mem:/f", kFileOpenRead, 0));
  // A second writer is refused too.
  FileAccessor second;
  EXPECT_FALSE(second.OpenPath("mem:/f", kFileOpenWrite, 0));
  ASSERT_TRUE(writer.Close());
  EXPECT_FALSE(FileEntry("mem:/f").IsLocked());
  // The accessor whose open was refused above can be used again once the writer is closed.
  ASSERT_TRUE(reader.OpenPath("mem:/f", kFileOpenRead, 0));
  // Writing while it is read is allowed.
  FileAccessor appender;
  // Append starts at the current end: 3 bytes are there, so "de" lands at 3 and 4 and the size
  // becomes 5.
  ASSERT_TRUE(appender.OpenPath("mem:/f", kFileOpenAppend, 0));
  uint64_t count = 0;
  ASSERT_TRUE(appender.Write(2, "de", count));
  char out[8] = {};
  // The reader was opened when the file had 3 bytes and still gets 5, so both accessors work on
  // the same data. Asking for 8 is no error; the count tells how many came.
  EXPECT_TRUE(reader.Read(sizeof(out), out, count));
  EXPECT_EQ(std::string(out, count), "abcde");
  // A reader cannot write, a writer cannot read.
  EXPECT_FALSE(reader.Write(1, "x", count));
  EXPECT_FALSE(appender.Read(1, out, count));
  // A folder opens for reading, as an empty file of its own.
  ASSERT_TRUE(FileEntry("mem:/dir").CreateAsDirectory());
  FileAccessor folder;
  ASSERT_TRUE(folder.OpenPath("mem:/dir", kFileOpenRead, 0));
  EXPECT_EQ(folder.Size(), 0u);
  EXPECT_FALSE(FileAccessor().OpenPath("mem:/dir", kFileOpenWrite, 0));
}

TEST_F(MemoryFileSystemTest, SeekTable) {
  ASSERT_TRUE(WriteFile("mem:/s", "0123456789"));
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath("mem:/s", kFileOpenRead, 0));
  struct Case {
    int64_t offset;
    uint32_t origin;
    bool ok;
    uint64_t position;
  };
  // The rows build on each other, because each seek starts where the last one left the position.
  // Offsets from the end count backwards: 10 from the end of 10 bytes is 0, and -1 would be 11,
  // past the end. From 7, going back 8 would be -1. A refused seek leaves the position at 7.
  // Origin 0 acts like the beginning.
  const Case cases[] = {
      {10, kFileSeekEnd, true, 0},     {0, kFileSeekEnd, true, 10},    {4, kFileSeekBegin, true, 4},
      {3, kFileSeekCurrent, true, 7},  {11, kFileSeekBegin, false, 7}, {-1, kFileSeekEnd, false, 7},
      {-8, kFileSeekCurrent, false, 7}, {2, 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " from " << c.origin);
    EXPECT_EQ(accessor.Seek(c.offset, c.origin), c.ok);
    EXPECT_EQ(accessor.GetPosition(), c.position);
  }
  char out[4];
  // Starts at a nonzero value so that the check proves ReadAt sets it. Reading exactly at the end
  // succeeds with 0 bytes.
  uint64_t count = 9;
  EXPECT_TRUE(accessor.ReadAt(10, 4, out, count));
  EXPECT_EQ(count, 0u);
}

TEST_F(MemoryFileSystemTest, DeleteFoldersAndNeighbours) {
  for (const char* folder : {"mem:/a", "mem:/a/sub"}) ASSERT_TRUE(FileEntry(folder).CreateAsDirectory());
  // The neighbours share the leading "a" with the folder. In byte order '-' sorts before '/' and
  // 'b' after it, so deleting by the bare prefix "a" would take them too; only "a" and keys under
  // "a/" may go.
  for (const char* file : {"mem:/a/sub/f", "mem:/ab", "mem:/a-b"}) ASSERT_TRUE(WriteFile(file, "x"));
  // Without the recursive flag a folder that has children is refused, and nothing below it is
  // touched.
  EXPECT_FALSE(FileEntry("mem:/a").Delete(false));
  EXPECT_TRUE(FileEntry("mem:/a/sub/f").Exists());
  EXPECT_TRUE(FileEntry("mem:/a").Delete(true));
  for (const char* gone : {"mem:/a", "mem:/a/sub", "mem:/a/sub/f"}) EXPECT_FALSE(FileEntry(gone).Exists()) << gone;
  EXPECT_EQ(ReadFile("mem:/ab"), "x");
  EXPECT_EQ(ReadFile("mem:/a-b"), "x");
  EXPECT_FALSE(FileEntry("mem:/").Delete(true));
  EXPECT_FALSE(FileEntry("mem:/missing").Delete(true));

  // An open file keeps its bytes after its node is deleted.
  FileAccessor reader;
  ASSERT_TRUE(reader.OpenPath("mem:/ab", kFileOpenRead, 0));
  ASSERT_TRUE(FileEntry("mem:/ab").Delete(false));
  char out[2];
  uint64_t count = 0;
  EXPECT_TRUE(reader.Read(2, out, count));
  EXPECT_EQ(std::string(out, count), "x");
}

TEST_F(MemoryFileSystemTest, EnumerationTable) {
  ASSERT_TRUE(FileEntry("mem:/top").CreateAsDirectory());
  ASSERT_TRUE(FileEntry("mem:/top/dir").CreateAsDirectory());
  // Writing "mem:/d/f" does not make a node for "mem:/d"; the table relies on that.
  for (const char* file : {"mem:/top/a.tmp", "mem:/top/dir/deep", "mem:/d/f", "mem:/z"}) ASSERT_TRUE(WriteFile(file, "x"));
  struct Case {
    const char* path;
    bool recursive;
    uint32_t filter;
    std::vector<std::string> listed;
  };
  // A flat listing of the root leaves out "mem:/d/f", as it lies deeper and has no folder node to
  // stand for it, while the recursive one finds it. Skipping folders only hides them from the
  // result: "mem:/top/dir" is left out, yet "deep" inside it is still listed.
  const Case cases[] = {
      {"mem:/", false, 0, {"mem:/top", "mem:/z"}},
      {"mem:", true, 0, {"mem:/d/f", "mem:/top", "mem:/top/a.tmp", "mem:/top/dir", "mem:/top/dir/deep", "mem:/z"}},
      {"mem:/top", false, 0, {"mem:/top/a.tmp", "mem:/top/dir"}},
      {"mem:/top", true, kEnumerateSkipVisibleFiles, {"mem:/top/dir"}},
      {"mem:/top", true, kEnumerateSkipVisibleFolders | kEnumerateSkipTemporaryFiles, {"mem:/top/dir/deep"}},
      // A file without its folder node: the folder cannot be listed.
      {"mem:/d", false, 0, {"<failed>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " recursive " << c.recursive << " filter " << c.filter);
    EXPECT_EQ(List(c.path, c.recursive, c.filter), c.listed);
  }
  // A path that names no prefix lists keys alone.
  FileEntry relative("top");
  // The path has no prefix to find a handler by, so the entry is bound to the memory file system
  // by hand.
  relative.Bind(m_Memory, m_Memory);
  dynamic_array<FileEnumerationItem> items;
  ASSERT_TRUE(m_Memory->Enumerate(relative, items, false, nullptr, 0));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].path, "top/a.tmp");
  EXPECT_TRUE(items[1].isDirectory);
}

TEST_F(MemoryFileSystemTest, MoveTable) {
  ASSERT_TRUE(FileEntry("mem:/folder").CreateAsDirectory());
  struct Case {
    const char* name;
    const char* to;
    bool moves;
  };
  const Case cases[] = {
      {"onto a missing path", "mem:/new", true},
      {"onto another file", "mem:/other", true},
      {"onto a folder", "mem:/folder", false},
      {"onto itself", "mem:/src", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written anew each round, because a successful move takes away the source and
    // may replace the other file.
    ASSERT_TRUE(WriteFile("mem:/src", "moved"));
    ASSERT_TRUE(WriteFile("mem:/other", "old"));
    FileEntry from("mem:/src");
    FileEntry to(c.to);
    EXPECT_EQ(m_Memory->Move(from, to), c.moves);
    if (c.moves) {
      EXPECT_FALSE(from.Exists());
      EXPECT_EQ(ReadFile(c.to), "moved");
      EXPECT_FALSE(to.IsDirectory());
    } else {
      // A refused move must leave the source whole, which matters most for the move onto itself.
      EXPECT_EQ(ReadFile("mem:/src"), "moved");
    }
    FileEntry("mem:/new").Delete(false);
  }
}

TEST(MultiBlocksMemoryFileDataTest, ReadsAcrossBlocksAndShrinks) {
  MultiBlocksMemoryFileData data(kMemFile, 8192);
  const std::string bytes = Pattern(20000);
  ASSERT_EQ(data.Write(0, 10000, bytes.data()), 10000u);
  std::string out(100, '\0');
  // Crosses the block border at 8192: 42 bytes come from the first block and 58 from the second.
  ASSERT_EQ(data.Read(8150, 100, out.data()), 100u);
  EXPECT_EQ(out, bytes.substr(8150, 100));

  ASSERT_EQ(data.Write(10000, 10000, bytes.data() + 10000), 10000u);
  // The new end lies inside the second block, which keeps its first 808 bytes (9000 - 8192). The
  // read below asks for 2000 and gets just those.
  data.SetSize(9000);
  EXPECT_EQ(data.GetSize(), 9000u);
  out.assign(2000, '\0');
  EXPECT_EQ(data.Read(8192, 2000, out.data()), 808u);
  EXPECT_EQ(out.substr(0, 808), bytes.substr(8192, 808));
  // Grown again, the cut bytes do not come back.
  data.SetSize(12000);
  ASSERT_EQ(data.Read(9000, 100, out.data()), 100u);
  EXPECT_EQ(out.substr(0, 100), std::string(100, '\0'));

  // Locking a multi-block file copies it into one piece.
  void* whole = nullptr;
  ASSERT_TRUE(data.LockData(whole));
  // Only the first 9000 bytes still hold the pattern; the size is 12000 by now.
  EXPECT_EQ(std::memcmp(whole, bytes.data(), 9000), 0);
  data.UnlockData(whole);
}

TEST(MultiBlocksMemoryFileDataTest, LockingASizeNeverWrittenGivesZeros) {
  MultiBlocksMemoryFileData data(kMemFile, 8192);
  // Sets a size without any write, so the lock has to supply zeroed memory instead of a null
  // pointer.
  data.SetSize(100);
  void* bytes = nullptr;
  ASSERT_TRUE(data.LockData(bytes));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), 100), std::string(100, '\0'));
  data.UnlockData(bytes);
}

TEST(SingleBlockMemoryFileDataTest, BorrowedBytesAreCutAndOwnedOnesGrow) {
  char buffer[100] = {};
  SingleBlockMemoryFileData borrowed(kMemFile, buffer, sizeof(buffer), false);
  const std::string bytes = Pattern(50);
  // Borrowed memory does not grow on a write: from 80 only 20 of the 50 bytes fit in 100. A write
  // starting at the end stores nothing.
  EXPECT_EQ(borrowed.Write(80, 50, bytes.data()), 20u);
  EXPECT_EQ(std::string(buffer + 80, 20), bytes.substr(0, 20));
  EXPECT_EQ(borrowed.Write(100, 50, bytes.data()), 0u);
  EXPECT_EQ(borrowed.GetSize(), 100u);
  // Growing replaces the borrowed bytes by an owned copy; the caller's buffer is left alone.
  borrowed.SetSize(150);
  EXPECT_EQ(borrowed.Write(120, 10, "0123456789"), 10u);
  char out[10];
  EXPECT_EQ(borrowed.Read(120, 10, out), 10u);
  EXPECT_EQ(std::string(out, 10), "0123456789");
  // The bytes written before the growth must have been carried over into the new memory.
  EXPECT_EQ(borrowed.Read(80, 10, out), 10u);
  EXPECT_EQ(std::string(out, 10), bytes.substr(0, 10));

  // With no buffer given, the 4 does not count as content: the size starts at 0. Writes then grow
  // the data, here to 50, so a read of 20 from 40 yields 10.
  SingleBlockMemoryFileData owned(kMemFile, nullptr, 4, false);
  EXPECT_EQ(owned.GetSize(), 0u);
  EXPECT_EQ(owned.Write(0, 50, bytes.data()), 50u);
  EXPECT_EQ(owned.Read(40, 20, out), 10u);
  EXPECT_EQ(std::string(out, 10), bytes.substr(40, 10));
}

TEST(MemoryFileTest, ModesAndSharedData) {
  MultiBlocksMemoryFileData* data = NewObjectWithLabel<MultiBlocksMemoryFileData>(kMemFile, __FILE__, __LINE__,
                                                                                  kMemFile, 8192);
  {
    // Made directly on shared data, a writer and a reader can exist together, unlike opens by
    // path.
    MemoryFile writer(kMemFile, data, kFileOpenWrite);
    MemoryFile reader(kMemFile, data, kFileOpenRead);
    // Gives up the creator's reference. The two files hold one each, so the data lives on and the
    // count is 2.
    ThreadSharedObject::Release(data, kMemFile);
    EXPECT_EQ(data->GetRefCount(), 2);
    uint64_t count = 0;
    ASSERT_TRUE(writer.Write(5, "hello", count));
    char out[8];
    ASSERT_TRUE(reader.Read(8, out, count));
    EXPECT_EQ(std::string(out, count), "hello");
    EXPECT_FALSE(reader.SetFileLength(1));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsValid());
    // Checked inside the scope, while the reader's reference still keeps the data alive. Closing
    // the writer dropped its own.
    EXPECT_EQ(data->GetRefCount(), 1);
  }
}

}  // namespace
