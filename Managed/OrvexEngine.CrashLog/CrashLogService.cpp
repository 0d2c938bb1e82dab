// The crash and log report service: exceptions from the engine's log kept as reports (repeats merged into
// one with a count), one report posted per reachable tick once the settings name the report address, the
// settings downloaded as JSON, and the routines that run all of it on the host's behaviour.
#include <atomic>
#include <cstring>
#include <vector>

#include "CrashLogSupport.h"
#include "mscorlib/System/NumberParsing.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Runtime.h"

namespace orvex_crash_log {

namespace {
// While this is null, LevelTime reads the engine's own clock; a stored function replaces it, so a
// timeout can be tested without waiting for real time to pass.
std::atomic<LevelClock> gLevelClock{nullptr};
// The probe is held by bare pointer and not copied, so it must outlive its use by StartPing and
// PingDone. Storing null switches both back to the engine's ping.
std::atomic<const PingProbe*> gProbe{nullptr};

// OrvexEngine.Ping, when the engine assembly declares it.
struct EnginePing {
  // A null klass is the one sign that pinging is unavailable. FindEnginePing leaves it set only
  // when both methods below were found, so callers test klass and then use the methods without
  // checking them.
  TravikClass* klass = nullptr;
  const MethodInfo* ctor = nullptr;
  const MethodInfo* isDone = nullptr;
};
// The lookup runs once, on the first call, and its outcome is kept for the life of the process. A
// failed lookup is kept too, so an engine assembly that turns up later is not noticed.
const EnginePing& FindEnginePing() {
  static const EnginePing ping = [] {
    EnginePing found;
    const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine");
    if (assembly == nullptr) return found;
    found.klass = travik_class_from_name(travik_assembly_get_image(assembly), "OrvexEngine", "Ping");
    if (found.klass == nullptr) return found;
    travik::vm::Class::Init(found.klass);
    found.ctor = travik::vm::Class::GetMethodFromName(found.klass, ".ctor", 1);
    found.isDone = travik::vm::Class::GetMethodFromName(found.klass, "get_isDone", 0);
    // A Ping class that lacks either method counts as no class at all; otherwise StartPing or
    // PingDone would call through a null method.
    if (found.ctor == nullptr || found.isDone == nullptr) found.klass = nullptr;
    return found;
  }();
  return ping;
}
}  // namespace

void SetLevelClockForTests(LevelClock clock) { gLevelClock.store(clock); }
float LevelTime() {
  // The pointer is loaded once into a local, so the null test and the call see the same clock even
  // if another thread swaps it in between.
  if (LevelClock clock = gLevelClock.load()) return clock();
  return OrvexEngine_Time_get_timeSinceLevelLoad(nullptr, nullptr);
}

void SetPingProbeForTests(const PingProbe* probe) { gProbe.store(probe); }

// Gives null when the engine has no usable Ping class. PingDone then keeps answering false, so
// PingRoutine runs into its timeout and reports the network as unreachable instead of failing.
TravikObject* StartPing(TravikString* address) {
  if (const PingProbe* probe = gProbe.load()) return probe->start(address);
  const EnginePing& ping = FindEnginePing();
  if (ping.klass == nullptr) return nullptr;
  TravikObject* object = travik_object_new(ping.klass);
  travik::CallMethodBody<void>(ping.ctor, object, address);
  return object;
}

// The probe is asked first, as in StartPing, so a ping is judged by the side that started it as
// long as the probe is not changed between the two calls.
bool PingDone(TravikObject* ping) {
  if (const PingProbe* probe = gProbe.load()) return probe->isDone(ping);
  const EnginePing& engine = FindEnginePing();
  return ping != nullptr && engine.klass != nullptr && travik::CallMethodBody<bool>(engine.isDone, ping);
}

// Fills every "{0}" in the format and knows no other placeholder or brace escape: "a{0}b{0}" with
// "x" becomes "axb{0}" and then "axbx", while "{{0}}" becomes "{x}". Text without a placeholder
// comes back with the same content.
TravikString* FormatFirst(TravikString* format, TravikString* argument) {
  std::u16string text = Units(format);
  const std::u16string value = Units(argument);
  // The search resumes behind the inserted value. Starting again at the same place would loop
  // forever when the value itself contains "{0}".
  for (size_t at = text.find(u"{0}"); at != std::u16string::npos; at = text.find(u"{0}", at + value.size())) text.replace(at, 3, value);
  return FromUnits(text);
}

}  // namespace orvex_crash_log

using namespace orvex_crash_log;
using Report = OrvexEngine_CrashLog_CrashLogReport_o;
using Service = OrvexEngine_CrashLog_CrashLogService_o;
using Settings = OrvexEngine_CrashLog_CrashLogSettings_o;
using Sender = OrvexEngine_CrashLog_CrashLogSender_o;
using Runner = OrvexEngine_CrashLog_CoroutineRunner_o;
using Running = OrvexEngine_CrashLog_RunningCoroutine_o;
using Request = OrvexEngine_CrashLog_CrashLogRequest_o;
using List = System_Collections_ArrayList_o;
using TextMap = System_Collections_Generic_Dictionary_2_System_String_System_String_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

namespace crash_log_service {

TravikObject* AsObject(void* object) { return static_cast<TravikObject*>(object); }
// A null text hashes as 0, so a report without a message or a stack trace can still be hashed.
int32_t Hash(TravikString* text) { return text != nullptr ? System_String_GetHashCode(text, nullptr) : 0; }
// Compares by content, not by reference. The second test keeps a null apart from an empty string.
bool Same(TravikString* a, TravikString* b) { return Units(a) == Units(b) && (a == nullptr) == (b == nullptr); }
int32_t Count(List* list) { return System_Collections_ArrayList_get_Count(list, nullptr); }
TravikObject* At(List* list, int32_t i) { return System_Collections_ArrayList_get_Item(list, i, nullptr); }
void Warn(TravikString* text) { OrvexEngine_Debug_LogWarning(nullptr, AsObject(text), nullptr); }
void Error(TravikString* text) { OrvexEngine_Debug_LogError(nullptr, AsObject(text), nullptr); }

// The map is used through the Object, Object form of Dictionary, which serves string keys and
// values because both are references. set_Item overwrites a key that is already there, where Add
// would raise an exception, and a null value is stored as it is.
void MapSet(TravikObject* map, const char16_t* key, TravikString* value) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(reinterpret_cast<SharedMap*>(map), AsObject(Text(key)), AsObject(value),
                                                                               nullptr);
}

TravikString* LongText(int64_t value) { return System_Int64_ToString(&value, nullptr); }

}  // namespace crash_log_service

using namespace crash_log_service;

// Reports.

void OrvexEngine_CrashLog_CrashLogReport_ctor(Report* self, TravikString* message, TravikString* stackTrace, TravikString* logType, const MethodInfo*) {
  // The three texts are kept by reference. Message and stack trace must not change while the
  // report is known to the service, because its key in m_KnownReports is computed from them again
  // at removal.
  self->m_Message = message;
  self->m_StackTrace = stackTrace;
  self->m_LogType = logType;
  // The report stands for its own first occurrence, so a repeat takes the count from 1 to 2.
  self->m_Count = 1;
}
TravikString* OrvexEngine_CrashLog_CrashLogReport_get_message(Report* self, const MethodInfo*) { return self->m_Message; }
TravikString* OrvexEngine_CrashLog_CrashLogReport_get_stackTrace(Report* self, const MethodInfo*) { return self->m_StackTrace; }
TravikString* OrvexEngine_CrashLog_CrashLogReport_get_logType(Report* self, const MethodInfo*) { return self->m_LogType; }
int32_t OrvexEngine_CrashLog_CrashLogReport_get_count(Report* self, const MethodInfo*) { return self->m_Count; }
void OrvexEngine_CrashLog_CrashLogReport_set_count(Report* self, int32_t value, const MethodInfo*) { self->m_Count = value; }

// Two reports are equal when message and stack trace match; log type and count take no part.
// GetHashCode is built from the same two fields, so equal reports have equal hashes. A null
// argument raises a null reference exception instead of returning false.
bool OrvexEngine_CrashLog_CrashLogReport_Equals(Report* self, TravikObject* other, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogReport_Equals_ResolveUsages();
  // Null passes this test, as it does in a managed cast, and is caught by the separate null check
  // below.
  if (other != nullptr && travik::vm::Object::IsInst(other, OrvexEngine_CrashLog_CrashLogReport_Equals_use_reportClass) == nullptr)
    travik::vm::Exception::RaiseInvalidCastException("The other object is no crash report.");
  auto* that = reinterpret_cast<Report*>(other);
  if (that == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return Same(self->m_Message, that->m_Message) && Same(self->m_StackTrace, that->m_StackTrace);
}

// The sum is done on unsigned values because it overflows regularly: unsigned arithmetic wraps,
// while signed overflow is undefined in C++. With stack hash 1 and message hash 2 it gives (1 + 1)
// * (42 * 2 + 42) = 252; with both texts null it gives 1 * 42 = 42.
int32_t OrvexEngine_CrashLog_CrashLogReport_GetHashCode(Report* self, const MethodInfo*) {
  const uint32_t stack = static_cast<uint32_t>(Hash(self->m_StackTrace));
  const uint32_t message = static_cast<uint32_t>(Hash(self->m_Message));
  return static_cast<int32_t>((stack + 1u) * (42u * message + 42u));
}

// Device data, captured once.

OrvexEngine_CrashLog_CrashLogDeviceInfo_o* OrvexEngine_CrashLog_CrashLogDeviceInfo_Create(TravikObject*, const MethodInfo*) {
  // Called once, from InitWith. The result is stored in the service and its texts go into the body
  // of each report, so the system is not queried again per report.
  OrvexEngine_CrashLog_CrashLogDeviceInfo_Create_ResolveUsages();
  auto* info = reinterpret_cast<OrvexEngine_CrashLog_CrashLogDeviceInfo_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogDeviceInfo_Create_use_infoClass));
  // The device type's enumeration value name: 1 is the hand-held device.
  const int32_t type = OrvexEngine_SystemInfo_get_deviceType(nullptr, nullptr);
  info->m_DeviceType = type == 1 ? Text(u"Handheld") : type == 2 ? Text(u"Console") : type == 3 ? Text(u"Desktop") : Text(u"Unknown");
  info->m_OperatingSystem = OrvexEngine_SystemInfo_get_operatingSystem(nullptr, nullptr);
  info->m_DeviceModel = OrvexEngine_SystemInfo_get_deviceModel(nullptr, nullptr);
  // The number needs a local variable because the Int32 ToString takes the address of the value it
  // formats.
  int32_t id = OrvexEngine_SystemInfo_get_graphicsDeviceID(nullptr, nullptr);
  info->m_GraphicsDeviceId = System_Int32_ToString(&id, nullptr);
  return info;
}
TravikString* OrvexEngine_CrashLog_CrashLogDeviceInfo_get_deviceType(OrvexEngine_CrashLog_CrashLogDeviceInfo_o* self, const MethodInfo*) {
  return self->m_DeviceType;
}
TravikString* OrvexEngine_CrashLog_CrashLogDeviceInfo_get_operatingSystem(OrvexEngine_CrashLog_CrashLogDeviceInfo_o* self, const MethodInfo*) {
  return self->m_OperatingSystem;
}
TravikString* OrvexEngine_CrashLog_CrashLogDeviceInfo_get_deviceModel(OrvexEngine_CrashLog_CrashLogDeviceInfo_o* self, const MethodInfo*) {
  return self->m_DeviceModel;
}
TravikString* OrvexEngine_CrashLog_CrashLogDeviceInfo_get_graphicsDeviceId(OrvexEngine_CrashLog_CrashLogDeviceInfo_o* self, const MethodInfo*) {
  return self->m_GraphicsDeviceId;
}

// The queue.

void OrvexEngine_CrashLog_BoundedQueue_ctor(OrvexEngine_CrashLog_BoundedQueue_o* self, int32_t capacity, int32_t fullMode, const MethodInfo*) {
  // A first-in, first-out queue over an ArrayList: items are added at the end and taken from index
  // 0.
  OrvexEngine_CrashLog_BoundedQueue_ctor_ResolveUsages();
  auto* items = reinterpret_cast<List*>(travik_object_new(OrvexEngine_CrashLog_BoundedQueue_ctor_use_listClass));
  System_Collections_ArrayList_ctor(items, nullptr);
  self->m_Items = items;
  self->m_Capacity = capacity;
  self->m_FullMode = fullMode;
}
void OrvexEngine_CrashLog_BoundedQueue_Enqueue(OrvexEngine_CrashLog_BoundedQueue_o* self, TravikObject* item, const MethodInfo*) {
  // A capacity of 0 means no limit, and the full mode is then not looked at. With capacity 2 and
  // two items held, a third is dropped silently in mode 0 and raises an exception in the other
  // modes. The caller gets no sign of a drop.
  if (self->m_Capacity != 0 && Count(self->m_Items) >= self->m_Capacity) {
    if (self->m_FullMode == 0) return;
    travik::vm::Exception::RaiseInvalidOperationException("The queue is full.");
  }
  System_Collections_ArrayList_Add(self->m_Items, item, nullptr);
}
TravikObject* OrvexEngine_CrashLog_BoundedQueue_Dequeue(OrvexEngine_CrashLog_BoundedQueue_o* self, const MethodInfo*) {
  // Taking from an empty queue is an error, not a null result, so callers check the count first,
  // as ProcessQueue does.
  if (Count(self->m_Items) == 0) travik::vm::Exception::RaiseInvalidOperationException("Queue empty.");
  // The item has to be read before RemoveAt, which moves the remaining items down by one. That
  // shift makes the cost of a removal grow with the length of the queue.
  TravikObject* first = At(self->m_Items, 0);
  System_Collections_ArrayList_RemoveAt(self->m_Items, 0, nullptr);
  return first;
}
int32_t OrvexEngine_CrashLog_BoundedQueue_get_Count(OrvexEngine_CrashLog_BoundedQueue_o* self, const MethodInfo*) { return Count(self->m_Items); }

// Coroutines.

void OrvexEngine_CrashLog_RunningCoroutine_ctor(Running* self, Runner* runner, TravikObject* routine, const MethodInfo*) {
  // The constructor only links runner and routine. In state 0 the wrapper is not in the runner's
  // list yet, and MoveNext returns false until Start has been called.
  self->m_Runner = runner;
  self->m_Routine = routine;
  self->m_State = 0;
}
// From state 0 the wrapper is added to the runner's list and becomes active. From state 2 it
// becomes active again without a second entry, since it was listed on its first start. In state 1
// the call does nothing, so starting twice does no harm.
void OrvexEngine_CrashLog_RunningCoroutine_Start(Running* self, const MethodInfo*) {
  if (self->m_State == 0) {
    self->m_State = 1;
    System_Collections_ArrayList_Add(self->m_Runner->m_Started, AsObject(self), nullptr);
  } else if (self->m_State == 2) {
    self->m_State = 1;
  }
}
// Passes the step on to the wrapped routine in state 1. State 2 answers true without advancing,
// which keeps the caller stepping while the routine stands still; other states answer false, which
// ends it.
bool OrvexEngine_CrashLog_RunningCoroutine_MoveNext(Running* self, const MethodInfo*) {
  switch (self->m_State) {
    case 1: {
      // The interface method is looked up on the first use and then kept. CallVirtual picks the
      // implementation from the routine's own class, so one lookup serves the different kinds of
      // routine.
      static const MethodInfo* moveNext = travik::vm::Class::GetMethodFromName(
          travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System.Collections", "IEnumerator"), "MoveNext", 0);
      return classlib::CallVirtual<bool>(self->m_Routine, moveNext);
    }
    case 2: return true;
    default: return false;
  }
}
// Reads the routine's current item whatever the wrapper's state, so in state 2 it still gives the
// item of the last step.
TravikObject* OrvexEngine_CrashLog_RunningCoroutine_get_Current(Running* self, const MethodInfo*) {
  static const MethodInfo* current = travik::vm::Class::GetMethodFromName(
      travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System.Collections", "IEnumerator"), "get_Current", 0);
  return classlib::CallVirtual<TravikObject*>(self->m_Routine, current);
}
// Restarting is not supported here, nor by the four routines below: a routine runs through once,
// and a repeat needs a new object.
void OrvexEngine_CrashLog_RunningCoroutine_Reset(Running*, const MethodInfo*) { travik::vm::Exception::RaiseNotSupportedException(""); }
int32_t OrvexEngine_CrashLog_RunningCoroutine_get_state(Running* self, const MethodInfo*) { return self->m_State; }
TravikObject* OrvexEngine_CrashLog_RunningCoroutine_get_routine(Running* self, const MethodInfo*) { return self->m_Routine; }

void OrvexEngine_CrashLog_CoroutineRunner_ctor(Runner* self, const MethodInfo*) {
  OrvexEngine_CrashLog_CoroutineRunner_ctor_ResolveUsages();
  // The list must exist before Run is called, because Start adds to it through the wrapper's
  // runner.
  auto* started = reinterpret_cast<List*>(travik_object_new(OrvexEngine_CrashLog_CoroutineRunner_ctor_use_listClass));
  System_Collections_ArrayList_ctor(started, nullptr);
  self->m_Started = started;
}
// Wraps the routine and lists the wrapper, but does not step it. On a plain runner nothing
// advances until the listed wrappers are stepped from outside; the host adds the engine's stepping
// in its own Run.
Running* OrvexEngine_CrashLog_CoroutineRunner_Run(Runner* self, TravikObject* routine, const MethodInfo*) {
  OrvexEngine_CrashLog_CoroutineRunner_Run_ResolveUsages();
  auto* running = reinterpret_cast<Running*>(travik_object_new(OrvexEngine_CrashLog_CoroutineRunner_Run_use_runningClass));
  OrvexEngine_CrashLog_RunningCoroutine_ctor(running, self, routine, nullptr);
  OrvexEngine_CrashLog_RunningCoroutine_Start(running, nullptr);
  return running;
}
List* OrvexEngine_CrashLog_CoroutineRunner_get_started(Runner* self, const MethodInfo*) { return self->m_Started; }

void OrvexEngine_CrashLog_CrashLogHost_ctor(OrvexEngine_CrashLog_CrashLogHost_o* self, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogHost_ctor_ResolveUsages();
  // The runner part is set up first: a host is used as a Runner through casts, so it needs the
  // started list like a plain runner.
  OrvexEngine_CrashLog_CoroutineRunner_ctor(reinterpret_cast<Runner*>(self), nullptr);
  auto* owner = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogHost_ctor_use_gameObjectClass));
  OrvexEngine_GameObject_ctor(owner, OrvexEngine_CrashLog_CrashLogHost_ctor_use_objectName, nullptr);
  OrvexEngine_Object_set_hideFlags(reinterpret_cast<OrvexEngine_Object_o*>(owner), 15, nullptr);
  // AddComponent takes a System.Type object, so the behaviour class is first turned into its
  // reflection type.
  auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(OrvexEngine_CrashLog_CrashLogHost_ctor_use_behaviourClass)));
  self->m_Component = reinterpret_cast<OrvexEngine_CrashLog_CrashLogHostBehaviour_o*>(OrvexEngine_GameObject_AddComponent(owner, type, nullptr));
  // Keeps the object over level loads. Without this, loading a level would destroy the behaviour
  // and stop the coroutines started on it, the ticker among them.
  OrvexEngine_Object_DontDestroyOnLoad(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(owner), nullptr);
  self->m_GameObject = owner;
  auto* spare = reinterpret_cast<List*>(travik_object_new(OrvexEngine_CrashLog_CrashLogHost_ctor_use_listClass));
  System_Collections_ArrayList_ctor(spare, nullptr);
  self->m_Spare = spare;
}
// Records the routine like a plain runner and then starts it on the behaviour. The engine receives
// the bare routine, not the wrapper, so the wrapper's state does not pause or end what the engine
// steps.
Running* OrvexEngine_CrashLog_CrashLogHost_Run(OrvexEngine_CrashLog_CrashLogHost_o* self, TravikObject* routine, const MethodInfo*) {
  Running* running = OrvexEngine_CrashLog_CoroutineRunner_Run(reinterpret_cast<Runner*>(self), routine, nullptr);
  // The implicit conversion asks whether the engine object still exists, which a test of the
  // pointer would not show after a destroy. If the behaviour is gone, the routine is recorded but
  // not started.
  auto* component = reinterpret_cast<OrvexEngine_Object_o*>(self->m_Component);
  if (OrvexEngine_Object_op_Implicit(nullptr, component, nullptr))
    OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self->m_Component), routine, nullptr);
  return running;
}
OrvexEngine_GameObject_o* OrvexEngine_CrashLog_CrashLogHost_get_gameObject(OrvexEngine_CrashLog_CrashLogHost_o* self, const MethodInfo*) {
  return self->m_GameObject;
}

// Settings.

void OrvexEngine_CrashLog_SettingRequest_ctor(OrvexEngine_CrashLog_SettingRequest_o* self, Service* service, TravikString* key, int32_t which,
                                              const MethodInfo*) {
  // m_Which selects the receiving field: 0 is the report address, and 1 to 3 are the numbers that
  // SetNumber tells apart. m_Key is kept because a request made before the settings are loaded is
  // looked up again later by Loaded.
  self->m_Service = service;
  self->m_Key = key;
  self->m_Which = which;
}
// Delivery can lead to further lookups: SetReportUrl asks for the three numbers before it returns.
void OrvexEngine_CrashLog_SettingRequest_Deliver(OrvexEngine_CrashLog_SettingRequest_o* self, TravikString* value, const MethodInfo*) {
  if (self->m_Which == 0) OrvexEngine_CrashLog_CrashLogService_SetReportUrl(self->m_Service, value, nullptr);
  else OrvexEngine_CrashLog_CrashLogService_SetNumber(self->m_Service, self->m_Which, value, nullptr);
}

namespace crash_log_service {
OrvexEngine_CrashLog_CrashLogSettings_StaticFields* SettingsStatics(TravikClass* klass) {
  // The static constructor has to run before the fields are touched. Otherwise a read could find
  // null, and a format stored by the setter would be overwritten with the default when the
  // constructor ran later.
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<OrvexEngine_CrashLog_CrashLogSettings_StaticFields*>(klass->staticFields);
}
}  // namespace crash_log_service

void OrvexEngine_CrashLog_CrashLogSettings_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_cctor_ResolveUsages();
  // The fields are reached directly here and not through SettingsStatics, which would ask for the
  // very constructor that is running.
  auto* statics = static_cast<OrvexEngine_CrashLog_CrashLogSettings_StaticFields*>(OrvexEngine_CrashLog_CrashLogSettings_cctor_use_settingsClass->staticFields);
  statics->s_SettingsName = OrvexEngine_CrashLog_CrashLogSettings_cctor_use_settingsName;
  statics->s_SettingsUrlFormat = OrvexEngine_CrashLog_CrashLogSettings_cctor_use_urlFormat;
}
TravikString* OrvexEngine_CrashLog_CrashLogSettings_get_settingsUrlFormat(TravikObject*, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_get_settingsUrlFormat_ResolveUsages();
  return SettingsStatics(OrvexEngine_CrashLog_CrashLogSettings_get_settingsUrlFormat_use_settingsClass)->s_SettingsUrlFormat;
}
void OrvexEngine_CrashLog_CrashLogSettings_set_settingsUrlFormat(TravikObject*, TravikString* value, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_set_settingsUrlFormat_ResolveUsages();
  // The new format applies from the next download on, since Url builds the address afresh each
  // time it is called.
  SettingsStatics(OrvexEngine_CrashLog_CrashLogSettings_set_settingsUrlFormat_use_settingsClass)->s_SettingsUrlFormat = value;
}
TravikString* OrvexEngine_CrashLog_CrashLogSettings_Url(Settings*, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_Url_ResolveUsages();
  auto* statics = SettingsStatics(OrvexEngine_CrashLog_CrashLogSettings_Url_use_settingsClass);
  // The settings name takes the place of "{0}" in the format; a format without the placeholder is
  // used as it stands.
  return FormatFirst(statics->s_SettingsUrlFormat, statics->s_SettingsName);
}

void OrvexEngine_CrashLog_CrashLogSettings_ctor(Settings* self, Runner* runner, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_ctor_ResolveUsages();
  self->m_Runner = runner;
  auto* values = reinterpret_cast<SharedMap*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSettings_ctor_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(values, nullptr);
  self->m_Values = reinterpret_cast<TextMap*>(values);
  auto* pending = reinterpret_cast<List*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSettings_ctor_use_listClass));
  System_Collections_ArrayList_ctor(pending, nullptr);
  self->m_Pending = pending;
  // While this is false, GetValue queues its requests in m_Pending; after a successful Loaded it
  // answers straight from m_Values.
  self->m_Loaded = false;
}

namespace crash_log_service {
// Runs the routine on the runner: the host also starts it on its behaviour.
void RunOn(Runner* runner, TravikObject* routine) {
  // Raises the managed exception here, because the next line reads the runner's class and would
  // otherwise go through a null pointer.
  if (runner == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The choice is made by class name, since Run is not called virtually here. A class derived from
  // the host under another name would take the plain branch, and its routines would be recorded
  // without being started on the behaviour.
  if (std::string(travik_class_get_name(runner->klass)) == "CrashLogHost")
    OrvexEngine_CrashLog_CrashLogHost_Run(reinterpret_cast<OrvexEngine_CrashLog_CrashLogHost_o*>(runner), routine, nullptr);
  else
    OrvexEngine_CrashLog_CoroutineRunner_Run(runner, routine, nullptr);
}
}  // namespace crash_log_service

// Answers at once when the settings are loaded; otherwise it queues the request and starts a
// download. Each call made before loading starts a download of its own, and the first one to
// succeed answers the whole queue. Later ones then find it empty and just refresh the values.
void OrvexEngine_CrashLog_CrashLogSettings_GetValue(Settings* self, OrvexEngine_CrashLog_SettingRequest_o* request, TravikString* key,
                                                    const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_GetValue_ResolveUsages();
  auto* values = reinterpret_cast<SharedMap*>(self->m_Values);
  if (self->m_Loaded) {
    TravikObject* value = nullptr;
    // TryGetValue tells an absent key from one stored with null. A null value is delivered like
    // another value, while an absent key is logged and the request ends undelivered, so the field
    // it was meant for keeps its value.
    if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(values, AsObject(key), &value, nullptr))
      OrvexEngine_CrashLog_SettingRequest_Deliver(request, reinterpret_cast<TravikString*>(value), nullptr);
    else
      Error(System_String_Concat(nullptr, OrvexEngine_CrashLog_CrashLogSettings_GetValue_use_missing, key, nullptr));
    return;
  }
  // The request must be in the list before the routine is started, so that it is there to be
  // answered when the download calls Loaded.
  System_Collections_ArrayList_Add(self->m_Pending, AsObject(request), nullptr);
  auto* routine = reinterpret_cast<OrvexEngine_CrashLog_DownloadRoutine_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSettings_GetValue_use_downloadClass));
  OrvexEngine_CrashLog_DownloadRoutine_ctor(routine, self, nullptr);
  RunOn(self->m_Runner, AsObject(routine));
}

// Any object the reader made counts as loaded, an empty one too: the waiting requests are then answered
// (a missing key is logged) instead of each starting another download while they are served.
void OrvexEngine_CrashLog_CrashLogSettings_Loaded(Settings* self, TravikObject* document, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSettings_Loaded_ResolveUsages();
  // The class must match exactly, so a document that is an array, a bare value or null is refused
  // with a warning. m_Loaded then stays false and the requests stay queued; the next GetValue
  // starts another download.
  if (document == nullptr || document->klass != OrvexEngine_CrashLog_CrashLogSettings_Loaded_use_mapClass) {
    Warn(OrvexEngine_CrashLog_CrashLogSettings_Loaded_use_notAnObject);
    return;
  }
  auto* values = reinterpret_cast<SharedMap*>(self->m_Values);
  auto* walk = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(reinterpret_cast<SharedMap*>(document), nullptr));
  while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr)) {
    const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
    // Only strings are taken over. Another kind of value is stored as null under its key, so the
    // key counts as present and GetValue delivers null instead of logging it as missing. A
    // sendInterval of "30" in quotes is therefore used, while one that is not a string makes
    // SetNumber warn and keep the old value.
    const bool text = pair.value != nullptr && TravikTypeKind(pair.value->klass->byValueType) == kTravikTypeString;
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(values, pair.key, text ? pair.value : nullptr, nullptr);
  }
  // Must be set before the requests are served: GetValue would otherwise put each one back in the
  // queue and start a new download. SetReportUrl also relies on it, as it asks for further
  // settings in the middle of the loop below.
  self->m_Loaded = true;
  List* pending = self->m_Pending;
  const int32_t count = Count(pending);
  // The requests are copied out and the list is cleared before the first delivery, so each is
  // answered once and the walk does not depend on a list that the deliveries could change.
  std::vector<TravikObject*> waiting;
  for (int32_t i = 0; i < count; ++i) waiting.push_back(At(pending, i));
  System_Collections_ArrayList_Clear(pending, nullptr);
  for (TravikObject* item : waiting) {
    auto* request = reinterpret_cast<OrvexEngine_CrashLog_SettingRequest_o*>(item);
    OrvexEngine_CrashLog_CrashLogSettings_GetValue(self, request, request->m_Key, nullptr);
  }
}
TextMap* OrvexEngine_CrashLog_CrashLogSettings_get_values(Settings* self, const MethodInfo*) { return self->m_Values; }

// Requests and the sender.

void OrvexEngine_CrashLog_CrashLogRequest_ctor(Request* self, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogRequest_ctor_ResolveUsages();
  // The address starts as a marker text and must be set before sending. Method 0 stands for GET
  // and 1 for POST, as ToString shows, and a null body means that there is none.
  self->m_Url = OrvexEngine_CrashLog_CrashLogRequest_ctor_use_unset;
  self->m_Accept = OrvexEngine_CrashLog_CrashLogRequest_ctor_use_accept;
  self->m_Body = nullptr;
  auto* headers = reinterpret_cast<SharedMap*>(travik_object_new(OrvexEngine_CrashLog_CrashLogRequest_ctor_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(headers, nullptr);
  self->m_Headers = reinterpret_cast<TextMap*>(headers);
  self->m_Method = 0;
}
TravikString* OrvexEngine_CrashLog_CrashLogRequest_get_url(Request* self, const MethodInfo*) { return self->m_Url; }
void OrvexEngine_CrashLog_CrashLogRequest_set_url(Request* self, TravikString* value, const MethodInfo*) { self->m_Url = value; }
TravikString* OrvexEngine_CrashLog_CrashLogRequest_get_body(Request* self, const MethodInfo*) { return self->m_Body; }
void OrvexEngine_CrashLog_CrashLogRequest_set_body(Request* self, TravikString* value, const MethodInfo*) { self->m_Body = value; }
int32_t OrvexEngine_CrashLog_CrashLogRequest_get_method(Request* self, const MethodInfo*) { return self->m_Method; }
void OrvexEngine_CrashLog_CrashLogRequest_set_method(Request* self, int32_t value, const MethodInfo*) { self->m_Method = value; }
TextMap* OrvexEngine_CrashLog_CrashLogRequest_get_headers(Request* self, const MethodInfo*) { return self->m_Headers; }

// Gives a readable form of the request, not what goes over the wire: the body comes before the
// extra headers, and a missing body is written as "<no body>". Values other than 1 in m_Method are
// shown as GET.
TravikString* OrvexEngine_CrashLog_CrashLogRequest_ToString(Request* self, const MethodInfo*) {
  std::u16string text = self->m_Method == 1 ? u"POST " : u"GET ";
  text += Units(self->m_Url) + u"\nAccept: " + Units(self->m_Accept) + u"\n";
  text += self->m_Body != nullptr ? Units(self->m_Body) : std::u16string(u"<no body>");
  auto* walk = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(reinterpret_cast<SharedMap*>(self->m_Headers), nullptr));
  while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr)) {
    const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
    text += u"\nHeader " + Units(reinterpret_cast<TravikString*>(pair.key)) + u": " + Units(reinterpret_cast<TravikString*>(pair.value));
  }
  return FromUnits(text);
}

void OrvexEngine_CrashLog_CrashLogSender_ctor(Sender* self, Runner* runner, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSender_ctor_ResolveUsages();
  self->m_Runner = runner;
  auto* waiting = reinterpret_cast<List*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSender_ctor_use_listClass));
  System_Collections_ArrayList_ctor(waiting, nullptr);
  self->m_Waiting = waiting;
}

// Joins the waiting list and starts a ping. Repeats are not filtered out: if the same service asks
// twice before a result is in, the first ping to finish calls it twice, and the second finds the
// list empty.
void OrvexEngine_CrashLog_CrashLogSender_CheckReachable(Sender* self, Service* service, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSender_CheckReachable_ResolveUsages();
  // The service must be listed before the ping runs, because PingRoutine can finish in its first
  // step and call Reached at once.
  System_Collections_ArrayList_Add(self->m_Waiting, AsObject(service), nullptr);
  auto* routine = reinterpret_cast<OrvexEngine_CrashLog_PingRoutine_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSender_CheckReachable_use_pingClass));
  OrvexEngine_CrashLog_PingRoutine_ctor(routine, self, OrvexEngine_CrashLog_CrashLogSender_CheckReachable_use_address, nullptr);
  RunOn(self->m_Runner, AsObject(routine));
}

// Every service waiting on the test hears its result once; the list then starts empty again.
void OrvexEngine_CrashLog_CrashLogSender_Reached(Sender* self, bool reachable, const MethodInfo*) {
  std::vector<TravikObject*> waiting;
  // The list is emptied before the calls, so a service that asks for a new test from within
  // ProcessQueue lands on the fresh list and not on the one being served.
  for (int32_t i = 0; i < Count(self->m_Waiting); ++i) waiting.push_back(At(self->m_Waiting, i));
  System_Collections_ArrayList_Clear(self->m_Waiting, nullptr);
  for (TravikObject* service : waiting) OrvexEngine_CrashLog_CrashLogService_ProcessQueue(reinterpret_cast<Service*>(service), reachable, nullptr);
}

namespace crash_log_service {
// Converts UTF-16 units to UTF-8 bytes, one to four per character: U+00E9 lies below 0x800 and
// becomes C3 A9, and U+20AC takes three bytes, E2 82 AC.
std::string Utf8(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t code = units[i];
    // A high and a low surrogate together form one character, and the increment inside the sum
    // consumes the second unit: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
    // as F0 9F 98 80. A surrogate without its partner becomes U+FFFD, written as EF BF BD, so the
    // output stays valid UTF-8.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (code >= 0xD800 && code <= 0xDFFF)
      code = 0xFFFD;
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 63));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 63));
      out += char(0x80 | (code & 63));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 63));
      out += char(0x80 | ((code >> 6) & 63));
      out += char(0x80 | (code & 63));
    }
  }
  return out;
}
}  // namespace crash_log_service

// Turns a request into the plain arrays that RequestRoutine hands to the engine, and starts that
// routine. It returns before the transfer is finished and gives the caller no result.
void OrvexEngine_CrashLog_CrashLogSender_Send(Sender* self, Request* request, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogSender_Send_ResolveUsages();
  // Accept goes in first, so the duplicate check below also refuses a header of that name in the
  // request's own map.
  std::vector<std::pair<std::u16string, TravikString*>> headers{{u"Accept", request->m_Accept}};
  auto* walk = reinterpret_cast<System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(reinterpret_cast<SharedMap*>(request->m_Headers), nullptr));
  while (System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(walk, nullptr)) {
    const auto pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(walk, nullptr);
    const std::u16string name = Units(reinterpret_cast<TravikString*>(pair.key));
    // Mirrors what adding an existing key to a managed dictionary does. The comparison is exact,
    // so "accept" and "Accept" count as two names.
    for (const auto& header : headers)
      if (header.first == name) travik::vm::Exception::RaiseArgumentException("key", "An item with the same key has already been added.");
    headers.push_back({name, reinterpret_cast<TravikString*>(pair.value)});
  }
  if (request->m_Body != nullptr) headers.push_back({u"Content-Type", Text(u"application/json")});
  // The headers are passed as one flat array with the name at 2 * i and its value at 2 * i + 1. A
  // report has no extra headers, so two pairs make four entries: Accept, its value, Content-Type,
  // application/json.
  TravikArray* pairs = travik_array_new(OrvexEngine_CrashLog_CrashLogSender_Send_use_stringClass, uint32_t(headers.size() * 2));
  for (size_t i = 0; i < headers.size(); ++i) {
    static_cast<TravikObject**>(TravikArrayElements(pairs))[2 * i] = AsObject(FromUnits(headers[i].first));
    static_cast<TravikObject**>(TravikArrayElements(pairs))[2 * i + 1] = AsObject(headers[i].second);
  }
  TravikArray* body = nullptr;
  // Bytes are made for a POST with a body; in other cases the array stays null. An empty but
  // non-null body gives an array of length 0, which is not the same as null.
  if (request->m_Method == 1 && request->m_Body != nullptr) {
    const std::string bytes = Utf8(Units(request->m_Body));
    body = travik_array_new(OrvexEngine_CrashLog_CrashLogSender_Send_use_byteClass, uint32_t(bytes.size()));
    memcpy(TravikArrayElements(body), bytes.data(), bytes.size());
  }
  auto* routine = reinterpret_cast<OrvexEngine_CrashLog_RequestRoutine_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogSender_Send_use_routineClass));
  OrvexEngine_CrashLog_RequestRoutine_ctor(routine, request->m_Url, body, pairs, nullptr);
  RunOn(self->m_Runner, AsObject(routine));
}

// The service.

namespace crash_log_service {
OrvexEngine_CrashLog_CrashLogService_StaticFields* ServiceStatics(TravikClass* klass) {
  // Unlike SettingsStatics this runs no static constructor; s_Instance simply reads as null until
  // InitWith stores the service.
  return static_cast<OrvexEngine_CrashLog_CrashLogService_StaticFields*>(klass->staticFields);
}
// One string serves as the request's own key and as the lookup key, so a request that has to wait
// is later looked up under the same name. The answer may arrive before this returns, or after a
// download.
void AskSetting(Service* self, TravikClass* requestClass, const char16_t* key, int32_t which) {
  auto* request = reinterpret_cast<OrvexEngine_CrashLog_SettingRequest_o*>(travik_object_new(requestClass));
  TravikString* name = Text(key);
  OrvexEngine_CrashLog_SettingRequest_ctor(request, self, name, which, nullptr);
  OrvexEngine_CrashLog_CrashLogSettings_GetValue(self->m_Settings, request, name, nullptr);
}
}  // namespace crash_log_service

void OrvexEngine_CrashLog_CrashLogService_Init(TravikObject*, TravikString* addressIdentifier, TravikString* version, TravikString* thirdIdentity,
                                              const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_Init_ResolveUsages();
  // Checked here although InitWith checks again: by then a second call would already have created
  // another host with its game object and registered the log callback a second time.
  if (ServiceStatics(OrvexEngine_CrashLog_CrashLogService_Init_use_serviceClass)->s_Instance != nullptr) {
    Error(OrvexEngine_CrashLog_CrashLogService_Init_use_alreadyStarted);
    return;
  }
  auto* host = reinterpret_cast<OrvexEngine_CrashLog_CrashLogHost_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogService_Init_use_hostClass));
  OrvexEngine_CrashLog_CrashLogHost_ctor(host, nullptr);
  // The service is set up before the callback is registered, so the messages that reach
  // OnLogMessage through it find an instance instead of being dropped.
  OrvexEngine_CrashLog_CrashLogService_InitWith(nullptr, reinterpret_cast<Runner*>(host), addressIdentifier, version, thirdIdentity, nullptr);
  auto* callback =
      reinterpret_cast<OrvexEngine_Application_LogCallback_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogService_Init_use_callbackClass));
  const MethodInfo* method = OrvexEngine_CrashLog_CrashLogService_Init_use_onLogMessage;
  // The delegate is filled in by hand with the method's code pointer, its description and its
  // invoker. No target object is stored, because OnLogMessage is static and its first parameter
  // goes unused.
  callback->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  callback->method_ = const_cast<void*>(static_cast<const void*>(method));
  callback->invokeEntry = reinterpret_cast<void*>(method->invoker);
  OrvexEngine_Application_RegisterLogCallback(nullptr, callback, nullptr);
}

// Builds the service on a given runner. Service, settings and sender share that runner, so their
// routines all run in the same place. It does not register the log callback, so a caller that uses
// it directly passes messages in through HandleLog or OnLogMessage.
void OrvexEngine_CrashLog_CrashLogService_InitWith(TravikObject*, Runner* runner, TravikString* addressIdentifier, TravikString* version,
                                                  TravikString* thirdIdentity, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_InitWith_ResolveUsages();
#define ORVEX_INIT_USE(name) OrvexEngine_CrashLog_CrashLogService_InitWith_use_##name
  auto* statics = ServiceStatics(ORVEX_INIT_USE(serviceClass));
  if (statics->s_Instance != nullptr) {
    Error(ORVEX_INIT_USE(alreadyStarted));
    return;
  }
  auto* settings = reinterpret_cast<Settings*>(travik_object_new(ORVEX_INIT_USE(settingsClass)));
  OrvexEngine_CrashLog_CrashLogSettings_ctor(settings, runner, nullptr);
  auto* sender = reinterpret_cast<Sender*>(travik_object_new(ORVEX_INIT_USE(senderClass)));
  OrvexEngine_CrashLog_CrashLogSender_ctor(sender, runner, nullptr);
  auto* self = reinterpret_cast<Service*>(travik_object_new(ORVEX_INIT_USE(serviceClass)));
  TravikString* unset = ORVEX_INIT_USE(unset);
  // Three of these fields are replaced just below, so the marker stays in m_ReportUrl alone. Its
  // text must equal the one ProcessQueue compares with; otherwise the address would count as known
  // and the settings would not be requested.
  self->m_AddressIdentifier = self->m_ThirdIdentity = self->m_Version = self->m_ReportUrl = unset;
  self->m_AddressIdentifier = addressIdentifier;
  self->m_Version = version;
  self->m_ThirdIdentity = thirdIdentity;
  self->m_Host = runner;
  self->m_Settings = settings;
  self->m_Sender = sender;
  self->m_Device = OrvexEngine_CrashLog_CrashLogDeviceInfo_Create(nullptr, nullptr);
  // These values hold until the downloaded settings replace them, and for good if a setting is
  // missing or is no integer. The interval is in seconds, as it is passed to WaitForSeconds.
  self->m_SettingA = 10;
  self->m_SendInterval = 5;
  self->m_ReportLimit = 100;
  auto* queue = reinterpret_cast<OrvexEngine_CrashLog_BoundedQueue_o*>(travik_object_new(ORVEX_INIT_USE(queueClass)));
  // Capacity 0 makes the queue unbounded, so a report is not dropped for lack of room; repeats are
  // merged, and HandleLog stops accepting once the send limit is reached.
  OrvexEngine_CrashLog_BoundedQueue_ctor(queue, 0, 0, nullptr);
  self->m_Queue = queue;
  auto* known = reinterpret_cast<System_Collections_Hashtable_o*>(travik_object_new(ORVEX_INIT_USE(tableClass)));
  System_Collections_Hashtable_ctor(known, nullptr);
  self->m_KnownReports = known;
#undef ORVEX_INIT_USE
  // Stored after the fields are filled and before the first routine starts, so code that reaches
  // the service through s_Instance finds it complete.
  statics->s_Instance = self;
  // This first test is made even though the queue is empty. Its result leads to ProcessQueue,
  // which requests the settings while the address is unset; Tick alone would not do that until a
  // report was waiting.
  OrvexEngine_CrashLog_CrashLogSender_CheckReachable(sender, self, nullptr);
  OrvexEngine_CrashLog_CrashLogService_StartTicker(self, nullptr);
}

void OrvexEngine_CrashLog_CrashLogService_OnLogMessage(TravikObject*, TravikString* condition, TravikString* stackTrace, int32_t type, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_OnLogMessage_ResolveUsages();
  Service* service = ServiceStatics(OrvexEngine_CrashLog_CrashLogService_OnLogMessage_use_serviceClass)->s_Instance;
  if (service == nullptr) return;
  static const char16_t* const kNames[] = {u"Error", u"Assert", u"Warning", u"Log", u"Exception"};
  // The type is an index into the names, so 4 gives "Exception". A value outside 0 to 4 is written
  // as its number, for example "7", which HandleLog then ignores because it is not the exception
  // name.
  TravikString* name = type >= 0 && type < 5 ? Text(kNames[type]) : System_Int32_ToString(&type, nullptr);
  OrvexEngine_CrashLog_CrashLogService_HandleLog(service, condition, stackTrace, name, nullptr);
}

// Turns an exception into a queued report, or counts it on a report that is still waiting. Queue
// and table hold the same report object, so a repeat counted through the table is seen by Send:
// three equal exceptions before the next post leave one entry with a count of 3.
void OrvexEngine_CrashLog_CrashLogService_HandleLog(Service* self, TravikString* message, TravikString* stackTrace, TravikString* logType,
                                                   const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_HandleLog_ResolveUsages();
  // Once the limit is reached, exceptions are ignored altogether and repeats of a waiting report
  // are no longer counted either.
  if (!Same(logType, OrvexEngine_CrashLog_CrashLogService_HandleLog_use_exceptionName) || self->m_SentCount >= self->m_ReportLimit) return;
  auto* report = reinterpret_cast<Report*>(travik_object_new(OrvexEngine_CrashLog_CrashLogService_HandleLog_use_reportClass));
  OrvexEngine_CrashLog_CrashLogReport_ctor(report, message, stackTrace, logType, nullptr);
  int32_t hash = OrvexEngine_CrashLog_CrashLogReport_GetHashCode(report, nullptr);
  // The hash is boxed as an Int32, which a Hashtable compares by value, so the new box made in
  // ProcessQueue finds the same entry.
  TravikObject* key = travik::vm::Object::Box(OrvexEngine_CrashLog_CrashLogService_HandleLog_use_intClass, &hash);
  if (TravikObject* known = System_Collections_Hashtable_get_Item(self->m_KnownReports, key, nullptr)) {
    ++reinterpret_cast<Report*>(known)->m_Count;
    return;
  }
  // The report is queued before it enters the table. If Enqueue raised an exception, the table
  // would not be left with a report that is never sent and that swallows its repeats.
  OrvexEngine_CrashLog_BoundedQueue_Enqueue(self->m_Queue, AsObject(report), nullptr);
  System_Collections_Hashtable_set_Item(self->m_KnownReports, key, AsObject(report), nullptr);
}

void OrvexEngine_CrashLog_CrashLogService_Tick(Service* self, const MethodInfo*) {
  // With an empty queue no ping is sent, so an idle service causes no network traffic from its
  // ticks.
  if (OrvexEngine_CrashLog_BoundedQueue_get_Count(self->m_Queue, nullptr) >= 1) OrvexEngine_CrashLog_CrashLogSender_CheckReachable(self->m_Sender, self, nullptr);
}

// Handles the result of a reachability test and sends at most one report per call. With an
// interval of 5 seconds, a backlog of 12 reports takes about a minute to go out.
void OrvexEngine_CrashLog_CrashLogService_ProcessQueue(Service* self, bool reachable, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_ProcessQueue_ResolveUsages();
  // The address is requested even when the ping failed, and the call ends there. Queued reports
  // wait for a later tick, which also serves as the retry after a failed download.
  if (Same(self->m_ReportUrl, Text(u"<unset>"))) {
    AskSetting(self, OrvexEngine_CrashLog_CrashLogService_ProcessQueue_use_requestClass, u"reportUrl", 0);
    return;
  }
  if (!reachable) return;
  // At the limit a waiting report stays in the queue; it can still go out if a later setting
  // raises the limit.
  if (OrvexEngine_CrashLog_BoundedQueue_get_Count(self->m_Queue, nullptr) == 0 || self->m_SentCount >= self->m_ReportLimit) return;
  auto* report = reinterpret_cast<Report*>(OrvexEngine_CrashLog_BoundedQueue_Dequeue(self->m_Queue, nullptr));
  OrvexEngine_CrashLog_CrashLogService_Send(self, report, nullptr);
  // Message and stack trace have not changed, so this gives the key HandleLog used. With the entry
  // removed, the next equal exception starts a new report with a count of 1 instead of adding to
  // one that is already sent.
  int32_t hash = OrvexEngine_CrashLog_CrashLogReport_GetHashCode(report, nullptr);
  System_Collections_Hashtable_Remove(self->m_KnownReports,
                                      travik::vm::Object::Box(OrvexEngine_CrashLog_CrashLogService_ProcessQueue_use_intClass, &hash), nullptr);
}

// Joins the delivered address and the report path and fills "{0}" in either part with the address
// identifier. From then on m_ReportUrl no longer holds the marker, and ProcessQueue goes on to
// send.
void OrvexEngine_CrashLog_CrashLogService_SetReportUrl(Service* self, TravikString* value, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_SetReportUrl_ResolveUsages();
  self->m_ReportUrl =
      FormatFirst(System_String_Concat(nullptr, value, OrvexEngine_CrashLog_CrashLogService_SetReportUrl_use_reportPath, nullptr), self->m_AddressIdentifier);
  TravikClass* requestClass = OrvexEngine_CrashLog_CrashLogService_SetReportUrl_use_requestClass;
  // The numbers are requested here because an address is delivered only after loading, so GetValue
  // answers these from the map without a further download. The last argument must match the cases
  // in SetNumber.
  AskSetting(self, requestClass, u"settingA", 1);
  AskSetting(self, requestClass, u"sendInterval", 2);
  AskSetting(self, requestClass, u"reportLimit", 3);
}

// A setting that is no integer leaves its field at its value and is logged as a warning, rather than
// ending the routine that delivered it (and with it the delivery of the others).
void OrvexEngine_CrashLog_CrashLogService_SetNumber(Service* self, int32_t which, TravikString* value, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_SetNumber_ResolveUsages();
  int64_t number = 0;
  const std::u16string units = Units(value);
  // The whole text must be an integer: " 42 " gives 42, while "4.5", an empty text and null lead
  // to the warning.
  if (value == nullptr || !classlib::ParseInt64(units.data(), int32_t(units.size()), 7 /* integer: white space and a sign */, &number)) {
    Warn(System_String_Concat(nullptr, OrvexEngine_CrashLog_CrashLogService_SetNumber_use_notANumber, value, nullptr));
    return;
  }
  // No range is enforced. A report limit of 0 stops collecting and sending at once, because the
  // test "sent count at or above limit" already holds at 0. A new interval applies from the next
  // ticker on, as the wait now running was built with the old one.
  if (which == 1) self->m_SettingA = number;
  if (which == 2) self->m_SendInterval = number;
  if (which == 3) self->m_ReportLimit = number;
}

// Builds the JSON body from service, device and report, and hands it to the sender as a POST. The
// member names are what the receiving side sees, so renaming one changes the format of the
// reports.
void OrvexEngine_CrashLog_CrashLogService_Send(Service* self, Report* report, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_Send_ResolveUsages();
  TravikObject* members = travik_object_new(OrvexEngine_CrashLog_CrashLogService_Send_use_mapClass);
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(reinterpret_cast<SharedMap*>(members), nullptr);
  auto* device = self->m_Device;
  MapSet(members, u"identity", self->m_ThirdIdentity);
  MapSet(members, u"message", report->m_Message);
  MapSet(members, u"stackTrace", report->m_StackTrace);
  MapSet(members, u"logType", report->m_LogType);
  MapSet(members, u"operatingSystem", device->m_OperatingSystem);
  MapSet(members, u"deviceModel", device->m_DeviceModel);
  MapSet(members, u"deviceType", device->m_DeviceType);
  MapSet(members, u"graphicsDeviceId", device->m_GraphicsDeviceId);
  MapSet(members, u"version", self->m_Version);
  // The count is read at this moment and becomes text in the body; later changes to the report do
  // not reach the request.
  int32_t count = report->m_Count;
  MapSet(members, u"count", System_Int32_ToString(&count, nullptr));
  auto* request = reinterpret_cast<Request*>(travik_object_new(OrvexEngine_CrashLog_CrashLogService_Send_use_requestClass));
  OrvexEngine_CrashLog_CrashLogRequest_ctor(request, nullptr);
  // The identifier was already filled in by SetReportUrl, so an address with no "{0}" left passes
  // through unchanged.
  request->m_Url = FormatFirst(self->m_ReportUrl, self->m_AddressIdentifier);
  request->m_Body = OrvexEngine_CrashLog_CrashLogJson_Serialize(nullptr, members, nullptr);
  request->m_Method = 1;
  OrvexEngine_CrashLog_CrashLogSender_Send(self->m_Sender, request, nullptr);
  // Counts reports handed to the runner, not reports that arrived: a failed post uses up one of
  // the allowed number as well.
  ++self->m_SentCount;
}

// Starts a routine that covers a single interval. TickerRoutine calls this again after its tick,
// and that chain is what keeps the service going.
void OrvexEngine_CrashLog_CrashLogService_StartTicker(Service* self, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_StartTicker_ResolveUsages();
  auto* ticker = reinterpret_cast<OrvexEngine_CrashLog_TickerRoutine_o*>(travik_object_new(OrvexEngine_CrashLog_CrashLogService_StartTicker_use_tickerClass));
  OrvexEngine_CrashLog_TickerRoutine_ctor(ticker, self, nullptr);
  RunOn(self->m_Host, AsObject(ticker));
}

Service* OrvexEngine_CrashLog_CrashLogService_get_instance(TravikObject*, const MethodInfo*) {
  OrvexEngine_CrashLog_CrashLogService_get_instance_ResolveUsages();
  return ServiceStatics(OrvexEngine_CrashLog_CrashLogService_get_instance_use_serviceClass)->s_Instance;
}
int32_t OrvexEngine_CrashLog_CrashLogService_get_queuedCount(Service* self, const MethodInfo*) { return OrvexEngine_CrashLog_BoundedQueue_get_Count(self->m_Queue, nullptr); }
int32_t OrvexEngine_CrashLog_CrashLogService_get_sentCount(Service* self, const MethodInfo*) { return self->m_SentCount; }
TravikString* OrvexEngine_CrashLog_CrashLogService_get_reportUrl(Service* self, const MethodInfo*) { return self->m_ReportUrl; }
int64_t OrvexEngine_CrashLog_CrashLogService_get_sendInterval(Service* self, const MethodInfo*) { return self->m_SendInterval; }
int64_t OrvexEngine_CrashLog_CrashLogService_get_reportLimit(Service* self, const MethodInfo*) { return self->m_ReportLimit; }
int64_t OrvexEngine_CrashLog_CrashLogService_get_settingA(Service* self, const MethodInfo*) { return self->m_SettingA; }

// The routines.

void OrvexEngine_CrashLog_TickerRoutine_ctor(OrvexEngine_CrashLog_TickerRoutine_o* self, Service* service, const MethodInfo*) {
  // The four routines share this scheme: 0 is not started, 1 is waiting for what was yielded, and
  // -1 is finished.
  self->m_State = 0;
  self->m_Service = service;
}
bool OrvexEngine_CrashLog_TickerRoutine_MoveNext(OrvexEngine_CrashLog_TickerRoutine_o* self, const MethodInfo*) {
  OrvexEngine_CrashLog_TickerRoutine_MoveNext_ResolveUsages();
  if (self->m_State == 0) {
    auto* wait = reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik_object_new(OrvexEngine_CrashLog_TickerRoutine_MoveNext_use_waitClass));
    // The interval is read when the wait is built. As each round has its own ticker, a changed
    // setting takes effect with the next round.
    OrvexEngine_WaitForSeconds_ctor(wait, static_cast<float>(self->m_Service->m_SendInterval), nullptr);
    self->m_Current = AsObject(wait);
    self->m_State = 1;
    return true;
  }
  if (self->m_State == 1) {
    // Marked finished before the calls, so this object cannot tick a second time; the next round
    // belongs to the new ticker started below.
    self->m_State = -1;
    OrvexEngine_CrashLog_CrashLogService_Tick(self->m_Service, nullptr);
    OrvexEngine_CrashLog_CrashLogService_StartTicker(self->m_Service, nullptr);
  }
  return false;
}
TravikObject* OrvexEngine_CrashLog_TickerRoutine_get_Current(OrvexEngine_CrashLog_TickerRoutine_o* self, const MethodInfo*) { return self->m_Current; }
void OrvexEngine_CrashLog_TickerRoutine_Reset(OrvexEngine_CrashLog_TickerRoutine_o*, const MethodInfo*) {
  travik::vm::Exception::RaiseNotSupportedException("");
}

void OrvexEngine_CrashLog_PingRoutine_ctor(OrvexEngine_CrashLog_PingRoutine_o* self, Sender* sender, TravikString* address, const MethodInfo*) {
  self->m_State = 0;
  self->m_Sender = sender;
  self->m_Address = address;
}
// Waits frame by frame for the ping and reports the outcome to the sender once. The first step
// starts the ping and goes straight on to the test, so a ping that is already done is reported
// without waiting for a frame.
bool OrvexEngine_CrashLog_PingRoutine_MoveNext(OrvexEngine_CrashLog_PingRoutine_o* self, const MethodInfo*) {
  OrvexEngine_CrashLog_PingRoutine_MoveNext_ResolveUsages();
  if (self->m_State == 0) {
    self->m_Start = LevelTime();
    self->m_Ping = StartPing(self->m_Address);
    self->m_State = 1;
  }
  if (self->m_State != 1) return false;
  bool reachable;
  // A finished ping is tested before the time limit, so an answer seen in a late frame still
  // counts as reachable. The limit is exclusive: with a start at 3.0 the routine still waits at
  // 13.0 and gives up at the first step after that.
  if (PingDone(self->m_Ping)) {
    reachable = true;
  } else if (LevelTime() - self->m_Start > 10.0f) {
    reachable = false;
  } else {
    auto* wait = travik_object_new(OrvexEngine_CrashLog_PingRoutine_MoveNext_use_endOfFrameClass);
    self->m_Current = wait;
    return true;
  }
  // Set before the call, so the result is not reported again if the routine is stepped once more.
  self->m_State = -1;
  OrvexEngine_CrashLog_CrashLogSender_Reached(self->m_Sender, reachable, nullptr);
  return false;
}
TravikObject* OrvexEngine_CrashLog_PingRoutine_get_Current(OrvexEngine_CrashLog_PingRoutine_o* self, const MethodInfo*) { return self->m_Current; }
void OrvexEngine_CrashLog_PingRoutine_Reset(OrvexEngine_CrashLog_PingRoutine_o*, const MethodInfo*) { travik::vm::Exception::RaiseNotSupportedException(""); }

void OrvexEngine_CrashLog_DownloadRoutine_ctor(OrvexEngine_CrashLog_DownloadRoutine_o* self, Settings* settings, const MethodInfo*) {
  self->m_State = 0;
  self->m_Settings = settings;
}
// The first step starts the download and yields it, and the engine resumes the routine when it has
// ended. The second step reads the result, passes it to the settings and releases the request.
bool OrvexEngine_CrashLog_DownloadRoutine_MoveNext(OrvexEngine_CrashLog_DownloadRoutine_o* self, const MethodInfo*) {
  OrvexEngine_CrashLog_DownloadRoutine_MoveNext_ResolveUsages();
  if (self->m_State == 0) {
    auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik_object_new(OrvexEngine_CrashLog_DownloadRoutine_MoveNext_use_wwwClass));
    // The address is built at this step, so a format set after the routine was created but before
    // it first ran is still used.
    OrvexEngine_WWW_ctor(request, OrvexEngine_CrashLog_CrashLogSettings_Url(self->m_Settings, nullptr), nullptr);
    self->m_Request = request;
    self->m_Current = AsObject(request);
    self->m_State = 1;
    return true;
  }
  if (self->m_State != 1) return false;
  self->m_State = -1;
  try {
    // A failed download is only logged. The settings stay unloaded and their requests stay queued,
    // so the next GetValue tries again.
    TravikString* error = OrvexEngine_WWW_get_error(self->m_Request, nullptr);
    if (IsNullOrEmpty(error)) {
      TravikObject* document = OrvexEngine_CrashLog_CrashLogJson_Deserialize(nullptr, OrvexEngine_WWW_get_text(self->m_Request, nullptr), nullptr);
      OrvexEngine_CrashLog_CrashLogSettings_Loaded(self->m_Settings, document, nullptr);
    } else {
      Warn(error);
    }
  } catch (...) {
    // The request is released on this path too, because reading the document and answering the
    // waiting requests can both raise exceptions; the exception is then passed on unchanged.
    OrvexEngine_CrashLog_DownloadRoutine_Dispose(self, nullptr);
    throw;
  }
  OrvexEngine_CrashLog_DownloadRoutine_Dispose(self, nullptr);
  return false;
}
TravikObject* OrvexEngine_CrashLog_DownloadRoutine_get_Current(OrvexEngine_CrashLog_DownloadRoutine_o* self, const MethodInfo*) { return self->m_Current; }
void OrvexEngine_CrashLog_DownloadRoutine_Reset(OrvexEngine_CrashLog_DownloadRoutine_o*, const MethodInfo*) {
  travik::vm::Exception::RaiseNotSupportedException("");
}
// Can be called more than once: the request is released the first time and then forgotten. The
// state set here makes a later MoveNext return false, so a routine disposed early does not resume.
void OrvexEngine_CrashLog_DownloadRoutine_Dispose(OrvexEngine_CrashLog_DownloadRoutine_o* self, const MethodInfo*) {
  if (self->m_Request != nullptr) OrvexEngine_WWW_Dispose(self->m_Request, nullptr);
  self->m_Request = nullptr;
  self->m_State = -1;
}

void OrvexEngine_CrashLog_RequestRoutine_ctor(OrvexEngine_CrashLog_RequestRoutine_o* self, TravikString* url, TravikArray* body, TravikArray* headers,
                                              const MethodInfo*) {
  self->m_State = 0;
  self->m_Url = url;
  self->m_Body = body;
  self->m_Headers = headers;
}
// The first step starts the transfer and yields it; the second releases the request and ends the
// routine. A further step ends there as well, since Dispose does nothing once the request is
// cleared.
bool OrvexEngine_CrashLog_RequestRoutine_MoveNext(OrvexEngine_CrashLog_RequestRoutine_o* self, const MethodInfo*) {
  OrvexEngine_CrashLog_RequestRoutine_MoveNext_ResolveUsages();
  if (self->m_State == 0) {
    auto* request = reinterpret_cast<OrvexEngine_WWW_o*>(travik_object_new(OrvexEngine_CrashLog_RequestRoutine_MoveNext_use_wwwClass));
    // InitWWW takes the place of a constructor here and receives the body bytes and the flat list
    // of header names and values that Send built.
    OrvexEngine_WWW_InitWWW(request, self->m_Url, self->m_Body, self->m_Headers, nullptr);
    self->m_Request = request;
    self->m_Current = AsObject(request);
    self->m_State = 1;
    return true;
  }
  // The response is not looked at: a failed post is neither retried nor queued again.
  OrvexEngine_CrashLog_RequestRoutine_Dispose(self, nullptr);
  return false;
}
TravikObject* OrvexEngine_CrashLog_RequestRoutine_get_Current(OrvexEngine_CrashLog_RequestRoutine_o* self, const MethodInfo*) { return self->m_Current; }
void OrvexEngine_CrashLog_RequestRoutine_Reset(OrvexEngine_CrashLog_RequestRoutine_o*, const MethodInfo*) {
  travik::vm::Exception::RaiseNotSupportedException("");
}
void OrvexEngine_CrashLog_RequestRoutine_Dispose(OrvexEngine_CrashLog_RequestRoutine_o* self, const MethodInfo*) {
  if (self->m_Request != nullptr) OrvexEngine_WWW_Dispose(self->m_Request, nullptr);
  self->m_Request = nullptr;
  self->m_State = -1;
}
