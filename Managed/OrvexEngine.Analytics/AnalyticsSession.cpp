// The analytics session: its start with the persisted state and the configuration, the session begin
// and resumption rules, running time, the events the game reports with their checks and rate limit,
// device information sent when it changed, and the configuration download that starts the dispatcher.
// The facade, the unsupported-platform session, the lifecycle hook and the cloud service bridge follow.
#include <cstring>
#include <random>
#include <string>

#include "AnalyticsSupport.h"
#include "OrvexEngine/Json/JsonCodec.h"
#include "OrvexEngine/ManagedLists.h"

using namespace orvex_analytics;
using Session = OrvexEngine_Analytics_AnalyticsSession_o;
using Store = OrvexEngine_Analytics_JsonObjectStore_o;
using Config = OrvexEngine_Analytics_AnalyticsConfig_o;
using Header = OrvexEngine_Analytics_SessionHeader_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using TextList = System_Collections_Generic_List_1_System_String_o;

namespace analytics_session {

// What every session body makes, resolved by the first session's constructor.
struct SessionClasses {
  // The classes and texts the session code allocates or passes on. They are copied out of the
  // constructor's usage slots, so the helper functions need no slots of their own.
  TravikClass* store;
  TravikClass* config;
  TravikClass* header;
  TravikClass* dispatcherConfig;
  TravikClass* firstRun;
  TravikClass* sessionStart;
  TravikClass* runningTime;
  TravikClass* custom;
  TravikClass* userInfo;
  TravikClass* transaction;
  TravikClass* deviceInfo;
  TravikClass* advertisingCallback;
  const MethodInfo* onAdvertisingIdentifier;
  TravikString* stateFile;
  TravikString* configFile;
  TravikString* folder;
  // The exact classes a custom event's parameter value may have. Entry 0 must stay the byte class,
  // because NewUserId also uses it to make its array.
  TravikClass* allowed[14];
};
// All null until the first session is constructed. The store entry doubles as the mark that the
// table is filled.
SessionClasses gClasses;

// The questions the session can ask its platform object. Ask picks one by pointer to member, so a
// caller names the field and not the interface method.
struct PlatformCalls {
  const MethodInfo* applicationVersion;
  const MethodInfo* bundleIdentifier;
  const MethodInfo* installMode;
  const MethodInfo* isEditor;
  // Filled from RequiresAdvertisingIdentifierRequest. When the answer is true, AddIdentityFields
  // starts an asynchronous request for the identifier.
  const MethodInfo* requestsAdvertisingIdentifier;
  const MethodInfo* sceneCount;
  const MethodInfo* activeSceneIndex;
  const MethodInfo* activeSceneName;
  const MethodInfo* platformName;
  const MethodInfo* engineVersion;
  const MethodInfo* deviceModel;
  const MethodInfo* deviceIdentifier;
  const MethodInfo* operatingSystem;
  const MethodInfo* processorType;
  const MethodInfo* systemMemorySize;
  const MethodInfo* randomIdentifier;
};

// Looked up once and cached. The initialiser follows the field order above, and all fields share
// one type, so the compiler would not notice two swapped names.
const PlatformCalls& Platform() {
  static const PlatformCalls calls = [] {
    EnsureKnown();
    TravikClass* p = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_platformInterface;
    return PlatformCalls{InterfaceMethod(p, "GetApplicationVersion", 0), InterfaceMethod(p, "GetBundleIdentifier", 0),
                         InterfaceMethod(p, "GetInstallMode", 0),        InterfaceMethod(p, "IsEditor", 0),
                         InterfaceMethod(p, "RequiresAdvertisingIdentifierRequest", 0), InterfaceMethod(p, "GetSceneCount", 0),
                         InterfaceMethod(p, "GetActiveSceneIndex", 0),   InterfaceMethod(p, "GetActiveSceneName", 0),
                         InterfaceMethod(p, "GetPlatformName", 0),       InterfaceMethod(p, "GetEngineVersion", 0),
                         InterfaceMethod(p, "GetDeviceModel", 0),        InterfaceMethod(p, "GetDeviceIdentifier", 0),
                         InterfaceMethod(p, "GetOperatingSystem", 0),    InterfaceMethod(p, "GetProcessorType", 0),
                         InterfaceMethod(p, "GetSystemMemorySize", 0),   InterfaceMethod(p, "NextRandomIdentifier", 0)};
  }();
  return calls;
}

// The persisted state's keys, the tracked device values' keys (also the device event's) and the
// configuration request's identification headers.
constexpr const char16_t* kUserId = u"userId";
constexpr const char16_t* kSessionId = u"sessionId";
// The time of last activity in the unit of Now. Zero or absent means no session has been active
// yet and makes the next start a fresh session.
constexpr const char16_t* kLastActive = u"lastActive";
constexpr const char16_t* kFirstRunSent = u"firstRunSent";
constexpr const char16_t* kRunningSeconds = u"runningSeconds";
constexpr const char16_t* kCounterA = u"counterA";
constexpr const char16_t* kCounterB = u"counterB";
// Start and count of the custom event rate window. They live in the store with the other values,
// and TryCountEvent reads and writes them there.
constexpr const char16_t* kRateStart = u"rateWindowStart";
constexpr const char16_t* kRateCount = u"rateWindowCount";
constexpr const char16_t* kTransactionSequence = u"transactionSequence";
// The id the game sets, kept apart from kUserId, which is the generated id sent in the session
// header. Mixing the two keys would let the game's value replace the generated identity.
constexpr const char16_t* kUserIdAttribute = u"userIdAttribute";
constexpr const char16_t* kUserKindAttribute = u"userKindAttribute";
constexpr const char16_t* kUserNumberAttribute = u"userNumberAttribute";
constexpr const char16_t* kEntityTag = u"configEntityTag";
// From here to kInstallMode the same text serves as key for CurrentValue and as a field of the
// device event. Changing one of the four compared keys makes its stored value unfindable, so the
// value is compared as if nothing had been stored.
constexpr const char16_t* kOperatingSystem = u"os";
constexpr const char16_t* kApplicationVersion = u"appVersion";
constexpr const char16_t* kSdkVersion = u"sdkVersion";
constexpr const char16_t* kDebugBuild = u"debugBuild";
constexpr const char16_t* kBundleIdentifier = u"bundleId";
constexpr const char16_t* kInstallMode = u"installMode";
constexpr const char16_t* kAdvertisingIdentifier = u"adsId";
constexpr const char16_t* kAdvertisingTracking = u"adsTracking";
// One hour: Now counts milliseconds, as the division by 1000 in AccountRunningTime shows, and 3600
// times 1000 is 3600000.
constexpr int64_t kRateWindow = 3600000;

template <typename T>
T* New(TravikClass* klass) {
  return reinterpret_cast<T*>(travik_object_new(klass));
}

Store* StoreOf(Session* self) { return self->m_Store; }
Config* ConfigOf(Session* self) { return self->m_Config; }
TravikObject* Cloud(Session* self) { return self->m_Cloud; }
// Also covers a session that has no configuration yet: a null m_Config counts as disabled, so
// lifecycle messages before a start do not reach the settings.
bool Enabled(Session* self) { return self->m_Config != nullptr && self->m_Config->m_Enabled; }

template <typename Result>
Result Ask(Session* self, const MethodInfo* PlatformCalls::*which) {
  return CallInterface<Result>(self->m_Platform, Platform().*which);
}

int64_t StoredLong(Session* self, const char16_t* key, int64_t fallback) {
  return OrvexEngine_Analytics_JsonObjectStore_GetLong(StoreOf(self), Text(key), fallback, nullptr);
}
// The save flag goes straight to the store. TryCountEvent is the one caller that passes false,
// since it writes on each accepted custom event.
void Write(Session* self, const char16_t* key, TravikObject* value, bool save) {
  OrvexEngine_Analytics_JsonObjectStore_Set(StoreOf(self), Text(key), value, save, nullptr);
}

// Maps of texts to objects and maps of texts to texts run the same shared code for reference
// types. The class given to New is what makes them different types, so it must fit what the map is
// used for.
TravikObject* NewObjectMap() {
  auto* map = New<SharedMap>(Known().eventMap);
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  return reinterpret_cast<TravikObject*>(map);
}
void MapSet(TravikObject* map, const char16_t* key, TravikObject* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(reinterpret_cast<SharedMap*>(map), TextObject(key), value, nullptr);
}
// A map of texts to texts, used for request headers. MapSet accepts any object, so the caller must
// put only strings in it.
TravikObject* NewTextMap() {
  auto* map = New<SharedMap>(Known().textMap);
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  return reinterpret_cast<TravikObject*>(map);
}

// Turns an event's entries into JSON at this moment and queues the text. Fields set afterwards
// would not be sent, so this is the last step for each event. The untyped parameter lets every
// event class pass, which holds because each begins with the AnalyticsEvent layout.
void SendEvent(Session* self, void* event) {
  auto* base = static_cast<OrvexEngine_Analytics_AnalyticsEvent_o*>(event);
  TravikString* json = OrvexEngine_Json_JsonCodec_Serialize(nullptr, reinterpret_cast<TravikObject*>(base->m_Entries), nullptr);
  CallInterface<bool>(Cloud(self), Bridge().queueEvent, json, base->m_Flags);
}

// Puts the three totals into one Merge, so they reach the store together with a single save.
void SaveCounters(Session* self) {
  TravikObject* counters = NewObjectMap();
  MapSet(counters, kRunningSeconds, BoxLong(self->m_RunningSeconds));
  MapSet(counters, kCounterA, BoxLong(self->m_CounterA));
  MapSet(counters, kCounterB, BoxLong(self->m_CounterB));
  OrvexEngine_Analytics_JsonObjectStore_Merge(StoreOf(self), counters, true, nullptr);
}

// Replaces the totals in memory by the stored ones when a session continues. A missing value reads
// as 0.
void LoadCounters(Session* self) {
  self->m_RunningSeconds = StoredLong(self, kRunningSeconds, 0);
  self->m_CounterA = StoredLong(self, kCounterA, 0);
  self->m_CounterB = StoredLong(self, kCounterB, 0);
}

// The comparison is strict. With a timeout of 60000, a gap of exactly 60000 continues the session
// and 60001 ends it.
bool IsSessionExpired(Session* self) { return Now() - self->m_LastActiveTime > ConfigOf(self)->m_SessionTimeout; }

// The header is written to JSON here, so its session id must be set before the call. BeginSession
// does so in both of its branches.
void StartEventHandler(Session* self) {
  CallInterface<bool>(Cloud(self), Bridge().startEventHandler, OrvexEngine_Analytics_SessionHeader_ToJson(self->m_Header, nullptr),
                      ConfigOf(self)->m_HandlerParameter1, ConfigOf(self)->m_HandlerParameter2);
}

// The tracked values as the device has them now; null for a key that is not tracked.
TravikObject* CurrentValue(Session* self, const char16_t* key) {
  // Makes the comparisons below compare characters. Two plain pointers would be compared by
  // address.
  const std::u16string name(key);
  if (name == kSdkVersion) return reinterpret_cast<TravikObject*>(OrvexEngine_Analytics_AnalyticsSdkVersion_get_version(nullptr, nullptr));
  if (name == kDebugBuild) return BoxBool(OrvexEngine_Debug_get_isDebugBuild(nullptr, nullptr));
  // The SDK version and the debug flag are answered above because they do not need the platform
  // object. The rest give null without one, which the callers read as "nothing to compare".
  if (self->m_Platform == nullptr) return nullptr;
  if (name == kOperatingSystem) return reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::operatingSystem));
  if (name == kApplicationVersion) return reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::applicationVersion));
  if (name == kBundleIdentifier) return reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::bundleIdentifier));
  if (name == kInstallMode) return reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::installMode));
  return nullptr;
}

// Compares the device's value with the stored one and hands the current text back through value.
// On a first run nothing is stored, so any existing text counts as changed. With no current value
// the result is false and value is null.
bool TextValueChanged(Session* self, const char16_t* key, TravikString** value) {
  TravikObject* current = CurrentValue(self, key);
  *value = nullptr;
  if (current == nullptr) return false;
  if (!IsString(current)) travik::vm::Exception::RaiseInvalidCastException("A tracked text value is no text.");
  *value = reinterpret_cast<TravikString*>(current);
  TravikString* stored = OrvexEngine_Analytics_JsonObjectStore_GetString(StoreOf(self), Text(key), nullptr, nullptr);
  return stored == nullptr || !SameText(stored, *value);
}

// An absent stored flag reads as false. On a first run a debug build therefore counts as a change
// and a release build does not.
bool FlagValueChanged(Session* self, const char16_t* key, bool* value) {
  const bool stored = OrvexEngine_Analytics_JsonObjectStore_GetBool(StoreOf(self), Text(key), false, nullptr);
  TravikObject* current = CurrentValue(self, key);
  if (current != nullptr && current->klass != Known().boolean) travik::vm::Exception::RaiseInvalidCastException("A tracked flag is no boolean.");
  *value = current != nullptr && *static_cast<bool*>(travik::vm::Object::Unbox(current));
  return *value != stored;
}

using DeviceEvent = OrvexEngine_Analytics_DeviceInfoEvent_o;
void SetText(DeviceEvent* event, const char16_t* key, TravikString* value) { OrvexEngine_Analytics_DeviceInfoEvent_SetText(event, Text(key), value, nullptr); }

}  // namespace analytics_session

// The platform's answer comes to the session's OnAdvertisingIdentifier.
void analytics_session::RequestAdvertisingIdentifier(Session* self) {
  // Builds the delegate by hand, field by field. The target is the session, so the answer arrives
  // as a call of its OnAdvertisingIdentifier, possibly long after this function has returned.
  auto* callback = New<OrvexEngine_Application_AdvertisingIdentifierCallback_o>(gClasses.advertisingCallback);
  const MethodInfo* method = gClasses.onAdvertisingIdentifier;
  callback->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  callback->method_ = const_cast<void*>(static_cast<const void*>(method));
  callback->invokeEntry = reinterpret_cast<void*>(method->invoker);
  callback->target = reinterpret_cast<TravikObject*>(self);
  OrvexEngine_Application_RequestAdvertisingIdentifierAsync(nullptr, callback, nullptr);
}

namespace analytics_session {

// The advertising identifier goes out only when the user allows tracking.
void AddIdentityFields(Session* self, DeviceEvent* event) {
  TravikString* advertisingId = OrvexEngine_Analytics_OrvexAnalyticsManager_get_orvexAdsId(nullptr, nullptr);
  if (!IsNullOrEmpty(advertisingId)) {
    const bool tracking = OrvexEngine_Analytics_OrvexAnalyticsManager_get_orvexAdsTrackingEnabled(nullptr, nullptr);
    if (tracking) SetText(event, kAdvertisingIdentifier, advertisingId);
    // The flag is sent in both cases. With tracking off, the event holds adsTracking false and no
    // adsId.
    OrvexEngine_Analytics_DeviceInfoEvent_SetFlag(event, Text(kAdvertisingTracking), tracking, nullptr);
  }
  // The answer comes later and goes out as a separate device event through SendAdvertisingInfo, so
  // this event does not wait for it.
  if (Ask<bool>(self, &PlatformCalls::requestsAdvertisingIdentifier)) RequestAdvertisingIdentifier(self);
  SetText(event, u"deviceId", Ask<TravikString*>(self, &PlatformCalls::deviceIdentifier));
}

// Compares four tracked values with the stored ones and, if one differs, sends a full device event
// and stores the new values. After an update from 1.2 to 1.3 the event describes the whole device,
// and its changed list holds only appVersion.
void CheckDeviceInfo(Session* self) {
  TravikString* os = nullptr;
  TravikString* appVersion = nullptr;
  TravikString* sdk = nullptr;
  bool debug = false;
  // All four comparisons run before the test, without short-circuit, because each also fetches the
  // current value that the event and the store need below.
  const bool osChanged = TextValueChanged(self, kOperatingSystem, &os);
  const bool appChanged = TextValueChanged(self, kApplicationVersion, &appVersion);
  const bool sdkChanged = TextValueChanged(self, kSdkVersion, &sdk);
  const bool debugChanged = FlagValueChanged(self, kDebugBuild, &debug);
  if (!osChanged && !appChanged && !sdkChanged && !debugChanged) return;
  auto* event = New<DeviceEvent>(gClasses.deviceInfo);
  OrvexEngine_Analytics_DeviceInfoEvent_ctor(event, nullptr);
  SetText(event, u"platform", Ask<TravikString*>(self, &PlatformCalls::platformName));
  SetText(event, u"model", Ask<TravikString*>(self, &PlatformCalls::deviceModel));
  SetText(event, u"processor", Ask<TravikString*>(self, &PlatformCalls::processorType));
  // The event's fields are texts, so the number is written out first.
  int32_t memory = Ask<int32_t>(self, &PlatformCalls::systemMemorySize);
  SetText(event, u"memory", System_Int32_ToString(&memory, nullptr));
  SetText(event, u"engineVersion", Ask<TravikString*>(self, &PlatformCalls::engineVersion));
  // The bundle id and install mode travel with the event but are not compared, so a change in them
  // alone sends nothing. The cast holds because CurrentValue returns a string or null for these
  // keys.
  auto* bundle = reinterpret_cast<TravikString*>(CurrentValue(self, kBundleIdentifier));
  if (!IsNullOrEmpty(bundle)) SetText(event, kBundleIdentifier, bundle);
  auto* install = reinterpret_cast<TravikString*>(CurrentValue(self, kInstallMode));
  if (!IsNullOrEmpty(install)) SetText(event, kInstallMode, install);
  OrvexEngine_Analytics_DeviceInfoEvent_SetFlag(event, Text(kDebugBuild), debug, nullptr);
  SetText(event, kOperatingSystem, os);
  AddIdentityFields(self, event);
  // The values to compare with next time. Without this Merge the same difference would be found
  // and reported again at every session begin.
  TravikObject* values = NewObjectMap();
  MapSet(values, kSdkVersion, reinterpret_cast<TravikObject*>(sdk));
  MapSet(values, kOperatingSystem, reinterpret_cast<TravikObject*>(os));
  MapSet(values, kDebugBuild, BoxBool(debug));
  if (appVersion != nullptr) {
    MapSet(values, kApplicationVersion, reinterpret_cast<TravikObject*>(appVersion));
    SetText(event, kApplicationVersion, appVersion);
  }
  OrvexEngine_Analytics_JsonObjectStore_Merge(StoreOf(self), values, true, nullptr);
  // Names the values that caused the event, using the same keys the event carries them under.
  orvex_engine::ObjectList* changed = orvex_engine::NewList(Known().stringList);
  if (appChanged) orvex_engine::Add(changed, TextObject(kApplicationVersion));
  if (osChanged) orvex_engine::Add(changed, TextObject(kOperatingSystem));
  if (sdkChanged) orvex_engine::Add(changed, TextObject(kSdkVersion));
  if (debugChanged) orvex_engine::Add(changed, TextObject(kDebugBuild));
  OrvexEngine_Analytics_DeviceInfoEvent_SetList(event, Text(u"changed"), reinterpret_cast<TextList*>(changed), nullptr);
  SendEvent(self, event);
}

// Starts a fresh session or continues the stored one. Both paths set the session id, start the
// event handler with it, check the device and then store the activity time. StartSession and
// OnAppResume decide which path is taken.
void BeginSession(Session* self, bool fresh) {
  CallInterface<void>(Cloud(self), Bridge().resetNetworkRetryIndex);
  Header* header = self->m_Header;
  if (fresh) {
    // Totals belong to one session, so they are cleared in memory and in the store before the new
    // id is made.
    self->m_RunningSeconds = self->m_CounterA = self->m_CounterB = 0;
    SaveCounters(self);
    header->m_SessionId = Ask<int64_t>(self, &PlatformCalls::randomIdentifier);
    Write(self, kSessionId, BoxLong(header->m_SessionId), true);
    // Comes after the new id is in the header and before the first event, so that the start event
    // is queued under the new session and not under the previous one.
    StartEventHandler(self);
    auto* start = New<OrvexEngine_Analytics_SessionStartEvent_o>(gClasses.sessionStart);
    OrvexEngine_Analytics_SessionStartEvent_ctor(start, nullptr);
    SendEvent(self, start);
    if (!OrvexEngine_Analytics_JsonObjectStore_GetBool(StoreOf(self), Text(kFirstRunSent), false, nullptr)) {
      // Marked before the event is queued, so an interruption between the two steps cannot make
      // the first run be reported twice.
      Write(self, kFirstRunSent, BoxBool(true), true);
      auto* first = New<OrvexEngine_Analytics_FirstRunEvent_o>(gClasses.firstRun);
      OrvexEngine_Analytics_FirstRunEvent_ctor(first, nullptr);
      SendEvent(self, first);
    }
  } else {
    LoadCounters(self);
    header->m_SessionId = StoredLong(self, kSessionId, 0);
    // Zero stands for "no id stored". A continued session then gets a new id, which is saved at
    // once so that the next continuation finds it.
    if (header->m_SessionId == 0) {
      header->m_SessionId = Ask<int64_t>(self, &PlatformCalls::randomIdentifier);
      Write(self, kSessionId, BoxLong(header->m_SessionId), true);
    }
    StartEventHandler(self);
  }
  // Runs for continued sessions too, so a system or application update is noticed even when the
  // timeout has not passed.
  CheckDeviceInfo(self);
  // Taken after the work above and stored with the session id in one Merge. The next start
  // measures its gap from this time.
  self->m_LastActiveTime = Now();
  TravikObject* values = NewObjectMap();
  MapSet(values, kLastActive, BoxLong(self->m_LastActiveTime));
  MapSet(values, kSessionId, BoxLong(header->m_SessionId));
  OrvexEngine_Analytics_JsonObjectStore_Merge(StoreOf(self), values, true, nullptr);
}

// Adds the seconds to the session's total and sends totals, not differences: after reports of 5
// and 7 seconds the second event says 12. The counters are saved before the event is made.
void ReportRunningTime(Session* self, int64_t seconds) {
  self->m_RunningSeconds += seconds;
  SaveCounters(self);
  auto* event = New<OrvexEngine_Analytics_RunningTimeEvent_o>(gClasses.runningTime);
  OrvexEngine_Analytics_RunningTimeEvent_ctor(event, self->m_RunningSeconds, self->m_CounterA, self->m_CounterB, nullptr);
  SendEvent(self, event);
  self->m_LastRunningReport = Now();
}

// Adds the time since the last report, or since the last activity when there has been no report.
// Called when the application is paused.
void AccountRunningTime(Session* self) {
  const int64_t now = Now();
  const int64_t base = self->m_LastRunningReport > 0 ? self->m_LastRunningReport : self->m_LastActiveTime;
  // Whole seconds only: from 10000 to 15700 gives 5, and the remaining 700 milliseconds are not
  // carried over. A gap of 900 gives 0 and sends no event.
  const int64_t seconds = (now - base) / 1000;
  if (seconds >= 1) ReportRunningTime(self, seconds);
  self->m_LastActiveTime = now;
  Write(self, kLastActive, BoxLong(now), true);
  // Also needed when no report was sent, because the two counters may have grown since the last
  // save.
  SaveCounters(self);
}

// Makes a random UUID from sixteen random bytes, two of which are adjusted to carry the version
// and variant bits the UUID standard asks for.
TravikString* NewUserId() {
  uint8_t bytes[16];
  std::random_device device;
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(device());
  // The Guid constructor reads bytes 6 and 7 as a little-endian number, so the version digit sits
  // in the high half of byte 7, not byte 6. A random AB becomes 4B.
  bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4: random
  // Sets the two top bits to 10, so FF becomes BF and the byte always lies between 80 and BF.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  TravikArray* array = travik_array_new(gClasses.allowed[0] /* byte */, 16);
  memcpy(TravikArrayElements(array), bytes, 16);
  System_Guid_t guid{};
  System_Guid_ctor_Bytes(&guid, array, nullptr);
  return System_Guid_ToString(&guid, nullptr);
}

// Parses the stored configuration into the existing Config object, so pointers to it stay valid.
// Runs at each start, and again after a download that brought a change.
void LoadCachedConfig(Session* self) {
  TravikString* text = CallInterface<TravikString*>(Cloud(self), Bridge().restoreFile, gClasses.configFile);
  OrvexEngine_Analytics_AnalyticsConfig_ParseJson(ConfigOf(self), text, nullptr);
}

// Asks the service to download the configuration into the same file LoadCachedConfig reads. The
// session is the target, and OnConfigDownloaded takes the result.
void RequestConfig(Session* self) {
  TravikObject* headers = NewTextMap();
  MapSet(headers, u"platform", reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::platformName)));
  MapSet(headers, u"sdkVersion", reinterpret_cast<TravikObject*>(OrvexEngine_Analytics_AnalyticsSdkVersion_get_version(nullptr, nullptr)));
  MapSet(headers, u"userId", reinterpret_cast<TravikObject*>(self->m_UserId));
  TravikString* tag = OrvexEngine_Analytics_JsonObjectStore_GetString(StoreOf(self), Text(kEntityTag), nullptr, nullptr);
  // The tag kept from an earlier answer. With this standard HTTP header the server can reply that
  // nothing changed and send no body.
  if (!IsNullOrEmpty(tag)) MapSet(headers, u"If-None-Match", reinterpret_cast<TravikObject*>(tag));
  // With base B and application id A the address is B/apps/A/config.json.
  TravikString* url = Concat(Concat(Concat(ConfigOf(self)->m_ConfigUrl, Text(u"/apps/")), self->m_AppId), Text(u"/config.json"));
  // On the web player and on platform 17 the request goes out without any of the headers built
  // above, the entity tag included.
  if (OrvexEngine_Application_get_isWebPlayer(nullptr, nullptr) || OrvexEngine_Application_get_platform(nullptr, nullptr) == 17) headers = nullptr;
  CallInterface<bool>(Cloud(self), Bridge().saveFileFromServer, gClasses.configFile, url, headers, reinterpret_cast<TravikObject*>(self),
                      static_cast<TravikObject*>(nullptr));
}

}  // namespace analytics_session

using namespace analytics_session;

// Keeps the platform object and leaves the session in state 0. The state is 0 before a start and
// after quit, 1 while running and 2 while paused. Store, configuration, header and bridge come
// only with StartSession.
void OrvexEngine_Analytics_AnalyticsSession_ctor(Session* self, TravikObject* platformInfo, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsSession_ctor_ResolveUsages();
  EnsureKnown();
  // The table is filled by the first session and reused by later ones.
  if (gClasses.store == nullptr) {
#define ORVEX_SESSION_USE(name) OrvexEngine_Analytics_AnalyticsSession_ctor_use_##name
    // Positional again: most neighbours share a type, so a new field must be added at the same
    // place here and in SessionClasses. The class list has to begin with the byte class.
    SessionClasses classes{ORVEX_SESSION_USE(storeClass),       ORVEX_SESSION_USE(configClass),
                           ORVEX_SESSION_USE(headerClass),      ORVEX_SESSION_USE(dispatcherConfigClass),
                           ORVEX_SESSION_USE(firstRunClass),    ORVEX_SESSION_USE(sessionStartClass),
                           ORVEX_SESSION_USE(runningTimeClass), ORVEX_SESSION_USE(customClass),
                           ORVEX_SESSION_USE(userInfoClass),    ORVEX_SESSION_USE(transactionClass),
                           ORVEX_SESSION_USE(deviceInfoClass),  ORVEX_SESSION_USE(advertisingCallbackClass),
                           ORVEX_SESSION_USE(onAdvertisingIdentifier), ORVEX_SESSION_USE(stateFile),
                           ORVEX_SESSION_USE(configFile),       ORVEX_SESSION_USE(folder),
                           {ORVEX_SESSION_USE(byteClass), ORVEX_SESSION_USE(sbyteClass), ORVEX_SESSION_USE(shortClass),
                            ORVEX_SESSION_USE(ushortClass), Known().int32, ORVEX_SESSION_USE(uintClass), Known().int64,
                            ORVEX_SESSION_USE(ulongClass), ORVEX_SESSION_USE(decimalClass), ORVEX_SESSION_USE(doubleClass),
                            ORVEX_SESSION_USE(floatClass), OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_stringClass, Known().boolean, ORVEX_SESSION_USE(charClass)}};
#undef ORVEX_SESSION_USE
    gClasses = classes;
  }
  self->m_Platform = platformInfo;
  self->m_State = 0;
}

int32_t OrvexEngine_Analytics_AnalyticsSession_get_state(Session* self, const MethodInfo*) { return self->m_State; }

// Asked before any start, the session has no bridge: the fixed folder text, as the facade answers
// without a session, rather than a null dereference.
TravikString* OrvexEngine_Analytics_AnalyticsSession_GetServiceFolderName(Session* self, const MethodInfo*) {
  if (Cloud(self) == nullptr) return gClasses.folder;
  return CallInterface<TravikString*>(Cloud(self), Bridge().getServiceFolderName);
}

// Prepares everything a session needs, then begins or continues one. Returns 0 when running, 4 for
// an application id over the limit and 6 for a missing id. The order matters: bridge, store, user
// id, configuration and header each build on the ones before.
int32_t OrvexEngine_Analytics_AnalyticsSession_StartSession(Session* self, TravikString* appId, TravikObject* cloud, TravikString* configUrl,
                                                            TravikString* eventUrl, const MethodInfo*) {
  if (IsNullOrEmpty(appId)) return 6;
  // A second start while running succeeds without effect, and the bridge passed with it is not
  // taken over.
  if (self->m_State == 1) return 0;
  // Set first, because the helpers below reach the service through Cloud.
  self->m_Cloud = cloud;
  self->m_AppId = appId;
  // Initialising the session.
  CallInterface<bool>(cloud, Bridge().initialize, appId);
  auto* store = New<Store>(gClasses.store);
  OrvexEngine_Analytics_JsonObjectStore_ctor(store, cloud, gClasses.stateFile, nullptr);
  self->m_Store = store;
  TravikString* userId = OrvexEngine_Analytics_JsonObjectStore_GetString(store, Text(kUserId), nullptr, nullptr);
  // Made once and saved at once, so later starts find the same user id in the store.
  if (IsNullOrEmpty(userId)) {
    userId = NewUserId();
    Write(self, kUserId, reinterpret_cast<TravikObject*>(userId), true);
  }
  if (IsNullOrEmpty(userId)) return 6;
  self->m_UserId = userId;
  auto* config = New<Config>(gClasses.config);
  OrvexEngine_Analytics_AnalyticsConfig_ctor(config, self->m_Platform, configUrl, eventUrl, nullptr);
  self->m_Config = config;
  auto* header = New<Header>(gClasses.header);
  OrvexEngine_Analytics_SessionHeader_ctor(header, appId, userId, Ask<TravikString*>(self, &PlatformCalls::platformName), nullptr);
  self->m_Header = header;
  // The cached settings are loaded before the request, so the limits and the enabled flag below
  // have values without waiting for the network.
  LoadCachedConfig(self);
  RequestConfig(self);
  // Started.
  if (Length(appId) > config->m_AppIdLimit) return 4;
  self->m_State = 1;
  // A disabled configuration still counts as started: the state is 1, no events are sent, and the
  // reporting operations answer 2 where they would otherwise answer 1.
  if (!config->m_Enabled) return 0;
  self->m_LastActiveTime = StoredLong(self, kLastActive, 0);
  // The explicit test for 0 makes a first run fresh whatever the timeout is. Otherwise the time
  // since the last activity decides.
  BeginSession(self, self->m_LastActiveTime == 0 || IsSessionExpired(self));
  // Reports the scene that is already open when the session starts.
  OrvexEngine_Analytics_AnalyticsSession_SendSceneEvent(self, Ask<int32_t>(self, &PlatformCalls::activeSceneIndex), nullptr);
  return 0;
}

// Acts only on a running session, so repeated pause messages do not count time twice.
void OrvexEngine_Analytics_AnalyticsSession_OnAppPause(Session* self, const MethodInfo*) {
  if (self->m_State != 1) return;
  self->m_State = 2;
  // Comes before the handler is paused, so the running time event is queued in time for the flush
  // the pause asks for.
  if (Enabled(self)) AccountRunningTime(self);
  CallInterface<bool>(Cloud(self), Bridge().pauseEventHandler, true);
}

void OrvexEngine_Analytics_AnalyticsSession_OnAppResume(Session* self, const MethodInfo*) {
  if (self->m_State != 2 || !Enabled(self)) return;
  // Cleared so that the next report counts from m_LastActiveTime, which BeginSession sets to now.
  // Without this the time spent paused would be added to the running time.
  self->m_LastRunningReport = 0;
  self->m_State = 1;
  // Measured from the time stored at the pause. With a pause at 100000 and a timeout of 60000, a
  // resume at 150000 continues the session and one at 170000 starts a fresh one.
  BeginSession(self, IsSessionExpired(self));
}

// Goes through OnAppPause first when running, so the last stretch of time is reported before the
// handler stops. A paused session has already reported. State 0 makes a repeated quit do nothing.
void OrvexEngine_Analytics_AnalyticsSession_OnAppQuit(Session* self, const MethodInfo*) {
  if (self->m_State == 0) return;
  if (self->m_State == 1) OrvexEngine_Analytics_AnalyticsSession_OnAppPause(self, nullptr);
  self->m_State = 0;
  CallInterface<bool>(Cloud(self), Bridge().stopEventHandler);
  CallInterface<bool>(Cloud(self), Bridge().stopEventDispatcher);
}

// The counters change in memory only and reach the store with the next SaveCounters. A counts
// level loads and B counts destroyed hooks.
void OrvexEngine_Analytics_AnalyticsSession_IncrementCounterA(Session* self, const MethodInfo*) { ++self->m_CounterA; }
void OrvexEngine_Analytics_AnalyticsSession_IncrementCounterB(Session* self, const MethodInfo*) { ++self->m_CounterB; }
// Clears the totals in memory. The stored ones stay until the next save, unlike in BeginSession,
// which saves right after clearing.
void OrvexEngine_Analytics_AnalyticsSession_ResetCounters(Session* self, const MethodInfo*) {
  self->m_RunningSeconds = self->m_CounterA = self->m_CounterB = 0;
}
void OrvexEngine_Analytics_AnalyticsSession_OnHookDestroyed(Session* self, const MethodInfo*) { OrvexEngine_Analytics_AnalyticsSession_IncrementCounterB(self, nullptr); }
void OrvexEngine_Analytics_AnalyticsSession_OnUnused(Session* self, const MethodInfo*) { OrvexEngine_Analytics_AnalyticsSession_ResetCounters(self, nullptr); }
void OrvexEngine_Analytics_AnalyticsSession_OnLevelLoaded(Session* self, int32_t, const MethodInfo*) { OrvexEngine_Analytics_AnalyticsSession_IncrementCounterA(self, nullptr); }

namespace analytics_session {

// The running result of one walk over the parameters. The total is 64 bits wide so that adding
// many lengths cannot overflow it.
struct Measure {
  int64_t total = 0;
  bool valid = true;
};

// Reads the count directly from a plain Dictionary, recognised by its class name. Other dictionary
// classes are counted by walking them.
int32_t DictionaryCount(TravikObject* parameters) {
  if (std::strcmp(travik_class_get_name(parameters->klass), "Dictionary`2") == 0)
    return System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(reinterpret_cast<SharedMap*>(parameters), nullptr);
  int32_t entries = 0;
  // The comma expression raises the count and then gives true, which keeps the walk going.
  WalkDictionary(parameters, [](void* raw, TravikObject*, TravikObject*) { return ++*static_cast<int32_t*>(raw), true; }, &entries);
  return entries;
}

// Compares exact classes. A boxed enum has its own class, so it is refused even though its
// underlying integer type is in the list.
bool IsAllowedParameterValue(TravikObject* value) {
  for (TravikClass* klass : gClasses.allowed)
    if (value->klass == klass) return true;
  return false;
}

// The length of the value's text form: counted for texts, flags, characters and integers (whose invariant
// text is their decimal digits and sign), made for the others.
int32_t DecimalLength(uint64_t magnitude, bool negative) {
  // Starts at 1 so that 0 counts as one digit. 1234 with a sign gives 5.
  int32_t digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits + (negative ? 1 : 0);
}

int32_t TextFormLength(TravikObject* value) {
  const void* data = travik::vm::Object::Unbox(value);
  // The magnitude is taken in unsigned arithmetic, because negating the smallest 64-bit value
  // would overflow. That value comes out as 19 digits and a sign, 20 in all.
  const auto signedLength = [](int64_t v) { return DecimalLength(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v), v < 0); };
  // The data pointer is read only in the cases for value types. A string is measured through the
  // object itself.
  switch (TravikTypeKind(value->klass->byValueType)) {
    case kTravikTypeString: return Length(reinterpret_cast<TravikString*>(value));
    // The lengths of True and False.
    case kTravikTypeBoolean: return *static_cast<const bool*>(data) ? 4 : 5;
    case kTravikTypeChar: return 1;
    case kTravikTypeI1: return signedLength(*static_cast<const int8_t*>(data));
    case kTravikTypeU1: return DecimalLength(*static_cast<const uint8_t*>(data), false);
    case kTravikTypeI2: return signedLength(*static_cast<const int16_t*>(data));
    case kTravikTypeU2: return DecimalLength(*static_cast<const uint16_t*>(data), false);
    case kTravikTypeI4: return signedLength(*static_cast<const int32_t*>(data));
    case kTravikTypeU4: return DecimalLength(*static_cast<const uint32_t*>(data), false);
    case kTravikTypeI8: return signedLength(*static_cast<const int64_t*>(data));
    case kTravikTypeU8: return DecimalLength(*static_cast<const uint64_t*>(data), false);
    // Decimals and floating-point numbers come here. Their text depends on formatting rules, so it
    // is made and measured.
    default: return Length(TextForm(value));
  }
}

// Adds the key's length and the length of the value's text. For level 12 and won True the total is
// 5 + 2 + 3 + 4 = 14. A null value adds only its key.
bool MeasureEntry(void* raw, TravikObject* key, TravikObject* value) {
  auto* measure = static_cast<Measure*>(raw);
  measure->total += Length(reinterpret_cast<TravikString*>(key));
  if (value == nullptr) return true;
  if (!IsAllowedParameterValue(value)) {
    // Marks the result and ends the walk. The total is then incomplete, so the caller must look at
    // valid first.
    measure->valid = false;
    return false;
  }
  measure->total += TextFormLength(value);
  return true;
}

// Admits at most limit custom events per window. The window opens with the first event and not on
// the clock hour. With a limit of 3, that event stores 1, the next two store 2 and 3, and a fourth
// is refused until an hour after the first.
bool TryCountEvent(Session* self, int32_t limit, int64_t now) {
  // The fallback lies exactly one window back, so a store without a start time opens a new window
  // at the test below.
  const int64_t start = StoredLong(self, kRateStart, now - kRateWindow);
  if (now - start >= kRateWindow) {
    Write(self, kRateStart, BoxLong(now), false);
    Write(self, kRateCount, BoxLong(1), false);
    return true;
  }
  const int64_t count = StoredLong(self, kRateCount, 0);
  if (count >= limit) return false;
  Write(self, kRateCount, BoxLong(count + 1), false);
  return true;
}

// Every code other than 0 and 1 gives the same text, so a change from 2 to 99 is no change to
// SetUserKind and sends no event.
TravikString* UserKindText(int32_t kind) {
  switch (kind) {
    case 0: return Text(u"m");
    case 1: return Text(u"f");
    default: return Text(u"u");
  }
}

OrvexEngine_Analytics_UserInfoEvent_o* NewUserInfo() {
  auto* event = New<OrvexEngine_Analytics_UserInfoEvent_o>(gClasses.userInfo);
  OrvexEngine_Analytics_UserInfoEvent_ctor(event, nullptr);
  return event;
}

// A custom event's text as its record (CustomAnalyticsEvent) would be written: {"type":"custom","t":T,
// "name":N,"params":P}, its entries in the order a new record has them, the name and the parameters
// by the JSON writer itself. Written straight into one buffer the thread keeps, without filling a
// record, walking its entries and copying the parameters' text once more; null where the record's
// text would be (a parameter the writer cannot write).
TravikString* CustomEventText(TravikString* name, TravikObject* parameters, int64_t now) {
  // The buffer is taken from the thread while in use: an event sent by a parameter's getter meanwhile
  // writes in one of its own.
  thread_local std::u16string spare;
  // Holds the buffer for one call. The destructor gives it back on every way out, the null return
  // included, so its capacity serves the next event. A nested call finds the spare empty, grows
  // its own buffer and leaves it there, and the outer call then swaps its own back in.
  struct Taken {
    std::u16string text;
    Taken() { text.swap(spare); }
    ~Taken() { spare.swap(text); }
  } taken;
  std::u16string& text = taken.text;
  // Replaces whatever text the previous use left in the buffer.
  text.assign(u"{\"type\":\"custom\",\"t\":");
  // The digits are plain ASCII, so each can be copied unchanged as a UTF-16 unit.
  const std::string digits = std::to_string(now);
  text.append(digits.begin(), digits.end());
  text.append(u",\"name\":");
  // Goes through the writer and is not appended raw, so quotes and control characters in the name
  // are escaped.
  orvex_engine::json::AppendString(&text, name);
  text.append(u",\"params\":");
  // The parameters sit one level inside the record, as they would in its walk.
  if (!orvex_engine::json::AppendValue(&text, parameters, 1)) return nullptr;
  text += u'}';
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace analytics_session

// Checks the event from cheap to costly, counts it against the hourly limit and queues it. Returns
// 0 when queued, 1 when not running, 2 when disabled, 3 for too many parameters, 4 for too long a
// text, 5 over the rate and 6 for an empty name or a value of a class not allowed.
int32_t OrvexEngine_Analytics_AnalyticsSession_CustomEvent(Session* self, TravikString* name, TravikObject* parameters, const MethodInfo*) {
  if (self->m_State != 1) return 1;
  if (IsNullOrEmpty(name)) return 6;
  // The configuration exists here, since state 1 is reached only after StartSession has made it. A
  // name exactly at the limit passes.
  if (Length(name) > ConfigOf(self)->m_EventNameLimit) return 4;
  if (!Enabled(self)) return 2;
  if (parameters != nullptr) {
    Measure measure;
    // Stands before the measuring walk, so a dictionary with too many entries is refused without
    // its values being turned into text.
    if (DictionaryCount(parameters) > ConfigOf(self)->m_ParameterCountLimit) return 3;
    WalkDictionary(parameters, &MeasureEntry, &measure);
    if (!measure.valid) return 6;
    if (measure.total > ConfigOf(self)->m_ParameterLengthLimit) return 4;
  }
  const int64_t now = Now();
  // The last check, because it changes the stored count. An event refused above uses up none of
  // the hour's allowance.
  if (!TryCountEvent(self, ConfigOf(self)->m_EventsPerHour, now)) return 5;
  // Without parameters the event is built as a record and sent by SendEvent. With parameters its
  // text is written directly, stamped with the same time the rate check used.
  if (parameters == nullptr) {
    auto* event = New<OrvexEngine_Analytics_CustomAnalyticsEvent_o>(gClasses.custom);
    OrvexEngine_Analytics_CustomAnalyticsEvent_ctor(event, name, nullptr, nullptr);
    SendEvent(self, event);
    return 0;
  }
  // A custom event's flags are 0, as its record's.
  CallInterface<bool>(Cloud(self), Bridge().queueEvent, CustomEventText(name, parameters, now), 0);
  return 0;
}

// Checks and numbers a purchase, then sends it. Receipt and signature are not checked and may be
// null, as the facade's short form passes them.
int32_t OrvexEngine_Analytics_AnalyticsSession_Transaction(Session* self, TravikString* productId, System_Decimal_t amount, TravikString* currency,
                                                           TravikString* receipt, TravikString* signature, const MethodInfo*) {
  if (self->m_State != 1) return 1;
  if (IsNullOrEmpty(productId) || IsNullOrEmpty(currency)) return 6;
  if (Length(productId) > ConfigOf(self)->m_ProductIdLimit) return 4;
  if (Length(currency) > ConfigOf(self)->m_CurrencyLimit) return 4;
  if (!Enabled(self)) return 2;
  // Numbers start at 1 and are saved before the event is made, so an interruption can leave a gap
  // but does not give one number to two purchases. Refused calls return earlier and take no
  // number.
  const int64_t id = StoredLong(self, kTransactionSequence, 0) + 1;
  Write(self, kTransactionSequence, BoxLong(id), true);
  auto* event = New<OrvexEngine_Analytics_TransactionEvent_o>(gClasses.transaction);
  OrvexEngine_Analytics_TransactionEvent_ctor(event, productId, amount, currency, receipt, signature, id, nullptr);
  SendEvent(self, event);
  return 0;
}

int32_t OrvexEngine_Analytics_AnalyticsSession_SetUserId(Session* self, TravikString* userId, const MethodInfo*) {
  if (self->m_State != 1) return 1;
  if (IsNullOrEmpty(userId)) return 6;
  if (Length(userId) > ConfigOf(self)->m_UserIdLimit) return 4;
  if (!Enabled(self)) return 2;
  TravikString* stored = OrvexEngine_Analytics_JsonObjectStore_GetString(StoreOf(self), Text(kUserIdAttribute), nullptr, nullptr);
  // The stored value outlives the process, so a game that sets the same id at every launch sends
  // it only the first time. The next two setters compare in the same way.
  if (stored != nullptr && SameText(stored, userId)) return 0;
  Write(self, kUserIdAttribute, reinterpret_cast<TravikObject*>(userId), true);
  auto* event = NewUserInfo();
  OrvexEngine_Analytics_UserInfoEvent_SetUserId(event, userId, nullptr);
  SendEvent(self, event);
  return 0;
}

int32_t OrvexEngine_Analytics_AnalyticsSession_SetUserKind(Session* self, int32_t kind, const MethodInfo*) {
  if (self->m_State != 1) return 1;
  if (!Enabled(self)) return 2;
  // Compared and stored as text, so the event and the store hold the same form.
  TravikString* text = UserKindText(kind);
  TravikString* stored = OrvexEngine_Analytics_JsonObjectStore_GetString(StoreOf(self), Text(kUserKindAttribute), nullptr, nullptr);
  if (stored != nullptr && SameText(stored, text)) return 0;
  Write(self, kUserKindAttribute, reinterpret_cast<TravikObject*>(text), true);
  auto* event = NewUserInfo();
  OrvexEngine_Analytics_UserInfoEvent_SetUserKind(event, text, nullptr);
  SendEvent(self, event);
  return 0;
}

int32_t OrvexEngine_Analytics_AnalyticsSession_SetUserNumber(Session* self, int32_t number, const MethodInfo*) {
  if (self->m_State != 1) return 1;
  if (!Enabled(self)) return 2;
  // The stored 64-bit value is compared with the 32-bit argument after widening. If 42 is stored,
  // a second call with 42 returns 0 and sends nothing.
  if (StoredLong(self, kUserNumberAttribute, -1) == number) return 0;
  Write(self, kUserNumberAttribute, BoxLong(number), true);
  auto* event = NewUserInfo();
  OrvexEngine_Analytics_UserInfoEvent_SetUserNumber(event, number, nullptr);
  SendEvent(self, event);
  return 0;
}

// Reports a scene as a custom event named sceneLoad. It builds the record itself, so the limits on
// name and parameters do not apply and the hourly count is not touched. Only state 0 is refused,
// not the paused state.
void OrvexEngine_Analytics_AnalyticsSession_SendSceneEvent(Session* self, int32_t sceneIndex, const MethodInfo*) {
  if (self->m_State == 0 || !Enabled(self)) return;
  TravikObject* parameters = NewObjectMap();
  MapSet(parameters, u"index", BoxInt(sceneIndex));
  MapSet(parameters, u"count", BoxInt(Ask<int32_t>(self, &PlatformCalls::sceneCount)));
  MapSet(parameters, u"name", reinterpret_cast<TravikObject*>(Ask<TravikString*>(self, &PlatformCalls::activeSceneName)));
  auto* event = New<OrvexEngine_Analytics_CustomAnalyticsEvent_o>(gClasses.custom);
  OrvexEngine_Analytics_CustomAnalyticsEvent_ctor(event, Text(u"sceneLoad"), parameters, nullptr);
  SendEvent(self, event);
}

// The delegate made in RequestAdvertisingIdentifier calls this. An answer with an error text is
// dropped and nothing is sent.
void OrvexEngine_Analytics_AnalyticsSession_OnAdvertisingIdentifier(Session* self, TravikString* advertisingId, bool trackingEnabled,
                                                                    TravikString* errorMsg, const MethodInfo*) {
  if (IsNullOrEmpty(errorMsg)) OrvexEngine_Analytics_AnalyticsSession_SendAdvertisingInfo(self, advertisingId, trackingEnabled, nullptr);
}

// The identifier itself goes out only when the user allows tracking.
int32_t OrvexEngine_Analytics_AnalyticsSession_SendAdvertisingInfo(Session* self, TravikString* advertisingId, bool trackingEnabled,
                                                                    const MethodInfo*) {
  // The answer is asynchronous, so the session may have been paused or ended since the request. It
  // is then refused with 1.
  if (self->m_State != 1) return 1;
  if (IsNullOrEmpty(advertisingId)) return 6;
  if (!Enabled(self)) return 2;
  auto* event = New<DeviceEvent>(gClasses.deviceInfo);
  OrvexEngine_Analytics_DeviceInfoEvent_ctor(event, nullptr);
  if (trackingEnabled) SetText(event, kAdvertisingIdentifier, advertisingId);
  OrvexEngine_Analytics_DeviceInfoEvent_SetFlag(event, Text(kAdvertisingTracking), trackingEnabled, nullptr);
  orvex_engine::ObjectList* changed = orvex_engine::NewList(Known().stringList);
  // The key is listed as changed even when the identifier itself is withheld. Nothing is stored
  // for comparison, so each accepted answer sends an event.
  orvex_engine::Add(changed, TextObject(kAdvertisingIdentifier));
  OrvexEngine_Analytics_DeviceInfoEvent_SetList(event, Text(u"changed"), reinterpret_cast<TextList*>(changed), nullptr);
  SendEvent(self, event);
  return 0;
}

// Takes the result of RequestConfig and starts the dispatcher, the part that is given the event
// URL and the retry settings. Events may already have been queued since StartSession.
void OrvexEngine_Analytics_AnalyticsSession_OnConfigDownloaded(Session* self, TravikString*, TravikString* etag, bool changed, int32_t,
                                                               const MethodInfo*) {
  // Saved for the If-None-Match header of the next RequestConfig.
  if (!IsNullOrEmpty(etag)) Write(self, kEntityTag, reinterpret_cast<TravikObject*>(etag), true);
  if (!Enabled(self)) return;
  // When nothing changed, the settings loaded from the cache in StartSession are still the current
  // ones.
  if (changed) LoadCachedConfig(self);
  TravikObject* headers = NewTextMap();
  const bool debugDevice = Ask<bool>(self, &PlatformCalls::isEditor) || OrvexEngine_Debug_get_isDebugBuild(nullptr, nullptr);
  // Marks requests from the editor or from a debug build. On other devices the map stays empty but
  // is still passed.
  if (debugDevice) MapSet(headers, u"X-Orvex-Debug-Device", TextObject(u"1"));
  Config* config = ConfigOf(self);
  auto* dispatcher = New<OrvexEngine_Cloud_Service_CloudServiceConfig_o>(gClasses.dispatcherConfig);
  OrvexEngine_Cloud_Service_CloudServiceConfig_ctor(dispatcher, nullptr);
  // The two keys name the parts of a request: the session header goes under session and the queued
  // events under events.
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_headerKey(dispatcher, Text(u"session"), nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventsKey(dispatcher, Text(u"events"), nullptr);
  // Read after a changed configuration has been loaded, so the dispatcher gets the new address,
  // limits and retry table.
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_eventUrl(dispatcher, config->m_EventUrl, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxEventsPerRequest(dispatcher, config->m_DispatcherParameter1, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_archiveMaxAgeSeconds(dispatcher, config->m_DispatcherParameter2, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_maxContinuousRequests(dispatcher, config->m_DispatcherParameter3, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_continuousRequestPauseSeconds(dispatcher, config->m_DispatcherParameter4, nullptr);
  OrvexEngine_Cloud_Service_CloudServiceConfig_set_retryIntervals(dispatcher, config->m_DispatcherTable, nullptr);
  // The session keeps a reference to the settings it handed to the dispatcher.
  self->m_DispatcherConfig = dispatcher;
  CallInterface<bool>(Cloud(self), Bridge().startEventDispatcher, dispatcher, headers);
}
