// The asset cache: entry names against Python's hashlib, the index built from the folders on disk
// (expiry, versions, order), eviction, cleaning, the temporary folder and moving items into place.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

constexpr int64_t kDay = 24 * 60 * 60;

class AssetCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Scratch.IsValid());
    SetHostLibraryPath(m_Scratch.Path().c_str());
    CleanupCachingManager();
  }
  void TearDown() override {
    CleanupCachingManager();
    SetHostLibraryPath("");
  }

  std::string SharedFolder() const { return m_Scratch.Path() + "/OrvexCache/Shared"; }

  // An item folder below "Shared" with "__info" stamped (0: no "__info") and data of the size.
  std::string MakeItem(const std::string& name, int64_t stamp, size_t dataBytes) {
    const std::string folder = SharedFolder() + "/" + name;
    EXPECT_TRUE(CreateDirectoryRecursive(EngineString(folder.c_str())));
    if (stamp != 0) {
      EXPECT_NE(WriteCacheInfoFile(folder.c_str(), {EngineString("__data")}, static_cast<int32_t>(stamp)), 0u);
    }
    files_test::WriteBytes(folder + "/__data", std::vector<uint8_t>(dataBytes, 7));
    return folder;
  }

  // The current cache once its index thread has read the folder.
  static Cache& Current() {
    Cache& cache = *GetCachingManager().GetCurrentCache();
    while (!cache.IsIndexReady()) std::this_thread::yield();
    return cache;
  }

  static std::vector<std::string> IndexedNames() {
    std::vector<std::string> names;
    for (const CacheIndexEntry& entry : Current().GetIndex()) {
      const std::string path = entry.path.c_str();
      names.push_back(path.substr(path.find_last_of('/') + 1));
    }
    return names;
  }

  TemporaryFolder m_Scratch;
};

Hash128 HashOfWords(uint64_t low, uint64_t high) {
  Hash128 hash;
  std::memcpy(hash.bytes, &low, 8);
  std::memcpy(hash.bytes + 8, &high, 8);
  return hash;
}

TEST_F(AssetCacheTest, EntryNamesAreTheSha1OfTheLastComponentAndTheHashAsPythonComputesThem) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const struct {
    const char* url;
    Hash128 hash;
  } cases[] = {
      {"http://host/a/bundle.orvex", Hash128{}},
      {"http://host/a/bundle.orvex?v=3&x=y", Hash128{}},
      {"https://other/b/bundle.orvex", Hash128{}},
      {"http://host/a/bundle.orvex", HashOfWords(1, 0)},
      {"http://host/a/bundle.orvex", HashOfWords(0x0123456789abcdefull, 0xfedcba9876543210ull)},
      {"bare-name", Hash128{}},
      {"http://host/dir/", Hash128{}},
  };
  // Python derives the name from the URL and the hash's 16 bytes on its own.
  std::string command = std::string(python_reference::kInterpreter) +
                        " -c 'import hashlib,sys\n"
                        "a=sys.argv[1:]\n"
                        "for u,h in zip(a[::2],a[1::2]):\n"
                        " n=u.rsplit(\"/\",1)[-1].split(\"?\",1)[0]\n"
                        " b=bytes.fromhex(h)\n"
                        " n+=b.hex() if any(b) else \"\"\n"
                        " print(hashlib.sha1(n.encode()).hexdigest())'";
  for (const auto& c : cases)
    command += std::string(" '") + c.url + "' " + Hash128ToString(c.hash).c_str();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> expected;
  char line[128];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) expected.emplace_back(line, 40);
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(expected.size(), std::size(cases));
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::string(Cache::GetEntryName(cases[i].url, cases[i].hash).c_str()), expected[i]) << cases[i].url;
  // The query and the host do not matter; a nonzero hash does.
  EXPECT_EQ(expected[0], expected[1]);
  EXPECT_EQ(expected[0], expected[2]);
  EXPECT_NE(expected[0], expected[3]);
}

TEST_F(AssetCacheTest, IndexingDeletesExpiredItemsAndOrdersTheRestOldestFirst) {
  const int64_t now = std::time(nullptr);
  const std::string expired = MakeItem("expired", now - 151 * kDay, 10);
  MakeItem("recent", now - 149 * kDay, 20);
  MakeItem("stampless", 0, 30);
  MakeItem("newest@7", now - kDay, 40);
  const std::vector<std::string> names = IndexedNames();
  EXPECT_FALSE(PathExists(expired.c_str()));
  EXPECT_EQ(names, (std::vector<std::string>{"stampless", "recent", "newest@7"}));
  const std::vector<CacheIndexEntry> index = Current().GetIndex();
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].timeStamp, 0) << "no \"__info\": never expires";
  EXPECT_EQ(index[2].version, 7);
  EXPECT_EQ(index[1].version, 0);
  int64_t used = 0;
  for (const CacheIndexEntry& entry : index) {
    EXPECT_EQ(entry.size, static_cast<int64_t>(GetDirectorySize(entry.path.c_str())));
    used += entry.size;
  }
  EXPECT_EQ(Current().GetUsedSpace(), used);

  // Touching moves an item to the young end; an item indexed again replaces its entry.
  Current().TouchEntry(index[0].path.c_str(), now);
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"recent", "newest@7", "stampless"}));
  Current().DeleteIfExpired(index[1].path.c_str(), 5);
  EXPECT_EQ(Current().GetUsedSpace(), used - index[1].size + 5);
  EXPECT_EQ(Current().GetIndex().size(), 3u);
  // A folder already gone is not indexed: its bytes are not there to count.
  Current().DeleteIfExpired((SharedFolder() + "/gone").c_str(), 9);
  EXPECT_EQ(Current().GetUsedSpace(), used - index[1].size + 5);
  EXPECT_EQ(Current().GetIndex().size(), 3u);
}

TEST_F(AssetCacheTest, FreeSpaceEvictsOldestFirstAndNeverWhatIsInUseOrLocked) {
  const int64_t now = std::time(nullptr);
  const std::string a = MakeItem("a", now - 300, 100);
  const std::string b = MakeItem("b", now - 200, 100);
  const std::string c = MakeItem("c", now - 100, 100);
  Cache& cache = Current();
  const int64_t used = cache.GetUsedSpace();
  const int64_t itemSize = cache.GetIndex()[0].size;
  cache.SetMaximumBytes(used);
  EXPECT_EQ(cache.GetAvailableSpace(), 0u);

  // The oldest is in use: the next one goes instead.
  cache.MarkInUse(a.c_str());
  EXPECT_TRUE(cache.FreeSpace(static_cast<uint64_t>(itemSize)));
  EXPECT_TRUE(PathExists(a.c_str()));
  EXPECT_FALSE(PathExists(b.c_str()));
  EXPECT_EQ(cache.GetUsedSpace(), used - itemSize);

  // A folder whose "__lock" another writer holds is skipped too; nothing else is left to evict.
  File lock;
  ASSERT_TRUE(lock.Open((c + "/__lock").c_str(), kFileOpenWrite, 0));
  ASSERT_TRUE(lock.Lock(kFileLockExclusive));
  EXPECT_FALSE(cache.FreeSpace(static_cast<uint64_t>(2 * itemSize)));
  EXPECT_TRUE(PathExists(c.c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"a", "c"}));
  lock.Lock(kFileLockRelease);
  lock.Close();

  // Released, the oldest goes first again.
  GetCachingManager().RemoveFromIndex(a.c_str());
  EXPECT_TRUE(cache.FreeSpace(static_cast<uint64_t>(2 * itemSize)));
  EXPECT_FALSE(PathExists(a.c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"c"}));
}

TEST_F(AssetCacheTest, CleanCacheIsRefusedWhileAnItemIsInUse) {
  const std::string a = MakeItem("a", std::time(nullptr), 10);
  Cache& cache = Current();
  cache.MarkInUse(a.c_str());
  EXPECT_FALSE(cache.CleanCache());
  EXPECT_TRUE(PathExists(a.c_str()));
  EXPECT_EQ(cache.GetIndex().size(), 1u);
  cache.MarkNotInUse(a.c_str());
  EXPECT_TRUE(cache.CleanCache());
  EXPECT_FALSE(PathExists(SharedFolder().c_str()));
  EXPECT_EQ(cache.GetUsedSpace(), 0);
  EXPECT_TRUE(cache.GetIndex().empty());
}

TEST_F(AssetCacheTest, TemporaryFoldersAreUniqueAndLeftoversAreClearedAtStart) {
  const EngineString first = GetCachingTempFolder();
  const EngineString second = GetCachingTempFolder();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(std::string(first.c_str()).rfind(m_Scratch.Path() + "/OrvexCache/Temp/", 0), 0u) << first.c_str();
  EXPECT_TRUE(DirectoryExists(first.c_str()));
  // A leftover still written by someone (locked "__lock") survives the next start; the other goes.
  File lock;
  ASSERT_TRUE(lock.Open(JoinPath(second.view(), "__lock").c_str(), kFileOpenWrite, 0));
  ASSERT_TRUE(lock.Lock(kFileLockExclusive));
  CleanupCachingManager();
  GetCachingManager();
  EXPECT_FALSE(PathExists(first.c_str()));
  EXPECT_TRUE(PathExists(second.c_str()));
  lock.Lock(kFileLockRelease);
  lock.Close();

  // With the library folder under a plain file nothing can be made.
  files_test::WriteBytes(m_Scratch.Path() + "/plain", {1});
  SetHostLibraryPath((m_Scratch.Path() + "/plain").c_str());
  LogCapture log;
  EXPECT_TRUE(GetCachingTempFolder().empty());
  EXPECT_TRUE(log.Contains("Failed to get Caching Temp directory!"));
}

TEST_F(AssetCacheTest, TheCacheLivesUnderTheLibraryFolderNotTheCachesFolder) {
  const std::string library = m_Scratch.Path() + "/library";
  const std::string caches = m_Scratch.Path() + "/caches";
  SetHostLibraryPath(library.c_str());
  SetHostCachesPath(caches.c_str());
  EXPECT_EQ(std::string(GetCachingFolderPath("", false).c_str()), library + "/OrvexCache");
  EXPECT_EQ(std::string(GetCachingFolderPath("Shared", true).c_str()), library + "/OrvexCache/Shared");
  EXPECT_TRUE(PathExists((library + "/OrvexCache/Shared").c_str()));
  const std::string temp = GetCachingTempFolder().c_str();
  EXPECT_EQ(temp.rfind(library + "/OrvexCache/Temp/", 0), 0u) << temp;
  EXPECT_TRUE(PathExists(temp.c_str()));
  EXPECT_FALSE(PathExists(caches.c_str()));
  SetHostCachesPath("");
}

TEST_F(AssetCacheTest, NoLibraryFolderMeansNoCacheFolder) {
  // Neither variable names an absolute folder: the root is empty and nothing is made anywhere.
  const char* savedHome = std::getenv("HOME");
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const std::string home = savedHome != nullptr ? savedHome : "";
  const std::string data = savedData != nullptr ? savedData : "";
  SetHostLibraryPath("");
  setenv("HOME", "relative/home", 1);
  unsetenv("XDG_DATA_HOME");
  const std::string root = GetCachingFolderPath("", true).c_str();
  const std::string shared = GetCachingFolderPath("Shared", true).c_str();
  if (savedHome != nullptr) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  if (savedData != nullptr) setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(root, "");
  EXPECT_EQ(shared, "");
  EXPECT_FALSE(PathExists("relative"));
}

TEST_F(AssetCacheTest, MoveCacheFolderNeverReplacesAndReportsTheFailure) {
  const std::string from = m_Scratch.Path() + "/from";
  const std::string taken = m_Scratch.Path() + "/taken";
  ASSERT_TRUE(CreateDirectoryRecursive(EngineString(from.c_str())));
  ASSERT_TRUE(CreateDirectoryRecursive(EngineString(taken.c_str())));
  {
    LogCapture log;
    EXPECT_FALSE(MoveCacheFolder(from.c_str(), taken.c_str()));
    EXPECT_TRUE(log.Contains("Unable to move cache folder '" + from + "' to '" + taken + "': destination exists"));
    EXPECT_TRUE(DirectoryExists(from.c_str()));
  }
  {
    LogCapture log;
    const std::string missing = m_Scratch.Path() + "/missing";
    EXPECT_FALSE(MoveCacheFolder(missing.c_str(), (m_Scratch.Path() + "/to").c_str()));
    EXPECT_TRUE(log.Contains("Unable to move cache folder '" + missing + "' to '" + m_Scratch.Path() +
                             "/to': error code - "))
        << log.All();
  }
  EXPECT_TRUE(MoveCacheFolder(from.c_str(), (m_Scratch.Path() + "/to").c_str()));
  EXPECT_TRUE(DirectoryExists((m_Scratch.Path() + "/to").c_str()));
  EXPECT_FALSE(PathExists(from.c_str()));
}

std::string ReadText(const std::string& path) {
  EngineString text;
  if (!ReadStringFromFile(text, path.c_str())) return "<unreadable>";
  return std::string(text.c_str(), text.size());
}

// The index thread ends by writing the cache folder's "__info": the expiry, 1 and the oldest item's time
// stamp. A new cache takes its expiry from there.
TEST_F(AssetCacheTest, TheIndexEndsWithTheFolderInfoAndTheNextCacheReadsItsExpiry) {
  const int64_t now = std::time(nullptr);
  MakeItem("young", now - 100, 10);
  MakeItem("old", now - 2000, 10);
  Cache& cache = Current();
  const int64_t expiry = cache.GetExpiryTime();
  EXPECT_GE(expiry, now + Cache::kDefaultExpirationPeriod);
  EXPECT_EQ(ReadText(SharedFolder() + "/__info"),
            std::to_string(expiry) + "\n1\n" + std::to_string(now - 2000) + "\n");

  // The stored expiry is taken as it is, not renewed.
  files_test::WriteBytes(SharedFolder() + "/__info", {'1', '2', '3', '\n', '1', '\n', '0', '\n'});
  CleanupCachingManager();
  EXPECT_EQ(Current().GetExpiryTime(), 123);
  // The renewed copy the manager writes before the new cache has its folder sits in the caches root.
  const std::string rootInfo = ReadText(m_Scratch.Path() + "/OrvexCache/__info");
  EXPECT_EQ(rootInfo.substr(rootInfo.find('\n')), "\n1\n0\n") << rootInfo;
  EXPECT_GE(std::stoll(rootInfo), now + Cache::kDefaultExpirationPeriod) << rootInfo;
  EXPECT_EQ(ReadText(SharedFolder() + "/__info"), "123\n1\n" + std::to_string(now - 2000) + "\n");
}

TEST(CacheRootInfoTest, TheFirstLineIsTheExpiryAndTheOthersAreChecked) {
  struct Case {
    const char* text;
    int64_t expiry;  // 77: left as it was
    bool checked;
  };
  const Case cases[] = {
      {"1700000000\n1\n5\n", 1700000000, true},
      {"1700000000\n0\n5\n", 1700000000, false},
      {"1700000000\n1\n", 1700000000, false},
      {"4294967297\n1\n0\n", 1, true},  // read as a 32-bit number
      {"", 77, false},
      {"\n", 0, false},
      {"x\n2\n0", 0, true},
  };
  for (const Case& c : cases) {
    int64_t expiry = 77;
    EXPECT_EQ(ParseCacheRootInfo(c.text, &expiry), c.checked) << c.text;
    EXPECT_EQ(expiry, c.expiry) << c.text;
  }
}

// MakeRoom counts the space the disk and the quota leave and evicts oldest first, skipping folders in use.
TEST_F(AssetCacheTest, MakeRoomEvictsOldestFirstAndSkipsFoldersInUse) {
  const int64_t now = std::time(nullptr);
  const std::string a = MakeItem("a", now - 300, 100);
  const std::string b = MakeItem("b", now - 200, 100);
  const std::string c = MakeItem("c", now - 100, 100);
  Cache& cache = Current();
  const int64_t itemSize = cache.GetIndex()[0].size;
  cache.SetMaximumBytes(cache.GetUsedSpace() + 10);
  EXPECT_TRUE(cache.MakeRoom(10));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"a", "b", "c"}));

  cache.MarkInUse(a.c_str());
  EXPECT_TRUE(cache.MakeRoom(static_cast<uint64_t>(itemSize) + 10));
  EXPECT_TRUE(PathExists(a.c_str()));
  EXPECT_FALSE(PathExists(b.c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"a", "c"}));

  // Asking for more than all that may go leaves the folder in use and reports the shortfall.
  EXPECT_FALSE(cache.MakeRoom(static_cast<uint64_t>(3 * itemSize) + 10));
  EXPECT_TRUE(PathExists(a.c_str()));
  EXPECT_FALSE(PathExists(c.c_str()));
  EXPECT_EQ(IndexedNames(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(cache.GetUsedSpace(), itemSize);
}

// Destroying a cache while its thread indexes a large folder stops the thread; nothing is left running
// and the folder stays whole.
TEST_F(AssetCacheTest, DestroyingTheCacheStopsItsIndexThread) {
  const int64_t now = std::time(nullptr);
  for (int i = 0; i < 200; ++i) MakeItem("item" + std::to_string(i), now - i, 1);
  for (int round = 0; round < 5; ++round) {
    GetCachingManager();
    CleanupCachingManager();
  }
  EXPECT_EQ(Current().GetIndex().size(), 200u);
}

// While the index thread reads a large folder, the main thread adds items, makes room and marks folders in
// use: the counts stay consistent with the index, no item is indexed twice, and what is in use stays.
TEST_F(AssetCacheTest, TheIndexThreadAndMainThreadCallsShareTheCache) {
  const int64_t now = std::time(nullptr);
  for (int i = 0; i < 150; ++i) MakeItem("item" + std::to_string(i), now - 1000 + i, 16);
  const std::string kept = SharedFolder() + "/item3";
  Cache& cache = *GetCachingManager().GetCurrentCache();
  cache.MarkInUse(kept.c_str());
  int added = 0;
  do {
    const std::string fresh = MakeItem("fresh" + std::to_string(added++), now, 16);
    cache.DeleteIfExpired(fresh.c_str(), static_cast<int64_t>(GetDirectorySize(fresh.c_str())));
    cache.MakeRoom(1);
    cache.SetMaximumBytes(cache.GetUsedSpace());
    cache.MakeRoom(64);
    cache.SetMaximumBytes(std::numeric_limits<int64_t>::max());
  } while (!cache.IsIndexReady() && added < 100000);
  const std::vector<CacheIndexEntry> index = cache.GetIndex();
  std::set<std::string> paths;
  int64_t used = 0;
  for (const CacheIndexEntry& entry : index) {
    EXPECT_TRUE(paths.insert(entry.path.c_str()).second) << entry.path.c_str();
    // A folder the thread listed and sized, then saw evicted before it could index it, stays out.
    EXPECT_TRUE(PathExists(entry.path.c_str())) << entry.path.c_str();
    used += entry.size;
  }
  EXPECT_EQ(cache.GetUsedSpace(), used);
  EXPECT_TRUE(PathExists(kept.c_str()));
  cache.MarkNotInUse(kept.c_str());
}

}  // namespace
