#pragma once
// The runtime's layer over the conservative collector: start-up, the finalizer thread, finalizer and
// thread registration, weak links, fixed memory, world stop and start, and collector descriptors.
// Nothing outside gc/ includes the collector's own headers.
#include <cstddef>
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace gc {

class GarbageCollector {
 public:
  // Starts the collector on the calling thread, which it registers; later calls do nothing.
  static void Initialize();
  static bool IsInitialized();

  // Start and stop the "GC Finalizer" thread, the only thread finalizers run on after start-up.
  static void InitializeFinalizer();
  static void UninitializeFinalizers();
  // The collector's notifier: one pass of the finalizer thread per batch of ready objects.
  static void NotifyFinalizers();
  // The collector knows objects, not classes: the layer that made the object says how to finalize it.
  // The function runs on the finalizer thread once the object is unreachable.
  typedef void (*FinalizeFunction)(TravikObject* object);
  static void RegisterFinalizer(TravikObject* object, FinalizeFunction finalize);
  static void UnregisterFinalizer(TravikObject* object);
  // Runs the queue of finalization-ready objects on the calling thread; the number run.
  static int InvokeFinalizers();
  static bool IsFinalizerThread();
  static bool IsFinalizerThreadId(uint64_t threadId);

  // Stack base from the collector (the hint when it cannot tell); true when registered or already so.
  static bool RegisterThread(void* stackAddressHint);
  static bool UnregisterThread();
  // Runs `wait` as a blocking region: the collector does not stop the thread for a collection meanwhile
  // (it scans the stack as it was on entry), so a registered thread may block without holding up one.
  // The code inside must not touch managed objects.
  template <typename Wait>
  static void Blocking(Wait&& wait) {
    DoBlocking(&CallBlocking<Wait>, &wait);
  }

  // A weak slot holds the complement of the address, which the collector does not take for a pointer,
  // and is cleared by the collector once the object is unreachable.
  static void AddWeakLink(void** slot, TravikObject* object, bool trackResurrection);
  static void RemoveWeakLink(void** slot);
  static TravikObject* GetWeakLink(void** slot);

  // Zero-filled, scanned, never collected: roots such as static storage and strong handle tables.
  static void* AllocateFixed(size_t size, void* descriptor);
  static void FreeFixed(void* memory);

  // The allocation primitives under the object operations; each gives zeroed memory except the
  // pointer-free one, whose contents the caller clears or fills.
  static void* AllocateScanned(size_t size);
  static void* AllocatePtrFree(size_t size);
  // Stores the class in the first word; the collector finds the descriptor through it.
  static void* AllocateTyped(size_t size, TravikClass* klass);

  static void StoreReference(void** slot, void* value) { *slot = value; }

  // A bitmap descriptor with bit i for pointer word i; 0 (scan conservatively) for 30 bits or more.
  static void* MakeDescriptorForObject(const uint64_t* bitmap, int bitCount);
  static void* MakeDescriptorForString() { return nullptr; }
  static void* MakeDescriptorForArray() { return nullptr; }

  // Paired on one thread; the caller must not allocate managed memory in between.
  static void StopWorld();
  static void StartWorld();

  // Where the collector's own notices go (collection phases, heap growth): the layer that observes
  // them installs its functions; a notice before that, or with a null function, is dropped.
  typedef void (*CollectionEventFunction)(int eventCode);
  typedef void (*HeapResizeFunction)(size_t newHeapSize);
  static void SetEventSink(CollectionEventFunction collectionEvent, HeapResizeFunction heapResize);

  static void Collect();
  static int32_t GetMaxGeneration() { return 0; }
  static void Disable();
  static void Enable();
  static size_t GetHeapSize();
  // Bytes allocated since start-up, collected or not.
  static uint64_t GetAllocatedBytes();

 private:
  template <typename Wait>
  static void* CallBlocking(void* wait) {
    (*static_cast<Wait*>(wait))();
    return nullptr;
  }
  static void DoBlocking(void* (*function)(void*), void* argument);
};

}  // namespace gc
}  // namespace travik
