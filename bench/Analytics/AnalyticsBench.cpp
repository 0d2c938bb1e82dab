// The game's custom event with 10 parameters through the analytics session (its checks, the parameters'
// measure, the hourly count and its JSON text handed to the cloud service) against the
// JSON writer alone on the same parameters (aim: at most 2x); and a repeated exception's HandleLog in the
// crash-log service (the report, its hash and the merge into the waiting one) against a C++ hash-map
// increment keyed by a hash of the same two texts (aim: at most 5x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>

#include "BuildPaths.h"
#include "OrvexEngine.Analytics.h"
#include "OrvexEngine.CrashLog.h"
#include "OrvexEngine.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ManagerContext.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "gc/GCHandle.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

// Set once by main before the benchmarks run and only read afterwards. A benchmark function
// receives nothing but its state, so the prepared objects reach it through these pointers.
OrvexEngine_Analytics_AnalyticsSession_o* gSession = nullptr;
TravikObject* gParameters = nullptr;
TravikString* gName = nullptr;
OrvexEngine_CrashLog_CrashLogService_o* gService = nullptr;
TravikString* gMessage = nullptr;
TravikString* gStack = nullptr;
TravikString* gType = nullptr;
// Both sides of the crash-log comparison work on these two texts: main makes managed strings of
// them for HandleLog, and HashMapIncrement hashes them as they stand. Neither may hold a zero
// unit, because Str would cut the managed copy there.
const std::u16string kMessage = u"NullReferenceException: Object reference not set to an instance of an object";
const std::u16string kStack = u"Game.Match.Referee.Whistle () (at Managed/Game/Match/Referee.cpp:120)\nGame.Match.Update ()";

// The handle is dropped and never freed, so the object stays held until the process ends. The
// globals are plain C++ pointers and hold nothing by themselves.
template <typename T>
T* Keep(T* object) {
  travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(object), false);
  return object;
}

// Goes from assembly to image to class. A generic class is looked up by its metadata name, with
// the number of type arguments after a backtick, as in Dictionary`2.
TravikClass* ClassOf(const char* assembly, const char* space, const char* name) {
  const TravikAssemblyDefinition* opened = travik_domain_assembly_open(travik_domain_get(), assembly);
  return travik_class_from_name(travik_assembly_get_image(opened), space, name);
}

// The length counts UTF-16 units up to the first zero, not characters: a surrogate pair counts as
// two.
TravikString* Str(const char16_t* text) { return travik::vm::String::NewUtf16(text, int32_t(std::char_traits<char16_t>::length(text))); }

void CustomEventTenParameters(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OrvexEngine_Analytics_AnalyticsSession_CustomEvent(gSession, gName, gParameters, nullptr));
  state.SetItemsProcessed(state.iterations());
}

// Serializes the very dictionary that CustomEventTenParameters sends, so the ratio of the two
// shows what the session adds to writing the text.
void JsonWriterTenParameters(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OrvexEngine_Json_JsonCodec_Serialize(nullptr, gParameters, nullptr));
  state.SetItemsProcessed(state.iterations());
}

void RepeatedExceptionHandleLog(benchmark::State& state) {
  for (auto _ : state) OrvexEngine_CrashLog_CrashLogService_HandleLog(gService, gMessage, gStack, gType, nullptr);
  state.SetItemsProcessed(state.iterations());
}

// FNV-1a taken over whole 16-bit units instead of bytes, so its results differ from the bytewise
// hash of the same text. The product wraps modulo 2^32, and an empty text returns the starting
// value.
uint32_t Fnv(const std::u16string& text) {
  uint32_t hash = 2166136261u;
  for (char16_t unit : text) hash = (hash ^ unit) * 16777619u;
  return hash;
}

void HashMapIncrement(benchmark::State& state) {
  // Lives across the iterations: the first one inserts the key and the later ones find it again,
  // which is the repeated case HandleLog is measured on.
  std::unordered_map<uint32_t, int32_t> counts;
  const std::u16string* message = &kMessage;
  const std::u16string* stack = &kStack;
  for (auto _ : state) {
    // Hides the pointers from the optimiser. Without this the hashes of two constant texts could
    // be computed once outside the loop, leaving only the increment to be timed.
    benchmark::DoNotOptimize(message);
    benchmark::DoNotOptimize(stack);
    // The added constants keep a zero hash of one text from wiping out the other's. With a stack
    // hash of 0 and a message hash of 1 the key is 1 * (42 + 42) = 84. A new key starts from 0, so
    // its first count is 1.
    ++counts[(Fnv(*stack) + 1u) * (42u * Fnv(*message) + 42u)];
  }
  benchmark::DoNotOptimize(counts);
  state.SetItemsProcessed(state.iterations());
}

// The names given here must match those registered in main. Each ratio is the first name's time
// over the second's: 300 ns against 200 ns is 1.5, which meets an aim of 2.
void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "custom event with 10 parameters vs the JSON writer alone (aim <= 2)", "CustomEventTenParameters",
                       "JsonWriterTenParameters");
  RecordAim(reporter, "analytics custom event with 10 parameters", "<= 2", "CustomEventTenParameters", "JsonWriterTenParameters",
            "JSON writer alone");
  PrintRatioSpreadLine(reporter, "repeated exception's HandleLog vs a C++ hash-map increment (aim <= 5)", "RepeatedExceptionHandleLog",
                       "HashMapIncrement");
  RecordAim(reporter, "crash-log HandleLog of a repeated exception", "<= 5", "RepeatedExceptionHandleLog", "HashMapIncrement",
            "C++ hash-map increment");
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first, so it is destroyed last of main's locals, after the benchmarks have run.
  EngineBenchmarkScope engine;
  static const char* const args[] = {"analytics_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  // A cloud service handler that was never initialised: the event's text is handed over and refused,
  // so the run measures the managed path and the hand-over, not the archive's files.
  static CloudWebServicesManager manager{kMemBaseObject, CreationMode::Register};
  // The context gets the plain address, so the manager has to outlive its stay in the slot; main
  // empties the slot before returning.
  SetManagerInContext(kManagerSlotCloudWebServicesManager, &manager);

  // Allocation and construction are separate steps: each Object::New below is followed by an
  // explicit constructor call. The session and its configuration share this one platform object.
  TravikClass* platformClass = ClassOf("OrvexEngine.Analytics", "OrvexEngine.Analytics", "PlatformInfo");
  auto* platform = Keep(reinterpret_cast<OrvexEngine_Analytics_PlatformInfo_o*>(travik::vm::Object::New(platformClass)));
  OrvexEngine_Analytics_PlatformInfo_ctor(platform, nullptr);
  gSession = Keep(reinterpret_cast<OrvexEngine_Analytics_AnalyticsSession_o*>(
      travik::vm::Object::New(ClassOf("OrvexEngine.Analytics", "OrvexEngine.Analytics", "AnalyticsSession"))));
  OrvexEngine_Analytics_AnalyticsSession_ctor(gSession, reinterpret_cast<TravikObject*>(platform), nullptr);
  auto* config = reinterpret_cast<OrvexEngine_Analytics_AnalyticsConfig_o*>(
      travik::vm::Object::New(ClassOf("OrvexEngine.Analytics", "OrvexEngine.Analytics", "AnalyticsConfig")));
  OrvexEngine_Analytics_AnalyticsConfig_ctor(config, reinterpret_cast<TravikObject*>(platform), nullptr, nullptr, nullptr);
  // No hourly limit in the way of a long run.
  OrvexEngine_Analytics_AnalyticsConfig_ParseJson(config, Str(u"{\"config\":{\"events\":{\"custom\":{\"perHour\":2000000000}}}}"), nullptr);
  auto* store = reinterpret_cast<OrvexEngine_Analytics_JsonObjectStore_o*>(
      travik::vm::Object::New(ClassOf("OrvexEngine.Analytics", "OrvexEngine.Analytics", "JsonObjectStore")));
  OrvexEngine_Analytics_JsonObjectStore_ctor_Json(store, Str(u"{}"), nullptr);
  auto* bridge = reinterpret_cast<OrvexEngine_Analytics_CloudServiceBridge_o*>(
      travik::vm::Object::New(ClassOf("OrvexEngine.Analytics", "OrvexEngine.Analytics", "CloudServiceBridge")));
  OrvexEngine_Analytics_CloudServiceBridge_ctor(bridge, nullptr);
  // The configuration, store and bridge have no handle of their own; from here on the session,
  // which Keep holds, refers to them.
  gSession->m_Config = config;
  gSession->m_Store = store;
  gSession->m_Cloud = reinterpret_cast<TravikObject*>(bridge);
  gSession->m_State = 1;

  TravikClass* stringClass = ClassOf("mscorlib", "System", "String");
  TravikClass* objectClass = ClassOf("mscorlib", "System", "Object");
  // Key type first, then value type. Both are reference types, which is why the
  // System_Object_System_Object forms of the dictionary's methods fit this instance; a value type
  // as key or value would need other ones.
  const TravikType* arguments[] = {stringClass->byValueType, objectClass->byValueType};
  TravikClass* mapClass = travik::vm::Class::GetGenericInstance(ClassOf("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
  auto* parameters = Keep(reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(travik::vm::Object::New(mapClass)));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(parameters, nullptr);
  TravikClass* intClass = ClassOf("mscorlib", "System", "Int32");
  for (int32_t i = 0; i < 10; ++i) {
    // One digit is enough for 0 to 9 only; an index of 10 would give ':' instead of a number.
    const std::u16string key = u"parameter" + std::u16string(1, char16_t(u'0' + i));
    // Even indices get a boxed integer and odd ones a text, so parameter4 is 4 and parameter5 is
    // "home team". Boxing copies i, so the loop's increment does not alter stored values.
    TravikObject* value = i % 2 == 0 ? travik::vm::Object::Box(intClass, &i) : reinterpret_cast<TravikObject*>(Str(u"home team"));
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(parameters, reinterpret_cast<TravikObject*>(Str(key.c_str())), value,
                                                                                 nullptr);
  }
  gParameters = reinterpret_cast<TravikObject*>(parameters);
  gName = Keep(Str(u"goal_scored"));

  auto* runner = Keep(reinterpret_cast<OrvexEngine_CrashLog_CoroutineRunner_o*>(
      travik::vm::Object::New(ClassOf("OrvexEngine.CrashLog", "OrvexEngine.CrashLog", "CoroutineRunner"))));
  OrvexEngine_CrashLog_CoroutineRunner_ctor(runner, nullptr);
  // Takes the runner, which therefore has to be constructed first; the instance is fetched only
  // after this call.
  OrvexEngine_CrashLog_CrashLogService_InitWith(nullptr, runner, Str(u"key"), Str(u"1.0"), Str(u""), nullptr);
  gService = OrvexEngine_CrashLog_CrashLogService_get_instance(nullptr, nullptr);
  gMessage = Keep(Str(kMessage.c_str()));
  gStack = Keep(Str(kStack.c_str()));
  gType = Keep(Str(u"Exception"));

  for (auto* b : {benchmark::RegisterBenchmark("CustomEventTenParameters", CustomEventTenParameters),
                  benchmark::RegisterBenchmark("JsonWriterTenParameters", JsonWriterTenParameters),
                  benchmark::RegisterBenchmark("RepeatedExceptionHandleLog", RepeatedExceptionHandleLog),
                  benchmark::RegisterBenchmark("HashMapIncrement", HashMapIncrement)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The static manager is destroyed only after main returns, later than the engine scope. Emptying
  // the slot here keeps the scope's teardown from finding it.
  SetManagerInContext(kManagerSlotCloudWebServicesManager, nullptr);
  return result;
}
