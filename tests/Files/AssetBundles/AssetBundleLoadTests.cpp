// Loading bundles by file, by stream and from a cache entry: archives made by the engine's own writers
// and by the independent Python writer.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "Files/AssetBundles/BundleTestSupport.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromWWW.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Files/Web/WWWCached.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Settings/PreloadData.h"
#include "Web/WebServer.h"

namespace {

using files_test::PersistentManagerTest;
using files_test::ReadBytes;

using bundle_test::BuiltBundle;
using bundle_test::WriteEngineBundle;

// Runs the file, stream and cache routes synchronously against an asset cache placed in the
// scratch folder. Helpers return the operation whether or not it succeeded, and the fixture keeps
// it until TearDown, so a test can inspect the result, the error text and the bundle afterwards.
class AssetBundleLoadTest : public PersistentManagerTest {
 protected:
  // The asset cache lives in the scratch folder; each test starts with a fresh manager.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    // The library path has to be set before the old manager is dropped and a new one is used,
    // because the cache takes its location from it. It is built from m_Folder, so the base set-up
    // comes first.
    SetHostLibraryPath((m_Folder + "/library").c_str());
    CleanupCachingManager();
    // The index thread lists the cache folder once: a load's half-written item must not be in that list.
    while (!CurrentCache().IsIndexReady()) std::this_thread::yield();
  }
  void TearDown() override {
    // Bundles are unloaded while the caching manager still exists, because unloading one that came
    // from the cache also ends the use of its entry. Only then is the manager dropped and the
    // library path cleared.
    for (AssetBundleLoadFromAsyncOperation* op : m_Operations) {
      UnloadAssetBundle(op->GetAssetBundle(), true);
      op->Release();
    }
    CleanupCachingManager();
    SetHostLibraryPath("");
    PersistentManagerTest::TearDown();
  }

  // Looks the cache up afresh on each call. CleanupCachingManager discards the manager, so a
  // reference obtained before such a call must not be used after it.
  static Cache& CurrentCache() { return *GetCachingManager().GetCurrentCache(); }
  // Uses the all-zero version, as LoadStream and LoadCache do, so the three agree on the entry for
  // a URL. Passing false asks for the path without creating the folder; with true the tests go on
  // to write files into it, and here that would defeat the checks that nothing was cached.
  static std::string EntryFolder(const char* url) {
    return CurrentCache().GetFullPath(Cache::GetEntryName(url, Hash128{}).c_str(), false).c_str();
  }

  // Gives the fixture the operation's reference, which TearDown releases. Tests that watch the
  // reference count or the effect of Release create their operation without it.
  template <class Op>
  Op* Keep(Op* op) {
    m_Operations.push_back(op);
    return op;
  }

  // Opening compares the checksum, so the expected value is set first; 0 means no comparison. Any
  // return other than 0 skips the main-thread step and leaves the error from opening in place.
  AssetBundleLoadFromAsyncOperation* LoadFile(const std::string& path, uint32_t crc = 0, bool checks = true) {
    auto* op = Keep(new AssetBundleLoadFromAsyncOperation(path.c_str()));
    op->SetExpectedCRC(crc);
    if (!checks) op->DisableCompatibilityChecks();
    if (op->OpenArchive(path.c_str(), 0) == 0) op->IntegrateMainThread();
    return op;
  }

  AssetBundleLoadFromStreamAsyncOperation* LoadStream(const std::vector<uint8_t>& bytes, const char* name,
                                                      uint32_t crc = 0, bool cached = false,
                                                      bool checks = true, bool threaded = false) {
    auto* op = Keep(new AssetBundleLoadFromStreamAsyncOperation(name, threaded));
    op->SetExpectedCRC(crc);
    // The entry name is derived from the name given here, so a later LoadCache with the same URL
    // finds what this load stored. Without it the archive goes to a folder of its own under
    // "mem:/".
    if (cached) op->SetCacheEntryName(Cache::GetEntryName(name, Hash128{}).c_str());
    if (!checks) op->DisableCompatibilityChecks();
    bool fed = true;
    // Pieces of 100 bytes split the archive's structures across calls; 250 bytes arrive as 100,
    // 100 and 50. A refused piece ends the loop, and the condition below then skips both
    // FinishData and the main-thread step.
    for (size_t at = 0; at < bytes.size() && fed; at += 100)
      fed = op->FeedData(bytes.data() + at, std::min<size_t>(100, bytes.size() - at));
    if (fed && op->FinishData()) op->IntegrateMainThread();
    return op;
  }

  // The load the background job makes, run in place.
  AssetBundleLoadFromCacheAsyncOperation* LoadCache(const char* url, bool checks = true) {
    auto* op = Keep(new AssetBundleLoadFromCacheAsyncOperation(url, Hash128{}));
    if (!checks) op->DisableCompatibilityChecks();
    // Calling LoadFromCache directly, not through Start, needs neither a job system nor background
    // workers. The main-thread step follows whatever it found, so a damaged entry has its final
    // result when this returns.
    op->LoadFromCache();
    op->IntegrateMainThread();
    return op;
  }

  // The engine-made bundle's contents, resolved through the loaded bundle.
  static void ExpectEngineContents(AssetBundle* bundle, const char* entry) {
    // A failed ASSERT leaves only this helper, so tests that use the bundle pointer afterwards
    // check it themselves. Tests also call this a second time on a bundle to show that a failed
    // competing load did it no harm.
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindByName((std::string("name-") + entry).c_str()), bundle);
    ASSERT_EQ(bundle->m_Container.size(), 1u);
    EXPECT_EQ(bundle->m_NameIndex.count("engine-asset"), 1u);
    Object* asset = bundle->m_Container.begin()->second.asset.Resolve();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "engine-asset");
    dynamic_array<int32_t> preload(kMemTempAlloc);
    // The preload range written by the builder holds one ID. It is compared with the asset
    // resolved above because instance IDs are not fixed between building and loading.
    EXPECT_TRUE(bundle->GetPreloadData(asset->GetInstanceID(), preload));
    ASSERT_EQ(preload.size(), 1u);
    EXPECT_EQ(preload[0], asset->GetInstanceID());
    ASSERT_EQ(bundle->m_Dependencies.size(), 1u);
    EXPECT_STREQ(bundle->m_Dependencies[0].c_str(), "other");
  }

  std::vector<AssetBundleLoadFromAsyncOperation*> m_Operations;
};

// Both checksums print as plain hex without prefix or padding, the expected one first. The name is
// the path for a file load and the given name for a stream.
std::string CRCMismatch(uint32_t provided, uint32_t computed, const std::string& name) {
  char text[256];
  std::snprintf(text, sizeof(text), "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                provided, computed, name.c_str());
  return text;
}

TEST_F(AssetBundleLoadTest, UnloadingDeletesAPrivateFolderOnlyWhereLoadsMakeThem) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-engine", 1);
  // The folder path comes from bundle data: one outside the cache root and the memory file system, or
  // one that climbs out of them, is refused and left in place.
  const std::string outside = m_Folder + "/outside";
  // The second path starts with the memory file system's prefix but climbs out of it:
  // "/tmp/t/outside" becomes "mem:/../tmp/t/outside". Removing the leading slash avoids a doubled
  // one.
  for (const std::string& planted : {outside, std::string("mem:/../") + outside.substr(1)}) {
    ASSERT_TRUE(CreateDirectoryAtPath(outside.c_str(), true));
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/planted", built.crc);
    ASSERT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    AssetBundle* bundle = op->GetAssetBundle();
    ASSERT_NE(bundle, nullptr);
    // The real folder is remembered before the planted one replaces it. Unloading then no longer
    // knows about it, so the loop has to delete it by hand at the end.
    const std::string own = bundle->m_ExtractedFolder.c_str();
    bundle->m_ExtractedFolder = planted.c_str();
    // Opened just before the unload, so the expected message can only come from unloading.
    LogCapture log;
    UnloadAssetBundle(bundle, true);
    EXPECT_TRUE(PathExists(outside.c_str())) << planted;
    EXPECT_TRUE(log.Contains("The AssetBundle folder '" + planted +
                             "' is not inside the asset cache folder; it is not deleted."))
        << planted;
    DeleteFileOrDirectory(own.c_str(), true);
  }
}

TEST_F(AssetBundleLoadTest, EngineBundleLoadsByFileStreamAndCache) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-engine", 1);
  // Passing 0 as the expected checksum would switch the comparison off, and the loads below would
  // prove nothing about it.
  ASSERT_NE(built.crc, 0u);
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(built.path, built.crc);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
    // Each route unloads its bundle before the next begins, since loading the same files twice at
    // once ends with result 7.
    UnloadAssetBundle(op->GetAssetBundle(), true);
    EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-engine"), nullptr);
  }
  {
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/engine", built.crc);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    AssetBundle* bundle = op->GetAssetBundle();
    ExpectEngineContents(bundle, "CAB-engine");
    ASSERT_NE(bundle, nullptr);
    // The name is copied because it belongs to the bundle, and the check that the folder has gone
    // runs after the bundle is unloaded.
    const std::string folder = bundle->m_ExtractedFolder.c_str();
    EXPECT_EQ(folder.rfind("mem:/CAB-engine/", 0), 0u) << folder;
    EXPECT_TRUE(FileExists((folder + "/__data").c_str()));
    EXPECT_FALSE(FileExists((folder + "/__lock").c_str()));
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(PathExists(folder.c_str())) << "a private folder goes with its bundle";
  }
  const std::string entry = EntryFolder("http://host/engine");
  {
    // The last three arguments ask for caching, the compatibility checks and the threaded path.
    // The checksum is 0 here, so no comparison takes place.
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/engine", 0, true, true, true);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
    int32_t stamp = 0;
    std::vector<EngineString> lines;
    EXPECT_TRUE(ReadCacheInfoFile(entry.c_str(), &stamp, &lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "__data");
    EXPECT_FALSE(FileExists((entry + "/__lock").c_str()));
    // Indexed with the bytes of both files, and in use while loaded.
    const std::vector<CacheIndexEntry> index = CurrentCache().GetIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(std::string(index[0].path.c_str()), entry);
    // The index size counts "__info" as well as "__data". With one entry in the cache, the used
    // space must equal that entry's size.
    EXPECT_EQ(index[0].size, static_cast<int64_t>(GetFileLength((entry + "/__data").c_str()) +
                                                  GetFileLength((entry + "/__info").c_str())));
    EXPECT_EQ(CurrentCache().GetUsedSpace(), index[0].size);
    EXPECT_TRUE(CurrentCache().IsInUse(entry.c_str()));
    UnloadAssetBundle(op->GetAssetBundle(), true);
    // Being in use is tied to the loaded bundle, not to the files: after the unload the entry may
    // be replaced or evicted, but it is still there for the cache load below.
    EXPECT_FALSE(CurrentCache().IsInUse(entry.c_str())) << "unloading releases the entry";
    EXPECT_TRUE(FileExists((entry + "/__data").c_str())) << "a cache entry stays for the cache";
  }
  {
    AssetBundleLoadFromCacheAsyncOperation* op = LoadCache("http://host/engine");
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
  }
}

TEST_F(AssetBundleLoadTest, SecondLoadOfTheSameFilesFailsAndKeepsTheFirst) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-twice", 1);
  AssetBundleLoadFromAsyncOperation* first = LoadFile(built.path);
  ASSERT_EQ(first->GetResult(), 0) << first->GetErrorString().c_str();
  for (int route = 0; route < 2; ++route) {
    // Made anew for each route, so the message from the file load can't satisfy the check for the
    // stream load.
    LogCapture log;
    AssetBundleLoadFromAsyncOperation* second =
        route == 0 ? LoadFile(built.path) : static_cast<AssetBundleLoadFromAsyncOperation*>(LoadStream(built.bytes, "again"));
    EXPECT_EQ(second->GetResult(), 7);
    // The message names the path for the file route and the name given to the operation for the
    // stream route, although both refer to the same bundle.
    const std::string expected = route == 0 ? built.path : "again";
    EXPECT_EQ(std::string(second->GetErrorString().c_str()),
              "The AssetBundle '" + expected +
                  "' can't be loaded because another AssetBundle with the same files is already loaded.");
    EXPECT_TRUE(log.Contains("another AssetBundle with the same files")) << "logged as an error";
    EXPECT_EQ(second->GetAssetBundle(), nullptr);
  }
  ExpectEngineContents(first->GetAssetBundle(), "CAB-twice");
}

TEST_F(AssetBundleLoadTest, WrongCRCFailsWithTheMismatchMessage) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-crc", 1);
  // XOR with a non-zero constant gives a different value for any checksum, so the mismatch is
  // certain.
  const uint32_t wrong = built.crc ^ 0x5a5a5a5au;
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(built.path, wrong);
    EXPECT_EQ(op->GetResult(), 2);
    EXPECT_EQ(std::string(op->GetErrorString().c_str()), CRCMismatch(wrong, built.crc, built.path));
    // A mismatch must also let go of the archive; one left mounted would get in the way of the
    // correct load at the end of the test.
    EXPECT_FALSE(op->HasArchive());
  }
  {
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "streamed", wrong);
    EXPECT_EQ(op->GetResult(), 2);
    EXPECT_EQ(std::string(op->GetErrorString().c_str()), CRCMismatch(wrong, built.crc, "streamed"));
    EXPECT_EQ(op->GetAssetBundle(), nullptr);
  }
  // Nothing was left mounted or loaded by the failures.
  AssetBundleLoadFromAsyncOperation* op = LoadFile(built.path, built.crc);
  EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
}

TEST_F(AssetBundleLoadTest, RuntimeCompatibilityZeroIsRefusedUnlessChecksAreOff) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-old", 0);
  AssetBundleLoadFromAsyncOperation* refused = LoadFile(built.path);
  EXPECT_EQ(refused->GetResult(), 6);
  EXPECT_NE(std::string(refused->GetErrorString().c_str()).find("is not compatible with this newer version"),
            std::string::npos);
  EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-old"), nullptr);
  // Succeeds only if the refused load left nothing behind, because leftovers from the same files
  // would give result 7.
  AssetBundleLoadFromAsyncOperation* accepted = LoadFile(built.path, 0, false);
  EXPECT_EQ(accepted->GetResult(), 0) << accepted->GetErrorString().c_str();
  ExpectEngineContents(accepted->GetAssetBundle(), "CAB-old");
}

TEST_F(AssetBundleLoadTest, CorruptAndUnsafeBundlesFailCleanly) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-corrupt", 1);
  // Entry flags of 0 replace the default of 4, so the archive is well formed but no entry in it
  // counts as a serialized file.
  const BuiltBundle noSerialized = WriteEngineBundle(m_Folder, "CAB-noserial", 1, 0);
  const BuiltBundle escaping = WriteEngineBundle(m_Folder, "CAB-x/../../escape", 1);
  std::vector<uint8_t> cut(built.bytes.begin(), built.bytes.begin() + built.bytes.size() / 2);
  // Data that can't be read as an archive gives 9, whether it is cut in half or is 300 equal
  // bytes. Readable archives with unacceptable entries give 4.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t streamResult;
  } cases[] = {
      {"cut", cut, 9},
      {"garbage", std::vector<uint8_t>(300, 0x41), 9},
      {"no-serialized-entry", noSerialized.bytes, 4},
      {"escaping-entry", escaping.bytes, 4},
  };
  for (const auto& c : cases) {
    LogCapture log;
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(c.bytes, c.name);
    EXPECT_EQ(op->GetResult(), c.streamResult) << c.name << ": " << op->GetErrorString().c_str();
    EXPECT_EQ(op->GetAssetBundle(), nullptr) << c.name;
    const std::string file = m_Folder + "/" + c.name + ".orvex";
    files_test::WriteBytes(file, c.bytes);
    AssetBundleLoadFromAsyncOperation* fromFile = LoadFile(file);
    // The result code is not compared for files because it differs by route; an archive without a
    // flagged entry gives 4 as a stream and 5 from disk.
    EXPECT_EQ(fromFile->GetAssetBundle(), nullptr) << c.name;
  }
  // Opened from disk, an archive without serialized files has no serialized data.
  AssetBundleLoadFromAsyncOperation* op = Keep(new AssetBundleLoadFromAsyncOperation("noserial"));
  // Opening returns 0 because nothing is wrong with the archive itself; only the main-thread step
  // finds that there is nothing to load.
  ASSERT_EQ(op->OpenArchive(noSerialized.path.c_str(), 0), 0);
  EXPECT_FALSE(op->IntegrateMainThread());
  EXPECT_EQ(op->GetResult(), 5);
  // The escaping name is refused with a message naming the entry.
  AssetBundleLoadFromAsyncOperation* unsafe = Keep(new AssetBundleLoadFromAsyncOperation("unsafe"));
  EXPECT_EQ(unsafe->OpenArchive(escaping.path.c_str(), 0), -1);
  EXPECT_EQ(unsafe->GetResult(), 4);
  EXPECT_NE(std::string(unsafe->GetErrorString().c_str()).find("'CAB-x/../../escape' that leaves its folder"), std::string::npos)
      << unsafe->GetErrorString().c_str();
  // A feed after a failure is refused and keeps the result.
  AssetBundleLoadFromStreamAsyncOperation* failed = LoadStream(cut, "refeed");
  const int32_t result = failed->GetResult();
  // The bytes are the valid start of a good archive, so the refusal comes from the earlier failure
  // and not from the data.
  EXPECT_FALSE(failed->FeedData(built.bytes.data(), 10));
  EXPECT_EQ(failed->GetResult(), result);
}

TEST_F(AssetBundleLoadTest, CacheEntryWithoutValidInfoIsDeletedAndEndsWithNoSerializedData) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-info", 1);
  const std::string entry = EntryFolder("http://host/info");
  // Three ways for the info to be unusable: a first line that isn't "-1", a time stamp with no
  // count line after it, and no file. The data file is intact in each case.
  const struct {
    const char* name;
    std::vector<uint8_t> info;  // empty: no "__info" at all
  } cases[] = {{"garbage", {'x', '\n'}}, {"no-list", {'-', '1', '\n', '7', '\n'}}, {"missing", {}}};
  for (const auto& c : cases) {
    // The entry is stored again in each pass, since the failed cache load of the previous pass
    // deleted it.
    AssetBundleLoadFromStreamAsyncOperation* stored = LoadStream(built.bytes, "http://host/info", 0, true);
    ASSERT_EQ(stored->GetResult(), 0) << stored->GetErrorString().c_str();
    // Unloading ends the use of the entry, so the cache load that follows finds it damaged but
    // free to be deleted.
    UnloadAssetBundle(stored->GetAssetBundle(), true);
    if (c.info.empty())
      DeletePath((entry + "/__info").c_str());
    else
      files_test::WriteBytes(entry + "/__info", c.info);
    LogCapture log;
    AssetBundleLoadFromCacheAsyncOperation* op = LoadCache("http://host/info");
    EXPECT_EQ(op->GetResult(), 5) << c.name;
    EXPECT_FALSE(PathExists(entry.c_str())) << c.name;
    // The failed load must not leave the entry marked as used, or a later download of the same URL
    // couldn't replace it.
    EXPECT_FALSE(CurrentCache().IsInUse(entry.c_str())) << c.name;
    EXPECT_TRUE(log.Contains("The AssetBundle 'http://host/info' can't be loaded because it doesn't have serialized data."))
        << log.All();
  }
}

TEST_F(AssetBundleLoadTest, CacheThatCannotTakeTheArchiveWarnsAndFallsBackToAMemoryFolder) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-nospace", 1);
  const std::string plain = m_Folder + "/plain";
  files_test::WriteBytes(plain, {1});
  // The quota row allows 10 bytes, less than the archive needs. The other row puts the library
  // folder below a plain file, where no directory can be created.
  const struct {
    const char* name;
    bool quota;  // else the library folder lies under a plain file
    std::string warning;
  } cases[] = {
      {"quota", true, "Not enough space in cache to write file."},
      {"temp", false, "Couldn't create temporary cache directory '" + plain + "/OrvexCache/Temp'!"},
  };
  for (const auto& c : cases) {
    if (c.quota) {
      CurrentCache().SetMaximumBytes(10);
    } else {
      SetHostLibraryPath(plain.c_str());
      // Dropping the manager makes the next CurrentCache() one that uses the new library path,
      // which is also why the entry path is worked out only after this branch.
      CleanupCachingManager();
    }
    const std::string entry = EntryFolder("http://host/nospace");
    LogCapture log;
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/nospace", 0, true);
    // Failing to cache costs a warning, not the load: the bundle still loads, from a folder of its
    // own, and is not marked as cached.
    EXPECT_EQ(op->GetResult(), 0) << c.name << ": " << op->GetErrorString().c_str();
    EXPECT_TRUE(log.Contains(c.warning)) << c.name << ": " << log.All();
    AssetBundle* bundle = op->GetAssetBundle();
    ASSERT_NE(bundle, nullptr) << c.name;
    EXPECT_EQ(std::string(bundle->m_ExtractedFolder.c_str()).rfind("mem:/CAB-nospace/", 0), 0u) << c.name;
    EXPECT_FALSE(bundle->m_IsCached) << c.name;
    EXPECT_FALSE(PathExists(entry.c_str())) << c.name << ": nothing is cached";
    EXPECT_TRUE(CurrentCache().GetIndex().empty()) << c.name;
    // Both rows load the same files, so this bundle has to go before the next row or its load
    // would end with 7.
    UnloadAssetBundle(bundle, true);
  }
}

TEST_F(AssetBundleLoadTest, EntryInUseIsNotReplacedByAnotherDownload) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-inuse", 1);
  AssetBundleLoadFromStreamAsyncOperation* first = LoadStream(built.bytes, "http://host/inuse", 0, true);
  ASSERT_EQ(first->GetResult(), 0) << first->GetErrorString().c_str();
  const std::string entry = EntryFolder("http://host/inuse");
  LogCapture log;
  // The first bundle is still loaded, so its entry can't be removed. The second load then meets
  // the same files already loaded and ends with 7, and the first bundle keeps its data file.
  AssetBundleLoadFromStreamAsyncOperation* second = LoadStream(built.bytes, "http://host/inuse", 0, true);
  EXPECT_TRUE(log.Contains("Couldn't remove existing cached file '" + entry + "'.")) << log.All();
  EXPECT_EQ(second->GetResult(), 7);
  EXPECT_TRUE(FileExists((entry + "/__data").c_str())) << "the loaded bundle still reads it";
  ExpectEngineContents(first->GetAssetBundle(), "CAB-inuse");
}

TEST_F(AssetBundleLoadTest, FailedCacheWriteLeavesNoTemporaryFolderBehind) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-tempcrc", 1);
  // Not passed to Keep, because the test releases the operation itself and then looks at what that
  // removed.
  auto* op = new AssetBundleLoadFromStreamAsyncOperation("http://host/tempcrc", false);
  // Flipping the lowest bit guarantees a mismatch. It shows only in FinishData, after the whole
  // archive has been fed and written, so there is a temporary folder to remove.
  op->SetExpectedCRC(built.crc ^ 1);
  op->SetCacheEntryName(Cache::GetEntryName("http://host/tempcrc", Hash128{}).c_str());
  EXPECT_TRUE(op->FeedData(built.bytes.data(), built.bytes.size()));
  EXPECT_FALSE(op->FinishData());
  EXPECT_EQ(op->GetResult(), 2);
  const std::string temp = m_Folder + "/library/OrvexCache/Temp";
  std::set<EngineString> contents;
  GetFolderContents(temp.c_str(), 0, contents);
  // The folder outlives the failure and is removed by releasing the operation, so it is counted
  // once before Release and once after.
  EXPECT_EQ(contents.size(), 1u) << "written in the cache's temporary folder";
  op->Release();
  // Emptied so that the second listing alone decides the check below.
  contents.clear();
  GetFolderContents(temp.c_str(), 0, contents);
  EXPECT_TRUE(contents.empty());
  EXPECT_FALSE(PathExists(EntryFolder("http://host/tempcrc").c_str()));
  EXPECT_TRUE(CurrentCache().GetIndex().empty());
}

TEST_F(AssetBundleLoadTest, CompressionSwitchChoosesHowTheCachedArchiveIsStored) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-switch", 1);
  // The same URL is stored twice, first with compression and then without, so the second pass also
  // replaces an existing entry.
  for (const bool compressed : {true, false}) {
    GetCachingManager().SetCompressionEnabled(compressed);
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/switch", 0, true);
    ASSERT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    // Unloaded first, because an entry in use can't be replaced by the store in the next pass.
    UnloadAssetBundle(op->GetAssetBundle(), true);
    ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
    ASSERT_EQ(reader->Open((EntryFolder("http://host/switch") + "/__data").c_str(), 0), 0);
    // The built archive uses LZ4 blocks, so with the switch off the stored copy can't be a plain
    // copy of the input: its blocks have to be uncompressed.
    for (const ArchiveBlock& block : reader->GetBlocks())
      EXPECT_EQ(block.GetCompressionType(), compressed ? kCompressionLz4 : kCompressionNone);
    ThreadSharedObject::Release(reader, kMemFile);
  }
  EXPECT_EQ(CurrentCache().GetIndex().size(), 1u) << "stored again under the same name, indexed once";
}

TEST_F(AssetBundleLoadTest, CacheLoadRunsOnTheBackgroundWorkersAndIntegratesOnTheMainThread) {
  // Another test may have left a job system running. This one creates it only if there is none,
  // and destroys only what it created.
  const bool ownJobSystem = !IsJobSystemCreated();
  if (ownJobSystem) CreateJobSystem(2);
  GetBackgroundWorkers().Start();
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-worker", 1);
  AssetBundleLoadFromStreamAsyncOperation* stored = LoadStream(built.bytes, "http://host/worker?x=1", 0, true);
  ASSERT_EQ(stored->GetResult(), 0) << stored->GetErrorString().c_str();
  UnloadAssetBundle(stored->GetAssetBundle(), true);
  const std::string entry = EntryFolder("http://host/worker");
  int32_t before = 0;
  ASSERT_TRUE(ReadCacheInfoFile(entry.c_str(), &before, nullptr));
  // The stamp is moved back by 1000 both on disk and in the index. Without that the stored stamp
  // would already satisfy the final comparisons, and a load that renewed nothing would pass.
  WriteCacheInfoFile(entry.c_str(), {EngineString("__data")}, before - 1000);
  CurrentCache().TouchEntry(entry.c_str(), before - 1000);

  auto* op = Keep(new AssetBundleLoadFromCacheAsyncOperation("http://other/worker", Hash128{}));
  op->Start();
  // The load finishes in a main-thread callback, so this thread has to run the callbacks while it
  // waits. With a sleep of 1 ms a pass, 2000 passes allow about two seconds before the ASSERT
  // reports a hang.
  for (int i = 0; i < 2000 && !op->IsDone(); ++i) {
    GetBackgroundWorkers().RunMainThreadCallbacks();
    usleep(1000);
  }
  ASSERT_TRUE(op->IsDone());
  EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
  ExpectEngineContents(op->GetAssetBundle(), "CAB-worker");
  EXPECT_TRUE(CurrentCache().IsInUse(entry.c_str()));
  // The load renewed the entry's time stamp, on disk and in the index.
  int32_t after = 0;
  ASSERT_TRUE(ReadCacheInfoFile(entry.c_str(), &after, nullptr));
  EXPECT_GE(after, before);
  ASSERT_EQ(CurrentCache().GetIndex().size(), 1u);
  EXPECT_GE(CurrentCache().GetIndex()[0].timeStamp, before);
  UnloadAssetBundle(op->GetAssetBundle(), true);
  EXPECT_FALSE(CurrentCache().IsInUse(entry.c_str()));
  // The workers stop before the job system is destroyed, the reverse of the order in which they
  // were started.
  GetBackgroundWorkers().Stop();
  if (ownJobSystem) DestroyJobSystem();
}

TEST_F(AssetBundleLoadTest, CacheLoadStillQueuedWhenTheWorkersStopIsCancelledAndLetGo) {
  const bool ownJobSystem = !IsJobSystemCreated();
  if (ownJobSystem) CreateJobSystem(2);
  BackgroundWorkers& workers = GetBackgroundWorkers();
  workers.Start();
  // Created without Keep, so the counts below are exact: one reference for the test and one for
  // whatever is pending.
  auto* op = new AssetBundleLoadFromCacheAsyncOperation("http://host/queued", Hash128{});
  {
    // While the hold lasts the workers don't take the job, so Stop, called inside this scope,
    // meets a load that is still queued.
    BackgroundWorkerHold hold(workers);
    op->Start();
    EXPECT_EQ(op->GetRefCount(), 2) << "the queued job holds a reference";
    workers.Stop();
  }
  EXPECT_TRUE(op->IsDone());
  // Cancelling completes the operation with a result of its own, so code that waits on IsDone
  // doesn't wait for ever.
  EXPECT_EQ(op->GetResult(), kAssetBundleLoadCancelled);
  EXPECT_EQ(op->GetRefCount(), 1) << "only the test's own reference is left";
  op->Release();
  if (ownJobSystem) DestroyJobSystem();
}

TEST_F(AssetBundleLoadTest, CacheLoadWaitingForTheMainThreadWhenTheWorkersStopIsCancelledAndLetGo) {
  const bool ownJobSystem = !IsJobSystemCreated();
  if (ownJobSystem) CreateJobSystem(2);
  BackgroundWorkers& workers = GetBackgroundWorkers();
  // Stopped workers: the load runs at once, and its main-thread step waits for workers that run.
  workers.Stop();
  auto* op = new AssetBundleLoadFromCacheAsyncOperation("http://host/waiting", Hash128{});
  op->Start();
  EXPECT_EQ(op->GetRefCount(), 2) << "the main-thread step holds a reference";
  // LoadFromCache has already run inside Start. What keeps the operation unfinished is the step
  // meant for the main thread, which nobody has run yet.
  EXPECT_FALSE(op->IsDone());
  // Starting and stopping at once, with no callbacks run in between, makes Stop find the waiting
  // main-thread step. It must cancel the operation and drop its reference, as it does for a queued
  // job.
  workers.Start();
  workers.Stop();
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(op->GetResult(), kAssetBundleLoadCancelled);
  EXPECT_EQ(op->GetRefCount(), 1) << "only the test's own reference is left";
  op->Release();
  if (ownJobSystem) DestroyJobSystem();
}

// While a fresh cache's index thread reads a large folder, the main thread stores bundles into the
// cache, loads them back from it and makes room with a quota squeezed to what is used: every indexed
// item exists once with its bytes counted once, and an entry a loaded bundle uses is never evicted.
TEST_F(AssetBundleLoadTest, TheIndexThreadRacesLoadsAndMakeRoomOnTheMainThread) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-race", 1);
  const int64_t now = std::time(nullptr);
  // The 300 items get stamps from now - 5000 to now - 4701, so they are older than any bundle
  // stored during the test. They give the index thread a long list to read and MakeRoom something
  // to evict.
  for (int i = 0; i < 300; ++i) {
    const EngineString folder = CurrentCache().GetFullPath(("item" + std::to_string(i)).c_str(), true);
    ASSERT_NE(WriteCacheInfoFile(folder.c_str(), {EngineString("__data")}, static_cast<int32_t>(now - 5000 + i)), 0u);
    files_test::WriteBytes(std::string(folder.c_str()) + "/__data", std::vector<uint8_t>(32, 1));
  }
  // The items were written through the previous manager. The next use creates a new one, whose
  // index thread has to discover them on disk, and the reference below is taken only after that.
  CleanupCachingManager();
  Cache& cache = CurrentCache();
  int round = 0;
  // The body runs at least once even if indexing has already finished, and 2000 rounds bound a
  // thread that never finishes. Each round uses its own URL, so it adds a new entry.
  do {
    const std::string url = "http://host/race" + std::to_string(round++);
    AssetBundleLoadFromStreamAsyncOperation* stored = LoadStream(built.bytes, url.c_str(), built.crc, true);
    ASSERT_EQ(stored->GetResult(), 0) << stored->GetErrorString().c_str();
    UnloadAssetBundle(stored->GetAssetBundle(), true);
    AssetBundleLoadFromCacheAsyncOperation* loaded = LoadCache(url.c_str());
    ASSERT_EQ(loaded->GetResult(), 0) << loaded->GetErrorString().c_str();
    const std::string entry = EntryFolder(url.c_str());
    // With the limit equal to the space in use, 10000 of 10000 for example, asking for 64 more
    // bytes forces an eviction while the entry just loaded is in use.
    cache.SetMaximumBytes(cache.GetUsedSpace());
    cache.MakeRoom(64);
    // The limit is lifted again so that the store in the next round isn't turned away for lack of
    // space.
    cache.SetMaximumBytes(std::numeric_limits<int64_t>::max());
    cache.MakeRoom(1);
    EXPECT_TRUE(cache.IsInUse(entry.c_str()));
    EXPECT_TRUE(PathExists((entry + "/__data").c_str())) << "in use, so kept";
    UnloadAssetBundle(loaded->GetAssetBundle(), true);
  } while (!cache.IsIndexReady() && round < 2000);
  // Written to the test report, where it tells how many rounds ran before the index was ready, and
  // so how much of a race there was.
  RecordProperty("rounds_while_indexing", round);
  while (!cache.IsIndexReady()) std::this_thread::yield();
  std::set<std::string> paths;
  int64_t used = 0;
  for (const CacheIndexEntry& entry : cache.GetIndex()) {
    // Inserting into the set reports false for a path seen before, which is how an item indexed by
    // both threads would show.
    EXPECT_TRUE(paths.insert(entry.path.c_str()).second) << entry.path.c_str();
    EXPECT_TRUE(PathExists(entry.path.c_str())) << entry.path.c_str();
    used += entry.size;
  }
  // An item counted twice, or evicted without being subtracted, would make the running total
  // differ from the sum over the index.
  EXPECT_EQ(cache.GetUsedSpace(), used);
}

TEST(CacheInfo, ParsesWhatTheWriterWritesAndRejectsMalformedText) {
  // A count of 0 is accepted only when some text follows it: "0\nx\n" passes with no names, while
  // a text ending right after "0" is refused when a list is asked for.
  const struct {
    const char* text;
    bool ok;
    int32_t stamp;
    std::vector<std::string> lines;
  } cases[] = {
      {"-1\n77\n1\n__data\n", true, 77, {"__data"}},
      {"-1\n77\n2\na\n\nb\n", true, 77, {"a", "b"}},
      {"-1\n77\n0\n", false, 77, {}},
      {"-1\n77\n0\nx\n", true, 77, {}},
      {"-1\n77\n3\na\n", false, 77, {"a"}},
      {"-1\n77\n999999999999\na\n", false, 77, {"a"}},
      {"1\n77\n1\na\n", false, 0, {}},
      {"-1\n77\n", false, 77, {}},
      {"", false, 0, {}},
  };
  for (const auto& c : cases) {
    int32_t stamp = 0;
    std::vector<EngineString> lines;
    EXPECT_EQ(ParseCacheInfo(c.text, &stamp, &lines), c.ok) << c.text;
    // The stamp counts for refused text too: a wrong first line leaves the initial 0, while a
    // failure at the count or the names comes after 77 was stored.
    EXPECT_EQ(stamp, c.stamp) << c.text;
    std::vector<std::string> got;
    for (const EngineString& line : lines) got.emplace_back(line.c_str());
    // For refused text the partial list is not compared; only the return value and the stamp are
    // fixed.
    if (c.ok) {
      EXPECT_EQ(got, c.lines) << c.text;
    }
  }
  // Without a list asked for, the time stamp and the count line are enough.
  EXPECT_TRUE(ParseCacheInfo("-1\n77\n0\n", nullptr, nullptr));
  // Even with nothing to return, the first line has to be "-1".
  EXPECT_FALSE(ParseCacheInfo("5\n77\n0\n", nullptr, nullptr));
}

// Archives from the independent writer: a serialized file without an AssetBundle object, so the loader
// makes an empty one (compatibility 0, loaded with the checks off).
class PythonBundleTest : public AssetBundleLoadTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the writer puts its archives into m_Folder.
    AssetBundleLoadTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    const std::string command =
        std::string(python_reference::kInterpreter) + " " + build_paths::kBundleWriter + " '" + m_Folder + "'";
    // Checked before crc.txt is read, since a writer that failed may not have produced it.
    ASSERT_EQ(std::system(command.c_str()), 0) << "scripts/setup.sh installs python3-lz4";
    std::ifstream crc(m_Folder + "/crc.txt");
    std::string text;
    std::getline(crc, text);
    // The file holds hex text, so "1f" becomes 31. Text without digits makes std::stoul throw,
    // which keeps an unread checksum from passing as 0, the value that disables the comparison.
    m_CRC = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  }

  static void ExpectPythonContents(AssetBundleLoadFromAsyncOperation* op) {
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ASSERT_NE(op->GetAssetBundle(), nullptr);
    PersistentManager& manager = GetPersistentManager();
    // The loader's empty bundle has no container entries to follow, so the object is reached
    // through its path in the mounted archive and local ID 2.
    const int32_t id = manager.InstanceIDFromPathAndLocalID("archive:/CAB-python/CAB-python", 2);
    Object* asset = PPtr<Object>(id).Resolve();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "from-python");
  }

  uint32_t m_CRC = 0;
};

TEST_F(PythonBundleTest, LoadsByFileStreamAndCacheWithTheIndependentCRC) {
  const std::string lz4 = m_Folder + "/python_lz4.orvex";
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(lz4, m_CRC, false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  // A streamed block is not usable as stored from disk; the stream route converts it.
  AssetBundleLoadFromAsyncOperation probe("probe");
  // A return of 1 is neither the 0 of an opened archive nor the -1 of a refused one. The probe is
  // a local object and is not given to Keep, as TearDown would release it.
  EXPECT_EQ(probe.OpenArchive((m_Folder + "/python_stream.orvex").c_str(), 0), 1);
  {
    // The checksum is the one used for the LZ4 file, so it can't depend on how the blocks are
    // stored. Caching is on, which supplies the entry that the next block loads.
    AssetBundleLoadFromStreamAsyncOperation* op =
        LoadStream(ReadBytes(m_Folder + "/python_stream.orvex"), "python-stream", m_CRC, true, false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  {
    // The name must equal the one streamed above, because the entry's name is derived from it.
    AssetBundleLoadFromCacheAsyncOperation* op = LoadCache("python-stream", false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  AssetBundleLoadFromAsyncOperation* wrong = LoadFile(lz4, m_CRC + 1, false);
  EXPECT_EQ(std::string(wrong->GetErrorString().c_str()), CRCMismatch(m_CRC + 1, m_CRC, lz4));
  // Without the checks off the empty bundle the loader made is refused.
  EXPECT_EQ(LoadFile(lz4)->GetResult(), 6);
}

// A download whose LZ4 block does not decode suits the cache's compression and is copied as it arrives;
// without a checksum to compare, only decoding the copied block tells. The load fails and the cache
// gets nothing.
TEST_F(PythonBundleTest, ADownloadWhoseBlockDoesNotDecodeNeverEntersTheCache) {
  // Set explicitly because the test needs the path where an LZ4 block is copied without being
  // converted.
  GetCachingManager().SetCompressionEnabled(true);
  LogCapture log;
  // The checksum is 0, so no comparison can catch the damage before the block is decoded.
  AssetBundleLoadFromStreamAsyncOperation* op =
      LoadStream(ReadBytes(m_Folder + "/python_lz4_corrupt.orvex"), "http://host/corrupt", 0, true, false);
  EXPECT_EQ(op->GetResult(), kAssetBundleLoadDecompressFailed) << op->GetErrorString().c_str();
  EXPECT_EQ(op->GetAssetBundle(), nullptr);
  EXPECT_TRUE(log.Contains("Failed to decompress block 0 of the archive")) << log.All();
  EXPECT_FALSE(PathExists(EntryFolder("http://host/corrupt").c_str()));
  EXPECT_TRUE(CurrentCache().GetIndex().empty());
}

// The stripped file stores PreloadData with hash 0x11 * 16 and a script (identity 0xab * 16) with
// 0x22 * 16; the runtime's hashes come from the table's case.
struct TestTypeHashes {
  // Static because the hash table holds plain function pointers, which can't carry an object. A
  // test sets these two values and the functions below return them.
  static inline Hash128 classHash;
  static inline Hash128 scriptHash;
  // Classes other than PreloadData, and scripts with another identity, get the all-zero hash.
  static Hash128 Class(int32_t classID) { return classID == kClassIDPreloadData ? classHash : Hash128{}; }
  static Hash128 Script(const Hash128& id) {
    Hash128 expected;
    std::memset(expected.bytes, 0xab, 16);
    return id == expected ? scriptHash : Hash128{};
  }
};

// Makes a hash of 16 equal bytes, the same pattern the stripped file uses, so Filled(0x11) equals
// the class hash stored there.
Hash128 Filled(uint8_t value) {
  Hash128 hash;
  std::memset(hash.bytes, value, 16);
  return hash;
}

TEST_F(PythonBundleTest, StoredTypeHashesMustMatchTheRuntimesUnlessChecksAreOff) {
  // The hash table is global, so the installed one is saved here and put back at the end. The loop
  // uses only EXPECT checks, which don't return early and so can't skip the restore.
  const RuntimeTypeHashes* installed = GetRuntimeTypeHashes();
  // Static, so the address handed to SetRuntimeTypeHashes refers to storage that outlasts the
  // function's stack frame.
  static constexpr RuntimeTypeHashes kTestHashes = {&TestTypeHashes::Class, &TestTypeHashes::Script};
  SetRuntimeTypeHashes(&kTestHashes);
  const std::string path = m_Folder + "/python_stripped.orvex";
  const std::string scripts = "The AssetBundle '" + path +
                              "' could not be loaded because it references scripts that are not compatible with the "
                              "currently loaded ones. Rebuild the AssetBundle to fix this error.";
  const std::string classes = "The AssetBundle '" + path +
                              "' could not be loaded because it contains run-time classes of incompatible version. "
                              "Rebuild the AssetBundle to fix this error.";
  // The file holds no AssetBundle object: past the hash check the empty bundle made for it is refused
  // as too old, which shows that the hashes passed.
  const std::string newer = "is not compatible with this newer version";
  // The stored hashes are 0x11 for the class and 0x22 for the script. Changing one yields its own
  // message; with both wrong, as in 0x44 and 0x33, the scripts message wins. With the checks off
  // the same mismatch loads with result 0 and no error text.
  const struct {
    uint8_t classHash, scriptHash;
    bool checks;
    int32_t result;
    std::string message;
  } cases[] = {
      {0x11, 0x22, true, 6, newer},  {0x11, 0x33, true, 6, scripts}, {0x44, 0x22, true, 6, classes},
      {0x44, 0x33, true, 6, scripts}, {0x44, 0x33, false, 0, ""},
  };
  for (const auto& c : cases) {
    TestTypeHashes::classHash = Filled(c.classHash);
    TestTypeHashes::scriptHash = Filled(c.scriptHash);
    LogCapture log;
    AssetBundleLoadFromAsyncOperation* op = LoadFile(path, 0, c.checks);
    EXPECT_EQ(op->GetResult(), c.result) << int(c.classHash) << " " << int(c.scriptHash);
    const std::string message = op->GetErrorString().c_str();
    // The compatibility message is matched by a fragment, the other rows by their whole text,
    // which is empty for the load that succeeds.
    if (c.message == newer)
      EXPECT_NE(message.find(newer), std::string::npos) << message;
    else
      EXPECT_EQ(message, c.message);
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains(message.c_str())) << "logged as an error";
      // The hashes are compared once the serialized file is loaded, so a refusal has to unload it
      // again; otherwise the next row would find the same file already loaded.
      EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-stripped/CAB-stripped")) << "unloaded again";
    }
    // The last row does load a bundle, and unloading it here also removes it before the original
    // hash table returns.
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  SetRuntimeTypeHashes(installed);
}

TEST_F(PythonBundleTest, EscapingAndUnflaggedEntriesAreRefused) {
  const struct {
    const char* file;
    int32_t streamResult;
  } cases[] = {{"python_escape.orvex", 4}, {"python_noserial.orvex", 4}};
  for (const auto& c : cases) {
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(ReadBytes(m_Folder + "/" + c.file), c.file, 0, false, false);
    EXPECT_EQ(op->GetResult(), c.streamResult) << c.file;
    EXPECT_EQ(op->GetAssetBundle(), nullptr) << c.file;
  }
  // The escaping name gives 4 by either route. The archive without a flagged entry opens from disk
  // and fails only in the main-thread step, hence 5.
  EXPECT_EQ(LoadFile(m_Folder + "/python_escape.orvex", 0, false)->GetResult(), 4);
  EXPECT_EQ(LoadFile(m_Folder + "/python_noserial.orvex", 0, false)->GetResult(), 5);
}

// Bundles streamed from web requests. A request over a plain buffer, fed by hand, shows when the
// archive test is made; the tests' own server streams whole bundles.
class BufferWWW : public WWW {
 public:
  BufferWWW() : WWW(false, Hash128{}, 0) {}
  // The bytes are appended before the stream is fed, because feeding reads them back through this
  // object's accessors. The request counts as ended only after the final feed has returned.
  void Add(const std::string& bytes, bool final) {
    data += bytes;
    FeedAssetBundleStream(final);
    if (final) ended = true;
  }
  // The pointer holds only until the next Add, since appending may move the string's buffer.
  const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(data.data()); }
  const uint8_t* GetPartialData() override { return GetData(); }
  size_t GetSize() override { return data.size(); }
  size_t GetPartialSize() override { return data.size(); }
  double GetETA() override { return 0; }
  // Nothing to lock: the test feeds and reads the buffer on a single thread.
  void LockPartialData() override {}
  void UnlockPartialData() override {}
  void Cancel() override {}
  float GetProgress() override { return 0; }
  float GetUploadProgress() override { return 0; }
  const char* GetError() override { return nullptr; }
  const char* GetUrl() override { return "http://host/buffer"; }
  bool IsDataReady() override { return ended; }
  void BlockUntilDone() override {}
  int GetType() override { return 1; }
  bool IsDownloadingDone() override { return ended; }
  std::string data;
  bool ended = false;
};

TEST_F(AssetBundleLoadTest, ArchiveIsRecognisedOnceItsLongestSignatureCouldHaveArrived) {
  struct Case {
    std::vector<std::string> blocks;
    bool archive;
  };
  // The lengths are given because the text contains a NUL, where the plain constructor would stop:
  // 12 + 1 + 4 = 17 for the first and 7 + 1 + 4 = 12 for the second.
  const std::string container("OrvexArchive\0rest", 17), fs("OrvexFS\0rest", 12);
  // The rows split a signature across blocks, put the cut just before its NUL, or place the name
  // somewhere other than at the start. In the third row the whole download is 12 bytes, one less
  // than "OrvexArchive" with its NUL, so it is decided by the end of the data and not by its
  // length.
  const Case cases[] = {
      {{"Orv", container.substr(3)}, true},
      {{container.substr(0, 12), container.substr(12)}, true},
      {{"Orv", fs.substr(3)}, true},
      {{"Orv", "exFS"}, false},  // the end: "OrvexFS" without its NUL still names it
      {{"xOrvexFS", std::string("\0\0\0\0\0\0", 6)}, false},
      {{"plain text that is long", "OrvexFS"}, false},
  };
  for (const Case& c : cases) {
    BufferWWW* www = new BufferWWW;
    // The last block is fed as final, so a download shorter than the longest signature is still
    // decided.
    for (size_t i = 0; i < c.blocks.size(); ++i) www->Add(c.blocks[i], i + 1 == c.blocks.size());
    SCOPED_TRACE(www->data);
    // For rows marked false, a load may exist only if the data starts with "OrvexFS". That holds
    // for "Orv" plus "exFS" but not for "xOrvexFS", where the name starts one byte in.
    if (c.archive) EXPECT_NE(www->GetAssetBundleLoad(), nullptr);
    else EXPECT_EQ(www->GetAssetBundleLoad() != nullptr, www->data.compare(0, 7, "OrvexFS") == 0);
    // With a load, the request waits for the frame step; an archive that does not parse fails.
    if (www->GetAssetBundleLoad() != nullptr) {
      // None of these texts is a whole archive, so each load that was started has failed, and a
      // failed load leaves the request nothing to wait for.
      EXPECT_TRUE(www->GetAssetBundleLoad()->HasError());
      EXPECT_TRUE(www->IsDone());
    } else {
      EXPECT_TRUE(www->IsDone());
    }
    www->Release();
  }
}

// Adds a local web server that serves one engine-built archive, so a bundle can be streamed over a
// real request and compared with the same file loaded from disk.
class WebBundleTest : public AssetBundleLoadTest {
 protected:
  void SetUp() override {
    AssetBundleLoadTest::SetUp();
    m_Built = WriteEngineBundle(m_Folder, "CAB-web", 1);
    // Started after the bundle is written, since it is given the file's path. TearDown stops it
    // before the base fixture goes.
    m_Server = std::make_unique<web_test::WebServer>(std::vector<std::string>{"--file", m_Built.path});
  }
  void TearDown() override {
    m_Server.reset();
    AssetBundleLoadTest::TearDown();
  }
  BuiltBundle m_Built;
  std::unique_ptr<web_test::WebServer> m_Server;
};

TEST_F(WebBundleTest, BundleServedInSmallChunksLoadsAsItArrivesLikeTheFile) {
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(m_Built.path, m_Built.crc);
    ASSERT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-web");
    // The streamed copy contains the same files, so the one loaded from disk has to be unloaded
    // before the request starts.
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  WWW* www = WWW::Create(m_Server->URL("/bundle/61").c_str(), nullptr, 0, {}, false, Hash128{}, m_Built.crc);
  while (!www->IsDownloadingDone()) std::this_thread::yield();
  AssetBundleLoadFromWWW* load = www->GetAssetBundleLoad();
  ASSERT_NE(load, nullptr);
  EXPECT_FALSE(load->HasError()) << load->GetError();
  // Chunks of 61 bytes must reach the load without gaps or repeats, so the bytes fed have to add
  // up to the archive's size.
  EXPECT_EQ(load->GetBytesFed(), m_Built.bytes.size());
  // The download is over but the bundle isn't integrated yet; that takes the step below on the
  // main thread, and until then the request isn't done.
  EXPECT_FALSE(www->IsDone());
  ProcessAssetBundleLoadsFromWWW();
  EXPECT_TRUE(www->IsDone());
  const int32_t id = load->GetResult();
  EXPECT_NE(id, 0);
  // Asking twice must return the same object and not integrate the bundle again.
  EXPECT_EQ(load->GetResult(), id);
  auto* bundle = dynamic_cast<AssetBundle*>(PPtr<Object>(id).Resolve());
  ExpectEngineContents(bundle, "CAB-web");
  UnloadAssetBundle(bundle, true);
  www->Release();
}

// A plain request has no bundle before its data are all there; then its bundle is the one its archive
// loaded. A download that is no archive has none.
TEST_F(WebBundleTest, APlainRequestsBundleIsTheOneItsArchiveLoaded) {
  // The server holds this response back, so the data can't be complete when the bundle is asked
  // for, and the answer is null. The request is then cancelled, as it wouldn't end by itself.
  WWW* held = WWW::Create(m_Server->URL("/hold/100").c_str(), nullptr, -1, {});
  EXPECT_EQ(GetAssetBundleFromWWW(*held), nullptr);
  held->Cancel();
  held->Release();
  WWW* www = WWW::Create(m_Server->URL("/bundle/4096").c_str(), nullptr, -1, {}, false, Hash128{}, m_Built.crc);
  while (!www->IsDataReady()) std::this_thread::yield();
  AssetBundle* bundle = GetAssetBundleFromWWW(*www);
  ExpectEngineContents(bundle, "CAB-web");
  // No ProcessAssetBundleLoadsFromWWW call was made here: taking the bundle has itself completed
  // the request.
  EXPECT_TRUE(www->IsDone());
  UnloadAssetBundle(bundle, true);
  www->Release();
  WWW* text = WWW::Create(m_Server->URL("/len/300").c_str(), nullptr, -1, {});
  text->BlockUntilDone();
  EXPECT_EQ(GetAssetBundleFromWWW(*text), nullptr);
  text->Release();
}

TEST_F(WebBundleTest, CancelledStreamEndsItsLoadWithAnError) {
  WWW* www = WWW::Create(m_Server->URL("/hold/100").c_str(), nullptr, 0, {});
  while (www->GetAssetBundleLoad() == nullptr) std::this_thread::yield();
  // The load exists as soon as enough bytes have come to recognise an archive, but the held
  // response leaves it incomplete. The cancel therefore hits a load in progress.
  EXPECT_FALSE(www->IsDone());
  www->Cancel();
  www->BlockUntilDone();
  EXPECT_TRUE(www->IsDone());
  EXPECT_TRUE(www->GetAssetBundleLoad()->HasError());
  // The result is an object ID, and 0 stands for no bundle.
  EXPECT_EQ(www->GetAssetBundleLoad()->GetResult(), 0);
  www->Release();
}

TEST_F(WebBundleTest, FailedStreamIsDoneWithoutTheFrameStep) {
  const size_t cut = m_Built.bytes.size() / 2;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file, so the half-length archive is on disk before the request is made.
  std::ofstream(m_Built.path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(m_Built.bytes.data()), static_cast<std::streamsize>(cut));
  WWW* www = WWW::Create(m_Server->URL("/bundle/100").c_str(), nullptr, 0, {});
  www->BlockUntilDone();
  ASSERT_NE(www->GetAssetBundleLoad(), nullptr);
  EXPECT_TRUE(www->GetAssetBundleLoad()->HasError());
  // A failed load has nothing to integrate, so the request must be done although no frame step
  // ran; waiting for one would hang a caller that only blocks.
  EXPECT_TRUE(www->IsDone());
  www->Release();
}

// Cached downloads drive the main-thread steps a frame would run: the archive's ready step and the
// background workers' main-thread callbacks (where cache loads finish).
class CachedDownloadTest : public WebBundleTest {
 protected:
  void SetUp() override {
    WebBundleTest::SetUp();
    // Creates a job system only if none is running and remembers that, so TearDown destroys only
    // what this fixture made.
    m_OwnJobSystem = !IsJobSystemCreated();
    if (m_OwnJobSystem) CreateJobSystem(2);
    GetBackgroundWorkers().Start();
  }
  void TearDown() override {
    // The workers stop first, while the job system, the server and the asset cache they may be
    // using still exist.
    GetBackgroundWorkers().Stop();
    if (m_OwnJobSystem) DestroyJobSystem();
    WebBundleTest::TearDown();
  }

  // The bound only keeps a hung request from hanging the run.
  static bool RunFramesUntilDone(WWW* www) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!www->IsDone() && std::chrono::steady_clock::now() < deadline) {
      // Both steps run in each pass because a cached request needs them at different stages: the
      // first while the download is stored, the second when the load from the cache finishes.
      ProcessAssetBundleLoadsFromWWW();
      GetBackgroundWorkers().RunMainThreadCallbacks();
      std::this_thread::yield();
    }
    // False means the deadline passed, so callers assert on the value before they look at the
    // request.
    return www->IsDone();
  }

  // The bundle requests the server has answered.
  int Served() const {
    WWW* www = WWW::Create(m_Server->URL("/served").c_str(), nullptr, -1, {});
    www->BlockUntilDone();
    // The text is copied with its explicit size, as a response need not end in a NUL, and before
    // Release, since the data belongs to the request.
    const std::string text(reinterpret_cast<const char*>(www->GetData()), www->GetSize());
    www->Release();
    return std::atoi(text.c_str());
  }

  // Puts the number in the last byte and leaves the rest zero, so Version(3) and Version(4) are
  // two different entries for one URL.
  static Hash128 Version(uint8_t v) {
    Hash128 hash;
    hash.bytes[15] = v;
    return hash;
  }

  bool m_OwnJobSystem = false;
};

TEST_F(CachedDownloadTest, FirstRequestDownloadsIntoTheCacheAndTheNextLoadsFromItWithoutARequest) {
  const std::string url = m_Server->URL("/bundle/97");
  const Hash128 version = Version(3);
  const std::string entry = CurrentCache().GetFullPath(Cache::GetEntryName(url, version).c_str(), false).c_str();
  // Confirms that the cache works inside the scratch folder before anything is downloaded into it.
  ASSERT_EQ(entry.find(m_Folder + "/library/OrvexCache/"), 0u) << entry;
  {
    LogCapture log;
    WWWCached* www = new WWWCached(url.c_str(), version, m_Built.crc);
    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(www->GetETA(), 0.0);
    ExpectEngineContents(GetAssetBundleFromWWW(*www), "CAB-web");
    const std::string all = log.All();
    // Even the first request ends with a load from the cache: the download fills the entry and the
    // bundle is then read from it, so both messages must appear, in this order.
    const size_t download = all.find("starting www download: " + url + "\n");
    const size_t reload = all.find("loading from cache: " + url + "\n");
    EXPECT_NE(download, std::string::npos) << all;
    EXPECT_NE(reload, std::string::npos) << all;
    EXPECT_LT(download, reload);
    EXPECT_TRUE(std::filesystem::is_regular_file(entry + "/__data")) << entry;
    EXPECT_TRUE(CurrentCache().IsInUse(entry.c_str()));
    // The second request loads the same files, so the first bundle has to be unloaded or the load
    // would fail as already loaded.
    UnloadAssetBundle(GetAssetBundleFromWWW(*www), true);
    www->Release();
  }
  EXPECT_EQ(Served(), 1);
  {
    LogCapture log;
    WWWCached* www = new WWWCached(url.c_str(), version, m_Built.crc);
    ASSERT_TRUE(RunFramesUntilDone(www));
    EXPECT_EQ(www->GetError(), nullptr) << www->GetError();
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    AssetBundle* bundle = GetAssetBundleFromWWW(*www);
    ExpectEngineContents(bundle, "CAB-web");
    EXPECT_FALSE(log.Contains("starting www download")) << log.All();
    UnloadAssetBundle(bundle, true);
    www->Release();
  }
  EXPECT_EQ(Served(), 1) << "the second request came from the cache";
  // Another version is another entry: downloaded again.
  WWWCached* other = new WWWCached(url.c_str(), Version(4), m_Built.crc);
  // Asked for straight away, with no frames run by the test: GetAssetBundleFromWWW sees the
  // download and the load through to the end itself.
  AssetBundle* bundle = GetAssetBundleFromWWW(*other);
  ExpectEngineContents(bundle, "CAB-web");
  UnloadAssetBundle(bundle, true);
  other->Release();
  EXPECT_EQ(Served(), 2);
}

// While the cache's index is still being read, a bundle missing from the cache is downloaded without
// caching and never reloaded from the cache. The index thread is held on an item whose "__info" is a
// pipe: opening it waits until the test opens the other end.
TEST_F(CachedDownloadTest, ACacheStillIndexingDownloadsWithoutCaching) {
  // Passing true creates the item's folder, which the pipe needs.
  const std::string held = std::string(CurrentCache().GetFullPath("held", true).c_str());
  ASSERT_EQ(mkfifo((held + "/__info").c_str(), 0600), 0);
  // Lets the index thread go (it reads an empty "__info") however the test ends, or the cache's
  // destruction would wait for it for ever.
  struct Release {
    std::string pipe;
    bool pending = true;
    // Once the index thread waits on the pipe; an index that did not wait (the test failed) needs none.
    void Now() {
      if (!pending) return;
      // Cleared before the work starts, so the destructor does nothing after the test has called
      // Now itself.
      pending = false;
      for (;;) {
        // A non-blocking open for writing fails while nobody has the pipe open for reading.
        // Success therefore shows that the index thread is there, and closing at once gives it an
        // end of file, which it reads as an empty "__info".
        const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          close(fd);
          return;
        }
        // If the index became ready without touching the pipe, no reader will ever come, and the
        // loop has to end here.
        if (CurrentCache().IsIndexReady()) return;
        std::this_thread::yield();
      }
    }
    ~Release() { Now(); }
  } release{held + "/__info"};
  // The pipe must be in place before the manager is replaced, so that the new index thread runs
  // into it.
  CleanupCachingManager();
  ASSERT_FALSE(CurrentCache().IsIndexReady());
  const std::string url = m_Server->URL("/bundle/500");
  const std::string entry = EntryFolder(url.c_str());
  {
    LogCapture log;
    WWWCached* www = new WWWCached(url.c_str(), Hash128{}, m_Built.crc);
    AssetBundle* bundle = GetAssetBundleFromWWW(*www);
    ExpectEngineContents(bundle, "CAB-web");
    EXPECT_TRUE(log.Contains("starting www download: " + url + "\n")) << log.All();
    EXPECT_FALSE(log.Contains("loading from cache")) << log.All();
    EXPECT_FALSE(PathExists(entry.c_str())) << "nothing was cached";
    // Shows that the index was still held during the whole download, so the missing cache entry is
    // the effect of indexing and not of chance.
    EXPECT_FALSE(CurrentCache().IsIndexReady());
    UnloadAssetBundle(bundle, true);
    www->Release();
  }
  // Called explicitly so that the index can finish before the wait below; the destructor covers a
  // test that ends earlier.
  release.Now();
  while (!CurrentCache().IsIndexReady()) std::this_thread::yield();
  EXPECT_EQ(Served(), 1);
}

TEST_F(CachedDownloadTest, RawDataIsRefusedEveryTime) {
  WWWCached* www = new WWWCached(m_Server->URL("/bundle/500").c_str(), Version(1), 0);
  const char* message = "WWWCached data can only be accessed using the assetBundle property!";
  // The first pass runs before the request is finished and the second one after it, since frames
  // are run at the end of each pass.
  for (int pass = 0; pass < 2; ++pass) {
    LogCapture log;
    EXPECT_EQ(www->GetData(), nullptr);
    EXPECT_EQ(www->GetPartialData(), nullptr);
    EXPECT_EQ(www->GetSize(), 0u);
    EXPECT_EQ(www->GetPartialSize(), 0u);
    size_t count = 0;
    // Each entry that contains the message adds 1, so four refused calls must give 4; a message
    // shown only once would fail.
    for (const LogCapture::Entry& e : log.Entries()) count += e.text.find(message) != std::string::npos;
    EXPECT_EQ(count, 4u) << log.All();
    ASSERT_TRUE(RunFramesUntilDone(www));
  }
  EXPECT_EQ(www->GetType(), 2);
  UnloadAssetBundle(GetAssetBundleFromWWW(*www), true);
  www->Release();
}

TEST_F(CachedDownloadTest, CancelUnloadsACachedBundleNobodyTook) {
  const std::string url = m_Server->URL("/bundle/300");
  {
    // This request is there to put the bundle into the cache, so the next one has no download and
    // finishes with a bundle that nobody has taken.
    WWWCached* fill = new WWWCached(url.c_str(), Version(1), 0);
    AssetBundle* bundle = GetAssetBundleFromWWW(*fill);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(bundle, true);
    fill->Release();
  }
  WWWCached* www = new WWWCached(url.c_str(), Version(1), 0);
  ASSERT_TRUE(RunFramesUntilDone(www));
  // The request has loaded the bundle but no one has asked for it, so the request is still
  // responsible for it when Cancel is called.
  ASSERT_NE(GetAssetBundleManager().FindByName("name-CAB-web"), nullptr);
  www->Cancel();
  EXPECT_TRUE(www->IsDone());
  EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-web"), nullptr) << "unloaded with its objects";
  www->Release();
  // Still one, from the request that filled the cache.
  EXPECT_EQ(Served(), 1);
}

TEST_F(CachedDownloadTest, FailuresBecomeTheRequestsError) {
  const std::string missing = m_Server->URL("/nothing-here");
  {
    WWWCached* www = new WWWCached(missing.c_str(), Version(1), 0);
    ASSERT_TRUE(RunFramesUntilDone(www));
    ASSERT_NE(www->GetError(), nullptr);
    // Copied while the request exists; the log check below needs the text to build the full
    // message.
    const std::string error = www->GetError();
    LogCapture log;
    EXPECT_EQ(GetAssetBundleFromWWW(*www), nullptr);
    EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error when "
                             "downloading.\n" + error))
        << log.All();
    www->Release();
  }
  // A bundle whose files are already loaded from elsewhere: the cache load's error, no download.
  const std::string url = m_Server->URL("/bundle/300");
  {
    WWWCached* fill = new WWWCached(url.c_str(), Version(1), 0);
    AssetBundle* bundle = GetAssetBundleFromWWW(*fill);
    ASSERT_NE(bundle, nullptr);
    UnloadAssetBundle(bundle, true);
    fill->Release();
  }
  // Loads the same files from disk first, so the cached request finds its entry but can't load it.
  AssetBundleLoadFromAsyncOperation* loaded = LoadFile(m_Built.path, m_Built.crc);
  ASSERT_EQ(loaded->GetResult(), 0) << loaded->GetErrorString().c_str();
  WWWCached* www = new WWWCached(url.c_str(), Version(1), 0);
  ASSERT_TRUE(RunFramesUntilDone(www));
  ASSERT_NE(www->GetError(), nullptr);
  // The request passes on the load operation's own message for this result, with the URL as the
  // name.
  EXPECT_STREQ(www->GetError(), AssetBundleLoadFromAsyncOperation::GetResultMessage(kAssetBundleLoadAlreadyLoaded,
                                                                                     url.c_str())
                                    .c_str());
  www->Release();
  // The single bundle request is the one that filled the cache; the failed cache load must not
  // fall back to another download.
  EXPECT_EQ(Served(), 1);
}

}  // namespace
