// Monitors and interlocked operations of the class library, exact under eight threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Delegate.h"
#include "vm/Object.h"
#include "mscorlib.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;

// Drives the class library's monitor and interlocked functions directly from native threads and
// checks exact totals, so that one lost update fails a test. The stress tests start their threads
// together through one shared helper and read the results only after the joins. The monitor tests
// use one fresh object each as the lock and go through nested entry, waiting with and without a
// pulse, and misuse that must raise. The interlocked tests check totals under contention first,
// then return values on one thread.
const int kThreads = 8;

// Each thread spins until go is set, so the bodies overlap instead of the first one finishing
// while the last is still being created. All are joined before the return, so the caller may read
// what they wrote without a lock.
template <typename Body>
void RunOnThreads(Body body) {
  std::vector<std::thread> threads;
  std::atomic<bool> go{false};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // Capturing by reference holds because the joins outlast every use; t is copied, since the
      // loop goes on changing it.
      body(t);
    });
  go.store(true);
  for (std::thread& thread : threads) thread.join();
}

class MonitorTest : public ClassLibraryTest {};

TEST_F(MonitorTest, EnterAndExitMakeAPlainCounterExactUnderEightThreads) {
  TravikObject* lock = travik::vm::Object::New(Get("System", "Object"));
  // Read-modify-write in two steps: any overlap of two owners loses an increment.
  volatile int64_t counter = 0;
  const int kRounds = 20000;
  RunOnThreads([&](int) {
    for (int i = 0; i < kRounds; ++i) {
      System_Threading_Monitor_Enter(nullptr, lock, nullptr);
      // Re-entry by the owner must not block or release early.
      System_Threading_Monitor_Enter(nullptr, lock, nullptr);
      // If two threads got in here together, both could read 41 and both write 42, and the total
      // would end below 8 x 20000 = 160000.
      const int64_t seen = counter;
      counter = seen + 1;
      // The first exit only undoes the nested entry; the lock comes free with the second.
      System_Threading_Monitor_Exit(nullptr, lock, nullptr);
      System_Threading_Monitor_Exit(nullptr, lock, nullptr);
    }
  });
  EXPECT_EQ(int64_t{kThreads} * kRounds, counter);
  // The last owner gone, the record went back to the pool.
  EXPECT_EQ(nullptr, lock->monitor);
  EXPECT_FALSE(System_Threading_Monitor_Monitor_test_synchronised(nullptr, lock, nullptr));
}

TEST_F(MonitorTest, WaitAndPulseHandTheLockBackAndForth) {
  TravikObject* lock = travik::vm::Object::New(Get("System", "Object"));
  int turn = 0;  // guarded by the monitor: even for the first thread, odd for the second
  const int kExchanges = 2000;
  // Each player advances turn only when its parity comes up. The first takes 0 to 1, then finds 1
  // % 2 != 0 and waits, which gives up the monitor and lets the second take 1 to 2. The test is a
  // loop because being woken does not prove that the turn has come.
  auto player = [&](int parity) {
    System_Threading_Monitor_Enter(nullptr, lock, nullptr);
    for (int i = 0; i < kExchanges; ++i) {
      while (turn % 2 != parity) System_Threading_Monitor_Wait(nullptr, lock, -1, nullptr);
      ++turn;
      // The pulsed thread cannot go on yet: it needs the monitor, which this one gives up at its
      // next wait or at the final exit.
      System_Threading_Monitor_Pulse(nullptr, lock, nullptr);
    }
    // The first player leaves with turn at 3999 and does not wait again, so this exit is what lets
    // the second make the last step to 4000.
    System_Threading_Monitor_Exit(nullptr, lock, nullptr);
  };
  std::thread first(player, 0);
  std::thread second(player, 1);
  first.join();
  second.join();
  EXPECT_EQ(2 * kExchanges, turn);
}

TEST_F(MonitorTest, WaitTimesOutWithoutAPulseAndKeepsTheLock) {
  TravikObject* lock = travik::vm::Object::New(Get("System", "Object"));
  System_Threading_Monitor_Enter(nullptr, lock, nullptr);
  // Entered twice, so that the wait has a depth to give up and restore, not just ownership.
  System_Threading_Monitor_Enter(nullptr, lock, nullptr);
  // Nobody pulses, so the 20 ms run out and the result is false.
  EXPECT_FALSE(System_Threading_Monitor_Wait(nullptr, lock, 20, nullptr));
  EXPECT_TRUE(System_Threading_Monitor_Monitor_test_synchronised(nullptr, lock, nullptr));
  System_Threading_Monitor_Exit(nullptr, lock, nullptr);
  // Still entered once: the wait took the lock back as often as it had been entered.
  EXPECT_TRUE(System_Threading_Monitor_Monitor_test_synchronised(nullptr, lock, nullptr));
  System_Threading_Monitor_Exit(nullptr, lock, nullptr);
  EXPECT_FALSE(System_Threading_Monitor_Monitor_test_synchronised(nullptr, lock, nullptr));
}

TEST_F(MonitorTest, MisuseRaisesTheClassLibraryExceptions) {
  TravikObject* lock = travik::vm::Object::New(Get("System", "Object"));
  EXPECT_EQ("System.Threading.SynchronizationLockException: Object is not locked.",
            Raised([&] { System_Threading_Monitor_Exit(nullptr, lock, nullptr); }));
  EXPECT_EQ("System.Threading.SynchronizationLockException: Object is not locked.",
            Raised([&] { System_Threading_Monitor_Pulse(nullptr, lock, nullptr); }));
  // held makes sure the other thread owns the lock before it is misused here, and release keeps it
  // owned until the checks are done.
  std::atomic<bool> held{false}, release{false};
  std::thread owner([&] {
    System_Threading_Monitor_Enter(nullptr, lock, nullptr);
    held.store(true);
    while (!release.load()) std::this_thread::yield();
    System_Threading_Monitor_Exit(nullptr, lock, nullptr);
  });
  while (!held.load()) std::this_thread::yield();
  // A lock held by another thread gives a different message from one that nobody holds, as in the
  // two cases above.
  EXPECT_EQ("System.Threading.SynchronizationLockException: Object has not been locked by this thread.",
            Raised([&] { System_Threading_Monitor_Exit(nullptr, lock, nullptr); }));
  // The refused exit did not free the owner's lock. The call answers true here on a thread that
  // does not own the lock, so it reports any holder and not just the caller.
  EXPECT_TRUE(System_Threading_Monitor_Monitor_test_synchronised(nullptr, lock, nullptr));
  release.store(true);
  owner.join();
  EXPECT_EQ("System.ArgumentNullException (obj)",
            Raised([&] { System_Threading_Monitor_Enter(nullptr, nullptr, nullptr); }));
}

// The program's class library declares none of the asynchronous-call classes yet: a delegate's
// BeginInvoke says so instead of running.
TEST_F(MonitorTest, AsynchronousCallsNeedTheirClassLibraryClasses) {
  TravikClass* handlerClass = Get("System", "UnhandledExceptionEventHandler");
  travik::vm::Class::Init(handlerClass);
  const MethodInfo* invoke = travik::vm::Class::GetMethodFromName(handlerClass, "Invoke", 2);
  ASSERT_NE(nullptr, invoke);
  auto* handler = reinterpret_cast<TravikDelegate*>(travik::vm::Object::New(handlerClass));
  travik::vm::Delegate::Construct(handler, nullptr, reinterpret_cast<void*>(invoke->methodPointer), invoke);
  // One slot for each of the two parameters Invoke was looked up with.
  void* arguments[2] = {nullptr, nullptr};
  EXPECT_EQ("System.NotSupportedException: Asynchronous delegate calls need System.MonoAsyncCall, "
            "System.Runtime.Remoting.Messaging.AsyncResult and System.Threading.ManualResetEvent in the core library.",
            Raised([&] { travik_delegate_begin_invoke(handler, arguments, nullptr, nullptr); }));
}

class InterlockedTest : public ClassLibraryTest {};

TEST_F(InterlockedTest, IncrementsAndCompareExchangeLoopsAreExactUnderEightThreads) {
  int32_t increments = 0;
  int32_t decrements = 0;
  int64_t wide = 0;
  const int kRounds = 50000;
  RunOnThreads([&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      System_Threading_Interlocked_Increment(nullptr, &increments, nullptr);
      System_Threading_Interlocked_Decrement(nullptr, &decrements, nullptr);
      // A 64-bit add built from compare-exchange, as the class library's other operations are.
      int64_t seen = __atomic_load_n(&wide, __ATOMIC_RELAXED);
      for (;;) {
        // Stores seen + t + 1 only if wide still holds seen, and returns what it found either way.
        // Equality therefore means that the add went in; otherwise the found value is the start of
        // the next try, with no separate reload.
        const int64_t found = System_Threading_Interlocked_CompareExchange_Int64(nullptr, &wide, seen + t + 1, seen, nullptr);
        if (found == seen) break;
        seen = found;
      }
    }
  });
  EXPECT_EQ(kThreads * kRounds, increments);
  EXPECT_EQ(-kThreads * kRounds, decrements);
  // Thread t adds t + 1 each round, so a round of all eight adds 1 + 2 + ... + 8 = 36, and the
  // total is 50000 x 36 = 1800000.
  EXPECT_EQ(int64_t{kRounds} * (kThreads * (kThreads + 1) / 2), wide);
}

TEST_F(InterlockedTest, CompareExchangeReturnsTheValueFoundWhetherOrNotItSwapped) {
  int32_t value = 5;
  // The new value comes before the comparand: 9 would be stored only if 4 were found.
  EXPECT_EQ(5, System_Threading_Interlocked_CompareExchange_Int32(nullptr, &value, 9, 4, nullptr));
  EXPECT_EQ(5, value);
  EXPECT_EQ(5, System_Threading_Interlocked_CompareExchange_Int32(nullptr, &value, 9, 5, nullptr));
  EXPECT_EQ(9, value);
  TravikObject* a = travik::vm::Object::New(Get("System", "Object"));
  TravikObject* b = travik::vm::Object::New(Get("System", "Object"));
  TravikObject* slot = a;
  EXPECT_EQ(a, System_Threading_Interlocked_CompareExchange_Object(nullptr, &slot, b, a, nullptr));
  EXPECT_EQ(b, slot);
  // A null comparand is an ordinary value to compare with: slot holds b, so nothing is swapped.
  EXPECT_EQ(b, System_Threading_Interlocked_CompareExchange_Object(nullptr, &slot, a, nullptr, nullptr));
  EXPECT_EQ(b, slot);
  // Exchange returns the old value, 9, while Add returns the new one, 1 + 3 = 4.
  EXPECT_EQ(9, System_Threading_Interlocked_Exchange(nullptr, &value, 1, nullptr));
  EXPECT_EQ(4, System_Threading_Interlocked_Add(nullptr, &value, 3, nullptr));
}

}  // namespace
