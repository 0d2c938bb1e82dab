// The analytics event records, the session header, the SDK version text and the platform queries.
#include <random>

#include "AnalyticsSupport.h"
#include "vm/Runtime.h"

using namespace orvex_analytics;
using Event = OrvexEngine_Analytics_AnalyticsEvent_o;
using EventMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Header = OrvexEngine_Analytics_SessionHeader_o;
using Platform = OrvexEngine_Analytics_PlatformInfo_o;

namespace analytics_events {

// The field is declared as a map from string to object, while the calls here use the
// object-to-object form. The cast works because keys and values are references in both.
EventMap* Entries(void* event) { return reinterpret_cast<EventMap*>(static_cast<Event*>(event)->m_Entries); }
// Assigns by key, so writing a key a second time replaces the value and does not fail as an add
// would. The key comes as a literal and is turned into a managed string first.
void Put(void* event, const char16_t* key, TravikObject* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(Entries(event), TextObject(key), value, nullptr);
}
// A plain reinterpretation with no type check: the record passed in must begin with the fields of
// the base event.
Event* Base(void* event) { return static_cast<Event*>(event); }

}  // namespace analytics_events

using analytics_events::Base;
using analytics_events::Put;

// Gives each event its two common entries, the type name and the time. The time is taken here, so
// it tells when the event was built and not when it was sent. The specific constructors call this
// first, because their own entries need the map made here.
void OrvexEngine_Analytics_AnalyticsEvent_ctor(Event* self, TravikString* eventName, int32_t flags, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor_ResolveUsages();
  EnsureKnown();
  auto* entries = reinterpret_cast<EventMap*>(travik_object_new(OrvexEngine_Analytics_AnalyticsEvent_ctor_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(entries, nullptr);
  // The map has to be in the field before the first Put, which looks it up through the event.
  self->m_Entries = reinterpret_cast<decltype(self->m_Entries)>(entries);
  Put(self, u"type", reinterpret_cast<TravikObject*>(eventName));
  Put(self, u"t", BoxLong(Now()));
  // The flags sit beside the map and are not an entry of it, so code that walks the entries does
  // not meet them.
  self->m_Flags = flags;
}

// Does the same as Put for a key that is already a managed string. A repeated key replaces the
// earlier value, "type" and "t" included, and a null value is stored as an entry, not skipped.
void OrvexEngine_Analytics_AnalyticsEvent_Add(Event* self, TravikString* key, TravikObject* value, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(analytics_events::Entries(self),
                                                                               reinterpret_cast<TravikObject*>(key), value, nullptr);
}
int32_t OrvexEngine_Analytics_AnalyticsEvent_get_flags(Event* self, const MethodInfo*) { return self->m_Flags; }
System_Collections_Generic_Dictionary_2_System_String_System_Object_o* OrvexEngine_Analytics_AnalyticsEvent_GetEntries(Event* self, const MethodInfo*) {
  // Hands out the event's own map, not a copy, so a change made by the caller changes the event.
  return self->m_Entries;
}

// The number after the name is the event's flags value. First run, session start and transaction
// pass 1, user info and device info pass 2, running time and custom events pass 0.
void OrvexEngine_Analytics_FirstRunEvent_ctor(OrvexEngine_Analytics_FirstRunEvent_o* self, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"firstRun"), 1, nullptr);
}
void OrvexEngine_Analytics_SessionStartEvent_ctor(OrvexEngine_Analytics_SessionStartEvent_o* self, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"sessionStart"), 1, nullptr);
}
void OrvexEngine_Analytics_RunningTimeEvent_ctor(OrvexEngine_Analytics_RunningTimeEvent_o* self, int64_t runningSeconds, int64_t counterA,
                                                 int64_t counterB, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"runningTime"), 0, nullptr);
  // A counter is written only when it is above zero, so a missing key means zero or less, while
  // "seconds" is written in any case. With 60 seconds, counterA 0 and counterB 5 the event holds
  // "seconds" 60 and "counterB" 5, and no "counterA".
  if (counterB > 0) Put(self, u"counterB", BoxLong(counterB));
  if (counterA > 0) Put(self, u"counterA", BoxLong(counterA));
  Put(self, u"seconds", BoxLong(runningSeconds));
}
void OrvexEngine_Analytics_CustomAnalyticsEvent_ctor(OrvexEngine_Analytics_CustomAnalyticsEvent_o* self, TravikString* name,
                                                     TravikObject* parameters, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"custom"), 0, nullptr);
  // The name is stored even when null, whereas null parameters leave their key out. The parameters
  // object is stored by reference, so changing it later also changes the event.
  Put(self, u"name", reinterpret_cast<TravikObject*>(name));
  if (parameters != nullptr) Put(self, u"params", parameters);
}
// Starts with just the common entries; the setters below add the rest. A value never set has no
// key, and calling a setter twice keeps the last value.
void OrvexEngine_Analytics_UserInfoEvent_ctor(OrvexEngine_Analytics_UserInfoEvent_o* self, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"userInfo"), 2, nullptr);
}
void OrvexEngine_Analytics_UserInfoEvent_SetUserId(OrvexEngine_Analytics_UserInfoEvent_o* self, TravikString* userId, const MethodInfo*) {
  Put(self, u"userId", reinterpret_cast<TravikObject*>(userId));
}
void OrvexEngine_Analytics_UserInfoEvent_SetUserKind(OrvexEngine_Analytics_UserInfoEvent_o* self, TravikString* kind, const MethodInfo*) {
  Put(self, u"userKind", reinterpret_cast<TravikObject*>(kind));
}
void OrvexEngine_Analytics_UserInfoEvent_SetUserNumber(OrvexEngine_Analytics_UserInfoEvent_o* self, int32_t number, const MethodInfo*) {
  // Map values are object references, so the number has to be boxed before it can be stored.
  Put(self, u"userNumber", BoxInt(number));
}
void OrvexEngine_Analytics_TransactionEvent_ctor(OrvexEngine_Analytics_TransactionEvent_o* self, TravikString* productId, System_Decimal_t amount,
                                                 TravikString* currency, TravikString* receipt, TravikString* signature, int64_t transactionId,
                                                 const MethodInfo*) {
  OrvexEngine_Analytics_TransactionEvent_ctor_ResolveUsages();
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"transaction"), 1, nullptr);
  // The nested map is made when at least one of the two texts is given, and it holds only those
  // given: a receipt without a signature gives a "proof" with one entry. With neither, the event
  // has no "proof" key at all.
  if (receipt != nullptr || signature != nullptr) {
    auto* proof = reinterpret_cast<EventMap*>(travik_object_new(OrvexEngine_Analytics_TransactionEvent_ctor_use_mapClass));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(proof, nullptr);
    if (receipt != nullptr)
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(proof, TextObject(u"receipt"), reinterpret_cast<TravikObject*>(receipt), nullptr);
    if (signature != nullptr)
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(proof, TextObject(u"signature"), reinterpret_cast<TravikObject*>(signature),
                                                                                   nullptr);
    Put(self, u"proof", reinterpret_cast<TravikObject*>(proof));
  }
  Put(self, u"productId", reinterpret_cast<TravikObject*>(productId));
  // Boxed with the decimal class, so the amount stays a decimal in the map and loses nothing to a
  // conversion to floating point.
  Put(self, u"amount", travik::vm::Object::Box(OrvexEngine_Analytics_TransactionEvent_ctor_use_decimalClass, &amount));
  Put(self, u"currency", reinterpret_cast<TravikObject*>(currency));
  Put(self, u"transactionId", BoxLong(transactionId));
}
// Adds no device data itself. The caller fills it in through SetText, SetFlag and SetList, which
// take free keys and therefore must stay clear of "type" and "t".
void OrvexEngine_Analytics_DeviceInfoEvent_ctor(OrvexEngine_Analytics_DeviceInfoEvent_o* self, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_ctor(Base(self), Text(u"deviceInfo"), 2, nullptr);
}
void OrvexEngine_Analytics_DeviceInfoEvent_SetText(OrvexEngine_Analytics_DeviceInfoEvent_o* self, TravikString* key, TravikString* value, const MethodInfo*) {
  // A null text is passed on like any other value, so the key is then present with a null.
  OrvexEngine_Analytics_AnalyticsEvent_Add(Base(self), key, reinterpret_cast<TravikObject*>(value), nullptr);
}
void OrvexEngine_Analytics_DeviceInfoEvent_SetFlag(OrvexEngine_Analytics_DeviceInfoEvent_o* self, TravikString* key, bool value, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsEvent_Add(Base(self), key, BoxBool(value), nullptr);
}
// The list goes in as an array of its texts: the JSON writer writes arrays as arrays (a list of this class
// library is no enumerable it knows).
void OrvexEngine_Analytics_DeviceInfoEvent_SetList(OrvexEngine_Analytics_DeviceInfoEvent_o* self, TravikString* key,
                                                   System_Collections_Generic_List_1_System_String_o* value, const MethodInfo*) {
  // Stays null for a null list, so the key is still written; an empty list gives an empty array
  // instead.
  TravikObject* entry = nullptr;
  if (value != nullptr) {
    // This method resolves no usages of its own, so the string class must have been resolved
    // before it is called. The length is taken from _size, not from the length of _items, which
    // may have spare slots: three texts in an array of four give an array of three.
    TravikArray* texts = travik_array_new(OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_stringClass, uint32_t(value->_size));
    // Copies the references one by one, so texts added to the list or removed from it afterwards
    // do not show in the event.
    for (int32_t i = 0; i < value->_size; ++i)
      static_cast<TravikObject**>(TravikArrayElements(texts))[i] = static_cast<TravikObject**>(TravikArrayElements(value->_items))[i];
    entry = reinterpret_cast<TravikObject*>(texts);
  }
  OrvexEngine_Analytics_AnalyticsEvent_Add(Base(self), key, entry, nullptr);
}

// The SDK version: a fixed prefix and the engine's version.
void OrvexEngine_Analytics_AnalyticsSdkVersion_cctor(TravikObject*, const MethodInfo*) {
  // Runs as the class's static constructor and stores the joined text in the static field, so
  // later reads of the version do not join it again.
  OrvexEngine_Analytics_AnalyticsSdkVersion_cctor_ResolveUsages();
  static_cast<OrvexEngine_Analytics_AnalyticsSdkVersion_StaticFields*>(OrvexEngine_Analytics_AnalyticsSdkVersion_cctor_use_versionClass->staticFields)
      ->s_Version = Concat(OrvexEngine_Analytics_AnalyticsSdkVersion_cctor_use_prefix, OrvexEngine_Application_get_orvexVersion(nullptr, nullptr));
}
TravikString* OrvexEngine_Analytics_AnalyticsSdkVersion_get_version(TravikObject*, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsSdkVersion_get_version_ResolveUsages();
  // The static field is filled by the static constructor, so that has to have run before the read
  // below; otherwise the version would still be null. Once it has run, further requests do
  // nothing.
  travik::vm::Runtime::RunStaticConstructor(OrvexEngine_Analytics_AnalyticsSdkVersion_get_version_use_versionClass);
  return static_cast<OrvexEngine_Analytics_AnalyticsSdkVersion_StaticFields*>(
             OrvexEngine_Analytics_AnalyticsSdkVersion_get_version_use_versionClass->staticFields)
      ->s_Version;
}

// The session header.
void OrvexEngine_Analytics_SessionHeader_ctor(Header* self, TravikString* appId, TravikString* userId, TravikString* platform, const MethodInfo*) {
  self->m_AppId = appId;
  self->m_UserId = userId;
  // 0 stands until a session number is set through the property. The SDK version is not a
  // parameter: it is fetched here, which may run the version class's static constructor.
  self->m_SessionId = 0;
  self->m_SdkVersion = OrvexEngine_Analytics_AnalyticsSdkVersion_get_version(nullptr, nullptr);
  self->m_Platform = platform;
}
// Writes a getter and a setter for one field. The property name is pasted into both function
// names, so it must match the names other code calls. The setter stores the value as given, with
// no check, and the macro is removed again after its last use.
#define ORVEX_HEADER_PROPERTY(type, property, field)                                                                    \
  type OrvexEngine_Analytics_SessionHeader_get_##property(Header* self, const MethodInfo*) { return self->field; }      \
  void OrvexEngine_Analytics_SessionHeader_set_##property(Header* self, type value, const MethodInfo*) { self->field = value; }
ORVEX_HEADER_PROPERTY(TravikString*, appId, m_AppId)
ORVEX_HEADER_PROPERTY(TravikString*, userId, m_UserId)
ORVEX_HEADER_PROPERTY(int64_t, sessionId, m_SessionId)
ORVEX_HEADER_PROPERTY(TravikString*, sdkVersion, m_SdkVersion)
ORVEX_HEADER_PROPERTY(TravikString*, platform, m_Platform)
#undef ORVEX_HEADER_PROPERTY

TravikString* OrvexEngine_Analytics_SessionHeader_ToJson(Header* self, const MethodInfo*) {
  // The document is built afresh from the fields on each call, so a session number set after
  // construction shows in the next text.
  EnsureKnown();
  TravikObject* document = NewObject();
  SetMember(document, Text(u"appId"), reinterpret_cast<TravikObject*>(self->m_AppId));
  SetMember(document, Text(u"userId"), reinterpret_cast<TravikObject*>(self->m_UserId));
  // The one number among the members; it is boxed as a 64-bit value, while the texts are passed as
  // they are, null included.
  SetMember(document, Text(u"sessionId"), BoxLong(self->m_SessionId));
  SetMember(document, Text(u"platform"), reinterpret_cast<TravikObject*>(self->m_Platform));
  SetMember(document, Text(u"sdkVersion"), reinterpret_cast<TravikObject*>(self->m_SdkVersion));
  // The tree is built first and written as text in one go; the header keeps neither the tree nor
  // the text.
  return OrvexEngine_Json_JsonCodec_Serialize(nullptr, document, nullptr);
}

// The platform queries.
void OrvexEngine_Analytics_PlatformInfo_ctor(Platform* self, const MethodInfo*) {
  OrvexEngine_Analytics_PlatformInfo_ctor_ResolveUsages();
  // The class library's default seed: the clock's milliseconds.
  auto* random = reinterpret_cast<System_Random_o*>(travik_object_new(OrvexEngine_Analytics_PlatformInfo_ctor_use_randomClass));
  // The mask keeps the low 31 bits, so the 64-bit time fits a non-negative int: 0x80000005 becomes
  // 5. Two objects made in the same millisecond get the same seed, and so the same sequence of
  // identifiers.
  System_Random_ctor(random, static_cast<int32_t>(Now() & 0x7fffffff), nullptr);
  self->m_Random = random;
}
// The queries from here on ask the engine anew at each call and keep nothing. They leave the
// object parameter unnamed because they do not use it; NextRandomIdentifier at the end is the one
// that does.
TravikString* OrvexEngine_Analytics_PlatformInfo_GetApplicationVersion(Platform*, const MethodInfo*) { return OrvexEngine_Application_get_version(nullptr, nullptr); }
TravikString* OrvexEngine_Analytics_PlatformInfo_GetBundleIdentifier(Platform*, const MethodInfo*) {
  return OrvexEngine_Application_get_bundleIdentifier(nullptr, nullptr);
}
// Turns the engine's mode number into a text. Any number outside 1 to 5, 0 included, gives null,
// so callers need to be ready for that.
TravikString* OrvexEngine_Analytics_PlatformInfo_GetInstallMode(Platform*, const MethodInfo*) {
  OrvexEngine_Analytics_PlatformInfo_GetInstallMode_ResolveUsages();
  switch (OrvexEngine_Application_get_installMode(nullptr, nullptr)) {
    case 1: return OrvexEngine_Analytics_PlatformInfo_GetInstallMode_use_adHoc;
    case 2: return OrvexEngine_Analytics_PlatformInfo_GetInstallMode_use_store;
    case 3: return OrvexEngine_Analytics_PlatformInfo_GetInstallMode_use_developer;
    case 4: return OrvexEngine_Analytics_PlatformInfo_GetInstallMode_use_enterprise;
    case 5: return OrvexEngine_Analytics_PlatformInfo_GetInstallMode_use_simulator;
    default: return nullptr;
  }
}
bool OrvexEngine_Analytics_PlatformInfo_IsEditor(Platform*, const MethodInfo*) { return OrvexEngine_Application_get_isEditor(nullptr, nullptr); }
// Compares the same platform number that GetPlatformName turns into text; there 11 has no name of
// its own and comes out as "11".
bool OrvexEngine_Analytics_PlatformInfo_RequiresAdvertisingIdentifierRequest(Platform*, const MethodInfo*) {
  return OrvexEngine_Application_get_platform(nullptr, nullptr) == 11;
}
int32_t OrvexEngine_Analytics_PlatformInfo_GetSceneCount(Platform*, const MethodInfo*) {
  return OrvexEngine_SceneManagement_SceneManager_get_sceneCountInBuildSettings(nullptr, nullptr);
}
int32_t OrvexEngine_Analytics_PlatformInfo_GetActiveSceneIndex(Platform*, const MethodInfo*) {
  // The scene comes back as a small value and its getters take an address, so it needs a local
  // variable. The scene is fetched again at each call, so the index and the name may belong to
  // different scenes if the active one changes in between.
  OrvexEngine_SceneManagement_Scene_t scene = OrvexEngine_SceneManagement_SceneManager_GetActiveScene(nullptr, nullptr);
  return OrvexEngine_SceneManagement_Scene_get_buildIndex(&scene, nullptr);
}
TravikString* OrvexEngine_Analytics_PlatformInfo_GetActiveSceneName(Platform*, const MethodInfo*) {
  OrvexEngine_SceneManagement_Scene_t scene = OrvexEngine_SceneManagement_SceneManager_GetActiveScene(nullptr, nullptr);
  return OrvexEngine_SceneManagement_Scene_get_name(&scene, nullptr);
}
TravikString* OrvexEngine_Analytics_PlatformInfo_GetPlatformName(Platform*, const MethodInfo*) {
  OrvexEngine_Analytics_PlatformInfo_GetPlatformName_ResolveUsages();
  // Only 8 has a name; any other platform is reported by its number in digits, so 11 gives "11".
  // The variable is not const because the number's ToString takes its address.
  int32_t platform = OrvexEngine_Application_get_platform(nullptr, nullptr);
  if (platform == 8) return OrvexEngine_Analytics_PlatformInfo_GetPlatformName_use_iPhone;
  return System_Int32_ToString(&platform, nullptr);
}
TravikString* OrvexEngine_Analytics_PlatformInfo_GetEngineVersion(Platform*, const MethodInfo*) { return OrvexEngine_Application_get_orvexVersion(nullptr, nullptr); }
TravikString* OrvexEngine_Analytics_PlatformInfo_GetDeviceModel(Platform*, const MethodInfo*) { return OrvexEngine_SystemInfo_get_deviceModel(nullptr, nullptr); }
// Comes from the analytics manager, unlike the neighbouring device queries, which ask the engine's
// system information.
TravikString* OrvexEngine_Analytics_PlatformInfo_GetDeviceIdentifier(Platform*, const MethodInfo*) {
  return OrvexEngine_Analytics_OrvexAnalyticsManager_get_deviceUniqueIdentifier(nullptr, nullptr);
}
TravikString* OrvexEngine_Analytics_PlatformInfo_GetOperatingSystem(Platform*, const MethodInfo*) { return OrvexEngine_SystemInfo_get_operatingSystem(nullptr, nullptr); }
TravikString* OrvexEngine_Analytics_PlatformInfo_GetProcessorType(Platform*, const MethodInfo*) { return OrvexEngine_SystemInfo_get_processorType(nullptr, nullptr); }
int32_t OrvexEngine_Analytics_PlatformInfo_GetSystemMemorySize(Platform*, const MethodInfo*) { return OrvexEngine_SystemInfo_get_systemMemorySize(nullptr, nullptr); }
// Draws from the generator made in the constructor and moves it on, so the result depends on the
// seed and on how many identifiers were drawn before. The constructor must have run, as m_Random
// is passed on without a check.
int64_t OrvexEngine_Analytics_PlatformInfo_NextRandomIdentifier(Platform* self, const MethodInfo*) {
  return OrvexEngine_Mathf_RandomToLong(nullptr, self->m_Random, nullptr);
}
