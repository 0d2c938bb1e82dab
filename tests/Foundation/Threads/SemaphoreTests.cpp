/*
 * Checks that signals are counted: early ones are kept, each lets one wait through, Reset discards
 * them, and none is lost when several threads signal at once. Blocking is observed through a
 * second thread that performs a set number of waits and then raises a flag. The flag still being
 * down after a short sleep shows that the waits have not all returned.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

// Waits for a given number of signals, then records that it got through.
struct Waiter {
  Semaphore* semaphore = nullptr;
  int signalsToWait = 1;
  // Atomic because tests read it while the waiting thread may still be running.
  std::atomic<bool> done{false};
  Thread thread;

  static void* Entry(void* data) {
    Waiter* self = static_cast<Waiter*>(data);
    for (int i = 0; i < self->signalsToWait; ++i) self->semaphore->WaitForSignal();
    self->done = true;
    return nullptr;
  }

  void Start(Semaphore& target, int count) {
    // Both fields are set before Run, since Entry reads them on the new thread.
    semaphore = &target;
    signalsToWait = count;
    thread.Run(&Entry, this);
  }
};

TEST(SemaphoreTests, SignalsGivenBeforeTheWaitsAreCounted) {
  Semaphore semaphore;
  for (int i = 0; i < 3; ++i) semaphore.Signal();
  // Three waits on the same thread go through without blocking.
  for (int i = 0; i < 3; ++i) semaphore.WaitForSignal();
}

TEST(SemaphoreTests, AWaiterBlocksUntilItIsSignalled) {
  Semaphore semaphore;
  Waiter waiter;
  waiter.Start(semaphore, 2);
  Thread::Sleep(0.02);
  EXPECT_FALSE(waiter.done);
  semaphore.Signal();
  Thread::Sleep(0.02);
  EXPECT_FALSE(waiter.done) << "one signal let two waits through";
  semaphore.Signal();
  waiter.thread.WaitForExit(false);
  EXPECT_TRUE(waiter.done);
}

TEST(SemaphoreTests, ResetDropsPendingSignals) {
  Semaphore semaphore;
  semaphore.Signal();
  semaphore.Signal();
  // Had either signal survived, the single wait below could return during the sleep and set done.
  semaphore.Reset();

  Waiter waiter;
  waiter.Start(semaphore, 1);
  Thread::Sleep(0.02);
  EXPECT_FALSE(waiter.done);
  semaphore.Signal();
  waiter.thread.WaitForExit(false);
  EXPECT_TRUE(waiter.done);
}

struct Producer {
  Semaphore* semaphore = nullptr;
  int signals = 0;
  Thread thread;
  static void* Entry(void* data) {
    Producer* self = static_cast<Producer*>(data);
    for (int i = 0; i < self->signals; ++i) self->semaphore->Signal();
    return nullptr;
  }
};

TEST(SemaphoreTests, SignalsFromSeveralThreadsAreAllCounted) {
  constexpr int kProducers = 4;
  constexpr int kSignalsEach = 2000;
  Semaphore semaphore;
  Waiter consumer;
  consumer.Start(semaphore, kProducers * kSignalsEach);

  Producer producers[kProducers];
  for (Producer& producer : producers) {
    producer.semaphore = &semaphore;
    producer.signals = kSignalsEach;
    producer.thread.Run(&Producer::Entry, &producer);
  }
  for (Producer& producer : producers) producer.thread.WaitForExit(false);
  // The consumer needs all 4 * 2000 = 8000 signals; one lost would leave this join blocked instead
  // of failing the expectation below.
  consumer.thread.WaitForExit(false);
  EXPECT_TRUE(consumer.done);
}

}  // namespace
