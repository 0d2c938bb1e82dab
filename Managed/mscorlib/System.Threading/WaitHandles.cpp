// Threads' small services and the wait handles (mutexes and events) over the runtime's OS handles.
#include "icalls/mscorlib/System.Threading/WaitHandles.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace threading = travik::icalls::mscorlib::System::Threading;

namespace {

// Connects the managed thread, mutex and event classes to the runtime's native calls. Constructors
// store the new native handle in `os_handle` as an integer, and WaitOne, Set, Reset and
// ReleaseMutex turn it back into a pointer for the runtime. Close gives the handle back and leaves
// 0 in the field, which WaitOne takes as closed. The `_internal` entries work on the handle they
// are passed and do not read or update `os_handle`.
void* Native(intptr_t handle) { return reinterpret_cast<void*>(handle); }
// The inverse of Native: intptr_t is wide enough for a pointer, so a handle survives the round
// trip unchanged.
intptr_t Managed(void* handle) { return reinterpret_cast<intptr_t>(handle); }

}  // namespace

int32_t System_Threading_Thread_GetNewManagedId_internal(TravikObject*, const MethodInfo*) {
  return threading::Thread::GetNewManagedId_internal();
}
int32_t System_Threading_Thread_GetDomainID(TravikObject*, const MethodInfo*) { return threading::Thread::GetDomainID(); }
// Has no range check; System_Threading_Thread_Sleep makes it before calling the same native
// function.
void System_Threading_Thread_Sleep_internal(TravikObject*, int32_t ms, const MethodInfo*) {
  threading::Thread::Sleep_internal(ms);
}
void System_Threading_Thread_SetState(TravikObject*, System_Threading_Thread_o* thread, int32_t set, const MethodInfo*) {
  // The cast converts nothing: the managed thread object is read as the runtime's TravikThread, so
  // the two declarations must agree in layout.
  threading::Thread::SetState(reinterpret_cast<TravikThread*>(thread), set);
}
void System_Threading_Thread_ClrState(TravikObject*, System_Threading_Thread_o* thread, int32_t clr, const MethodInfo*) {
  threading::Thread::ClrState(reinterpret_cast<TravikThread*>(thread), clr);
}
void System_Threading_Thread_Sleep(TravikObject*, int32_t millisecondsTimeout, const MethodInfo*) {
  // -1 means an endless sleep in the class library, so it passes and -2 raises.
  if (millisecondsTimeout < -1) travik::vm::Exception::RaiseArgumentOutOfRangeException("millisecondsTimeout");
  threading::Thread::Sleep_internal(millisecondsTimeout);
}

bool System_Threading_WaitHandle_WaitOne(System_Threading_WaitHandle_o* self, int32_t millisecondsTimeout,
                                         const MethodInfo*) {
  // Tested before the handle, so a bad timeout on a closed handle is reported as a bad timeout.
  if (millisecondsTimeout < -1) travik::vm::Exception::RaiseArgumentOutOfRangeException("millisecondsTimeout");
  if (self->os_handle == 0) travik::vm::Exception::RaiseInvalidOperationException("The wait handle was closed.");
  // The final `false` is `exitContext`, which callers can choose only through WaitOne_internal.
  return threading::WaitHandle::WaitOne_internal(self, Native(self->os_handle), millisecondsTimeout, false);
}
bool System_Threading_WaitHandle_WaitOne_internal(System_Threading_WaitHandle_o* self, intptr_t handle, int32_t ms,
                                                  bool exitContext, const MethodInfo*) {
  return threading::WaitHandle::WaitOne_internal(self, Native(handle), ms, exitContext);
}
void System_Threading_WaitHandle_Close(System_Threading_WaitHandle_o* self, const MethodInfo*) {
  // Mutexes and events share this path, so a mutex handle too is released by the event call.
  threading::NativeEventCalls::CloseEvent_internal(Native(self->os_handle));
  // Without this a later WaitOne would get past its closed test and wait on a handle already given
  // back.
  self->os_handle = 0;
}

void System_Threading_Mutex_ctor(System_Threading_Mutex_o* self, bool initiallyOwned, const MethodInfo*) {
  // The native call needs somewhere to report whether it made a new object. The null name asks for
  // an unnamed mutex, so the answer is not used.
  bool created = false;
  self->os_handle = Managed(threading::Mutex::CreateMutex_internal(initiallyOwned, nullptr, &created));
}
void System_Threading_Mutex_ReleaseMutex(System_Threading_Mutex_o* self, const MethodInfo*) {
  threading::Mutex::ReleaseMutex_internal(Native(self->os_handle));
}
intptr_t System_Threading_Mutex_CreateMutex_internal(TravikObject*, bool initiallyOwned, TravikString* name, bool* created,
                                                     const MethodInfo*) {
  return Managed(threading::Mutex::CreateMutex_internal(initiallyOwned, name, created));
}
bool System_Threading_Mutex_ReleaseMutex_internal(TravikObject*, intptr_t handle, const MethodInfo*) {
  return threading::Mutex::ReleaseMutex_internal(Native(handle));
}

void System_Threading_EventWaitHandle_ctor(System_Threading_EventWaitHandle_o* self, bool initialState, bool manualReset,
                                           const MethodInfo*) {
  bool created = false;
  // The native call takes manualReset before initialState, the reverse of this constructor. Both
  // are bools, so swapping them would compile without a word and change the event's behaviour.
  self->os_handle = Managed(threading::NativeEventCalls::CreateEvent_internal(manualReset, initialState, nullptr, &created));
}
void System_Threading_ManualResetEvent_ctor(System_Threading_ManualResetEvent_o* self, bool initialState, const MethodInfo*) {
  // `true` selects manual reset: once set, the event lets waiters through until Reset is called,
  // instead of releasing one and clearing itself.
  System_Threading_EventWaitHandle_ctor(self, initialState, true, nullptr);
}
bool System_Threading_EventWaitHandle_Set(System_Threading_EventWaitHandle_o* self, const MethodInfo*) {
  return threading::NativeEventCalls::SetEvent_internal(Native(self->os_handle));
}
bool System_Threading_EventWaitHandle_Reset(System_Threading_EventWaitHandle_o* self, const MethodInfo*) {
  return threading::NativeEventCalls::ResetEvent_internal(Native(self->os_handle));
}

intptr_t System_Threading_NativeEventCalls_CreateEvent_internal(TravikObject*, bool manual, bool initial, TravikString* name,
                                                                bool* created, const MethodInfo*) {
  // Here the parameters already come in the native order, manual before initial.
  return Managed(threading::NativeEventCalls::CreateEvent_internal(manual, initial, name, created));
}
bool System_Threading_NativeEventCalls_SetEvent_internal(TravikObject*, intptr_t handle, const MethodInfo*) {
  return threading::NativeEventCalls::SetEvent_internal(Native(handle));
}
bool System_Threading_NativeEventCalls_ResetEvent_internal(TravikObject*, intptr_t handle, const MethodInfo*) {
  return threading::NativeEventCalls::ResetEvent_internal(Native(handle));
}
// Cannot clear the field of an object that holds this handle, so a caller that closes this way
// must set `os_handle` to 0 itself.
void System_Threading_NativeEventCalls_CloseEvent_internal(TravikObject*, intptr_t handle, const MethodInfo*) {
  threading::NativeEventCalls::CloseEvent_internal(Native(handle));
}
