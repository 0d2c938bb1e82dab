#include "Runtime/Foundation/Jobs/JobRecords.h"

#include <cassert>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Records per batch and per chunk.
constexpr int32_t kBatch = 32;
constexpr size_t kLinkSize = 64;

// The header of a chunk of records; the records follow on the next cache line.
struct alignas(64) RecordChunk {
  RecordChunk* next;
};

// The shared lists hold batches: the first record of a batch is the stack's node, the rest continue
// through a word the stack never touches (a free job record's data, a free link's payload word 1).
LockFreeStack* gGroupFreeList = nullptr;
LockFreeStack* gJobFreeList = nullptr;
// Every chunk ever made, so that destruction finds records still held by some thread's cache.
std::atomic<RecordChunk*> gJobChunks{nullptr};
std::atomic<RecordChunk*> gGroupChunks{nullptr};
// Moves on whenever the lists are made or destroyed; a cache from another generation names records
// that are gone and is dropped unread. Released after the lists are made and read with acquire, so a
// thread that sees a generation also sees its lists.
std::atomic<uint64_t> gGeneration{0};
std::atomic<int32_t> gRecordUsers{0};

struct JobTraits {
  using Record = JobInfo;
  static JobInfo* Chain(JobInfo* job) { return static_cast<JobInfo*>(job->data); }
  static void SetChain(JobInfo* job, JobInfo* next) { job->data = next; }
  static AtomicNode* Node(JobInfo* job) { return job->AsNode(); }
  static JobInfo* FromNode(AtomicNode* node) { return JobInfo::FromNode(node); }
  static void Prefetch(JobInfo* job) { __builtin_prefetch(job, 1); }
  static void PrefetchTaken(JobInfo*) {}
};

struct LinkTraits {
  using Record = AtomicNode;
  // Payload word 1 atomically: a queue consumer holding a stale node may read the payload.
  static AtomicNode* Chain(AtomicNode* link) { return static_cast<AtomicNode*>(link->GetData(1)); }
  static void SetChain(AtomicNode* link, AtomicNode* next) { link->SetData(1, next); }
  static AtomicNode* Node(AtomicNode* link) { return link; }
  static AtomicNode* FromNode(AtomicNode* node) { return node; }
  // The next link's own line only: reading it here to find its group would wait for the very miss the
  // prefetch is meant to hide.
  static void Prefetch(AtomicNode* link) { __builtin_prefetch(link, 1); }
  // The group of the link being handed out, whose fields the caller fills next.
  static void PrefetchTaken(AtomicNode* link) {
    JobGroup* group = GroupOfLink(link);
    __builtin_prefetch(group, 1);
    __builtin_prefetch(reinterpret_cast<char*>(group) + 64, 1);
  }
};

// At most two batches: the one being taken from or filled, and a full one in reserve, so a thread
// that alternates taking and giving back near a batch boundary does not trade with the shared list
// on every call.
template <typename Traits>
struct RecordCache {
  using Record = typename Traits::Record;
  Record* current = nullptr;
  int32_t currentCount = 0;
  Record* full = nullptr;

  Record* Take(LockFreeStack* shared) {
    if (current == nullptr) {
      if (full != nullptr) {
        current = full;
        full = nullptr;
      } else if (AtomicNode* batch = shared->Pop()) {
        current = Traits::FromNode(batch);
      } else {
        return nullptr;
      }
      // A batch from the shared list may be short (a thread's exit gives back what it has); the count
      // only decides when to hand a batch back, so an over-estimate is harmless.
      currentCount = kBatch;
    }
    Record* record = current;
    current = Traits::Chain(record);
    currentCount = current != nullptr ? currentCount - 1 : 0;
    // The next record was most likely last written by another thread; fetching its line now hides
    // that miss behind this record's use, as a scheduling loop takes one record after another.
    if (current != nullptr) Traits::Prefetch(current);
    Traits::PrefetchTaken(record);
    return record;
  }

  void Give(Record* record, LockFreeStack* shared) {
    Traits::SetChain(record, current);
    current = record;
    if (++currentCount < kBatch) return;
    if (full != nullptr) shared->Push(Traits::Node(full));
    full = current;
    current = nullptr;
    currentCount = 0;
  }

  void Flush(LockFreeStack* shared) {
    if (current != nullptr) shared->Push(Traits::Node(current));
    if (full != nullptr) shared->Push(Traits::Node(full));
    Drop();
  }

  void Drop() {
    current = nullptr;
    currentCount = 0;
    full = nullptr;
  }
};

struct ThreadRecordCaches {
  uint64_t generation = 0;
  RecordCache<JobTraits> jobs;
  RecordCache<LinkTraits> links;

  ~ThreadRecordCaches() { Flush(); }

  // The caches of the current generation.
  ThreadRecordCaches& Current() {
    const uint64_t now = gGeneration.load(std::memory_order_acquire);
    if (generation != now) {
      jobs.Drop();
      links.Drop();
      generation = now;
    }
    return *this;
  }

  void Flush() {
    if (generation != gGeneration.load(std::memory_order_acquire) || gJobFreeList == nullptr) return;
    jobs.Flush(gJobFreeList);
    links.Flush(gGroupFreeList);
  }
};

thread_local ThreadRecordCaches tCaches;

void PushChunk(std::atomic<RecordChunk*>& chunks, RecordChunk* chunk) {
  RecordChunk* head = chunks.load(std::memory_order_relaxed);
  do {
    chunk->next = head;
  } while (!chunks.compare_exchange_weak(head, chunk, std::memory_order_release, std::memory_order_relaxed));
}

void* AllocateChunk(size_t recordSize, std::atomic<RecordChunk*>& chunks) {
  void* memory = AllocateWithLabel(sizeof(RecordChunk) + recordSize * kBatch, alignof(RecordChunk), kMemThread, 0, __FILE__, __LINE__);
  assert(memory != nullptr && "out of memory for job records");
  RecordChunk* chunk = new (memory) RecordChunk;
  PushChunk(chunks, chunk);
  return chunk + 1;
}

// A new chunk of records, chained through their batch word, as the calling thread's current batch.
void RefillJobs(RecordCache<JobTraits>& cache) {
  JobInfo* jobs = static_cast<JobInfo*>(AllocateChunk(sizeof(JobInfo), gJobChunks));
  for (int32_t i = 0; i < kBatch; ++i) {
    JobInfo* job = new (&jobs[i]) JobInfo;
    // The link atomically, like every other access to it: a popper holding a stale record can follow
    // links into this one.
    job->StoreNext(nullptr);
    job->data = i + 1 < kBatch ? &jobs[i + 1] : nullptr;
  }
  cache.current = jobs;
  cache.currentCount = kBatch;
}

void RefillGroups(RecordCache<LinkTraits>& cache) {
  JobGroup* groups = static_cast<JobGroup*>(AllocateChunk(sizeof(JobGroup), gGroupChunks));
  AtomicNode* previous = nullptr;
  for (int32_t i = kBatch - 1; i >= 0; --i) {
    JobGroup* group = new (&groups[i]) JobGroup();
    group->state.Clear();
    // Links one by one: a queue frees its last dummy node when it goes, and any link may end as one.
    // A line each: neighbouring links soon carry groups that different threads kick and dequeue.
    void* memory = AllocateWithLabel(kLinkSize, kLinkSize, kMemThread, 0, __FILE__, __LINE__);
    assert(memory != nullptr && "out of memory for a job group link");
    // Written atomically even though the link is new: a consumer holding a stale node of the kick queue
    // or the free list can follow links into this one before the queue hands it over, and its reads are
    // atomic (the values are thrown away when its compare-and-swap fails).
    AtomicNode* link = new (memory) AtomicNode;
    link->StoreNext(nullptr);
    link->SetData(0, group);
    link->SetData(1, previous);
    link->SetData(2, nullptr);
    group->link.store(link, std::memory_order_relaxed);
    previous = link;
  }
  cache.current = previous;
  cache.currentCount = kBatch;
}

void FreeChunks(std::atomic<RecordChunk*>& chunks, bool groups) {
  RecordChunk* chunk = chunks.exchange(nullptr, std::memory_order_acquire);
  while (chunk != nullptr) {
    RecordChunk* next = chunk->next;
    if (groups) {
      // Every group still names its own link: queues hand a group its link back on each dequeue, and
      // the system's shutdown empties its queues before they go.
      JobGroup* group = reinterpret_cast<JobGroup*>(chunk + 1);
      for (int32_t i = 0; i < kBatch; ++i) {
        FreeWithLabel(group[i].link.load(std::memory_order_relaxed), kMemThread);
        group[i].~JobGroup();
      }
    }
    FreeWithLabel(chunk, kMemThread);
    chunk = next;
  }
}

}  // namespace

void CreateJobRecordLists() {
  assert(gGroupFreeList == nullptr && gJobFreeList == nullptr);
  gGroupFreeList = LockFreeStack::Create();
  gJobFreeList = LockFreeStack::Create();
  assert(gGroupFreeList != nullptr && gJobFreeList != nullptr);
  gGeneration.fetch_add(1, std::memory_order_release);
}

void DestroyJobRecordLists() {
  // Freeing the records while a system still runs would pull them from under it.
  assert(gRecordUsers.load() == 0 && "every job system must be stopped before the free lists go");
  if (gGroupFreeList == nullptr) return;
  gGeneration.fetch_add(1, std::memory_order_release);
  FreeChunks(gGroupChunks, true);
  FreeChunks(gJobChunks, false);
  LockFreeStack::Destroy(gGroupFreeList);
  LockFreeStack::Destroy(gJobFreeList);
  gGroupFreeList = nullptr;
  gJobFreeList = nullptr;
}

bool AreJobRecordListsCreated() { return gGroupFreeList != nullptr && gJobFreeList != nullptr; }

void AddJobRecordUser() { gRecordUsers.fetch_add(1, std::memory_order_relaxed); }
void RemoveJobRecordUser() { gRecordUsers.fetch_sub(1, std::memory_order_relaxed); }

JobInfo* TakeJobInfo() {
  RecordCache<JobTraits>& cache = tCaches.Current().jobs;
  JobInfo* job = cache.Take(gJobFreeList);
  if (job == nullptr) {
    RefillJobs(cache);
    job = cache.Take(gJobFreeList);
  }
  job->StoreNext(nullptr);
  job->SetFunction(nullptr, nullptr);
  job->group = nullptr;
  return job;
}

void ReleaseJobInfo(JobInfo* job) { tCaches.Current().jobs.Give(job, gJobFreeList); }

void ReleaseJobInfos(JobInfo* first, JobInfo* last) {
  RecordCache<JobTraits>& cache = tCaches.Current().jobs;
  for (JobInfo* job = first;;) {
    JobInfo* next = job == last ? nullptr : job->LoadNext();
    cache.Give(job, gJobFreeList);
    if (next == nullptr) break;
    job = next;
  }
}

JobGroup* TakeJobGroup() {
  RecordCache<LinkTraits>& cache = tCaches.Current().links;
  AtomicNode* link = cache.Take(gGroupFreeList);
  if (link == nullptr) {
    RefillGroups(cache);
    link = cache.Take(gGroupFreeList);
  }
  JobGroup* group = GroupOfLink(link);
  link->SetData(1, nullptr);
  link->SetData(2, nullptr);
  link->StoreNext(nullptr);
  group->link.store(link, std::memory_order_relaxed);
  return group;
}

void ReleaseJobGroup(JobGroup* group) { tCaches.Current().links.Give(group->link.load(std::memory_order_relaxed), gGroupFreeList); }

void FlushThreadJobRecords() { tCaches.Flush(); }
