// Instance IDs, creation modes, resolution, destruction and enumeration.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "GameObjectTestHelpers.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/AsyncOperation.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/PPtr.h"

namespace {

Object* ProduceRuntime(CreationMode mode = CreationMode::Register) {
  return ProduceObject(kClassIDEditorExtension, 0, kMemBaseObject, mode);
}

Object* Resolve(int32_t instanceID) { return PPtr<Object>(instanceID).Resolve(); }

// The absolute start of the counter needs a process in which no object was made yet: the child of a
// re-executing death test runs only this test's body after the test main's start-up.
TEST(InstanceIDDeathTest, RuntimeIDsStartAtMinus12AndJumpPastTheReservedRange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Object* first = ProduceRuntime();
        Object* second = ProduceRuntime();
        ReserveLowInstanceIDs();
        Object* afterReserve = ProduceRuntime();
        ReserveLowInstanceIDs();  // already below -10000: nothing changes
        Object* afterSecondReserve = ProduceRuntime();
        std::fprintf(stderr, "ids %d %d %d %d\n", first->GetInstanceID(), second->GetInstanceID(),
                     afterReserve->GetInstanceID(), afterSecondReserve->GetInstanceID());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "ids -12 -14 -10002 -10004");
}

TEST(InstanceID, ObjectsAndBareIDsShareOneCounterSteppingBy2) {
  ScopedObjects objects;
  const int32_t bare = AllocateRuntimeInstanceID();
  Object* object = objects.Add(ProduceRuntime());
  const int32_t nextBare = AllocateRuntimeInstanceID();
  EXPECT_LT(bare, 0);
  EXPECT_EQ(bare % 2, 0);
  EXPECT_EQ(object->GetInstanceID(), bare - 2);
  EXPECT_EQ(nextBare, bare - 4);
}

TEST(InstanceID, ConstructorStoresTheLabelAndRegistrationTheClass) {
  ScopedObjects objects;
  Object* object = objects.Add(ProduceObject(kClassIDEditorExtension, 0, kMemFont, CreationMode::Register));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetMemoryLabel(), kMemFont);
  EXPECT_EQ(object->GetCachedClassID(), kClassIDEditorExtension);
  EXPECT_EQ(object->GetHideFlags(), 0);
  EXPECT_FALSE(object->IsPersistent());
  object->SetHideFlags(0x7F);  // only the low 6 bits are kept
  object->SetIsPersistent(true);
  EXPECT_EQ(object->GetHideFlags(), 0x3F);
  EXPECT_TRUE(object->IsPersistent());
  EXPECT_EQ(object->GetMemoryLabel(), kMemFont);
  EXPECT_EQ(object->GetCachedClassID(), kClassIDEditorExtension);
  object->SetIsPersistent(false);
}

struct CreationCase {
  const char* name;
  CreationMode mode;
  bool givenID;
  bool resolvesAtOnce;
};

class CreationModes : public ::testing::TestWithParam<CreationCase> {};

TEST_P(CreationModes, EnterTheMapAsTheModeSays) {
  const CreationCase& c = GetParam();
  static int32_t nextGivenID = 70000;
  const int32_t given = c.givenID ? (nextGivenID += 2) : 0;

  if (c.mode == CreationMode::LockHeld) LockObjectRegistry();
  Object* object = ProduceObject(kClassIDEditorExtension, given, kMemBaseObject, c.mode);
  if (c.mode == CreationMode::LockHeld) UnlockObjectRegistry();
  ASSERT_NE(object, nullptr);
  ScopedObjects objects;
  objects.Add(object);

  if (c.givenID) EXPECT_EQ(object->GetInstanceID(), given);
  else EXPECT_LT(object->GetInstanceID(), 0);
  EXPECT_EQ(object->GetCachedClassID(), kClassIDEditorExtension);
  EXPECT_EQ(Resolve(object->GetInstanceID()), c.resolvesAtOnce ? object : nullptr);
  if (!c.resolvesAtOnce) {
    object->RegisterInstanceID();  // the loader's step
    EXPECT_EQ(Resolve(object->GetInstanceID()), object);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, CreationModes,
    ::testing::Values(CreationCase{"RegisterGivenID", CreationMode::Register, true, true},
                      CreationCase{"DeferredGivenID", CreationMode::Deferred, true, false},
                      CreationCase{"LockHeldGivenID", CreationMode::LockHeld, true, true},
                      CreationCase{"RegisterRuntimeID", CreationMode::Register, false, true},
                      CreationCase{"DeferredRuntimeID", CreationMode::Deferred, false, true},
                      CreationCase{"LockHeldRuntimeID", CreationMode::LockHeld, false, true}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

TEST(InstanceID, LockHeldRuntimeIDComesFromTheSameCounter) {
  ScopedObjects objects;
  LockObjectRegistry();
  const int32_t before = AllocateRuntimeInstanceID();
  Object* object = objects.Add(ProduceRuntime(CreationMode::LockHeld));
  UnlockObjectRegistry();
  EXPECT_EQ(object->GetInstanceID(), before - 2);
}

TEST(InstanceID, ATakenIDKeepsItsFirstObject) {
  ScopedObjects objects;
  Object* first = objects.Add(ProduceObject(kClassIDEditorExtension, 71001, kMemBaseObject, CreationMode::Register));
  Object* second = ProduceObject(kClassIDEditorExtension, 71001, kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(Resolve(71001), first);
  // Destroying the intruder must not unregister the first object.
  DestroySingleObject(second);
  EXPECT_EQ(Resolve(71001), first);
}

// However an object came into the map, destroying it takes out its entry and no other.
struct EntryPath {
  const char* name;
  Object* (*enter)();
};

TEST(Destroy, TakesOutTheEntryWhicheverWayItWasMade) {
  static int32_t nextGivenID = 73000;
  static Object* (*const produceDeferred)() = [] {
    return ProduceObject(kClassIDEditorExtension, nextGivenID += 2, kMemBaseObject, CreationMode::Deferred);
  };
  const EntryPath paths[] = {
      {"runtime ID", [] { return ProduceRuntime(); }},
      {"given ID",
       [] { return ProduceObject(kClassIDEditorExtension, nextGivenID += 2, kMemBaseObject, CreationMode::Register); }},
      {"under the registry lock",
       [] {
         LockObjectRegistry();
         Object* object = ProduceRuntime(CreationMode::LockHeld);
         UnlockObjectRegistry();
         return object;
       }},
      {"registered by its loader",
       [] {
         Object* object = produceDeferred();
         object->RegisterInstanceID();
         return object;
       }},
      {"registered by its loader under the registry lock",
       [] {
         Object* object = produceDeferred();
         LockObjectRegistry();
         object->SetClassIDAndRegister();
         UnlockObjectRegistry();
         return object;
       }},
      {"entered in the map by hand",
       [] {
         Object* object = produceDeferred();
         LockObjectRegistry();
         GetInstanceIDMap().Insert(object);
         UnlockObjectRegistry();
         return object;
       }},
  };
  ScopedObjects neighbours;
  for (int i = 0; i < 64; ++i) neighbours.Add(ProduceRuntime());
  const auto liveEntries = [] {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    return GetInstanceIDMap().Size();
  };
  for (const EntryPath& path : paths) {
    SCOPED_TRACE(path.name);
    const size_t before = liveEntries();
    Object* object = path.enter();
    ASSERT_NE(object, nullptr);
    const int32_t id = object->GetInstanceID();
    ASSERT_EQ(LookupObjectInMemory(id), object);
    DestroySingleObject(object);
    EXPECT_EQ(LookupObjectInMemory(id), nullptr);
    EXPECT_EQ(liveEntries(), before);
  }
}

TEST(ProduceObject, GivesNullForClassesThatCannotBeProduced) {
  EXPECT_EQ(ProduceObject(7, 0, kMemBaseObject, CreationMode::Register), nullptr);  // unregistered
  EXPECT_EQ(ProduceObject(kClassIDNamedObject, 0, kMemBaseObject, CreationMode::Register), nullptr);  // abstract
  EXPECT_EQ(ProduceObject(kClassIDGlobalGameManager, 0, kMemBaseObject, CreationMode::Register), nullptr);
  // Registered, but without a factory (as a class is before its type is built).
  ScopedNoClassFactory none{kClassIDLensFlare};
  EXPECT_EQ(ProduceObject(kClassIDLensFlare, 0, kMemBaseObject, CreationMode::Register), nullptr);
}

// The object label's heap is found at a fixed place, any other label's through the label: either way
// the object is made and freed under the label it was produced with.
TEST(ProduceObject, AnObjectIsMadeAndFreedUnderItsOwnLabel) {
  for (MemLabel label : {kMemBaseObject, kMemFont}) {
    SCOPED_TRACE(label);
    const BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
    ASSERT_NE(allocator, nullptr);
    const size_t before = allocator->GetAllocatedMemorySize();
    Object* object = ProduceObject(kClassIDEditorExtension, 0, label, CreationMode::Register);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMemoryLabel(), label);
    EXPECT_GE(allocator->GetAllocatedMemorySize(), before + sizeof(EditorExtension));
    const int32_t id = object->GetInstanceID();
    EXPECT_EQ(Resolve(id), object);
    DestroySingleObject(object);
    EXPECT_EQ(allocator->GetAllocatedMemorySize(), before);
    EXPECT_EQ(Resolve(id), nullptr);
  }
}

// Enough objects that every shard of the map grows past its first array, entered while it does, then
// all but a few destroyed, so that the next ones made find a shrink due: every object is found under
// its ID throughout, and nothing destroyed is.
TEST(ProduceObject, ObjectsStayFoundWhileTheShardsGrowAndShrinkUnderThem) {
  constexpr size_t kCount = 3 * ShardedInstanceIDMap::kShardCount * ShardedInstanceIDMap::kShardBucketCount / 4;
  constexpr size_t kKept = 16;
  auto bucketCount = [] {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    return GetInstanceIDMap().BucketCount();
  };
  const size_t bucketsBefore = bucketCount();
  std::vector<Object*> made;
  made.reserve(kCount + kKept);
  for (size_t i = 0; i < kCount; ++i) {
    made.push_back(ProduceRuntime());
    ASSERT_NE(made.back(), nullptr);
  }
  const size_t grown = bucketCount();
  EXPECT_GT(grown, bucketsBefore);
  size_t lost = 0;
  for (Object* object : made) lost += Resolve(object->GetInstanceID()) != object;
  EXPECT_EQ(lost, 0u);

  std::vector<int32_t> destroyed;
  for (size_t i = kKept; i < kCount; ++i) {
    destroyed.push_back(made[i]->GetInstanceID());
    DestroySingleObject(made[i]);
  }
  made.resize(kKept);
  for (size_t i = 0; i < kKept; ++i) made.push_back(ProduceRuntime());
  EXPECT_LT(bucketCount(), grown);
  for (Object* object : made) lost += Resolve(object->GetInstanceID()) != object;
  EXPECT_EQ(lost, 0u);
  size_t found = 0;
  for (int32_t id : destroyed) found += Resolve(id) != nullptr;
  EXPECT_EQ(found, 0u);
  for (Object* object : made) DestroySingleObject(object);
}

TEST(Destroy, ADestroyedObjectResolvesToNullAndNullIsIgnored) {
  Object* object = ProduceRuntime();
  const int32_t id = object->GetInstanceID();
  ASSERT_EQ(Resolve(id), object);
  DestroySingleObject(object);
  EXPECT_EQ(Resolve(id), nullptr);
  EXPECT_FALSE(IsObjectAvailable(id));
  DestroySingleObject(nullptr);
  DeleteObjectUnderLock(nullptr);
}

// A destructor that waits for another thread which needs the registry (a loader, a job resolving a
// reference) must not find the lock held by the thread destroying it.
class ProbesTheRegistryWhenDestroyed : public EditorExtension {
 public:
  using EditorExtension::EditorExtension;
  ~ProbesTheRegistryWhenDestroyed() override {
    std::thread other([] {
      s_LockWasFree = GetObjectRegistryLock().TryLock();
      if (s_LockWasFree) GetObjectRegistryLock().Unlock();
    });
    other.join();
    ++s_Destroyed;
  }
  static inline bool s_LockWasFree = false;
  static inline int s_Destroyed = 0;
};

struct DestroyPath {
  const char* name;
  void (*destroy)(Object* object);
};

TEST(Destroy, DestructorsRunOutsideTheRegistryLockOnEveryPath) {
  const DestroyPath paths[] = {
      {"DestroySingleObject", [](Object* object) { DestroySingleObject(object); }},
      {"DeleteObjectUnderLock", [](Object* object) { DeleteObjectUnderLock(object); }},
      {"UnloadObject", [](Object* object) { UnloadObject(object->GetInstanceID()); }},
  };
  for (const DestroyPath& path : paths) {
    SCOPED_TRACE(path.name);
    ProbesTheRegistryWhenDestroyed::s_LockWasFree = false;
    const int destroyedBefore = ProbesTheRegistryWhenDestroyed::s_Destroyed;
    Object* object = NewRegisteredObject<ProbesTheRegistryWhenDestroyed>();
    const int32_t id = object->GetInstanceID();
    path.destroy(object);
    EXPECT_EQ(ProbesTheRegistryWhenDestroyed::s_Destroyed, destroyedBefore + 1);
    EXPECT_TRUE(ProbesTheRegistryWhenDestroyed::s_LockWasFree);
    EXPECT_EQ(Resolve(id), nullptr);
  }
}

// Counts what the object layer asks of the persistent manager; restores the absent manager after.
class PersistentHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_Loads.clear();
    s_Unpersist.clear();
    s_LoadResult = nullptr;
    PersistentManagerHooks hooks = {};
    hooks.loadObjectByInstanceID = [](int32_t id) -> Object* {
      s_Loads.push_back(id);
      return s_LoadResult;
    };
    hooks.makeObjectUnpersistent = [](int32_t id, int mode) { s_Unpersist.push_back({id, mode}); };
    hooks.isInstanceIDOnDisk = [](int32_t id) { return id == 424242; };
    SetPersistentManagerHooks(hooks);
  }
  void TearDown() override { SetPersistentManagerHooks(PersistentManagerHooks{}); }

  struct Unpersist {
    int32_t id;
    int mode;
  };
  static inline std::vector<int32_t> s_Loads;
  static inline std::vector<Unpersist> s_Unpersist;
  static inline Object* s_LoadResult = nullptr;
};

TEST_F(PersistentHooksTest, OnlyPositiveIDsMissingFromTheMapAreLoaded) {
  ScopedObjects objects;
  Object* mapped = objects.Add(ProduceObject(kClassIDEditorExtension, 72001, kMemBaseObject, CreationMode::Register));
  Object* loaded = objects.Add(ProduceObject(kClassIDEditorExtension, 72003, kMemBaseObject, CreationMode::Deferred));
  s_LoadResult = loaded;

  EXPECT_EQ(Resolve(0), nullptr);
  EXPECT_EQ(Resolve(-999998), nullptr);  // runtime IDs are never on disk
  EXPECT_EQ(Resolve(72001), mapped);
  EXPECT_TRUE(s_Loads.empty());
  EXPECT_EQ(Resolve(72003), loaded);
  EXPECT_EQ(s_Loads, std::vector<int32_t>{72003});

  // The no-load lookup never asks for a load.
  EXPECT_EQ(LookupObjectLocked(72005, 1), nullptr);
  EXPECT_EQ(s_Loads.size(), 1u);
  EXPECT_TRUE(IsObjectAvailable(424242));
  EXPECT_FALSE(IsObjectAvailable(72005));
  loaded->RegisterInstanceID();
}

TEST_F(PersistentHooksTest, DestroyRecordsAPersistentObjectAsDestroyedAndUnloadDoesNot) {
  Object* destroyed = ProduceObject(kClassIDEditorExtension, 73001, kMemBaseObject, CreationMode::Register);
  Object* unloaded = ProduceObject(kClassIDEditorExtension, 73003, kMemBaseObject, CreationMode::Register);
  Object* runtime = ProduceRuntime();
  destroyed->SetIsPersistent(true);
  unloaded->SetIsPersistent(true);

  DestroySingleObject(destroyed);
  UnloadObject(73003);
  DestroySingleObject(runtime);  // not persistent: the manager is not asked

  ASSERT_EQ(s_Unpersist.size(), 2u);
  EXPECT_EQ(s_Unpersist[0].id, 73001);
  EXPECT_EQ(s_Unpersist[0].mode, 1);
  EXPECT_EQ(s_Unpersist[1].id, 73003);
  EXPECT_EQ(s_Unpersist[1].mode, 0);
  EXPECT_EQ(Resolve(73001), nullptr);
  EXPECT_EQ(Resolve(73003), nullptr);
}

TEST(FileReferences, WithoutAPersistentManagerReferencesCarryTheInstanceID) {
  EXPECT_EQ(InstanceIDToFileReference(0).fileID, 0);
  EXPECT_EQ(InstanceIDToFileReference(0).pathID, 0);
  const FileReference reference = InstanceIDToFileReference(-40);
  EXPECT_EQ(reference.fileID, 0);
  EXPECT_EQ(FileReferenceToInstanceID(reference), -40);
  EXPECT_EQ(FileReferenceToInstanceID(FileReference{3, 7}), 0);  // another file: nothing to name it
  EXPECT_EQ(FileReferenceToInstanceID(FileReference{0, int64_t{1} << 40}), 0);
}

TEST(Lookup, MapQueriesSeeOnlyRegisteredObjects) {
  ScopedObjects objects;
  Object* object = objects.Add(ProduceRuntime());
  const int32_t id = object->GetInstanceID();
  EXPECT_EQ(ResolveReferenceForTransfer(id, true), object);
  EXPECT_EQ(ResolveReferenceForTransfer(id, false), object);
  EXPECT_EQ(LookupObjectLocked(id, 1), object);
  EXPECT_EQ(LookupObjectLocked(id, 0), object);
  int32_t ids[] = {id, AllocateRuntimeInstanceID(), 0};
  const int32_t unused = ids[1];
  FilterOutLoadedInstanceIDs(ids, 3);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], unused);
  // The sentinel keys of the map are never objects.
  EXPECT_EQ(Resolve(InstanceIDMap::kEmptyKey), nullptr);
  EXPECT_EQ(Resolve(InstanceIDMap::kDeletedKey), nullptr);
}

TEST(Lookup, TypedReferencesOnlyYieldObjectsOfTheirClass) {
  ScopedObjects objects;
  Object* plain = objects.Add(ProduceRuntime());
  auto* material = objects.Add(NewRegisteredObject<TestObjectOfClass<kClassIDMaterial, NamedObject>>());
  EXPECT_EQ(PPtr<NamedObject>(plain->GetInstanceID()).Get(), nullptr);
  EXPECT_EQ(PPtr<NamedObject>(material->GetInstanceID()).Get(), material);
  EXPECT_EQ(PPtr<EditorExtension>(material).Get(), material);
  EXPECT_EQ(PPtr<NamedObject>().Get(), nullptr);
}

TEST(Lookup, AsyncOperationsResolveThroughTheObjectModel) {
  ScopedObjects objects;
  Object* object = objects.Add(ProduceRuntime());
  InstanceIDResolver resolver = GetInstanceIDResolver();
  ASSERT_NE(resolver, nullptr);
  EXPECT_EQ(resolver(object->GetInstanceID()), object);
  EXPECT_EQ(resolver(0), nullptr);
}

TEST(Enumeration, FindsObjectsByDerivationWithAndWithoutSort) {
  ScopedObjects objects;
  using FakeTransform = TestObjectOfClass<kClassIDTransform>;
  using FakeGameObject = TestObjectOfClass<kClassIDGameObject>;
  Object* transform = objects.Add(NewRegisteredObject<FakeTransform>());
  Object* gameObject = objects.Add(NewRegisteredObject<FakeGameObject>());
  Object* fromFile = objects.Add(ProduceObject(kClassIDEditorExtension, 74001, kMemBaseObject, CreationMode::Register));
  Object* rectTransform = objects.Add(NewRegisteredObject<TestObjectOfClass<kClassIDRectTransform>>());

  dynamic_array<Object*> components;
  Object::FindObjectsOfType(kClassIDComponent, components, false);
  const std::set<Object*> found(components.begin(), components.end());
  EXPECT_EQ(found, (std::set<Object*>{transform, rectTransform}));

  dynamic_array<Object*> all;
  Object::FindObjectsOfType(kClassIDObject, all, true);
  EXPECT_EQ(all.size(), GetInstanceIDMap().Size());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1]->GetInstanceID(), all[i]->GetInstanceID());
  // Runtime objects come first, newest first; file objects after them.
  std::vector<Object*> ours;
  for (Object* object : all)
    if (object == transform || object == gameObject || object == fromFile || object == rectTransform)
      ours.push_back(object);
  EXPECT_EQ(ours, (std::vector<Object*>{rectTransform, gameObject, transform, fromFile}));

  dynamic_array<int32_t> ids;
  ids.push_back(12345);  // results are appended
  Object::FindAllInstanceIDsOfType(kClassIDTransform, ids, true);
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], 12345);
  EXPECT_EQ(ids[1], rectTransform->GetInstanceID());
  EXPECT_EQ(ids[2], transform->GetInstanceID());
}

TEST(Policy, ImmediateDestroyFlag) {
  EXPECT_FALSE(IsImmediateDestroyForbidden());
  SetImmediateDestroyForbidden(true);
  EXPECT_TRUE(IsImmediateDestroyForbidden());
  SetImmediateDestroyForbidden(false);
  EXPECT_FALSE(IsImmediateDestroyForbidden());
}

// Records what the object layer writes into managed wrappers.
struct FakeWrapper {
  int32_t instanceID = 77;
  void* native = nullptr;
  uint32_t handle = 0;
  bool handleFreed = false;
};

class ScriptingHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptingObjectHooks hooks = {};
    hooks.gcHandleNew = [](void* managed) -> uint32_t {
      static_cast<FakeWrapper*>(managed)->handle = 5;
      s_Wrapper = static_cast<FakeWrapper*>(managed);
      return 5;
    };
    hooks.gcHandleFree = [](uint32_t handle) {
      if (s_Wrapper != nullptr && s_Wrapper->handle == handle) s_Wrapper->handleFreed = true;
    };
    hooks.setInstanceID = [](void* managed, int32_t id) { static_cast<FakeWrapper*>(managed)->instanceID = id; };
    hooks.setCachedPtr = [](void* managed, void* native) { static_cast<FakeWrapper*>(managed)->native = native; };
    SetScriptingObjectHooks(hooks);
  }
  void TearDown() override {
    SetScriptingObjectHooks(ScriptingObjectHooks{});
    s_Wrapper = nullptr;
  }
  static inline FakeWrapper* s_Wrapper = nullptr;
};

TEST_F(ScriptingHooksTest, DestructionLeavesAnEmptyWrapper) {
  FakeWrapper wrapper;
  Object* object = ProduceRuntime();
  wrapper.native = object;
  object->SetCachedScriptingObject(&wrapper);
  EXPECT_EQ(object->GetGCHandle(), 5u);
  EXPECT_EQ(object->GetCachedScriptingObject(), &wrapper);

  DestroySingleObject(object);
  EXPECT_EQ(wrapper.instanceID, 0);
  EXPECT_EQ(wrapper.native, nullptr);
  EXPECT_TRUE(wrapper.handleFreed);
}

TEST_F(ScriptingHooksTest, ClearingWithoutAWrapperDoesNothing) {
  ScopedObjects objects;
  Object* object = objects.Add(ProduceRuntime());
  object->SetCachedScriptingObject(nullptr);
  EXPECT_EQ(object->GetGCHandle(), 0u);
  EXPECT_EQ(s_Wrapper, nullptr);
}

// Objects are produced on the loading thread while the main thread creates and resolves its own; every
// thread here does both at once. The map grows and shrinks under them, each rebuild's array made and
// the replaced one freed outside the lock: afterwards the map's label holds exactly its one array.
TEST(Concurrency, ThreadsCreateResolveAndDestroyAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kObjectsPerThread = 500;
  BaseAllocator* bucketAllocator = GetMemoryManager().GetAllocator(kMemSTL);
  const size_t bucketBytesBefore = bucketAllocator->GetAllocatedMemorySize();
  const size_t bucketsBefore = GetInstanceIDMap().BucketCount();
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids, &failures] {
      std::vector<Object*> mine;
      for (int i = 0; i < kObjectsPerThread; ++i) {
        Object* object = ProduceRuntime();
        mine.push_back(object);
        ids[t].push_back(object->GetInstanceID());
        if (Resolve(object->GetInstanceID()) != object) ++failures[t];
      }
      for (Object* object : mine) {
        const int32_t id = object->GetInstanceID();
        DestroySingleObject(object);
        if (Resolve(id) != nullptr) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<int32_t> unique;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0);
    unique.insert(ids[t].begin(), ids[t].end());
  }
  EXPECT_EQ(unique.size(), size_t{kThreads} * kObjectsPerThread);
  const size_t bucketBytes = sizeof(InstanceIDMap::Table::value_type);
  EXPECT_EQ(bucketAllocator->GetAllocatedMemorySize() + bucketsBefore * bucketBytes,
            bucketBytesBefore + GetInstanceIDMap().BucketCount() * bucketBytes);
}

// Threads taking IDs at once still take them from one sequence: together they hold every ID of one
// unbroken run, none twice, as one counter stepping by 2 hands them out.
TEST(Concurrency, RuntimeIDsFromManyThreadsFormOneUnbrokenRun) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  const int32_t before = AllocateRuntimeInstanceID();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ids] {
      for (int i = 0; i < kPerThread; ++i) {
        if (i % 2 == 0) {
          ids[t].push_back(AllocateRuntimeInstanceID());
        } else {
          Object* object = ProduceRuntime();
          ids[t].push_back(object->GetInstanceID());
          DestroySingleObject(object);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<int32_t> all;
  for (const std::vector<int32_t>& mine : ids) {
    // Each thread's own IDs come out newest lowest.
    for (size_t i = 1; i < mine.size(); ++i) EXPECT_LT(mine[i], mine[i - 1]);
    all.insert(mine.begin(), mine.end());
  }
  ASSERT_EQ(all.size(), size_t{kThreads} * kPerThread);
  EXPECT_EQ(*all.rbegin(), before - 2);
  EXPECT_EQ(*all.begin(), before - 2 * kThreads * kPerThread);
  EXPECT_EQ(AllocateRuntimeInstanceID(), *all.begin() - 2);
}

// While a thread holds the registry lock the map is its alone: threads creating and destroying objects
// meanwhile wait for it, and carry on once it lets go.
TEST(Concurrency, TheRegistryLockHoldsOffCreationAndDestructionOnOtherThreads) {
  constexpr int kChurners = 3;
  std::atomic<int> made{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> churners;
  for (int t = 0; t < kChurners; ++t) {
    churners.emplace_back([&] {
      while (!stop.load()) {
        Object* object = ProduceRuntime();
        const int32_t id = object->GetInstanceID();
        if (Resolve(id) != object) ADD_FAILURE() << "an object made on this thread did not resolve";
        DestroySingleObject(object);
        made.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    // The churners are running when the lock is taken.
    const int madeBefore = made.load();
    while (made.load() < madeBefore + kChurners) std::this_thread::yield();
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    const size_t size = GetInstanceIDMap().Size();
    const int madeWhileHeld = made.load();
    size_t changed = 0;
    for (int look = 0; look < 200; ++look) {
      std::this_thread::yield();
      changed += GetInstanceIDMap().Size() != size;
    }
    EXPECT_EQ(changed, 0u) << "round " << round;
    // A churner may finish the step it was past its shard in; no further step completes.
    EXPECT_LE(made.load(), madeWhileHeld + kChurners) << "round " << round;
  }
  stop.store(true);
  for (std::thread& thread : churners) thread.join();
}

// References to objects made on one thread resolve on others while further threads create and destroy
// objects in every shard of the map.
TEST(Concurrency, OtherThreadsResolveObjectsWhileTheMapChanges) {
  constexpr int kObjects = 2000;
  constexpr int kReaders = 3;
  constexpr int kChurners = 3;
  ScopedObjects objects;
  std::vector<std::pair<int32_t, Object*>> made;
  for (int i = 0; i < kObjects; ++i) {
    Object* object = objects.Add(ProduceRuntime());
    made.push_back({object->GetInstanceID(), object});
  }
  std::atomic<int> readersDone{0};
  std::vector<int> wrong(kReaders, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kReaders; ++t) {
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 20; ++pass)
        for (const auto& [id, object] : made) {
          if (Resolve(id) != object) ++wrong[t];
          if (LookupObjectInMemory(id) != object) ++wrong[t];
        }
      readersDone.fetch_add(1);
    });
  }
  for (int t = 0; t < kChurners; ++t) {
    threads.emplace_back([&] {
      std::vector<Object*> mine;
      while (readersDone.load() < kReaders) {
        for (int i = 0; i < 64; ++i) mine.push_back(ProduceRuntime());
        for (Object* object : mine) DestroySingleObject(object);
        mine.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kReaders; ++t) EXPECT_EQ(wrong[t], 0);
}

// Destruction that runs code beyond the map's erasure runs it under the registry lock, as it always
// has: another thread finds the lock taken during that code.
class ReleasesSomething : public EditorExtension {
 public:
  using EditorExtension::EditorExtension;
  void ReleaseBeforeDestroy() override { s_LockWasTaken = LockIsTakenElsewhere(); }
  static bool LockIsTakenElsewhere() {
    bool taken = false;
    std::thread other([&] {
      taken = !GetObjectRegistryLock().TryLock();
      if (!taken) GetObjectRegistryLock().Unlock();
    });
    other.join();
    return taken;
  }
  static inline bool s_LockWasTaken = false;
};

static_assert(KeepsObjectRelease<EditorExtension>::value);
static_assert(!KeepsObjectRelease<ReleasesSomething>::value);

// Caches of component and child answers trust the structure count: destroying a game object or a
// component moves it, whichever way the destruction goes (its shard alone, or the registry lock for an
// object with a destroyed-event callback), and destroying any other object leaves it alone.
TEST(Destroy, GameObjectsAndComponentsMoveTheStructureCountOnEitherPath) {
  struct Case {
    const char* what;
    int classID;
    bool withCallback;
    bool moves;
  };
  const Case cases[] = {
      {"plain object, its shard alone", kClassIDEditorExtension, false, false},
      {"plain object, under the registry lock", kClassIDEditorExtension, true, false},
      {"game object, its shard alone", kClassIDGameObject, false, true},
      {"game object, under the registry lock", kClassIDGameObject, true, true},
      {"component, its shard alone", kClassIDCanvasGroup, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object* object = ProduceObject(c.classID, 0, kMemBaseObject, CreationMode::Register);
    ASSERT_NE(object, nullptr);
    if (c.withCallback) object->AddEventCallback([](void*, Object*, int) {}, nullptr);
    ASSERT_EQ(object->DestroyNeedsRegistryLock(), c.withCallback);
    const int32_t id = object->GetInstanceID();
    const uint32_t before = ObjectStructureVersion().load();
    DestroySingleObject(object);
    EXPECT_EQ(ObjectStructureVersion().load() != before, c.moves);
    EXPECT_EQ(Resolve(id), nullptr);
  }
}

TEST(Destroy, StepsBeyondTheErasureRunUnderTheRegistryLock) {
  // Made by its class's factory, whose type says it releases something.
  Object* releasing = ProduceInstance<ReleasesSomething>(kMemBaseObject, CreationMode::Register);
  releasing->AllocateInstanceID();
  EXPECT_TRUE(releasing->DestroyNeedsRegistryLock());
  ReleasesSomething::s_LockWasTaken = false;
  DestroySingleObject(releasing);
  EXPECT_TRUE(ReleasesSomething::s_LockWasTaken);

  // A plain object needs the lock only once it has a destroyed-event callback.
  static bool s_CallbackSawTheLockTaken = false;
  Object* plain = ProduceRuntime();
  EXPECT_FALSE(plain->DestroyNeedsRegistryLock());
  plain->AddEventCallback([](void*, Object*, int) { s_CallbackSawTheLockTaken = ReleasesSomething::LockIsTakenElsewhere(); },
                          nullptr);
  EXPECT_TRUE(plain->DestroyNeedsRegistryLock());
  DestroySingleObject(plain);
  EXPECT_TRUE(s_CallbackSawTheLockTaken);

  // Objects made other than by a factory are taken to release something.
  Object* handMade = NewRegisteredObject<EditorExtension>();
  EXPECT_TRUE(handMade->DestroyNeedsRegistryLock());
  DestroySingleObject(handMade);
}

}  // namespace
