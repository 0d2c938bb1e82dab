// Object monitors: attaching and detaching records, recursion, time-outs, the order in which Pulse wakes
// waiters, ownership errors and interruption, and exactness under contention.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "vm/Monitor.h"
#include "vm/Object.h"
#include "vm/Thread.h"

using metadata_test::Describe;
using travik::vm::Monitor;

namespace {

class MonitorTest : public metadata_test::StartedRuntimeTest {
 protected:
  TravikObject* NewLock() { return travik::vm::Object::New(Get("System", "Object")); }
};

// Runs the body on a thread attached to the runtime, as managed code always runs.
template <typename Body>
std::thread Attached(Body body) {
  return std::thread([body] {
    TravikThread* thread = travik_thread_attach(travik_domain_get());
    body();
    travik_thread_detach(thread);
  });
}

std::string RaisedBy(void (*operation)(TravikObject*), TravikObject* object) {
  try {
    operation(object);
  } catch (const TravikExceptionWrapper& wrapper) {
    const metadata_test::Raised raised = Describe(wrapper);
    return raised.namespaceName + "." + raised.name + ": " + raised.message;
  }
  return "nothing";
}

void WaitZero(TravikObject* object) { Monitor::Wait(object, 0); }

TEST_F(MonitorTest, EachEnterNeedsAnExitAndTheLastOneDetachesTheRecord) {
  TravikObject* lock = NewLock();
  EXPECT_EQ(nullptr, lock->monitor);
  for (int i = 0; i < 3; ++i) Monitor::Enter(lock);
  void* record = lock->monitor;
  ASSERT_NE(nullptr, record);
  for (int i = 0; i < 2; ++i) {
    Monitor::Exit(lock);
    EXPECT_TRUE(Monitor::IsLocked(lock));
    EXPECT_EQ(record, lock->monitor);
  }
  Monitor::Exit(lock);
  EXPECT_EQ(nullptr, lock->monitor);
  EXPECT_FALSE(Monitor::IsLocked(lock));
  // The record went back to the pool: the next object locked on this thread takes it again.
  TravikObject* other = NewLock();
  Monitor::Enter(other);
  EXPECT_EQ(record, other->monitor);
  Monitor::Exit(other);
}

TEST_F(MonitorTest, TheEmbeddingEntriesEnterAndExit) {
  TravikObject* lock = NewLock();
  travik_monitor_enter(lock);
  EXPECT_TRUE(Monitor::IsOwnedByCurrentThread(lock));
  travik_monitor_exit(lock);
  EXPECT_EQ(nullptr, lock->monitor);
  EXPECT_EQ("System.Threading.SynchronizationLockException: Object is not locked.",
            RaisedBy(&travik_monitor_exit, lock));
}

TEST_F(MonitorTest, OwnershipErrorsRaiseSynchronizationLockException) {
  TravikObject* lock = NewLock();
  const std::string notLocked = "System.Threading.SynchronizationLockException: Object is not locked.";
  const std::string notOwner =
      "System.Threading.SynchronizationLockException: Object has not been locked by this thread.";
  EXPECT_EQ(notLocked, RaisedBy(&Monitor::Exit, lock));
  EXPECT_EQ(notLocked, RaisedBy(&Monitor::Pulse, lock));
  EXPECT_EQ(notLocked, RaisedBy(&WaitZero, lock));

  std::atomic<bool> held{false}, release{false};
  std::thread owner = Attached([&] {
    Monitor::Enter(lock);
    held.store(true);
    while (!release.load()) std::this_thread::yield();
    Monitor::Exit(lock);
  });
  while (!held.load()) std::this_thread::yield();
  EXPECT_EQ(notOwner, RaisedBy(&Monitor::Exit, lock));
  EXPECT_EQ(notOwner, RaisedBy(&Monitor::Pulse, lock));
  EXPECT_EQ(notOwner, RaisedBy(&WaitZero, lock));
  EXPECT_TRUE(Monitor::IsLocked(lock));
  EXPECT_FALSE(Monitor::IsOwnedByCurrentThread(lock));
  // A time-out of 0 fails at once on a monitor another thread owns.
  EXPECT_FALSE(Monitor::TryEnter(lock, 0));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Monitor::TryEnter(lock, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  release.store(true);
  owner.join();
  // The failed attempts left nothing behind: the record detached with the owner's exit.
  EXPECT_EQ(nullptr, lock->monitor);
  EXPECT_TRUE(Monitor::TryEnter(lock, 0));
  Monitor::Exit(lock);
}

TEST_F(MonitorTest, WaitGivesBackTheRecursionItTookAway) {
  struct Case {
    int32_t timeoutMs;
    bool expected;
  };
  // 0 releases and retakes without waiting and counts as success; a timed wait without a pulse times out.
  for (const Case& c : {Case{0, true}, Case{20, false}}) {
    TravikObject* lock = NewLock();
    Monitor::Enter(lock);
    Monitor::Enter(lock);
    EXPECT_EQ(c.expected, Monitor::Wait(lock, c.timeoutMs)) << c.timeoutMs;
    EXPECT_TRUE(Monitor::IsOwnedByCurrentThread(lock));
    Monitor::Exit(lock);
    EXPECT_TRUE(Monitor::IsOwnedByCurrentThread(lock)) << c.timeoutMs;
    Monitor::Exit(lock);
    EXPECT_EQ(nullptr, lock->monitor) << c.timeoutMs;
  }
}

TEST_F(MonitorTest, PulseWakesTheLatestWaiterFirst) {
  // 'W' starts one more waiter (numbered from 0) and returns once it waits; a digit pulses once and
  // names the waiter that must wake; 'A' pulses all and expects every remaining waiter.
  struct Case {
    const char* script;
  };
  const Case cases[] = {{"W0"}, {"WW10"}, {"WWW210"}, {"WW1W20"}, {"WWWA"}, {"P"}};
  for (const Case& c : cases) {
    TravikObject* lock = NewLock();
    std::mutex seenMutex;
    std::vector<int> woken;
    std::vector<std::thread> waiters;
    std::atomic<int> ready{0};
    for (const char* step = c.script; *step != '\0'; ++step) {
      if (*step == 'W') {
        const int index = static_cast<int>(waiters.size());
        waiters.push_back(Attached([&, index] {
          Monitor::Enter(lock);
          ready.fetch_add(1);
          EXPECT_TRUE(Monitor::Wait(lock, -1));
          {
            std::lock_guard<std::mutex> guard(seenMutex);
            woken.push_back(index);
          }
          Monitor::Exit(lock);
        }));
        while (ready.load() != index + 1) std::this_thread::yield();
        // The waiter held the monitor until its Wait released it: once entered here, it waits.
        Monitor::Enter(lock);
        Monitor::Exit(lock);
      } else if (*step == 'P') {
        // Nobody waits: nothing happens.
        Monitor::Enter(lock);
        Monitor::Pulse(lock);
        Monitor::Exit(lock);
      } else if (*step == 'A') {
        Monitor::Enter(lock);
        Monitor::PulseAll(lock);
        Monitor::Exit(lock);
        for (std::thread& waiter : waiters) waiter.join();
        waiters.clear();
        EXPECT_EQ(static_cast<size_t>(ready.load()), woken.size()) << c.script;
      } else {
        const size_t before = woken.size();
        Monitor::Enter(lock);
        Monitor::Pulse(lock);
        Monitor::Exit(lock);
        for (;;) {
          std::lock_guard<std::mutex> guard(seenMutex);
          if (woken.size() > before) break;
        }
        std::lock_guard<std::mutex> guard(seenMutex);
        EXPECT_EQ(*step - '0', woken.back()) << c.script << " at step " << (step - c.script);
      }
    }
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(nullptr, lock->monitor) << c.script;
  }
}

TEST_F(MonitorTest, AnInterruptedWaitTakesTheLockBackBeforeRaising) {
  TravikObject* lock = NewLock();
  std::atomic<TravikThread*> waiting{nullptr};
  std::string raised;
  bool ownedWhenRaised = false;
  std::thread waiter = Attached([&] {
    Monitor::Enter(lock);
    waiting.store(travik_thread_current());
    try {
      Monitor::Wait(lock, -1);
    } catch (const TravikExceptionWrapper& wrapper) {
      raised = Describe(wrapper).name;
      ownedWhenRaised = Monitor::IsOwnedByCurrentThread(lock);
    }
    Monitor::Exit(lock);
  });
  while (waiting.load() == nullptr) std::this_thread::yield();
  Monitor::Enter(lock);  // the waiter is inside Wait now
  travik::vm::Thread::RequestInterruption(waiting.load());
  // Still held here: the waiter wakes but cannot raise before it owns the monitor again.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ("", raised);
  Monitor::Exit(lock);
  waiter.join();
  EXPECT_EQ("ThreadInterruptedException", raised);
  EXPECT_TRUE(ownedWhenRaised);
  EXPECT_EQ(nullptr, lock->monitor);
}

TEST_F(MonitorTest, AnInterruptedEnterLeavesTheMonitorToItsOwner) {
  TravikObject* lock = NewLock();
  Monitor::Enter(lock);
  std::atomic<TravikThread*> entering{nullptr};
  std::string raised;
  std::thread contender = Attached([&] {
    entering.store(travik_thread_current());
    try {
      Monitor::Enter(lock);
      Monitor::Exit(lock);
    } catch (const TravikExceptionWrapper& wrapper) {
      raised = Describe(wrapper).name;
    }
  });
  while (entering.load() == nullptr ||
         (travik::vm::Thread::GetState(entering.load()) & travik::vm::Thread::kWaitSleepJoin) == 0)
    std::this_thread::yield();
  travik::vm::Thread::RequestInterruption(entering.load());
  contender.join();
  EXPECT_EQ("ThreadInterruptedException", raised);
  EXPECT_TRUE(Monitor::IsOwnedByCurrentThread(lock));
  Monitor::Exit(lock);
  // The contender gave its count back, so the last exit detached the record.
  EXPECT_EQ(nullptr, lock->monitor);
}

TEST_F(MonitorTest, ACounterGuardedOnEightThreadsIsExact) {
  const int kThreads = 8;
  const int kRounds = 20000;
  // Several objects, so records are attached, detached and reused across objects all the time.
  TravikObject* locks[3] = {NewLock(), NewLock(), NewLock()};
  int64_t counters[3] = {0, 0, 0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.push_back(Attached([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        const int which = (i + t) % 3;
        Monitor::Enter(locks[which]);
        Monitor::Enter(locks[which]);
        const int64_t seen = counters[which];
        counters[which] = seen + 1;
        Monitor::Exit(locks[which]);
        Monitor::Exit(locks[which]);
      }
    }));
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(int64_t{kThreads} * kRounds, counters[0] + counters[1] + counters[2]);
  for (TravikObject* lock : locks) EXPECT_EQ(nullptr, lock->monitor);
}

// Owners that keep the lock long enough for the others to stop spinning and sleep, some of which give up
// after a millisecond and try again: every exit must still wake a sleeper while one is left, also when the
// thread its post woke had just timed out. A lost wake-up hangs here.
TEST_F(MonitorTest, SleepingEnterersAreAllWokenAlsoWhenSomeTimeOut) {
  const int kThreads = 6;
  const int kRounds = 40;
  TravikObject* lock = NewLock();
  int64_t counter = 0;
  std::atomic<int> timeouts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.push_back(Attached([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          Monitor::Enter(lock);
        } else {
          while (!Monitor::TryEnter(lock, 1)) timeouts.fetch_add(1);
        }
        const int64_t seen = counter;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        counter = seen + 1;
        Monitor::Exit(lock);
      }
    }));
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(int64_t{kThreads} * kRounds, counter);
  EXPECT_GT(timeouts.load(), 0);
  EXPECT_EQ(nullptr, lock->monitor);
}

TEST_F(MonitorTest, TwoThreadsLockingAFreshObjectAttachOneRecord) {
  for (int round = 0; round < 200; ++round) {
    TravikObject* lock = NewLock();
    std::atomic<int> arrived{0};
    std::atomic<int> inside{0};
    int maxInside = 0;
    auto body = [&] {
      arrived.fetch_add(1);
      while (arrived.load() != 2) {
      }
      Monitor::Enter(lock);
      const int now = inside.fetch_add(1) + 1;
      if (now > maxInside) maxInside = now;
      inside.fetch_sub(1);
      Monitor::Exit(lock);
    };
    std::thread a = Attached(body);
    std::thread b = Attached(body);
    a.join();
    b.join();
    EXPECT_EQ(1, maxInside);
    EXPECT_EQ(nullptr, lock->monitor);
  }
}

}  // namespace
