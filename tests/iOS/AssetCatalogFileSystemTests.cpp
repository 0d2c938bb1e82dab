// The "res:" handler over a catalog folder the test makes: data-set names from paths, reads clipped at
// the end of the data, the four seek origins, and every refusal the move and copy code relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Platform/Kit/DataAsset.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/iOS/AssetCatalogFileSystem.h"

namespace {

// The tests build a real folder of data sets on disk, point the data-asset layer at it and mount
// the handler, then reach it in two ways: through FileAccessor and FileEntry, which find the
// handler by path prefix, and by calling its methods directly on an entry. Two name tests need no
// folder and check how a path becomes a data-set name. The catalog folder, the data-asset class
// switch and the mount table are shared by the whole process, so the fixture undoes them after
// each test. The byte pattern written here steps by 7 modulo 256, so 120 bytes hold no repeated
// value and a read from a wrong offset shows up.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // An ofstream does not create missing folders, and a failed open would go unnoticed here, so the
  // parents are made first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A catalog folder with a 120-byte set "blob", a two-level "level/intro", an empty set and a folder, and
// a file beside the catalog that no name may reach; the handler mounted for "res:" while it lives.
class AssetCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    m_Catalog = m_Folder / "Bundle/DataAssets";
    WriteFile(m_Catalog + "/blob", Pattern(120));
    WriteFile(m_Catalog + "/level/intro", {'h', 'i'});
    WriteFile(m_Catalog + "/empty", {});
    std::filesystem::create_directories(m_Catalog + "/folder");
    // Sits one level above the catalog, where "../secret" would land if such a name were followed.
    WriteFile(m_Folder / "Bundle/secret", {'s'});
    KitSetDataAssetFolder(m_Catalog);
    GetFileSystem().Mount(&m_Handler);
  }
  void TearDown() override {
    // Unmounted before the fixture's members are destroyed, so the file system is not left holding
    // a pointer to a dead handler.
    GetFileSystem().Unmount(&m_Handler);
    KitSetDataAssetFolder("");
    // One test switches the class off; switching it on here keeps that from reaching the tests
    // that follow.
    KitSetHasDataAssetClass(true);
  }

  TemporaryFolder m_Folder;
  std::string m_Catalog;
  AssetCatalogFileSystemHandler m_Handler{"res:"};
};

TEST(AssetCatalogNames, APathNamesOneDataSetWhateverSlashesFollowThePrefix) {
  struct Case {
    const char* path;
    const char* prefix;
    const char* name;
  };
  // The common start of path and prefix is dropped first, then the slashes that follow. "rex:/a"
  // shares "re" with "res:", which leaves "x:/a"; its inner slash stays because it is not at the
  // front. Slashes inside or at the end of a name are kept, and the name check refuses them later.
  const Case cases[] = {
      {"res:blob", "res:", "blob"},
      {"res:/blob", "res:", "blob"},
      {"res:////level/intro", "res:", "level/intro"},
      {"res:level//intro/", "res:", "level//intro/"},
      {"res:", "res:", ""},
      {"res:///", "res:", ""},
      // Only what the path shares with the prefix is skipped, so a shorter or different path keeps the rest.
      {"re", "res:", ""},
      {"rex:/a", "res:", "x:/a"},
      {"/a", "", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(StripPathPrefix(c.path, c.prefix), c.name);
  }
}

TEST(AssetCatalogNames, OnlyCatalogNamesNameADataSet) {
  struct Case {
    std::string name;
    bool valid;
  };
  // Whole components of "." or ".." are refused, while dots inside a component pass, as in
  // "a.b/..c". The last case gives its length of 6 explicitly so that the NUL stays inside the
  // string instead of ending it.
  const Case cases[] = {
      {"blob", true},           {"level/intro", true},     {"a.b/..c", true},       {"", false},
      {"/etc/passwd", false},   {"../secret", false},      {"level/../../secret", false},
      {"./blob", false},        {"level//intro", false},   {"level/", false},      {"a\\b", false},
      {std::string("blob\0x", 6), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KitIsDataAssetName(c.name), c.valid);
  }
}

TEST_F(AssetCatalogTest, ReadsAreClippedAtTheEndOfTheData) {
  FileAccessor file;
  ASSERT_TRUE(file.OpenPath("res:///blob", kFileOpenRead, 0));
  EXPECT_EQ(file.Size(), 120u);
  const std::vector<uint8_t> expected = Pattern(120);

  // Filled with a value that shows which bytes a read left untouched.
  std::vector<uint8_t> buffer(100, 0xEE);
  // Starts at a wrong value, so the read has to write the count itself.
  uint64_t got = 99;
  // 90 + 100 runs past the 120 bytes, so 120 - 90 = 30 bytes arrive and the 31st byte of the
  // buffer keeps its filler.
  ASSERT_TRUE(file.ReadAt(90, 100, buffer.data(), got));
  ASSERT_EQ(got, 30u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 30, expected.begin() + 90));
  EXPECT_EQ(buffer[30], 0xEE);
  // ReadAt moves the position as well: it ends at 90 + 30, not where it was before the call.
  EXPECT_EQ(file.GetPosition(), 120u);

  // Reading on from the position: the start, then nothing once at the end.
  ASSERT_TRUE(file.Seek(0, kFileSeekBegin));
  ASSERT_TRUE(file.Read(50, buffer.data(), got));
  EXPECT_EQ(got, 50u);
  ASSERT_TRUE(file.Read(100, buffer.data(), got));
  // The position is 50 after the first read, so 70 of the 100 bytes asked for are left.
  ASSERT_EQ(got, 70u);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 70, expected.begin() + 50));
  ASSERT_TRUE(file.Read(10, buffer.data(), got));
  EXPECT_EQ(got, 0u);

  // Beyond the data: no bytes, still a success.
  got = 99;
  // A start beyond the end is not an error for a read, unlike a seek to such a place, so callers
  // must look at the count and not only at the result.
  ASSERT_TRUE(file.ReadAt(500, 10, buffer.data(), got));
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file.Close());
}

TEST_F(AssetCatalogTest, SeekTakesFourOriginsAndRefusesTargetsPastTheEnd) {
  struct Case {
    const char* name;
    uint64_t from;
    int64_t offset;
    uint32_t origin;
    bool succeeds;
    uint64_t position;
  };
  // From the end, the offset counts backwards: 20 gives 120 - 20 = 100, and -1 would give 121 and
  // is refused. The end itself, 120, is a valid position. A refused seek leaves the position
  // alone, whereas an origin outside the three named ones ignores the offset, goes to 0 and
  // succeeds.
  const Case cases[] = {
      {"from the start", 10, 40, kFileSeekBegin, true, 40},
      {"to the very end", 10, 120, kFileSeekBegin, true, 120},
      {"past the end", 10, 121, kFileSeekBegin, false, 10},
      {"before the start", 10, -1, kFileSeekBegin, false, 10},
      {"forward from the position", 10, 15, kFileSeekCurrent, true, 25},
      {"back from the position", 30, -20, kFileSeekCurrent, true, 10},
      {"back before the start", 10, -11, kFileSeekCurrent, false, 10},
      {"on past the end", 100, 21, kFileSeekCurrent, false, 100},
      {"counting back from the end", 10, 20, kFileSeekEnd, true, 100},
      {"at the end", 10, 0, kFileSeekEnd, true, 120},
      {"forward from the end", 10, -1, kFileSeekEnd, false, 10},
      {"back before the start from the end", 10, 121, kFileSeekEnd, false, 10},
      {"an unknown origin rewinds", 70, 33, 0, true, 0},
      {"another unknown origin", 70, 33, 7, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh accessor for each case, so that a position left by one cannot affect the next.
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath("res:blob", kFileOpenRead, 0));
    ASSERT_TRUE(file.Seek(static_cast<int64_t>(c.from), kFileSeekBegin));
    EXPECT_EQ(file.Seek(c.offset, c.origin), c.succeeds);
    EXPECT_EQ(file.GetPosition(), c.position);
  }
}

// A set of zero bytes counts as missing, just like a folder or an unknown name.
TEST_F(AssetCatalogTest, ExistenceAndSizeNeedASetWithData) {
  struct Case {
    const char* path;
    bool exists;
    uint64_t size;
  };
  const Case cases[] = {
      {"res:blob", true, 120},
      {"res:/level/intro", true, 2},
      {"res:empty", false, 0},
      {"res:folder", false, 0},
      {"res:missing", false, 0},
      {"res:", false, 0},
      // A file beside the catalog is out of reach.
      {"res:../secret", false, 0},
      {"res:level/../../secret", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileEntry entry(c.path);
    // Even a name the catalog refuses is routed to this handler by its prefix; the refusal comes
    // from the handler and not from the lookup.
    ASSERT_EQ(entry.GetHandler(), &m_Handler);
    EXPECT_EQ(entry.Exists(), c.exists);
    EXPECT_EQ(entry.Size(), c.size);
    FileAccessor file;
    // Opening has to agree with Exists, so a caller that checks first is not surprised by the
    // open.
    EXPECT_EQ(file.Open(entry, kFileOpenRead, 0), c.exists);
  }
}

TEST_F(AssetCatalogTest, OnlyReadingOpensAndWritesAreRefused) {
  for (uint32_t mode : {kFileOpenWrite, kFileOpenReadWrite, kFileOpenAppend}) {
    SCOPED_TRACE(mode);
    FileAccessor file;
    EXPECT_FALSE(file.OpenPath("res:blob", mode, 0));
  }
  FileEntry entry("res:blob");
  // Opened for reading first, so the refusals below come from the operations themselves and not
  // from a closed entry.
  ASSERT_TRUE(m_Handler.Open(entry, kFileOpenRead, 0));
  const uint8_t bytes[4] = {1, 2, 3, 4};
  uint64_t written = 0;
  EXPECT_FALSE(m_Handler.Write(entry, 4, bytes, written));
  EXPECT_FALSE(m_Handler.WriteAt(entry, 0, 4, bytes, written));
  EXPECT_FALSE(m_Handler.SetFileLength(entry, 4));
  EXPECT_EQ(m_Handler.Size(entry), 120u);
  EXPECT_TRUE(m_Handler.Close(entry));
  // The data set is unchanged.
  EXPECT_EQ(std::filesystem::file_size(m_Catalog + "/blob"), 120u);
}

// Two kinds of refusal are told apart: those that return false and leave the entry's error as it
// was, and those that also set kFileErrorNotSupported. Lock is the exception that reports success,
// although IsLocked afterwards is unsupported.
TEST_F(AssetCatalogTest, MetadataAndTreeOperationsAreRefusedSomeAsUnsupported) {
  FileEntry entry("res:blob");
  FileEntry other("res:copy");
  struct Case {
    const char* name;
    std::function<bool()> run;
    bool result;
    FileSystemError error;
  };
  // The calls are wrapped in lambdas so that each runs inside the loop, after the error has been
  // set to the marker. The modification-time case turns its answer into a bool: false means the
  // default DateTime came back.
  const Case cases[] = {
      {"is directory", [&] { return m_Handler.IsDirectory(entry); }, false, kFileErrorOther},
      {"create file", [&] { return m_Handler.CreateAsFile(entry); }, false, kFileErrorOther},
      {"create folder", [&] { return m_Handler.CreateAsDirectory(entry); }, false, kFileErrorOther},
      {"delete", [&] { return m_Handler.Delete(entry, false); }, false, kFileErrorOther},
      {"delete recursively", [&] { return m_Handler.DeleteRecursive(entry); }, false, kFileErrorOther},
      {"set flags", [&] { return m_Handler.SetFileFlags(entry, 1, 1); }, false, kFileErrorOther},
      {"enumerate", [&] { dynamic_array<FileEnumerationItem> items; return m_Handler.Enumerate(entry, items, true, nullptr, 0); }, false, kFileErrorOther},
      {"lock", [&] { return m_Handler.Lock(entry, kFileLockShared); }, true, kFileErrorOther},
      {"is symbolic link", [&] { return m_Handler.IsSymlink(entry); }, false, kFileErrorNotSupported},
      {"modification time", [&] { return m_Handler.GetModificationTime(entry) != DateTime(); }, false, kFileErrorNotSupported},
      {"is locked", [&] { return m_Handler.IsLocked(entry); }, false, kFileErrorNotSupported},
      {"resolve link", [&] { return m_Handler.ResolveSymlink(entry, other); }, false, kFileErrorNotSupported},
      {"copy", [&] { return m_Handler.Copy(entry, other); }, false, kFileErrorNotSupported},
      {"move", [&] { return m_Handler.Move(entry, other); }, false, kFileErrorNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker the refusals without 15 leave alone.
    entry.SetError(kFileErrorOther);
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(entry.GetError(), c.error);
  }
  EXPECT_TRUE(std::filesystem::exists(m_Catalog + "/blob"));
  EXPECT_FALSE(std::filesystem::exists(m_Catalog + "/copy"));
}

TEST_F(AssetCatalogTest, ClosingReleasesTheFileAndClearsTheError) {
  FileEntry entry("res:blob");
  // An entry that was never opened refuses Close, Seek and Read, and reports position 0.
  EXPECT_FALSE(m_Handler.Close(entry));
  EXPECT_FALSE(m_Handler.Seek(entry, 0, kFileSeekBegin));
  EXPECT_EQ(m_Handler.GetPosition(entry), 0u);
  uint64_t got = 0;
  uint8_t byte = 0;
  EXPECT_FALSE(m_Handler.Read(entry, 1, &byte, got));
  ASSERT_TRUE(m_Handler.Open(entry, kFileOpenRead, 0));
  ASSERT_NE(entry.GetFileHandle(), nullptr);
  EXPECT_EQ(entry.GetAccessorHandler(), &m_Handler);
  ASSERT_TRUE(m_Handler.Seek(entry, 5, kFileSeekBegin));
  EXPECT_EQ(m_Handler.GetPosition(entry), 5u);
  // Planted so that the check after Close shows the error being cleared and not merely absent.
  entry.SetError(kFileErrorNotSupported);
  EXPECT_TRUE(m_Handler.Close(entry));
  EXPECT_EQ(entry.GetFileHandle(), nullptr);
  EXPECT_EQ(entry.GetError(), kFileErrorNone);
  EXPECT_EQ(m_Handler.GetPosition(entry), 0u);
  // A second Close finds no file handle and fails, the same as before the first open.
  EXPECT_FALSE(m_Handler.Close(entry));
}

// The bytes remain readable through the open file after its source is removed, while a new entry
// for the same path no longer finds the set.
TEST_F(AssetCatalogTest, AnOpenFileKeepsItsDataWhenTheSetChangesOnDisk) {
  FileAccessor file;
  ASSERT_TRUE(file.OpenPath("res:level/intro", kFileOpenRead, 0));
  std::filesystem::remove(m_Catalog + "/level/intro");
  char text[2] = {};
  uint64_t got = 0;
  ASSERT_TRUE(file.ReadAt(0, 2, text, got));
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(std::string(text, 2), "hi");
  EXPECT_FALSE(FileEntry("res:level/intro").Exists());
}

TEST_F(AssetCatalogTest, ASystemWithoutDataAssetsSaysSoForEveryOpen) {
  KitSetHasDataAssetClass(false);
  LogCapture log;
  FileAccessor file;
  EXPECT_FALSE(file.OpenPath("res://blob", kFileOpenRead, 0));
  // Comparing the whole log shows that one open writes one line, and that the line carries the
  // stripped name and not the path as given.
  EXPECT_EQ(log.All(), "Asset catalog file system is since iOS9 (path: \"blob\")\n");
  FileEntry entry("res:level/intro");
  EXPECT_FALSE(entry.Exists());
  EXPECT_EQ(entry.Size(), 0u);
  // No open was attempted for this path, so asking for existence or size also leads to the
  // message.
  EXPECT_TRUE(log.Contains("(path: \"level/intro\")"));
}

// The prefix must stand at the very start and match in case: "/tmp/res:blob" and "RES:blob" are
// not the handler's.
TEST_F(AssetCatalogTest, PathsOfThePrefixAreTheHandlers) {
  EXPECT_STREQ(m_Handler.GetName(), "AssetCatalog");
  EXPECT_TRUE(m_Handler.AcceptsPath("res:blob"));
  EXPECT_TRUE(m_Handler.IsAbsolutePath("res:"));
  EXPECT_FALSE(m_Handler.AcceptsPath("/tmp/res:blob"));
  EXPECT_FALSE(m_Handler.IsAbsolutePath("RES:blob"));
  // The added slash is harmless, since slashes after the prefix are skipped: "res:/blob" and
  // "res:blob" name the same set.
  EXPECT_EQ(std::string(m_Handler.ToAbsolutePath("blob").c_str()), "res:/blob");
  EXPECT_EQ(GetFileSystem().FindHandlerForPath("res:anything"), &m_Handler);
  EXPECT_NE(GetFileSystem().FindHandlerForPath("/tmp/res:x"), &m_Handler);
}

// Unmounting while a file is open closes it: the entry reads nothing more and nothing leaks.
TEST_F(AssetCatalogTest, UnmountingClosesTheOpenFiles) {
  // Uses its own prefix to stay apart from the fixture's "res:" handler, and lives on the heap so
  // that it can be destroyed while the accessor still exists.
  auto* handler = new AssetCatalogFileSystemHandler("cat:");
  GetFileSystem().Mount(handler);
  FileAccessor file;
  ASSERT_TRUE(file.OpenPath("cat:blob", kFileOpenRead, 0));
  GetFileSystem().Unmount(handler);
  // The accessor outlives the handler from here on, so Unmount must already have detached it;
  // otherwise the read below would call into freed memory.
  delete handler;
  uint8_t byte = 0;
  uint64_t got = 0;
  EXPECT_FALSE(file.Read(1, &byte, got));
}

}  // namespace
