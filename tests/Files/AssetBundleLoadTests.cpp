// Loading bundles by file, by stream and from a cache entry: archives made by the engine's own writers
// and by the independent Python writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/ArchiveWriter.h"
#include "Runtime/Files/AssetBundle.h"
#include "Runtime/Files/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundleManager.h"
#include "Runtime/Files/SerializedFileWriter.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Player/PreloadData.h"

namespace {

using files_test::PersistentManagerTest;
using files_test::ReadBytes;

// Pairs an archive on disk with its complete content in memory, so one build serves both the file
// route, which needs path, and the stream route, which needs bytes. The crc is what Finalize
// reported, and tests hand it back as the expected checksum.
struct BuiltBundle {
  std::string path;
  uint32_t crc = 0;
  std::vector<uint8_t> bytes;
};

// A serialized file holding an AssetBundle (local ID 1) that names one PreloadData (local ID 2), written
// by the engine's serialized-file writer and packed by its archive writer under the entry name.
BuiltBundle WriteEngineBundle(const std::string& folder, const char* entry, uint32_t compatibility,
                              uint32_t entryFlags = 4) {
  PersistentManager& manager = GetPersistentManager();
  std::string file = entry;
  // Only the name on disk is flattened; AddNode below still gets the entry unchanged.
  // "CAB-x/../../escape" is written as "CAB-x_.._.._escape", so the file lands directly in the
  // folder while the archive carries the climbing name.
  for (char& c : file)
    if (c == '/') c = '_';
  const std::string serialized = folder + "/" + file + ".serialized";
  auto* bundle = static_cast<AssetBundle*>(ProduceObject(kClassIDAssetBundle, 0, kMemBaseObject, CreationMode::Register));
  auto* asset = static_cast<PreloadData*>(ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register));
  asset->SetName("engine-asset");
  // The local IDs 1 and 2 given here must agree with the ones passed to AddObject below.
  manager.MakeObjectPersistent(bundle->GetInstanceID(), serialized.c_str(), 1);
  manager.MakeObjectPersistent(asset->GetInstanceID(), serialized.c_str(), 2);
  bundle->m_PreloadTable.push_back(asset->GetInstanceID());
  AssetInfo info;
  // Index 0 and size 1 select the table range [0, 1), which holds just the asset's own ID.
  // ExpectEngineContents later asks GetPreloadData for exactly that range.
  info.preloadIndex = 0;
  info.preloadSize = 1;
  info.asset = PPtr<Object>(asset->GetInstanceID());
  bundle->m_Container.emplace("assets/engine-asset.asset", info);
  bundle->m_MainAsset = info;
  bundle->m_RuntimeCompatibility = compatibility;
  // The bundle's name is derived from the entry, "CAB-engine" giving "name-CAB-engine", and this
  // is the key the tests use with FindByName.
  bundle->m_AssetBundleName.assign((std::string("name-") + entry).c_str(), kMemString);
  bundle->m_Dependencies.emplace_back().assign("other", kMemString);
  SerializedFileWriter writer;
  writer.AddObject(*bundle, 1);
  writer.AddObject(*asset, 2);
  EXPECT_TRUE(manager.WriteFile(serialized.c_str(), writer));
  // The ID mapping and both live objects go before anything is loaded, so an asset that a test
  // resolves afterwards has to come from the archive and can't be the one built here.
  manager.ForgetInstanceIDsOfFile(serialized.c_str());
  DestroySingleObject(bundle);
  DestroySingleObject(asset);

  BuiltBundle built;
  const std::vector<uint8_t> data = ReadBytes(serialized);
  built.path = folder + "/" + file + ".orvex";
  ArchiveStorageWriter archive;
  EXPECT_TRUE(archive.Initialize(built.path.c_str(), false, false));
  EXPECT_TRUE(archive.BeginBlock(false, kCompressionLz4, 1, 4096));
  EXPECT_TRUE(archive.AddData(data.data(), data.size()));
  // One node covers the whole block, from offset 0 to data.size(). With the default flags of 4 the
  // loader takes the entry for a serialized file; a test that passes 0 gets an archive whose load
  // ends with result 4 when streamed and 5 when opened from disk.
  EXPECT_TRUE(archive.AddNode(entry, entryFlags, 0, data.size()));
  EXPECT_TRUE(archive.Finalize(&built.crc));
  // Read back only after Finalize, which completes the file and yields the checksum; bytes taken
  // earlier would not match crc.
  built.bytes = ReadBytes(built.path);
  return built;
}

// Runs each of the three load routes synchronously on the test's thread. A helper creates the
// operation, configures it, runs the loading part and then the main-thread step, and returns the
// operation whether or not it succeeded, so tests read the outcome from GetResult, GetErrorString
// and GetAssetBundle.
class AssetBundleLoadTest : public PersistentManagerTest {
 protected:
  void TearDown() override {
    // Each bundle is unloaded while its operation still exists, since the operation is what names
    // it. This also runs for operations that failed and for bundles a test has already unloaded,
    // so GetAssetBundle is asked again here instead of relying on a saved pointer.
    for (AssetBundleLoadFromAsyncOperation* op : m_Operations) {
      UnloadAssetBundle(op->GetAssetBundle(), true);
      op->Release();
    }
    PersistentManagerTest::TearDown();
  }

  // Hands the operation's reference to the fixture, which releases it in TearDown. Helpers call it
  // directly on the new object, so a failed ASSERT later in a test doesn't leak it. The template
  // keeps the derived type for the caller while the list stores base pointers.
  template <class Op>
  Op* Keep(Op* op) {
    m_Operations.push_back(op);
    return op;
  }

  // The expected checksum and the compatibility switch are set before the archive is opened, since
  // opening already compares the checksum. A crc of 0 means no comparison. If OpenArchive returns
  // anything but 0, the main-thread step is skipped and the operation keeps the error from
  // opening.
  AssetBundleLoadFromAsyncOperation* LoadFile(const std::string& path, uint32_t crc = 0, bool checks = true) {
    auto* op = Keep(new AssetBundleLoadFromAsyncOperation(path.c_str()));
    op->SetExpectedCRC(crc);
    if (!checks) op->DisableCompatibilityChecks();
    if (op->OpenArchive(path.c_str(), 0) == 0) op->IntegrateMainThread();
    return op;
  }

  AssetBundleLoadFromStreamAsyncOperation* LoadStream(const std::vector<uint8_t>& bytes, const char* name,
                                                      uint32_t crc = 0, const std::string& cacheEntry = "",
                                                      bool checks = true, bool threaded = false) {
    auto* op = Keep(new AssetBundleLoadFromStreamAsyncOperation(name, threaded));
    op->SetExpectedCRC(crc);
    // An empty folder name, the default, makes the load extract into a folder of its own under
    // "mem:/" instead of a cache entry.
    op->SetCacheEntryFolder(cacheEntry.c_str());
    if (!checks) op->DisableCompatibilityChecks();
    bool fed = true;
    // Feeding 100 bytes at a time makes the loader cope with structures split between calls: 250
    // bytes arrive as 100, 100 and 50. The first refused piece ends the loop, and then neither
    // FinishData nor the main-thread step runs.
    for (size_t at = 0; at < bytes.size() && fed; at += 100)
      fed = op->FeedData(bytes.data() + at, std::min<size_t>(100, bytes.size() - at));
    if (fed && op->FinishData()) op->IntegrateMainThread();
    return op;
  }

  // Unlike the other two helpers, this one runs the main-thread step whatever LoadFromCache found.
  // A test with a damaged entry relies on the result being set by the time this returns.
  AssetBundleLoadFromCacheAsyncOperation* LoadCache(const std::string& entry, bool checks = true) {
    auto* op = Keep(new AssetBundleLoadFromCacheAsyncOperation("cached", entry.c_str()));
    if (!checks) op->DisableCompatibilityChecks();
    op->LoadFromCache();
    op->IntegrateMainThread();
    return op;
  }

  // The engine-made bundle's contents, resolved through the loaded bundle.
  static void ExpectEngineContents(AssetBundle* bundle, const char* entry) {
    // A failed ASSERT returns from this helper only, not from the test that called it, so a caller
    // that goes on to use the bundle pointer must check it again itself.
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(GetAssetBundleManager().FindByName((std::string("name-") + entry).c_str()), bundle);
    ASSERT_EQ(bundle->m_Container.size(), 1u);
    // The container key is "assets/engine-asset.asset", yet the asset must also be found by the
    // short name without folder and extension.
    EXPECT_EQ(bundle->m_NameIndex.count("engine-asset"), 1u);
    Object* asset = bundle->m_Container.begin()->second.asset.Resolve();
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "engine-asset");
    dynamic_array<int32_t> preload(kMemTempAlloc);
    EXPECT_TRUE(bundle->GetPreloadData(asset->GetInstanceID(), preload));
    ASSERT_EQ(preload.size(), 1u);
    // Instance IDs may differ from those at build time, so the preload list is compared with the
    // ID of the asset just resolved, not with a stored number.
    EXPECT_EQ(preload[0], asset->GetInstanceID());
    ASSERT_EQ(bundle->m_Dependencies.size(), 1u);
    EXPECT_STREQ(bundle->m_Dependencies[0].c_str(), "other");
  }

  std::vector<AssetBundleLoadFromAsyncOperation*> m_Operations;
};

// Builds the exact text the loader reports. Both checksums print as lower-case hex without prefix
// or padding, so 0x0000ab12 appears as "ab12".
std::string CRCMismatch(uint32_t provided, uint32_t computed, const std::string& name) {
  char text[256];
  std::snprintf(text, sizeof(text), "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                provided, computed, name.c_str());
  return text;
}

TEST_F(AssetBundleLoadTest, EngineBundleLoadsByFileStreamAndCache) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-engine", 1);
  // An expected checksum of 0 switches the comparison off, so a zero here would let the loads
  // below pass without testing it.
  ASSERT_NE(built.crc, 0u);
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(built.path, built.crc);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
    // The same files can't be loaded twice at once, so each route has to unload its bundle before
    // the next one starts; otherwise the next load would end with result 7.
    UnloadAssetBundle(op->GetAssetBundle(), true);
    EXPECT_EQ(GetAssetBundleManager().FindByName("name-CAB-engine"), nullptr);
  }
  {
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/engine", built.crc);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    AssetBundle* bundle = op->GetAssetBundle();
    ExpectEngineContents(bundle, "CAB-engine");
    ASSERT_NE(bundle, nullptr);
    // Copied into a std::string because the folder name belongs to the bundle and is still needed
    // after the bundle is unloaded.
    const std::string folder = bundle->m_ExtractedFolder.c_str();
    EXPECT_EQ(folder.rfind("mem:/CAB-engine/", 0), 0u) << folder;
    EXPECT_TRUE(FileExists((folder + "/__data").c_str()));
    EXPECT_FALSE(FileExists((folder + "/__lock").c_str()));
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(PathExists(folder.c_str())) << "a private folder goes with its bundle";
  }
  const std::string entry = m_Folder + "/cache/entry-engine";
  {
    // Repeats the stream load with a cache entry, without a checksum and with the threaded flag
    // set, so the threaded path is covered as well.
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(built.bytes, "http://host/engine", 0, entry, true, true);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
    int32_t stamp = 0;
    std::vector<EngineString> lines;
    EXPECT_TRUE(ReadCacheInfoFile(entry.c_str(), &stamp, &lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "__data");
    EXPECT_FALSE(FileExists((entry + "/__lock").c_str()));
    UnloadAssetBundle(op->GetAssetBundle(), true);
    EXPECT_TRUE(FileExists((entry + "/__data").c_str())) << "a cache entry stays for the cache";
  }
  {
    AssetBundleLoadFromCacheAsyncOperation* op = LoadCache(entry);
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ExpectEngineContents(op->GetAssetBundle(), "CAB-engine");
  }
}

TEST_F(AssetBundleLoadTest, SecondLoadOfTheSameFilesFailsAndKeepsTheFirst) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-twice", 1);
  AssetBundleLoadFromAsyncOperation* first = LoadFile(built.path);
  ASSERT_EQ(first->GetResult(), 0) << first->GetErrorString().c_str();
  for (int route = 0; route < 2; ++route) {
    // A new capture for each route keeps the message logged by the file load from satisfying the
    // check made for the stream load.
    LogCapture log;
    AssetBundleLoadFromAsyncOperation* second =
        route == 0 ? LoadFile(built.path) : static_cast<AssetBundleLoadFromAsyncOperation*>(LoadStream(built.bytes, "again"));
    EXPECT_EQ(second->GetResult(), 7);
    const std::string expected = route == 0 ? built.path : "again";
    EXPECT_EQ(std::string(second->GetErrorString().c_str()),
              "The AssetBundle '" + expected +
                  "' can't be loaded because another AssetBundle with the same files is already loaded.");
    EXPECT_TRUE(log.Contains("another AssetBundle with the same files")) << "logged as an error";
    EXPECT_EQ(second->GetAssetBundle(), nullptr);
  }
  // The refused loads must not disturb the first bundle: its name lookup, asset and preload list
  // still have to work.
  ExpectEngineContents(first->GetAssetBundle(), "CAB-twice");
}

TEST_F(AssetBundleLoadTest, WrongCRCFailsWithTheMismatchMessage) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-crc", 1);
  // XOR with a non-zero constant changes the value whatever the checksum is, so this one can't
  // match by chance.
  const uint32_t wrong = built.crc ^ 0x5a5a5a5au;
  {
    AssetBundleLoadFromAsyncOperation* op = LoadFile(built.path, wrong);
    EXPECT_EQ(op->GetResult(), 2);
    EXPECT_EQ(std::string(op->GetErrorString().c_str()), CRCMismatch(wrong, built.crc, built.path));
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
  // Loading the same file again also shows that the refused load left nothing loaded, since
  // leftovers would give result 7 instead of 0.
  AssetBundleLoadFromAsyncOperation* accepted = LoadFile(built.path, 0, false);
  EXPECT_EQ(accepted->GetResult(), 0) << accepted->GetErrorString().c_str();
  ExpectEngineContents(accepted->GetAssetBundle(), "CAB-old");
}

TEST_F(AssetBundleLoadTest, CorruptAndUnsafeBundlesFailCleanly) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-corrupt", 1);
  const BuiltBundle noSerialized = WriteEngineBundle(m_Folder, "CAB-noserial", 1, 0);
  const BuiltBundle escaping = WriteEngineBundle(m_Folder, "CAB-x/../../escape", 1);
  std::vector<uint8_t> cut(built.bytes.begin(), built.bytes.begin() + built.bytes.size() / 2);
  // The first two rows can't be read as an archive and end with 9. The last two are well-formed
  // archives whose entries are unacceptable, and they end with 4.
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
    // Only the missing bundle is checked for files because the result code depends on the route:
    // the archive without a serialized entry gives 4 when streamed but 5 from disk.
    EXPECT_EQ(fromFile->GetAssetBundle(), nullptr) << c.name;
  }
  // Opened from disk, an archive without serialized files has no serialized data.
  AssetBundleLoadFromAsyncOperation* op = Keep(new AssetBundleLoadFromAsyncOperation("noserial"));
  // Opening succeeds here, as the archive itself is valid; the lack of serialized data shows only
  // in the main-thread step.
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
  // Ten bytes from the start of a good archive can't revive the operation: the feed returns false
  // and the first error stays.
  EXPECT_FALSE(failed->FeedData(built.bytes.data(), 10));
  EXPECT_EQ(failed->GetResult(), result);
}

TEST_F(AssetBundleLoadTest, CacheEntryWithoutValidInfoIsDeletedAndEndsWithNoSerializedData) {
  const BuiltBundle built = WriteEngineBundle(m_Folder, "CAB-info", 1);
  const std::string entry = m_Folder + "/cache/entry-info";
  AssetBundleLoadFromStreamAsyncOperation* stored = LoadStream(built.bytes, "store", 0, entry);
  ASSERT_EQ(stored->GetResult(), 0) << stored->GetErrorString().c_str();
  UnloadAssetBundle(stored->GetAssetBundle(), true);
  // Replaces the stored info with text whose first line is not "-1", which ParseCacheInfo refuses.
  // The data file stays intact, so the info alone decides the outcome.
  files_test::WriteBytes(entry + "/__info", {'x', '\n'});
  LogCapture log;
  AssetBundleLoadFromCacheAsyncOperation* op = LoadCache(entry);
  EXPECT_EQ(op->GetResult(), 5);
  EXPECT_FALSE(PathExists(entry.c_str()));
  EXPECT_TRUE(log.Contains("doesn't have serialized data")) << log.All();
}

TEST(CacheInfo, ParsesWhatTheWriterWritesAndRejectsMalformedText) {
  // The text is "-1", a time stamp, a count and then that many names, one to a line. Blank lines
  // between names are skipped, so a count of 2 followed by "a", an empty line and "b" gives two
  // names.
  const struct {
    const char* text;
    bool ok;
    int32_t stamp;
    std::vector<std::string> lines;
  } cases[] = {
      {"-1\n77\n1\n__data\n", true, 77, {"__data"}},
      {"-1\n77\n2\na\n\nb\n", true, 77, {"a", "b"}},
      {"-1\n77\n0\n", true, 77, {}},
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
    // The stamp is checked for refused text too. A wrong first line leaves it at 0, while text
    // that fails later, at the count or the names, has already stored 77.
    EXPECT_EQ(stamp, c.stamp) << c.text;
    std::vector<std::string> got;
    for (const EngineString& line : lines) got.emplace_back(line.c_str());
    // The names are compared only when the text was accepted; what a refused text leaves in the
    // list is not pinned down.
    if (c.ok) {
      EXPECT_EQ(got, c.lines) << c.text;
    }
  }
}

// Archives from the independent writer: a serialized file without an AssetBundle object, so the loader
// makes an empty one (compatibility 0, loaded with the checks off).
class PythonBundleTest : public AssetBundleLoadTest {
 protected:
  void SetUp() override {
    AssetBundleLoadTest::SetUp();
    ORVEX_REQUIRE_PYTHON_REFERENCE();
    // The scratch folder is single-quoted so that a path with spaces reaches the writer as one
    // argument. The writer puts its archives and crc.txt there.
    const std::string command = std::string(python_reference::kInterpreter) + " " ORVEX_BUNDLE_WRITER " '" + m_Folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "scripts/setup.sh installs python3-lz4";
    std::ifstream crc(m_Folder + "/crc.txt");
    std::string text;
    std::getline(crc, text);
    // The checksum is stored as hex text, so "1f" becomes 31. std::stoul throws when there are no
    // digits, so an empty crc.txt stops the set-up instead of leaving 0, which would turn the
    // comparison off.
    m_CRC = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  }

  static void ExpectPythonContents(AssetBundleLoadFromAsyncOperation* op) {
    EXPECT_EQ(op->GetResult(), 0) << op->GetErrorString().c_str();
    ASSERT_NE(op->GetAssetBundle(), nullptr);
    PersistentManager& manager = GetPersistentManager();
    // The empty bundle made by the loader lists no assets, so the object is looked up by its path
    // inside the mounted archive and its local ID 2.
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
    // The same m_CRC is expected for this LZ4 archive and for the streamed one below, so the
    // checksum must not depend on how the blocks are stored.
    AssetBundleLoadFromAsyncOperation* op = LoadFile(lz4, m_CRC, false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  // A streamed block is not usable as stored from disk; the stream route converts it.
  AssetBundleLoadFromAsyncOperation probe("probe");
  // The return value 1 is distinct from 0 for an opened archive and -1 for a refused one. The
  // probe lives on the stack and isn't passed to Keep, since TearDown releases what is kept.
  EXPECT_EQ(probe.OpenArchive((m_Folder + "/python_stream.orvex").c_str(), 0), 1);
  const std::string entry = m_Folder + "/cache/python";
  {
    AssetBundleLoadFromStreamAsyncOperation* op =
        LoadStream(ReadBytes(m_Folder + "/python_stream.orvex"), "python-stream", m_CRC, entry, false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  {
    AssetBundleLoadFromCacheAsyncOperation* op = LoadCache(entry, false);
    ExpectPythonContents(op);
    UnloadAssetBundle(op->GetAssetBundle(), true);
  }
  AssetBundleLoadFromAsyncOperation* wrong = LoadFile(lz4, m_CRC + 1, false);
  EXPECT_EQ(std::string(wrong->GetErrorString().c_str()), CRCMismatch(m_CRC + 1, m_CRC, lz4));
  // Without the checks off the empty bundle the loader made is refused.
  EXPECT_EQ(LoadFile(lz4)->GetResult(), 6);
}

TEST_F(PythonBundleTest, EscapingAndUnflaggedEntriesAreRefused) {
  const struct {
    const char* file;
    int32_t streamResult;
  } cases[] = {{"python_escape.orvex", 4}, {"python_noserial.orvex", 4}};
  for (const auto& c : cases) {
    AssetBundleLoadFromStreamAsyncOperation* op = LoadStream(ReadBytes(m_Folder + "/" + c.file), c.file, 0, "", false);
    EXPECT_EQ(op->GetResult(), c.streamResult) << c.file;
    EXPECT_EQ(op->GetAssetBundle(), nullptr) << c.file;
  }
  // An escaping name is refused by either route with 4, while the archive without a flagged entry
  // opens from disk and fails later with 5.
  EXPECT_EQ(LoadFile(m_Folder + "/python_escape.orvex", 0, false)->GetResult(), 4);
  EXPECT_EQ(LoadFile(m_Folder + "/python_noserial.orvex", 0, false)->GetResult(), 5);
}

}  // namespace
