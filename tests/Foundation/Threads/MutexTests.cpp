/*
 * Checks that a mutex can be locked again by its holder, shuts other threads out until the last
 * unlock, and is released when an AutoLock leaves its scope. The holder's own TryLock succeeds, so
 * ownership is probed from a second thread, joined before its answer is read. The last test has
 * four threads contend for one counter.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

struct TryLockProbe {
  Mutex* mutex = nullptr;
  bool taken = false;
  static void* Entry(void* data) {
    TryLockProbe* self = static_cast<TryLockProbe*>(data);
    self->taken = self->mutex->TryLock();
    if (self->taken) self->mutex->Unlock();
    return nullptr;
  }
};

bool TryLockFromAnotherThread(Mutex& mutex) {
  TryLockProbe probe;
  probe.mutex = &mutex;
  Thread thread;
  thread.Run(&TryLockProbe::Entry, &probe);
  // The probe lives on this stack, so the thread must be finished with it before the function
  // returns.
  thread.WaitForExit();
  return probe.taken;
}

TEST(MutexTests, TheHoldingThreadMayTakeTheLockAgain) {
  Mutex mutex;
  mutex.Lock();
  EXPECT_TRUE(mutex.TryLock());
  mutex.Lock();
  // Three unlocks answer Lock, TryLock and Lock: a successful TryLock adds a level too.
  mutex.Unlock();
  mutex.Unlock();
  mutex.Unlock();
  EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(MutexTests, AnotherThreadGetsTheLockOnlyAfterEveryLockIsReleased) {
  Mutex mutex;
  mutex.Lock();
  mutex.Lock();
  EXPECT_FALSE(TryLockFromAnotherThread(mutex));
  mutex.Unlock();
  EXPECT_FALSE(TryLockFromAnotherThread(mutex));
  mutex.Unlock();
  EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

TEST(MutexTests, AutoLockHoldsTheLockForItsScope) {
  Mutex mutex;
  {
    Mutex::AutoLock lock(mutex);
    EXPECT_FALSE(TryLockFromAnotherThread(mutex));
  }
  EXPECT_TRUE(TryLockFromAnotherThread(mutex));
}

struct Incrementer {
  Mutex* mutex = nullptr;
  int* counter = nullptr;
  Thread thread;
  static void* Entry(void* data) {
    Incrementer* self = static_cast<Incrementer*>(data);
    for (int i = 0; i < 10000; ++i) {
      // Without the lock, two threads could read the same value and lose an increment, ending
      // below 4 * 10000.
      Mutex::AutoLock lock(*self->mutex);
      ++*self->counter;
    }
    return nullptr;
  }
};

TEST(MutexTests, AutoLockKeepsIncrementsFromSeveralThreadsApart) {
  Mutex mutex;
  int counter = 0;
  Incrementer workers[4];
  for (Incrementer& worker : workers) {
    worker.mutex = &mutex;
    worker.counter = &counter;
    worker.thread.Run(&Incrementer::Entry, &worker);
  }
  for (Incrementer& worker : workers) worker.thread.WaitForExit();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
