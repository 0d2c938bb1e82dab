// The application's side of the engine's log messages: the engine's log forwarder calls CallLogCallback
// with every message, which goes to the threaded handler always and to the main-thread one only for
// messages logged on the main thread.
#include "OrvexEngine.h"

void OrvexEngine_Application_CallLogCallback(TravikObject*, TravikString* logString, TravikString* stackTrace, int32_t type,
                                             bool invokedOnMainThread, const MethodInfo*) {
  OrvexEngine_Application_CallLogCallback_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_Application_StaticFields*>(
      OrvexEngine_Application_CallLogCallback_use_applicationClass->staticFields);
  OrvexEngine_Application_LogCallback_o* handler = statics->s_LogCallbackHandler;
  if (invokedOnMainThread && handler != nullptr)
    OrvexEngine_Application_LogCallback_Invoke(handler, logString, stackTrace, type, nullptr);
  OrvexEngine_Application_LogCallback_o* threaded = statics->s_LogCallbackHandlerThreaded;
  if (threaded != nullptr) OrvexEngine_Application_LogCallback_Invoke(threaded, logString, stackTrace, type, nullptr);
}

// One target and one code pointer: called with the target first, as every instance body takes it.
void OrvexEngine_Application_LogCallback_Invoke(OrvexEngine_Application_LogCallback_o* self, TravikString* condition,
                                                TravikString* stackTrace, int32_t type, const MethodInfo*) {
  typedef void (*Handler)(TravikObject*, TravikString*, TravikString*, int32_t, const MethodInfo*);
  if (self->methodPointer != nullptr)
    reinterpret_cast<Handler>(self->methodPointer)(self->target, condition, stackTrace, type,
                                                   static_cast<const MethodInfo*>(self->method_));
}
