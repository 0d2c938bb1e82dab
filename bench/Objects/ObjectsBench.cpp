// The object model against plain peers, measured in the same run:
// - reference resolution (PPtr through the locked instance-ID map) against std::unordered_map<int,
//   Object*> and the bare dense_hash_map of the same configuration, both unlocked, over the same IDs
//   visited in the same shuffled order;
// - object creation and destruction through ProduceObject / DestroySingleObject (class factory, labelled
//   allocation, runtime ID, map insert and erase under the ID's shard) against new and delete of a plain
//   struct of the same size (the standard library's, over the system heap, guarded by nothing), on 1 and 8
//   threads; beside them, what the registry's rules force by themselves (the registry's floor): the
//   labelled allocation and free through the memory manager, the ID from the one runtime counter, and its
//   entry into and erasure from one map of every live object in shards, each under a lock of its own
//   (biased to a thread that has it to itself), with no class, constructor or destructor; and, as the
//   allocator's share of that, the labelled allocation and free alone; and the floor's ID and map steps
//   without the allocation beside the same insertion and erasure on the library's dense_hash_map in the
//   map's configuration, on one thread;
// - the derivation test (one bit of the matrix) against walking the class record's base chain.
// At the end the program prints our time per operation as a ratio of the peer's, and the memory one live
// game object with a transform holds: the growth of every allocator's allocated bytes (and of their
// bookkeeping) over 10,000 of them, beside the size of the two records alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <sparsehash/dense_hash_map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/RuntimeIDCounter.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void __libc_free(void*);

namespace {

constexpr int kResolveObjects = 20000;

std::vector<Object*> gObjects;
std::vector<int32_t> gLookupOrder;
std::unordered_map<int, Object*>* gPeerUnorderedMap = nullptr;
// The open-addressing table library's map with the registry's hash, sentinels and initial size.
using PeerDenseMap = google::dense_hash_map<int32_t, Object*, InstanceIDHash>;
PeerDenseMap* gPeerDenseMap = nullptr;
// The registry's floor. The rule keeps one map through which every thread finds every live object,
// each entry made and removed whole, and takes runtime IDs from one counter stepping by 2, so that they
// form one sequence whatever thread asks (and the reserved range holds for all); each object's block
// comes from its label's allocator with exact statistics. Nothing less does: a map per thread hides
// objects from the others, IDs handed out in runs per thread break the one sequence, a table changed
// under no lock tears, and a counter stepped with plain stores by two threads hands an ID out twice. So
// the floor is one take from the counter (unbiased, one fetch-and-add, which no other thread's take
// makes retry), one short section on the ID's shard to enter it and one to erase it, and the labelled
// allocation and free: one lock that every thread takes is no part of it, and neither is a locked
// instruction where one thread has the counter or the shard to itself (each through its bias, as the
// registry's). A map of its own, holding the registry's entries, so that its
// probes and the rebuilds its erasures bring about cost what they cost the registry; nothing here runs
// a class's steps.
// Its ID and map steps alone take about half of what the same insertion and erasure take on the
// library's dense hash map in the map's configuration (the row beside them): linear probing, and an
// erased bucket left deleted only while a probe path runs through it, spare most of the library's
// deleted buckets and their sweeps, while entries still never move.
// Where its time goes on one thread: about two fifths are the labelled allocation and free. Of the
// rest, a half is the steps themselves on lines in cache (the same loop over a map holding nothing
// else runs that much faster), and a half is the entry landing among the others: between a fifth and a
// half of the buckets are in use (the table's sizing), so the home bucket is taken about every other
// time, and the probe, the erasure's look at the next bucket and its choice between an empty and a
// deleted bucket each turn on that. The home bucket is the ID's hash masked, fixed by the order in
// which walks meet the entries; the hash is computed once for both steps, as the bucket's line and the
// shard's are fetched while the block is allocated. Fetching them a whole object ahead (the next ID's)
// gained about a nanosecond, and choosing among the first two buckets without branches lost more than
// the mispredictions it saved: its longer chain of dependent loads was slower even on a map in cache.
ShardedInstanceIDMap* gFloorMap = nullptr;
// The library's own dense hash map in the map's configuration (hash, sentinels, initial size, and the
// library's probing, growth and shrinking), holding the same entries: the floor's insertion and erasure
// are made on it too, with no lock and a plain count for the IDs (one thread).
PeerDenseMap* gPeerChurnMap = nullptr;
int32_t gPeerChurnID = -2000000;
// A counter of the registry's kind, apart from it and far below its IDs.
RuntimeIDCounter gFloorCounter{-1000000};

struct DerivationQuery {
  int classID;
  int baseID;
};
std::vector<DerivationQuery> gQueries;

void SetUp() {
  for (int i = 0; i < kResolveObjects; ++i)
    gObjects.push_back(ProduceObject(kClassIDEditorExtension, 0, kMemBaseObject, CreationMode::Register));
  gPeerUnorderedMap = new std::unordered_map<int, Object*>();
  gPeerDenseMap = new PeerDenseMap(InstanceIDMap::kInitialBucketCount / 2 - 1);
  gPeerDenseMap->set_empty_key(InstanceIDMap::kEmptyKey);
  gPeerDenseMap->set_deleted_key(InstanceIDMap::kDeletedKey);
  gFloorMap = new ShardedInstanceIDMap();
  gPeerChurnMap = new PeerDenseMap(InstanceIDMap::kInitialBucketCount / 2 - 1);
  gPeerChurnMap->set_empty_key(InstanceIDMap::kEmptyKey);
  gPeerChurnMap->set_deleted_key(InstanceIDMap::kDeletedKey);
  for (Object* object : gObjects) {
    gLookupOrder.push_back(object->GetInstanceID());
    (*gPeerUnorderedMap)[object->GetInstanceID()] = object;
    gPeerDenseMap->insert({object->GetInstanceID(), object});
  }
  {
    // Every entry the registry holds, the engine's own objects with the look-ups': how far each shard
    // is from its next rebuild depends on how many live entries it keeps.
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    for (ShardedInstanceIDMap::Iterator it = GetInstanceIDMap().Begin(); it != GetInstanceIDMap().End(); ++it) {
      gFloorMap->Insert(it->first, it->second);
      gPeerChurnMap->insert({it->first, it->second});
    }
  }
  std::mt19937 random(12345);
  std::shuffle(gLookupOrder.begin(), gLookupOrder.end(), random);

  std::vector<int> registered;
  for (int id = 0; id < kClassIDCount; ++id)
    if (FindClassRecord(id) != nullptr) registered.push_back(id);
  for (int i = 0; i < 4096; ++i)
    gQueries.push_back({registered[random() % registered.size()], registered[random() % registered.size()]});
}

void TearDown() {
  for (Object* object : gObjects) DestroySingleObject(object);
  delete gPeerUnorderedMap;
  delete gPeerDenseMap;
  delete gFloorMap;
  delete gPeerChurnMap;
}

template <class Lookup>
void RunLookups(benchmark::State& state, Lookup lookup) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(gLookupOrder[i]));
    if (++i == gLookupOrder.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void ResolvePPtr(benchmark::State& state) {
  RunLookups(state, [](int32_t id) { return PPtr<Object>(id).Resolve(); });
}
void ResolveUnorderedMap(benchmark::State& state) {
  RunLookups(state, [](int32_t id) {
    auto it = gPeerUnorderedMap->find(id);
    return it == gPeerUnorderedMap->end() ? nullptr : it->second;
  });
}
void ResolveDenseHashMap(benchmark::State& state) {
  RunLookups(state, [](int32_t id) {
    auto it = gPeerDenseMap->find(id);
    return it == gPeerDenseMap->end() ? nullptr : it->second;
  });
}

void CreateOurs(benchmark::State& state) {
  for (auto _ : state) {
    Object* object = ProduceObject(kClassIDEditorExtension, 0, kMemBaseObject, CreationMode::Register);
    benchmark::DoNotOptimize(object);
    DestroySingleObject(object);
  }
  state.SetItemsProcessed(state.iterations());
}

void CreateRequiredMinimum(benchmark::State& state) {
  for (auto _ : state) {
    // The ID first, so that its bucket's line comes while the block is allocated (as the registry
    // does), then the labelled allocation's fastest way in and out, the one the class factories take.
    const int32_t id = gFloorCounter.Next();
    gFloorMap->PrefetchForInsertion(id);
    void* block = AllocateWithLabel(sizeof(EditorExtension), 16, kMemBaseObject, 0, __FILE__, __LINE__);
    ShardedInstanceIDMap::Shard& shard = gFloorMap->ShardOf(id);
    auto take = [](AllocatorLock& lock) { lock.Lock(); };
    void* retired = nullptr;
    ShardedInstanceIDMap::StepOn(shard, take, [&](InstanceIDMap& map) __attribute__((always_inline)) {
      return map.Insert(id, static_cast<Object*>(block), retired);
    });
    InstanceIDMap::FreeRetired(retired);
    benchmark::DoNotOptimize(block);
    ShardedInstanceIDMap::StepOn(shard, take, [&](InstanceIDMap& map) __attribute__((always_inline)) {
      return map.Erase(id, static_cast<Object*>(block));
    });
    FreeWithLabel(block, kMemBaseObject);
  }
  state.SetItemsProcessed(state.iterations());
}

// The floor without its labelled allocation: the ID and the two steps on its shard, for one block.
void MapStepsOfFloor(benchmark::State& state) {
  Object* const block = gObjects[0];
  for (auto _ : state) {
    const int32_t id = gFloorCounter.Next();
    ShardedInstanceIDMap::Shard& shard = gFloorMap->ShardOf(id);
    auto take = [](AllocatorLock& lock) { lock.Lock(); };
    void* retired = nullptr;
    ShardedInstanceIDMap::StepOn(shard, take, [&](InstanceIDMap& map) __attribute__((always_inline)) {
      return map.Insert(id, block, retired);
    });
    InstanceIDMap::FreeRetired(retired);
    benchmark::DoNotOptimize(retired);
    ShardedInstanceIDMap::StepOn(shard, take, [&](InstanceIDMap& map) __attribute__((always_inline)) {
      return map.Erase(id, block);
    });
  }
  state.SetItemsProcessed(state.iterations());
}

void MapStepsOfLibrary(benchmark::State& state) {
  Object* const block = gObjects[0];
  for (auto _ : state) {
    gPeerChurnID -= 2;
    const int32_t id = gPeerChurnID;
    gPeerChurnMap->insert({id, block});
    benchmark::DoNotOptimize(gPeerChurnMap);
    gPeerChurnMap->erase(id);
  }
  state.SetItemsProcessed(state.iterations());
}

void CreateLabelledAllocation(benchmark::State& state) {
  for (auto _ : state) {
    // The labelled allocation's fastest way in and out, the one the class factories take.
    void* block = AllocateWithLabel(sizeof(EditorExtension), 16, kMemBaseObject, 0, __FILE__, __LINE__);
    benchmark::DoNotOptimize(block);
    FreeWithLabel(block, kMemBaseObject);
  }
  state.SetItemsProcessed(state.iterations());
}

struct PlainObject {
  unsigned char bytes[sizeof(EditorExtension)];
};

// The engine replaces the global operator new with one through the memory manager under a label of
// its own, so a plain new here would measure our allocator again, on a slower way than the class
// factories take. The peer is new and delete as the standard library does them, straight over the
// system heap: its allocation with the null check, construction in place, destruction and the free.
void CreatePlain(benchmark::State& state) {
  for (auto _ : state) {
    void* block = __libc_malloc(sizeof(PlainObject));
    if (block == nullptr) std::abort();
    PlainObject* object = new (block) PlainObject();
    benchmark::DoNotOptimize(object);
    object->~PlainObject();
    __libc_free(object);
  }
  state.SetItemsProcessed(state.iterations());
}

template <class Test>
void RunDerivation(benchmark::State& state, Test test) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(test(gQueries[i]));
    if (++i == gQueries.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void DerivationMatrix(benchmark::State& state) {
  RunDerivation(state, [](const DerivationQuery& q) { return IsDerivedFrom(q.classID, q.baseID); });
}

void DerivationChainWalk(benchmark::State& state) {
  // The records are looked up once, as a caller holding them would; only the walk is measured.
  std::vector<std::pair<const ClassRecord*, const ClassRecord*>> records;
  for (const DerivationQuery& q : gQueries) records.push_back({FindClassRecord(q.classID), FindClassRecord(q.baseID)});
  size_t i = 0;
  for (auto _ : state) {
    bool derives = false;
    for (const ClassRecord* walk = records[i].first; walk != nullptr; walk = walk->base)
      if (walk == records[i].second) {
        derives = true;
        break;
      }
    benchmark::DoNotOptimize(derives);
    if (++i == records.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

struct LiveMemory {
  size_t allocated = 0;
  size_t bookKeeping = 0;
};

LiveMemory MeasureLiveMemory() {
  MemoryManager& manager = GetMemoryManager();
  LiveMemory total;
  auto add = [&](const BaseAllocator* allocator) {
    if (allocator == nullptr) return;
    total.allocated += allocator->GetAllocatedMemorySize();
    total.bookKeeping += allocator->GetBookKeepingMemorySize();
  };
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) add(manager.GetAllocatorAt(i));
  add(manager.GetFallbackAllocator());
  return total;
}

// The instance-ID map grows or sheds its tombstones in steps of a whole bucket array; that step is
// taken out of the objects' figure and shown as the map's share per live object instead.
void PrintMemoryPerGameObject() {
  constexpr int kCount = 10000;
  constexpr size_t kBucketBytes = sizeof(InstanceIDMap::Table::value_type);
  std::vector<GameObject*> made;
  made.reserve(kCount);  // before the first reading: the vector's own block is not the objects'
  const LiveMemory before = MeasureLiveMemory();
  const size_t bucketsBefore = GetInstanceIDMap().BucketCount();
  for (int i = 0; i < kCount; ++i) made.push_back(CreateGameObject("node"));
  const LiveMemory after = MeasureLiveMemory();
  const size_t bucketsAfter = GetInstanceIDMap().BucketCount();
  const double mapShare = double(bucketsAfter * kBucketBytes) / double(GetInstanceIDMap().Size());
  for (GameObject* gameObject : made) DestroyObjectImmediate(gameObject, false);
  const double allocated =
      (double(after.allocated - before.allocated) - double(bucketsAfter) * kBucketBytes + double(bucketsBefore) * kBucketBytes) /
      kCount;
  const double bookKeeping = double(after.bookKeeping - before.bookKeeping) / kCount;
  std::printf("  memory per live game object with a transform          %7.1f B allocated, %.1f B more in allocator "
              "bookkeeping (the two records alone: %zu B; the instance-ID map's buckets: %.1f B per live object)\n",
              allocated, bookKeeping, sizeof(GameObject) + sizeof(Transform), mapShare);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "resolve vs std::unordered_map", "resolve/pptr", "resolve/unordered_map");
  PrintRatioLine(reporter, "resolve vs bare dense_hash_map", "resolve/pptr", "resolve/dense_hash_map");
  for (int threads : {1, 8})
    PrintRatioLine(reporter, "create+destroy vs new+delete, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"),
               "create/produce_destroy", "create/new_delete", "", threads);
  for (int threads : {1, 8}) {
    const std::string suffix = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    PrintRatioLine(reporter, "  the registry's floor vs new+delete, " + suffix, "create/required_minimum",
                   "create/new_delete", "", threads);
    PrintRatioLine(reporter, "  create+destroy vs the registry's floor, " + suffix, "create/produce_destroy",
                   "create/required_minimum", "", threads);
    PrintRatioLine(reporter, "  the labelled allocation and free vs new+delete, " + suffix, "create/labelled_allocation",
                   "create/new_delete", "", threads);
  }
  PrintRatioLine(reporter, "  the floor's ID and map steps vs the same on the library's dense_hash_map", "create/map_steps",
                 "create/map_steps_dense_hash_map");
  PrintRatioLine(reporter, "IsDerivedFrom vs base-chain walk", "derived/matrix", "derived/chain_walk");
  for (int threads : {1, 8}) {
    const std::string suffix = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    RecordAim(reporter, "object create+destroy, " + suffix, threads == 1 ? "<= 3" : "<= 10", "create/produce_destroy",
              "create/new_delete", "new/delete", AimKind::kTime, "", threads);
    RecordAim(reporter, "  reference: the registry's floor, " + suffix, "(what the rule forces)",
              "create/required_minimum", "create/new_delete", "new/delete", AimKind::kTime, "", threads);
    RecordAim(reporter, "  create+destroy against that reference, " + suffix, "<= 1.2", "create/produce_destroy",
              "create/required_minimum", "the registry's floor", AimKind::kTime, "", threads);
    // The allocator's share of the floor: on several threads most of it, and none of it the registry's.
    RecordAim(reporter, "  of which the labelled allocation and free, " + suffix, "(the allocator's)",
              "create/labelled_allocation", "create/new_delete", "new/delete", AimKind::kTime, "", threads);
  }
  PrintMemoryPerGameObject();
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  SetUp();

  benchmark::RegisterBenchmark("resolve/pptr", ResolvePPtr);
  benchmark::RegisterBenchmark("resolve/unordered_map", ResolveUnorderedMap);
  benchmark::RegisterBenchmark("resolve/dense_hash_map", ResolveDenseHashMap);
  benchmark::RegisterBenchmark("create/produce_destroy", CreateOurs)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("create/new_delete", CreatePlain)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("create/required_minimum", CreateRequiredMinimum)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("create/labelled_allocation", CreateLabelledAllocation)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("create/map_steps", MapStepsOfFloor)->Threads(1)->UseRealTime();
  benchmark::RegisterBenchmark("create/map_steps_dense_hash_map", MapStepsOfLibrary)->Threads(1)->UseRealTime();
  benchmark::RegisterBenchmark("derived/matrix", DerivationMatrix);
  benchmark::RegisterBenchmark("derived/chain_walk", DerivationChainWalk);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  TearDown();
  return result;
}
