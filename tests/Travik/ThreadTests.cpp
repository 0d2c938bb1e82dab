/*
 * Checks the threading primitives: thread-local values, the two mutex types, events, semaphores,
 * calls queued to a thread, and thread names, joins and exit cleanup. Many tests run a body on a
 * RuntimeThread whose destructor joins it, so the end of a nested scope is the point after which
 * the body's plain variables may be read. Queued calls run on the target thread inside an
 * interruptible wait; a test that wants to break into a wait first spins until the thread has
 * published what it is blocked in, then queues a call that throws.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "os/Event.h"
#include "os/Handle.h"
#include "os/Mutex.h"
#include "os/NativeMutex.h"
#include "os/Semaphore.h"
#include "os/Thread.h"
#include "os/ThreadLocalValue.h"

using namespace travik::os;

namespace {

typedef std::chrono::steady_clock Clock;

// The cast truncates, so 29.9 ms reads as 29 and a check for at least 30 passes only when 30 whole
// milliseconds have gone by.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs a function on a runtime thread (started by Thread::Run) and joins it.
class RuntimeThread {
 public:
  // Run is called in the constructor's body, after both members exist, so the new thread finds
  // m_Body ready. The thread keeps this pointer, so the object must stay at its address; the tests
  // that need several hold them through unique_ptr.
  explicit RuntimeThread(std::function<void()> body) : m_Body(std::move(body)) {
    EXPECT_EQ(0, m_Thread.Run(Entry, this));
  }
  // Joins before the members are destroyed, so m_Body outlives its own call. Locals captured by
  // reference must be declared before the RuntimeThread, so that they are destroyed after this
  // join. A test may join by hand first, since a finished thread can be joined again.
  ~RuntimeThread() { m_Thread.Join(); }
  Thread& Get() { return m_Thread; }

  // Blocks until the thread sits in an interruptible wait.
  void WaitUntilBlocked() {
    while (m_Thread.Record()->blockedIn.load() == nullptr) std::this_thread::yield();
  }

 private:
  // Run takes a plain function and a pointer, so the object travels as self.
  static void Entry(void* self) { static_cast<RuntimeThread*>(self)->m_Body(); }
  std::function<void()> m_Body;
  Thread m_Thread;
};

struct Interruption : std::runtime_error {
  Interruption() : std::runtime_error("interrupted") {}
};

// Runs on the target thread as a queued call; the exception unwinds out of the wait, and the body
// catches it as proof that the wait was cut.
void Interrupt(void*) { throw Interruption(); }

TEST(ThreadLocalValueTest, EachThreadSeesItsOwnValue) {
  ThreadLocalValue value;
  int mine = 1, theirs = 2;
  EXPECT_EQ(0, value.SetValue(&mine));
  // Starts non-null, so the null seen afterwards must have been written by GetValue.
  void* seen = &theirs;
  std::thread other([&] {
    value.GetValue(&seen);  // never set here
    value.SetValue(&theirs);
  });
  other.join();
  EXPECT_EQ(nullptr, seen);
  void* own = nullptr;
  EXPECT_EQ(0, value.GetValue(&own));
  EXPECT_EQ(&mine, own);
}

TEST(NativeMutexTest, IsRecursive) {
  NativeMutex mutex;
  mutex.Lock();
  mutex.Lock();
  mutex.Unlock();
  // The second Lock would deadlock this thread on a mutex that is not recursive, and a count left
  // above zero after both unlocks would hang the join below.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    NativeMutexLock lock(mutex);
    taken = true;
  });
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(taken);
}

TEST(EventTest, ZeroTimeOutOnAnUnsignalledEventTimesOutAtOnceAndRunsNoCalls) {
  std::atomic<int> calls{0};
  RuntimeThread thread([&] {
    Event event;
    // The thread queues the call to itself. The lambda captures nothing because QueueCall takes a
    // plain function; the counter arrives through its pointer argument.
    Thread::GetCurrentThread()->QueueCall([](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &calls);
    EXPECT_EQ(kWaitTimeout, event.Wait(0u, true));
    EXPECT_EQ(0, calls.load());
    Thread::Sleep(1, true);  // the next interruptible wait runs it
    EXPECT_EQ(1, calls.load());
  });
}

TEST(EventTest, TimedWaitReturnsTimeoutAfterAtLeastTheTimeOut) {
  Event event;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(kWaitTimeout, event.Wait(30u));
  // Only the lower bound is checked, since a busy machine may wake the thread late.
  EXPECT_GE(MillisecondsSince(start), 30);
}

TEST(EventTest, AutoResetReleasesOneWaitPerSetManualStaysSignalled) {
  // The first argument selects manual reset and the second the starting state: (false, true) is an
  // auto-reset event already set, so the first wait takes the signal and the second times out.
  Event automatic(false, true);
  EXPECT_EQ(kWaitSuccess, automatic.Wait(0u));
  EXPECT_EQ(kWaitTimeout, automatic.Wait(0u));
  automatic.Set();
  EXPECT_EQ(kWaitSuccess, automatic.Wait(0u));

  Event manual(true, false);
  manual.Set();
  EXPECT_EQ(kWaitSuccess, manual.Wait(0u));
  EXPECT_EQ(kWaitSuccess, manual.Wait(0u));
  manual.Reset();
  EXPECT_EQ(kWaitTimeout, manual.Wait(0u));
}

TEST(EventTest, ManualResetReleasesEveryWaiterAutoResetOneAtATime) {
  Event manual(true, false);
  std::atomic<int> released{0};
  {
    std::vector<std::unique_ptr<RuntimeThread>> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back(new RuntimeThread([&] {
        EXPECT_EQ(kWaitSuccess, manual.Wait());
        ++released;
      }));
    // A waiter that arrives after this Set still passes, because a manual-reset event stays
    // signalled. No wait for the threads to block is needed.
    manual.Set();
  }
  EXPECT_EQ(3, released.load());

  Event automatic(false, false);
  released = 0;
  {
    std::vector<std::unique_ptr<RuntimeThread>> waiters;
    for (int i = 0; i < 3; ++i)
      waiters.emplace_back(new RuntimeThread([&] {
        EXPECT_EQ(kWaitSuccess, automatic.Wait());
        ++released;
      }));
    // An auto-reset event holds one signal, not a count. Setting again before a waiter has taken
    // the last signal would merge the two, leaving a waiter blocked and the join hanging, so each
    // round waits for released to reach i.
    for (int i = 1; i <= 3; ++i) {
      automatic.Set();
      while (released.load() < i) std::this_thread::yield();
    }
  }
  EXPECT_EQ(3, released.load());
  EXPECT_EQ(kWaitTimeout, automatic.Wait(0u));  // every Set was consumed by one waiter
}

TEST(SemaphoreTest, PostPastTheMaximumChangesNothing) {
  Semaphore full(1, 1);
  // The -1 survives a refused Post, which shows that the output is written on success only.
  int32_t previous = -1;
  EXPECT_FALSE(full.Post(1, &previous));
  EXPECT_EQ(-1, previous);
  EXPECT_EQ(kWaitSuccess, full.Wait(0u));
  EXPECT_EQ(kWaitTimeout, full.Wait(0u));
  // The count is 0 here. As a signed 32-bit number the amount would be -1, and 0 + -1 would pass a
  // check against the maximum of 1; in 64 bits it is 4294967295 and is refused.
  EXPECT_FALSE(full.Post(0xFFFFFFFFu));  // the sum is taken in 64 bits
  EXPECT_TRUE(full.Post(1, &previous));
  EXPECT_EQ(0, previous);
}

TEST(SemaphoreTest, PostOfTwoReleasesTwoWaiters) {
  Semaphore semaphore(0, 5);
  std::atomic<int> released{0};
  {
    RuntimeThread a([&] {
      EXPECT_EQ(kWaitSuccess, semaphore.Wait(true));
      ++released;
    });
    RuntimeThread b([&] {
      EXPECT_EQ(kWaitSuccess, semaphore.Wait(true));
      ++released;
    });
    // Both threads must be inside their waits before the Post, so that one call has two waiters to
    // wake. The waits are interruptible, which is what makes blockedIn visible.
    a.WaitUntilBlocked();
    b.WaitUntilBlocked();
    int32_t previous = -1;
    EXPECT_TRUE(semaphore.Post(2, &previous));
    EXPECT_EQ(0, previous);
  }
  EXPECT_EQ(2, released.load());
  EXPECT_EQ(kWaitTimeout, semaphore.Wait(0u));
}

TEST(MutexTest, SecondLockBySameThreadNeedsASecondUnlock) {
  Mutex mutex;
  // Orders the two threads: 1 means unlocked once, 2 means the other thread has tried, 3 means
  // unlocked twice.
  std::atomic<int> step{0};
  // Each flag starts at the opposite of its expected value, so a try that did not happen fails the
  // test.
  std::atomic<bool> takenAfterOneUnlock{true}, takenAfterTwo{false};
  RuntimeThread owner([&] {
    mutex.Lock();
    mutex.Lock();  // does not block
    mutex.Unlock();
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    mutex.Unlock();
    step = 3;
  });
  {
    RuntimeThread other([&] {
      while (step.load() != 1) std::this_thread::yield();
      takenAfterOneUnlock = mutex.TryLock(0);
      step = 2;
      while (step.load() != 3) std::this_thread::yield();
      takenAfterTwo = mutex.TryLock(0);
      // Unlocks on the thread that took the lock, before the mutex is destroyed.
      if (takenAfterTwo) mutex.Unlock();
    });
  }
  EXPECT_FALSE(takenAfterOneUnlock.load());
  EXPECT_TRUE(takenAfterTwo.load());
}

TEST(MutexTest, TimedLockOfAnOwnedMutexTimesOut) {
  // The true makes the constructing thread the owner, and it holds the mutex until the other
  // thread has been joined.
  Mutex mutex(true);
  RuntimeThread other([&] {
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(mutex.TryLock(20));
    EXPECT_GE(MillisecondsSince(start), 20);
  });
}

TEST(QueuedCallTest, InterruptsAnInfiniteInterruptibleWait) {
  Event event(false, false);
  std::atomic<bool> interrupted{false};
  {
    RuntimeThread waiter([&] {
      try {
        event.Wait(true);
      } catch (const Interruption&) {
        interrupted = true;
      }
      // Leaving by exception must clear blockedIn too, or WaitUntilBlocked would report a wait
      // that has ended.
      EXPECT_EQ(nullptr, Thread::GetCurrentThread()->Record()->blockedIn.load());
    });
    // Without this the call could arrive before the wait begins, and the test would not show a
    // running wait being broken.
    waiter.WaitUntilBlocked();
    waiter.Get().QueueCall(Interrupt, nullptr);
  }
  EXPECT_TRUE(interrupted.load());
  // The exception left the object unlocked and unconsumed.
  EXPECT_EQ(kWaitTimeout, event.Wait(0u));
  event.Set();
  EXPECT_EQ(kWaitSuccess, event.Wait(0u));
}

TEST(QueuedCallTest, CutsAnInterruptibleSleepShort) {
  std::atomic<bool> interrupted{false};
  {
    RuntimeThread sleeper([&] {
      try {
        // Nothing but the queued call can end this sleep, so a lost wake-up hangs the join.
        Thread::Sleep(kInfiniteTimeout, true);
      } catch (const Interruption&) {
        interrupted = true;
      }
    });
    sleeper.WaitUntilBlocked();
    sleeper.Get().QueueCall(Interrupt, nullptr);
  }
  EXPECT_TRUE(interrupted.load());
}

TEST(QueuedCallTest, InterruptsAWaitThroughAHandle) {
  EventHandle handle(new Event(false, false));
  std::atomic<bool> interrupted{false};
  {
    RuntimeThread waiter([&] {
      try {
        // The handle's plain Wait is interruptible, unlike an Event wait called with false.
        handle.Wait();
      } catch (const Interruption&) {
        interrupted = true;
      }
    });
    waiter.WaitUntilBlocked();
    waiter.Get().QueueCall(Interrupt, nullptr);
  }
  EXPECT_TRUE(interrupted.load());
  handle.Signal();
  // The first wait takes the signal and the second finds none, so the handle keeps the event's
  // auto-reset behaviour.
  EXPECT_TRUE(handle.Wait(0));
  EXPECT_FALSE(handle.Wait(0));
}

TEST(QueuedCallTest, WaitsForTheNextInterruptibleWaitAndRunsInArrivalOrder) {
  Event release(false, false);
  std::vector<int> order;
  // Starts at 99 so that the expected 0 must have been stored by the thread.
  std::atomic<size_t> seenAfterPlainWait{99};
  RuntimeThread target([&] {
    // This wait is not interruptible, so calls queued meanwhile stay pending and order is still
    // empty when it returns.
    EXPECT_EQ(kWaitSuccess, release.Wait(false));
    seenAfterPlainWait = order.size();
    Thread::Sleep(1, true);
  });
  struct Recorder {
    std::vector<int>* order;
    int value;
  };
  // Static storage keeps the records alive for the target thread however this function is left.
  static Recorder recorders[3];
  for (int i = 0; i < 3; ++i) {
    recorders[i] = Recorder{&order, i + 1};
    target.Get().QueueCall([](void* r) {
      Recorder* recorder = static_cast<Recorder*>(r);
      recorder->order->push_back(recorder->value);
    }, &recorders[i]);
  }
  release.Set();
  // order has no lock: the target thread alone appends to it, and it is read here after the join.
  target.Get().Join();
  EXPECT_EQ(0u, seenAfterPlainWait.load());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

TEST(ThreadTest, JoinWithATimeOutOnARunningThreadFails) {
  Event finish(true, false);
  RuntimeThread thread([&] { finish.Wait(); });
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(1, thread.Get().Join(30));
  EXPECT_GE(MillisecondsSince(start), 30);
  // Must be set before the scope ends, or the join without a time-out would wait forever.
  finish.Set();
  EXPECT_EQ(0, thread.Get().Join());
  EXPECT_EQ(Thread::kExited, thread.Get().GetState());
  EXPECT_EQ(0, thread.Get().Join(0));  // stays joinable
}

std::string OSName() {
  // Zero-filled, so a failed call yields an empty name.
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return name;
}

TEST(ThreadTest, OSNameIsCutTo15BytesOnACharacterBoundary) {
  struct Case {
    const char* name;
    const char* osName;
  };
  // Linux keeps 15 bytes of a thread name plus a terminator. The last name is 14 letters and a
  // two-byte letter, 16 bytes in all; cutting at 15 would keep half of that letter, so 14 bytes
  // remain.
  const Case cases[] = {
      {"Socket I/O Polling Thread", "Socket I/O Poll"},
      {"GC Finalizer", "GC Finalizer"},
      {"123456789012345", "123456789012345"},
      {"ABCDEFGHIJKLMN\xC3\xA9", "ABCDEFGHIJKLMN"},  // the two-byte letter would be split
  };
  for (const Case& c : cases) {
    std::string seen;
    {
      RuntimeThread thread([&] {
        Thread::GetCurrentThread()->SetName(c.name);
        seen = OSName();
      });
    }
    EXPECT_EQ(c.osName, seen) << c.name;
  }
}

TEST(ThreadTest, SetNameFromAnotherThreadDoesNotRenameIt) {
  Event named(true, false), check(true, false);
  std::string seen;
  RuntimeThread thread([&] {
    Thread::GetCurrentThread()->SetName("Before");
    named.Set();
    check.Wait();
    seen = OSName();
  });
  named.Wait();
  // Sent while the thread is held in check.Wait, so its later reading would show the new name if
  // this call had reached the operating system.
  thread.Get().SetName("After");
  check.Set();
  thread.Get().Join();
  EXPECT_EQ("Before", seen);
}

TEST(ThreadTest, CurrentThreadOfARunThreadIsItself) {
  Thread* seen = nullptr;
  pthread_t id{};
  RuntimeThread thread([&] {
    seen = Thread::GetCurrentThread();
    id = Thread::CurrentThreadId();
  });
  thread.Get().Join();
  EXPECT_EQ(&thread.Get(), seen);
  EXPECT_TRUE(pthread_equal(id, thread.Get().Id()));
  EXPECT_EQ(2, thread.Get().GetApartmentState());
}

TEST(ThreadTest, AdoptedThreadIsKeptAndNeverJoins) {
  // This thread was not started by Run, so the first GetCurrentThread makes an object for it and
  // the second must return the same one.
  std::thread native([] {
    Thread* adopted = Thread::GetCurrentThread();
    EXPECT_EQ(adopted, Thread::GetCurrentThread());
    EXPECT_TRUE(pthread_equal(pthread_self(), adopted->Id()));
    EXPECT_EQ(1, adopted->Join(0));
    // The thread's slot is cleared before the delete so that it does not keep a dangling pointer.
    Thread::ClearCurrentThread();
    EXPECT_EQ(nullptr, Thread::CurrentRecordOrNull());
    delete adopted;
  });
  native.join();
}

// The cleanup callback is a plain function that receives just the registered value, so it reaches
// the test's event through globals.
Event* g_CleanedUp = nullptr;
void* g_CleanedValue = nullptr;

void CleanUp(void* value) {
  // Stored before Set, because the test reads it as soon as the event wakes it.
  g_CleanedValue = value;
  g_CleanedUp->Set();
}

TEST(ThreadTest, ExitCleanupGetsTheRegisteredValue) {
  Event cleanedUp(true, false);
  g_CleanedUp = &cleanedUp;
  Thread::SetExitCleanupFunction(CleanUp);
  static int record = 0;
  {
    RuntimeThread thread([] { Thread::RegisterForExitCleanup(&record); });
  }
  EXPECT_EQ(kWaitSuccess, cleanedUp.Wait());
  EXPECT_EQ(&record, g_CleanedValue);
  // Unregistered before cleanedUp goes out of scope; a thread ending in a later test would
  // otherwise signal a destroyed event.
  Thread::SetExitCleanupFunction(nullptr);
}

}  // namespace
