#include "Runtime/Foundation/Jobs/JobScheduling.h"

#include <algorithm>
#include <chrono>
#include <cassert>
#include <cstddef>
#include <memory>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

namespace {

struct Dependency {
  JobGroup* group;
  int32_t tag;
};

Dependency ChooseDependency(JobSystem& system, const JobFence* dependsOn, int32_t flags) {
  if (dependsOn != nullptr && IsFenceArmed(*dependsOn)) return {dependsOn->group, dependsOn->tag};
  if ((flags & kJobScheduleNoDefaultDependency) == 0)
    return {system.GetDefaultDependency(), system.GetDefaultDependencyTag()};
  return {nullptr, 0};
}

JobKickMode KickModeOf(int32_t flags) { return static_cast<JobKickMode>(flags & ~kJobScheduleNoDefaultDependency); }

void SyncIfArmed(JobFence& fence) {
  if (IsFenceArmed(fence)) SyncFence(fence);
}

void ScheduleForEach(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                     const JobFence* dependsOn, JobCombineFunction combine, int32_t flags) {
  SyncIfArmed(fence);
  JobSystem& system = *GetJobSystem();
  const Dependency dependency = ChooseDependency(system, dependsOn, flags);
  JobGroup* group = system.CreateForEachGroup(function, data, jobCount, combine, dependency.group, dependency.tag);
  fence = system.KickJobGroup(group, KickModeOf(flags));
}

size_t MultiFenceListSize(int32_t capacity) {
  return offsetof(MultiFence::List, entries) + sizeof(MultiFence::Entry) * static_cast<size_t>(capacity);
}

MultiFence::List* ListOf(const JobFence& fence) { return reinterpret_cast<MultiFence::List*>(fence.group); }

// Runs as a job: the fence it closes stands for every listed use.
void WaitForMultiFenceList(void* data) {
  MultiFence::List* list = static_cast<MultiFence::List*>(data);
  JobSystem& system = *GetJobSystem();
  for (int32_t i = 0; i < list->count; ++i) system.WaitForGroup(list->entries[i].group, list->entries[i].tag);
  FreeWithLabel(list, kMemTempJobAlloc);
}

}  // namespace

void ClearFenceWithoutSync(JobFence& fence) { fence.group = nullptr; }

void SyncFence(JobFence& fence) {
  if (!IsFenceArmed(fence)) return;
  GetJobSystem()->WaitForGroup(fence.group, fence.tag);
  ClearFenceWithoutSync(fence);
}

bool IsFenceDone(const JobFence& fence) { return JobSystem::IsGroupDone(fence.group, fence.tag); }

void ScheduleJob(JobFence& fence, JobFunction function, void* data, int32_t flags) {
  SyncIfArmed(fence);
  JobSystem& system = *GetJobSystem();
  const Dependency dependency = ChooseDependency(system, nullptr, flags);
  fence = system.ScheduleJob(function, data, dependency.group, dependency.tag, KickModeOf(flags));
}

void ScheduleJobDepends(JobFence& fence, JobFunction function, void* data, const JobFence& dependsOn,
                        int32_t flags) {
  // Read before the sync: the dependency may be the very fence being overwritten.
  const JobFence dependency = dependsOn;
  SyncIfArmed(fence);
  JobSystem& system = *GetJobSystem();
  const Dependency chosen = ChooseDependency(system, &dependency, flags);
  fence = system.ScheduleJob(function, data, chosen.group, chosen.tag, KickModeOf(flags));
}

void ScheduleMultipleJobs(JobFence& fence, const JobFunctionAndData* jobs, int32_t count, const JobFence& dependsOn,
                          int32_t flags) {
  if (count <= 0) return;
  const JobFence dependency = dependsOn;
  SyncIfArmed(fence);
  JobSystem& system = *GetJobSystem();
  const Dependency chosen = ChooseDependency(system, &dependency, flags);
  JobGroup* group = system.CreateJobGroup(count, chosen.group, chosen.tag);
  int32_t i = 0;
  for (JobInfo* job = JobInfo::FromNode(group->state.Peek()); job != nullptr; job = job->LoadNext(), ++i)
    job->SetFunction(jobs[i].function, jobs[i].data);
  fence = system.KickJobGroup(group, KickModeOf(flags));
}

void ScheduleMultipleJobsNoDepends(JobFence& fence, const JobFunctionAndData* jobs, int32_t count, int32_t flags) {
  ScheduleMultipleJobs(fence, jobs, count, JobFence{}, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                        JobCombineFunction combine, int32_t flags) {
  ScheduleForEach(fence, function, data, jobCount, nullptr, combine, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* data, int32_t jobCount,
                               const JobFence& dependsOn, JobCombineFunction combine, int32_t flags) {
  const JobFence dependency = dependsOn;
  ScheduleForEach(fence, function, data, jobCount, &dependency, combine, flags);
}

// ---------------------------------------------------------------------------------------------------
// Ranges

int32_t GetJobCountForRanges(int32_t itemCount, int32_t minimumItemsPerJob) {
  assert(minimumItemsPerJob > 0);
  const int32_t workers = GetJobWorkerThreadCount();
  if (workers == 0) return 1;
  const int32_t jobs = (itemCount + minimumItemsPerJob - 1) / minimumItemsPerJob;
  return std::min({jobs, 2 * workers + 2, kMaxJobRanges});
}

int32_t FillJobRanges(JobRange* ranges, int32_t itemCount, int32_t jobCount) {
  // No items make no jobs (with workers GetJobCountForRanges then asks for 0, which must not divide).
  if (itemCount <= 0 || jobCount <= 0) return 0;
  const int32_t perJob = (itemCount + jobCount - 1) / jobCount;
  const uint64_t count = (static_cast<uint64_t>(itemCount) + perJob - 1) / static_cast<uint64_t>(perJob);
  for (uint64_t i = 0; i < count; ++i) {
    ranges[i].startIndex = static_cast<int64_t>(i) * perJob;
    ranges[i].itemCount = i + 1 < count ? perJob : itemCount - static_cast<int64_t>(count - 1) * perJob;
    ranges[i].totalRanges = static_cast<int64_t>(count);
  }
  return static_cast<int32_t>(count);
}

int32_t ConfigureJobRanges(JobRange* ranges, int32_t itemCount, int32_t minimumItemsPerJob) {
  return FillJobRanges(ranges, itemCount, GetJobCountForRanges(itemCount, minimumItemsPerJob));
}

JobRangePacker::Added JobRangePacker::AddItems(int64_t itemCount, dynamic_array<JobRange>& ranges,
                                               dynamic_array<int32_t>& owners) {
  const int64_t first = static_cast<int64_t>(ranges.size());
  int64_t done = 0;
  while (done < itemCount) {
    if (static_cast<uint64_t>(usedInBatch) >= static_cast<uint64_t>(batchCapacity)) {
      ++batchIndex;
      batches[batchIndex] = Batch{static_cast<int64_t>(ranges.size()), 0};
      usedInBatch = 0;
    }
    const int64_t n = std::min(batchCapacity - usedInBatch, itemCount - done);
    ranges.push_back(JobRange{done, n, 0});
    owners.push_back(static_cast<int32_t>(ownerCounter));
    batches[batchIndex].rangeCount += 1;
    usedInBatch += n;
    done += n;
  }
  ownerCounter += 1;
  return Added{first, static_cast<int64_t>(ranges.size()) - first};
}

// ---------------------------------------------------------------------------------------------------
// SharedJobForEach

namespace {

// A share's range: the next index in bits 0-30, its owner's mark in bit 31, the end in bits 32-62.
constexpr uint64_t kShareIndexMask = 0x7fffffffu;
constexpr uint64_t kShareBegun = 0x80000000u;
uint64_t ShareRange(uint64_t first, uint64_t end) { return first | (end << 32); }

}  // namespace

SharedJobForEach::SharedJobForEach(JobForEachFunction function, void* data, int32_t count, int32_t minimumPerThread)
    : m_Function(function), m_Data(data) {
  const int64_t items = std::max(count, 0);
  std::construct_at(&m_Shares[0].range, ShareRange(0, static_cast<uint64_t>(items)));
  const int64_t threads = items / std::max(minimumPerThread, 1);
  const int32_t helpers =
      IsJobSystemCreated() ? static_cast<int32_t>(std::min<int64_t>(GetJobWorkerThreadCount(), threads - 1)) : 0;
  if (helpers <= 0) return;
  m_ShareCount = std::min(helpers + 1, kMaxShares);
  m_HelperCount = helpers;
  // Shares begin at the rounded-up cut, so the indices left over by an uneven cut go to the first
  // shares, the caller's first: the caller begins at once, while a helper begins a kick and a wake-up
  // later.
  const auto cut = [&](int64_t s) { return static_cast<uint64_t>((items * s + m_ShareCount - 1) / m_ShareCount); };
  m_Shares[0].range.store(ShareRange(0, cut(1)), std::memory_order_relaxed);
  for (int32_t s = 1; s < m_ShareCount; ++s) std::construct_at(&m_Shares[s].range, ShareRange(cut(s), cut(s + 1)));
  // A worker already looking takes an offer from one word it polls; a group costs the kick, the records
  // and, on the worker, the group's start and completion.
  if (helpers == 1 && GetJobSystem()->Offer(&m_Offer)) {
    m_Offered = true;
    return;
  }
  ScheduleJobForEach(m_Fence, &Help, this, helpers, nullptr, kJobScheduleKickNow);
}

void SharedJobForEach::HelpOffered(void* self) { Help(self, 0); }

void SharedJobForEach::Help(void* self, unsigned job) {
  auto* each = static_cast<SharedJobForEach*>(self);
  // Every line a helper touches first was last written by the caller: asked for together, their
  // transfers overlap instead of following one another before the first index runs.
  const int32_t participant = static_cast<int32_t>(job) + 1;
  if (participant < kMaxShares) PrefetchForWrite(&each->m_Shares[participant].range);
  __builtin_prefetch(each->m_Data);
  each->m_Helpers.begun.fetch_add(1, std::memory_order_relaxed);
  each->RunClaims(participant);
  // The helper's last touch of the object, and what orders its items' writes before the caller's return.
  each->m_Helpers.left.fetch_add(1, std::memory_order_release);
}

void SharedJobForEach::RunClaims(int32_t participant) {
  // Copies, so that the calls do not make every item read the fields again.
  const JobForEachFunction function = m_Function;
  void* const data = m_Data;
  const int32_t shares = m_ShareCount;
  // One index a claim. The owner's first claim marks its share as begun, and from then on the share is
  // the owner's alone: another thread taking its last indices would only pull those records into its own
  // cache and leave the owner to pull them back the next time. A share nobody has begun (its worker is
  // late or busy elsewhere) is taken from its back by the threads that have run out.
  const int32_t first = participant % shares;
  for (int32_t k = 0; k < shares; ++k) {
    // Once every helper owns a begun share there is nothing the caller may take from the back, and
    // reading a share would take its line from the owner in the middle of its claims.
    if (k == 1 && participant == 0 && EveryShareBegun()) break;
    std::atomic<uint64_t>& range = m_Shares[(first + k) % shares].range;
    const bool own = k == 0 && participant < shares;
    uint64_t v = range.load(std::memory_order_relaxed);
    for (;;) {
      const uint64_t next = v & kShareIndexMask, end = (v >> 32) & kShareIndexMask;
      if (next >= end || (!own && (v & kShareBegun) != 0)) break;
      const uint64_t taken = own ? ShareRange(next + 1, end) | kShareBegun : v - (uint64_t{1} << 32);
      if (!range.compare_exchange_weak(v, taken, std::memory_order_relaxed, std::memory_order_relaxed)) continue;
      function(data, static_cast<unsigned>(own ? next : end - 1));
      v = range.load(std::memory_order_relaxed);
    }
  }
}

void SharedJobForEach::Finish() {
  if (m_Offered) {
    m_Offered = false;
    RunClaims(0);
    // Every index is taken by now. An offer still out was never taken, and nothing else touches the
    // object; one taken has its helper's word that it has left, at the latest once its last index ran.
    if (m_Helpers.left.load(std::memory_order_acquire) == m_HelperCount || GetJobSystem()->Withdraw(&m_Offer)) return;
    if (WaitForHelpers()) return;
    // The helper is on its way in, or stuck in its last index: nothing is left for the caller to run,
    // and on a busy machine its processor may be what the helper needs.
    for (uint32_t poll = 0; m_Helpers.left.load(std::memory_order_acquire) != m_HelperCount; ++poll) {
      if (poll < 256)
        SpinWaitHint();
      else
        Thread::Sleep(0);
    }
    return;
  }
  if (!IsFenceArmed(m_Fence)) {
    // Nothing was handed over (one share holds everything): in order, and each index once even if Finish
    // runs again; after a hand-over every share is used up and this runs nothing.
    const uint64_t v = m_Shares[0].range.exchange(0, std::memory_order_relaxed);
    for (uint64_t i = v & kShareIndexMask, end = (v >> 32) & kShareIndexMask; i < end; ++i)
      m_Function(m_Data, static_cast<unsigned>(i));
    return;
  }
  RunClaims(0);
  if (WaitForHelpers()) {
    ClearFenceWithoutSync(m_Fence);
    return;
  }
  // The jobs' completion orders everything the workers wrote before the return.
  SyncFence(m_Fence);
}

bool SharedJobForEach::EveryShareBegun() const {
  // Each helper begins on a share of its own when there is one per helper; one counted in but not yet
  // past its first claim begins its share next, or stalls, which the clock finds.
  return m_HelperCount == m_ShareCount - 1 && m_Helpers.begun.load(std::memory_order_relaxed) == m_HelperCount;
}

bool SharedJobForEach::WaitForHelpers() {
  // A worker taken off its processor with its share begun would hold the caller up for as long as the
  // scheduler likes: a share whose next index has not moved for a while is taken from its back after
  // all, one index at a time, while its owner is away. The ranges are read only now and then, for
  // that, since every read takes a begun share's line from its owner and makes its next claim a miss:
  // by the clock, four times a stall time, as a count of short pauses runs out within a few of the
  // owner's claims. The clock itself is read only every so many polls.
  constexpr uint32_t kPollsBetweenClockReads = 64;
  constexpr auto kRangeReadInterval = kStallTime / 4;
  uint64_t seen[kMaxShares];
  auto since = std::chrono::steady_clock::now();
  auto lastRead = since;
  // The first poll reads them: a worker that has not come yet has had its whole share taken by the
  // caller, and the fence then runs its job here at once. When every share is begun nothing hangs on
  // that, and the first read waits for the clock like the others (the stall time counts from it).
  bool haveSeen = !EveryShareBegun();
  if (haveSeen)
    for (int32_t s = 0; s < m_ShareCount; ++s) seen[s] = m_Shares[s].range.load(std::memory_order_relaxed);
  bool taking = false;
  for (uint32_t poll = 0;; ++poll) {
    if (m_Helpers.left.load(std::memory_order_acquire) == m_HelperCount) return true;
    if (!taking && (poll != 0 || !haveSeen) &&
        (poll % kPollsBetweenClockReads != 0 || std::chrono::steady_clock::now() - lastRead < kRangeReadInterval)) {
      SpinWaitHint();
      continue;
    }
    bool left = false;
    bool moved = !haveSeen;
    for (int32_t s = 1; s < m_ShareCount; ++s) {
      const uint64_t v = m_Shares[s].range.load(std::memory_order_relaxed);
      left = left || (v & kShareIndexMask) < ((v >> 32) & kShareIndexMask);
      moved = moved || v != seen[s];
      seen[s] = v;
    }
    haveSeen = true;
    const auto now = std::chrono::steady_clock::now();
    lastRead = now;
    if (moved) since = now;
    if (!left) {
      // Every index is taken: a helper that has not begun is started or waited for by the fence (it
      // may never come to this object otherwise), and so is one stuck in its last index.
      if (m_Helpers.begun.load(std::memory_order_relaxed) < m_HelperCount || now - since >= kStallTime) return false;
      taking = false;
      SpinWaitHint();
      continue;
    }
    taking = now - since >= kStallTime;
    if (!taking) {
      SpinWaitHint();
      continue;
    }
    for (int32_t s = 1; s < m_ShareCount; ++s) {
      std::atomic<uint64_t>& range = m_Shares[s].range;
      uint64_t v = range.load(std::memory_order_relaxed);
      const uint64_t next = v & kShareIndexMask, end = (v >> 32) & kShareIndexMask;
      if (next >= end || !range.compare_exchange_strong(v, v - (uint64_t{1} << 32), std::memory_order_relaxed,
                                                         std::memory_order_relaxed))
        continue;
      m_Function(m_Data, static_cast<unsigned>(end - 1));
      // The caller's own take is no sign of its owner: the share stays stalled until the owner claims.
      seen[s] = range.load(std::memory_order_relaxed);
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// JobBatch

JobBatch::JobBatch(int32_t flags, int32_t kickThreshold) : m_KickThreshold(kickThreshold) {
  JobSystem& system = *GetJobSystem();
  if ((flags & kJobScheduleNoDefaultDependency) == 0) {
    m_DefaultDependency = system.GetDefaultDependency();
    m_DefaultDependencyTag = system.GetDefaultDependencyTag();
  }
  if (m_KickThreshold == kKickAtWorkerCount) m_KickThreshold = std::max(system.GetWorkerCount(), 1);
}

JobBatch::~JobBatch() { Kick(); }

void JobBatch::ScheduleJobDepends(JobFence& fence, JobFunction function, void* data, const JobFence& dependsOn) {
  const JobFence dependency = dependsOn;
  SyncIfArmed(fence);
  JobSystem& system = *GetJobSystem();
  JobGroup* group = IsFenceArmed(dependency) ? system.CreateJobGroup(1, dependency.group, dependency.tag)
                                             : system.CreateJobGroup(1, m_DefaultDependency, m_DefaultDependencyTag);
  JobInfo::FromNode(group->state.Peek())->SetFunction(function, data);
  // The batch's link chain counts as a queue reference from here on. No other thread can reach the
  // group before the kick, so no locked operation is needed.
  group->jobCount.store(group->jobCount.load(std::memory_order_relaxed) | kJobQueueReference,
                        std::memory_order_relaxed);
  if (m_Last != nullptr) m_Last->link.load(std::memory_order_relaxed)->StoreNext(group->link.load(std::memory_order_relaxed), __ATOMIC_RELEASE);
  if (m_First == nullptr) m_First = group;
  m_Last = group;
  fence = JobFence{group, static_cast<int32_t>(group->state.GetTag() + 2)};
  m_ScheduledCount += 1;
  if (m_KickThreshold != kNeverKick && m_ScheduledCount >= m_KickThreshold) Kick();
}

void JobBatch::Kick() {
  if (m_First == nullptr || m_ScheduledCount < 1) return;
  // Every group of a batch holds one job and no combine function.
  GetJobSystem()->KickBatch(m_First, m_Last, static_cast<uint32_t>(m_ScheduledCount));
  m_ScheduledCount = 0;
  m_First = nullptr;
  m_Last = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// MultiFence

void MultiFence::Allocate(JobFence& fence, int32_t capacity) {
  SyncIfArmed(fence);
  if (capacity <= 0) return;
  void* memory = AllocateWithLabel(MultiFenceListSize(capacity), 16, kMemTempJobAlloc, 0, "", 27);
  assert(memory != nullptr);
  List* list = static_cast<List*>(memory);
  list->capacity = capacity;
  list->count = 0;
  list->closed = 0;
  fence.group = reinterpret_cast<JobGroup*>(list);
  fence.tag = 0;
}

void MultiFence::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* data,
                                           int32_t jobCount, const JobFence& dependsOn, JobCombineFunction combine,
                                           int32_t flags) {
  List* list = ListOf(fence);
  assert(list != nullptr && list->closed == 0 && list->count < list->capacity);
  JobFence local;
  ::ScheduleJobForEachDepends(local, function, data, jobCount, dependsOn, combine, flags);
  list->entries[list->count] = Entry{local.group, local.tag};
  list->count += 1;
  ClearFenceWithoutSync(local);
}

void MultiFence::Close(JobFence& fence, int32_t flags) {
  List* list = ListOf(fence);
  if (list == nullptr) return;
  assert(list->count >= 1 && "the first entry becomes the closing job's dependency");
  fence.group = nullptr;
  list->closed = 1;
  const JobFence first{list->entries[0].group, list->entries[0].tag};
  ::ScheduleJobDepends(fence, &WaitForMultiFenceList, list, first, flags);
}
