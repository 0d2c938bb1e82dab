#pragma once
// How engine code runs work on the engine's job system: one job, several independent jobs or a
// parallel-for into a JobFence; waiting for a fence or testing it; a JobBatch handing many jobs to the
// workers in one step; a MultiFence standing for several fences; and splitting item counts into job
// ranges. Everything acts on GetJobSystem(), which must exist.
//
// Fences are plain values owned by the caller. A fence must be synced or cleared before it is
// overwritten; every call below that writes a fence first syncs one that is still armed.
#include <atomic>
#include <chrono>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

// Schedule flags: bit 1 asks for no dependency at all where none is given (instead of the system's
// default dependency, which also means none); the other bits carry the JobKickMode's value, 0 for
// kQueued (the usual one) or kJobScheduleKickNow.
enum : int32_t {
  kJobScheduleKickNow = static_cast<int32_t>(JobKickMode::kNow),
  kJobScheduleNoDefaultDependency = 2,
};

// Range splitting never makes more jobs than this.
constexpr int32_t kMaxJobRanges = 16;

struct JobFunctionAndData {
  JobFunction function;
  void* data;
};

struct JobRange {
  int64_t startIndex;
  int64_t itemCount;
  int64_t totalRanges;
};

inline bool IsFenceArmed(const JobFence& fence) { return fence.group != nullptr; }
void ClearFenceWithoutSync(JobFence& fence);
// Returns once the fenced work has completed, running jobs meanwhile; the fence is then empty.
void SyncFence(JobFence& fence);
bool IsFenceDone(const JobFence& fence);

void ScheduleJob(JobFence& fence, JobFunction function, void* data, int32_t flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunction function, void* data, const JobFence& dependsOn,
                        int32_t flags = 0);
// One group of count jobs; nothing at all happens for count 0 (the fence is left as it is).
void ScheduleMultipleJobs(JobFence& fence, const JobFunctionAndData* jobs, int32_t count, const JobFence& dependsOn,
                          int32_t flags = 0);
void ScheduleMultipleJobsNoDepends(JobFence& fence, const JobFunctionAndData* jobs, int32_t count, int32_t flags = 0);
// jobCount jobs calling function(data, i); combine(data), when given, runs once after all of them.
void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                        JobCombineFunction combine = nullptr, int32_t flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                               const JobFence& dependsOn, JobCombineFunction combine = nullptr, int32_t flags = 0);

// Jobs for items with at least minimumItemsPerJob each: at most 2 per worker plus 2, at most 16, and 1
// without workers.
int32_t GetJobCountForRanges(int32_t itemCount, int32_t minimumItemsPerJob);
// Writes equal ranges (the last takes the rest) into ranges, which has room for jobCount records;
// returns how many were written, which may be fewer than jobCount.
int32_t FillJobRanges(JobRange* ranges, int32_t itemCount, int32_t jobCount);
// FillJobRanges with GetJobCountForRanges' job count; ranges has room for kMaxJobRanges records.
int32_t ConfigureJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumItemsPerJob);

// Packs the items of successive owners into batches of a fixed item capacity, one batch per job.
struct JobRangePacker {
  struct Batch {
    int64_t firstRange;
    int64_t rangeCount;
  };
  struct Added {
    int64_t firstRange;
    int64_t rangeCount;
  };

  int64_t batchIndex = -1;
  // Starting at the capacity's "full" side forces a new batch at the first item.
  int64_t usedInBatch = -1;
  int64_t ownerCounter = 0;
  // Caller-owned, with room for every batch the items will fill.
  Batch* batches = nullptr;
  int64_t batchCapacity = 0;

  Added AddItems(int64_t itemCount, dynamic_array<JobRange>& ranges, dynamic_array<int32_t>& owners);
};

// function(data, i) for every i below count, shared between the calling thread and up to one job per
// worker. The indices are cut into one contiguous share per thread, the caller's first (an uneven cut's
// extra indices go to the first shares, since the helpers begin later): each thread runs
// its own share from the front, and a share stays its owner's once begun, so that work given the same
// indices frame after frame stays with the thread (and the cache) that ran it before; a share whose
// worker has not begun it when another thread runs out is taken from its back, and so is, by the caller,
// one whose worker has stopped moving through it for a while (taken off its processor, say), so a worker
// that comes late, not at all or stalls costs no more than its share being run by the others.
// Work too small to pay for a hand-over is not shared: each thread gets at least minimumPerThread
// indices, and fewer than twice that run on the caller alone. The constructor kicks the jobs; Finish (or
// the destructor) runs what is left on the calling thread and returns once every index has run. Between
// the two the caller may do other work. The caller never waits for a worker to start, and the whole
// costs one group at most (a worker already looking for work takes a lone helper's share without one).
// Without a job system or workers, or for work not shared, Finish runs every index on the calling
// thread, in order.
class SharedJobForEach : public NonCopyable {
 public:
  SharedJobForEach(JobForEachFunction function, void* data, int32_t count, int32_t minimumPerThread = 1);
  ~SharedJobForEach() { Finish(); }
  void Finish();

  // Threads sharing the indices at most; further workers only take what is left.
  static constexpr int32_t kMaxShares = 16;
  // How long a begun share's next index may stay where it is before the caller takes the share's last
  // indices: far longer than an index's work usually takes, far shorter than a scheduler's time slice.
  static constexpr std::chrono::microseconds kStallTime{50};

 private:
  // A share's indices still to run, the next one in the low half (with the owner's mark) and the end in
  // the high half, so that the owner's claims from the front and the others' from the back meet without
  // running an index twice.
  // On a line of its own, written by its owner alone unless another thread has run out of work.
  // Made only for the shares in use (the constructor gives each its range), so that a for-each does not
  // write all kMaxShares lines.
  struct alignas(64) Share {
    Share() {}
    ~Share() {}
    union {
      std::atomic<uint64_t> range;
    };
  };
  // How many helper jobs have begun and how many have left. The caller waits on these, which each
  // helper writes as it begins and as it leaves, and not on the ranges, which an owner writes at every
  // index (polling them would pull the owner's line away from it at every claim). Once every helper has
  // left, nothing touches the object any more and the caller returns without waiting for the jobs'
  // completion to reach it.
  struct Helpers {
    std::atomic<int32_t> begun{0};
    std::atomic<int32_t> left{0};
  };

  static void Help(void* self, unsigned job);
  static void HelpOffered(void* self);
  void RunClaims(int32_t participant);
  // Whether each helper has counted itself in on a share of its own (so no share is left to take).
  bool EveryShareBegun() const;
  // Waits for the helpers, taking stalled shares meanwhile; false when the fence must be synced (a
  // helper has not begun, or one stays inside an index for longer than the stall time).
  bool WaitForHelpers();

  // The first line holds what a helper reads as it comes in and the counts it writes: the caller writes
  // it only before the hand-over and then reads it, so a helper's start takes one line from the caller
  // for all of them, and its leaving one more.
  JobForEachFunction m_Function;
  void* m_Data;
  int32_t m_ShareCount = 1;
  int32_t m_HelperCount = 0;
  // A lone helper's share, when a worker was looking for work, is offered to it rather than kicked as
  // a group: the caller then waits for the helper, or withdraws the offer, instead of syncing a fence.
  JobSystem::JobOffer m_Offer{&HelpOffered, this};
  Helpers m_Helpers;
  // The caller's own, away from the first line: written after the hand-over has begun.
  alignas(64) JobFence m_Fence;
  bool m_Offered = false;
  Share m_Shares[kMaxShares];
};

// Collects one-job groups and queues them with one enqueue and one wake-up.
class JobBatch : public NonCopyable {
 public:
  enum : int32_t { kNeverKick = -1, kKickAtWorkerCount = -2 };

  explicit JobBatch(int32_t flags = 0, int32_t kickThreshold = kKickAtWorkerCount);
  ~JobBatch();

  void ScheduleJobDepends(JobFence& fence, JobFunction function, void* data, const JobFence& dependsOn);
  void Kick();

  int32_t GetScheduledCount() const { return m_ScheduledCount; }
  int32_t GetKickThreshold() const { return m_KickThreshold; }

 private:
  JobGroup* m_First = nullptr;
  JobGroup* m_Last = nullptr;
  JobGroup* m_DefaultDependency = nullptr;
  int32_t m_DefaultDependencyTag = 0;
  int32_t m_KickThreshold;
  int32_t m_ScheduledCount = 0;
};

// One fence standing for several for-each schedules. While it is filled, the fence holds the list in
// place of a group: it must be closed before it is synced or tested.
struct MultiFence {
  struct Entry {
    JobGroup* group;
    int32_t tag;
  };
  struct alignas(16) List {
    int32_t capacity;
    int32_t count;
    int32_t closed;
    Entry entries[1];
  };

  static void Allocate(JobFence& fence, int32_t capacity);
  static void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                                        const JobFence& dependsOn, JobCombineFunction combine = nullptr,
                                        int32_t flags = 0);
  static void Close(JobFence& fence, int32_t flags = 0);
};
