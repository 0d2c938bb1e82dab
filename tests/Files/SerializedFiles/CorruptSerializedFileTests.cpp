// Damaged serialized files: each fails to open with a message, and objects
// loaded before from other files stay as they were. The base file is the data
// builder's main.assets (format 15, stored trees).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PreloadData.h"

using files_test::PersistentManagerTest;

namespace {

const std::string kDataFolder = build_paths::kTestDataDir;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void PutBig32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t GetBig32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Where the fields of a little-endian format 15 file lie.
struct Layout {
  size_t typeCount;
  size_t firstTree;  // the first type's blob (where it would be, in a file without trees)
  size_t objectCount;
  std::vector<size_t> entries;  // each entry's path ID
  size_t scriptTypeCount;
  size_t externalCount;
};

Layout Walk(const std::vector<uint8_t>& b) {
  Layout layout{};
  size_t at = 20 + std::strlen(reinterpret_cast<const char*>(b.data() + 20)) + 1 + 4 + 1;
  const bool trees = b[at - 1] != 0;
  layout.typeCount = at;
  const uint32_t types = Get32(b, at);
  at += 4;
  for (uint32_t i = 0; i < types; ++i) {
    at += 4 + 16;
    if (i == 0) layout.firstTree = at;
    if (trees) at += 8 + 24 * size_t{Get32(b, at)} + Get32(b, at + 4);
  }
  layout.objectCount = at;
  const uint32_t objects = Get32(b, at);
  at += 4;
  for (uint32_t i = 0; i < objects; ++i) {
    at = 20 + (at - 20 + 3) / 4 * 4;
    layout.entries.push_back(at);
    at += 8 + 4 + 4 + 4 + 2 + 2 + 1;
  }
  layout.scriptTypeCount = at;
  layout.externalCount = at + 4;
  return layout;
}

struct Corruption {
  const char* name;
  // What the report says; empty where the fault fails the open silently (sizes
  // the header states).
  const char* report;
  std::function<void(std::vector<uint8_t>&, const Layout&)> apply;
};

class CorruptFileTest : public PersistentManagerTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptFileTest, FailsToOpenAndLeavesLoadedObjectsAlone) {
  PersistentManager& manager = GetPersistentManager();
  const std::string sharedPath = kDataFolder + "/shared.assets";
  auto* beta = PPtr<PreloadData>(manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 7)).Get();
  ASSERT_NE(beta, nullptr);
  const int32_t betaID = beta->GetInstanceID();

  std::vector<uint8_t> bytes = files_test::ReadBytes(kDataFolder + "/main.assets");
  ASSERT_GT(bytes.size(), 100u);
  const Layout layout = Walk(bytes);
  ASSERT_EQ(layout.entries.size(), 3u);
  GetParam().apply(bytes, layout);
  const std::string path = PathOf("main.assets");
  files_test::WriteBytes(path, bytes);

  LogCapture log;
  EXPECT_EQ(manager.GetSerializedFile(path.c_str()), nullptr);
  EXPECT_EQ(PPtr<Object>(manager.InstanceIDFromPathAndLocalID(path.c_str(), 2)).Resolve(), nullptr);
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(path.c_str()).c_str()),
            "Unknown error occurred while loading '" + path + "'.");
  if (GetParam().report[0] != '\0') {
    EXPECT_TRUE(log.Contains(GetParam().report)) << log.All();
  }
  EXPECT_EQ(PPtr<PreloadData>(betaID).Get(), beta);
  EXPECT_STREQ(beta->GetName(), "beta");
  ASSERT_EQ(beta->m_Dependencies.size(), 1u);
  EXPECT_STREQ(beta->m_Dependencies[0].c_str(), "z");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CorruptFileTest,
    ::testing::Values(
        Corruption{"TruncatedHeader", "",
                   [](auto &b, auto &) { b.erase(b.begin() + 12, b.end()); }},
        Corruption{"FileCutInsideObjectData", "",
                   [](auto &b, auto &) { b.erase(b.end() - 10, b.end()); }},
        Corruption{"MetadataPastEndOfFile",
                   "the metadata reaches past the end of the file",
                   [](auto &b, auto &) {
                     PutBig32(b, 0, static_cast<uint32_t>(b.size()));
                   }},
        Corruption{"MetadataSizeNearLimit",
                   "the metadata reaches past the end of the file",
                   [](auto &b, auto &) { PutBig32(b, 0, 0xFFFFFFF0u); }},
        Corruption{"FileSizeBeyondFile", "",
                   [](auto &b, auto &) {
                     PutBig32(b, 4, static_cast<uint32_t>(b.size() + 1));
                   }},
        Corruption{"DataOffsetInsideMetadata",
                   "the object data begins inside the metadata",
                   [](auto &b, auto &) { PutBig32(b, 12, 24); }},
        Corruption{
            "MetadataCutShort", "the object count does not fit in the metadata",
            [](auto &b, const Layout &l) {
              PutBig32(b, 0, static_cast<uint32_t>(l.objectCount - 20 + 6));
            }},
        Corruption{"EndiannessByteOutOfRange", "",
                   [](auto &b, auto &) { b[16] = 2; }},
        Corruption{"HugeTypeCount",
                   "the type count does not fit in the metadata",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.typeCount, 0x7FFFFFFF);
                   }},
        Corruption{"NegativeTypeCount",
                   "the type count does not fit in the metadata",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.typeCount, 0xFFFFFFFF);
                   }},
        Corruption{"HugeTreeNodeCount", "a stored type tree is unreadable",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.firstTree, 0x10000000);
                   }},
        Corruption{"TreeNameOffsetOutsideStrings",
                   "a stored type tree is unreadable",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.firstTree + 8 + 24 + 8, 0x7FFFFF00);
                   }},
        Corruption{
            "TreeDepthJump", "a stored type tree is unreadable",
            [](auto &b, const Layout &l) { b[l.firstTree + 8 + 24 + 2] = 9; }},
        Corruption{"HugeObjectCount",
                   "the object count does not fit in the metadata",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.objectCount, 0x7FFFFFFF);
                   }},
        Corruption{"ObjectPastDataEnd",
                   "an object's data lies outside the file",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.entries[2] + 12, 0x100000);
                   }},
        Corruption{"ObjectStartWrapsAround",
                   "an object's data lies outside the file",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.entries[1] + 8, 0xFFFFFFF0u);
                   }},
        Corruption{"OverlappingObjects", "two objects' data overlap",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.entries[1] + 8, Get32(b, l.entries[0] + 8) + 2);
                   }},
        // The table no longer runs in data order, so only the sorted check sees the overlap.
        Corruption{"OverlappingObjectsOutOfDataOrder", "two objects' data overlap",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.entries[0] + 8, Get32(b, l.entries[1] + 8) + 2);
                   }},
        Corruption{"PathIDsOutOfOrder",
                   "the object table is not in ascending path ID order",
                   [](auto &b, const Layout &l) { Put32(b, l.entries[2], 1); }},
        Corruption{"ScriptTypeIndexOutOfRange",
                   "an object's script type index is out of range",
                   [](auto &b, const Layout &l) {
                     b[l.entries[0] + 22] = 5;
                     b[l.entries[0] + 23] = 0;
                   }},
        Corruption{"HugeScriptTypeCount",
                   "the script type count does not fit in the metadata",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.scriptTypeCount, 0x40000000);
                   }},
        Corruption{"HugeExternalCount",
                   "the external reference count does not fit in the metadata",
                   [](auto &b, const Layout &l) {
                     Put32(b, l.externalCount, 0x7FFFFFF0);
                   }},
        Corruption{"UnterminatedExternalPath", "the metadata ends",
                   [](auto &b, auto &) {
                     // The last external's path and the two terminators after it (its own, the final
                     // empty string's).
                     const uint32_t metadataEnd = 20 + GetBig32(b, 0);
                     for (uint32_t i = metadataEnd - std::strlen("shared.assets") - 2; i < metadataEnd; ++i)
                       if (b[i] == 0)
                         b[i] = 'x';
                   }},
        Corruption{"OtherBuildTarget", "File's Build target is: 13",
                   [](auto &b, auto &) {
                     const size_t at =
                         20 +
                         std::strlen(
                             reinterpret_cast<const char *>(b.data() + 20)) +
                         1;
                     Put32(b, at, 13);
                   }}),
    [](const ::testing::TestParamInfo<Corruption> &info) {
      return std::string(info.param.name);
    });

TEST_F(PersistentManagerTest, FormatVersionsOutsideTheReadRangeAreRefused) {
  PersistentManager& manager = GetPersistentManager();
  std::vector<uint8_t> bytes = files_test::ReadBytes(kDataFolder + "/main.assets");
  ASSERT_GT(bytes.size(), 20u);
  const std::string newer = PathOf("newer.assets");
  const std::string first = PathOf("first.assets");
  PutBig32(bytes, 8, 16);
  files_test::WriteBytes(newer, bytes);
  PutBig32(bytes, 8, 1);
  files_test::WriteBytes(first, bytes);

  EXPECT_EQ(manager.GetSerializedFile(newer.c_str()), nullptr);
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(newer.c_str()).c_str()),
            "Failed to load '" + newer +
                "' because its serialized file version is higher than what "
                "this version of "
                "Orvex supports.");
  EXPECT_EQ(manager.GetSerializedFile(first.c_str()), nullptr);
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(first.c_str()).c_str()),
            "Unknown error occurred while loading '" + first + "'.");
  // A file that does not exist is no error.
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(PathOf("missing.assets").c_str()).c_str()), "");
}

// The open itself tells a missing file (or a folder by its name) from one that is there: no error is kept
// for it, and the slot is left to look again, so a file that appears later is opened then.
TEST_F(PersistentManagerTest, AnOpenReportsAFileThatIsNotThere) {
  const std::string later = PathOf("later.assets");
  const std::string folder = PathOf("folder.assets");
  ASSERT_TRUE(CreateDirectory(folder.c_str()));
  for (const std::string& path : {later, folder}) {
    auto* file = new SerializedFile;
    EXPECT_EQ(file->InitializeRead(path.c_str(), nullptr, kSerializedFileCacheSize, 0, 0, -1),
              SerializedFile::kOpenNotFound)
        << path;
    file->Release();
  }

  PersistentManager& manager = GetPersistentManager();
  EXPECT_EQ(manager.GetSerializedFile(later.c_str()), nullptr);
  EXPECT_EQ(manager.GetSerializedFile(folder.c_str()), nullptr);
  EXPECT_FALSE(manager.LoadStreamAtPath("stream.assets", later.c_str(), 0, 0, -1));
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(later.c_str()).c_str()), "");
  EXPECT_EQ(std::string(manager.ErrorMessageForFile(folder.c_str()).c_str()), "");
  EXPECT_FALSE(manager.IsStreamLoaded("stream.assets"));

  files_test::WriteBytes(later, files_test::ReadBytes(kDataFolder + "/main.assets"));
  EXPECT_NE(manager.GetSerializedFile(later.c_str()), nullptr);
  EXPECT_TRUE(manager.LoadStreamAtPath("stream.assets", later.c_str(), 0, 0, -1));
}

// An object whose bytes lie beyond what the cache already holds, in a file cut
// after it was opened: the failed read fails that load (null, a message)
// instead of handing out stale block contents.
TEST_F(PersistentManagerTest, ReadErrorUnderTheBlockCacheFailsTheLoad) {
  PersistentManager& manager = GetPersistentManager();
  const std::string path = PathOf("big.assets");
  std::vector<Object*> made;
  {
    SerializedFileWriter writer;
    for (int64_t localID = 1; localID <= 4; ++localID) {
      Object* object = ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register);
      auto* preload = static_cast<PreloadData*>(object);
      preload->SetName(("big" + std::to_string(localID)).c_str());
      for (int i = 0; i < 600; ++i) preload->m_Dependencies.emplace_back().assign("dependency-name", kMemString);
      manager.MakeObjectPersistent(object->GetInstanceID(), path.c_str(), localID);
      writer.AddObject(*object, localID);
      made.push_back(object);
    }
    ASSERT_TRUE(manager.WriteFile(path.c_str(), writer));
    // The objects made in memory leave; the file's objects get IDs of their own
    // when loaded.
    manager.ForgetInstanceIDsOfFile(path.c_str());
    for (Object* object : made) DestroySingleObject(object);
  }
  const auto length = static_cast<int64_t>(GetFileLength(path.c_str()));
  ASSERT_GT(length, 4 * static_cast<int64_t>(kSerializedFileCacheSize));
  const int32_t lastID = manager.InstanceIDFromPathAndLocalID(path.c_str(), 4);
  ASSERT_NE(manager.GetSerializedFile(path.c_str()), nullptr);
  ASSERT_EQ(truncate(path.c_str(), length - 100), 0);

  LogCapture log;
  EXPECT_EQ(PPtr<Object>(lastID).Resolve(), nullptr);
  EXPECT_TRUE(log.Contains("could not be read")) << log.All();
}

// The last object of a file cut short, its entry and the header shortened with it so that the file still
// opens: its read runs past its range and past the file's end at once, and that one read is one report.
TEST_F(PersistentManagerTest, AnObjectCutShortAtTheFileEndIsReportedOnce) {
  std::vector<uint8_t> bytes = files_test::ReadBytes(kDataFolder + "/main.assets");
  const Layout layout = Walk(bytes);
  ASSERT_EQ(layout.entries.size(), 3u);
  const size_t last = layout.entries[2];
  const uint32_t dataOffset = GetBig32(bytes, 12);
  const uint32_t start = Get32(bytes, last + 8);
  const uint32_t size = Get32(bytes, last + 12);
  ASSERT_EQ(dataOffset + start + size, bytes.size());
  ASSERT_GT(size, 4u);
  Put32(bytes, last + 12, size - 4);
  bytes.resize(bytes.size() - 4);
  PutBig32(bytes, 4, static_cast<uint32_t>(bytes.size()));
  const std::string path = PathOf("main.assets");
  files_test::WriteBytes(path, bytes);

  PersistentManager& manager = GetPersistentManager();
  ASSERT_NE(manager.GetSerializedFile(path.c_str()), nullptr);
  LogCapture log;
  EXPECT_EQ(PPtr<Object>(manager.InstanceIDFromPathAndLocalID(path.c_str(), Get32(bytes, last))).Resolve(), nullptr);
  const std::string all = log.All();
  int reports = 0;
  for (size_t at = all.find("is corrupted! Remove it and launch orvex again!"); at != std::string::npos;
       at = all.find("is corrupted! Remove it and launch orvex again!", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1) << all;
}

}  // namespace

namespace {

// The same faults where the metadata trails the data (format 8, written by the independent writer).
struct TrailingCorruption {
  const char* name;
  const char* report;
  std::function<void(std::vector<uint8_t>&)> apply;
};

class TrailingMetadataCorruptionTest : public PersistentManagerTest,
                                       public ::testing::WithParamInterface<TrailingCorruption> {};

TEST_P(TrailingMetadataCorruptionTest, FailsToOpen) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(files_test::WriteFixtures(m_Folder, 8, false, false));
  const std::string path = PathOf("main.assets");
  std::vector<uint8_t> bytes = files_test::ReadBytes(path);
  ASSERT_GT(bytes.size(), 64u);
  GetParam().apply(bytes);
  files_test::WriteBytes(path, bytes);
  LogCapture log;
  EXPECT_EQ(GetPersistentManager().GetSerializedFile(path.c_str()), nullptr);
  if (GetParam().report[0] != '\0') {
    EXPECT_TRUE(log.Contains(GetParam().report)) << log.All();
  }
}

// The trailing block: the endianness byte, the version string, the platform, the type count (0), four
// skipped bytes, then the object count and the entries (path ID, start, size, type, class, 2 bytes).
size_t TrailingBlock(const std::vector<uint8_t>& b) { return b.size() - GetBig32(b, 0); }
size_t FirstEntry(const std::vector<uint8_t>& b) { return TrailingBlock(b) + 1 + 8 + 4 + 4 + 4 + 4; }

INSTANTIATE_TEST_SUITE_P(
    Table, TrailingMetadataCorruptionTest,
    ::testing::Values(TrailingCorruption{"MetadataLargerThanFile", "",
                                         [](auto& b) { PutBig32(b, 0, static_cast<uint32_t>(b.size() + 1)); }},
                      TrailingCorruption{"NoMetadata", "", [](auto& b) { PutBig32(b, 0, 0); }},
                      TrailingCorruption{"EndiannessByteOutOfRange", "", [](auto& b) { b[TrailingBlock(b)] = 7; }},
                      TrailingCorruption{"ObjectReachesIntoMetadata", "an object's data lies outside the file",
                                         [](auto& b) { Put32(b, FirstEntry(b) + 8, static_cast<uint32_t>(b.size())); }},
                      TrailingCorruption{"HugeObjectCount", "the object count does not fit in the metadata",
                                         [](auto& b) { Put32(b, FirstEntry(b) - 4, 0x20000000); }}),
    [](const ::testing::TestParamInfo<TrailingCorruption>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// An object whose table entry claims 4 bytes more than its stream holds reads what is there and reports
// the mismatch, naming the class.
TEST_F(PersistentManagerTest, StreamShorterThanItsEntryIsReported) {
  std::vector<uint8_t> bytes = files_test::ReadBytes(kDataFolder + "/main.assets");
  const Layout layout = Walk(bytes);
  ASSERT_EQ(layout.entries.size(), 3u);
  const uint32_t size = Get32(bytes, layout.entries[0] + 12);
  ASSERT_EQ(size, 19u);  // the game object "Root"; the next object starts 8-aligned, 5 bytes later
  Put32(bytes, layout.entries[0] + 12, size + 4);
  const std::string path = PathOf("main.assets");
  files_test::WriteBytes(path, bytes);

  LogCapture log;
  Object* root = PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 1)).Resolve();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), "Root");
  EXPECT_TRUE(
      log.Contains("Mismatched serialization in the builtin class 'GameObject'. (Read 19 bytes but expected "
                   "23 bytes)"))
      << log.All();
}

}  // namespace

namespace {

// Objects that fail their own read after others of the file already hold them as direct pointers, and
// references that resolve to nothing: the level of the independent scene writer with one byte edited (the
// low byte of an entry's size, cutting the object's last reference short; of its class, giving it a class
// whose fields run past its bytes or one that is no component; of a component reference's path). Nothing
// keeps the failed object: no component entry, child, father or game object names it, no entry is null,
// and the game objects' after-load steps (their message masks) read only live components.
struct FailedObjectCase {
  const char* name;
  size_t entry;  // index in the object table: 1 2 10 11 12 13 14 15 20 by path ID
  bool inData;   // the offset is in the entry's object data, not in the entry
  size_t offset;
  uint8_t value;
  // What stays linked: the component counts of Goal (10), Keeper (12), Gloves (14), the child count of
  // Keeper's transform, and whether the transform of Gloves (15) still has its game object.
  int goalComponents, keeperComponents, glovesComponents, keeperChildren;
  bool glovesTransformAttached;
};

void PrintTo(const FailedObjectCase& c, std::ostream* out) { *out << c.name; }

Object* LoadedObject(const std::string& path, int64_t localID) {
  return PPtr<Object>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)).Resolve();
}

class FailedObjectLoadTest : public PersistentManagerTest, public ::testing::WithParamInterface<FailedObjectCase> {};

TEST_P(FailedObjectLoadTest, LeavesNoLinkToTheFailedObject) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(files_test::WriteSceneFixtures(m_Folder));
  const std::string path = PathOf("level0");
  std::vector<uint8_t> bytes = files_test::ReadBytes(path);
  const Layout layout = Walk(bytes);
  ASSERT_EQ(layout.entries.size(), 9u);
  const FailedObjectCase& c = GetParam();
  const size_t dataStart = GetBig32(bytes, 12) + Get32(bytes, layout.entries[c.entry] + 8);
  bytes[(c.inData ? dataStart : layout.entries[c.entry]) + c.offset] = c.value;
  files_test::WriteBytes(path, bytes);

  PersistentManager& manager = GetPersistentManager();
  LogCapture log;  // the damage is reported; what stays linked is the point here
  manager.LoadAllObjectsOfFile(path.c_str());
  auto loaded = [&](int64_t localID) { return LoadedObject(path, localID); };
  auto* goal = static_cast<GameObject*>(loaded(10));
  auto* keeper = static_cast<GameObject*>(loaded(12));
  auto* gloves = static_cast<GameObject*>(loaded(14));
  ASSERT_NE(goal, nullptr);
  ASSERT_NE(keeper, nullptr);
  EXPECT_EQ(goal->GetComponentCount(), c.goalComponents);
  EXPECT_EQ(keeper->GetComponentCount(), c.keeperComponents);
  if (c.glovesComponents < 0) {
    EXPECT_EQ(gloves, nullptr);
  } else {
    ASSERT_NE(gloves, nullptr);
    EXPECT_EQ(gloves->GetComponentCount(), c.glovesComponents);
  }
  // Every component named is a live, loaded object of this file.
  for (GameObject* gameObject : {goal, keeper, gloves}) {
    if (gameObject == nullptr) continue;
    for (const ComponentPair& pair : gameObject->GetComponentContainer()) {
      ASSERT_NE(pair.component, nullptr);
      EXPECT_EQ(PPtr<Object>(pair.component->GetInstanceID()).Resolve(), pair.component);
      EXPECT_EQ(pair.component->GetGameObjectPtr(), gameObject);
    }
  }
  Transform* keeperTransform = keeper->GetTransform();
  auto* glovesTransform = static_cast<Transform*>(loaded(15));
  if (c.keeperChildren < 0) {
    EXPECT_EQ(keeperTransform, nullptr);
    ASSERT_NE(glovesTransform, nullptr);
    EXPECT_EQ(glovesTransform->GetParent(), nullptr);
  } else {
    ASSERT_NE(keeperTransform, nullptr);
    ASSERT_EQ(keeperTransform->GetChildCount(), c.keeperChildren);
    if (c.keeperChildren == 1) {
      ASSERT_NE(glovesTransform, nullptr);
      EXPECT_EQ(&keeperTransform->GetChild(0), glovesTransform);
      EXPECT_EQ(glovesTransform->GetParent(), keeperTransform);
    }
  }
  if (glovesTransform != nullptr) {
    EXPECT_EQ(glovesTransform->GetGameObjectPtr() != nullptr, c.glovesTransformAttached);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedObjectLoadTest,
    ::testing::Values(
        // Goal's transform (68 bytes) cut to 64.
        FailedObjectCase{"AComponentCutShort", 3, false, 12, 64, 0, 1, 1, 1, true},
        // Gloves' transform, a child of Keeper's, cut to 64.
        FailedObjectCase{"AChildTransformCutShort", 7, false, 12, 64, 1, 1, 0, 0, false},
        // Keeper's transform (80 bytes with its child) cut to 76: Gloves' transform loses its father.
        FailedObjectCase{"AParentTransformCutShort", 5, false, 12, 76, 1, 0, 1, -1, true},
        // Gloves (39 bytes) cut to 35: its transform loses its game object.
        FailedObjectCase{"AGameObjectCutShort", 6, false, 12, 35, 1, 1, -1, 1, false},
        // Goal's transform stored as a rectangle transform, whose fields run past the transform's bytes.
        FailedObjectCase{"AComponentOfAnotherClass", 3, false, 20, 224, 0, 1, 1, 1, true},
        // Goal's transform stored as a game object, which is no component.
        FailedObjectCase{"AComponentThatIsNoComponent", 3, false, 20, 1, 0, 1, 1, 1, true},
        // Goal's component reference names path 99, which the file does not hold.
        FailedObjectCase{"AComponentThatIsNotThere", 2, true, 12, 99, 0, 1, 1, 1, true}),
    [](const ::testing::TestParamInfo<FailedObjectCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Child references that name no object (the independent scene writer's panel file): a rectangle
// transform and a plain one keep only the children that load, so the rectangle's after-load layout walks
// no null child, and the loaded child keeps its place.
TEST_F(PersistentManagerTest, TransformsKeepOnlyTheChildrenThatLoad) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(files_test::WriteSceneFixtures(m_Folder, "panel"));
  const std::string path = PathOf("panel.assets");
  PersistentManager& manager = GetPersistentManager();
  manager.LoadAllObjectsOfFile(path.c_str());
  auto loaded = [&](int64_t localID) { return LoadedObject(path, localID); };
  struct Case {
    int64_t transform;
    int classID;
    std::vector<int64_t> children;
  };
  for (const Case& c : {Case{2, kClassIDRectTransform, {3}}, Case{3, kClassIDRectTransform, {}}, Case{6, kClassIDTransform, {}}}) {
    SCOPED_TRACE(c.transform);
    auto* transform = static_cast<Transform*>(loaded(c.transform));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetCachedClassID(), c.classID);
    std::vector<Object*> expected;
    for (int64_t child : c.children) expected.push_back(loaded(child));
    const std::vector<Object*> children(transform->GetChildren().begin(), transform->GetChildren().end());
    EXPECT_EQ(children, expected);
  }
  EXPECT_EQ(static_cast<Transform*>(loaded(3))->GetParent(), loaded(2));
}

}  // namespace

namespace {

// Two damaged objects that name each other (Gloves and its transform, each cut short after its reference
// to the other): each one's read finds the other failed, so neither is produced and read again, and the
// load ends with one report for each.
TEST_F(PersistentManagerTest, TwoFailedObjectsThatNameEachOtherAreReadOnceEach) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_TRUE(files_test::WriteSceneFixtures(m_Folder));
  const std::string path = PathOf("level0");
  std::vector<uint8_t> bytes = files_test::ReadBytes(path);
  const Layout layout = Walk(bytes);
  ASSERT_EQ(layout.entries.size(), 9u);
  bytes[layout.entries[6] + 12] = 35;  // Gloves, 39 bytes
  bytes[layout.entries[7] + 12] = 64;  // its transform, 68 bytes
  files_test::WriteBytes(path, bytes);

  LogCapture log;
  GetPersistentManager().LoadAllObjectsOfFile(path.c_str());
  const std::string all = log.All();
  int reports = 0;
  for (size_t at = all.find("is corrupted!"); at != std::string::npos; at = all.find("is corrupted!", at + 1)) ++reports;
  EXPECT_EQ(reports, 2) << all;
  auto* keeper = static_cast<GameObject*>(LoadedObject(path, 12));
  ASSERT_NE(keeper, nullptr);
  ASSERT_NE(keeper->GetTransform(), nullptr);
  EXPECT_EQ(keeper->GetTransform()->GetChildCount(), 0);
}

}  // namespace
