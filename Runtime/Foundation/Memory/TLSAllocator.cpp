/*
 * Routes each request to the calling thread's allocator, read from a thread-local pointer, so the
 * common path takes no lock. A pointer outside that allocator's block leads to a search of the
 * registry under its mutex, which finds the thread whose block holds it. Such a block can be
 * measured, copied or marked as freed from here, but its owner alone moves its stack. A thread has
 * to pass through ThreadInitialize before it can allocate, and ThreadCleanup ends that.
 */
#include "Runtime/Foundation/Memory/TLSAllocator.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

namespace {

// Constant initialisation means that no later dynamic initialiser can reset the count after an
// instance has been constructed during program load.
constinit std::atomic<int> gTLSAllocatorInstances{0};

}  // namespace

template <class T>
TLSAllocator<T>::TLSAllocator(const char* name) : BaseAllocator(name) {
  // fetch_add returns the count before the addition, so the first instance sees 0 and a second one
  // alive beside it sees 1.
  if (gTLSAllocatorInstances.fetch_add(1) != 0)
    ReportThroughSink("Only one instance of the TLS allocator is allowed because of TLS implementation", __FILE__,
                      __LINE__, kLogModeError);
  for (std::atomic<T*>& slot : m_Registry) slot.store(nullptr, std::memory_order_relaxed);
}

template <class T>
TLSAllocator<T>::~TLSAllocator() {
  gTLSAllocatorInstances.fetch_sub(1);
}

template <class T>
T* TLSAllocator<T>::GetCurrentAllocator() const {
  return TLSAllocatorKey;
}

template <class T>
void* TLSAllocator<T>::Allocate(size_t size, int alignment) {
  T* allocator = GetCurrentAllocator();
  return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

// Tries three cases in order: the thread's own block without a lock, another registered thread's
// block under the mutex, then whatever neither search recognised. The unlocked range test is sound
// because a stack's block is replaced only by its own thread.
template <class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, int alignment) {
  T* allocator = GetCurrentAllocator();
  if (allocator == nullptr) return nullptr;
  if (p == nullptr || allocator->IsInBlock(p)) return allocator->Reallocate(p, size, alignment);
  {
    Mutex::AutoLock lock(m_RegistryMutex);
    if (T* owner = FindOwnerLocked(p)) {
      // Another thread's block: only its owner may move its stack, so the data moves here instead.
      const size_t oldSize = owner->GetPtrSize(p);
      void* q = allocator->Allocate(size, alignment);
      // The old block has not been touched yet, so on failure the caller still owns it with its
      // contents.
      if (q == nullptr) return nullptr;
      // Copies the smaller size: 100 bytes resized to 40 copy 40, resized to 400 copy 100. The
      // copy must come before the free, since the owner may reuse the bytes as soon as it sees the
      // freed bit.
      std::memcpy(q, p, oldSize < size ? oldSize : size);
      owner->DeallocateFromOtherThread(p);
      return q;
    }
  }
  // No registered block holds p, which is the case for this thread's overflow blocks; its own
  // allocator resolves them.
  return allocator->Reallocate(p, size, alignment);
}

template <class T>
bool TLSAllocator<T>::TryDeallocate(void* p) {
  T* allocator = GetCurrentAllocator();
  return allocator != nullptr && allocator->TryDeallocate(p);
}

// The attempt on the thread's own stack comes first, so that the mutex is taken only for blocks
// which that stack refuses.
template <class T>
void TLSAllocator<T>::Deallocate(void* p) {
  if (!TryDeallocate(p)) TryDeallocateFromAnyThread(p);
}

template <class T>
bool TLSAllocator<T>::Contains(const void* p) const {
  T* allocator = GetCurrentAllocator();
  return allocator != nullptr && allocator->Contains(p);
}

template <class T>
size_t TLSAllocator<T>::GetPtrSize(const void* p) const {
  T* allocator = GetCurrentAllocator();
  if (allocator != nullptr && allocator->IsInBlock(p)) return allocator->GetPtrSize(p);
  {
    Mutex::AutoLock lock(m_RegistryMutex);
    if (T* owner = FindOwnerLocked(p)) return owner->GetPtrSize(p);
  }
  // Reached by overflow blocks, which lie outside every stack's block and are therefore missed by
  // both range tests.
  return allocator != nullptr ? allocator->GetPtrSize(p) : 0;
}

// Scans all slots instead of stopping at the first null, because ThreadCleanup leaves gaps.
// Relaxed loads are enough, as the mutex held by the caller provides the ordering.
template <class T>
T* TLSAllocator<T>::FindOwnerLocked(const void* p) const {
  for (const std::atomic<T*>& slot : m_Registry) {
    T* allocator = slot.load(std::memory_order_relaxed);
    if (allocator != nullptr && allocator->IsInBlock(p)) return allocator;
  }
  return nullptr;
}

template <class T>
bool TLSAllocator<T>::TryDeallocateFromAnyThread(void* p) {
  if (p == nullptr) return false;
  T* own = GetCurrentAllocator();
  Mutex::AutoLock lock(m_RegistryMutex);
  T* owner = FindOwnerLocked(p);
  if (owner == nullptr) return false;
  // The remote path is for threads other than the owner, so a block of the caller's own stack
  // takes the ordinary free.
  if (owner == own) return own->TryDeallocate(p);
  owner->DeallocateFromOtherThread(p);
  return true;
}

template <class T>
bool TLSAllocator<T>::ContainsInAnyThread(const void* p) const {
  Mutex::AutoLock lock(m_RegistryMutex);
  return FindOwnerLocked(p) != nullptr;
}

template <class T>
template <class Getter>
size_t TLSAllocator<T>::Sum(Getter getter) const {
  // Under the mutex: an allocator read from a slot could otherwise be destroyed by its thread's
  // ThreadCleanup while it is being asked.
  Mutex::AutoLock lock(m_RegistryMutex);
  size_t sum = 0;
  for (const std::atomic<T*>& slot : m_Registry)
    if (T* allocator = slot.load(std::memory_order_relaxed)) sum += getter(*allocator);
  return sum;
}

template <class T>
size_t TLSAllocator<T>::GetAllocatedMemorySize() const {
  return Sum([](const T& a) { return a.GetAllocatedMemorySize(); });
}

template <class T>
size_t TLSAllocator<T>::GetReservedMemorySize() const {
  return Sum([](const T& a) { return a.GetReservedMemorySize(); });
}

// With peaks of 300 and 200 the sum is 500. When the second thread leaves, ThreadCleanup records
// 500 and the live sum drops to 300, so the answer stays 500 until the live sum exceeds it. Sum
// locks the mutex already held here, so this depends on a mutex that its holder can lock again.
template <class T>
size_t TLSAllocator<T>::GetPeakAllocatedMemorySize() const {
  Mutex::AutoLock lock(m_RegistryMutex);
  const size_t live = Sum([](const T& a) { return a.GetPeakAllocatedMemorySize(); });
  const size_t recorded = Read(m_PeakAllocatedBytes);
  return live > recorded ? live : recorded;
}

template <class T>
size_t TLSAllocator<T>::GetBookKeepingMemorySize() const {
  // Live counts of 3 and 2 in two stacks give 48 + 32 = 80 bytes.
  return Sum([](const T& a) { return a.GetBookKeepingMemorySize(); });
}

template <class T>
bool TLSAllocator<T>::CheckIntegrity() {
  T* allocator = GetCurrentAllocator();
  return allocator == nullptr || allocator->CheckIntegrity();
}

template <class T>
void TLSAllocator<T>::ThreadInitialize(BaseAllocator* base) {
  // The cast is unchecked: the caller must pass an allocator of type T.
  T* allocator = static_cast<T*>(base);
  if (allocator == nullptr) return;
  if (GetCurrentAllocator() != nullptr) {
    // Replacing the thread's allocator would strand the blocks it has handed out.
    allocator->~T();
    FreeWithLabel(allocator, kMemManager);
    return;
  }
  // Before the allocator becomes visible to other threads, so that every block change it makes from
  // then on is seen whole by them.
  allocator->SetBlockChangeLock(&m_RegistryMutex);
  TLSAllocatorKey = allocator;
  Mutex::AutoLock lock(m_RegistryMutex);
  // Takes the first free slot, so slots vacated by finished threads are used again.
  for (std::atomic<T*>& slot : m_Registry) {
    if (slot.load(std::memory_order_relaxed) == nullptr) {
      slot.store(allocator, std::memory_order_relaxed);
      return;
    }
  }
  // No slot left: the allocator serves its thread but stays out of the sums and the owner search.
}

template <class T>
void TLSAllocator<T>::ThreadCleanup() {
  T* allocator = GetCurrentAllocator();
  if (allocator == nullptr) return;
  // Cleared before the teardown, so that from here on a request on this thread finds no allocator
  // instead of one being destroyed.
  TLSAllocatorKey = nullptr;
  Mutex::AutoLock lock(m_RegistryMutex);
  // The sum of the peaks only grows while the registry keeps its members; it is recorded before one leaves.
  m_PeakAllocatedBytes.store(GetPeakAllocatedMemorySize(), std::memory_order_relaxed);
  for (std::atomic<T*>& slot : m_Registry)
    if (slot.load(std::memory_order_relaxed) == allocator) slot.store(nullptr, std::memory_order_relaxed);
  // Still under the mutex: a thread that found this allocator through the registry has finished
  // with it by now, and none can find it any more.
  allocator->~T();
  FreeWithLabel(allocator, kMemManager);
}

template <class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup) {
  // Maintenance may replace the stack's block, which is the owner's right alone, so each thread
  // has to call this for itself.
  if (T* allocator = GetCurrentAllocator()) allocator->FrameMaintenance(cleanup);
}

// The member definitions are visible only in this unit, so another T needs its own instantiation
// here to link.
template class TLSAllocator<StackAllocator>;
