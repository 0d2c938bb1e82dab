// The status record of an asynchronous delegate call, as the runtime's thread pools fill it.
#include "TravikApi.h"
#include "mscorlib.h"

TravikObject* System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncState(System_Runtime_Remoting_Messaging_AsyncResult_o* self,
                                                                         const MethodInfo*) {
  return self->asyncState;
}

// Made on first request; a call that has completed already gives a set event.
System_Threading_WaitHandle_o* System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncWaitHandle(
    System_Runtime_Remoting_Messaging_AsyncResult_o* self, const MethodInfo*) {
  System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncWaitHandle_ResolveUsages();
  if (self->handle == nullptr) {
    auto* event = reinterpret_cast<System_Threading_ManualResetEvent_o*>(
        travik_object_new(System_Runtime_Remoting_Messaging_AsyncResult_get_AsyncWaitHandle_use_eventClass));
    System_Threading_ManualResetEvent_ctor(event, self->completed, nullptr);
    self->handle = event;
  }
  return self->handle;
}

bool System_Runtime_Remoting_Messaging_AsyncResult_get_CompletedSynchronously(System_Runtime_Remoting_Messaging_AsyncResult_o*,
                                                                             const MethodInfo*) {
  return false;
}

bool System_Runtime_Remoting_Messaging_AsyncResult_get_IsCompleted(System_Runtime_Remoting_Messaging_AsyncResult_o* self,
                                                                  const MethodInfo*) {
  return self->completed;
}
