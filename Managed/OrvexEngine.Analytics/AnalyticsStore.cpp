// The analytics session's JSON documents: the persisted state with its change-aware writes, and the
// downloaded configuration laid over its defaults.
#include <limits>

#include "AnalyticsSupport.h"
#include "OrvexEngine/ManagedLists.h"
#include "vm/Image.h"

namespace orvex_analytics {

// Callers run this before they touch Known(): the typed getters compare a value's class with those
// entries without checking that they are filled. The three store constructors, Bridge and Apply
// each call it, so a getter used on a constructed store finds the classes in place. Repeated calls
// cost one pointer test.
void EnsureKnown() {
  Classes& known = Known();
  if (known.int64 != nullptr) return;
  OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown(nullptr, nullptr);
}

// The method table is built on the first call and reused, as a function-local static is
// initialised once. The entries are positional, so their order has to match the fields of
// BridgeCalls. The number after each name is the parameter count used in the lookup, and has to
// change along with the managed method's signature.
const BridgeCalls& Bridge() {
  static const BridgeCalls calls = [] {
    // Has to precede the next line, which reads a class reference belonging to ResolveKnown.
    EnsureKnown();
    TravikClass* bridge = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_bridgeInterface;
    return BridgeCalls{InterfaceMethod(bridge, "Initialize", 1),        InterfaceMethod(bridge, "StartEventHandler", 3),
                       InterfaceMethod(bridge, "PauseEventHandler", 1), InterfaceMethod(bridge, "StopEventHandler", 0),
                       InterfaceMethod(bridge, "StartEventDispatcher", 2), InterfaceMethod(bridge, "StopEventDispatcher", 0),
                       InterfaceMethod(bridge, "ResetNetworkRetryIndex", 0), InterfaceMethod(bridge, "QueueEvent", 2),
                       InterfaceMethod(bridge, "SaveFileFromServer", 5), InterfaceMethod(bridge, "SaveFile", 2),
                       InterfaceMethod(bridge, "RestoreFile", 1),       InterfaceMethod(bridge, "GetServiceFolderName", 0)};
  }();
  return calls;
}

}  // namespace orvex_analytics

// Copies the resolved class references into the shared Known() table. Both parameters are unused,
// which is why EnsureKnown passes null for them. A new entry belongs above the int64 store, since
// EnsureKnown skips this function once int64 is set.
void OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown(TravikObject*, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_ResolveUsages();
  orvex_analytics::Classes& known = orvex_analytics::Known();
  known.int32 = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_intClass;
  known.boolean = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_boolClass;
  known.jsonObject = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_mapClass;
  known.textMap = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_textMapClass;
  known.eventMap = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_eventMapClass;
  known.stringList = OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_stringListClass;
  // Last: the flag the others are complete by.
  __atomic_store_n(&known.int64, OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_longClass, __ATOMIC_RELEASE);
}

using namespace orvex_analytics;
using Store = OrvexEngine_Analytics_JsonObjectStore_o;
using Config = OrvexEngine_Analytics_AnalyticsConfig_o;
using TextList = System_Collections_Generic_List_1_System_String_o;

namespace analytics_store {

TravikObject* Document(Store* self) { return reinterpret_cast<TravikObject*>(self->m_Document); }

// The member when present and of the class; otherwise not found.
TravikObject* Typed(Store* self, TravikString* key, TravikClass* klass, bool* found) {
  // The class test is exact pointer equality, so a derived class does not match. A member holding
  // null is reported as not found. On a mismatch the raw value is still returned, so callers have
  // to test found and not the pointer.
  TravikObject* value = Get(Document(self), key, found);
  if (*found && (value == nullptr || value->klass != klass)) *found = false;
  return value;
}

}  // namespace analytics_store

using analytics_store::Document;
using analytics_store::Typed;

// Builds a store that can be saved: it keeps the bridge and file name that Save and Restore use.
// Both are assigned before Restore runs, because Restore reads them. When nothing usable comes
// back, the store starts as an empty object, so m_Document is set on either path.
void OrvexEngine_Analytics_JsonObjectStore_ctor(Store* self, TravikObject* bridge, TravikString* fileName, const MethodInfo*) {
  EnsureKnown();
  self->m_Bridge = bridge;
  self->m_FileName = fileName;
  if (!OrvexEngine_Analytics_JsonObjectStore_Restore(self, nullptr)) self->m_Document = NewObject();
}

// Wraps JSON text for reading. No bridge or file name is set here, so changes to such a store have
// to be made with save false. Text that is malformed, or whose root is not an object, gives an
// empty document and no error.
void OrvexEngine_Analytics_JsonObjectStore_ctor_Json(Store* self, TravikString* json, const MethodInfo*) {
  EnsureKnown();
  if (!OrvexEngine_Analytics_JsonObjectStore_Parse(self, json, nullptr)) self->m_Document = NewObject();
}

// Wraps the given document itself, without a copy, and sets no bridge or file name. GetObject
// relies on this to expose a nested object.
void OrvexEngine_Analytics_JsonObjectStore_ctor_Document(Store* self, TravikObject* document, const MethodInfo*) {
  EnsureKnown();
  self->m_Document = document;
}

// Hands out the live document. Changes made through it skip the comparison in Set and are not
// written until something calls Save.
TravikObject* OrvexEngine_Analytics_JsonObjectStore_GetDocument(Store* self, const MethodInfo*) { return Document(self); }

// Returns null when the member is absent, null or not a JSON object, which lets Apply skip whole
// sections. Otherwise each call allocates a new wrapper around the same nested document, so a Set
// on the child with save false shows in the parent and is persisted when the parent is saved.
Store* OrvexEngine_Analytics_JsonObjectStore_GetObject(Store* self, TravikString* key, const MethodInfo*) {
  OrvexEngine_Analytics_JsonObjectStore_GetObject_ResolveUsages();
  bool found = false;
  TravikObject* value = Typed(self, key, Known().jsonObject, &found);
  if (!found) return nullptr;
  auto* store = reinterpret_cast<Store*>(travik_object_new(OrvexEngine_Analytics_JsonObjectStore_GetObject_use_storeClass));
  OrvexEngine_Analytics_JsonObjectStore_ctor_Document(store, value, nullptr);
  return store;
}

bool OrvexEngine_Analytics_JsonObjectStore_GetBool(Store* self, TravikString* key, bool defaultValue, const MethodInfo*) {
  bool found = false;
  // Only a boxed boolean counts. A string such as "true" or a number falls back to the default.
  TravikObject* value = Typed(self, key, Known().boolean, &found);
  return found ? *static_cast<bool*>(travik::vm::Object::Unbox(value)) : defaultValue;
}

int64_t OrvexEngine_Analytics_JsonObjectStore_GetLong(Store* self, TravikString* key, int64_t defaultValue, const MethodInfo*) {
  bool found = false;
  // Only a boxed 64-bit integer matches here. A boxed Int32 or a double under the same key yields
  // the default; GetInt is the getter that takes both integer widths.
  TravikObject* value = Typed(self, key, Known().int64, &found);
  return found ? *static_cast<int64_t*>(travik::vm::Object::Unbox(value)) : defaultValue;
}

// A number beyond 32 bits counts as unreadable: the default, rather than an overflow raised out of
// every caller (a configuration document is outside text).
int32_t OrvexEngine_Analytics_JsonObjectStore_GetInt(Store* self, TravikString* key, int32_t defaultValue, const MethodInfo*) {
  // Tries a boxed Int32 first, then lets GetLong look for a 64-bit integer.
  bool found = false;
  TravikObject* value = Typed(self, key, Known().int32, &found);
  if (found) return *static_cast<int32_t*>(travik::vm::Object::Unbox(value));
  // The default travels through GetLong and always passes the range test, so an absent key ends in
  // the default as well. With a default of 100, a stored 64-bit 250 returns 250, while 3000000000
  // returns 100.
  const int64_t wide = OrvexEngine_Analytics_JsonObjectStore_GetLong(self, key, defaultValue, nullptr);
  if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) return defaultValue;
  return static_cast<int32_t>(wide);
}

TravikString* OrvexEngine_Analytics_JsonObjectStore_GetString(Store* self, TravikString* key, TravikString* defaultValue, const MethodInfo*) {
  bool found = false;
  TravikObject* value = Get(Document(self), key, &found);
  if (!found) return defaultValue;
  // A member explicitly set to null returns null, not the default; only an absent member or one of
  // another type falls back. This differs from the getters built on Typed, which treat null as
  // absent.
  if (value == nullptr) return nullptr;
  return IsString(value) ? reinterpret_cast<TravikString*>(value) : defaultValue;
}

// Copies an ArrayList member into a new string list, so later edits to the result do not reach the
// document. An empty array gives an empty list, not the default.
TextList* OrvexEngine_Analytics_JsonObjectStore_GetList(Store* self, TravikString* key, TextList* defaultValue, const MethodInfo*) {
  OrvexEngine_Analytics_JsonObjectStore_GetList_ResolveUsages();
  bool found = false;
  TravikObject* value = Get(Document(self), key, &found);
  if (!found || value == nullptr || travik::vm::Object::IsInst(value, OrvexEngine_Analytics_JsonObjectStore_GetList_use_arrayListClass) == nullptr)
    return defaultValue;
  auto* items = reinterpret_cast<System_Collections_ArrayList_o*>(value);
  const int32_t count = System_Collections_ArrayList_get_Count(items, nullptr);
  orvex_engine::ObjectList* list = orvex_engine::NewList(Known().stringList);
  for (int32_t i = 0; i < count; ++i) {
    TravikObject* item = System_Collections_ArrayList_get_Item(items, i, nullptr);
    // All or nothing: one element that is neither a string nor null discards the partial list.
    // ["a", null] gives two entries, while ["a", 1] gives the default.
    if (item != nullptr && !IsString(item)) return defaultValue;
    orvex_engine::Add(list, item);
  }
  return reinterpret_cast<TextList*>(list);
}

// Reads a table of integers from either form it can have in the document: an int array stored by
// code, or an ArrayList of numbers. One unusable element rejects the whole table, so a caller does
// not get a mix of read and zero entries.
TravikArray* OrvexEngine_Analytics_JsonObjectStore_GetIntArray(Store* self, TravikString* key, TravikArray* defaultValue, const MethodInfo*) {
  OrvexEngine_Analytics_JsonObjectStore_GetIntArray_ResolveUsages();
  TravikClass* intClass = OrvexEngine_Analytics_JsonObjectStore_GetIntArray_use_intClass;
  bool found = false;
  TravikObject* value = Get(Document(self), key, &found);
  if (!found || value == nullptr) return defaultValue;
  // An existing int array is returned as it is, shared with the document. The conversion below
  // allocates a new array instead.
  if (value->klass->rank == 1 && value->klass->elementClass == intClass) return reinterpret_cast<TravikArray*>(value);
  if (travik::vm::Object::IsInst(value, OrvexEngine_Analytics_JsonObjectStore_GetIntArray_use_arrayListClass) == nullptr) return defaultValue;
  auto* items = reinterpret_cast<System_Collections_ArrayList_o*>(value);
  const int32_t count = System_Collections_ArrayList_get_Count(items, nullptr);
  TravikArray* array = travik_array_new(intClass, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    TravikObject* item = System_Collections_ArrayList_get_Item(items, i, nullptr);
    if (item == nullptr) return defaultValue;
    double number = 0;
    // Elements may be 64-bit integers or doubles. Going through double loses nothing that matters,
    // since it holds each 32-bit integer exactly and larger values are refused by the range test.
    if (item->klass == Known().int64) number = double(*static_cast<int64_t*>(travik::vm::Object::Unbox(item)));
    else if (TravikTypeKind(item->klass->byValueType) == kTravikTypeR8) number = *static_cast<double*>(travik::vm::Object::Unbox(item));
    else return defaultValue;
    // Outside 32 bits the table is unreadable as a whole.
    if (!(number >= -2147483648.0 && number <= 2147483647.0)) return defaultValue;
    // The range test comes before this cast because converting an out-of-range double to int32_t
    // is undefined in C++; its negated form also refuses NaN. Math.Round takes halves to the even
    // neighbour, so 90.5 becomes 90 and 91.5 becomes 92.
    static_cast<int32_t*>(TravikArrayElements(array))[i] = static_cast<int32_t>(System_Math_Round(nullptr, number, nullptr));
  }
  return array;
}

// With save set, a value whose text form equals the stored one causes neither a change nor a file
// write. With save false the member is assigned without comparison and stays in memory until a
// later Save.
void OrvexEngine_Analytics_JsonObjectStore_Set(Store* self, TravikString* key, TravikObject* value, bool save, const MethodInfo*) {
  if (save) {
    bool found = false;
    TravikObject* stored = Get(Document(self), key, &found);
    // The comparison is by text, not by type. A stored null does not count as equal to anything,
    // so setting over it writes and saves.
    if (found && stored != nullptr && SameText(TextForm(stored), value != nullptr ? TextForm(value) : nullptr)) return;
  }
  SetMember(Document(self), key, value);
  if (save) OrvexEngine_Analytics_JsonObjectStore_Save(self, nullptr);
}

namespace analytics_store {

// Passed by pointer through the dictionary walk. changed records that at least one member was
// assigned, which ends further comparisons and tells Merge to save.
struct MergeState {
  Store* store;
  bool save;
  bool changed;
};

bool MergeEntry(void* raw, TravikObject* key, TravikObject* value) {
  auto* state = static_cast<MergeState*>(raw);
  auto* name = reinterpret_cast<TravikString*>(key);
  // Comparison only serves to avoid a needless save, so it stops after the first difference.
  // Merging {a:1, b:3, c:4} over {a:1, b:2} skips a, assigns b, then assigns c without comparing.
  // With save false nothing is compared.
  if (!state->changed && state->save) {
    bool found = false;
    TravikObject* stored = Get(Document(state->store), name, &found);
    // Looked up once and kept. The parameter count of 1 selects the instance Equals, as the static
    // overload takes two.
    static const MethodInfo* equals = travik::vm::Class::GetMethodFromName(
        travik::vm::Class::FromName(travik::vm::Image::GetCorlib(), "System", "Object"), "Equals", 1);
    // Null is handled apart because there is no object to call Equals on. Unlike the text
    // comparison in Set, Equals respects the type: a boxed Int32 5 and a boxed Int64 5 differ, so
    // the member is assigned again.
    const bool same = found && (value == nullptr ? stored == nullptr : CallInterface<bool>(value, equals, stored));
    if (same) return true;
  }
  SetMember(Document(state->store), name, value);
  state->changed = true;
  return true;
}

}  // namespace analytics_store

// Lays the given members over the document; members absent from values stay as they are. A null
// dictionary raises the managed NullReferenceException before anything is changed.
void OrvexEngine_Analytics_JsonObjectStore_Merge(Store* self, TravikObject* values, bool save, const MethodInfo*) {
  if (values == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  analytics_store::MergeState state{self, save, false};
  WalkDictionary(values, &analytics_store::MergeEntry, &state);
  // One save covers the whole merge, however many members changed, and none happens when all were
  // equal.
  if (save && state.changed) OrvexEngine_Analytics_JsonObjectStore_Save(self, nullptr);
}

// Serialises the whole document, not just the changed members, and passes it to the bridge under
// m_FileName. It needs the constructor that takes a bridge, as the other two leave these fields
// unset.
void OrvexEngine_Analytics_JsonObjectStore_Save(Store* self, const MethodInfo*) {
  TravikString* text = OrvexEngine_Json_JsonCodec_Serialize(nullptr, Document(self), nullptr);
  CallInterface<bool>(self->m_Bridge, Bridge().saveFile, self->m_FileName, text);
}

// Replaces the document with the file's content. The result is that of Parse, so false covers an
// absent text as well as an unreadable one.
bool OrvexEngine_Analytics_JsonObjectStore_Restore(Store* self, const MethodInfo*) {
  TravikString* text = CallInterface<TravikString*>(self->m_Bridge, Bridge().restoreFile, self->m_FileName);
  return OrvexEngine_Analytics_JsonObjectStore_Parse(self, text, nullptr);
}

// True means m_Document now holds the parsed object. False has two outcomes: null text or a parsed
// null installs an empty object, while malformed text or another root type, such as [1,2], leaves
// the previous document in place. The constructors cover both by installing an empty object on
// false.
bool OrvexEngine_Analytics_JsonObjectStore_Parse(Store* self, TravikString* json, const MethodInfo*) {
  if (json == nullptr) {
    self->m_Document = NewObject();
    return false;
  }
  TravikObject* value = nullptr;
  if (!OrvexEngine_Json_JsonCodec_TryParse(nullptr, json, &value, nullptr)) return false;
  if (value == nullptr) {
    self->m_Document = NewObject();
    return false;
  }
  if (value->klass != Known().jsonObject) return false;
  self->m_Document = value;
  return true;
}

// The configuration: defaults first, then the cached or downloaded document's members over them.

namespace analytics_config {

// The length is repeated in the AnalyticsConfig constructor, in both the array allocation and the
// copy loop; the three have to change together.
constexpr int32_t kDefaultDispatcherTable[6] = {60, 120, 300, 600, 1800, 3600};

// Passing the field's present value as current makes a missing or unreadable key leave that
// setting unchanged.
int32_t Int(Store* object, const char16_t* key, int32_t current) {
  return OrvexEngine_Analytics_JsonObjectStore_GetInt(object, Text(key), current, nullptr);
}

Store* Object(Store* parent, const char16_t* key) { return OrvexEngine_Analytics_JsonObjectStore_GetObject(parent, Text(key), nullptr); }

}  // namespace analytics_config

// Fills in a full set of defaults so that the configuration is usable before any document arrives,
// and so that Apply has values to fall back on. For the event URL a document's value wins over the
// argument, which wins over the built-in one; Apply does not read a config URL.
void OrvexEngine_Analytics_AnalyticsConfig_ctor(Config* self, TravikObject* platformInfo, TravikString* configUrl, TravikString* eventUrl,
                                               const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsConfig_ctor_ResolveUsages();
  self->m_Enabled = true;
  self->m_Platforms = nullptr;
  self->m_EventUrl = OrvexEngine_Analytics_AnalyticsConfig_ctor_use_defaultEventUrl;
  self->m_ConfigUrl = OrvexEngine_Analytics_AnalyticsConfig_ctor_use_defaultConfigUrl;
  // The numbered fields get their meaning from the keys in Apply: dispatcher parameters 1 to 4 are
  // eventsPerRequest, archiveMaxAge, continuousRequests and continuousPause, and handler
  // parameters 1 and 2 are eventsPerBlock and flushSeconds.
  self->m_DispatcherParameter1 = 30;
  self->m_HandlerParameter1 = 300;
  self->m_HandlerParameter2 = 300;
  self->m_DispatcherParameter2 = 2592000;
  self->m_DispatcherParameter3 = 20;
  self->m_DispatcherParameter4 = 60;
  // Held in milliseconds, whereas the document gives seconds: 1800000 here equals a document
  // timeout of 1800.
  self->m_SessionTimeout = 1800000;
  self->m_DispatcherTable = travik_array_new(OrvexEngine_Analytics_AnalyticsConfig_ctor_use_intClass, 6);
  for (int i = 0; i < 6; ++i)
    static_cast<int32_t*>(TravikArrayElements(self->m_DispatcherTable))[i] = analytics_config::kDefaultDispatcherTable[i];
  self->m_AppIdLimit = 100;
  self->m_UserIdLimit = 100;
  self->m_CurrencyLimit = 20;
  self->m_ProductIdLimit = 100;
  self->m_EventNameLimit = 100;
  self->m_EventsPerHour = 100;
  self->m_ParameterCountLimit = 10;
  self->m_ParameterLengthLimit = 500;
  self->m_PlatformInfo = platformInfo;
  // Checked after the defaults are assigned, so a null or empty argument keeps the built-in
  // address.
  if (!IsNullOrEmpty(configUrl)) self->m_ConfigUrl = configUrl;
  if (!IsNullOrEmpty(eventUrl)) self->m_EventUrl = eventUrl;
}

// The settings sit under a top-level "config" member. True means only that there was text to look
// at: malformed JSON or a missing "config" also returns true, with the settings unchanged.
bool OrvexEngine_Analytics_AnalyticsConfig_ParseJson(Config* self, TravikString* json, const MethodInfo*) {
  OrvexEngine_Analytics_AnalyticsConfig_ParseJson_ResolveUsages();
  if (IsNullOrEmpty(json)) return false;
  auto* document = reinterpret_cast<Store*>(travik_object_new(OrvexEngine_Analytics_AnalyticsConfig_ParseJson_use_storeClass));
  OrvexEngine_Analytics_JsonObjectStore_ctor_Json(document, json, nullptr);
  Store* config = analytics_config::Object(document, u"config");
  if (config != nullptr) OrvexEngine_Analytics_AnalyticsConfig_Apply(self, config, nullptr);
  return true;
}

// Overlays one document on the current settings, so several can be applied in turn and each
// changes only what it carries. The platform list is the exception: its fallback is null, so a
// document without one clears the earlier list.
void OrvexEngine_Analytics_AnalyticsConfig_Apply(Config* self, Store* o, const MethodInfo*) {
  using analytics_config::Int;
  using analytics_config::Object;
  // Also needed for the platform interface reference used below, which belongs to ResolveKnown.
  EnsureKnown();
  self->m_Enabled = OrvexEngine_Analytics_JsonObjectStore_GetBool(o, Text(u"enabled"), self->m_Enabled, nullptr);
  self->m_EventUrl = OrvexEngine_Analytics_JsonObjectStore_GetString(o, Text(u"eventUrl"), self->m_EventUrl, nullptr);
  self->m_Platforms = OrvexEngine_Analytics_JsonObjectStore_GetList(o, Text(u"platforms"), nullptr, nullptr);
  auto* platforms = reinterpret_cast<orvex_engine::ObjectList*>(self->m_Platforms);
  // The list can only switch analytics off, not on: it is consulted when the document leaves them
  // enabled. A missing or empty list means no restriction. With ["A", "B"], a platform named "C"
  // ends up disabled. The remaining settings are read either way.
  if (platforms != nullptr && self->m_Enabled && orvex_engine::Count(platforms) > 0) {
    static const MethodInfo* platformName =
        InterfaceMethod(OrvexEngine_Analytics_AnalyticsRuntime_ResolveKnown_use_platformInterface, "GetPlatformName", 0);
    TravikString* name = CallInterface<TravikString*>(self->m_PlatformInfo, platformName);
    bool listed = false;
    for (int32_t i = 0; i < orvex_engine::Count(platforms) && !listed; ++i)
      listed = SameText(reinterpret_cast<TravikString*>(orvex_engine::At(platforms, i)), name);
    self->m_Enabled = listed;
  }
  if (Store* limits = Object(o, u"limits")) {
    self->m_AppIdLimit = Int(limits, u"appId", self->m_AppIdLimit);
    self->m_UserIdLimit = Int(limits, u"userId", self->m_UserIdLimit);
    self->m_CurrencyLimit = Int(limits, u"currency", self->m_CurrencyLimit);
    self->m_ProductIdLimit = Int(limits, u"productId", self->m_ProductIdLimit);
    self->m_EventNameLimit = Int(limits, u"eventName", self->m_EventNameLimit);
  }
  if (Store* session = Object(o, u"session")) {
    // Zero stands for absent, so a document that gives 0 also keeps the current timeout.
    const int32_t seconds = Int(session, u"timeout", 0);
    // A timeout whose milliseconds do not fit 32 bits is unreadable, not a wrapped (perhaps negative) one.
    const int64_t milliseconds = int64_t{seconds} * 1000;
    // For example, 2147483 seconds becomes 2147483000 and is stored, while 2147484 gives
    // 2147484000, above 2147483647, and the previous timeout stays.
    if (seconds != 0 && milliseconds <= std::numeric_limits<int32_t>::max() && milliseconds >= std::numeric_limits<int32_t>::min())
      self->m_SessionTimeout = static_cast<int32_t>(milliseconds);
    // The table is replaced as a whole, never merged by position, and its length may differ from
    // the default six. Consumers have to take the length from the array.
    self->m_DispatcherTable = OrvexEngine_Analytics_JsonObjectStore_GetIntArray(session, Text(u"retryIntervals"), self->m_DispatcherTable, nullptr);
    if (Store* dispatcher = Object(session, u"dispatcher")) {
      // The fields are assigned by key, not by number: flushSeconds goes to handler parameter 2
      // and eventsPerBlock to handler parameter 1.
      self->m_HandlerParameter2 = Int(dispatcher, u"flushSeconds", self->m_HandlerParameter2);
      self->m_DispatcherParameter1 = Int(dispatcher, u"eventsPerRequest", self->m_DispatcherParameter1);
      self->m_DispatcherParameter2 = Int(dispatcher, u"archiveMaxAge", self->m_DispatcherParameter2);
      self->m_DispatcherParameter3 = Int(dispatcher, u"continuousRequests", self->m_DispatcherParameter3);
      self->m_DispatcherParameter4 = Int(dispatcher, u"continuousPause", self->m_DispatcherParameter4);
      self->m_HandlerParameter1 = Int(dispatcher, u"eventsPerBlock", self->m_HandlerParameter1);
    }
  }
  if (Store* events = Object(o, u"events")) {
    if (Store* custom = Object(events, u"custom")) {
      self->m_EventsPerHour = Int(custom, u"perHour", self->m_EventsPerHour);
      self->m_ParameterCountLimit = Int(custom, u"maxParameters", self->m_ParameterCountLimit);
      self->m_ParameterLengthLimit = Int(custom, u"maxLength", self->m_ParameterLengthLimit);
    }
  }
}

// Generates one plain accessor per setting; the property word becomes the end of the function
// name, as in get_sessionTimeout. Reference types are returned uncopied, so writing into the array
// from get_dispatcherTable changes the configuration itself. A later Apply may install another
// array, leaving an earlier result outdated.
#define ORVEX_CONFIG_GETTER(type, property, field) \
  type OrvexEngine_Analytics_AnalyticsConfig_get_##property(Config* self, const MethodInfo*) { return self->field; }
ORVEX_CONFIG_GETTER(bool, enabled, m_Enabled)
ORVEX_CONFIG_GETTER(TravikString*, eventUrl, m_EventUrl)
ORVEX_CONFIG_GETTER(TravikString*, configUrl, m_ConfigUrl)
ORVEX_CONFIG_GETTER(int32_t, dispatcherParameter1, m_DispatcherParameter1)
ORVEX_CONFIG_GETTER(int32_t, handlerParameter1, m_HandlerParameter1)
ORVEX_CONFIG_GETTER(int32_t, handlerParameter2, m_HandlerParameter2)
ORVEX_CONFIG_GETTER(int32_t, dispatcherParameter2, m_DispatcherParameter2)
ORVEX_CONFIG_GETTER(int32_t, dispatcherParameter3, m_DispatcherParameter3)
ORVEX_CONFIG_GETTER(int32_t, dispatcherParameter4, m_DispatcherParameter4)
ORVEX_CONFIG_GETTER(int32_t, sessionTimeout, m_SessionTimeout)
ORVEX_CONFIG_GETTER(TravikArray*, dispatcherTable, m_DispatcherTable)
ORVEX_CONFIG_GETTER(int32_t, appIdLimit, m_AppIdLimit)
ORVEX_CONFIG_GETTER(int32_t, userIdLimit, m_UserIdLimit)
ORVEX_CONFIG_GETTER(int32_t, currencyLimit, m_CurrencyLimit)
ORVEX_CONFIG_GETTER(int32_t, productIdLimit, m_ProductIdLimit)
ORVEX_CONFIG_GETTER(int32_t, eventNameLimit, m_EventNameLimit)
ORVEX_CONFIG_GETTER(int32_t, eventsPerHour, m_EventsPerHour)
ORVEX_CONFIG_GETTER(int32_t, parameterCountLimit, m_ParameterCountLimit)
ORVEX_CONFIG_GETTER(int32_t, parameterLengthLimit, m_ParameterLengthLimit)
#undef ORVEX_CONFIG_GETTER
