#include "Runtime/Foundation/Jobs/JobRecords.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"

namespace {

// Records per batch and per chunk. A trade between the thread that runs a batch's groups and the one
// that schedules the next costs a few contended swaps and a miss on every line of the batch's address
// list, paid once per batch: with 32 it was a sizeable part of an empty job handed through a batch.
constexpr int32_t kBatch = kJobRecordBatch;
constexpr size_t kLinkSize = 64;
// How far ahead of the record being taken the next ones are fetched. Records come back from the threads
// that ran them, so nearly every one is a miss; known addresses this far ahead let those misses overlap
// instead of following each other.
constexpr int32_t kFetchAhead = 8;

// The header of a chunk of records; the records follow on the next cache line.
struct alignas(64) RecordChunk {
  RecordChunk* next;
};

// Up to kBatch free records, by address. The shared lists trade these rather than chains through the
// records themselves: a chain would have to be walked record by record, one miss after another, while
// the addresses here are fetched in one go and let the taker fetch the records ahead of their use.
// The node comes first, so a batch travels through LockFreeStacks cast to AtomicNode*; a popper may
// still read its link after it left a stack, so batches, like records, are never freed while a system
// runs.
struct alignas(64) RecordBatch {
  AtomicNode node;
  RecordBatch* made;  // every batch ever made, for destruction
  int32_t count;
  void* records[kBatch];

  static RecordBatch* FromNode(AtomicNode* n) { return reinterpret_cast<RecordBatch*>(n); }
};

// The shared lists hold full batches of free records; spare batches wait in their own list. What a
// thread still holds when it ends goes to the loose lists instead, chained through the records, so that
// a thread's end never needs a batch: a batch is made only with a chunk of records (and a few when the
// lists are made, for batches in the middle of being taken), which keeps scheduling from allocating
// once the records are there.
LockFreeStack* gGroupFreeList = nullptr;
LockFreeStack* gJobFreeList = nullptr;
LockFreeStack* gLooseGroups = nullptr;
LockFreeStack* gLooseJobs = nullptr;
LockFreeStack* gSpareBatches = nullptr;
constexpr int32_t kSpareBatchesAtStart = 16;
// Every chunk and batch ever made, so that destruction finds records still held by some thread's cache.
std::atomic<RecordChunk*> gJobChunks{nullptr};
std::atomic<RecordChunk*> gGroupChunks{nullptr};
std::atomic<RecordBatch*> gBatches{nullptr};
// Moves on whenever the lists are made or destroyed; a cache from another generation names records
// that are gone and is dropped unread. Released after the lists are made and read with acquire, so a
// thread that sees a generation also sees its lists.
std::atomic<uint64_t> gGeneration{0};
std::atomic<int32_t> gRecordUsers{0};

// Records are fetched for writing (PrefetchForWrite): nearly every record comes back from another
// thread, and often one that only read it (the thread taking a kick's link reads its group's state), so
// its line may still be in this thread's cache, shared.

struct JobTraits {
  using Record = JobInfo;
  // A free record's data word carries the chain of a loose list (see RecordCache::Flush).
  static JobInfo* Chain(JobInfo* job) { return static_cast<JobInfo*>(job->data); }
  static void SetChain(JobInfo* job, JobInfo* next) { job->data = next; }
  static AtomicNode* Node(JobInfo* job) { return job->AsNode(); }
  static JobInfo* FromNode(AtomicNode* node) { return JobInfo::FromNode(node); }
  static void Prefetch(JobInfo* job) { PrefetchForWrite(job); }
  // Nothing beyond the record itself is written when it is handed out.
  static void PrefetchNear(JobInfo*) {}
};

struct LinkTraits {
  using Record = AtomicNode;
  // Payload word 1 atomically: a queue consumer holding a stale node may read the payload.
  static AtomicNode* Chain(AtomicNode* link) { return static_cast<AtomicNode*>(link->GetData(1)); }
  static void SetChain(AtomicNode* link, AtomicNode* next) { link->SetData(1, next); }
  static AtomicNode* Node(AtomicNode* link) { return link; }
  static AtomicNode* FromNode(AtomicNode* node) { return node; }
  static void Prefetch(AtomicNode* link) { PrefetchForWrite(link); }
  // The group of a link fetched a few takes ago (so its line is most likely here by now), which the
  // caller fills once the link is handed out.
  static void PrefetchNear(AtomicNode* link) { PrefetchForWrite(GroupOfLink(link)); }
};

RecordBatch* MakeBatch() {
  void* memory = AllocateWithLabel(sizeof(RecordBatch), alignof(RecordBatch), kMemThread, 0, __FILE__, __LINE__);
  assert(memory != nullptr && "out of memory for a job record batch");
  RecordBatch* batch = new (memory) RecordBatch;
  // Atomically, like every other access to the link: a popper holding a stale batch can read it.
  batch->node.StoreNext(nullptr);
  batch->count = 0;
  RecordBatch* head = gBatches.load(std::memory_order_relaxed);
  do {
    batch->made = head;
  } while (!gBatches.compare_exchange_weak(head, batch, std::memory_order_release, std::memory_order_relaxed));
  return batch;
}

RecordBatch* TakeSpareBatch() {
  if (AtomicNode* node = gSpareBatches->Pop()) return RecordBatch::FromNode(node);
  return MakeBatch();
}

// Room for two batches: the thread takes from and gives to the top, and trades one batch with the
// shared list only when it runs empty or full, so a thread that alternates taking and giving back
// near the boundary does not trade on every call.
template <typename Traits>
struct RecordCache {
  using Record = typename Traits::Record;
  Record* slots[2 * kBatch];
  int32_t count = 0;

  Record* Take(LockFreeStack* shared, LockFreeStack* loose) {
    if (count == 0) {
      if (AtomicNode* node = loose->Pop()) {
        for (Record* record = Traits::FromNode(node); record != nullptr && count < 2 * kBatch;
             record = Traits::Chain(record))
          slots[count++] = record;
      } else if (AtomicNode* full = shared->Pop()) {
        RecordBatch* batch = RecordBatch::FromNode(full);
        count = batch->count;
        for (int32_t i = 0; i < count; ++i) slots[i] = static_cast<Record*>(batch->records[i]);
        batch->count = 0;
        gSpareBatches->Push(&batch->node);
      }
      if (count == 0) return nullptr;
      for (int32_t i = count - 1; i >= 0 && i >= count - kFetchAhead; --i) Traits::Prefetch(slots[i]);
    }
    --count;
    Record* record = slots[count];
    if (count >= kFetchAhead) Traits::Prefetch(slots[count - kFetchAhead]);
    if (count >= kFetchAhead / 2) Traits::PrefetchNear(slots[count - kFetchAhead / 2]);
    Traits::PrefetchNear(record);
    return record;
  }

  void Give(Record* record, LockFreeStack* shared) {
    if (count == 2 * kBatch) {
      // The bottom half has waited longest, so its lines are the least likely to be this thread's.
      HandOff(shared, 0, kBatch);
      for (int32_t i = 0; i < kBatch; ++i) slots[i] = slots[kBatch + i];
      count = kBatch;
    }
    slots[count++] = record;
  }

  void HandOff(LockFreeStack* shared, int32_t first, int32_t n) {
    RecordBatch* batch = TakeSpareBatch();
    for (int32_t i = 0; i < n; ++i) batch->records[i] = slots[first + i];
    batch->count = n;
    shared->Push(&batch->node);
  }

  // One loose chain of everything held (at most two batches' worth, which a taker's slots hold).
  void Flush(LockFreeStack* loose) {
    if (count == 0) return;
    for (int32_t i = 0; i < count; ++i) Traits::SetChain(slots[i], i + 1 < count ? slots[i + 1] : nullptr);
    loose->Push(Traits::Node(slots[0]));
    Drop();
  }

  void Drop() { count = 0; }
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
    jobs.Flush(gLooseJobs);
    links.Flush(gLooseGroups);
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
  // Room for the new records to travel in: full batches never outnumber chunks.
  gSpareBatches->Push(&MakeBatch()->node);
  return chunk + 1;
}

// A new chunk of records as the calling thread's cache, which is empty.
void RefillJobs(RecordCache<JobTraits>& cache) {
  JobInfo* jobs = static_cast<JobInfo*>(AllocateChunk(sizeof(JobInfo), gJobChunks));
  for (int32_t i = 0; i < kBatch; ++i) {
    JobInfo* job = new (&jobs[i]) JobInfo;
    // The link atomically, like every other access to it: a popper holding a stale record can follow
    // links into this one.
    job->StoreNext(nullptr);
    cache.slots[kBatch - 1 - i] = job;
  }
  cache.count = kBatch;
}

void RefillGroups(RecordCache<LinkTraits>& cache) {
  JobGroup* groups = static_cast<JobGroup*>(AllocateChunk(sizeof(JobGroup), gGroupChunks));
  for (int32_t i = 0; i < kBatch; ++i) {
    JobGroup* group = new (&groups[i]) JobGroup();
    group->state.Clear();
    // Links one by one: a queue frees its last dummy node when it goes, and any link may end as one.
    // A line each: neighbouring links soon carry groups that different threads kick and dequeue.
    void* memory = AllocateWithLabel(kLinkSize, kLinkSize, kMemThread, 0, __FILE__, __LINE__);
    assert(memory != nullptr && "out of memory for a job group link");
    // Written atomically even though the link is new: a consumer holding a stale node of the kick queue
    // can follow links into this one before the queue hands it over, and its reads are atomic (the
    // values are thrown away when its compare-and-swap fails).
    AtomicNode* link = new (memory) AtomicNode;
    link->StoreNext(nullptr);
    link->SetData(0, group);
    link->SetData(1, nullptr);
    link->SetData(2, nullptr);
    group->link.store(link, std::memory_order_relaxed);
    cache.slots[kBatch - 1 - i] = link;
  }
  cache.count = kBatch;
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

void FreeBatches() {
  RecordBatch* batch = gBatches.exchange(nullptr, std::memory_order_acquire);
  while (batch != nullptr) {
    RecordBatch* next = batch->made;
    batch->~RecordBatch();
    FreeWithLabel(batch, kMemThread);
    batch = next;
  }
}

}  // namespace

void CreateJobRecordLists() {
  assert(gGroupFreeList == nullptr && gJobFreeList == nullptr);
  gGroupFreeList = LockFreeStack::Create();
  gJobFreeList = LockFreeStack::Create();
  gLooseGroups = LockFreeStack::Create();
  gLooseJobs = LockFreeStack::Create();
  gSpareBatches = LockFreeStack::Create();
  assert(gGroupFreeList != nullptr && gJobFreeList != nullptr && gLooseGroups != nullptr && gLooseJobs != nullptr &&
         gSpareBatches != nullptr);
  for (int32_t i = 0; i < kSpareBatchesAtStart; ++i) gSpareBatches->Push(&MakeBatch()->node);
  gGeneration.fetch_add(1, std::memory_order_release);
}

void ReserveJobRecords(int32_t batches) {
  assert(AreJobRecordListsCreated());
  for (int32_t i = 0; i < batches; ++i) {
    RecordCache<JobTraits> jobs;
    RefillJobs(jobs);
    jobs.HandOff(gJobFreeList, 0, jobs.count);
    RecordCache<LinkTraits> links;
    RefillGroups(links);
    links.HandOff(gGroupFreeList, 0, links.count);
  }
}

void DestroyJobRecordLists() {
  // Freeing the records while a system still runs would pull them from under it.
  assert(gRecordUsers.load() == 0 && "every job system must be stopped before the free lists go");
  if (gGroupFreeList == nullptr) return;
  gGeneration.fetch_add(1, std::memory_order_release);
  FreeChunks(gGroupChunks, true);
  FreeChunks(gJobChunks, false);
  FreeBatches();
  LockFreeStack::Destroy(gGroupFreeList);
  LockFreeStack::Destroy(gJobFreeList);
  LockFreeStack::Destroy(gLooseGroups);
  LockFreeStack::Destroy(gLooseJobs);
  LockFreeStack::Destroy(gSpareBatches);
  gGroupFreeList = nullptr;
  gJobFreeList = nullptr;
  gLooseGroups = nullptr;
  gLooseJobs = nullptr;
  gSpareBatches = nullptr;
}

bool AreJobRecordListsCreated() { return gGroupFreeList != nullptr && gJobFreeList != nullptr; }

void AddJobRecordUser() { gRecordUsers.fetch_add(1, std::memory_order_relaxed); }
void RemoveJobRecordUser() { gRecordUsers.fetch_sub(1, std::memory_order_relaxed); }

JobInfo* TakeJobInfo() {
  RecordCache<JobTraits>& cache = tCaches.Current().jobs;
  JobInfo* job = cache.Take(gJobFreeList, gLooseJobs);
  if (job == nullptr) {
    RefillJobs(cache);
    job = cache.Take(gJobFreeList, gLooseJobs);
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
  AtomicNode* link = cache.Take(gGroupFreeList, gLooseGroups);
  if (link == nullptr) {
    RefillGroups(cache);
    link = cache.Take(gGroupFreeList, gLooseGroups);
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
