/*
 * Exercises job scheduling from the splitting of items into ranges up to the joining of the jobs
 * that process them. The range and packer tests compare computed splits with tables. The fence,
 * batch and shared for-each tests run small jobs that bump atomic counters, and read the results
 * once a sync or Finish has joined them. A job system must be alive while jobs are scheduled, so
 * those tests hold a ScopedJobSystem, whose processor count sets the number of workers; with one
 * processor there are none, and the calling thread runs the jobs. Data handed to a job lives on
 * the test's stack or in its fixture, so it has to outlast the join.
 */
#include "Runtime/Foundation/Jobs/JobScheduling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "tests/Foundation/Jobs/JobTestSupport.h"

namespace {

// The minimum limits the split before the worker count does: 150 items at 100 a range give 2 jobs,
// although 3 workers would allow 8. No items give no jobs.
TEST(JobRangeCountTest, TwoPerWorkerPlusTwoAtMostSixteenAndOneWithoutWorkers) {
  struct Case {
    int processors;
    int items;
    int minimum;
    int jobs;
  };
  const Case cases[] = {
      {4, 10000, 100, 8},  // 3 workers: 2 x 3 + 2
      {21, 10000, 100, 16},  // 20 workers: the cap of 16
      {1, 10000, 100, 1},  // no workers
      {4, 150, 100, 2},
      {4, 0, 100, 0},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because the expected count depends on the workers of the job system
    // alive at the call.
    ScopedJobSystem scope(c.processors);
    EXPECT_EQ(GetJobCountForRanges(c.items, c.minimum), c.jobs) << c.processors << " processors, " << c.items;
  }
}

// The range size is the item count divided by the jobs, rounded up: 10 items over 3 jobs give 4, 4
// and the remaining 2. Rounding up can use the items early: 9 over 4 gives size 3, so three ranges
// are enough and the fourth is not written.
TEST(JobRangeFillTest, EqualRangesWithTheRestInTheLast) {
  struct Case {
    int items;
    int jobs;
    std::vector<std::pair<int64_t, int64_t>> ranges;
  };
  const Case cases[] = {
      {10, 3, {{0, 4}, {4, 4}, {8, 2}}},
      {9, 4, {{0, 3}, {3, 3}, {6, 3}}},  // fewer ranges than jobs asked for
      {0, 1, {}},
      {0, 0, {}},  // what the range count gives for no items with workers
      {1, 16, {{0, 1}}},
  };
  for (const Case& c : cases) {
    JobRange ranges[kMaxJobRanges] = {};
    const int written = FillJobRanges(ranges, c.items, c.jobs);
    // Fatal on a mismatch, since the loop below indexes the expected ranges by the written count.
    ASSERT_EQ(written, static_cast<int>(c.ranges.size())) << c.items << " items, " << c.jobs << " jobs";
    for (int i = 0; i < written; ++i) {
      EXPECT_EQ(ranges[i].startIndex, c.ranges[i].first);
      EXPECT_EQ(ranges[i].itemCount, c.ranges[i].second);
      // Each range carries the number really written, not the number asked for: 3 for 9 items and
      // 4 jobs.
      EXPECT_EQ(ranges[i].totalRanges, written);
    }
  }
}

// Parallel ranges: at most 16 jobs whose ranges cover every index exactly once.
struct RangeRun {
  JobRange ranges[kMaxJobRanges];
  // One counter per item, so both a gap and an overlap between ranges show up as a count other
  // than 1.
  std::unique_ptr<std::atomic<int>[]> hits;
  std::atomic<int> jobs{0};
};

// The job index selects a range, not an item; the items are walked inside the job.
void RunRange(void* data, unsigned index) {
  RangeRun& run = *static_cast<RangeRun*>(data);
  run.jobs.fetch_add(1);
  const JobRange& range = run.ranges[index];
  for (int64_t i = range.startIndex; i < range.startIndex + range.itemCount; ++i) run.hits[i].fetch_add(1);
}

class JobParallelRangeTest : public ::testing::TestWithParam<int> {};

TEST_P(JobParallelRangeTest, SplitsIntoAtMostSixteenJobsCoveringEveryIndexOnce) {
  ScopedJobSystem scope(GetParam());
  // 15, 16 and 17 lie around the cap of 16 ranges, and 100003 does not divide evenly by 16.
  for (int items : {0, 1, 15, 16, 17, 1000, 100003}) {
    for (int minimum : {1, 64}) {
      RangeRun run;
      run.hits.reset(new std::atomic<int>[items + 1]);
      // Set by hand because a default-initialized array of atomics does not start at zero in every
      // language standard.
      for (int i = 0; i < items; ++i) run.hits[i] = 0;
      const int count = ConfigureJobRanges(run.ranges, items, minimum);
      // Must stop the test here: RunRange would otherwise read past the end of the ranges array.
      ASSERT_LE(count, kMaxJobRanges);
      JobFence fence;
      ScheduleJobForEach(fence, &RunRange, &run, count);
      SyncFence(fence);
      // For zero items this also shows that a for-each of count 0 runs no job and that its fence
      // can still be synced.
      EXPECT_EQ(run.jobs.load(), count);
      int wrong = 0;
      // Mismatches are summed, so a bad split of 100003 items reports one failure instead of
      // thousands.
      for (int i = 0; i < items; ++i) wrong += run.hits[i].load() != 1;
      EXPECT_EQ(wrong, 0) << items << " items, minimum " << minimum;
      if (items > 0) {
        EXPECT_GE(count, 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Processors, JobParallelRangeTest, ::testing::Values(GetProcessorCount(), 1, 64));

// Adding items fills the open batch before starting the next one. 250 items at capacity 100 become
// 100, 100 and 50; the next 60 first top up the third batch with 50, then put 10 in a fourth.
// Range starts count from the owner's own first item, and owners are numbered in the order they
// were added.
TEST(JobRangePackerTest, FillsFixedCapacityBatchesAcrossOwners) {
  JobRangePacker::Batch batches[8] = {};
  JobRangePacker packer;
  packer.batches = batches;
  packer.batchCapacity = 100;
  dynamic_array<JobRange> ranges;
  dynamic_array<int32_t> owners;

  const JobRangePacker::Added first = packer.AddItems(250, ranges, owners);
  EXPECT_EQ(first.firstRange, 0);
  EXPECT_EQ(first.rangeCount, 3);
  const JobRangePacker::Added second = packer.AddItems(60, ranges, owners);
  EXPECT_EQ(second.firstRange, 3);
  EXPECT_EQ(second.rangeCount, 2);

  struct Expected {
    int64_t start, count;
    int32_t owner;
  };
  const Expected expected[] = {{0, 100, 0}, {100, 100, 0}, {200, 50, 0}, {0, 50, 1}, {50, 10, 1}};
  ASSERT_EQ(ranges.size(), 5u);
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(ranges[i].startIndex, expected[i].start) << i;
    EXPECT_EQ(ranges[i].itemCount, expected[i].count) << i;
    EXPECT_EQ(owners[i], expected[i].owner) << i;
  }
  EXPECT_EQ(packer.batchIndex, 3);
  // First range and range count of each batch. The third holds ranges 2 and 3, the tail of owner 0
  // and the head of owner 1.
  const int64_t batchRanges[4][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 1}};
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(batches[b].firstRange, batchRanges[b][0]) << b;
    EXPECT_EQ(batches[b].rangeCount, batchRanges[b][1]) << b;
  }
}

// ---------------------------------------------------------------------------------------------------

void Increment(void* data) { static_cast<std::atomic<int>*>(data)->fetch_add(1); }

// m_Scope is declared first, so it is built before the other members and destroyed after them.
// Jobs write to m_Count, so a test has to see its jobs finished before it returns.
class JobFenceTest : public ::testing::TestWithParam<int> {
 protected:
  JobFenceTest() : m_Scope(GetParam()) {}
  ScopedJobSystem m_Scope;
  std::atomic<int> m_Count{0};
  JobFence m_Fence;
};

TEST_P(JobFenceTest, SyncOnCompletedClearedAndEmptyFencesReturnsAtOnce) {
  JobFence fence;
  EXPECT_TRUE(IsFenceDone(fence));
  SyncFence(fence);
  ScheduleJob(fence, &Increment, &m_Count);
  // Copied before the sync, which clears the fence it is given; the copy keeps naming the finished
  // group and must still be accepted.
  JobFence copy = fence;
  SyncFence(fence);
  EXPECT_FALSE(IsFenceArmed(fence));
  EXPECT_TRUE(IsFenceDone(copy));
  SyncFence(copy);  // completed
  EXPECT_EQ(m_Count.load(), 1);

  JobFence cleared;
  ScheduleJob(cleared, &Increment, &m_Count);
  // Clearing forgets the job without waiting for it, so this copy is the one handle left to wait
  // on before the count is read.
  JobFence kept = cleared;
  ClearFenceWithoutSync(cleared);
  EXPECT_FALSE(IsFenceArmed(cleared));
  // An unarmed fence counts as done even though the job it once named may still be running.
  EXPECT_TRUE(IsFenceDone(cleared));
  SyncFence(cleared);
  SyncFence(kept);
  EXPECT_EQ(m_Count.load(), 2);
}

// The same fence is the output and the dependency of the second schedule. The copy of its first
// value proves that the earlier job was complete before the fence was reused.
TEST_P(JobFenceTest, SchedulingIntoAnArmedFenceSyncsItFirst) {
  JobFence fence;
  ScheduleJob(fence, &Increment, &m_Count);
  const JobFence first = fence;
  ScheduleJobDepends(fence, &Increment, &m_Count, fence);
  EXPECT_TRUE(IsFenceDone(first));
  SyncFence(fence);
  EXPECT_EQ(m_Count.load(), 2);
}

TEST_P(JobFenceTest, MultipleJobsWithCountZeroLeaveAnArmedFenceAlone) {
  JobFence fence;
  ScheduleJob(fence, &Increment, &m_Count);
  const JobFence before = fence;
  ScheduleMultipleJobsNoDepends(fence, nullptr, 0);
  // Group and tag together identify the scheduled work, so both must be unchanged.
  EXPECT_EQ(fence.group, before.group);
  EXPECT_EQ(fence.tag, before.tag);
  const JobFunctionAndData pairs[] = {{&Increment, &m_Count}, {&Increment, &m_Count}, {&Increment, &m_Count}};
  ScheduleMultipleJobs(fence, pairs, 3, JobFence{});
  SyncFence(fence);
  // One job from the first schedule and three from the second. The second has no dependency, so
  // the first job is in this total because scheduling into the armed fence waited for it.
  EXPECT_EQ(m_Count.load(), 4);
}

// A batch holds jobs back until its threshold is reached, Kick is called or it is destroyed. The
// three blocks take these in turn, and the running total goes from 5 to 6 to 8.
TEST_P(JobFenceTest, BatchThresholdDecidesWhenJobsAreQueued) {
  JobSystem& system = *GetJobSystem();
  {
    JobBatch batch(0, JobBatch::kNeverKick);
    JobFence fences[5];
    for (JobFence& f : fences) batch.ScheduleJobDepends(f, &Increment, &m_Count, JobFence{});
    EXPECT_EQ(batch.GetScheduledCount(), 5);
    // Nothing queued: neither workers nor helpers can find these jobs.
    EXPECT_FALSE(system.ProcessKickedGroup());
    batch.Kick();
    EXPECT_EQ(batch.GetScheduledCount(), 0);
    batch.Kick();  // empty: nothing
    for (JobFence& f : fences) SyncFence(f);
    EXPECT_EQ(m_Count.load(), 5);
  }
  {
    JobBatch batch(0, 1);
    JobFence fence;
    batch.ScheduleJobDepends(fence, &Increment, &m_Count, JobFence{});
    // With a threshold of 1 the first schedule already kicks, which sets the count back to zero.
    EXPECT_EQ(batch.GetScheduledCount(), 0);
    SyncFence(fence);
    EXPECT_EQ(m_Count.load(), 6);
  }
  {
    // Declared outside the inner block so that it can be synced after the batch is gone.
    JobFence fence;
    {
      JobBatch batch(0, JobBatch::kNeverKick);
      JobFence first;
      batch.ScheduleJobDepends(first, &Increment, &m_Count, JobFence{});
      batch.ScheduleJobDepends(fence, &Increment, &m_Count, first);
      // The second job already depends on the first, so syncing the second covers both and this
      // handle can be dropped.
      ClearFenceWithoutSync(first);
    }  // the destructor kicks
    SyncFence(fence);
    EXPECT_EQ(m_Count.load(), 8);
  }
  // The default threshold follows the worker count but stays at least 1 when there are no workers.
  EXPECT_EQ(JobBatch().GetKickThreshold(), std::max(system.GetWorkerCount(), 1));
}

// A sync must not wait for a kick that the same thread has yet to make, so it runs the unqueued
// job itself. The later kick then queues a group that is already finished, and the count must stay
// at 1.
TEST_P(JobFenceTest, SyncingABatchedJobBeforeTheKickRunsIt) {
  JobBatch batch(0, JobBatch::kNeverKick);
  JobFence fence;
  batch.ScheduleJobDepends(fence, &Increment, &m_Count, JobFence{});
  SyncFence(fence);
  EXPECT_EQ(m_Count.load(), 1);
  batch.Kick();
  // The kicked link finds the group already done and only gives it back.
  while (ExecuteOneJob()) {
  }
  EXPECT_EQ(m_Count.load(), 1);
}

struct MultiFenceRun {
  std::atomic<int> items[3];
  // Starts at -1 so that a job that never ran differs from one that ran too early and summed zero.
  std::atomic<int> afterAll{-1};
};

void MultiFenceItem(void* data, unsigned index) {
  MultiFenceRun& run = *static_cast<MultiFenceRun*>(data);
  run.items[index % 3].fetch_add(1);
}

void MultiFenceAfter(void* data) {
  MultiFenceRun& run = *static_cast<MultiFenceRun*>(data);
  // Plain sums of the three counters are final here because the dependency on the multi-fence puts
  // this job after all the items.
  run.afterAll = run.items[0].load() + run.items[1].load() + run.items[2].load();
}

TEST_P(JobFenceTest, MultiFenceStandsForEveryListedSchedule) {
  MultiFenceRun run;
  for (std::atomic<int>& i : run.items) i = 0;
  JobFence multi;
  // The order matters: Allocate makes room for three schedules, each schedule adds its fence to
  // the list, and Close turns the list into one fence to depend on. Three schedules of 30 indices
  // give the 90 expected below.
  MultiFence::Allocate(multi, 3);
  for (int i = 0; i < 3; ++i) MultiFence::ScheduleJobForEachDepends(multi, &MultiFenceItem, &run, 30, JobFence{});
  MultiFence::Close(multi);
  ASSERT_TRUE(IsFenceArmed(multi));
  JobFence after;
  ScheduleJobDepends(after, &MultiFenceAfter, &run, multi);
  SyncFence(after);
  EXPECT_EQ(run.afterAll.load(), 90);
  SyncFence(multi);

  JobFence empty;
  MultiFence::Close(empty);  // no list: nothing
  EXPECT_FALSE(IsFenceArmed(empty));
  MultiFence::Allocate(empty, 0);
  EXPECT_FALSE(IsFenceArmed(empty));
}

struct SharedForEachRecord {
  std::vector<std::atomic<int>> runs;
  std::vector<int> order;  // only written without workers
  bool recordOrder = false;
  // Atomics cannot be moved, so the vector gets its final size here and never grows.
  explicit SharedForEachRecord(size_t count) : runs(count) {}
};

void CountRun(void* data, unsigned index) {
  auto* record = static_cast<SharedForEachRecord*>(data);
  record->runs[index].fetch_add(1, std::memory_order_relaxed);
  // The vector has no lock, so order may be recorded just when one thread runs all the indices.
  if (record->recordOrder) record->order.push_back(static_cast<int>(index));
}

TEST_P(JobFenceTest, ASharedForEachRunsEveryIndexOnceAndFinishingTwiceRunsNothingMore) {
  const bool workers = GetJobWorkerThreadCount() > 0;
  for (const int count : {0, 1, 2, 3, 7, 64, 1001}) {
    SCOPED_TRACE(count);
    for (int round = 0; round < 20; ++round) {
      SharedForEachRecord record(static_cast<size_t>(count));
      record.recordOrder = !workers;
      {
        SharedJobForEach each(&CountRun, &record, count);
        // The caller's own work between the kick and the join.
        ScheduleJob(m_Fence, &Increment, &m_Count);
        SyncFence(m_Fence);
        each.Finish();
        for (int i = 0; i < count; ++i) ASSERT_EQ(record.runs[static_cast<size_t>(i)].load(), 1) << i;
      }  // the destructor finishes again
      // Repeats the check after the destructor, so an index run again by the second finish would
      // be caught.
      for (int i = 0; i < count; ++i) ASSERT_EQ(record.runs[static_cast<size_t>(i)].load(), 1) << i;
      if (!workers) {
        ASSERT_EQ(record.order.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(record.order[static_cast<size_t>(i)], i);
      }
    }
  }
  // Seven counts with 20 rounds each, one increment a round: 140.
  EXPECT_EQ(m_Count.load(), 7 * 20);
  // A negative count has to act as no items: CountRun would dereference the null data if it were
  // called.
  SharedJobForEach negative(&CountRun, nullptr, -5);
  negative.Finish();
}

struct ThreadRecord {
  // Taken when the record is built, so the record must be made on the thread that starts and
  // finishes the for-each.
  std::thread::id caller = std::this_thread::get_id();
  std::vector<std::atomic<int>> runs;
  std::vector<int> order;  // only written when every index runs on the caller
  std::atomic<int> elsewhere{0};
  explicit ThreadRecord(size_t count) : runs(count) {}
};

void RecordThread(void* data, unsigned index) {
  auto* record = static_cast<ThreadRecord*>(data);
  record->runs[index].fetch_add(1, std::memory_order_relaxed);
  if (std::this_thread::get_id() == record->caller)
    record->order.push_back(static_cast<int>(index));
  else
    record->elsewhere.fetch_add(1, std::memory_order_relaxed);
}

void CountRunOnly(void* data, unsigned index) {
  static_cast<ThreadRecord*>(data)->runs[index].fetch_add(1, std::memory_order_relaxed);
}

// Work with fewer than two threads' minimum is not shared: it runs on the caller, in order, whatever
// the workers; more is shared and still runs each index once.
TEST_P(JobFenceTest, ASharedForEachBelowTwoThreadsMinimumRunsInOrderOnTheCaller) {
  struct Case {
    int count;
    int minimum;
    bool callerAlone;
  };
  // Sharing begins at twice the minimum: 63 items at 32 stay with the caller, 64 are shared. A
  // minimum of 0 leaves 5 items shared.
  for (const Case& c : {Case{0, 4, true}, Case{7, 4, true}, Case{63, 32, true}, Case{5, 0, false},
                        Case{64, 32, false}, Case{1001, 3, false}}) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.minimum) + " a thread");
    for (int round = 0; round < 20; ++round) {
      ThreadRecord record(static_cast<size_t>(c.count));
      if (!c.callerAlone && GetJobWorkerThreadCount() > 0) {
        // Only the counts are checked: the caller and the workers share the record's order.
        SharedJobForEach each(&CountRunOnly, &record, c.count, c.minimum);
      } else {
        // Shared cases come here too when there are no workers, since the caller then runs all the
        // indices in order.
        SharedJobForEach each(&RecordThread, &record, c.count, c.minimum);
        each.Finish();
        ASSERT_EQ(record.elsewhere.load(), 0);
        ASSERT_EQ(record.order.size(), static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(record.order[static_cast<size_t>(i)], i);
      }
      // The shared branch has no call to Finish; its destructor joins at the end of that block,
      // before these reads.
      for (int i = 0; i < c.count; ++i) ASSERT_EQ(record.runs[static_cast<size_t>(i)].load(), 1) << i;
    }
  }
}

// Caller [0, 4), worker [4, 8). The caller waits in 0 until the worker has begun its share, and the
// worker stalls in 4 until 5 has started elsewhere: the caller, out of work, leaves the begun share
// alone for the stall time and then takes 7, 6 and 5 from its back.
struct BegunShare {
  using Clock = std::chrono::steady_clock;
  // Eight items over the caller and one worker give shares of four, so 3 ends the caller's share
  // and 4 begins the worker's. The share is taken from the back, which makes 5 the last index
  // stolen.
  static constexpr unsigned kCount = 8, kCallerLast = 3, kWorkerFirst = 4, kStolenLast = 5;
  std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> workerBegan{false}, callerDone{false}, stolenLastStarted{false};
  std::atomic<bool> onCaller[kCount] = {};
  Clock::time_point callerDoneAt, stolenLastStartedAt;
};

void RunBegunShareItem(void* data, unsigned index) {
  auto* record = static_cast<BegunShare*>(data);
  record->onCaller[index] = std::this_thread::get_id() == record->caller;
  if (index == 0) {
    while (!record->workerBegan.load()) std::this_thread::yield();
  } else if (index == BegunShare::kCallerLast) {
    // The time is stored before the flag, so a thread that sees the flag also sees the time.
    record->callerDoneAt = BegunShare::Clock::now();
    record->callerDone = true;
  } else if (index == BegunShare::kWorkerFirst) {
    record->workerBegan = true;
    // Bounded, so that a caller that never takes the rest fails the test instead of hanging it.
    const auto giveUp = BegunShare::Clock::now() + std::chrono::seconds(5);
    while (!record->stolenLastStarted.load() && BegunShare::Clock::now() < giveUp) std::this_thread::yield();
  } else if (index == BegunShare::kStolenLast) {
    record->stolenLastStartedAt = BegunShare::Clock::now();
    record->stolenLastStarted = true;
  }
}

// Index 4 alone may run on the worker: it is stuck there while the caller finishes its own share
// and then takes the rest.
TEST(SharedJobForEachTest, ABegunShareIsLeftToItsWorkerUntilItStalls) {
  ScopedJobSystem jobs(2);
  ASSERT_EQ(GetJobWorkerThreadCount(), 1);
  BegunShare record;
  SharedJobForEach each(&RunBegunShareItem, &record, BegunShare::kCount);
  each.Finish();
  for (unsigned i = 0; i < BegunShare::kCount; ++i)
    EXPECT_EQ(record.onCaller[i].load(), i != BegunShare::kWorkerFirst) << i;
  // Without this flag the time stored for index 5 was never set and the difference below would
  // mean nothing.
  ASSERT_TRUE(record.stolenLastStarted.load());
  // The first time is taken as index 3 starts, slightly before the caller runs out of work, so the
  // measured gap is no shorter than the real wait.
  EXPECT_GE(record.stolenLastStartedAt - record.callerDoneAt, SharedJobForEach::kStallTime);
}

// The only worker is held in another job, so the for-each's helper cannot begin: the caller runs every
// index, and Finish returns only once the helper job has run (the fence starts it on the caller), not
// leaving it to begin later on an object that is gone.
struct HeldWorker {
  std::atomic<bool> began{false}, release{false};
};

void HoldWorker(void* data) {
  auto* held = static_cast<HeldWorker*>(data);
  // Tells the test that the worker is now occupied, which scheduling alone does not show.
  held->began = true;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!held->release.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
}

TEST(SharedJobForEachTest, AHelperThatCannotBeginLeavesEveryIndexToTheCallerAndNothingBehind) {
  ScopedJobSystem jobs(2);
  ASSERT_EQ(GetJobWorkerThreadCount(), 1);
  HeldWorker held;
  JobFence holding;
  // The test polls the flag instead of syncing, because a sync could run the holding job on this
  // thread and leave the worker free.
  ScheduleJob(holding, &HoldWorker, &held, kJobScheduleKickNow);
  while (!held.began.load()) std::this_thread::yield();
  constexpr unsigned kCount = 8;
  BegunShare record;
  // Raw storage lets the object be destroyed while its bytes stay valid to inspect.
  alignas(SharedJobForEach) unsigned char storage[sizeof(SharedJobForEach)];
  auto* each = new (storage) SharedJobForEach(
      [](void* data, unsigned index) {
        auto* r = static_cast<BegunShare*>(data);
        if (index < kCount) r->onCaller[index] = std::this_thread::get_id() == r->caller;
      },
      &record, kCount);
  each->Finish();
  each->~SharedJobForEach();
  // A known pattern over the dead object: any later write through a stale pointer changes a byte.
  std::memset(storage, 0xA5, sizeof(storage));
  for (unsigned i = 0; i < kCount; ++i) EXPECT_TRUE(record.onCaller[i].load()) << i;
  // Released only after the object is destroyed and overwritten; freeing the worker sooner could
  // let it take part in the for-each.
  held.release = true;
  SyncFence(holding);
  // A helper left to begin after Finish would write its counts into the spoiled bytes (on the freed
  // worker at once): a while without a change is enough to see that none was left.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  bool untouched = true;
  // Ends at the first changed byte, or after the full 100 ms when nothing touches the storage.
  while (untouched && std::chrono::steady_clock::now() < until) {
    for (unsigned char byte : storage) untouched = untouched && byte == 0xA5;
    std::this_thread::yield();
  }
  EXPECT_TRUE(untouched);
}

// One processor means no workers, so each fence test also covers jobs run by the thread that
// syncs.
INSTANTIATE_TEST_SUITE_P(Processors, JobFenceTest, ::testing::Values(GetProcessorCount(), 1));

}  // namespace
