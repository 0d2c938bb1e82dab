// What no script code caught: the runtime reports it to the application domain's handler, which logs
// the exception and its inner exceptions as errors (outermost first) and then hands over to the engine.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "ValueHelpers.h"
#include "mscorlib.h"
#include "vm/Domain.h"
#include "vm/Exception.h"

using namespace orvex_engine;

namespace {

// The two null arguments fill the unused instance slot and the method info slot. The class
// library's Concat takes a null string as empty.
TravikString* Concat(TravikString* a, TravikString* b) { return System_String_Concat(nullptr, a, b, nullptr); }

}  // namespace

// Ours joins the handlers already on the domain's event, after them.
void OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher(TravikObject*, const MethodInfo*) {
  // Comes first because the class and method handles used below are read only after it.
  OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher_ResolveUsages();
  auto* domain = reinterpret_cast<System_AppDomain_o*>(travik::vm::Domain::GetCurrent()->domainObject);
  // Without a managed domain object there is no event to join, so nothing is allocated or
  // registered.
  if (domain == nullptr) return;
  auto* handler = reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(
      travik_object_new(OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher_use_handlerClass));
  // The delegate is filled in by hand, without running a constructor: code address, method info
  // and the invoker taken from that method info. No target is set, and the handler ignores its
  // first two parameters.
  handler->methodPointer = reinterpret_cast<void*>(&OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException);
  handler->method_ = const_cast<void*>(static_cast<const void*>(OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher_use_handle));
  handler->invokeEntry = reinterpret_cast<void*>(OrvexEngine_UnhandledExceptionHandler_RegisterUECatcher_use_handle->invoker);
  // Combine leaves its inputs unchanged and returns the joined delegate, so the result must be
  // stored back. With no earlier handler that result is ours alone. Calling this method twice
  // registers the handler twice, and each exception would then be logged twice.
  domain->UnhandledException = reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(
      System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(domain->UnhandledException),
                              reinterpret_cast<System_Delegate_o*>(handler), nullptr));
}

void OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException(TravikObject*, TravikObject*,
                                                                    System_UnhandledExceptionEventArgs_o* args,
                                                                    const MethodInfo*) {
  OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException_ResolveUsages();
  if (args == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikObject* thrown = args->exception;
  // A thrown object that is null or not an exception fails this test. Nothing is logged for it,
  // but the engine call below still runs.
  if (IsInstanceOf(thrown, OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException_use_exceptionClass))
    OrvexEngine_UnhandledExceptionHandler_PrintException(nullptr, OrvexEngine_UnhandledExceptionHandler_HandleUnhandledException_use_title,
                                                         reinterpret_cast<System_Exception_o*>(thrown), nullptr);
  // Placed after the logging so the error entries are written before the engine takes over.
  OrvexEngine_UnhandledExceptionHandler_NativeUnhandledExceptionHandler(nullptr, nullptr);
}

// One error entry per exception of the chain, each "title" directly followed by the exception's text.
void OrvexEngine_UnhandledExceptionHandler_PrintException(TravikObject*, TravikString* title, System_Exception_o* e,
                                                          const MethodInfo*) {
  OrvexEngine_UnhandledExceptionHandler_PrintException_ResolveUsages();
  // Only the first pass uses the caller's title. For A wrapping B wrapping C the entries are
  // title+A, innerTitle+B and innerTitle+C.
  for (TravikString* heading = title;; heading = OrvexEngine_UnhandledExceptionHandler_PrintException_use_innerTitle) {
    // Can only fire on the first pass, for a null argument, since the loop returns before it would
    // step to a null inner exception.
    if (e == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    // Looked up on the object's own class, so an exception type that overrides ToString is logged
    // with its own text.
    const MethodInfo* toString = travik_object_get_virtual_method(
        reinterpret_cast<TravikObject*>(e), OrvexEngine_UnhandledExceptionHandler_PrintException_use_toString);
    TravikString* text = travik::CallMethodBody<TravikString*>(toString, e);
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(Concat(heading, text)), nullptr);
    if (e->innerException == nullptr) return;
    e = e->innerException;
  }
}
