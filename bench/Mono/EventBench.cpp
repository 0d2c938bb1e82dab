// A float event's invocation against the calls it makes, in the same run:
//   OrvexEvent<float>.Invoke with 8 runtime listeners vs 8 direct invocations of the same 8 callbacks
//   (aim: at most 3x: the event adds its snapshot walk, each call's argument checks and the unboxing).
// Before the runs the program checks that an invocation after the first, which builds the calls, takes
// no managed heap bytes. Prints the ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BridgeScriptState.h"
#include "BuildPaths.h"
#include "EventCalls.h"
#include "EventScripts.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "mscorlib.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "vm/String.h"

namespace {

// Builds a managed float event in main with a set of listener delegates, then times raising it
// against calling those same delegates one by one. The event and the delegates sit in globals,
// because the benchmark functions receive only their state. main must load the assemblies, fill
// both globals and make a first invocation before the runs; the sum the listeners add to serves
// first to prove that they were called, then to keep their work observable.
constexpr int kListeners = 8;

using FloatEvent = OrvexEngine_Events_OrvexEvent_1_System_Single_o;
using FloatAction = OrvexEngine_Events_OrvexAction_1_System_Single_o;

// Raw pointers to managed objects, here and in the list below; the GC handles taken in main keep
// their targets alive until the runs are over.
FloatEvent* gEvent = nullptr;
std::vector<FloatAction*> gCallbacks;

void EventInvoke(benchmark::State& state) {
  float value = 0.0f;
  for (auto _ : state) {
    // One iteration is one whole event invocation, so its time compares directly with a full pass
    // over the callbacks in DirectCallbacks.
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(gEvent, value, nullptr);
    value += 1.0f;
  }
  benchmark::DoNotOptimize(bridge_test::g_EventSum);
  state.SetItemsProcessed(state.iterations());
}

void DirectCallbacks(benchmark::State& state) {
  float value = 0.0f;
  for (auto _ : state) {
    // All eight calls count as one iteration and one item; counting each call would make the ratio
    // eight times too large.
    for (FloatAction* callback : gCallbacks) OrvexEngine_Events_OrvexAction_1_Invoke_System_Single(callback, value, nullptr);
    value += 1.0f;
  }
  benchmark::DoNotOptimize(bridge_test::g_EventSum);
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // Both names must match the registered ones in main; ours comes first, the peer second.
  PrintRatioSpreadLine(reporter, "OrvexEvent<float>.Invoke, 8 listeners vs 8 direct callbacks (aim <= 3)",
                       "OrvexEventFloatInvoke8", "DirectCallbacks8");
}

// Generic classes are looked up by their metadata name, which ends in a backtick and the parameter
// count, as in OrvexEvent`1.
TravikClass* EventsClass(const char* name) {
  return ScriptingClassFromName(GetMonoManagerPtr()->GetCommonClasses().engineImage, "OrvexEngine.Events", name);
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // Static because the runtime keeps using the argument array after the call.
  static const char* const args[] = {"event_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  auto* manager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  manager->m_AssemblyNames.push_back(EngineString("EventScripts.dll"));
  manager->AfterLoad(0);
  const TravikAssemblyDefinition* scripts = travik_domain_assembly_open(ScriptingDomainGet(), "EventScripts");
  // An assembly that fails to open leaves the listener null, so the one test below covers both
  // failures.
  TravikClass* listener = scripts != nullptr ? ScriptingClassFromName(travik_assembly_get_image(scripts), "Events.Tests", "Listener") : nullptr;
  TravikClass* single = GetMonoManagerPtr()->GetCommonClasses().floatSingle;
  if (listener == nullptr || EventsClass("OrvexEvent`1") == nullptr) {
    std::fprintf(stderr, "event_bench: the event test assembly did not load\n");
    return 1;
  }
  // The address of a single class pointer serves as an argument list of length one.
  TravikClass* eventClass = orvex_engine::GenericInstance(EventsClass("OrvexEvent`1"), &single, 1);
  TravikClass* actionClass = orvex_engine::GenericInstance(EventsClass("OrvexAction`1"), &single, 1);
  gEvent = orvex_engine::New<FloatEvent>(eventClass);
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(gEvent, nullptr);
  const ScriptingGCHandle gcHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(gEvent));
  TravikArray* types = travik_array_new(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Type"), 1);
  static_cast<System_Type_o**>(TravikArrayElements(types))[0] = orvex_engine::TypeOf(single);
  // The flags are BindingFlags.Static | BindingFlags.Public, and the one-element type array
  // selects the Sink that takes a float. A static method is why the delegates below are created
  // with a null target.
  System_Reflection_MethodInfo_o* sink = System_Type_GetMethod(orvex_engine::TypeOf(listener), travik::vm::String::New("Sink"),
                                                               8 | 16, nullptr, types, nullptr, nullptr);
  std::vector<ScriptingGCHandle> handles;
  for (int i = 0; i < kListeners; ++i) {
    // Each pass makes a separate delegate over the same method, so the event holds eight listeners
    // rather than one.
    auto* callback = reinterpret_cast<FloatAction*>(
        OrvexEngine_DelegateHelpers_CreateDelegate(nullptr, sink, orvex_engine::TypeOf(actionClass), nullptr, nullptr));
    handles.push_back(ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(callback)));
    gCallbacks.push_back(callback);
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(gEvent, callback, nullptr);
  }
  // The first invocation builds the snapshot; the ones after it allocate nothing.
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(gEvent, 1.0f, nullptr);
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 1000; ++i) OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(gEvent, 2.0f, nullptr);
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 1,000 invocations of a float event with %d listeners: %llu\n", kListeners,
              static_cast<unsigned long long>(heap));
  // With the sum starting at 0, the warm-up adds 8 x 1 and the loop 8 x 1000 x 2, giving 16008,
  // which a float holds exactly. The test has to precede the runs, which add to the same sum.
  if (bridge_test::g_EventSum != kListeners * (1.0f + 1000 * 2.0f)) {
    std::fprintf(stderr, "event_bench: the listeners were not all called\n");
    return 1;
  }
  // Heap use doesn't stop the runs: the ratio is still printed, and the |= below keeps the failure
  // in the exit code.
  int result = heap == 0 ? 0 : 1;

  for (auto* b : {benchmark::RegisterBenchmark("OrvexEventFloatInvoke8", EventInvoke),
                  benchmark::RegisterBenchmark("DirectCallbacks8", DirectCallbacks)})
    b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  for (ScriptingGCHandle h : handles) ScriptingGCHandleFree(h);
  ScriptingGCHandleFree(gcHandle);
  DestroySingleObject(manager);
  return result;
}
