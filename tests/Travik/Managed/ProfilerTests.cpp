// Observers of allocations and collector activity: which allocation paths report, which observers a
// notification reaches, and that nothing reports while no observer asks for allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "gc/GarbageCollector.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/Profiler.h"
#include "vm/String.h"

using travik::vm::Array;
using travik::vm::Class;
using travik::vm::Object;
using travik::vm::Profiler;
using travik::vm::ProfilerObserver;

namespace {

// Collector events may come while the world is stopped, when another thread may hold the C heap's lock:
// they are recorded without allocating.
template <typename T>
struct Recorded {
  T values[64];
  size_t count = 0;
  void push_back(T value) {
    if (count < 64) values[count++] = value;
  }
  void clear() { count = 0; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  bool operator==(const std::vector<T>& other) const {
    return std::vector<T>(values, values + count) == other;
  }
};

struct Seen {
  std::vector<std::pair<TravikObject*, TravikClass*>> allocations;
  Recorded<int> events;
  Recorded<int> eventThirdArguments;
  Recorded<size_t> heapSizes;
};

void OnAllocation(void* user, TravikObject* object, TravikClass* klass) {
  static_cast<Seen*>(user)->allocations.emplace_back(object, klass);
}
void OnEvent(void* user, int code, int third) {
  static_cast<Seen*>(user)->events.push_back(code);
  static_cast<Seen*>(user)->eventThirdArguments.push_back(third);
}
void OnResize(void* user, size_t size) { static_cast<Seen*>(user)->heapSizes.push_back(size); }

// Installed for one test's scope.
struct Installed {
  explicit Installed(ProfilerObserver* observer) : observer(observer) { Profiler::Install(observer); }
  ~Installed() { Profiler::Remove(observer); }
  ProfilerObserver* observer;
};

class ProfilerTest : public metadata_test::StartedRuntimeTest {};

TEST_F(ProfilerTest, EveryAllocationPathReportsItsObjectAndClass) {
  TravikClass* node = Get("Travik.Tests", "Node");
  TravikClass* square = Get("Travik.Tests", "Square");
  TravikClass* int32 = Get("System", "Int32");
  Class::Init(node);
  Class::Init(square);
  Seen seen;
  ProfilerObserver observer{&seen, Profiler::kAllocationEvents, &OnAllocation, &OnEvent, &OnResize};
  Installed installed(&observer);
  ASSERT_TRUE(Profiler::WantsAllocations());

  TravikObject* typed = Object::New(node);
  TravikObject* plain = Object::New(square);
  TravikObject* copy = Object::Clone(plain);
  TravikArray* vector = Array::New(int32, 3);
  const int32_t lengths[] = {2, 2};
  TravikArray* matrix = Array::NewMultiDimensional(Class::GetArrayClass(int32, 2), lengths, nullptr);
  TravikString* text = travik::vm::String::New("observed");
  TravikString* sized = travik::vm::String::NewSize(4);
  const int32_t value = 7;
  TravikObject* boxed = Object::Box(int32, &value);

  const std::vector<std::pair<TravikObject*, TravikClass*>> expected = {
      {typed, node},
      {plain, square},
      {copy, square},
      {vector, Class::GetArrayClass(int32, 1)},
      {matrix, Class::GetArrayClass(int32, 2)},
      {text, text->klass},
      {sized, sized->klass},
      {boxed, int32}};
  EXPECT_EQ(expected, seen.allocations);
  // Collector events are not asked for.
  travik::gc::GarbageCollector::Collect();
  EXPECT_TRUE(seen.events.empty());
}

TEST_F(ProfilerTest, WithoutAnAllocationObserverNothingReports) {
  Seen seen;
  // Listed, with an allocation callback, but without the allocation bit in its mask.
  ProfilerObserver observer{&seen, Profiler::kCollectorEvents, &OnAllocation, &OnEvent, &OnResize};
  Installed installed(&observer);
  EXPECT_FALSE(Profiler::WantsAllocations());
  Object::New(Get("Travik.Tests", "Square"));
  Array::New(Get("System", "Int32"), 2);
  travik::vm::String::New("quiet");
  EXPECT_TRUE(seen.allocations.empty());
  {
    Seen other;
    ProfilerObserver wanting{&other, Profiler::kAllocationEvents, &OnAllocation, nullptr, nullptr};
    Installed second(&wanting);
    EXPECT_TRUE(Profiler::WantsAllocations());
  }
  EXPECT_FALSE(Profiler::WantsAllocations());
}

TEST_F(ProfilerTest, CollectorNotificationsReachObserversWithTheirCallbacks) {
  Seen full, noResize, allocationsOnly;
  ProfilerObserver a{&full, Profiler::kCollectorEvents, nullptr, &OnEvent, &OnResize};
  ProfilerObserver b{&noResize, Profiler::kCollectorEvents | Profiler::kAllocationEvents, nullptr, &OnEvent, nullptr};
  ProfilerObserver c{&allocationsOnly, Profiler::kAllocationEvents, nullptr, &OnEvent, &OnResize};
  Installed first(&a), second(&b), third(&c);

  Profiler::NotifyHeapResize(1 << 20);
  Profiler::NotifyCollectorEvent(5);
  EXPECT_TRUE(full.heapSizes == std::vector<size_t>{1 << 20});
  EXPECT_TRUE(full.events == std::vector<int>{5});
  EXPECT_TRUE(full.eventThirdArguments == std::vector<int>{0});
  EXPECT_TRUE(noResize.heapSizes.empty());
  EXPECT_TRUE(noResize.events == std::vector<int>{5});
  EXPECT_TRUE(allocationsOnly.events.empty());
  EXPECT_TRUE(allocationsOnly.heapSizes.empty());

  // The collector's own callbacks forward to the same notifications: a collection has a start and an end.
  // Under the thread sanitizer a collection may never end: it stops the runtime's other registered threads
  // (its finalizer thread) with signals, which the sanitizer holds back; the collector's tests skip it there.
#if !defined(__SANITIZE_THREAD__)
  full.events.clear();
  travik::gc::GarbageCollector::Collect();
  EXPECT_GE(full.events.size(), 2u);
#endif
}

// Observers come and go while another thread is notified: one installed throughout sees every event.
TEST_F(ProfilerTest, InstallingAndRemovingDoNotDisturbANotificationInProgress) {
  std::atomic<int> steady{0}, passing{0};
  auto count = [](void* user, int, int) { static_cast<std::atomic<int>*>(user)->fetch_add(1); };
  ProfilerObserver always{&steady, Profiler::kCollectorEvents, nullptr, count, nullptr};
  ProfilerObserver sometimes{&passing, Profiler::kCollectorEvents, nullptr, count, nullptr};
  Installed installed(&always);
  const int kEvents = 20000;
  std::atomic<bool> done{false};
  // No collector memory is touched on this thread, so it needs no registration with the collector.
  std::thread notifier([&] {
    for (int i = 0; i < kEvents; ++i) Profiler::NotifyCollectorEvent(1);
    done = true;
  });
  while (!done) {
    Profiler::Install(&sometimes);
    Profiler::Remove(&sometimes);
  }
  notifier.join();
  EXPECT_EQ(kEvents, steady.load());
  EXPECT_LE(passing.load(), kEvents);
}

}  // namespace
