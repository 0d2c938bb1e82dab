// Destroying a 10,000-object hierarchy (2,500 game objects, each with a Transform and two components,
// in a tree three wide) against the plain peer: a loop that deletes 10,000 heap objects of the same
// sizes with a virtual destructor. Two measures of ours, in the same run, with one "BatchDeleteObjects"
// thread living through the whole run, as it lives through the engine's:
// - main thread: the DestroyObjectImmediate call alone; the memory is freed meanwhile on the thread;
// - total: the call plus waiting until the deletion thread has freed everything. A marker object
//   committed in a batch of its own after the hierarchy tells the waiting thread: the thread frees
//   batches in order, so when it runs the marker's destructor every earlier batch is freed. The marker
//   is made with the hierarchy, untimed: made after the destruction, its entry in the instance-ID map
//   would rebuild the map for the erasures (the shrink they leave to the next insertion) and free the
//   old bucket array, the first creation's cost, not the destruction's.
// Beside them, two parts of the total measured alone: the hand-off, one marker committed and waited for
// (waking the sleeping thread and hearing back from it); and the deletion thread's share, the freeing of
// a hierarchy unlinked while the thread was held.
// And a floor under the total: the part of what the rules force that needs the thread, the ring and
// the map, in its fastest form: objects of the same sizes taken out of an ID map and handed through a
// ring to a sleeping thread that frees them (see above its benchmark).
// Building the hierarchy is outside the timed region. The program prints ours as ratios of the peer.
#include <benchmark/benchmark.h>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kGameObjects = 2500;
constexpr int kObjects = kGameObjects * 4;

template <int ClassID>
class BenchComponent : public Component {
 public:
  using Component::Component;
  int GetClassID() const override { return ClassID; }
};

void AttachComponent(GameObject& gameObject, Component* component) {
  component->AllocateInstanceID();
  gameObject.AddComponentInternal(component);
}

template <int ClassID>
void AttachBenchComponent(GameObject& gameObject) {
  void* memory = AllocateWithLabel(sizeof(BenchComponent<ClassID>), 16, kMemBaseObject, 0, "", __LINE__);
  AttachComponent(gameObject, new (memory) BenchComponent<ClassID>(kMemBaseObject, CreationMode::Register));
}

GameObject* BuildHierarchy() {
  std::vector<GameObject*> made;
  made.reserve(kGameObjects);
  for (int i = 0; i < kGameObjects; ++i) {
    GameObject* g = CreateGameObjectWithComponents("node", "Transform", nullptr);
    AttachBenchComponent<kClassIDMeshFilter>(*g);
    AttachBenchComponent<kClassIDBoxCollider>(*g);
    if (i > 0) g->GetTransform()->SetParent(made[static_cast<size_t>((i - 1) / 3)]->GetTransform(), false);
    made.push_back(g);
  }
  return made[0];
}

// Its destructor runs on the deletion thread once every batch committed before its own is freed.
std::atomic<bool> gMarkerFreed{false};

class DrainMarker : public BenchComponent<kClassIDMeshFilter> {
 public:
  using BenchComponent::BenchComponent;
  ~DrainMarker() override { gMarkerFreed.store(true, std::memory_order_release); }
};

// Made before the destruction it is to follow (see the top of the file).
DrainMarker* MakeDrainMarker() {
  void* memory = AllocateWithLabel(sizeof(DrainMarker), 16, kMemBaseObject, 0, "", __LINE__);
  auto* marker = new (memory) DrainMarker(kMemBaseObject, CreationMode::Register);
  marker->AllocateInstanceID();
  return marker;
}

// Hands the thread the marker and waits until it is freed: spinning first, then giving the processor
// away between looks, so that on a busy machine the wait does not keep the deletion thread off it.
void WaitUntilDeletionThreadIsDone(DrainMarker* marker) {
  gMarkerFreed.store(false, std::memory_order_relaxed);
  BatchDelete batch = CreateBatchDelete(1);
  AddToBatchDelete(batch, marker);
  CommitBatchDelete(batch);
  for (int spins = 0; !gMarkerFreed.load(std::memory_order_acquire); ++spins) {
    if (spins < 10000) {
      SpinWaitHint();
    } else {
      Thread::Sleep(0.0);  // a yield
    }
  }
}

void WaitUntilDeletionThreadIsDone() { WaitUntilDeletionThreadIsDone(MakeDrainMarker()); }

void DestroyMainThread(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    state.PauseTiming();
    // Let the thread finish before the next build so that it does not compete with it.
    WaitUntilDeletionThreadIsDone();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void DestroyTotal(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    DrainMarker* marker = MakeDrainMarker();
    state.ResumeTiming();
    DestroyObjectImmediate(root, false);
    WaitUntilDeletionThreadIsDone(marker);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// Its destructor holds the deletion thread until the gate opens, so that batches committed behind it
// wait in the stream. It yields rather than sleeps: the opening should cost no timer's delay.
std::atomic<bool> gGateOpen{false};

class Gate : public BenchComponent<kClassIDMeshFilter> {
 public:
  using BenchComponent::BenchComponent;
  ~Gate() override {
    while (!gGateOpen.load(std::memory_order_acquire)) Thread::Sleep(0.0);  // a yield
  }
};

void CommitGate() {
  void* memory = AllocateWithLabel(sizeof(Gate), 16, kMemBaseObject, 0, "", __LINE__);
  auto* gate = new (memory) Gate(kMemBaseObject, CreationMode::Register);
  gate->AllocateInstanceID();
  // Without the thread the gate is freed where it is committed, and must not hold that thread.
  gGateOpen.store(!IsBatchDeleteThreadRunning(), std::memory_order_relaxed);
  BatchDelete batch = CreateBatchDelete(1);
  AddToBatchDelete(batch, gate);
  CommitBatchDelete(batch);
}

// The deletion thread's share of the total alone: the hierarchy is unlinked (untimed) while the thread
// is held, then the thread, woken, frees it all (each object's destructor and labelled free, which the
// rules leave to it) and is heard back from.
void DeletionThreadShare(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* root = BuildHierarchy();
    DrainMarker* marker = MakeDrainMarker();
    CommitGate();
    DestroyObjectImmediate(root, false);
    // As after a destruction's last commit: the thread has had the batches for a while.
    Thread::Sleep(0.001);
    state.ResumeTiming();
    gGateOpen.store(true, std::memory_order_release);
    WaitUntilDeletionThreadIsDone(marker);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// What the total's wait costs with nothing else to free: the thread, asleep as it is between
// destructions, is woken by one commit, frees the marker and is heard back from.
void HandOffOnly(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // As after a hierarchy's build: the thread has long gone to sleep.
    DrainMarker* marker = MakeDrainMarker();
    Thread::Sleep(0.001);
    state.ResumeTiming();
    WaitUntilDeletionThreadIsDone(marker);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// The peer: objects of the same sizes, deleted one by one.
struct PeerBase {
  virtual ~PeerBase() = default;
};
template <size_t Size>
struct PeerObject : PeerBase {
  unsigned char payload[Size - sizeof(void*)] = {};
};

void DeletePeer(benchmark::State& state) {
  std::vector<PeerBase*> objects;
  objects.reserve(kObjects);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kGameObjects; ++i) {
      objects.push_back(new PeerObject<sizeof(GameObject)>());
      objects.push_back(new PeerObject<sizeof(Transform)>());
      objects.push_back(new PeerObject<sizeof(BenchComponent<kClassIDMeshFilter>)>());
      objects.push_back(new PeerObject<sizeof(BenchComponent<kClassIDBoxCollider>)>());
    }
    state.ResumeTiming();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) delete *it;
    benchmark::ClobberMemory();
    objects.clear();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

// A floor under the total: what the rules force on it through the thread, the ring and the map, in its
// fastest form. It shares nothing with the engine but the memory manager, and answers: how long until
// 10,000 objects of the same sizes, made on the main thread, are out of their ID map and freed by a
// second thread that was asleep.
//
// What it does, each in the fastest form the rules allow:
// - the walk in the destroy order (depth first in child order, each game object's components in list
//   order, then the game object): a list already in that order, read once; any walk of a hierarchy names
//   each object at least once;
// - leaving the instance-ID map under the registry lock, seen by every other thread once the call
//   returns: one lock per batch of 256 (uncontended, as in the benchmark) and one erase per object from
//   an open-addressing table of (ID, object) pairs at most half full, hashed by one multiplication, its
//   buckets fetched a few objects ahead; the ID is read from the object, as the engine's erase must;
// - the hand-off: the objects' pointers written in batches of at most 256 (a 32-bit count, padding to 8,
//   the pointers) into a single-producer single-consumer ring, each batch published with one store of
//   the written total (sequentially consistent, for the sleep handshake), and the thread woken through
//   a futex only when it sleeps;
// - the thread: asleep between destructions (it spins a while before it sleeps, as the stream's reader
//   does, then waits on the futex); it runs each virtual destructor and frees the blocks, then
//   publishes what it has read;
// - the free: labelled, through the engine's memory manager, under the objects' own label (BaseObject:
//   the engine's default heap with its statistics, which the memory overview prints), each batch's
//   blocks in one call after its destructors, the heap's fastest way on a thread that did not allocate
//   them. Not the peer's global operator new: the engine routes it under the label NewDelete to the
//   system heap behind an address set, whose free measures no faster, and at times slower, than the
//   objects' label, so a reference on it could be slower than what the rules force.
// - the wait: the main thread spins on the thread's published read total, then yields between looks,
//   as the total's wait does.
// Left out, so that this stays a floor rather than the whole of what is forced: the first pass over the
// hierarchy (each game object deactivated and marked as being destroyed, its components told), which
// the rules force before the first batch but which needs no thread, ring or map; and a marker to wait
// for, the read total telling the same. The total against it is shown, with no aim of its own.
namespace reference {

struct Destroyable {
  virtual ~Destroyable() = default;
  int32_t id = 0;
};
template <size_t Size>
struct SizedObject : Destroyable {
  unsigned char payload[Size - sizeof(Destroyable)] = {};
};
template <size_t Size>
Destroyable* Make() {
  return new (AllocateWithLabel(Size, 16, kMemBaseObject, 0, "", __LINE__)) SizedObject<Size>();
}
// Every destructor of the batch, then every block under one take of the label heap's locks: on a thread
// other than the one that allocated, the heap frees a batch in fewer steps than block by block.
void FreeBatch(Destroyable* const* objects, uint32_t count, void** blocks) {
  for (uint32_t i = 0; i < count; ++i) {
    objects[i]->~Destroyable();
    blocks[i] = objects[i];
  }
  GetMemoryManager().DeallocateBatch(blocks, count, kMemBaseObject);
}

// Open addressing with linear probing; an erased bucket keeps its place in the probe chains.
class IDMap {
 public:
  static constexpr int32_t kEmpty = 0;
  static constexpr int32_t kErased = 1;
  explicit IDMap(size_t bucketCount) : m_Buckets(bucketCount), m_Mask(bucketCount - 1) {}
  void Clear() { std::fill(m_Buckets.begin(), m_Buckets.end(), Bucket{}); }
  void Insert(int32_t id, Destroyable* object) {
    for (size_t i = Home(id);; i = (i + 1) & m_Mask) {
      if (m_Buckets[i].id == kEmpty) {
        m_Buckets[i] = {id, object};
        return;
      }
    }
  }
  void Erase(int32_t id) {
    for (size_t i = Home(id); m_Buckets[i].id != kEmpty; i = (i + 1) & m_Mask) {
      if (m_Buckets[i].id == id) {
        m_Buckets[i] = {kErased, nullptr};
        return;
      }
    }
  }
  void PrefetchHome(int32_t id) const { __builtin_prefetch(&m_Buckets[Home(id)], 1); }

 private:
  struct Bucket {
    int32_t id = kEmpty;
    Destroyable* object = nullptr;
  };
  size_t Home(int32_t id) const { return (uint32_t(id) * 0x9E3779B1u) & m_Mask; }
  std::vector<Bucket> m_Buckets;
  size_t m_Mask;
};

constexpr int kBatch = 256;
struct alignas(64) Batch {
  uint32_t count;
  uint32_t padding;
  Destroyable* objects[kBatch];
};
// About the stream's megabyte.
constexpr uint32_t kRingBatches = 512;

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, nullptr, nullptr, 0);
}

class Deleter {
 public:
  Deleter() : m_Ring(new Batch[kRingBatches]), m_Thread([this] { Run(); }) {}
  ~Deleter() {
    m_Quit.store(true, std::memory_order_seq_cst);
    Wake();
    m_Thread.join();
    delete[] m_Ring;
  }

  // The next batch's record. A destruction's 40 batches are all read before the next one starts, so
  // the ring of 512 never fills and the writer never waits.
  Batch& NextBatch() { return m_Ring[m_Written % kRingBatches]; }
  void Publish() {
    m_Produced.store(++m_Written, std::memory_order_seq_cst);
    Wake();
  }
  void WaitUntilAllRead() {
    for (int spins = 0; m_Consumed.load(std::memory_order_acquire) != m_Written; ++spins) {
      if (spins < 10000)
        SpinWaitHint();
      else
        sched_yield();
    }
  }

 private:
  void Wake() {
    // seq_cst on both sides: either the sleeper sees the new total or the publisher sees the flag.
    if (m_Sleeping.load(std::memory_order_seq_cst) == 0) return;
    if (m_Sleeping.exchange(0, std::memory_order_seq_cst) == 1) Futex(&m_Sleeping, FUTEX_WAKE_PRIVATE, 1);
  }
  void Run() {
    uint32_t read = 0;
    for (;;) {
      uint32_t produced = m_Produced.load(std::memory_order_acquire);
      for (int spins = 0; produced == read && spins < 10000; ++spins) {
        SpinWaitHint();
        produced = m_Produced.load(std::memory_order_acquire);
      }
      if (produced == read) {
        m_Sleeping.store(1, std::memory_order_seq_cst);
        if (m_Produced.load(std::memory_order_seq_cst) == read && !m_Quit.load(std::memory_order_seq_cst))
          while (m_Sleeping.load(std::memory_order_acquire) == 1) Futex(&m_Sleeping, FUTEX_WAIT_PRIVATE, 1);
        m_Sleeping.store(0, std::memory_order_relaxed);
        if (m_Quit.load(std::memory_order_relaxed)) return;
        continue;
      }
      for (; read != produced; ++read) {
        const Batch& batch = m_Ring[read % kRingBatches];
        FreeBatch(batch.objects, batch.count, m_Blocks);
        m_Consumed.store(read + 1, std::memory_order_release);
      }
    }
  }

  Batch* m_Ring;
  void* m_Blocks[kBatch];  // the thread's
  uint32_t m_Written = 0;
  alignas(64) std::atomic<uint32_t> m_Produced{0};
  alignas(64) std::atomic<uint32_t> m_Consumed{0};
  alignas(64) std::atomic<uint32_t> m_Sleeping{0};
  std::atomic<bool> m_Quit{false};
  std::thread m_Thread;
};

}  // namespace reference

void ForcedOnTheTotal(benchmark::State& state) {
  using namespace reference;  // NOLINT
  Deleter deleter;
  std::mutex registryLock;
  IDMap map(32768);
  std::vector<Destroyable*> made(kObjects);
  std::vector<Destroyable*> order;
  order.reserve(kObjects);
  // Game object g's components and then itself, after its children's (g * 3 + 1 to g * 3 + 3).
  std::function<void(int)> collect = [&](int g) {
    for (int c = g * 3 + 1; c <= g * 3 + 3 && c < kGameObjects; ++c) collect(c);
    for (int k = 1; k < 4; ++k) order.push_back(made[size_t(g) * 4 + size_t(k)]);
    order.push_back(made[size_t(g) * 4]);
  };
  int32_t nextID = -12;
  for (auto _ : state) {
    state.PauseTiming();
    map.Clear();
    for (int i = 0; i < kGameObjects; ++i) {
      made[size_t(i) * 4] = Make<sizeof(GameObject)>();
      made[size_t(i) * 4 + 1] = Make<sizeof(Transform)>();
      made[size_t(i) * 4 + 2] = Make<sizeof(BenchComponent<kClassIDMeshFilter>)>();
      made[size_t(i) * 4 + 3] = Make<sizeof(BenchComponent<kClassIDBoxCollider>)>();
      for (int k = 0; k < 4; ++k) {
        Destroyable* object = made[size_t(i) * 4 + size_t(k)];
        object->id = nextID;
        nextID -= 2;
        map.Insert(object->id, object);
      }
    }
    order.clear();
    collect(0);
    // As after a hierarchy's build: the thread has long gone to sleep.
    Thread::Sleep(0.001);
    state.ResumeTiming();
    constexpr size_t kPrefetchAhead = 8;
    for (size_t start = 0; start < order.size(); start += kBatch) {
      const size_t count = std::min(order.size() - start, size_t(kBatch));
      Batch& batch = deleter.NextBatch();
      batch.count = uint32_t(count);
      {
        std::lock_guard<std::mutex> lock(registryLock);
        for (size_t i = 0; i < count; ++i) {
          if (i + kPrefetchAhead < count) map.PrefetchHome(order[start + i + kPrefetchAhead]->id);
          Destroyable* object = order[start + i];
          map.Erase(object->id);
          batch.objects[i] = object;
        }
      }
      deleter.Publish();
    }
    deleter.WaitUntilAllRead();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per destroyed object, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "main thread vs delete loop", "destroy/main_thread", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "total with the deletion thread vs delete loop", "destroy/total", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "(of the total: the hand-off alone vs delete loop)", "destroy/hand_off_only",
             "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "(of the total: the deletion thread's share alone vs delete loop)",
                 "destroy/deletion_thread_share", "destroy/delete_loop_peer");
  PrintRatioLine(reporter, "total vs the deletion thread's share alone", "destroy/total", "destroy/deletion_thread_share");
  PrintRatioSpreadLine(reporter, "total vs the floor of the thread, ring and map", "destroy/total",
                       "destroy/forced_on_the_total");
  PrintRatioSpreadLine(reporter, "the floor of the thread, ring and map vs delete loop", "destroy/forced_on_the_total",
                       "destroy/delete_loop_peer");
  RecordAim(reporter, "destroying 10k objects, total with the deletion thread", "<= 4", "destroy/total",
            "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  of it, the main thread's share", "-", "destroy/main_thread", "destroy/delete_loop_peer",
            "a delete loop");
  // The total cannot go below waking the sleeping deletion thread and hearing back from it, nor below
  // the thread's own share: the destructors and labelled frees the rules leave to it.
  RecordAim(reporter, "  reference: the hand-off to the sleeping deletion thread", "(what the total includes)",
            "destroy/hand_off_only", "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  reference: the deletion thread's share alone", "(what the total includes)",
            "destroy/deletion_thread_share", "destroy/delete_loop_peer", "a delete loop");
  // What the thread, the ring and the map the rules add cost at the least (see the floor above its
  // benchmark): the part of the total that no change to the first pass can take away.
  RecordAim(reporter, "  reference: the thread, ring and map alone (a floor)", "(what the total includes)",
            "destroy/forced_on_the_total", "destroy/delete_loop_peer", "a delete loop");
  RecordAim(reporter, "  total against that floor", "-", "destroy/total", "destroy/forced_on_the_total",
            "the floor of the thread, ring and map");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  InitializeBatchDelete();

  benchmark::RegisterBenchmark("destroy/main_thread", DestroyMainThread)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/total", DestroyTotal)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/hand_off_only", HandOffOnly)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/deletion_thread_share", DeletionThreadShare)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/delete_loop_peer", DeletePeer)->UseRealTime()->Iterations(40);
  benchmark::RegisterBenchmark("destroy/forced_on_the_total", ForcedOnTheTotal)->UseRealTime()->Iterations(40);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  ShutdownBatchDelete();
  return result;
}
