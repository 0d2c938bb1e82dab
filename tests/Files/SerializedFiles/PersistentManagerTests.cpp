// The file table, paths and instance IDs of the persistent manager, and the class order of the
// after-load queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Files/SerializedFiles/InstanceIDRemapper.h"
#include "Runtime/Files/SerializedFiles/LoadingObjectMap.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Concurrency/ConcurrentIDQueue.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Settings/PreloadData.h"

using files_test::PersistentManagerTest;

namespace {

const std::string kDataFolder = build_paths::kTestDataDir;

TEST_F(PersistentManagerTest, PathsDifferingInLetterCaseShareAnIndex) {
  PersistentManager& manager = GetPersistentManager();
  EXPECT_EQ(manager.FindPathName("Assets/Level.Data"), -1);
  const int32_t index = manager.InsertPathName("Assets/Level.Data", true);
  EXPECT_EQ(manager.InsertPathName("assets/level.data", true), index);
  EXPECT_EQ(manager.FindPathName("ASSETS/LEVEL.DATA"), index);
  EXPECT_STREQ(manager.PathNameAtIndex(index).c_str(), "Assets/Level.Data");
  EXPECT_NE(manager.InsertPathName("assets/level.datä", true), index);
}

TEST_F(PersistentManagerTest, InstanceIDsAreHandedOutEvenAndInOrder) {
  PersistentManager& manager = GetPersistentManager();
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("never/opened", 1), 2);
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("never/opened", 5), 4);
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("Never/Opened", 1), 2);
  EXPECT_FALSE(manager.IsStreamLoaded("never/opened"));
  manager.ReserveLowInstanceIDs();
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID("never/opened", 6), 10002);
}

TEST(InstanceIDRemapperTest, SceneBlockMapsLocalIDsByArithmetic) {
  InstanceIDRemapper remapper;
  remapper.SetHighestID(100);
  ASSERT_TRUE(remapper.SetBlock(3, 5));
  EXPECT_EQ(remapper.GetBlockStart(), 102);
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, 1}), 104);
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, 2}), 106);
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, 5}), 112);
  EXPECT_EQ(remapper.GetHighestID(), 112);
  // A stored reference outside the block would collide with other IDs: it names nothing.
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, 6}), 0);
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, -4}), 0);
  SerializedObjectIdentifier identifier;
  ASSERT_TRUE(remapper.InstanceIDToIdentifier(106, &identifier));
  EXPECT_EQ(identifier, (SerializedObjectIdentifier{3, 2}));
  remapper.ClearBlock();
  EXPECT_FALSE(remapper.InstanceIDToIdentifier(106, &identifier));
  EXPECT_EQ(remapper.IdentifierToInstanceID({3, 1}), 114);
  // A block that cannot fit in 32-bit IDs is refused and leaves the counter alone.
  EXPECT_FALSE(remapper.SetBlock(3, int64_t{1} << 31));
  EXPECT_FALSE(remapper.SetBlock(3, (INT32_MAX - 114) / 2));
  EXPECT_EQ(remapper.GetHighestID(), 114);
}

// A whole list of local IDs mapped at once (kept as runs where they are consecutive) must answer every
// question exactly as the same IDs asked for one by one: the same IDs handed out, the same pairs found in
// both directions, after removals, remappings and a re-request of removed pairs too.
TEST(InstanceIDRemapperTest, ListsMapLikeSingleRequests) {
  struct Case {
    const char* what;
    std::vector<int64_t> known;  // asked for singly first
    std::vector<int64_t> list;
  };
  std::vector<int64_t> whole(300);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<int64_t>(i) + 1;
  std::vector<int64_t> gappy;
  for (int64_t i = 1; i <= 400; ++i)
    if (i % 37 != 0) gappy.push_back(i);
  std::vector<int64_t> mixed = whole;
  mixed.insert(mixed.begin() + 100, {150, 7, 0, INT64_MIN, INT64_MIN + 1, 1000, 999, 1001});
  const Case cases[] = {
      {"a whole file", {}, whole},
      {"IDs known before, inside and around the list", {5, 40, 300, 301, -3}, whole},
      {"gaps of one local ID", {}, gappy},
      {"repeats, sentinels and short stretches", {}, mixed},
      {"extreme local IDs", {}, {INT64_MAX - 20, INT64_MAX - 19, INT64_MAX - 1, INT64_MAX, INT64_MIN + 2, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstanceIDRemapper batch;
    InstanceIDRemapper single;
    for (InstanceIDRemapper* remapper : {&batch, &single}) {
      remapper->SetHighestID(40);
      for (int64_t local : c.known) remapper->IdentifierToInstanceID({2, local});
      remapper->IdentifierToInstanceID({1, 3});  // another file's pair
    }
    std::vector<int32_t> batchIDs(c.list.size());
    batch.IdentifiersToInstanceIDs(2, c.list.data(), batchIDs.data(), c.list.size());
    std::vector<int32_t> singleIDs;
    for (int64_t local : c.list) singleIDs.push_back(single.IdentifierToInstanceID({2, local}));
    ASSERT_EQ(batchIDs, singleIDs);
    ASSERT_EQ(batch.GetHighestID(), single.GetHighestID());

    const auto sameAnswers = [&] {
      for (int32_t id = 0; id <= single.GetHighestID() + 4; id += 2) {
        SerializedObjectIdentifier a, b;
        ASSERT_EQ(batch.InstanceIDToIdentifier(id, &a), single.InstanceIDToIdentifier(id, &b)) << id;
        ASSERT_EQ(a, b) << id;
        ASSERT_FALSE(batch.InstanceIDToIdentifier(id + 1, &a)) << id + 1;
      }
    };
    sameAnswers();
    // Removals inside a run, a remapping onto a pair of a run and onto a fresh ID, then the removed
    // pairs asked for again, singly and as a list.
    std::vector<int32_t> removedIDs;
    for (size_t i = 0; i < singleIDs.size(); i += 7)
      if (singleIDs[i] != 0) removedIDs.push_back(singleIDs[i]);
    for (InstanceIDRemapper* remapper : {&batch, &single}) {
      for (int32_t id : removedIDs) remapper->Remove(id);
      if (c.list.size() > 3) {
        remapper->SetIdentifier(9000, {2, c.list[3]});
        remapper->SetIdentifier(singleIDs[2] != 0 ? singleIDs[2] : 9002, {2, 123456});
      }
    }
    sameAnswers();
    std::vector<int32_t> again(c.list.size());
    batch.IdentifiersToInstanceIDs(2, c.list.data(), again.data(), c.list.size());
    std::vector<int32_t> againSingle;
    for (int64_t local : c.list) againSingle.push_back(single.IdentifierToInstanceID({2, local}));
    ASSERT_EQ(again, againSingle);
    sameAnswers();

    std::vector<int32_t> droppedBatch, droppedSingle;
    batch.RemoveFile(2, &droppedBatch);
    single.RemoveFile(2, &droppedSingle);
    EXPECT_EQ(droppedBatch, droppedSingle);
    EXPECT_TRUE(std::is_sorted(droppedBatch.begin(), droppedBatch.end()));
    sameAnswers();
    // Forgotten pairs are handed out anew, after the other file's pair was left alone.
    SerializedObjectIdentifier other;
    EXPECT_TRUE(batch.InstanceIDToIdentifier(single.IdentifierToInstanceID({1, 3}), &other));
    std::vector<int32_t> fresh(c.list.size());
    batch.IdentifiersToInstanceIDs(2, c.list.data(), fresh.data(), c.list.size());
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_EQ(fresh[i], single.IdentifierToInstanceID({2, c.list[i]})) << i;
  }
}

// The loading-object map keeps a whole file's run of IDs in a window and everything else in a table; a
// random mix of both, with IDs taken by the table before a window covers them, must answer like a plain
// ordered map, and records in the window must keep their place while the map changes around them.
TEST(LoadingObjectMapTest, AnswersLikeAnOrderedMap) {
  std::mt19937 random(20261216);
  LoadingObjectMap map;
  std::map<int32_t, LoadingObjectRecord> expected;
  const auto record = [](int32_t id) {
    return LoadingObjectRecord{id, nullptr, reinterpret_cast<Object*>(uintptr_t{16} * static_cast<uint32_t>(id)),
                               false, false, (id & 4) != 0};
  };
  const auto check = [&] {
    ASSERT_EQ(map.Size(), expected.size());
    std::map<int32_t, Object*> seen;
    map.ForEach([&](const LoadingObjectRecord& r) { EXPECT_TRUE(seen.emplace(r.instanceID, r.object).second); });
    ASSERT_EQ(seen.size(), expected.size());
    for (const auto& [id, r] : expected) {
      EXPECT_EQ(seen[id], r.object) << id;
      const LoadingObjectRecord* found = map.Find(id);
      ASSERT_NE(found, nullptr) << id;
      EXPECT_EQ(found->object, r.object);
      EXPECT_EQ(found->readRequested, r.readRequested);
    }
  };
  int32_t next = 2;
  for (int round = 0; round < 40; ++round) {
    // A run as a whole-file load hands out, with a few IDs dropped and, now and then, one an earlier
    // single insertion already holds.
    std::vector<int32_t> run;
    const int32_t length = 1 + static_cast<int32_t>(random() % 300);
    if (round % 3 == 1 && next > 10) {
      map.Insert(record(next));
      expected.emplace(next, record(next));
    }
    for (int32_t k = 0; k < length; ++k) run.push_back(random() % 9 == 0 ? 0 : next + 2 * k);
    next += 2 * length;
    // Into an empty map a dense run goes to a window, where records never move.
    const bool windowed = map.Empty();
    map.Prepare(run.data(), run.size());
    LoadingObjectRecord* firstOfRun = nullptr;
    for (int32_t id : run) {
      if (id == 0) continue;
      auto [entry, inserted] = map.Insert(record(id));
      EXPECT_EQ(inserted, expected.emplace(id, record(id)).second) << id;
      EXPECT_EQ(entry->instanceID, id);
      if (firstOfRun == nullptr && inserted) firstOfRun = entry;
    }
    // Single IDs beside the run, repeats of known ones, and IDs never given.
    for (int i = 0; i < 20; ++i) {
      const int32_t id = 2 * static_cast<int32_t>(random() % static_cast<uint32_t>(next / 2 + 10)) + 2;
      auto [entry, inserted] = map.Insert(record(id));
      EXPECT_EQ(inserted, expected.emplace(id, record(id)).second) << id;
      entry->readRequested = true;
      expected[id].readRequested = true;
      if (map.Find(id + 1) != nullptr) ADD_FAILURE() << "odd ID found beside " << id;
    }
    if (windowed && firstOfRun != nullptr) {
      EXPECT_EQ(map.Find(firstOfRun->instanceID), firstOfRun);
    }
    // Erasures from both parts, of absent IDs too.
    for (int i = 0; i < 60; ++i) {
      const int32_t id = 2 * static_cast<int32_t>(random() % static_cast<uint32_t>(next / 2 + 10));
      map.Erase(id);
      expected.erase(id);
    }
    check();
    if (round % 10 == 9) {
      map.Clear();
      expected.clear();
      EXPECT_TRUE(map.Empty());
      EXPECT_EQ(map.Find(next - 2), nullptr);
    }
  }
}

TEST_F(PersistentManagerTest, FileReferencesResolveOnlyWhileAFileIsRead) {
  PersistentManager& manager = GetPersistentManager();
  EXPECT_EQ(manager.FileReferenceToInstanceID({0, 5}), 0);
  EXPECT_EQ(manager.InstanceIDToFileReference(2).pathID, 0);
}

TEST_F(PersistentManagerTest, UnloadedFileReopensWithTheSameIDs) {
  PersistentManager& manager = GetPersistentManager();
  const std::string sharedPath = kDataFolder + "/shared.assets";
  const int32_t betaID = manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 7);
  Object* beta = PPtr<Object>(betaID).Resolve();
  ASSERT_NE(beta, nullptr);
  const int32_t alphaID = static_cast<PreloadData*>(beta)->m_Assets[0];
  ASSERT_TRUE(manager.IsStreamLoaded(sharedPath.c_str()));

  LogCapture log;
  manager.UnloadUnusedSerializedFiles();
  EXPECT_TRUE(log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 0)")) << log.All();
  EXPECT_FALSE(manager.IsStreamLoaded(sharedPath.c_str()));
  Object* alpha = PPtr<Object>(alphaID).Resolve();
  ASSERT_NE(alpha, nullptr);
  EXPECT_STREQ(alpha->GetName(), "alpha");
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 1), alphaID);

  // A destroyed object keeps its file open and is never read from it again.
  DestroySingleObject(alpha);
  manager.UnloadUnusedSerializedFiles();
  EXPECT_TRUE(manager.IsStreamLoaded(sharedPath.c_str()));
  std::vector<int64_t> localIDs;
  manager.GetLocalIDsOfFile(sharedPath.c_str(), localIDs);
  EXPECT_EQ(localIDs, std::vector<int64_t>{7});
}

TEST_F(PersistentManagerTest, LoadingAStreamTwiceIsReported) {
  PersistentManager& manager = GetPersistentManager();
  const std::string sharedPath = kDataFolder + "/shared.assets";
  ASSERT_TRUE(manager.LoadStreamAtPath("archive:/bundle/shared", sharedPath.c_str(), 0, 0, -1));
  EXPECT_TRUE(manager.IsExternalStreamPath("archive:/bundle/shared"));
  LogCapture log;
  EXPECT_FALSE(manager.LoadStreamAtPath("archive:/bundle/shared", sharedPath.c_str(), 0, 0, -1));
  EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
  manager.UnloadStream("archive:/bundle/shared", true);
  EXPECT_FALSE(manager.IsExternalStreamPath("archive:/bundle/shared"));
}

TEST_F(PersistentManagerTest, ReloadingARuntimeObjectIsReported) {
  Object* object = ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register);
  ASSERT_NE(object, nullptr);
  LogCapture log;
  EXPECT_FALSE(GetPersistentManager().ReloadFromDisk(*object));
  EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
  DestroySingleObject(object);
}

TEST(AfterLoadQueueTest, ClassesGoToTheirLists) {
  struct Case {
    int classID;
    int list;
  };
  const Case cases[] = {
      {kClassIDTagManager, 0},    {kClassIDDelayedCallManager, 0},
      {kClassIDTexture2D, 2},     {kClassIDPreloadData, 2},
      {kClassIDCanvas, 3},        {kClassIDRectTransform, 4},
      {kClassIDRigidbody, 5},     {kClassIDRigidbody2D, 5},
      {kClassIDTransform, 7},     {kClassIDGameObject, 7},
      {kClassIDAudioSource, 7},   {kClassIDAnimator, 8},
      {kClassIDMonoBehaviour, 9}, {156, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AfterLoadQueue::QueueIndexOfClass(c.classID), c.list) << "class " << c.classID;
  // Every class deriving from Collider2D goes to list 6.
  dynamic_array<int32_t> colliders(kMemTempAlloc);
  FindAllDerivedClasses(kClassIDCollider2D, colliders, false);
  ASSERT_FALSE(colliders.empty());
  for (int32_t classID : colliders) EXPECT_EQ(AfterLoadQueue::QueueIndexOfClass(classID), 6) << "class " << classID;
}

// A batch large enough to be sorted by the bits of its IDs, with IDs of every sign and spread over
// the whole 32-bit range, wakes in ascending ID order; an object destroyed after it was added is
// skipped.
TEST(AfterLoadQueueTest, ALargeBatchWakesInAscendingInstanceIDOrder) {
  files_test::ScopedRecordingFactory recording(kClassIDPreloadData,
                                               &ProduceInstance<files_test::Recording<PreloadData>>);
  std::mt19937 rng(4113);
  std::set<int32_t> chosen;
  while (chosen.size() < 1500) {
    const auto id = static_cast<int32_t>(rng() & ~1u);
    if (id != 0 && id != INT32_MIN) chosen.insert(id);
  }
  // Runs of neighbours as a file's objects have them, besides the scattered ones.
  for (int32_t id = 1000000; id < 1000000 + 2 * 600; id += 2) chosen.insert(id);
  std::vector<int32_t> ids(chosen.begin(), chosen.end());
  std::shuffle(ids.begin(), ids.end(), rng);
  std::vector<Object*> objects;
  for (int32_t id : ids)
    if (PPtr<Object>(id).Resolve() == nullptr)
      objects.push_back(ProduceObject(kClassIDPreloadData, id, kMemBaseObject, CreationMode::Register));
  AfterLoadQueue queue(kMemTempAlloc);
  queue.Reserve(objects.size());
  for (Object* object : objects) queue.Add(*object);
  // Gone before waking: its item no longer resolves.
  const int32_t destroyed = objects[7]->GetInstanceID();
  DestroySingleObject(objects[7]);
  objects.erase(objects.begin() + 7);
  files_test::WakeLog().clear();
  queue.RunAfterLoadSortedByInstanceID(3);
  std::vector<int32_t> expected;
  for (Object* object : objects) expected.push_back(object->GetInstanceID());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_test::WakeLog(), expected);
  EXPECT_EQ(std::count(files_test::WakeLog().begin(), files_test::WakeLog().end(), destroyed), 0);
  queue.Clear();
  for (Object* object : objects) DestroySingleObject(object);
}

}  // namespace

namespace {

// The preload thread reads objects under the main lock while the main thread asks for messages and files
// of paths never seen, which grows the file table: the table must not move under the reader.
TEST_F(PersistentManagerTest, NewPathsOnTheMainThreadDoNotDisturbAPreloadBatch) {
  PersistentManager& manager = GetPersistentManager();
  const std::string sharedPath = kDataFolder + "/shared.assets";
  const std::string mainPath = kDataFolder + "/main.assets";
  std::vector<int32_t> ids = {manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 7),
                              manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 2),
                              manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 1)};
  std::thread preload([&] {
    for (int round = 0; round < 20; ++round) {
      LoadProgress progress;
      manager.LoadObjectsThreaded(ids.data(), static_cast<int>(ids.size()), progress);
    }
  });
  for (int i = 0; i < 300; ++i) {
    const std::string path = PathOf(("absent" + std::to_string(i)).c_str());
    EXPECT_STREQ(manager.ErrorMessageForFile(path.c_str()).c_str(), "");
    EXPECT_EQ(manager.GetSerializedFile((path + "b").c_str()), nullptr);
  }
  preload.join();
  manager.Lock();
  manager.IntegrateLoadedObjects();
  manager.Unlock();
  for (int32_t id : ids) EXPECT_NE(PPtr<Object>(id).Resolve(), nullptr);
}

}  // namespace

namespace {

// Relative paths, bare or remapped, lie in the data folder the manager was made for; absolute ones and
// the home folder's are the file system's. Without a data folder the current folder answers.
TEST_F(PersistentManagerTest, RelativePathsLieInTheDataFolder) {
  PersistentManager& manager = GetPersistentManager();
  manager.SetPathRemap("resources/extra", "Resources/extra");
  manager.SetPathRemap("library/elsewhere", "/elsewhere/file");
  EXPECT_STREQ(manager.ResolvePath("level0").c_str(), "level0");  // no data folder, no current folder
  manager.SetDataFolder("/game/Data");
  const struct {
    const char* stored;
    std::string resolved;
  } cases[] = {
      {"globalgamemanagers", "/game/Data/globalgamemanagers"},
      {"sub/level0", "/game/Data/sub/level0"},
      {"Resources/Extra", "/game/Data/Resources/extra"},
      {"library/elsewhere", "/elsewhere/file"},
      {"/abs/file", "/abs/file"},
      {"~/x", std::string(ToAbsolutePath("~").c_str()) + "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(manager.ResolvePath(c.stored).c_str()), c.resolved) << c.stored;
  manager.SetDataFolder(nullptr);
  const EngineString previous = GetFileSystem().GetCurrentDirectory();
  GetFileSystem().SetCurrentDirectory("/current");
  EXPECT_STREQ(manager.ResolvePath("level0").c_str(), "/current/level0");
  EXPECT_STREQ(manager.ResolvePath("resources/extra").c_str(), "/current/Resources/extra");
  GetFileSystem().SetCurrentDirectory(previous.c_str());
}

// A path a file stores is followed only inside the data folder (or, for a bundle's file, inside the
// bundles' mount, its streams inside its own bundle); a remap our code installed still applies. What is
// refused names the path and the file that stores it. Empty resolved: refused.
TEST_F(PersistentManagerTest, StoredPathsStayInsideTheDataFolder) {
  PersistentManager& manager = GetPersistentManager();
  manager.SetDataFolder("/game/Data");
  manager.SetPathRemap("library/orvex default resources", "/app/Data/orvex default resources");
  using Use = PersistentManager::StoredPathUse;
  constexpr char kCut[] = "x.resS\0/../../etc/passwd";
  const struct {
    std::string_view stored;
    const char* holder;
    Use use;
    std::string resolved;
  } cases[] = {
      {"sharedassets0.assets", "level0", Use::kReference, "/game/Data/sharedassets0.assets"},
      {"sub/x.resS", "level0", Use::kStream, "/game/Data/sub/x.resS"},
      {"a/./b", "level0", Use::kStream, "/game/Data/a/b"},
      {"a/../b.resource", "level0", Use::kStream, "/game/Data/b.resource"},
      {"Library/Orvex Default Resources", "level0", Use::kReference, "/app/Data/orvex default resources"},
      {"../x", "level0", Use::kStream, ""},
      {"a/../../x", "level0", Use::kReference, ""},
      {"/etc/passwd", "level0", Use::kStream, ""},
      {"/game/Data/level1", "level0", Use::kReference, ""},
      {"~/x", "level0", Use::kStream, ""},
      {"~", "level0", Use::kReference, ""},
      {std::string_view(kCut, sizeof(kCut) - 1), "level0", Use::kStream, ""},
      {"", "level0", Use::kStream, ""},
      {"archive:/CAB-1/CAB-1.resS", "level0", Use::kStream, ""},
      {"archive:/CAB-2/CAB-2", "archive:/CAB-1/CAB-1", Use::kReference, "archive:/CAB-2/CAB-2"},
      {"archive:/CAB-1/./CAB-1.resS", "archive:/CAB-1/CAB-1", Use::kStream, "archive:/CAB-1/CAB-1.resS"},
      {"archive:/CAB-2/CAB-2.resS", "archive:/CAB-1/CAB-1", Use::kStream, ""},
      {"archive:/CAB-1/../../x", "archive:/CAB-1/CAB-1", Use::kReference, ""},
      {"archive:/CAB-1", "archive:/CAB-1/CAB-1", Use::kStream, ""},
      {"../x", "archive:/CAB-1/CAB-1", Use::kReference, ""},
      {"CAB-1.resS", "archive:/CAB-1/CAB-1", Use::kStream, ""},
      {"sharedassets0.assets", "archive:/CAB-1/CAB-1", Use::kReference, "/game/Data/sharedassets0.assets"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EngineString confined("unchanged");
    const bool inside = manager.ConfineStoredPath(c.stored, c.holder, c.use, &confined);
    EXPECT_EQ(inside, !c.resolved.empty()) << c.stored;
    if (inside) {
      // A bundle's path is the bundle file system's to serve, which no loaded bundle mounts here.
      const bool bundle = c.resolved.starts_with("archive:/");
      EXPECT_EQ(std::string(bundle ? confined.c_str() : manager.ResolvePath(confined.c_str()).c_str()), c.resolved)
          << c.stored;
      EXPECT_EQ(log.All(), "") << c.stored;
    } else {
      const std::string shown(c.stored.data(), std::strlen(std::string(c.stored).c_str()));
      EXPECT_TRUE(log.Contains("The path '" + shown + "' stored in '" + c.holder + "' lies outside")) << log.All();
    }
  }
}

// The built-in resources are found by their stored path through a remap, and every object read from
// them is hidden.
TEST_F(PersistentManagerTest, BuiltinResourcesOpenThroughTheirRemapAndHideTheirObjects) {
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = kDataFolder + "/main.assets";
  manager.SetPathRemap("library/orvex default resources", mainPath.c_str());
  EXPECT_STREQ(manager.ResolvePath("Library/Orvex Default Resources").c_str(), mainPath.c_str());
  Object* gamma = PPtr<Object>(manager.InstanceIDFromPathAndLocalID("Library/Orvex Default Resources", 2)).Resolve();
  ASSERT_NE(gamma, nullptr);
  EXPECT_STREQ(gamma->GetName(), "gamma");
  EXPECT_EQ(gamma->GetHideFlags(), 0x3F);
}

}  // namespace

namespace {

// A preload list with an object already in memory and a 0: both are skipped but still advance the
// progress; the rest are read and wait in the loading map until integrated.
TEST_F(PersistentManagerTest, PreloadListSkipsLoadedAndNullButCountsThem) {
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = kDataFolder + "/main.assets";
  const int32_t rootID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 1);
  const int32_t idleID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 4);
  ASSERT_NE(PPtr<Object>(rootID).Resolve(), nullptr);

  float reported = -1;
  LoadProgress progress;
  progress.output = &reported;
  progress.total = 3;
  std::vector<Object*> read;
  progress.callbacks.push_back(
      {[](Object* object, void* out) { static_cast<std::vector<Object*>*>(out)->push_back(object); }, &read});
  const int32_t ids[] = {rootID, 0, idleID};
  manager.LoadObjectsThreaded(ids, 3, progress);
  EXPECT_EQ(progress.current, 3.0f);
  EXPECT_EQ(reported, 1.0f);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->GetInstanceID(), idleID);
  EXPECT_EQ(manager.CompletedLoadingObject(idleID), read[0]);

  manager.Lock();
  manager.IntegrateLoadedObjects();
  manager.Unlock();
  EXPECT_EQ(manager.LoadingObject(idleID), nullptr);
  EXPECT_EQ(PPtr<Object>(idleID).Resolve(), read[0]);
}

}  // namespace

namespace {

// The objects of a file as listed for loading, with their classes: destroyed objects are left out, and
// the lists are appended to, staying parallel.
TEST_F(PersistentManagerTest, LocalIDsComeWithTheirClassIDs) {
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = kDataFolder + "/main.assets";
  const std::string sharedPath = kDataFolder + "/shared.assets";
  const std::string missingPath = PathOf("missing.assets");
  // shared.assets loses its object 1 before it is listed.
  Object* alpha = PPtr<Object>(manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 1)).Resolve();
  ASSERT_NE(alpha, nullptr);
  DestroySingleObject(alpha);

  struct Case {
    const std::string& path;
    std::vector<int64_t> localIDs;
    std::vector<int> classIDs;
  };
  const Case cases[] = {
      {mainPath, {1, 2, 4}, {kClassIDGameObject, kClassIDPreloadData, kClassIDGameObject}},
      {sharedPath, {7}, {kClassIDPreloadData}},
      {missingPath, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<int64_t> localIDs = {-9};
    std::vector<int> classIDs = {-9};
    manager.GetLocalIDsAndClassIDsOfFile(c.path.c_str(), localIDs, classIDs);
    std::vector<int64_t> expectedLocal = {-9};
    expectedLocal.insert(expectedLocal.end(), c.localIDs.begin(), c.localIDs.end());
    std::vector<int> expectedClass = {-9};
    expectedClass.insert(expectedClass.end(), c.classIDs.begin(), c.classIDs.end());
    EXPECT_EQ(localIDs, expectedLocal);
    EXPECT_EQ(classIDs, expectedClass);
  }
}

// Only IDs whose objects are in memory are collected: an ID handed out for a reference that was never
// followed is not, nor one of another file, nor one whose object was destroyed; an unknown path is not
// registered by asking.
// A whole file of many objects, loaded in one go, gets its IDs as runs and its records in a window, and
// reads its data in windows of blocks: every object must come back with its name and with its reference
// to another object of the file resolved to that object's ID, the IDs must map back to their local
// IDs, and destroying, forgetting and loading again must behave as for a file of a few objects.
TEST_F(PersistentManagerTest, AWholeFileOfManyObjectsLoadsAndMapsBack) {
  PersistentManager& manager = GetPersistentManager();
  const std::string path = PathOf("many.assets");
  std::vector<int64_t> locals;
  for (int64_t local = 1; local <= 300; ++local)
    if (local != 150) locals.push_back(local);  // two stretches of local IDs
  {
    std::vector<PreloadData*> written;
    SerializedFileWriter writer;
    for (int64_t local : locals) {
      auto* preload =
          static_cast<PreloadData*>(ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register));
      preload->SetName(("object-" + std::to_string(local)).c_str());
      preload->m_Dependencies.emplace_back().assign("dependency", kMemString);
      manager.MakeObjectPersistent(preload->GetInstanceID(), path.c_str(), local);
      written.push_back(preload);
    }
    // Each refers to the object written before it (the first to the last).
    for (size_t i = 0; i < written.size(); ++i)
      written[i]->m_Assets.push_back(written[(i + written.size() - 1) % written.size()]->GetInstanceID());
    for (size_t i = 0; i < written.size(); ++i) writer.AddObject(*written[i], locals[i]);
    ASSERT_TRUE(manager.WriteFile(path.c_str(), writer));
    manager.ForgetInstanceIDsOfFile(path.c_str());
    for (PreloadData* preload : written) DestroySingleObject(preload);
  }

  const auto loadAndCheck = [&](int32_t above) {
    ASSERT_FALSE(manager.LoadAllObjectsOfFile(path.c_str()));
    std::vector<int32_t> ids;
    for (int64_t local : locals) ids.push_back(manager.InstanceIDFromPathAndLocalID(path.c_str(), local));
    std::set<int32_t> loaded;
    manager.CollectLoadedInstanceIDsOfFile(path.c_str(), loaded);
    EXPECT_EQ(loaded, std::set<int32_t>(ids.begin(), ids.end()));
    for (size_t i = 0; i < ids.size(); ++i) {
      ASSERT_GT(ids[i], above);
      if (i > 0) {
        EXPECT_EQ(ids[i], ids[i - 1] + 2);
      }
      auto* preload = static_cast<PreloadData*>(GetInstanceIDMap().Lookup(ids[i]));
      ASSERT_NE(preload, nullptr) << i;
      EXPECT_EQ(std::string(preload->GetName()), "object-" + std::to_string(locals[i]));
      ASSERT_EQ(preload->m_Assets.size(), 1u);
      EXPECT_EQ(preload->m_Assets[0], ids[(i + ids.size() - 1) % ids.size()]);
      SerializedObjectIdentifier identifier;
      ASSERT_TRUE(manager.IdentifierOfInstanceID(ids[i], &identifier));
      EXPECT_EQ(identifier.localIdentifierInFile, locals[i]);
    }
    return;
  };
  loadAndCheck(0);
  const int32_t first = manager.InstanceIDFromPathAndLocalID(path.c_str(), 1);
  const int32_t tenth = manager.InstanceIDFromPathAndLocalID(path.c_str(), 10);

  // A destroyed object leaves the loaded set and is not read again; the others keep their IDs.
  DestroySingleObject(GetInstanceIDMap().Lookup(tenth));
  std::set<int32_t> loaded;
  manager.CollectLoadedInstanceIDsOfFile(path.c_str(), loaded);
  EXPECT_EQ(loaded.size(), locals.size() - 1);
  EXPECT_EQ(loaded.count(tenth), 0u);
  EXPECT_EQ(manager.InstanceIDFromPathAndLocalID(path.c_str(), 1), first);
  std::vector<int64_t> stillThere;
  manager.GetLocalIDsOfFile(path.c_str(), stillThere);
  EXPECT_EQ(stillThere.size(), locals.size() - 1);

  // Forgotten, unloaded and loaded again, every object comes back under new IDs.
  const int32_t highest = manager.GetHighestInstanceID();
  files_test::DestroyFileObjects();
  manager.UnloadStream(path.c_str(), true);
  ASSERT_TRUE(manager.ForgetInstanceIDsOfFile(path.c_str()));
  SerializedObjectIdentifier identifier;
  EXPECT_FALSE(manager.IdentifierOfInstanceID(first, &identifier));
  loadAndCheck(highest);
}

TEST_F(PersistentManagerTest, LoadedInstanceIDsOfAFileAreThoseInMemory) {
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = kDataFolder + "/main.assets";
  const std::string sharedPath = kDataFolder + "/shared.assets";
  auto collect = [&](const std::string& path) {
    std::set<int32_t> ids;
    manager.CollectLoadedInstanceIDsOfFile(path.c_str(), ids);
    return ids;
  };

  EXPECT_TRUE(collect(PathOf("never.assets")).empty());
  EXPECT_EQ(manager.FindPathName(PathOf("never.assets").c_str()), -1);

  // gamma refers to main 1 and to two objects of shared.assets: they get IDs but stay on disk.
  const int32_t gammaID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 2);
  ASSERT_NE(PPtr<Object>(gammaID).Resolve(), nullptr);
  const int32_t rootID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 1);
  const int32_t betaID = manager.InstanceIDFromPathAndLocalID(sharedPath.c_str(), 7);
  EXPECT_EQ(collect(mainPath), (std::set<int32_t>{gammaID}));
  EXPECT_TRUE(collect(sharedPath).empty());

  ASSERT_NE(PPtr<Object>(rootID).Resolve(), nullptr);
  ASSERT_NE(PPtr<Object>(betaID).Resolve(), nullptr);
  EXPECT_EQ(collect(mainPath), (std::set<int32_t>{rootID, gammaID}));
  EXPECT_EQ(collect(sharedPath), (std::set<int32_t>{betaID}));

  DestroySingleObject(PPtr<Object>(gammaID).Resolve());
  std::set<int32_t> ids = {7};  // added to, not replaced
  manager.CollectLoadedInstanceIDsOfFile(mainPath.c_str(), ids);
  EXPECT_EQ(ids, (std::set<int32_t>{7, rootID}));
}

// A preload batch learns every object waiting for integration, whichever way it got into the loading
// map; once integrated, there is nothing left to collect.
TEST_F(PersistentManagerTest, LoadingInstanceIDsAreCollectedUntilIntegrated) {
  PersistentManager& manager = GetPersistentManager();
  const std::string mainPath = kDataFolder + "/main.assets";
  const int32_t rootID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 1);
  const int32_t gammaID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 2);
  const int32_t idleID = manager.InstanceIDFromPathAndLocalID(mainPath.c_str(), 4);
  auto drain = [](ConcurrentIDQueue& queue) {
    std::vector<int32_t> ids;
    int32_t id;
    while (queue.TryPop(&id)) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
  };

  ConcurrentIDQueue queue;
  manager.CollectLoadingInstanceIDs(queue);
  EXPECT_TRUE(queue.IsEmpty());

  LoadProgress progress;
  const int32_t ids[] = {rootID, idleID};
  manager.LoadObjectsThreaded(ids, 2, progress);
  // Produced only: no read was asked for it.
  manager.Lock();
  ASSERT_NE(manager.GetOrProduceObject(gammaID), nullptr);
  manager.Unlock();
  manager.CollectLoadingInstanceIDs(queue);
  EXPECT_EQ(drain(queue), (std::vector<int32_t>{rootID, gammaID, idleID}));

  manager.Lock();
  manager.IntegrateUntilEmpty();
  manager.Unlock();
  manager.CollectLoadingInstanceIDs(queue);
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_NE(PPtr<Object>(gammaID).Resolve(), nullptr);
}

}  // namespace
