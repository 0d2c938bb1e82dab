// The application's side of the engine's log messages: the engine's log forwarder calls CallLogCallback
// with every message, which goes to the threaded handler always and to the main-thread one only for
// messages logged on the main thread. Scripts reach the handlers through the two log events.
#include <atomic>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System/AsyncCalls.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"

namespace {

using LogCallback = OrvexEngine_Application_LogCallback_o;

// Gives typed access to the static block holding the two log handler chains and the one handler
// registered the older way. Adding and removing build a new chain, check its class and store it
// back, and CallLogCallback later reads the same fields to deliver each message. The older
// registration is built on the events: it takes its previous handler out of both, then adds the
// new one to one of them. Every entry point resolves its usages before passing the class here,
// because the class pointer is itself one of those usages.
OrvexEngine_Application_StaticFields* Statics(TravikClass* applicationClass) {
  return static_cast<OrvexEngine_Application_StaticFields*>(applicationClass->staticFields);
}

// A combination or removal keeps the handler's class exactly: a delegate of another class stored
// alone would be called with the wrong signature.
LogCallback* CheckedHandler(System_Delegate_o* result, TravikClass* logCallbackClass) {
  // Null passes, being the normal result of removing the last handler or combining two nulls. The
  // raise comes before the caller's store, so after a failed cast the static field still holds its
  // old chain.
  if (result != nullptr && result->klass != logCallbackClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(result->klass, logCallbackClass).c_str());
  return reinterpret_cast<LogCallback*>(result);
}

// The added handler goes after the current ones, so handlers run in the order they were added: A
// combined with B calls A, then B. Adding the same handler twice makes it run twice.
LogCallback* Combined(LogCallback* current, LogCallback* added, TravikClass* logCallbackClass) {
  return CheckedHandler(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(current),
                                                reinterpret_cast<System_Delegate_o*>(added), nullptr),
                        logCallbackClass);
}

// Takes out the last match only: A, B, A without A leaves A, B. A handler that is not in the chain
// leaves it as it was.
LogCallback* Removed(LogCallback* current, LogCallback* removed, TravikClass* logCallbackClass) {
  return CheckedHandler(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(current),
                                               reinterpret_cast<System_Delegate_o*>(removed), nullptr),
                        logCallbackClass);
}

}  // namespace

// Main-thread handlers run before threaded ones. A handler added to both events gets a main-thread
// message twice and a message from another thread once.
void OrvexEngine_Application_CallLogCallback(TravikObject*, TravikString* logString, TravikString* stackTrace, int32_t type,
                                             bool invokedOnMainThread, const MethodInfo*) {
  OrvexEngine_Application_CallLogCallback_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_CallLogCallback_use_applicationClass);
  // Held in a local so the null test and the call use one chain. Delegates are immutable, so a
  // handler that removes itself while running changes the static field and not the chain being
  // called.
  LogCallback* handler = statics->s_LogCallbackHandler;
  if (invokedOnMainThread && handler != nullptr)
    OrvexEngine_Application_LogCallback_Invoke(handler, logString, stackTrace, type, nullptr);
  // Read only after the main-thread handlers have returned, so a change they make to the threaded
  // event already applies to this message.
  LogCallback* threaded = statics->s_LogCallbackHandlerThreaded;
  if (threaded != nullptr) OrvexEngine_Application_LogCallback_Invoke(threaded, logString, stackTrace, type, nullptr);
}

// Adding tells the engine a handler exists, so its forwarder starts passing messages; removing leaves
// the forwarder registered (with no handler it calls nothing).
void OrvexEngine_Application_add_logMessageReceived(TravikObject*, LogCallback* value, const MethodInfo*) {
  OrvexEngine_Application_add_logMessageReceived_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_add_logMessageReceived_use_applicationClass);
  // Combined finishes, class check included, before the field is assigned.
  statics->s_LogCallbackHandler =
      Combined(statics->s_LogCallbackHandler, value, OrvexEngine_Application_add_logMessageReceived_use_logCallbackClass);
  // Comes after the store, so the handler is already in place when the engine learns of it.
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, true, nullptr);
}

// When the last handler goes the field becomes null, which CallLogCallback tests for before
// calling.
void OrvexEngine_Application_remove_logMessageReceived(TravikObject*, LogCallback* value, const MethodInfo*) {
  OrvexEngine_Application_remove_logMessageReceived_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_remove_logMessageReceived_use_applicationClass);
  statics->s_LogCallbackHandler =
      Removed(statics->s_LogCallbackHandler, value, OrvexEngine_Application_remove_logMessageReceived_use_logCallbackClass);
}

// CallLogCallback calls these handlers directly on the thread it runs on, so a handler added here
// must be ready to run off the main thread.
void OrvexEngine_Application_add_logMessageReceivedThreaded(TravikObject*, LogCallback* value, const MethodInfo*) {
  OrvexEngine_Application_add_logMessageReceivedThreaded_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_add_logMessageReceivedThreaded_use_applicationClass);
  statics->s_LogCallbackHandlerThreaded = Combined(statics->s_LogCallbackHandlerThreaded, value,
                                                   OrvexEngine_Application_add_logMessageReceivedThreaded_use_logCallbackClass);
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, true, nullptr);
}

// Works only on the threaded chain. The older registration also calls it for handlers that were
// never added here, and then nothing changes.
void OrvexEngine_Application_remove_logMessageReceivedThreaded(TravikObject*, LogCallback* value, const MethodInfo*) {
  OrvexEngine_Application_remove_logMessageReceivedThreaded_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_remove_logMessageReceivedThreaded_use_applicationClass);
  statics->s_LogCallbackHandlerThreaded = Removed(statics->s_LogCallbackHandlerThreaded, value,
                                                  OrvexEngine_Application_remove_logMessageReceivedThreaded_use_logCallbackClass);
}

// The older form without a thread choice registers for main-thread messages only.
void OrvexEngine_Application_RegisterLogCallback(TravikObject*, LogCallback* handler, const MethodInfo*) {
  OrvexEngine_Application_RegisterLogCallback_Threaded(nullptr, handler, false, nullptr);
}

// One handler at a time: a new registration first takes the previous one out of both events.
void OrvexEngine_Application_RegisterLogCallback_Threaded(TravikObject*, LogCallback* handler, bool threaded,
                                                          const MethodInfo*) {
  OrvexEngine_Application_RegisterLogCallback_Threaded_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Application_RegisterLogCallback_Threaded_use_applicationClass);
  // The full fences on each side of the read, and of the write further down, keep these accesses
  // to the shared slot in order with the memory operations around them.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  LogCallback* previous = statics->s_RegisterLogCallbackDeprecated;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // The slot records the handler but not which event it joined, so it is removed from both.
  // Registering A as threaded and then B as not threaded leaves A in neither chain and B in the
  // main-thread one.
  if (previous != nullptr) {
    OrvexEngine_Application_remove_logMessageReceived(nullptr, previous, nullptr);
    OrvexEngine_Application_remove_logMessageReceivedThreaded(nullptr, previous, nullptr);
  }
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Stored before the null test, so registering null clears the slot and ends with the previous
  // handler removed and none added.
  statics->s_RegisterLogCallbackDeprecated = handler;
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (handler == nullptr) return;
  if (threaded)
    OrvexEngine_Application_add_logMessageReceivedThreaded(nullptr, handler, nullptr);
  else
    OrvexEngine_Application_add_logMessageReceived(nullptr, handler, nullptr);
}

// Each entry of a combined handler in turn, earliest first: its code called with the target first, as
// every body takes it (null for a static method).
void OrvexEngine_Application_LogCallback_Invoke(LogCallback* self, TravikString* condition, TravikString* stackTrace,
                                                int32_t type, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    // An entry without code is skipped and the rest of the chain still runs. The type travels as a
    // plain integer here, while BeginInvoke has to box it.
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, condition, stackTrace, type);
  });
}

void OrvexEngine_Application_AdvertisingIdentifierCallback_Invoke(OrvexEngine_Application_AdvertisingIdentifierCallback_o* self,
                                                                  TravikString* advertisingId, bool trackingEnabled,
                                                                  TravikString* errorMsg, const MethodInfo*) {
  // Every entry receives the same three arguments.
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, advertisingId, trackingEnabled, errorMsg);
  });
}

// The old entry point of scene loading: the named scene in place of the open ones, loaded by the next
// frame, as the scene manager's single-mode load does.
void OrvexEngine_Application_LoadLevel(TravikObject*, TravikString* name, const MethodInfo*) {
  // The scene is chosen by name, so the index argument is filled with -1.
  OrvexEngine_SceneManagement_SceneManager_LoadSceneAsyncNameIndexInternal(nullptr, name, -1, false, true, nullptr);
}

TravikObject* OrvexEngine_Application_LogCallback_BeginInvoke(LogCallback* self, TravikString* condition, TravikString* stackTrace,
                                                              int32_t type, System_AsyncCallback_o* callback, TravikObject* state,
                                                              const MethodInfo*) {
  OrvexEngine_Application_LogCallback_BeginInvoke_ResolveUsages();
  // The argument list holds object references, so the integer must be boxed. It is boxed as the
  // log type's class, which gives the receiver a value of that type instead of a bare integer.
  TravikObject* boxedType = travik_value_box(OrvexEngine_Application_LogCallback_BeginInvoke_use_logTypeClass, &type);
  return classlib::BeginInvoke(self, {reinterpret_cast<TravikObject*>(condition), reinterpret_cast<TravikObject*>(stackTrace), boxedType},
                               callback, state);
}

// The result must be the object that BeginInvoke returned for this call. The delegate itself is
// not consulted.
void OrvexEngine_Application_LogCallback_EndInvoke(LogCallback*, TravikObject* result, const MethodInfo*) { classlib::EndInvoke(result); }

TravikObject* OrvexEngine_Application_AdvertisingIdentifierCallback_BeginInvoke(
    OrvexEngine_Application_AdvertisingIdentifierCallback_o* self, TravikString* advertisingId, bool trackingEnabled, TravikString* errorMsg,
    System_AsyncCallback_o* callback, TravikObject* state, const MethodInfo*) {
  OrvexEngine_Application_AdvertisingIdentifierCallback_BeginInvoke_ResolveUsages();
  // Only the flag needs a box, as both strings are already objects. The list keeps the order of
  // the callback's parameters, with the flag second.
  TravikObject* boxedTracking = travik_value_box(OrvexEngine_Application_AdvertisingIdentifierCallback_BeginInvoke_use_boolClass, &trackingEnabled);
  return classlib::BeginInvoke(
      self, {reinterpret_cast<TravikObject*>(advertisingId), boxedTracking, reinterpret_cast<TravikObject*>(errorMsg)}, callback, state);
}

void OrvexEngine_Application_AdvertisingIdentifierCallback_EndInvoke(OrvexEngine_Application_AdvertisingIdentifierCallback_o*,
                                                                     TravikObject* result, const MethodInfo*) {
  classlib::EndInvoke(result);
}
