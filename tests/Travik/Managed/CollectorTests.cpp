// The collector glue: GC handles, weak links, finalizers on their own thread, and collections while many
// threads allocate.
#include <gc/gc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "gc/GCHandle.h"
#include "gc/GarbageCollector.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Object.h"
#include "vm/String.h"

using travik::gc::GarbageCollector;
using travik::gc::GCHandle;
using travik::vm::Object;

extern std::atomic<int> g_FinalizerRuns;
extern std::atomic<int> g_InheritedFinalizerRuns;
extern std::atomic<bool> g_FinalizerOffThread;
extern char g_FinalizerThreadName[16];

// The collector stops threads with signals, which the thread sanitizer holds back until the thread next
// enters an intercepted call; a thread busy inside the collector never does, and the stop never ends. Tests
// where a second registered thread runs during a collection cannot complete there.
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() \
  GTEST_SKIP() << "collections that stop other running threads cannot complete under the thread sanitizer"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

namespace {

class CollectorTest : public metadata_test::StartedRuntimeTest {};

// Made in a frame of its own, so no live register or stack slot of the caller keeps them.
__attribute__((noinline)) void MakeWeakTargets(TravikClass* klass, std::vector<uint32_t>* handles) {
  for (int i = 0; i < 200; ++i) handles->push_back(GCHandle::NewWeakRef(Object::New(klass), false));
}

__attribute__((noinline)) void MakeGarbageWithFinalizers(TravikClass* klass) {
  for (int i = 0; i < 2000; ++i) Object::New(klass);
}

// Only this test uses the pinned table: it sees the table as the process made it.
TEST_F(CollectorTest, PinnedHandlesFillWordsGrowAndReuseFreedSlots) {
  TravikObject* object = Object::New(Get("Travik.Tests", "Square"));
  std::vector<uint32_t> handles;
  for (int i = 0; i < 33; ++i) handles.push_back(GCHandle::New(object, true));
  EXPECT_EQ(4u, handles[0]);              // slot 0, type pinned + 1
  EXPECT_EQ((31u << 3) | 4u, handles[31]);
  EXPECT_EQ((32u << 3) | 4u, handles[32]);  // the 33rd grows the table to 64 slots
  GCHandle::Free(handles[5]);
  const uint32_t reused = GCHandle::New(object, true);
  EXPECT_EQ((5u << 3) | 4u, reused);       // the search starts over at word 0
  handles[5] = reused;
  for (uint32_t handle : handles) {
    EXPECT_EQ(object, GCHandle::GetTarget(handle));
    EXPECT_EQ(3, GCHandle::GetType(handle));
    GCHandle::Free(handle);
  }
}

TEST_F(CollectorTest, InvalidFreedAndRetargetedHandles) {
  TravikObject* object = Object::New(Get("Travik.Tests", "Square"));
  const uint32_t normal = GCHandle::New(object, false);
  EXPECT_EQ(3u, normal & 7);
  EXPECT_EQ(object, GCHandle::GetTarget(normal));
  for (uint32_t invalid : {0u, normal & ~7u, (normal & ~7u) | 5u, (normal & ~7u) | 7u, (100000u << 3) | 3u})
    EXPECT_EQ(nullptr, GCHandle::GetTarget(invalid)) << invalid;
  EXPECT_EQ(0u, GCHandle::NewOfType(object, 0, 4));
  TravikObject* other = Object::New(Get("Travik.Tests", "Square"));
  EXPECT_EQ(normal, GCHandle::NewOfType(other, normal, -1));
  EXPECT_EQ(other, GCHandle::GetTarget(normal));
  GCHandle::Free(normal);
  EXPECT_EQ(nullptr, GCHandle::GetTarget(normal));
  GCHandle::Free(normal);  // a second free does nothing

  const uint32_t weak = GCHandle::NewOfType(object, 0, 0);
  EXPECT_EQ(1u, weak & 7);
  EXPECT_EQ(object, GCHandle::GetTarget(weak));
  EXPECT_EQ(weak, GCHandle::NewOfType(nullptr, weak, -1));
  EXPECT_EQ(nullptr, GCHandle::GetTarget(weak));
  GCHandle::Free(weak);
  const uint32_t tracking = GCHandle::NewOfType(object, 0, 1);
  EXPECT_EQ(2u, tracking & 7);
  EXPECT_EQ(1, GCHandle::GetType(tracking));
  GCHandle::Free(tracking);
}

TEST_F(CollectorTest, WeakHandlesClearWhenTheObjectIsCollectedAndNormalOnesKeepIt) {
  TravikClass* node = Get("Travik.Tests", "Node");
  std::vector<uint32_t> weak;
  MakeWeakTargets(node, &weak);
  auto* kept = reinterpret_cast<Travik_Tests_Node_o*>(Object::New(node));
  kept->value = 4242;
  const uint32_t strong = GCHandle::New(kept, false);
  const uint32_t observer = GCHandle::NewWeakRef(kept, false);
  kept = nullptr;
  for (int i = 0; i < 3; ++i) GarbageCollector::Collect();
  int cleared = 0;
  for (uint32_t handle : weak) {
    if (GCHandle::GetTarget(handle) == nullptr) ++cleared;
    GCHandle::Free(handle);
  }
  // The collector is conservative: a stale word may keep one or two alive, never most of them.
  EXPECT_GT(cleared, 150);
  auto* alive = reinterpret_cast<Travik_Tests_Node_o*>(GCHandle::GetTarget(strong));
  ASSERT_NE(nullptr, alive);
  EXPECT_EQ(4242, alive->value);
  EXPECT_EQ(static_cast<TravikObject*>(alive), GCHandle::GetTarget(observer));
  GCHandle::Free(observer);
  GCHandle::Free(strong);
}

// The finalizer the collector holds for an object, asked by taking it off and putting it back.
GC_finalization_proc RegisteredFinalizer(TravikObject* object) {
  GC_finalization_proc registered = nullptr;
  void* data = nullptr;
  GC_register_finalizer_no_order(object, nullptr, nullptr, &registered, &data);
  if (registered != nullptr) GC_register_finalizer_no_order(object, registered, data, nullptr, nullptr);
  return registered;
}

// Object's own Finalize does nothing, so only a class whose Finalize slot holds an override, its own or
// inherited, costs the collector a registration per object; clones follow their class.
TEST_F(CollectorTest, OnlyObjectsOfClassesThatOverrideFinalizeRegisterAFinalizer) {
  const struct {
    const char* namespaceName;
    const char* name;
    bool registered;
  } cases[] = {
      {"System", "Object", false},
      {"System", "Int32", false},
      {"Travik.Tests", "Square", false},
      {"Travik.Tests", "Node", false},
      {"Travik.Tests", "Finalizable", true},
      {"Travik.Tests", "InheritsFinalizer", true},
  };
  for (const auto& c : cases) {
    TravikObject* object = Object::New(Get(c.namespaceName, c.name));
    EXPECT_EQ(c.registered, RegisteredFinalizer(object) != nullptr) << c.name;
    EXPECT_EQ(c.registered, RegisteredFinalizer(Object::Clone(object)) != nullptr) << c.name << " clone";
  }
}

TEST_F(CollectorTest, FinalizersRunOnTheFinalizerThread) {
  SKIP_UNDER_THREAD_SANITIZER();
  GarbageCollector::InitializeFinalizer();
  // A class that only inherits the override is finalized like the one that declares it.
  const struct {
    const char* name;
    const std::atomic<int>* runs;
  } cases[] = {{"Finalizable", &g_FinalizerRuns}, {"InheritsFinalizer", &g_InheritedFinalizerRuns}};
  for (const auto& c : cases) {
    const int before = c.runs->load();
    MakeGarbageWithFinalizers(Get("Travik.Tests", c.name));
    // Each collection is followed by a quiet wait: the finalizer thread runs its batch while nothing collects.
    for (int round = 0; round < 10 && c.runs->load() == before; ++round) {
      GarbageCollector::Collect();
      for (int i = 0; i < 200 && c.runs->load() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(c.runs->load(), before) << "no finalizer of " << c.name << " ran";
  }
  EXPECT_FALSE(g_FinalizerOffThread.load());
  EXPECT_STREQ("GC Finalizer", g_FinalizerThreadName);
  EXPECT_TRUE(!GarbageCollector::IsFinalizerThread());
}

// Labelled for the thread sanitizer run by its name: many registered threads build linked structures of
// typed objects, strings and arrays while others collect; every reachable object must come through intact.
TEST_F(CollectorTest, StressThreadsCollectionUnderLoadKeepsEveryReachableObject) {
  SKIP_UNDER_THREAD_SANITIZER();
  TravikClass* nodeClass = Get("Travik.Tests", "Node");
  TravikClass* int32 = Get("System", "Int32");
  const int kThreads = 8;
  const int kNodes = 3000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      int stackTop = 0;
      ASSERT_TRUE(GarbageCollector::RegisterThread(&stackTop));
      Travik_Tests_Node_o* head = nullptr;
      for (int i = 0; i < kNodes; ++i) {
        auto* node = reinterpret_cast<Travik_Tests_Node_o*>(Object::New(nodeClass));
        node->value = static_cast<int64_t>(t) * kNodes + i;
        const std::string label = std::to_string(t) + ":" + std::to_string(i);
        node->label = travik::vm::String::NewLen(label.data(), static_cast<uint32_t>(label.size()));
        node->items = travik::vm::Array::New(int32, i % 7);
        for (int k = 0; k < i % 7; ++k) static_cast<int32_t*>(TravikArrayElements(node->items))[k] = i + k;
        node->next = head;
        head = node;
        // Garbage between the kept objects, and collections from several threads.
        Object::New(nodeClass);
        travik::vm::String::New("garbage");
        if (i % 500 == 0 && t % 2 == 0) GarbageCollector::Collect();
      }
      GarbageCollector::Collect();
      int i = kNodes - 1;
      for (Travik_Tests_Node_o* node = head; node != nullptr; node = node->next, --i) {
        const std::string label = std::to_string(t) + ":" + std::to_string(i);
        bool good = node->klass == nodeClass && node->value == static_cast<int64_t>(t) * kNodes + i &&
                    node->label != nullptr && metadata_test::Chars(node->label) == std::u16string(label.begin(), label.end()) &&
                    node->items != nullptr && node->items->length == static_cast<uint32_t>(i % 7);
        for (int k = 0; good && k < i % 7; ++k) good = static_cast<int32_t*>(TravikArrayElements(node->items))[k] == i + k;
        if (!good) failures.fetch_add(1);
      }
      if (i != -1) failures.fetch_add(1);
      GarbageCollector::UnregisterThread();
    });
  }
  GarbageCollector::Blocking([&] {
    for (std::thread& thread : threads) thread.join();
  });
  EXPECT_EQ(0, failures.load());
}

TEST_F(CollectorTest, StoppedWorldRestarts) {
  GarbageCollector::StopWorld();
  GarbageCollector::StartWorld();
  GarbageCollector::Disable();
  GarbageCollector::Enable();
  EXPECT_EQ(0, GarbageCollector::GetMaxGeneration());
  EXPECT_GT(GarbageCollector::GetHeapSize(), 0u);
}

}  // namespace
