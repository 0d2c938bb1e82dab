/*
 * Wraps the Boehm collector for the rest of the runtime and runs finalizers on a thread of its
 * own. Initialize must come before the other collector calls, and InitializeFinalizer after it.
 * The collector only queues unreachable objects that have finalizers; its notifier posts a
 * semaphore, and the finalizer thread wakes and runs the queue. Weak links are stored as
 * complemented addresses that the collector clears, and its event callbacks are passed on to sinks
 * held in atomics.
 */
#include "gc/GarbageCollector.h"

// Threads register themselves explicitly: the collector must not wrap thread creation.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_gcj.h>
#include <gc/gc_mark.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstdlib>

#include "os/Event.h"
#include "os/Semaphore.h"
#include "os/Thread.h"

namespace travik {
namespace gc {

// Under the thread sanitizer the collector's lock waits are the program's own: see
// program/ThreadSanitizerLockWaits.cpp.

namespace {

std::atomic<bool> g_Initialized{false};

// Made at load time and never destroyed: the finalizer thread may still be stopping during exit.
struct FinalizerThread {
  os::Thread thread;
  os::Semaphore wakeUp{0, 1};
  os::Event started{false, false};
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::atomic<pthread_t> id{};
};

FinalizerThread& Finalizer() {
  static FinalizerThread* state = new FinalizerThread();
  return *state;
}

// Creates the state while the library loads, so the semaphore that NotifyFinalizers posts exists
// before the finalizer thread does.
FinalizerThread& g_FinalizerAtLoad = Finalizer();

std::atomic<GarbageCollector::CollectionEventFunction> g_CollectionEventSink{nullptr};
std::atomic<GarbageCollector::HeapResizeFunction> g_HeapResizeSink{nullptr};

// Adapts the collector's callback form: the client data pointer carries the FinalizeFunction that
// RegisterFinalizer was given.
void RunFinalizer(void* object, void* finalize) {
  reinterpret_cast<GarbageCollector::FinalizeFunction>(finalize)(static_cast<TravikObject*>(object));
}

void FinalizerBody(void*) {
  FinalizerThread& state = Finalizer();
  GarbageCollector::RegisterThread(&state);
  // The id is stored before the event is set, so once InitializeFinalizer has waited for the
  // start, IsFinalizerThread can compare against it.
  state.id.store(os::Thread::CurrentThreadId());
  os::Thread::GetCurrentThread()->SetName("GC Finalizer");
  state.started.Set();
  while (!state.stop.load(std::memory_order_acquire)) {
    // Waiting holds no managed object: collections need not stop this thread meanwhile.
    GarbageCollector::Blocking([&state] { state.wakeUp.Wait(false); });
    // The stop flag is tested only after this call, so the wake-up that ends the thread still runs
    // the objects queued by then.
    GarbageCollector::InvokeFinalizers();
  }
  GarbageCollector::UnregisterThread();
}

// The collector may call this with its lock held or the world stopped, so a sink must not allocate
// collected memory.
void GC_CALLBACK ForwardCollectionEvent(GC_EventType event) {
  if (GarbageCollector::CollectionEventFunction sink = g_CollectionEventSink.load(std::memory_order_acquire))
    sink(static_cast<int>(event));
}

void GC_CALLBACK ForwardHeapResize(GC_word newSize) {
  if (GarbageCollector::HeapResizeFunction sink = g_HeapResizeSink.load(std::memory_order_acquire))
    sink(static_cast<size_t>(newSize));
}

void* ReadLink(void* slot) { return *static_cast<void**>(slot); }

}  // namespace

void GarbageCollector::Initialize() {
  static std::atomic<bool> claimed{false};
  // The first caller does the set-up. A later one must not return early, as it could then allocate
  // from a half-configured collector, so it waits for the flag stored at the end.
  if (claimed.exchange(true)) {
    while (!g_Initialized.load(std::memory_order_acquire)) os::Thread::Sleep(1, false);
    return;
  }
  // Has to be set before GC_INIT. The data segments of shared libraries are then not scanned as
  // roots, so a static there does not keep an object alive by itself.
  GC_set_no_dls(1);
  GC_set_on_collection_event(&ForwardCollectionEvent);
  GC_set_on_heap_resize(&ForwardHeapResize);
  // The collector counts the machine's processors, not the ones this process may run on: with fewer
  // allowed, the surplus marker threads only wait for one another in every collection. An explicit
  // GC_MARKERS setting still wins.
  cpu_set_t allowed;
  // The marker count is read during GC_INIT, so it is set before. On a 16-processor machine with
  // an affinity mask of 4 processors, the count becomes 4.
  if (getenv("GC_MARKERS") == nullptr && sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    GC_set_markers_count(static_cast<unsigned>(CPU_COUNT(&allowed)));
  GC_INIT();
  // Keeps finalizers from running inside whatever allocation happens to trigger them: the
  // collector queues them and calls the notifier instead.
  GC_set_finalize_on_demand(1);
  GC_set_finalizer_notifier(&GarbageCollector::NotifyFinalizers);
  GC_allow_register_threads();
  // Needed before the first AllocateTyped, which uses GC_gcj_malloc.
  GC_init_gcj_malloc(0, nullptr);
  g_Initialized.store(true, std::memory_order_release);
}

bool GarbageCollector::IsInitialized() { return g_Initialized.load(std::memory_order_acquire); }

void GarbageCollector::InitializeFinalizer() {
  FinalizerThread& state = Finalizer();
  if (state.running.exchange(true)) return;
  // Runs what became ready during start-up on the calling thread, before the finalizer thread
  // takes over.
  InvokeFinalizers();
  state.stop.store(false, std::memory_order_release);
  state.thread.Run(&FinalizerBody, nullptr);
  state.started.Wait(false);
}

void GarbageCollector::UninitializeFinalizers() {
  FinalizerThread& state = Finalizer();
  if (!state.running.exchange(false)) return;
  // The flag must be set before the post; otherwise the thread could wake, see it still false and
  // wait again, and Join would not return. For the same reason a finalizer must not call this:
  // Join would wait for its own thread.
  state.stop.store(true, std::memory_order_release);
  state.wakeUp.Post(1);
  state.thread.Join();
}

void GarbageCollector::NotifyFinalizers() { Finalizer().wakeUp.Post(1); }

void GarbageCollector::RegisterFinalizer(TravikObject* object, FinalizeFunction finalize) {
  // Without ordering, two finalizable objects that refer to each other can both become ready; with
  // ordering, such a cycle would never be finalized. A finalizer may therefore meet objects that
  // were already finalized.
  GC_register_finalizer_no_order(object, &RunFinalizer, reinterpret_cast<void*>(finalize), nullptr, nullptr);
}

void GarbageCollector::UnregisterFinalizer(TravikObject* object) {
  GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

int GarbageCollector::InvokeFinalizers() { return GC_invoke_finalizers(); }

bool GarbageCollector::IsFinalizerThreadId(uint64_t threadId) {
  FinalizerThread& state = Finalizer();
  // The id keeps its last value after the thread ends, so it counts only while running is set.
  return state.running.load() && pthread_equal(state.id.load(), static_cast<pthread_t>(threadId));
}

bool GarbageCollector::IsFinalizerThread() {
  FinalizerThread& state = Finalizer();
  return state.running.load() && pthread_equal(state.id.load(), os::Thread::CurrentThreadId());
}

bool GarbageCollector::RegisterThread(void* stackAddressHint) {
  GC_stack_base base;
  if (GC_get_stack_base(&base) != GC_SUCCESS) base.mem_base = stackAddressHint;
  const int result = GC_register_my_thread(&base);
  return result == GC_SUCCESS || result == GC_DUPLICATE;
}

// Must be called on the thread that is leaving, after its last use of managed objects, because its
// stack is no longer scanned afterwards.
bool GarbageCollector::UnregisterThread() { return GC_unregister_my_thread() == GC_SUCCESS; }

void GarbageCollector::DoBlocking(void* (*function)(void*), void* argument) { GC_do_blocking(function, argument); }

// The address 0x1000 is stored as 0xFFFFFFFFFFFFEFFF on a 64-bit machine. An object outside the
// collector's heap is never collected, so its hidden address is stored without registering a link.
// Callers check for null first, since a hidden null is all ones and not an empty slot.
void GarbageCollector::AddWeakLink(void** slot, TravikObject* object, bool) {
  *slot = reinterpret_cast<void*>(GC_HIDE_POINTER(object));
  if (GC_is_heap_ptr(object)) GC_general_register_disappearing_link(slot, object);
}

void GarbageCollector::RemoveWeakLink(void** slot) {
  void* hidden = GC_call_with_alloc_lock(&ReadLink, slot);
  void* object = reinterpret_cast<void*>(GC_REVEAL_POINTER(reinterpret_cast<GC_word>(hidden)));
  // A null slot was never set or was already cleared by the collector, which drops the
  // registration as it clears. The heap test mirrors the one in AddWeakLink, so only registered
  // links are unregistered.
  if (hidden != nullptr && GC_is_heap_ptr(object)) GC_unregister_disappearing_link(slot);
  *slot = nullptr;
}

TravikObject* GarbageCollector::GetWeakLink(void** slot) {
  // Read under the collector's lock: a collection clearing the slot cannot race with the read.
  void* hidden = GC_call_with_alloc_lock(&ReadLink, slot);
  // Tested before revealing, because the complement of an empty slot would be an all-ones address.
  if (hidden == nullptr) return nullptr;
  return reinterpret_cast<TravikObject*>(GC_REVEAL_POINTER(reinterpret_cast<GC_word>(hidden)));
}

void* GarbageCollector::AllocateFixed(size_t size, void*) { return GC_MALLOC_UNCOLLECTABLE(size); }

void GarbageCollector::FreeFixed(void* memory) { GC_FREE(memory); }

void* GarbageCollector::AllocateScanned(size_t size) { return GC_MALLOC(size); }

// The collector does not look inside this memory, so a reference stored here does not keep its
// object alive.
void* GarbageCollector::AllocatePtrFree(size_t size) { return GC_MALLOC_ATOMIC(size); }

void* GarbageCollector::AllocateTyped(size_t size, TravikClass* klass) { return GC_gcj_malloc(size, klass); }

void* GarbageCollector::MakeDescriptorForObject(const uint64_t* bitmap, int bitCount) {
  if (bitCount >= 30) return nullptr;
  // The collector's bitmap form: pointer word i is bit (word size - 1 - i), the tag in the low bits.
  GC_word descriptor = 0;
  // With a 64-bit word, pointer words 0 and 2 set bits 63 and 61. The limit above keeps i at 29 or
  // less, so the lowest bit used is 34, or 2 with a 32-bit word, which stays clear of the two tag
  // bits.
  for (int i = 0; i < bitCount; ++i)
    if (bitmap[i / 64] & (uint64_t{1} << (i % 64))) descriptor |= GC_word{1} << (sizeof(GC_word) * 8 - 1 - i);
  return reinterpret_cast<void*>(descriptor | GC_DS_BITMAP);
}

// The collector's allocation lock stays held until StartWorld, so an allocation in between would
// deadlock.
void GarbageCollector::StopWorld() { GC_stop_world_external(); }

void GarbageCollector::StartWorld() { GC_start_world_external(); }

// The two sinks are swapped one after the other, so a notice arriving in between may still reach
// the old heap sink.
void GarbageCollector::SetEventSink(CollectionEventFunction collectionEvent, HeapResizeFunction heapResize) {
  g_CollectionEventSink.store(collectionEvent, std::memory_order_release);
  g_HeapResizeSink.store(heapResize, std::memory_order_release);
}

void GarbageCollector::Collect() { GC_gcollect(); }

// Calls nest: collections resume only when each Disable has been matched by an Enable, so a pair
// inside another pair is harmless.
void GarbageCollector::Disable() { GC_disable(); }

void GarbageCollector::Enable() { GC_enable(); }

size_t GarbageCollector::GetHeapSize() { return GC_get_heap_size(); }
uint64_t GarbageCollector::GetAllocatedBytes() { return GC_get_total_bytes(); }

}  // namespace gc
}  // namespace travik
