#include "vm/Thread.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "os/Thread.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/StackTrace.h"

namespace travik {
namespace vm {

namespace {

os::NativeMutex& ThreadsMutex() {
  static os::NativeMutex* const mutex = new os::NativeMutex();
  return *mutex;
}

// The attached threads' objects, in scanned fixed memory so the list keeps them alive.
struct ThreadList {
  TravikThread** items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
ThreadList g_Threads;
std::vector<int32_t>& StaticSizes() {
  static auto* const sizes = new std::vector<int32_t>();
  return *sizes;
}

thread_local TravikThread* t_Current = nullptr;

// The slot tables, held from native memory too: the thread objects that point at them live in the
// collector's heap, which leak checkers do not look into.
std::unordered_set<void**>& LiveTables() {
  static auto* const tables = new std::unordered_set<void**>();
  return *tables;
}

// The OS thread objects of attached threads (adopted for native threads): the managed objects keep
// pointing at them after their thread detached, so they are never freed, and listed here for the same
// reason as the locks.
std::unordered_set<os::Thread*>& AdoptedThreads() {
  static auto* const threads = new std::unordered_set<os::Thread*>();
  return *threads;
}

std::vector<os::NativeMutex*>& AllLocks() {
  static auto* const locks = new std::vector<os::NativeMutex*>();
  return *locks;
}

// Under the threads mutex.
void** NewTable() {
  void** table = static_cast<void**>(utils::Memory::Calloc(Thread::kMaxThreadStaticBlocks, sizeof(void*)));
  LiveTables().insert(table);
  return table;
}

void Append(TravikThread* thread) {
  os::NativeMutexLock lock(ThreadsMutex());
  if (g_Threads.count == g_Threads.capacity) {
    const int32_t capacity = g_Threads.capacity > 0 ? g_Threads.capacity * 2 : 16;
    TravikThread** items = static_cast<TravikThread**>(
        gc::GarbageCollector::AllocateFixed(sizeof(TravikThread*) * static_cast<size_t>(capacity), nullptr));
    if (g_Threads.count > 0) memcpy(items, g_Threads.items, sizeof(TravikThread*) * static_cast<size_t>(g_Threads.count));
    if (g_Threads.items != nullptr) gc::GarbageCollector::FreeFixed(g_Threads.items);
    g_Threads.items = items;
    g_Threads.capacity = capacity;
  }
  g_Threads.items[g_Threads.count++] = thread;
}

bool Remove(TravikThread* thread) {
  os::NativeMutexLock lock(ThreadsMutex());
  for (int32_t i = 0; i < g_Threads.count; ++i) {
    if (g_Threads.items[i] != thread) continue;
    memmove(&g_Threads.items[i], &g_Threads.items[i + 1], sizeof(TravikThread*) * static_cast<size_t>(g_Threads.count - i - 1));
    g_Threads.items[--g_Threads.count] = nullptr;
    return true;
  }
  return false;
}

bool Contains(TravikThread* thread) {
  os::NativeMutexLock lock(ThreadsMutex());
  for (int32_t i = 0; i < g_Threads.count; ++i)
    if (g_Threads.items[i] == thread) return true;
  return false;
}

// Under the threads mutex.
void AllocateStaticBlocks(TravikThread* thread) {
  if (thread->threadStaticData == nullptr) thread->threadStaticData = NewTable();
  const std::vector<int32_t>& sizes = StaticSizes();
  for (size_t i = 0; i < sizes.size(); ++i)
    if (thread->threadStaticData[i] == nullptr)
      thread->threadStaticData[i] = gc::GarbageCollector::AllocateFixed(static_cast<size_t>(sizes[i]), nullptr);
}

void FreeStaticBlocks(TravikThread* thread) {
  os::NativeMutexLock lock(ThreadsMutex());
  if (thread->threadStaticData == nullptr) return;
  for (size_t i = 0; i < StaticSizes().size(); ++i)
    if (thread->threadStaticData[i] != nullptr) gc::GarbageCollector::FreeFixed(thread->threadStaticData[i]);
  LiveTables().erase(thread->threadStaticData);
  utils::Memory::Free(thread->threadStaticData);
  thread->threadStaticData = nullptr;
}

os::NativeMutex* LockOf(TravikThread* thread) { return static_cast<os::NativeMutex*>(thread->synchronizationLock); }

void CheckAbortCall(void*) { Thread::CheckAbort(); }
void CheckInterruptionCall(void*) { Thread::CheckInterruption(); }
void ThrowNativeAbort(void*) { throw Thread::NativeThreadAbortException(); }

}  // namespace

void Thread::InitializeThreading() { os::Thread::SetExitCleanupFunction(&Thread::OnNativeThreadExit); }

void Thread::UninitializeThreading() {
  os::Thread::SetExitCleanupFunction(nullptr);
  os::NativeMutexLock lock(ThreadsMutex());
  if (g_Threads.items != nullptr) gc::GarbageCollector::FreeFixed(g_Threads.items);
  g_Threads = ThreadList();
}

TravikThread* Thread::Attach(TravikDomain* domain) {
  if (t_Current != nullptr) return t_Current;
  int stackMarker = 0;
  gc::GarbageCollector::RegisterThread(&stackMarker);
  StackTrace::InitializeForCurrentThread();
  os::Thread* osThread = os::Thread::GetCurrentThread();
  {
    os::NativeMutexLock lock(ThreadsMutex());
    AdoptedThreads().insert(osThread);
  }
  TravikClass* klass = g_CoreClasses.threadClass != nullptr
                           ? g_CoreClasses.threadClass
                           : Class::FromName(Image::GetCorlib(), "System.Threading", "Thread");
  TravikThread* thread = reinterpret_cast<TravikThread*>(Object::New(klass));
  thread->osThread = osThread;
  thread->state = 0;
  thread->threadId = static_cast<uint64_t>(osThread->Id());
  CreateSynchronizationLock(thread);
  Setup(thread, domain);
  return thread;
}

TravikThread* Thread::Current() { return t_Current; }

void Thread::CreateSynchronizationLock(TravikThread* thread) {
  // Never freed: other threads may take it for as long as they hold the object. Listed from native
  // memory as well, since the object that points at it lives in the collector's heap.
  os::NativeMutex* lock = new os::NativeMutex();
  {
    os::NativeMutexLock guard(ThreadsMutex());
    AllLocks().push_back(lock);
  }
  thread->synchronizationLock = lock;
  thread->apartmentState = os::Thread::kApartmentUnknown;
}

void Thread::Setup(TravikThread* thread, TravikDomain* domain) {
  t_Current = thread;
  Domain::SetCurrentContext(domain->defaultContext);
  Append(thread);
  {
    os::NativeMutexLock lock(ThreadsMutex());
    AllocateStaticBlocks(thread);
  }
  os::Thread* osThread = static_cast<os::Thread*>(thread->osThread);
  if (thread->name != nullptr && osThread != nullptr)
    osThread->SetName(utils::StringUtils::Utf16ToUtf8(thread->name).c_str());
  thread->apartmentState = static_cast<uint8_t>(osThread != nullptr ? osThread->GetApartmentState()
                                                                     : os::Thread::kApartmentUnknown);
  os::Thread::RegisterForExitCleanup(thread);
  if (thread->interruptionRequested != 0) RequestInterruption(thread);
}

void Thread::Uninitialize(TravikThread* thread) {
  os::Thread::UnregisterFromExitCleanup();
  gc::GarbageCollector::UnregisterThread();
  Remove(thread);
  FreeStaticBlocks(thread);
  if (thread->serializedCulture != nullptr) {
    utils::Memory::Free(thread->serializedCulture);
    thread->serializedCulture = nullptr;
  }
  os::Thread::ClearCurrentThread();
  t_Current = nullptr;
}

void Thread::Detach(TravikThread* thread) {
  Uninitialize(thread);
  StackTrace::CleanupForCurrentThread();
}

void Thread::OnNativeThreadExit(void* thread) {
  Uninitialize(static_cast<TravikThread*>(thread));
  StackTrace::CleanupForCurrentThread();
}

int32_t Thread::GetState(TravikThread* thread) {
  os::NativeMutexLock lock(*LockOf(thread));
  return thread->state;
}

void Thread::SetState(TravikThread* thread, int32_t bits) {
  os::NativeMutexLock lock(*LockOf(thread));
  thread->state |= bits;
}

void Thread::ClearState(TravikThread* thread, int32_t bits) {
  os::NativeMutexLock lock(*LockOf(thread));
  thread->state &= ~bits;
}

void Thread::RequestAbort(TravikThread* thread) {
  os::Thread* osThread = nullptr;
  {
    os::NativeMutexLock lock(*LockOf(thread));
    if ((GetState(thread) & (kStopRequested | kStopped | kAbortRequested)) != 0) return;
    if (thread->osThread != nullptr) {
      thread->state |= kAbortRequested;
      osThread = static_cast<os::Thread*>(thread->osThread);
    } else {
      thread->state |= kAborted;
    }
  }
  // Outside the thread's lock, for the reason RequestInterruption gives.
  if (osThread != nullptr) osThread->QueueCall(&CheckAbortCall, nullptr);
}

void Thread::CheckAbort() {
  TravikThread* thread = Current();
  if (thread == nullptr) return;
  TravikException* abort = nullptr;
  {
    os::NativeMutexLock lock(*LockOf(thread));
    if ((thread->state & kAbortRequested) == 0) return;
    thread->state &= ~kAbortRequested;
  }
  abort = Exception::GetThreadAbortException();
  thread->abortException = abort;
  Exception::Raise(abort);
}

void Thread::ResetAbort(TravikThread* thread) {
  ClearState(thread, kAbortRequested);
  if (thread->abortException == nullptr)
    Exception::Raise(Exception::GetThreadStateException("Unable to reset abort because no abort was requested."));
}

void Thread::RequestInterruption(TravikThread* thread) {
  os::Thread* osThread;
  {
    os::NativeMutexLock lock(*LockOf(thread));
    thread->interruptionRequested = 1;
    osThread = static_cast<os::Thread*>(thread->osThread);
  }
  // Queued outside the thread's lock: queuing wakes the thread inside its wait object's lock, where the
  // queued check then takes the thread's lock; holding it here would take the two the other way round.
  if (osThread != nullptr) osThread->QueueCall(&CheckInterruptionCall, nullptr);
}

void Thread::CheckInterruption() {
  TravikThread* thread = Current();
  if (thread == nullptr) return;
  {
    os::NativeMutexLock lock(*LockOf(thread));
    if (thread->interruptionRequested == 0 || (thread->state & kWaitSleepJoin) == 0) return;
    thread->interruptionRequested = 0;
    thread->state &= ~kWaitSleepJoin;
  }
  Exception::Raise(Exception::GetThreadInterruptedException());
}

int32_t Thread::RegisterThreadStaticBlock(int32_t size) {
  int32_t index;
  {
    os::NativeMutexLock lock(ThreadsMutex());
    std::vector<int32_t>& sizes = StaticSizes();
    index = static_cast<int32_t>(sizes.size());
    // Each thread's table has room for this many blocks; one more would be written past its end.
    if (index < kMaxThreadStaticBlocks) {
      sizes.push_back(size);
      for (int32_t i = 0; i < g_Threads.count; ++i) {
        TravikThread* thread = g_Threads.items[i];
        if (thread->threadStaticData == nullptr) thread->threadStaticData = NewTable();
        thread->threadStaticData[index] = gc::GarbageCollector::AllocateFixed(static_cast<size_t>(size), nullptr);
      }
      return index;
    }
  }
  Exception::RaiseExecutionEngineException(
      utils::StringUtils::Printf("A thread-static block was refused: at most %d can be registered.", kMaxThreadStaticBlocks)
          .c_str());
}

void* Thread::GetThreadStaticData(int32_t index) { return t_Current->threadStaticData[index]; }

void Thread::ReleaseThreadStaticBlocks() {
  os::NativeMutexLock lock(ThreadsMutex());
  const size_t registered = StaticSizes().size();
  for (int32_t t = 0; t < g_Threads.count; ++t) {
    void** table = g_Threads.items[t]->threadStaticData;
    if (table == nullptr) continue;
    // Emptied slots, not only freed ones: a block registered later under the same index is allocated
    // only where the slot is empty.
    for (size_t i = 0; i < registered; ++i) {
      if (table[i] != nullptr) gc::GarbageCollector::FreeFixed(table[i]);
      table[i] = nullptr;
    }
  }
  StaticSizes().clear();
}

int32_t Thread::GetAttachedCount() {
  os::NativeMutexLock lock(ThreadsMutex());
  return g_Threads.count;
}

TravikThread* Thread::GetAttached(int32_t index) {
  os::NativeMutexLock lock(ThreadsMutex());
  return index >= 0 && index < g_Threads.count ? g_Threads.items[index] : nullptr;
}

void Thread::StopOtherThreadsAtShutdown() {
  TravikThread* self = Current();
  TravikThread* finalizer = nullptr;
  for (;;) {
    TravikThread* last;
    {
      os::NativeMutexLock lock(ThreadsMutex());
      if (g_Threads.count == 0) break;
      last = g_Threads.items[g_Threads.count - 1];
    }
    os::Thread* osThread = static_cast<os::Thread*>(last->osThread);
    if (gc::GarbageCollector::IsFinalizerThreadId(last->threadId)) {
      finalizer = last;
    } else if (last != self && osThread != nullptr) {
      // Foreground threads are waited for however long they run; a background thread is asked to stop
      // every 10 ms, and one that never reaches an interruptible wait is left behind after the limit
      // instead of holding shutdown up for ever.
      uint32_t waitedMs = 0;
      while (Contains(last) && osThread->Join(10) != 0) {
        if ((GetState(last) & kBackground) == 0) continue;
        waitedMs += 10;
        if (waitedMs >= kBackgroundStopLimitMs) break;
        osThread->QueueCall(&ThrowNativeAbort, nullptr);
      }
    }
    os::NativeMutexLock lock(ThreadsMutex());
    if (g_Threads.count > 0 && g_Threads.items[g_Threads.count - 1] == last) g_Threads.items[--g_Threads.count] = nullptr;
  }
  if (finalizer != nullptr) Append(finalizer);
  if (self != nullptr) Append(self);
}

}  // namespace vm
}  // namespace travik
