/*
 * Spreads one sort over jobs through a shared header. HandOff claims a slot by advancing the
 * counter, schedules the job for that range and then publishes its fence; the job runs the
 * header's sortTask, which may claim more slots itself. FinishSort's job closes the counter, waits
 * for the claimed slots and deletes the header, so the caller must not touch it after FinishSort.
 */
#include "Runtime/Foundation/Jobs/ParallelSort.h"

#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace parallel_sort_detail {

namespace {

void RunSortTask(void* data) {
  SortTask& task = *static_cast<SortTask*>(data);
  task.header->sortTask(task);
}

void FinishJob(void* data) {
  SortHeader* header = static_cast<SortHeader*>(data);
  // No claim can start after this; every slot claimed before it is waited for.
  const int32_t last = header->counter.exchange(header->limit, std::memory_order_seq_cst);
  // With a limit of 4, a last claim of 1 means 2 slots; a counter already clamped to 4 would give
  // 5 and is cut to 4.
  const int32_t claimed = last + 1 < header->limit ? last + 1 : header->limit;
  for (int32_t slot = 0; slot < claimed; ++slot) {
    // The claimer writes the fence right after its claim; the wait is a few instructions long.
    while (header->published[slot].load(std::memory_order_acquire) == 0) std::this_thread::yield();
    SyncFence(header->fences[slot]);
  }
  DeleteObjectWithLabel(header, kMemTempJobAlloc);
}

}  // namespace

int32_t WorkerLimitFor(size_t count) {
  if (count == 0) return 0;
  int32_t log2 = 63 - __builtin_clzll(static_cast<unsigned long long>(count));
  // 63 elements give 5 - 5 = 0 workers, 64 give 1, and 512 or more reach the cap of 4.
  const int32_t limit = log2 - 5;
  return limit < 0 ? 0 : (limit > kWorkerSlots ? kWorkerSlots : limit);
}

SortHeader* CreateSortHeader(size_t count, const void* extra, void (*sortTask)(SortTask&)) {
  SortHeader* header = NewObjectWithLabel<SortHeader>(kMemTempJobAlloc, __FILE__, __LINE__);
  for (int32_t i = 0; i < kWorkerSlots; ++i) header->published[i].store(0, std::memory_order_relaxed);
  header->counter.store(-1, std::memory_order_relaxed);
  header->limit = WorkerLimitFor(count);
  header->extra = extra;
  header->sortTask = sortTask;
  return header;
}

bool HandOff(SortHeader& header, void* first, void* last, ptrdiff_t budget) {
  if (header.counter.load(std::memory_order_relaxed) >= header.limit - 1) return false;
  const int32_t slot = header.counter.fetch_add(1, std::memory_order_seq_cst) + 1;
  if (slot >= header.limit) {
    header.counter.store(header.limit, std::memory_order_seq_cst);
    return false;
  }
  // The job may start as soon as it is scheduled, so its task is filled in first.
  header.tasks[slot] = SortTask{&header, first, last, budget};
  ScheduleJob(header.fences[slot], &RunSortTask, &header.tasks[slot], kJobScheduleKickNow);
  header.published[slot].store(1, std::memory_order_release);
  return true;
}

JobFence FinishSort(SortHeader* header) {
  JobFence fence;
  ScheduleJob(fence, &FinishJob, header, kJobScheduleKickNow);
  return fence;
}

}  // namespace parallel_sort_detail
