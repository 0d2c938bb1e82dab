#pragma once
// Label TempAlloc's allocator: hands every request to the calling thread's own allocator (a
// StackAllocator), found through a thread-local slot, and keeps a registry of all threads' allocators
// for the statistics and for blocks that are freed on another thread than the one that took them.
//
// The thread-local slot is process-wide, so only one instance may exist.
#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class StackAllocator;

template <class T>
class TLSAllocator final : public BaseAllocator {
 public:
  static constexpr int kMaxThreads = 128;

  explicit TLSAllocator(const char* name);
  ~TLSAllocator() override;

  // The calling thread's allocator; null (and false) when the thread has none.
  void* Allocate(size_t size, int alignment) override;
  // A block of another thread's allocator is moved into the calling thread's.
  void* Reallocate(void* p, size_t size, int alignment) override;
  // Falls back to the owner search, so that no block of a registered allocator is lost.
  void Deallocate(void* p) override;
  bool TryDeallocate(void* p) override;
  bool Contains(const void* p) const override;
  size_t GetPtrSize(const void* p) const override;
  bool IsUsable() const override { return GetCurrentAllocator() != nullptr; }
  // The calling thread's stack: the others belong to threads that use them without a lock.
  bool CheckIntegrity() override;

  // Sums over the registered allocators.
  size_t GetAllocatedMemorySize() const override;
  size_t GetReservedMemorySize() const override;
  size_t GetBookKeepingMemorySize() const override;
  // The highest sum of the registered allocators' own peaks, including allocators that have left the
  // registry since: never below the current use, and never below the true peak of the sum. Taking
  // the true peak would put one counter shared by all threads on every temporary allocation.
  size_t GetPeakAllocatedMemorySize() const override;

  // Attaches the allocator (created under label Manager) to the calling thread and registers it. A
  // thread that has one already keeps it, and the new one is destroyed.
  void ThreadInitialize(BaseAllocator* allocator) override;
  // Unregisters the calling thread's allocator, then destroys it and frees it under label Manager.
  void ThreadCleanup() override;
  void FrameMaintenance(bool cleanup) override;
  bool HasFrameMaintenance() const override { return true; }

  T* GetCurrentAllocator() const;

  // The calling thread's allocator. Zero-initialised thread-local storage, valid from the first
  // allocation of the process, before any constructor has run; visible here so that the temporary
  // allocation fast path can be inlined into its callers.
  static inline constinit thread_local T* TLSAllocatorKey = nullptr;

  // The owner search for blocks of other threads' allocators. Frees p in the registered allocator
  // whose block holds it (a remote free when that is another thread's); false when none holds it.
  bool TryDeallocateFromAnyThread(void* p);
  // Whether any registered allocator's block holds p; a range test that reads nothing at p.
  bool ContainsInAnyThread(const void* p) const;

 private:
  // The registered allocator whose block holds p, or null. The registry mutex must be held.
  T* FindOwnerLocked(const void* p) const;
  template <class Getter>
  size_t Sum(Getter getter) const;

  // Written under the mutex; atomics so that a slot read never races a registration.
  std::atomic<T*> m_Registry[kMaxThreads];
  // Guards the registry and the lifetime of the registered allocators: a thread that looks into
  // another thread's allocator holds it, and ThreadCleanup unregisters under it before destroying.
  mutable Mutex m_RegistryMutex;
};

extern template class TLSAllocator<StackAllocator>;
