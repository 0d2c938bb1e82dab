#pragma once
// Sorting a list (the render loops' draw and pass lists) with up to four worker jobs beside the calling thread: an introsort (insertion
// sort at 31 elements or fewer, median-of-three pivots, a ninther above 64 elements, heap sort once the
// depth budget runs out) whose partitions hand a side of 32 or more elements to a worker while worker
// slots remain. The calling thread sorts its share before it returns; the returned fence covers the
// workers' shares, so whoever reads the elements waits on it first. The elements must not move or
// change until then. Without a job system everything is sorted on the calling thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Jobs/JobScheduling.h"

namespace parallel_sort_detail {

inline constexpr int32_t kWorkerSlots = 4;
inline constexpr ptrdiff_t kInsertionLimit = 31;
inline constexpr ptrdiff_t kHandOffMinimum = 32;

struct SortHeader;

// One side handed to a worker: the range as bytes and its remaining depth budget.
struct SortTask {
  SortHeader* header;
  void* first;
  void* last;
  ptrdiff_t budget;
};

struct SortHeader {
  JobFence fences[kWorkerSlots];
  SortTask tasks[kWorkerSlots];
  // Set once the slot's fence is written: the final job may only sync a fence its claimer published.
  std::atomic<int32_t> published[kWorkerSlots];
  // The last slot claimed; starts at -1, clamped to the limit once exhausted.
  std::atomic<int32_t> counter;
  int32_t limit;
  const void* extra;
  void (*sortTask)(SortTask& task);
};

// clamp(floor(log2(n)) - 5, 0, 4).
int32_t WorkerLimitFor(size_t count);
SortHeader* CreateSortHeader(size_t count, const void* extra, void (*sortTask)(SortTask&));
// A free slot for the side, scheduled at once; false when none is left (the caller sorts it itself).
bool HandOff(SortHeader& header, void* first, void* last, ptrdiff_t budget);
// Schedules the job that waits for every claimed slot and frees the header; its fence.
JobFence FinishSort(SortHeader* header);

template <class T, bool (*Less)(const T&, const T&, const void*)>
struct Sorter {
  static void InsertionSort(T* first, T* last, const void* extra) {
    for (T* i = first + 1; i < last; ++i) {
      T value = std::move(*i);
      T* j = i;
      for (; j > first && Less(value, *(j - 1), extra); --j) *j = std::move(*(j - 1));
      *j = std::move(value);
    }
  }

  static T* Median(T* a, T* b, T* c, const void* extra) {
    if (Less(*a, *b, extra)) {
      if (Less(*b, *c, extra)) return b;
      return Less(*a, *c, extra) ? c : a;
    }
    if (Less(*a, *c, extra)) return a;
    return Less(*b, *c, extra) ? c : b;
  }

  static void SiftDown(T* first, ptrdiff_t hole, ptrdiff_t length, T value, const void* extra) {
    for (ptrdiff_t child = 2 * hole + 1; child < length; child = 2 * hole + 1) {
      if (child + 1 < length && Less(first[child], first[child + 1], extra)) ++child;
      if (!Less(value, first[child], extra)) break;
      first[hole] = std::move(first[child]);
      hole = child;
    }
    first[hole] = std::move(value);
  }

  static void HeapSort(T* first, T* last, const void* extra) {
    const ptrdiff_t n = last - first;
    for (ptrdiff_t i = n / 2 - 1; i >= 0; --i) SiftDown(first, i, n, std::move(first[i]), extra);
    for (ptrdiff_t end = n - 1; end > 0; --end) {
      T value = std::move(first[end]);
      first[end] = std::move(first[0]);
      SiftDown(first, 0, end, std::move(value), extra);
    }
  }

  // The pivot is moved to *first; the scan stops on both sides because the median's neighbours bound it.
  static T* Partition(T* first, T* last, const void* extra) {
    const ptrdiff_t n = last - first;
    T* mid = first + n / 2;
    T* pivot;
    if (n > 64) {
      const ptrdiff_t step = n / 8;
      T* a = Median(first + 1, first + 1 + step, first + 1 + 2 * step, extra);
      T* b = Median(mid - step, mid, mid + step, extra);
      T* c = Median(last - 1 - 2 * step, last - 1 - step, last - 1, extra);
      pivot = Median(a, b, c, extra);
    } else {
      pivot = Median(first + 1, mid, last - 1, extra);
    }
    std::swap(*first, *pivot);
    T* lo = first + 1;
    T* hi = last;
    for (;;) {
      while (lo < last && Less(*lo, *first, extra)) ++lo;
      --hi;
      while (hi > first && Less(*first, *hi, extra)) --hi;
      if (!(lo < hi)) return lo;
      std::swap(*lo, *hi);
      ++lo;
    }
  }

  static void Sort(T* first, T* last, ptrdiff_t budget, SortHeader* header, const void* extra) {
    while (last - first > kInsertionLimit) {
      if (budget <= 0) {
        HeapSort(first, last, extra);
        return;
      }
      budget = budget / 4 + budget / 2;
      T* cut = Partition(first, last, extra);
      // The right side goes to a worker when it can; the left one stays here.
      if (header != nullptr && last - cut >= kHandOffMinimum && HandOff(*header, cut, last, budget)) {
        last = cut;
        continue;
      }
      if (header != nullptr && cut - first >= kHandOffMinimum && HandOff(*header, first, cut, budget)) {
        first = cut;
        continue;
      }
      // Recursing into the smaller side keeps the stack at log2(n) frames.
      if (cut - first < last - cut) {
        Sort(first, cut, budget, header, extra);
        first = cut;
      } else {
        Sort(cut, last, budget, header, extra);
        last = cut;
      }
    }
    if (last - first > 1) InsertionSort(first, last, extra);
  }

  static void SortTaskRange(SortTask& task) {
    Sort(static_cast<T*>(task.first), static_cast<T*>(task.last), task.budget, task.header, task.header->extra);
  }
};

}  // namespace parallel_sort_detail

// Sorts count elements by Less(a, b, extra); returns the fence of the workers' shares (empty when none
// could run).
template <class T, bool (*Less)(const T&, const T&, const void*)>
JobFence ParallelSort(T* elements, size_t count, const void* extra) {
  using Sorter = parallel_sort_detail::Sorter<T, Less>;
  JobFence fence;
  if (count < 2) return fence;
  parallel_sort_detail::SortHeader* header = nullptr;
  if (IsJobSystemCreated() && parallel_sort_detail::WorkerLimitFor(count) > 0)
    header = parallel_sort_detail::CreateSortHeader(count, extra, &Sorter::SortTaskRange);
  Sorter::Sort(elements, elements + count, static_cast<ptrdiff_t>(count), header, extra);
  if (header != nullptr) fence = parallel_sort_detail::FinishSort(header);
  return fence;
}
