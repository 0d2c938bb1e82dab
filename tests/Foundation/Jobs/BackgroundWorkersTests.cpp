#include "Runtime/Foundation/Jobs/BackgroundWorkers.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "tests/Foundation/Jobs/JobTestSupport.h"

namespace {

class BackgroundWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance may have been created (and stopped) by an earlier test.
    GetBackgroundWorkers().Start();
  }
  ScopedJobSystem m_Scope{GetProcessorCount()};
};

struct BackgroundRun {
  Semaphore done;
  std::atomic<int> ran{0};
  std::atomic<int> onMainThread{0};
  char systemName[32] = {};
};

void BackgroundJob(void* data) {
  BackgroundRun& run = *static_cast<BackgroundRun*>(data);
  if (Thread::CurrentThreadIsMainThread()) run.onMainThread.fetch_add(1);
  if (run.ran.fetch_add(1) == 0) pthread_getname_np(pthread_self(), run.systemName, sizeof(run.systemName));
  run.done.Signal();
}

TEST_F(BackgroundWorkersTest, OneLowestPriorityWorkerPerProcessorRunsTheJobs) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  ASSERT_TRUE(workers.IsStarted());
  JobSystem* system = workers.GetJobSystem();
  ASSERT_NE(system, nullptr);
  EXPECT_NE(system, GetJobSystem());
  EXPECT_STREQ(system->GetName(), "Background Workers");
  ASSERT_EQ(system->GetWorkerCount(), GetProcessorCount());
  for (int i = 0; i < system->GetWorkerCount(); ++i) {
    EXPECT_EQ(system->GetWorker(i).GetPriority(), kLowestPriority);
    EXPECT_STREQ(system->GetWorker(i).GetName(), "BackgroundWorker");
  }

  BackgroundRun run;
  constexpr int kJobs = 50;
  for (int i = 0; i < kJobs; ++i) {
    const JobFence fence = workers.ScheduleJob(&BackgroundJob, &run);
    EXPECT_NE(fence.group, nullptr);
  }
  // Waiting on the semaphore, not on the fences, keeps the main thread from running the jobs itself.
  for (int i = 0; i < kJobs; ++i) run.done.WaitForSignal();
  EXPECT_EQ(run.ran.load(), kJobs);
  EXPECT_EQ(run.onMainThread.load(), 0);
  // The system sees the engine's name cut to 15 bytes.
  EXPECT_STREQ(run.systemName, "BackgroundWorke");
  // Joined before run goes away: a worker may still be inside its last Signal.
  workers.Stop();
}

TEST_F(BackgroundWorkersTest, StartTwiceChangesNothingAndStoppedWorkersScheduleNothing) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  JobSystem* system = workers.GetJobSystem();
  EXPECT_FALSE(workers.Start());
  EXPECT_EQ(workers.GetJobSystem(), system);

  workers.Stop();
  EXPECT_FALSE(workers.IsStarted());
  EXPECT_EQ(workers.GetJobSystem(), nullptr);
  BackgroundRun run;
  const JobFence fence = workers.ScheduleJob(&BackgroundJob, &run);
  EXPECT_EQ(fence.group, nullptr);
  workers.Stop();  // stopped already: nothing
  EXPECT_TRUE(workers.Start());
  workers.Stop();
  EXPECT_EQ(run.ran.load(), 0);
}

TEST_F(BackgroundWorkersTest, StartAndStopLeaveNoThreadBehind) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  for (int round = 0; round < 5; ++round) {
    workers.Stop();
    ASSERT_TRUE(workers.Start());
    BackgroundRun run;
    workers.ScheduleJob(&BackgroundJob, &run);
    run.done.WaitForSignal();
    workers.Stop();
  }
  ASSERT_TRUE(workers.Start());
  // Stop joins every worker; the fixture then destroys the job system under them, which asserts that
  // no other system is alive.
}

// Memory the job owns: running it or discarding it frees it.
struct OwnedPayload {
  std::atomic<int>* ran;
  std::atomic<int>* discarded;
};

void RunOwnedPayload(void* data) {
  auto* payload = static_cast<OwnedPayload*>(data);
  payload->ran->fetch_add(1);
  DeleteObjectWithLabel(payload, kMemDefault);
}

void DiscardOwnedPayload(void* data) {
  auto* payload = static_cast<OwnedPayload*>(data);
  payload->discarded->fetch_add(1);
  DeleteObjectWithLabel(payload, kMemDefault);
}

TEST_F(BackgroundWorkersTest, StoppingHandsJobsThatNeverStartedToTheirDiscardFunction) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  std::atomic<int> ran{0}, discarded{0};
  // Identical rounds: a round after the first starts from warm free lists, so anything a discarded job
  // kept shows as live allocations left over, in every round. A thread the fixture started makes its
  // first allocations when it first runs, which on a loaded machine can fall between two rounds; it
  // does so once, so two rounds in a row that agree show nothing was kept, and a leak never lets them.
  constexpr int kMostRounds = 4;
  long previous = -1;
  int rounds = 0;
  bool agreed = false;
  while (!agreed && rounds < kMostRounds) {
    workers.Stop();
    ASSERT_TRUE(workers.Start());
    {
      BackgroundWorkerHold hold(workers);
      for (int i = 0; i < 5; ++i) {
        auto* payload = NewObjectWithLabel<OwnedPayload>(kMemDefault, __FILE__, __LINE__, OwnedPayload{&ran, &discarded});
        workers.ScheduleJob(&RunOwnedPayload, payload, &DiscardOwnedPayload);
      }
      workers.Stop();
    }
    const long after = LiveAllocationCount();
    agreed = after == previous;
    previous = after;
    ++rounds;
  }
  EXPECT_TRUE(agreed) << "live allocations grew in each of " << rounds << " rounds";
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(discarded.load(), 5 * rounds);

  // Jobs that do start run as before, and nothing is left for Stop to discard.
  ASSERT_TRUE(workers.Start());
  for (int i = 0; i < 5; ++i) {
    auto* payload = NewObjectWithLabel<OwnedPayload>(kMemDefault, __FILE__, __LINE__, OwnedPayload{&ran, &discarded});
    workers.ScheduleJob(&RunOwnedPayload, payload, &DiscardOwnedPayload);
  }
  while (ran.load() < 5) Thread::Sleep(0.001);
  workers.Stop();
  EXPECT_EQ(discarded.load(), 5 * rounds);
}

struct CallbackLog {
  std::vector<int> calls;
  BackgroundWorkers* workers;
};

void SecondCallback(void* data) { static_cast<CallbackLog*>(data)->calls.push_back(2); }

void FirstCallback(void* data) {
  CallbackLog& log = *static_cast<CallbackLog*>(data);
  log.calls.push_back(1);
  log.workers->AddMainThreadCallback(&SecondCallback, &log);
}

TEST_F(BackgroundWorkersTest, CallbacksAddedWhileRunningWaitForTheNextFrame) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  CallbackLog log{{}, &workers};
  workers.AddMainThreadCallback(&FirstCallback, &log);
  workers.RunMainThreadCallbacks();
  EXPECT_EQ(log.calls, (std::vector<int>{1}));
  workers.RunMainThreadCallbacks();
  EXPECT_EQ(log.calls, (std::vector<int>{1, 2}));
  workers.RunMainThreadCallbacks();
  EXPECT_EQ(log.calls, (std::vector<int>{1, 2}));
}

// A job that hands its payload to a main-thread callback, as a load integrated on the main thread does.
struct CallbackHandOver {
  BackgroundWorkers* workers;
  OwnedPayload* payload;
  Semaphore added;
};

void AddOwnedCallback(void* data) {
  CallbackHandOver& handOver = *static_cast<CallbackHandOver*>(data);
  handOver.workers->AddMainThreadCallback(&RunOwnedPayload, handOver.payload, &DiscardOwnedPayload);
  handOver.added.Signal();
}

TEST_F(BackgroundWorkersTest, StoppingHandsCallbacksThatNeverRanToTheirDiscardFunction) {
  BackgroundWorkers& workers = GetBackgroundWorkers();
  // The discard functions free the payloads: a payload left behind is also a leak for the sanitizer.
  std::atomic<int> ran{0}, discarded{0};
  // Added by a worker, then the workers stop before the main thread's next run.
  CallbackHandOver handOver{&workers, NewObjectWithLabel<OwnedPayload>(kMemDefault, __FILE__, __LINE__,
                                                                        OwnedPayload{&ran, &discarded}),
                            {}};
  workers.ScheduleJob(&AddOwnedCallback, &handOver);
  handOver.added.WaitForSignal();
  // One without a discard function holds nothing and is simply dropped.
  CallbackLog log{{}, &workers};
  workers.AddMainThreadCallback(&SecondCallback, &log);
  workers.Stop();
  EXPECT_EQ(discarded.load(), 1);
  // Nothing is left for a restart to run.
  ASSERT_TRUE(workers.Start());
  workers.RunMainThreadCallbacks();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_TRUE(log.calls.empty());
  workers.Stop();

  // Added while stopped, when no run takes it: the destruction lets it go.
  {
    BackgroundWorkers own;
    own.Stop();
    auto* payload = NewObjectWithLabel<OwnedPayload>(kMemDefault, __FILE__, __LINE__, OwnedPayload{&ran, &discarded});
    own.AddMainThreadCallback(&RunOwnedPayload, payload, &DiscardOwnedPayload);
    own.RunMainThreadCallbacks();
  }
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(discarded.load(), 2);
}

TEST(JobWorkerNameTest, EngineWorkersCarryTheirNameToTheSystem) {
  ScopedJobSystem scope(2);
  struct Probe {
    char name[32] = {};
    std::atomic<bool> onWorker{false};
  } probe;
  JobFence fence;
  // Kicked now and polled: the only worker runs it.
  ScheduleJob(
      fence,
      [](void* data) {
        Probe& p = *static_cast<Probe*>(data);
        pthread_getname_np(pthread_self(), p.name, sizeof(p.name));
        p.onWorker = !Thread::CurrentThreadIsMainThread();
      },
      &probe, kJobScheduleKickNow);
  while (!IsFenceDone(fence)) Thread::Sleep(0.0005);
  ClearFenceWithoutSync(fence);
  EXPECT_TRUE(probe.onWorker.load());
  EXPECT_STREQ(probe.name, "Worker Thread");
}

}  // namespace
