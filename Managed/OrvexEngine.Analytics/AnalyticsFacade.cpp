// The facade the game calls, the session of the platforms without analytics, the hidden component that
// forwards the application's messages to the session, and the bridge to the native cloud service.
#include "AnalyticsSupport.h"

using namespace orvex_analytics;
using Bridge_o = OrvexEngine_Analytics_CloudServiceBridge_o;
using Hook = OrvexEngine_Analytics_AnalyticsLifecycleHook_o;
using Service = OrvexEngine_Cloud_Service_CloudService_o;
using TextMap = System_Collections_Generic_Dictionary_2_System_String_System_String_o;

namespace analytics_facade {

// Casts the class's untyped static block to the facade's layout. The class must already be
// resolved, which is why callers run their ResolveUsages first.
OrvexEngine_Analytics_Analytics_StaticFields* Statics(TravikClass* analyticsClass) {
  return static_cast<OrvexEngine_Analytics_Analytics_StaticFields*>(analyticsClass->staticFields);
}

// One interface method per session operation. The analytics session and the unsupported session
// are both called through these entries, so the facade need not know which one it holds.
struct SessionCalls {
  const MethodInfo* getServiceFolderName;
  const MethodInfo* startSession;
  const MethodInfo* setUserId;
  const MethodInfo* setUserKind;
  const MethodInfo* setUserNumber;
  const MethodInfo* transaction;
  const MethodInfo* customEvent;
};

// The table is built once, on first use, and kept for the life of the process. EnsureKnown stands
// before the slot is read, because a class taken from an unfilled slot would stay in the cached
// table for good.
const SessionCalls& Calls() {
  static const SessionCalls calls = [] {
    EnsureKnown();
    TravikClass* s = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_sessionInterface;
    // The initialiser is positional and the fields share one type, so a swapped pair would compile
    // and call the wrong method. The number is the parameter count: 4 for StartSession covers the
    // application id, the bridge and the two URLs.
    return SessionCalls{InterfaceMethod(s, "GetServiceFolderName", 0), InterfaceMethod(s, "StartSession", 4),
                        InterfaceMethod(s, "SetUserId", 1),            InterfaceMethod(s, "SetUserKind", 1),
                        InterfaceMethod(s, "SetUserNumber", 1),        InterfaceMethod(s, "Transaction", 5),
                        InterfaceMethod(s, "CustomEvent", 2)};
  }();
  return calls;
}

// The messages a lifecycle hook can pass on. They are looked up on the listener interface, not the
// session interface, though the analytics session answers both.
struct ListenerCalls {
  const MethodInfo* pause;
  const MethodInfo* resume;
  const MethodInfo* quit;
  const MethodInfo* destroyed;
  const MethodInfo* levelLoaded;
};

// Built once like Calls, with the same positional rule. OnLevelLoaded is the one entry with a
// parameter, the level's index.
const ListenerCalls& Listener() {
  static const ListenerCalls calls = [] {
    EnsureKnown();
    TravikClass* l = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_listenerInterface;
    return ListenerCalls{InterfaceMethod(l, "OnAppPause", 0), InterfaceMethod(l, "OnAppResume", 0), InterfaceMethod(l, "OnAppQuit", 0),
                         InterfaceMethod(l, "OnHookDestroyed", 0), InterfaceMethod(l, "OnLevelLoaded", 1)};
  }();
  return calls;
}

}  // namespace analytics_facade

using analytics_facade::Calls;
using analytics_facade::Statics;

// The facade.

void OrvexEngine_Analytics_Analytics_AutoStart(TravikObject*, const MethodInfo*) {
  // Only the automatic start is skipped here. Platform 28 is not in IsPlatformSupported's list, so
  // a direct call of StartSession there still makes the full analytics session.
  if (OrvexEngine_Application_get_isWebPlayer(nullptr, nullptr) || OrvexEngine_Application_get_platform(nullptr, nullptr) == 28) return;
  OrvexEngine_Analytics_Analytics_StartSession(nullptr, OrvexEngine_Application_get_cloudProjectId(nullptr, nullptr), nullptr);
}

// Works by exclusion: a platform number that is not listed counts as supported. Platform 3 gives
// false, while 4 or a number added later gives true.
bool OrvexEngine_Analytics_Analytics_IsPlatformSupported(TravikObject*, const MethodInfo*) {
  switch (OrvexEngine_Application_get_platform(nullptr, nullptr)) {
    case 3: case 5: case 9: case 10: case 24: case 25: case 26: case 27: case 30: return false;
    default: return true;
  }
}

// Makes the session on the first call and returns the same object from then on. StartSession is
// the caller that creates it; the other facade operations read s_Session directly and make
// nothing.
TravikObject* OrvexEngine_Analytics_Analytics_GetInstance(TravikObject*, const MethodInfo*) {
  OrvexEngine_Analytics_Analytics_GetInstance_ResolveUsages();
  auto* statics = Statics(OrvexEngine_Analytics_Analytics_GetInstance_use_analyticsClass);
  if (statics->s_Session != nullptr) return statics->s_Session;
  if (OrvexEngine_Analytics_Analytics_IsPlatformSupported(nullptr, nullptr)) {
    auto* platform = reinterpret_cast<OrvexEngine_Analytics_PlatformInfo_o*>(travik_object_new(OrvexEngine_Analytics_Analytics_GetInstance_use_platformClass));
    OrvexEngine_Analytics_PlatformInfo_ctor(platform, nullptr);
    auto* session = reinterpret_cast<OrvexEngine_Analytics_AnalyticsSession_o*>(travik_object_new(OrvexEngine_Analytics_Analytics_GetInstance_use_sessionClass));
    OrvexEngine_Analytics_AnalyticsSession_ctor(session, reinterpret_cast<TravikObject*>(platform), nullptr);
    // Stored before the hook is created, so a call that comes back into GetInstance during Create
    // finds this session and does not make a second one.
    statics->s_Session = reinterpret_cast<TravikObject*>(session);
    // The session is also the listener: the hook turns pause, resume, quit and level messages into
    // calls on it. The unsupported session below gets no hook, as it has nothing to account for.
    OrvexEngine_Analytics_AnalyticsLifecycleHook_Create(nullptr, reinterpret_cast<TravikObject*>(session), nullptr);
  } else {
    // Its constructor has an empty body and the object holds no state that needs setting, so
    // allocation is enough.
    auto* session = reinterpret_cast<OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*>(
        travik_object_new(OrvexEngine_Analytics_Analytics_GetInstance_use_unsupportedClass));
    statics->s_Session = reinterpret_cast<TravikObject*>(session);
  }
  return statics->s_Session;
}

// Checks the settings, makes a new bridge and hands both to the session. Returns 2 when analytics
// is not allowed, otherwise whatever the session's own StartSession returns, for example 7 from
// the unsupported session.
int32_t OrvexEngine_Analytics_Analytics_StartSession(TravikObject*, TravikString* appId, const MethodInfo*) {
  // The CustomEvent slot holds the bridge class: StartSession's own slots are the facade's.
  OrvexEngine_Analytics_Analytics_CustomEvent_ResolveUsages();
  // Evaluated up front but consulted only outside test mode. With analytics disabled and test mode
  // on, the start goes ahead with the test URLs; with both off it ends with 2 before any object is
  // made.
  const bool allowed = OrvexEngine_Connect_OrvexAnalyticsSettings_get_enabled(nullptr, nullptr) &&
                       OrvexEngine_Application_get_isHumanControllingUs(nullptr, nullptr);
  // Both stay null outside test mode and are passed on as null to the session, which gives them to
  // its configuration's constructor.
  TravikString* configUrl = nullptr;
  TravikString* eventUrl = nullptr;
  if (OrvexEngine_Connect_OrvexAnalyticsSettings_get_testMode(nullptr, nullptr)) {
    configUrl = OrvexEngine_Connect_OrvexAnalyticsSettings_get_testConfigUrl(nullptr, nullptr);
    eventUrl = OrvexEngine_Connect_OrvexAnalyticsSettings_get_testEventUrl(nullptr, nullptr);
  } else if (!allowed) {
    return 2;
  }
  auto* bridge = reinterpret_cast<Bridge_o*>(travik_object_new(OrvexEngine_Analytics_Analytics_CustomEvent_use_bridgeClass));
  OrvexEngine_Analytics_CloudServiceBridge_ctor(bridge, nullptr);
  TravikObject* session = OrvexEngine_Analytics_Analytics_GetInstance(nullptr, nullptr);
  return CallInterface<int32_t>(session, Calls().startSession, appId, reinterpret_cast<TravikObject*>(bridge), configUrl, eventUrl);
}

// Opens a facade operation: fills that method's own usage slots, then declares the local named
// session. The slots must be resolved before the class is read from them. The argument is pasted
// into both names, so it must match the method's name exactly, and the macro fits once per scope.
#define ORVEX_FACADE_SESSION(Method)                                                                                         \
  OrvexEngine_Analytics_Analytics_##Method##_ResolveUsages();                                                              \
  TravikObject* session = Statics(OrvexEngine_Analytics_Analytics_##Method##_use_analyticsClass)->s_Session

TravikString* OrvexEngine_Analytics_Analytics_GetServiceFolderName(TravikObject*, const MethodInfo*) {
  ORVEX_FACADE_SESSION(GetServiceFolderName);
  // Before the first StartSession there is nothing to ask, so a fixed text from the method's slot
  // answers.
  if (session == nullptr) return OrvexEngine_Analytics_Analytics_GetServiceFolderName_use_folder;
  return CallInterface<TravikString*>(session, Calls().getServiceFolderName);
}
// Without a session the answer is 1, the same code the analytics session gives when its state is
// not running. A caller therefore sees one result for "not started", whichever layer reports it.
// The operations below follow the same rule.
int32_t OrvexEngine_Analytics_Analytics_SetUserId(TravikObject*, TravikString* userId, const MethodInfo*) {
  ORVEX_FACADE_SESSION(SetUserId);
  return session == nullptr ? 1 : CallInterface<int32_t>(session, Calls().setUserId, userId);
}
int32_t OrvexEngine_Analytics_Analytics_SetUserKind(TravikObject*, int32_t kind, const MethodInfo*) {
  ORVEX_FACADE_SESSION(SetUserKind);
  return session == nullptr ? 1 : CallInterface<int32_t>(session, Calls().setUserKind, kind);
}
int32_t OrvexEngine_Analytics_Analytics_SetUserNumber(TravikObject*, int32_t number, const MethodInfo*) {
  ORVEX_FACADE_SESSION(SetUserNumber);
  return session == nullptr ? 1 : CallInterface<int32_t>(session, Calls().setUserNumber, number);
}
int32_t OrvexEngine_Analytics_Analytics_Transaction(TravikObject*, TravikString* productId, System_Decimal_t amount, TravikString* currency,
                                                   TravikString* receipt, TravikString* signature, const MethodInfo*) {
  ORVEX_FACADE_SESSION(Transaction);
  return session == nullptr ? 1 : CallInterface<int32_t>(session, Calls().transaction, productId, amount, currency, receipt, signature);
}
// The form without receipt and signature: both go on as null, and the last null is the method
// argument.
int32_t OrvexEngine_Analytics_Analytics_Transaction_Short(TravikObject*, TravikString* productId, System_Decimal_t amount, TravikString* currency,
                                                         const MethodInfo*) {
  return OrvexEngine_Analytics_Analytics_Transaction(nullptr, productId, amount, currency, nullptr, nullptr, nullptr);
}
int32_t OrvexEngine_Analytics_Analytics_CustomEvent(TravikObject*, TravikString* name, TravikObject* parameters, const MethodInfo*) {
  ORVEX_FACADE_SESSION(CustomEvent);
  return session == nullptr ? 1 : CallInterface<int32_t>(session, Calls().customEvent, name, parameters);
}
#undef ORVEX_FACADE_SESSION

// The session of the platforms without analytics.

void OrvexEngine_Analytics_UnsupportedAnalyticsSession_ctor(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, const MethodInfo*) {}
// The unsupported session keeps no state. It gives a fixed folder text and answers 7 to every
// operation that returns a code, so once it exists the facade returns 7 where it returned 1
// before.
TravikString* OrvexEngine_Analytics_UnsupportedAnalyticsSession_GetServiceFolderName(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*,
                                                                                     const MethodInfo*) {
  OrvexEngine_Analytics_UnsupportedAnalyticsSession_GetServiceFolderName_ResolveUsages();
  return OrvexEngine_Analytics_UnsupportedAnalyticsSession_GetServiceFolderName_use_folder;
}
// Ignores the bridge it is given, so on these platforms the bridge is made by the facade but never
// initialised.
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_StartSession(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, TravikString*,
                                                                       TravikObject*, TravikString*, TravikString*, const MethodInfo*) {
  return 7;
}
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_SetUserId(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, TravikString*,
                                                                    const MethodInfo*) {
  return 7;
}
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_SetUserKind(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, int32_t, const MethodInfo*) {
  return 7;
}
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_SetUserNumber(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, int32_t, const MethodInfo*) {
  return 7;
}
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_Transaction(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, TravikString*,
                                                                      System_Decimal_t, TravikString*, TravikString*, TravikString*, const MethodInfo*) {
  return 7;
}
int32_t OrvexEngine_Analytics_UnsupportedAnalyticsSession_CustomEvent(OrvexEngine_Analytics_UnsupportedAnalyticsSession_o*, TravikString*,
                                                                      TravikObject*, const MethodInfo*) {
  return 7;
}

// The hidden component that forwards the application's messages.

Hook* OrvexEngine_Analytics_AnalyticsLifecycleHook_Create(TravikObject*, TravikObject* listener, const MethodInfo*) {
  // Resolves the object class, the object's name and the hook class used below.
  OrvexEngine_Analytics_AnalyticsLifecycleHook_Create_ResolveUsages();
  auto* owner = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(OrvexEngine_Analytics_AnalyticsLifecycleHook_Create_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(owner, OrvexEngine_Analytics_AnalyticsLifecycleHook_Create_use_objectName, nullptr);
  OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(owner), 61, nullptr);
  // AddComponent wants a managed type object, so the hook's class is turned into its type first.
  auto* type = reinterpret_cast<System_Type_o*>(
      travik_type_get_object(travik_class_get_type(OrvexEngine_Analytics_AnalyticsLifecycleHook_Create_use_hookClass)));
  auto* hook = reinterpret_cast<Hook*>(OrvexEngine_GameObject_AddComponent(owner, type, nullptr));
  OrvexEngine_Object_DontDestroyOnLoad(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(owner), nullptr);
  // The component is written to below, so a failed AddComponent is raised here as a managed
  // exception and not met as a bad memory access.
  if (hook == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(hook), 3, nullptr);
  // Owner and listener are set only after AddComponent has returned. A message that reaches the
  // component earlier finds m_Listener null, which is why the handlers below test it and drop the
  // message.
  hook->m_Owner = owner;
  hook->m_Listener = listener;
  return hook;
}

// One engine message carries both directions: paused true calls OnAppPause on the listener, false
// calls OnAppResume.
void OrvexEngine_Analytics_AnalyticsLifecycleHook_OnApplicationPause(Hook* self, bool paused, const MethodInfo*) {
  if (self->m_Listener == nullptr) return;
  CallInterface<void>(self->m_Listener, paused ? analytics_facade::Listener().pause : analytics_facade::Listener().resume);
}
// Leads to the session's OnAppQuit, which reports the last running time and stops the event
// handler and the dispatcher.
void OrvexEngine_Analytics_AnalyticsLifecycleHook_OnApplicationQuit(Hook* self, const MethodInfo*) {
  if (self->m_Listener != nullptr) CallInterface<void>(self->m_Listener, analytics_facade::Listener().quit);
}
// Reaches the session as OnHookDestroyed, where it raises a counter and does not end the session.
void OrvexEngine_Analytics_AnalyticsLifecycleHook_OnDestroy(Hook* self, const MethodInfo*) {
  if (self->m_Listener != nullptr) CallInterface<void>(self->m_Listener, analytics_facade::Listener().destroyed);
}
// Passes the level index along, though the analytics session only counts the load and does not use
// the index.
void OrvexEngine_Analytics_AnalyticsLifecycleHook_OnLevelWasLoaded(Hook* self, int32_t level, const MethodInfo*) {
  if (self->m_Listener != nullptr) CallInterface<void>(self->m_Listener, analytics_facade::Listener().levelLoaded, level);
}

// The bridge: each operation forwards to the cloud service it made.

namespace analytics_facade {
// The gate of the forwarding operations: a bridge without a service raises a managed null
// reference exception before the service function is entered.
Service* ServiceOf(Bridge_o* self) {
  if (self->m_CloudService == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->m_CloudService;
}
}  // namespace analytics_facade
using analytics_facade::ServiceOf;

// The bridge owns one service for its whole life. The field is set after the service's constructor
// has returned, so a constructor that throws leaves the field unset.
void OrvexEngine_Analytics_CloudServiceBridge_ctor(Bridge_o* self, const MethodInfo*) {
  OrvexEngine_Analytics_CloudServiceBridge_ctor_ResolveUsages();
  auto* service = reinterpret_cast<Service*>(travik_object_new(OrvexEngine_Analytics_CloudServiceBridge_ctor_use_serviceClass));
  OrvexEngine_Cloud_Service_CloudService_ctor(service, 1, nullptr);
  self->m_CloudService = service;
}
bool OrvexEngine_Analytics_CloudServiceBridge_Initialize(Bridge_o* self, TravikString* projectId, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_Initialize(ServiceOf(self), projectId, nullptr);
}
// The session passes its header as JSON in info, with two handler parameters from its
// configuration.
bool OrvexEngine_Analytics_CloudServiceBridge_StartEventHandler(Bridge_o* self, TravikString* info, int32_t a, int32_t b, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_StartEventHandler(ServiceOf(self), info, a, b, nullptr);
}
// The session passes true for flush when the application is paused, right after it has queued the
// running time.
bool OrvexEngine_Analytics_CloudServiceBridge_PauseEventHandler(Bridge_o* self, bool flush, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_PauseEventHandler(ServiceOf(self), flush, nullptr);
}
bool OrvexEngine_Analytics_CloudServiceBridge_StopEventHandler(Bridge_o* self, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_StopEventHandler(ServiceOf(self), nullptr);
}
// The session calls this from OnConfigDownloaded, once it has filled config from its settings. The
// headers there hold at most the debug device mark.
bool OrvexEngine_Analytics_CloudServiceBridge_StartEventDispatcher(Bridge_o* self, OrvexEngine_Cloud_Service_CloudServiceConfig_o* config,
                                                                   TextMap* headers, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_StartEventDispatcher(ServiceOf(self), config, headers, nullptr);
}
bool OrvexEngine_Analytics_CloudServiceBridge_PauseEventDispatcher(Bridge_o* self, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_PauseEventDispatcher(ServiceOf(self), nullptr);
}
bool OrvexEngine_Analytics_CloudServiceBridge_StopEventDispatcher(Bridge_o* self, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_StopEventDispatcher(ServiceOf(self), nullptr);
}
void OrvexEngine_Analytics_CloudServiceBridge_ResetNetworkRetryIndex(Bridge_o* self, const MethodInfo*) {
  OrvexEngine_Cloud_Service_CloudService_ResetNetworkRetryIndex(ServiceOf(self), nullptr);
}
// Takes an event as finished JSON text. Custom events with parameters and events built as records
// both end here.
bool OrvexEngine_Analytics_CloudServiceBridge_QueueEvent(Bridge_o* self, TravikString* data, int32_t flags, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_QueueEvent(ServiceOf(self), data, flags, nullptr);
}
// The delegate parameter is unnamed because it is not used: the completion from this method's own
// slot is passed with target. The session relies on this, giving itself as target and null as the
// delegate.
bool OrvexEngine_Analytics_CloudServiceBridge_SaveFileFromServer(Bridge_o* self, TravikString* fileName, TravikString* url, TextMap* headers,
                                                                 TravikObject* target, System_Delegate_o*, const MethodInfo*) {
  OrvexEngine_Analytics_CloudServiceBridge_SaveFileFromServer_ResolveUsages();
  return OrvexEngine_Cloud_Service_CloudService_SaveFileFromServer(ServiceOf(self), fileName, url, headers, target,
                                                                   OrvexEngine_Analytics_CloudServiceBridge_SaveFileFromServer_use_completion, nullptr);
}
bool OrvexEngine_Analytics_CloudServiceBridge_SaveFile(Bridge_o* self, TravikString* fileName, TravikString* data, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_SaveFile(ServiceOf(self), fileName, data, nullptr);
}
// The counterpart of the downloads and saves above. The session reads its cached configuration
// through it.
TravikString* OrvexEngine_Analytics_CloudServiceBridge_RestoreFile(Bridge_o* self, TravikString* fileName, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_RestoreFile(ServiceOf(self), fileName, nullptr);
}
TravikString* OrvexEngine_Analytics_CloudServiceBridge_GetServiceFolderName(Bridge_o* self, const MethodInfo*) {
  return OrvexEngine_Cloud_Service_CloudService_get_serviceFolderName(ServiceOf(self), nullptr);
}
