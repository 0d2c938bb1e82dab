/*
 * Creates, signals, waits on and closes the native objects behind managed mutexes and events, and
 * serves a few thread calls. A create call returns a heap-allocated handle as a raw pointer; the
 * other calls cast it back, and it lives until CloseEvent_internal deletes it. The two blocking
 * calls, wait and sleep, hold a WaitingState so that the thread's state bit is cleared on each way
 * out.
 */
#include "icalls/mscorlib/System.Threading/WaitHandles.h"

#include <atomic>

#include "os/Event.h"
#include "os/Handle.h"
#include "os/Mutex.h"
#include "os/Thread.h"
#include "vm/Exception.h"
#include "vm/Thread.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

namespace {

// Marks the calling managed thread as waiting for the length of a blocking call, also when it raises.
class WaitingState {
 public:
  // A null current thread is tolerated: the blocking call still runs, without a state to mark.
  WaitingState() : m_Thread(vm::Thread::Current()) {
    if (m_Thread != nullptr) vm::Thread::SetState(m_Thread, vm::Thread::kWaitSleepJoin);
  }
  ~WaitingState() {
    if (m_Thread != nullptr) vm::Thread::ClearState(m_Thread, vm::Thread::kWaitSleepJoin);
  }

 private:
  // Kept from construction so that the destructor clears the bit on the same thread that had it
  // set.
  TravikThread* m_Thread;
};

std::atomic<int32_t> g_ManagedIds{0};

}  // namespace

void* Mutex::CreateMutex_internal(bool initiallyOwned, TravikString* name, bool* created) {
  *created = true;
  // The name is tested before anything is allocated, so a raise here leaves no mutex or handle
  // behind.
  if (name != nullptr)
    vm::Exception::RaiseUnsupportedInternalCall("libtravik/icalls/mscorlib/System.Threading/Mutex", 26,
                                                "Mutex::CreateMutex_internal", "\"Named mutexes are not supported\"");
  os::Mutex* mutex = new os::Mutex();
  // Locked before the handle is returned, so no other thread can take the mutex ahead of its
  // creator.
  if (initiallyOwned) mutex->Lock(false);
  return new os::MutexHandle(mutex);
}

bool Mutex::ReleaseMutex_internal(void* handle) {
  static_cast<os::Handle*>(handle)->Signal();
  return true;
}

void* NativeEventCalls::CreateEvent_internal(bool manual, bool initial, TravikString* name, bool* created) {
  *created = true;
  if (name != nullptr)
    vm::Exception::RaiseUnsupportedInternalCall("libtravik/icalls/mscorlib/System.Threading/NativeEventCalls", 44,
                                                "NativeEventCalls::CreateEvent_internal",
                                                "\"Named events are not supported.\"");
  return new os::EventHandle(new os::Event(manual, initial));
}

bool NativeEventCalls::SetEvent_internal(void* handle) {
  static_cast<os::EventHandle*>(handle)->Signal();
  return true;
}

bool NativeEventCalls::ResetEvent_internal(void* handle) {
  static_cast<os::EventHandle*>(handle)->Get().Reset();
  return true;
}

void NativeEventCalls::CloseEvent_internal(void* handle) { delete static_cast<os::Handle*>(handle); }

bool WaitHandle::WaitOne_internal(TravikObject*, void* handle, int32_t ms, bool) {
  // Must come before the interruption check: if that raises, the destructor still clears the
  // waiting bit.
  WaitingState waiting;
  vm::Thread::CheckInterruption();
  os::Handle* waitable = static_cast<os::Handle*>(handle);
  return ms == -1 ? waitable->Wait() : waitable->Wait(static_cast<uint32_t>(ms));
}

// fetch_add returns the value before the addition, hence the + 1. The atomic counter keeps ids
// distinct when threads start at the same time.
int32_t Thread::GetNewManagedId_internal() { return g_ManagedIds.fetch_add(1) + 1; }

int32_t Thread::GetDomainID() { return 1; }

void Thread::Sleep_internal(int32_t ms) {
  WaitingState waiting;
  os::Thread::Sleep(static_cast<uint32_t>(ms), true);
}

void Thread::SetState(TravikThread* thread, int32_t bits) { vm::Thread::SetState(thread, bits); }
void Thread::ClrState(TravikThread* thread, int32_t bits) { vm::Thread::ClearState(thread, bits); }

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
