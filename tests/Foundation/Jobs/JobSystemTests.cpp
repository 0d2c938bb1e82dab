#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/Foundation/Jobs/WorkerSemaphore.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "tests/Foundation/Jobs/JobTestSupport.h"

namespace {

TEST(JobWorkerCountTest, KeepsOneProcessorForTheMainThreadAndCapsAt128) {
  struct Case {
    int processors;
    int workers;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {129, 128}, {500, 128}};
  for (const Case& c : cases) EXPECT_EQ(ComputeJobWorkerCount(c.processors), c.workers) << c.processors;
}

TEST(JobSystemLifecycleTest, CreateUseDestroyRepeatedly) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(IsJobSystemCreated());
    {
      ScopedJobSystem scope(GetProcessorCount());
      ASSERT_TRUE(IsJobSystemCreated());
      EXPECT_EQ(GetJobWorkerThreadCount(), ComputeJobWorkerCount(GetProcessorCount()));
      EXPECT_STREQ(GetJobSystem()->GetName(), "Orvex Job System");
      std::atomic<int> ran{0};
      JobFence fence;
      ScheduleJob(fence, [](void* d) { static_cast<std::atomic<int>*>(d)->fetch_add(1); }, &ran);
      SyncFence(fence);
      EXPECT_EQ(ran.load(), 1);
    }
    EXPECT_EQ(GetJobSystem(), nullptr);
    EXPECT_EQ(GetJobWorkerThreadCount(), 0);
  }
}

// ---------------------------------------------------------------------------------------------------
// Stress: random dependency chains over all workers.

constexpr int kStressGroups = 100000;
constexpr int kNoDependency = -1;

struct StressRun;

struct StressGroup {
  StressRun* run;
  int index;
  int firstJob;
  int jobCount;
  int dependency;
  bool hasCombine;
};

struct StressRun {
  std::vector<StressGroup> groups;
  std::unique_ptr<std::atomic<int>[]> jobRuns;
  std::unique_ptr<std::atomic<int64_t>[]> jobStart;
  std::unique_ptr<std::atomic<int>[]> jobsDone;
  std::unique_ptr<std::atomic<int>[]> combineRuns;
  // Stamp taken when the group's last job (or its combine) finished its work.
  std::unique_ptr<std::atomic<int64_t>[]> groupFinish;
  std::atomic<int64_t> clock{0};
  std::atomic<int> violations{0};

  explicit StressRun(int groupCount) : jobsDone(new std::atomic<int>[groupCount]) {
    combineRuns.reset(new std::atomic<int>[groupCount]);
    groupFinish.reset(new std::atomic<int64_t>[groupCount]);
    for (int i = 0; i < groupCount; ++i) {
      jobsDone[i] = 0;
      combineRuns[i] = 0;
      groupFinish[i] = -1;
    }
  }

  bool GroupComplete(int g) const {
    const StressGroup& group = groups[g];
    return jobsDone[g].load() == group.jobCount && (!group.hasCombine || combineRuns[g].load() == 1);
  }
};

void StressJob(void* data, unsigned index) {
  StressGroup& group = *static_cast<StressGroup*>(data);
  StressRun& run = *group.run;
  const int job = group.firstJob + static_cast<int>(index);
  run.jobStart[job] = run.clock.fetch_add(1);
  run.jobRuns[job].fetch_add(1);
  if (group.dependency != kNoDependency && !run.GroupComplete(group.dependency)) run.violations.fetch_add(1);
  if (run.jobsDone[group.index].fetch_add(1) + 1 == group.jobCount && !group.hasCombine)
    run.groupFinish[group.index] = run.clock.fetch_add(1);
}

void StressCombine(void* data) {
  StressGroup& group = *static_cast<StressGroup*>(data);
  StressRun& run = *group.run;
  if (run.jobsDone[group.index].load() != group.jobCount) run.violations.fetch_add(1);
  run.combineRuns[group.index].fetch_add(1);
  run.groupFinish[group.index] = run.clock.fetch_add(1);
}

class JobStressTest : public ::testing::TestWithParam<int> {};

TEST_P(JobStressTest, EveryJobRunsOnceAfterItsDependencyAndFencesReportOnlyCompletion) {
  ScopedJobSystem scope(GetParam());
  std::mt19937 random(12345);
  StressRun run(kStressGroups);
  run.groups.resize(kStressGroups);
  int jobs = 0;
  for (int i = 0; i < kStressGroups; ++i) {
    StressGroup& group = run.groups[i];
    group.run = &run;
    group.index = i;
    group.firstJob = jobs;
    group.jobCount = 1 + static_cast<int>(random() % 4);
    // Mostly short chains onto recent groups (often still running), some onto long-finished ones.
    const unsigned pick = random() % 8;
    if (i == 0 || pick == 0) {
      group.dependency = kNoDependency;
    } else if (pick == 1) {
      group.dependency = static_cast<int>(random() % i);
    } else {
      group.dependency = i - 1 - static_cast<int>(random() % std::min(i, 16));
    }
    group.hasCombine = random() % 5 == 0;
    jobs += group.jobCount;
  }
  run.jobRuns.reset(new std::atomic<int>[jobs]);
  run.jobStart.reset(new std::atomic<int64_t>[jobs]);
  for (int j = 0; j < jobs; ++j) {
    run.jobRuns[j] = 0;
    run.jobStart[j] = -1;
  }

  std::vector<JobFence> fences(kStressGroups);
  int earlyDoneChecked = 0;
  for (int i = 0; i < kStressGroups; ++i) {
    StressGroup& group = run.groups[i];
    const JobFence dependency = group.dependency == kNoDependency ? JobFence{} : fences[group.dependency];
    // Both kick modes: through the workers' queue, and straight to the ready stack or behind the dependency.
    const int32_t flags = (random() % 3 == 0) ? kJobScheduleKickNow : 0;
    ScheduleJobForEachDepends(fences[i], &StressJob, &group, group.jobCount, dependency,
                              group.hasCombine ? &StressCombine : nullptr, flags);
    if (i % 7 == 0) {
      const int probe = static_cast<int>(random() % (i + 1));
      if (IsFenceDone(fences[probe])) {
        ++earlyDoneChecked;
        if (!run.GroupComplete(probe)) run.violations.fetch_add(1);
      }
    }
  }

  std::vector<int> order(kStressGroups);
  for (int i = 0; i < kStressGroups; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (int g : order) {
    JobFence copy = fences[g];
    SyncFence(copy);
    EXPECT_FALSE(IsFenceArmed(copy));
    if (!run.GroupComplete(g)) run.violations.fetch_add(1);
  }

  EXPECT_EQ(run.violations.load(), 0);
  int wrongRuns = 0;
  for (int j = 0; j < jobs; ++j) wrongRuns += run.jobRuns[j].load() != 1;
  EXPECT_EQ(wrongRuns, 0);
  int misordered = 0;
  int doneFences = 0;
  for (int i = 0; i < kStressGroups; ++i) {
    const StressGroup& group = run.groups[i];
    doneFences += IsFenceDone(fences[i]);
    if (group.dependency == kNoDependency) continue;
    for (int j = group.firstJob; j < group.firstJob + group.jobCount; ++j)
      misordered += run.jobStart[j].load() <= run.groupFinish[group.dependency].load();
  }
  EXPECT_EQ(misordered, 0);
  EXPECT_EQ(doneFences, kStressGroups);
  // Not an assertion on scheduling speed: only that the probes above were not all vacuous.
  RecordProperty("early_done_probes", earlyDoneChecked);
}

// All processors of this machine, and a single-processor device (no workers).
INSTANTIATE_TEST_SUITE_P(Processors, JobStressTest, ::testing::Values(GetProcessorCount(), 1));

// ---------------------------------------------------------------------------------------------------
// Waiting inside jobs

struct NestedState {
  std::atomic<int> leaves{0};
};

struct NestedParent {
  NestedState* state;
  int depth;
};

void NestedJob(void* data, unsigned index) {
  NestedParent& self = static_cast<NestedParent*>(data)[index];
  if (self.depth == 0) {
    self.state->leaves.fetch_add(1);
    return;
  }
  // Each level waits on its own children's fence from inside a job.
  NestedParent children[4];
  for (NestedParent& child : children) child = NestedParent{self.state, self.depth - 1};
  JobFence fence;
  ScheduleJobForEach(fence, &NestedJob, children, 4);
  SyncFence(fence);
}

class JobNestedWaitTest : public ::testing::TestWithParam<int> {};

TEST_P(JobNestedWaitTest, JobsWaitingOnChildFencesDoNotDeadlock) {
  ScopedJobSystem scope(GetParam());
  NestedState state;
  NestedParent roots[16];
  for (NestedParent& root : roots) root = NestedParent{&state, 3};
  JobFence fence;
  ScheduleJobForEach(fence, &NestedJob, roots, 16);
  SyncFence(fence);
  EXPECT_EQ(state.leaves.load(), 16 * 4 * 4 * 4);
}

// One worker, and none: with one worker every waiting job is on that worker.
INSTANTIATE_TEST_SUITE_P(Processors, JobNestedWaitTest, ::testing::Values(GetProcessorCount(), 2, 1));

struct WorkerWaitState {
  pthread_t parent;
  std::atomic<int> childrenOnParentThread{0};
  std::atomic<int> children{0};
};

void ChildOnWaiter(void* data, unsigned) {
  WorkerWaitState& state = *static_cast<WorkerWaitState*>(data);
  state.children.fetch_add(1);
  if (pthread_equal(pthread_self(), state.parent)) state.childrenOnParentThread.fetch_add(1);
}

void ParentWaitingOnWorker(void* data) {
  WorkerWaitState& state = *static_cast<WorkerWaitState*>(data);
  state.parent = pthread_self();
  JobFence fence;
  ScheduleJobForEach(fence, &ChildOnWaiter, &state, 8);
  SyncFence(fence);
}

TEST(JobWorkerWaitTest, AWorkerWaitingOnAFenceRunsTheJobsItself) {
  // One worker and a main thread that only polls: the waiting worker is the only thread left to run
  // the children.
  ScopedJobSystem scope(2);
  WorkerWaitState state;
  JobFence fence;
  ScheduleJob(fence, &ParentWaitingOnWorker, &state);
  while (!IsFenceDone(fence)) Thread::Sleep(0.0005);
  ClearFenceWithoutSync(fence);
  EXPECT_FALSE(pthread_equal(state.parent, pthread_self()));
  EXPECT_EQ(state.children.load(), 8);
  EXPECT_EQ(state.childrenOnParentThread.load(), 8);
}

// ---------------------------------------------------------------------------------------------------
// Without workers: the waiting thread does everything, in a deterministic order.

struct Recorder {
  std::vector<int> order;
  std::vector<pthread_t> threads;
  static void Record(Recorder& r, int id) {
    r.order.push_back(id);
    r.threads.push_back(pthread_self());
  }
};

struct RecordedJob {
  Recorder* recorder;
  int id;
};

void RecordJob(void* data) {
  RecordedJob& job = *static_cast<RecordedJob*>(data);
  Recorder::Record(*job.recorder, job.id);
}

void RecordForEach(void* data, unsigned index) {
  RecordedJob& job = *static_cast<RecordedJob*>(data);
  Recorder::Record(*job.recorder, job.id + static_cast<int>(index));
}

class NoWorkerJobTest : public ::testing::Test {
 protected:
  // Queue links of groups that already ran are still queued; taking them returns the groups.
  void TearDown() override {
    while (ExecuteOneJob()) {
    }
  }

  ScopedJobSystem m_Scope{1};
  Recorder m_Recorder;
};

TEST_F(NoWorkerJobTest, EverythingRunsOnTheWaitingThreadAndEachWaitMovesOneQueuedGroup) {
  ASSERT_EQ(GetJobWorkerThreadCount(), 0);
  RecordedJob a{&m_Recorder, 10};
  RecordedJob b{&m_Recorder, 20};
  RecordedJob c{&m_Recorder, 30};
  JobFence fa, fb, fc;
  ScheduleJobForEach(fa, &RecordForEach, &a, 3);
  ScheduleJob(fb, &RecordJob, &b);
  ScheduleJob(fc, &RecordJob, &c);
  EXPECT_TRUE(m_Recorder.order.empty());
  EXPECT_FALSE(IsFenceDone(fa));

  // The waiter runs the group's first job itself, then the rest from the ready stack (last pushed
  // first); the wait ends by moving the oldest queued group along: that is fa's own link, already
  // started, so nothing new becomes ready.
  SyncFence(fa);
  EXPECT_EQ(m_Recorder.order, (std::vector<int>{10, 11, 12}));
  // The next wait moves fb's group to the ready stack without running it ...
  SyncFence(fc);
  EXPECT_EQ(m_Recorder.order, (std::vector<int>{10, 11, 12, 30}));
  EXPECT_FALSE(IsFenceDone(fb));
  // ... where any thread helping with jobs finds it.
  EXPECT_TRUE(ExecuteOneJob());
  EXPECT_EQ(m_Recorder.order, (std::vector<int>{10, 11, 12, 30, 20}));
  EXPECT_TRUE(IsFenceDone(fb));
  ClearFenceWithoutSync(fb);
  for (pthread_t t : m_Recorder.threads) EXPECT_TRUE(pthread_equal(t, pthread_self()));
}

TEST_F(NoWorkerJobTest, KickNowBehindAnUnstartedDependencyStartsItAndQueuesBehindIt) {
  JobSystem& system = *GetJobSystem();
  RecordedJob a{&m_Recorder, 1};
  RecordedJob b{&m_Recorder, 100};
  JobGroup* groupA = system.CreateForEachGroup(&RecordForEach, &a, 2, nullptr, nullptr, 0);
  const JobFence fa = system.KickJobGroup(groupA, JobKickMode::kQueued);
  JobGroup* groupB = system.CreateJobGroup(1, fa.group, fa.tag);
  JobInfo::FromNode(groupB->state.Peek())->SetFunction(&RecordJob, &b);
  const JobFence fb = system.KickJobGroup(groupB, JobKickMode::kNow);

  // A is running now (its jobs ready), B's job sits among A's waiters.
  EXPECT_EQ(groupA->state.GetTag() & 1, 1u);
  EXPECT_FALSE(JobSystem::IsGroupDone(fa.group, fa.tag));
  ASSERT_TRUE(system.RunNextJob());
  EXPECT_EQ(m_Recorder.order.size(), 1u);
  EXPECT_FALSE(JobSystem::IsGroupDone(fb.group, fb.tag));
  ASSERT_TRUE(system.RunNextJob());
  EXPECT_TRUE(JobSystem::IsGroupDone(fa.group, fa.tag));
  ASSERT_TRUE(system.RunNextJob());
  ASSERT_EQ(m_Recorder.order.size(), 3u);
  EXPECT_EQ(m_Recorder.order[2], 100);
  EXPECT_TRUE(JobSystem::IsGroupDone(fb.group, fb.tag));
  // A's queue link is still in the kick queue; taking it drops the last reference.
  EXPECT_FALSE(system.RunNextJob());
  EXPECT_TRUE(system.ProcessKickedGroup());
  EXPECT_FALSE(ExecuteOneJob());
}

TEST_F(NoWorkerJobTest, AFenceStaysDoneAfterItsGroupIsRecycledAndReused) {
  RecordedJob a{&m_Recorder, 1};
  RecordedJob b{&m_Recorder, 2};
  JobFence first, kept;
  ScheduleJob(first, &RecordJob, &a);
  kept = first;
  SyncFence(first);
  EXPECT_FALSE(IsFenceArmed(first));
  JobFence second;
  ScheduleJob(second, &RecordJob, &b);
  // The free list is last in, first out: the second job reuses the first one's group.
  ASSERT_EQ(second.group, kept.group);
  EXPECT_TRUE(IsFenceDone(kept));
  EXPECT_FALSE(IsFenceDone(second));
  // Waiting on the stale fence returns at once without running the new use.
  JobFence stale = kept;
  SyncFence(stale);
  SyncFence(second);
  EXPECT_EQ(m_Recorder.order, (std::vector<int>{1, 2}));
}

struct OuterJob {
  JobFence* inner;
  RecordedJob* record;
};

void SyncInnerThenRecord(void* data) {
  OuterJob& job = *static_cast<OuterJob*>(data);
  SyncFence(*job.inner);
  RecordJob(job.record);
}

TEST_F(NoWorkerJobTest, AGroupWhoseQueueLinkIsTakenWhileItRunsComesBackThroughItsCompleter) {
  // The outer job's wait for the inner fence ends by taking the oldest queue link, which is the outer
  // group's own while that group still runs on this thread; the outer wait then takes the inner link.
  RecordedJob innerRecord{&m_Recorder, 2};
  RecordedJob outerRecord{&m_Recorder, 1};
  JobFence innerFence, outerFence;
  OuterJob outer{&innerFence, &outerRecord};
  {
    JobBatch batch(0, JobBatch::kNeverKick);
    batch.ScheduleJobDepends(outerFence, &SyncInnerThenRecord, &outer, JobFence{});
    batch.ScheduleJobDepends(innerFence, &RecordJob, &innerRecord, JobFence{});
  }
  JobGroup* const groups[2] = {outerFence.group, innerFence.group};
  SyncFence(outerFence);
  EXPECT_EQ(m_Recorder.order, (std::vector<int>{2, 1}));
  EXPECT_FALSE(ExecuteOneJob());

  // Both groups are back on the free list, each exactly once: the next groups made are these two and
  // one other, all different.
  JobSystem& system = *GetJobSystem();
  JobGroup* next[3];
  for (JobGroup*& group : next) group = system.CreateJobGroup(0, nullptr, 0);
  for (JobGroup* group : groups) EXPECT_EQ(std::count(std::begin(next), std::end(next), group), 1);
  EXPECT_TRUE(next[0] != next[1] && next[1] != next[2] && next[0] != next[2]);
  for (JobGroup* group : next) EXPECT_EQ(system.KickJobGroup(group, JobKickMode::kQueued).group, nullptr);
}

TEST_F(NoWorkerJobTest, KickingAGroupWithoutJobsGivesTheEmptyFence) {
  JobSystem& system = *GetJobSystem();
  const JobFence fence = system.KickJobGroup(system.CreateJobGroup(0, nullptr, 0), JobKickMode::kQueued);
  EXPECT_EQ(fence.group, nullptr);
  EXPECT_EQ(fence.tag, 0);
  EXPECT_TRUE(IsFenceDone(fence));
}

// ---------------------------------------------------------------------------------------------------

struct CombineState {
  std::atomic<int> jobs{0};
  std::atomic<int> combines{0};
  std::atomic<int> jobsSeenByCombine{-1};
  pthread_t jobThreads[4];
  pthread_t combineThread;
};

void CombineCountJob(void* data, unsigned index) {
  CombineState& s = *static_cast<CombineState*>(data);
  s.jobThreads[index] = pthread_self();
  s.jobs.fetch_add(1);
}

void CombineCountCombine(void* data) {
  CombineState& s = *static_cast<CombineState*>(data);
  s.jobsSeenByCombine = s.jobs.load();
  s.combineThread = pthread_self();
  s.combines.fetch_add(1);
}

// Which job drops the count last is not observable from inside the jobs, so the test only asks for one
// of the threads that ran them.
TEST(JobCombineTest, RunsOnceAfterTheLastJobOnAThreadThatRanAJob) {
  ScopedJobSystem scope(GetProcessorCount());
  JobSystem& system = *GetJobSystem();
  for (int round = 0; round < 200; ++round) {
    CombineState state;
    JobGroup* group = system.CreateForEachGroup(&CombineCountJob, &state, 4, &CombineCountCombine,
                                                system.GetDefaultDependency(), system.GetDefaultDependencyTag());
    ASSERT_EQ(group->jobCount.load() & kJobCountMask, 5u);
    JobFence fence = system.KickJobGroup(group, JobKickMode::kQueued);
    SyncFence(fence);
    ASSERT_EQ(state.combines.load(), 1);
    ASSERT_EQ(state.jobsSeenByCombine.load(), 4);
    ASSERT_TRUE(std::any_of(std::begin(state.jobThreads), std::end(state.jobThreads),
                            [&](pthread_t t) { return pthread_equal(t, state.combineThread) != 0; }));
  }
}

// ---------------------------------------------------------------------------------------------------

void CountUp(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }

TEST(JobShutdownTest, StopWhenIdleRunsKickedWorkAndASecondShutdownDoesNothing) {
  ScopedJobSystem scope(1);  // only for the free lists
  std::atomic<int> ran{0};
  {
    JobSystem system(3, -1, 3, "Test System", "Test Worker");
    for (int i = 0; i < 500; ++i) system.ScheduleJob(&CountUp, &ran, nullptr, 0, JobKickMode::kQueued);
    system.Shutdown(JobSystem::kQuitWhenIdle);
    EXPECT_EQ(ran.load(), 500);
    system.Shutdown(JobSystem::kQuitNow);
  }
  EXPECT_EQ(ran.load(), 500);
}

// ---------------------------------------------------------------------------------------------------
// For-each groups far larger than their records: every index once, the combine after all of them.

struct WideForEach {
  std::unique_ptr<std::atomic<int>[]> runs;
  std::atomic<int> done{0};
  std::atomic<int> combines{0};
  std::atomic<int> doneSeenByCombine{-1};
};

void WideJob(void* data, unsigned index) {
  WideForEach& w = *static_cast<WideForEach*>(data);
  w.runs[index].fetch_add(1);
  w.done.fetch_add(1);
}

void WideCombine(void* data) {
  WideForEach& w = *static_cast<WideForEach*>(data);
  w.doneSeenByCombine = w.done.load();
  w.combines.fetch_add(1);
}

class JobWideForEachTest : public ::testing::TestWithParam<int> {};

TEST_P(JobWideForEachTest, EveryIndexRunsOnceAndTheCombineAfterAll) {
  ScopedJobSystem scope(GetParam());
  // Counts around the number of records a group makes, and far above it, behind a running dependency.
  const int counts[] = {1, 7, 31, 33, 64, 1000, 10007};
  for (int count : counts) {
    WideForEach wide;
    wide.runs.reset(new std::atomic<int>[count]);
    for (int i = 0; i < count; ++i) wide.runs[i] = 0;
    JobFence before, fence;
    std::atomic<int> ran{0};
    ScheduleJobForEach(before, [](void* d, unsigned) { static_cast<std::atomic<int>*>(d)->fetch_add(1); }, &ran, 3);
    ScheduleJobForEachDepends(fence, &WideJob, &wide, count, before, &WideCombine);
    SyncFence(fence);
    SyncFence(before);
    int wrong = 0;
    for (int i = 0; i < count; ++i) wrong += wide.runs[i].load() != 1;
    EXPECT_EQ(wrong, 0) << count;
    EXPECT_EQ(wide.combines.load(), 1) << count;
    EXPECT_EQ(wide.doneSeenByCombine.load(), count) << count;
    EXPECT_EQ(ran.load(), 3);
  }
  // Created, not kicked: the count stands for every job and the combine, whatever the records.
  JobSystem& system = *GetJobSystem();
  WideForEach wide;
  wide.runs.reset(new std::atomic<int>[1000]);
  for (int i = 0; i < 1000; ++i) wide.runs[i] = 0;
  JobGroup* group = system.CreateForEachGroup(&WideJob, &wide, 1000, &WideCombine, nullptr, 0);
  EXPECT_EQ(group->jobCount.load() & kJobCountMask, 1001u);
  JobFence fence = system.KickJobGroup(group, JobKickMode::kQueued);
  SyncFence(fence);
  EXPECT_EQ(wide.done.load(), 1000);
  EXPECT_EQ(wide.combines.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Processors, JobWideForEachTest, ::testing::Values(GetProcessorCount(), 2, 1));

// ---------------------------------------------------------------------------------------------------
// Waking sleeping workers. The main thread here only looks at fences and never runs a job, so a
// wake-up that goes astray leaves work nobody runs: each wait gives up at a deadline instead of hanging.

TEST(WorkerSemaphoreTest, WakeUpsGivenBeforeASleepAreBankedUpToTheMaximumAndLaterOnesReachTheSleeper) {
  WorkerSemaphore semaphore;
  semaphore.maximum = 2;
  semaphore.Release(5);
  EXPECT_EQ(semaphore.count.load(), 2);
  EXPECT_FALSE(semaphore.HasSleepers());
  // Two banked wake-ups let two workers through without sleeping.
  EXPECT_FALSE(semaphore.AnnounceSleep());
  EXPECT_FALSE(semaphore.AnnounceSleep());
  // The third counts as a sleeper until a wake-up comes; the one given then is a signal, not banked,
  // so its sleep returns at once.
  EXPECT_TRUE(semaphore.AnnounceSleep());
  EXPECT_TRUE(semaphore.HasSleepers());
  semaphore.Release(1);
  EXPECT_EQ(semaphore.count.load(), 0);
  semaphore.Sleep();
  EXPECT_FALSE(semaphore.HasSleepers());
}

bool WaitUntilDoneWithoutHelping(const JobFence& fence, std::chrono::steady_clock::time_point deadline) {
  while (!IsFenceDone(fence)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Thread::Sleep(0);
  }
  return true;
}

TEST(JobWakeTest, AKickAsTheWorkersFallAsleepStillReachesOne) {
  ScopedJobSystem scope(3);
  std::atomic<int> ran{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  constexpr int kRounds = 400;
  for (int round = 0; round < kRounds; ++round) {
    // Pauses from nothing to well past the time idle workers poll before they sleep, so that kicks
    // land before, during and after their move to the semaphore.
    const auto kickAt = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 200);
    while (std::chrono::steady_clock::now() < kickAt) SpinWaitHint();
    JobFence fence;
    ScheduleJob(fence, &CountUp, &ran);
    ASSERT_TRUE(WaitUntilDoneWithoutHelping(fence, deadline)) << "round " << round;
    ClearFenceWithoutSync(fence);
  }
  EXPECT_EQ(ran.load(), kRounds);
}

// Every job of the batch stays running until all of them are, which only every worker together can do.
struct Rendezvous {
  int expected;
  std::atomic<int> arrived{0};
  std::atomic<int> met{0};
  std::chrono::steady_clock::time_point deadline;
};

void MeetTheOthers(void* data) {
  Rendezvous& r = *static_cast<Rendezvous*>(data);
  r.arrived.fetch_add(1);
  while (r.arrived.load() < r.expected) {
    if (std::chrono::steady_clock::now() > r.deadline) return;
    SpinWaitHint();
  }
  r.met.fetch_add(1);
}

TEST(JobWakeTest, ABatchWakesEverySleepingWorker) {
  ScopedJobSystem scope(4);
  const int workers = GetJobWorkerThreadCount();
  ASSERT_EQ(workers, 3);
  for (int round = 0; round < 20; ++round) {
    // Long enough for every worker to have stopped polling and gone to sleep.
    Thread::Sleep(0.002);
    Rendezvous r;
    r.expected = workers;
    r.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<JobFence> fences(static_cast<size_t>(workers));
    {
      JobBatch batch(0, JobBatch::kNeverKick);
      for (JobFence& f : fences) batch.ScheduleJobDepends(f, &MeetTheOthers, &r, JobFence{});
    }
    for (JobFence& f : fences) {
      ASSERT_TRUE(WaitUntilDoneWithoutHelping(f, r.deadline + std::chrono::seconds(1))) << "round " << round;
      ClearFenceWithoutSync(f);
    }
    ASSERT_EQ(r.met.load(), workers) << "round " << round;
  }
}

// ---------------------------------------------------------------------------------------------------
// Records held in a thread's own cache when the job system goes.

struct CachingThread {
  std::atomic<int> stage{0};
  std::atomic<int> ran{0};
};

void* ScheduleThenWaitForTheSystemToGo(void* data) {
  CachingThread& state = *static_cast<CachingThread*>(data);
  std::vector<JobFence> fences(200);
  for (JobFence& f : fences) ScheduleJob(f, &CountUp, &state.ran);
  for (JobFence& f : fences) SyncFence(f);
  state.stage = 1;
  // Still alive, its cache holding records, while the system is destroyed; then it exits.
  while (state.stage.load() != 2) Thread::Sleep(0.0005);
  return nullptr;
}

TEST(JobRecordCacheTest, DestroyingTheSystemFreesRecordsStillCachedByALiveThread) {
  // Once for the allocations a first system makes only once per process (the main thread's waiter).
  { ScopedJobSystem warm(4); }
  const long before = LiveAllocationCount();
  CachingThread state;
  Thread helper;
  {
    ScopedJobSystem scope(4);
    helper.Run(&ScheduleThenWaitForTheSystemToGo, &state);
    while (state.stage.load() != 1) Thread::Sleep(0.0005);
  }
  // Counted only once the thread is gone, with its own thread memory: its exit must neither give the
  // freed records back nor leave any behind.
  state.stage = 2;
  helper.WaitForExit(false);
  EXPECT_EQ(state.ran.load(), 200);
  EXPECT_EQ(LiveAllocationCount(), before);
  // A new system starts from empty lists; the thread's stale cache was never used again.
  ScopedJobSystem again(4);
  JobFence fence;
  ScheduleJob(fence, &CountUp, &state.ran);
  SyncFence(fence);
  EXPECT_EQ(state.ran.load(), 201);
}

// ---------------------------------------------------------------------------------------------------

void TinyJob(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed); }
void TinyForEach(void* data, unsigned) { static_cast<std::atomic<int>*>(data)->fetch_add(1, std::memory_order_relaxed); }
void TinyCombine(void*) {}

// One round of everything the scheduling calls do: single jobs, dependent jobs, for-each groups with
// and without combine, multiple jobs, an empty for-each and a batch.
void ScheduleMixedRound(std::atomic<int>& counter, JobFence* fences, int count) {
  const JobFunctionAndData pairs[3] = {{&TinyJob, &counter}, {&TinyJob, &counter}, {&TinyJob, &counter}};
  for (int i = 0; i < count; i += 6) {
    ScheduleJob(fences[i], &TinyJob, &counter);
    ScheduleJobDepends(fences[i + 1], &TinyJob, &counter, fences[i], kJobScheduleKickNow);
    ScheduleJobForEachDepends(fences[i + 2], &TinyForEach, &counter, 4, fences[i + 1], &TinyCombine);
    ScheduleMultipleJobsNoDepends(fences[i + 3], pairs, 3);
    ScheduleJobForEach(fences[i + 4], &TinyForEach, &counter, 0);
    JobBatch batch;
    batch.ScheduleJobDepends(fences[i + 5], &TinyJob, &counter, fences[i + 3]);
  }
}

// Holds every worker in one job at once: proof that each has started and made its thread memory, which
// would otherwise be an allocation counted against the scheduling that happens to run meanwhile.
void WaitForEveryWorkerToRun() {
  const int workers = GetJobWorkerThreadCount();
  if (workers == 0) return;
  struct Barrier {
    std::atomic<int> arrived{0};
    int expected;
  } barrier;
  barrier.expected = workers;
  JobFence fence;
  ScheduleJobForEach(
      fence,
      [](void* data, unsigned) {
        Barrier& b = *static_cast<Barrier*>(data);
        b.arrived.fetch_add(1);
        while (b.arrived.load() < b.expected) Thread::Sleep(0);
      },
      &barrier, workers, nullptr, kJobScheduleKickNow);
  // Polling instead of syncing: the main thread must not take one of the barrier's jobs.
  while (!IsFenceDone(fence)) Thread::Sleep(0.0005);
  ClearFenceWithoutSync(fence);
}

class JobSteadyStateTest : public ::testing::TestWithParam<int> {};

TEST_P(JobSteadyStateTest, SchedulingAllocatesNothingOnceTheFreeListsAreWarm) {
  ScopedJobSystem scope(GetParam());
  constexpr int kRound = 60;
  const int warm = WarmUpJobCount(1000, 3000);
  std::atomic<int> counter{0};
  std::vector<JobFence> fences(warm);
  // Warm far beyond one round's needs: a batch that is not kicked holds all its groups and records at
  // once. Groups of completed fences can stay out of the free list for a while (their queue link not
  // yet taken by a worker, or held in the cache of the worker that took it), so a warm-up that only
  // ran rounds, or one the workers' caches could swallow, would leave the margin to chance.
  {
    JobBatch batch(0, JobBatch::kNeverKick);
    for (JobFence& f : fences) batch.ScheduleJobDepends(f, &TinyJob, &counter, JobFence{});
  }
  for (JobFence& f : fences) SyncFence(f);
  WaitForEveryWorkerToRun();
  ScheduleMixedRound(counter, fences.data(), kRound);
  for (int i = 0; i < kRound; ++i) SyncFence(fences[i]);

  const long before = LiveAllocationCount();
  for (int round = 0; round < 200; ++round) {
    ScheduleMixedRound(counter, fences.data(), kRound);
    for (int i = 0; i < kRound; ++i) SyncFence(fences[i]);
    // A group this thread ran itself returns to the free list only once its queue link is taken; on a
    // busy machine the workers may not get to that for a long time, so this thread takes the links.
    while (ExecuteOneJob()) {
    }
  }
  const long after = LiveAllocationCount();
  EXPECT_EQ(after, before);
  // 1 + 1 + 4 + 3 + 0 + 1 jobs per six fences.
  EXPECT_EQ(counter.load(), warm + 201 * kRound / 6 * 10);
}

INSTANTIATE_TEST_SUITE_P(Processors, JobSteadyStateTest, ::testing::Values(GetProcessorCount(), 1));

// The main thread syncs a batch front to back while the workers take its queue links from the front
// too: they meet on the same groups, the main thread running some whose links a worker takes meanwhile
// and the other way round, and jobs that schedule and wait for jobs of their own run on both sides.
struct RaceJob {
  std::atomic<int>* runs;
  int spin;
  bool spawn;
};

void RunRaceJob(void* data) {
  RaceJob& job = *static_cast<RaceJob*>(data);
  // Long enough now and then for another thread to reach the group while it runs.
  for (int i = 0; i < job.spin; ++i) SpinWaitHint();
  if (job.spawn) {
    JobFence child;
    ScheduleJob(child, &TinyJob, job.runs);
    SyncFence(child);
  }
  job.runs->fetch_add(1, std::memory_order_relaxed);
}

class JobBatchMeetingTest : public ::testing::TestWithParam<int> {};

TEST_P(JobBatchMeetingTest, EveryJobRunsOnceEveryFenceEndsDoneAndEveryGroupComesBackOnce) {
  ScopedJobSystem scope(GetParam());
  constexpr int kJobs = 64;
  // Enough rounds that the groups a lost return would cost outnumber the warm-up's margin, which
  // itself covers what the record caches can hold (WarmUpJobCount).
  constexpr int kRounds = 250;
  const int warm = WarmUpJobCount(1000, 5000);
  std::atomic<int> runs{0};
  std::vector<RaceJob> jobs(kJobs);
  int perRound = 0;
  for (int i = 0; i < kJobs; ++i) {
    jobs[i] = RaceJob{&runs, (i % 3) * 300, i % 5 == 0};
    perRound += jobs[i].spawn ? 2 : 1;
  }
  std::vector<JobFence> fences(warm);
  // Warm far beyond a round's needs, as the steady-state test does: groups whose links a worker has not
  // taken yet are out of the free list for a while.
  {
    JobBatch batch(0, JobBatch::kNeverKick);
    for (JobFence& f : fences) batch.ScheduleJobDepends(f, &TinyJob, &runs, JobFence{});
  }
  for (JobFence& f : fences) SyncFence(f);
  WaitForEveryWorkerToRun();
  while (ExecuteOneJob()) {
  }

  auto round = [&] {
    {
      JobBatch batch;
      for (int i = 0; i < kJobs; ++i) batch.ScheduleJobDepends(fences[i], &RunRaceJob, &jobs[i], JobFence{});
    }
    // The batch kicks as it fills, so a group may already have run and come back for a later job of
    // the same batch, under a later tag; a group returned twice would be handed out twice for one use.
    std::vector<std::pair<JobGroup*, int32_t>> uses;
    for (int i = 0; i < kJobs; ++i) uses.emplace_back(fences[i].group, fences[i].tag);
    std::sort(uses.begin(), uses.end());
    EXPECT_EQ(std::unique(uses.begin(), uses.end()), uses.end());
    for (int i = 0; i < kJobs; ++i) SyncFence(fences[i]);
    while (ExecuteOneJob()) {
    }
  };
  round();
  const long before = LiveAllocationCount();
  const int runsBefore = runs.load();
  for (int r = 0; r < kRounds; ++r) round();
  EXPECT_EQ(runs.load(), runsBefore + kRounds * perRound);
  // A group lost between its queue link and its completer would be replaced by a new one sooner or later.
  EXPECT_EQ(LiveAllocationCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Processors, JobBatchMeetingTest, ::testing::Values(GetProcessorCount(), 2));

// An offer is run once by the worker that takes it or withdrawn by its owner, never both and never
// neither. Withdrawn at once, the owner races the looking worker, so either may win a round; withdrawn
// only after its run, the owner must be told it was too late. With the only worker busy in a job
// nobody is looking, and the offer is refused.
struct OfferRuns {
  std::atomic<int> runs{0};
};

// Ordered, so that the owner seeing the count may reuse the offer's record the worker read before.
void CountOfferRun(void* data) { static_cast<OfferRuns*>(data)->runs.fetch_add(1); }

struct HeldInJob {
  std::atomic<bool> began{false}, release{false};
};

void HoldInJob(void* data) {
  auto* held = static_cast<HeldInJob*>(data);
  held->began = true;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!held->release.load() && std::chrono::steady_clock::now() < giveUp) SpinWaitHint();
}

TEST(JobOfferTest, AnOfferRunsOnceOnAWorkerOrIsWithdrawnAndNobodyLookingRefusesIt) {
  constexpr int kRounds = 2000;
  auto records = std::make_unique<OfferRuns[]>(kRounds);
  auto withdrawn = std::make_unique<bool[]>(kRounds);
  {
    ScopedJobSystem jobs(2);
    ASSERT_EQ(GetJobWorkerThreadCount(), 1);
    JobSystem& system = *GetJobSystem();
    // The records stay until the workers have stopped, so a late run of a withdrawn offer is counted.
    const auto waitFor = [](const std::function<bool()>& done) {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
      }
    };
    // A worker that has gone to sleep looks again once a kick wakes it.
    const auto offerWhenLooking = [&](JobSystem::JobOffer* offer) {
      return waitFor([&] {
        if (system.Offer(offer)) return true;
        JobFence wake;
        ScheduleJob(wake, [](void*) {}, nullptr, kJobScheduleKickNow);
        SyncFence(wake);
        return false;
      });
    };
    for (int round = 0; round < kRounds; ++round) {
      OfferRuns& record = records[static_cast<size_t>(round)];
      JobSystem::JobOffer offer{&CountOfferRun, &record};
      // The worker looks only between jobs and before it sleeps: offered until it is looking.
      ASSERT_TRUE(offerWhenLooking(&offer)) << round;
      const bool atOnce = round % 2 == 0;
      if (atOnce && system.Withdraw(&offer)) {
        withdrawn[static_cast<size_t>(round)] = true;
        continue;
      }
      ASSERT_TRUE(waitFor([&] { return record.runs.load() == 1; })) << round;
      EXPECT_FALSE(system.Withdraw(&offer)) << round;
    }
    HeldInJob held;
    JobFence holding;
    ScheduleJob(holding, &HoldInJob, &held, kJobScheduleKickNow);
    ASSERT_TRUE(waitFor([&] { return held.began.load(); }));
    OfferRuns refused;
    JobSystem::JobOffer offer{&CountOfferRun, &refused};
    EXPECT_FALSE(system.Offer(&offer));
    held.release = true;
    SyncFence(holding);
    EXPECT_EQ(refused.runs.load(), 0);
  }
  for (int round = 0; round < kRounds; ++round)
    ASSERT_EQ(records[static_cast<size_t>(round)].runs.load(), withdrawn[static_cast<size_t>(round)] ? 0 : 1) << round;
}

}  // namespace
