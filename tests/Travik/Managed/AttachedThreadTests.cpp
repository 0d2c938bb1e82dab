// Attaching native threads: one managed object per thread, thread-static blocks for every attached
// thread, abort and interruption requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <chrono>
#include <latch>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "gc/GarbageCollector.h"
#include "os/Thread.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"
#include "vm/Thread.h"

using metadata_test::Describe;
using travik::vm::Thread;

namespace {

class AttachedThreadTest : public metadata_test::StartedRuntimeTest {
 protected:
  static bool IsAttached(TravikThread* thread) {
    for (int32_t i = 0; i < Thread::GetAttachedCount(); ++i)
      if (Thread::GetAttached(i) == thread) return true;
    return false;
  }
};

TEST_F(AttachedThreadTest, AttachGivesOneObjectPerThreadUntilDetached) {
  std::thread worker([] {
    EXPECT_EQ(nullptr, travik_thread_current());
    TravikThread* thread = travik_thread_attach(travik_domain_get());
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(thread, travik_thread_attach(travik_domain_get()));
    EXPECT_EQ(thread, travik_thread_current());
    EXPECT_NE(travik_thread_current(), nullptr);
    EXPECT_EQ(travik::vm::g_CoreClasses.threadClass, thread->klass);
    EXPECT_EQ(0, Thread::GetState(thread));
    EXPECT_EQ(2, thread->apartmentState);
    EXPECT_TRUE(IsAttached(thread));
    travik_thread_detach(thread);
    EXPECT_EQ(nullptr, travik_thread_current());
    EXPECT_FALSE(IsAttached(thread));
  });
  worker.join();
}

// A native thread that ends attached is detached by the exit hook: it leaves the list of threads.
TEST_F(AttachedThreadTest, AThreadEndingAttachedLeavesTheList) {
  TravikThread* ended = nullptr;
  std::thread worker([&] { ended = travik_thread_attach(travik_domain_get()); });
  worker.join();
  ASSERT_NE(nullptr, ended);
  EXPECT_FALSE(IsAttached(ended));
  EXPECT_EQ(nullptr, ended->threadStaticData);
}

// An abort reaches a running thread at its next interruptible wait, as a ThreadAbortException raised on
// that thread itself and kept as its abort exception.
TEST_F(AttachedThreadTest, AnAbortIsRaisedInTheTargetsNextInterruptibleWait) {
  std::atomic<TravikThread*> target{nullptr};
  std::atomic<bool> requested{false};
  std::string raised;
  TravikException* kept = nullptr;
  std::thread worker([&] {
    TravikThread* self = travik_thread_attach(travik_domain_get());
    target = self;
    while (!requested) std::this_thread::yield();
    try {
      for (int i = 0; i < 1000; ++i) travik::os::Thread::Sleep(10, true);
    } catch (const TravikExceptionWrapper& wrapper) {
      raised = Describe(wrapper).name;
      kept = wrapper.exception;
    }
    EXPECT_EQ(kept, self->abortException);
    EXPECT_EQ(0, Thread::GetState(self) & Thread::kAbortRequested);
    travik_thread_detach(self);
  });
  while (target.load() == nullptr) std::this_thread::yield();
  Thread::RequestAbort(target);
  EXPECT_NE(0, Thread::GetState(target) & Thread::kAbortRequested);
  requested = true;
  worker.join();
  EXPECT_EQ("ThreadAbortException", raised);
}

TEST_F(AttachedThreadTest, ABlockRegisteredLaterReachesEveryAttachedThread) {
  std::latch attached(3), registered(1), checked(3);
  std::atomic<int32_t> slot{-1};
  std::atomic<int> zeroedBlocks{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&] {
      TravikThread* thread = travik_thread_attach(travik_domain_get());
      attached.count_down();
      registered.wait();
      const uint8_t* block = static_cast<const uint8_t*>(Thread::GetThreadStaticData(slot.load()));
      if (block != nullptr && std::all_of(block, block + 24, [](uint8_t b) { return b == 0; })) ++zeroedBlocks;
      checked.count_down();
      checked.wait();
      travik_thread_detach(thread);
    });
  }
  attached.wait();
  slot = Thread::RegisterThreadStaticBlock(24);
  registered.count_down();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(3, zeroedBlocks.load());
  // A thread attached afterwards gets its block when it is set up.
  std::thread late([&] {
    TravikThread* thread = travik_thread_attach(travik_domain_get());
    EXPECT_NE(nullptr, Thread::GetThreadStaticData(slot.load()));
    EXPECT_NE(Thread::GetThreadStaticData(slot.load()), nullptr);
    travik_thread_detach(thread);
  });
  late.join();
}

TEST_F(AttachedThreadTest, AbortsOfThreadsNeverStartedAndResetsWithoutAbort) {
  auto* unstarted = reinterpret_cast<TravikThread*>(travik::vm::Object::New(travik::vm::g_CoreClasses.threadClass));
  Thread::CreateSynchronizationLock(unstarted);
  Thread::RequestAbort(unstarted);
  EXPECT_EQ(Thread::kAborted, Thread::GetState(unstarted));
  // Already stopping or aborting: nothing changes.
  Thread::SetState(unstarted, Thread::kAbortRequested);
  Thread::RequestAbort(unstarted);
  EXPECT_EQ(Thread::kAborted | Thread::kAbortRequested, Thread::GetState(unstarted));
  try {
    Thread::ResetAbort(unstarted);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& wrapper) {
    EXPECT_EQ("ThreadStateException", Describe(wrapper).name);
    EXPECT_EQ("Unable to reset abort because no abort was requested.", Describe(wrapper).message);
  }
  EXPECT_EQ(Thread::kAborted, Thread::GetState(unstarted));
}

// An interruption requested while the thread runs waits for its next wait-sleep-join state.
TEST_F(AttachedThreadTest, AnInterruptionIsRaisedOnlyOnceTheThreadWaits) {
  std::thread worker([] {
    TravikThread* thread = travik_thread_attach(travik_domain_get());
    thread->interruptionRequested = 1;
    EXPECT_NO_THROW(Thread::CheckInterruption());
    Thread::SetState(thread, Thread::kWaitSleepJoin);
    try {
      Thread::CheckInterruption();
      ADD_FAILURE() << "no exception";
    } catch (const TravikExceptionWrapper& wrapper) {
      EXPECT_EQ("ThreadInterruptedException", Describe(wrapper).name);
    }
    EXPECT_EQ(0, Thread::GetState(thread));
    EXPECT_EQ(0, thread->interruptionRequested);
    travik_thread_detach(thread);
  });
  worker.join();
}

// A collection stops every registered thread, also one waiting for a lock that the collecting thread holds:
// the stop must reach it inside that wait, or the collection never ends.
TEST_F(AttachedThreadTest, ACollectionStopsAThreadWaitingForALockTheCollectorHolds) {
  std::mutex mutex;
  std::shared_mutex shared;
  const struct {
    const char* lock;
    std::function<void()> hold, wait, release;
  } cases[] = {
      {"mutex", [&] { mutex.lock(); }, [&] { std::lock_guard<std::mutex> taken(mutex); }, [&] { mutex.unlock(); }},
      {"exclusive reader-writer lock", [&] { shared.lock(); }, [&] { std::unique_lock<std::shared_mutex> taken(shared); },
       [&] { shared.unlock(); }},
      {"shared reader-writer lock", [&] { shared.lock(); }, [&] { std::shared_lock<std::shared_mutex> taken(shared); },
       [&] { shared.unlock(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lock);
    std::atomic<bool> registered{false}, acquired{false};
    c.hold();
    std::thread waiter([&] {
      int stackTop = 0;
      ASSERT_TRUE(travik::gc::GarbageCollector::RegisterThread(&stackTop));
      registered = true;
      c.wait();
      acquired = true;
      travik::gc::GarbageCollector::UnregisterThread();
    });
    while (!registered) std::this_thread::yield();
    // Long enough for the waiter to be inside its wait; the collection must end whether it is or not.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    travik::gc::GarbageCollector::Collect();
    EXPECT_FALSE(acquired.load());
    c.release();
    travik::gc::GarbageCollector::Blocking([&] { waiter.join(); });
    EXPECT_TRUE(acquired.load());
  }
}

// A class's thread-static fields are per thread: what one thread stores is not seen by another, and a thread
// attached after the class was set up starts from zero.
TEST_F(AttachedThreadTest, ThreadStaticFieldsOfAClassArePerThread) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  travik::vm::Class::Init(counter);
  const int32_t block = counter->threadStaticFieldsOffset;
  ASSERT_GE(block, 0);
  auto* mine = static_cast<int32_t*>(Thread::GetThreadStaticData(block));
  *mine = 7;
  int32_t seen = -1;
  void* theirs = nullptr;
  std::thread worker([&] {
    TravikThread* thread = travik_thread_attach(travik_domain_get());
    theirs = Thread::GetThreadStaticData(block);
    seen = *static_cast<int32_t*>(theirs);
    *static_cast<int32_t*>(theirs) = 9;
    travik_thread_detach(thread);
  });
  worker.join();
  EXPECT_EQ(0, seen);
  EXPECT_NE(static_cast<void*>(mine), theirs);
  EXPECT_EQ(7, *mine);
  *mine = 0;
}

}  // namespace
