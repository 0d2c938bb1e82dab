// Script components' per-frame costs against what they wrap, in the same run:
//   the update pass over 10,000 script components with an empty Update vs 10,000 C++ indirect calls of an
//   empty function (aim: at most 15x: each call adds the run and liveness tests, the invocation and the
//   runtime's invoke entry);
//   the same pass vs what the life cycle forces on each call and nothing else, in its fastest form: a flat
//   array of (instance, method, game object) read in order, the liveness and active tests, and the direct
//   call with its exception frame (no aim: it shows how much of the first ratio is the pass's own);
//   one coroutine step (a due delayed call, MoveNext through the engine's stepping method, Current, and
//   the queued resume) vs two plain invocations of an empty method (aim: at most 1.5x).
//   the same step vs only its two direct calls (the engine's stepping method and Current) on the same
//   iterator (no aim: the rest is the queue's take and put back and the owner's liveness test);
//   the same step vs only what the scheduling and stepping rules force on it, in its fastest form (aim:
//   at most 1.2x).
// Prints them as ratios (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "HierarchyTestSupport.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

constexpr int kBehaviours = 10000;

struct Empty {
  virtual ~Empty() = default;
  virtual void Update() {}
};

// What one behaviour's Update must do at the least.
struct ForcedCall {
  ScriptingObjectPtr instance;
  ScriptingMethodPtr method;
  GameObject* gameObject;
};
std::vector<ForcedCall> gForcedCalls;

DelayedCallManager* gCalls = nullptr;
ScriptingMethodPtr gEmptyMethod = nullptr;
ScriptingMethodPtr gStepper = nullptr;
ScriptingMethodPtr gCurrent = nullptr;
ScriptingObjectPtr gIterator = nullptr;
ScriptingObjectPtr gEmptyTarget = nullptr;

void ScriptUpdatePass(benchmark::State& state) {
  for (auto _ : state) GetBehaviourManager().Update();
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}

void IndirectCalls(benchmark::State& state) {
  std::vector<Empty*> objects;
  for (int i = 0; i < kBehaviours; ++i) objects.push_back(new Empty());
  for (auto _ : state) {
    for (Empty* object : objects) {
      benchmark::DoNotOptimize(object);
      object->Update();
    }
    benchmark::ClobberMemory();
  }
  for (Empty* object : objects) delete object;
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}

void ForcedCallsOnly(benchmark::State& state) {
  for (auto _ : state) {
    for (const ForcedCall& call : gForcedCalls) {
      if (call.instance == nullptr || !call.gameObject->IsActive()) continue;
      ScriptingExceptionPtr thrown;
      ScriptingCallVoidBody(call.method, call.instance, &thrown);
      if (thrown != nullptr) [[unlikely]]
        LogScriptingException(thrown, 0, "");
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}

void CoroutineStep(benchmark::State& state) {
  // One coroutine yielding null forever: each frame's pass after Update resumes it once and queues it again.
  for (auto _ : state) {
    GetFrameClock().frameCount++;
    gCalls->Update(kDelayedCallFrame);
  }
  state.SetItemsProcessed(state.iterations());
}

void StepCallsOnly(benchmark::State& state) {
  for (auto _ : state) {
    bool moved = false;
    ScriptingObjectPtr value = nullptr;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingCallStaticObjectAddressDirect(gStepper, gIterator, &moved, &exception);
    if (moved) ScriptingCallObjectDirect(gCurrent, gIterator, &value, &exception);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

// What the rules force on one step of a coroutine yielding null, in its fastest form. The pass: one call
// per pass of the scheduler's run, which reads the clock's current time, the frame count and the run
// counter and walks a flat array of entries with the scheduler's fields (due time, frame gate, run stamp,
// modes, repeat, owner, callback, user data, clean-up) from its front; an entry that is not due stops the
// walk, one whose modes, stamp or gate do not fit is skipped and stays queued (so a run removes entries by
// marking them, and the front moves past a removed front); the repeat test; the owner's liveness (an owner
// found before stays valid while no object has left its shard of the instance-ID map, whose index is kept
// with it); the callback and, when there is one, the clean-up through their pointers. The step: the owner
// check, the engine's stepping method read from the core table and called with its exception frame, the
// tests of what it raised and answered and of the owner, Current with its exception frame, and the resume
// queued at the back of the scheduler found in its slot: the time base of its modes, the frame gate, the
// test that it sorts at or after the last entry, the room test, the count the queued resume holds and the
// owner's instance ID. The step takes no count of its own: the running entry's, released by its clean-up
// after the callback, keeps the record through it. Nothing less keeps the rules: without the stamp, gate
// and mode tests a resume queued in this run or for a later frame would run early; without the liveness
// test a destroyed behaviour's coroutine would step; without the exception frames a script's exception
// would escape the frame; without the tests after the stepping method a stopped, finished or waiting
// coroutine would be queued again; and without the clean-up's count a stopped coroutine's record would be
// freed while its queued resume still names it.
struct ForcedResume {
  double dueTime;
  int32_t frameGate;
  int32_t runStamp;
  int32_t flags;
  int32_t object;
  bool repeat;
  DelayedCallback callback;  // null: removed
  CleanupCallback cleanup;
  void* userData;
};
struct ForcedStepper {
  // A ring: the resume taken from the front leaves room for the one queued at the back.
  static constexpr uint32_t kSlots = 64;
  ForcedResume queue[kSlots];
  uint32_t head = 0;
  uint32_t tail = 0;
  int32_t runCounter = 0;
  uint32_t end = 0;
  int32_t frameCount = 0;
  double now = 0.0;
  int32_t ownerID = 0;
  Object* owner = nullptr;
  uint32_t erasures = 0;
  uint32_t shard = 0;
  int32_t refCount = 1;
  // The record's owner, cleared by a stop.
  Object* recordOwner = nullptr;
};
ForcedStepper gForced;
// The scheduler's slot.
ForcedStepper* volatile gForcedSlot = &gForced;

// The ways the benchmark never takes; each stands for work the rules would force there.
[[gnu::noinline]] Object* ForcedLookUp(int32_t instanceID) { return LookupObjectInMemory(instanceID); }
[[gnu::noinline]] void ForcedFinish() { std::abort(); }
[[gnu::noinline]] void ForcedInsertInOrder() { std::abort(); }

void ForcedRelease(void*) {
  if (--gForced.refCount == 0) [[unlikely]]
    ForcedFinish();
}

void ForcedContinue(Object* object, void*) {
  ForcedStepper& forced = gForced;
  if (object == nullptr || object != forced.recordOwner) [[unlikely]]
    return;
  bool moved = false;
  ScriptingExceptionPtr exception = nullptr;
  ScriptingMethodPtr stepper = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
  ScriptingCallStaticObjectAddressBody(stepper, gIterator, &moved, &exception);
  if (exception != nullptr) [[unlikely]] {
    LogScriptingException(exception, forced.ownerID, "");
    return;
  }
  if (!moved || forced.recordOwner == nullptr) [[unlikely]]
    return;
  ScriptingObjectPtr value = nullptr;
  ScriptingCallObjectBody(gCurrent, gIterator, &value, &exception);
  if (exception != nullptr) [[unlikely]] {
    LogScriptingException(exception, forced.ownerID, "");
    return;
  }
  if (value != nullptr) [[unlikely]]
    return;
  ++forced.refCount;
  ForcedStepper* queue = gForcedSlot;
  if (queue == nullptr) [[unlikely]]
    return ForcedRelease(nullptr);
  const FrameClock& clock = GetFrameClock();
  const double now = clock.inFixedStep ? clock.fixedStepTime : clock.frameTime;
  double timeBase = DBL_MAX;
  if (clock.frameTime < timeBase) timeBase = clock.frameTime;
  const double dueTime = 0.0 + timeBase;
  if (queue->tail - queue->head >= ForcedStepper::kSlots - 1 || !(dueTime <= now) ||
      (queue->tail != queue->head && dueTime < queue->queue[(queue->tail - 1) % ForcedStepper::kSlots].dueTime))
      [[unlikely]]
    return ForcedInsertInOrder();
  queue->queue[queue->tail++ % ForcedStepper::kSlots] =
      ForcedResume{dueTime, clock.frameCount + 1, queue->runCounter, kDelayedCallFrame | kDelayedCallNextFrame,
                   forced.recordOwner->GetInstanceID(), false, &ForcedContinue, &ForcedRelease, nullptr};
}

[[gnu::noinline]] void ForcedPass(int modeMask) {
  ForcedStepper& forced = gForced;
  const FrameClock& clock = GetFrameClock();
  // The clock and the walk's end as the pass read them are kept in the record, so that the callbacks
  // need no registers saved around them and the walk reads them back afterwards.
  forced.now = clock.inFixedStep ? clock.fixedStepTime : clock.frameTime;
  forced.frameCount = clock.frameCount;
  ++forced.runCounter;
  // Entries queued during the run carry its stamp: the walk ends where the queue ended when it began.
  forced.end = forced.tail;
  for (uint32_t at = forced.head; at != forced.end; ++at) {
    ForcedResume& slot = forced.queue[at % ForcedStepper::kSlots];
    if (slot.callback == nullptr) continue;
    if (!(slot.dueTime <= forced.now)) break;
    if ((slot.flags & modeMask) == 0 || slot.runStamp == forced.runCounter || slot.frameGate > forced.frameCount)
      continue;
    if (slot.repeat) [[unlikely]]
      continue;  // none is queued here
    const DelayedCallback callback = slot.callback;
    void* const userData = slot.userData;
    Object* object = slot.object == forced.ownerID && forced.erasures == GetInstanceIDMap().ErasureCountOfShard(forced.shard)
                         ? forced.owner
                         : ForcedLookUp(slot.object);
    slot.callback = nullptr;
    // The front is a lower bound of the first live entry: it moves past a removed front only.
    if (at == forced.head) forced.head = at + 1;
    if (object != nullptr) callback(object, userData);
    // The queuing's room test keeps the slot before the front free, so the slot just emptied is not
    // written again in the callback: the clean-up is read there after it.
    const ForcedResume& ran = forced.queue[at % ForcedStepper::kSlots];
    if (ran.cleanup != nullptr) ran.cleanup(ran.userData);
  }
}

void ForcedStepOnly(benchmark::State& state) {
  ForcedStepper& forced = gForced;
  forced.head = forced.tail = 0;
  forced.queue[forced.tail++] = ForcedResume{GetFrameClock().frameTime, -1, 0, kDelayedCallFrame | kDelayedCallNextFrame,
                                             forced.ownerID, false, &ForcedContinue, &ForcedRelease, nullptr};
  for (auto _ : state) {
    GetFrameClock().frameCount++;
    ForcedPass(kDelayedCallFrame);
  }
  state.SetItemsProcessed(state.iterations());
}

void TwoInvocations(benchmark::State& state) {
  ScriptingInvocationNoArgs invocation(gEmptyMethod);
  invocation.target = gEmptyTarget;
  ScriptingExceptionPtr exception = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(invocation.Invoke(&exception));
    benchmark::DoNotOptimize(invocation.Invoke(&exception));
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "Update over 10,000 script components vs 10,000 indirect calls (aim <= 15)",
                       "ScriptUpdatePass", "IndirectCalls");
  PrintRatioSpreadLine(reporter, "Update over 10,000 script components vs only the liveness, active test and guarded call",
                       "ScriptUpdatePass", "ForcedCallsOnly");
  PrintRatioSpreadLine(reporter, "only the liveness, active test and guarded call vs 10,000 indirect calls",
                       "ForcedCallsOnly", "IndirectCalls");
  PrintRatioSpreadLine(reporter, "coroutine step vs two invocations (aim <= 1.5)", "CoroutineStep", "TwoInvocations");
  PrintRatioSpreadLine(reporter, "coroutine step vs only its two direct calls", "CoroutineStep", "StepCallsOnly");
  PrintRatioSpreadLine(reporter, "only the step's two direct calls vs two invocations", "StepCallsOnly", "TwoInvocations");
  PrintRatioSpreadLine(reporter, "coroutine step vs only what the rules force on a step", "CoroutineStep", "ForcedStepOnly");
  PrintRatioSpreadLine(reporter, "only what the rules force on a step vs two invocations", "ForcedStepOnly",
                       "TwoInvocations");
  RecordAim(reporter, "Update over 10,000 script components", "<= 15", "ScriptUpdatePass", "IndirectCalls",
            "10,000 C++ indirect calls");
  RecordAim(reporter, "  reference: only the liveness, active test and guarded call", "(what the rule forces)",
            "ForcedCallsOnly", "IndirectCalls", "10,000 C++ indirect calls");
  RecordAim(reporter, "  Update pass against that reference", "<= 1.2", "ScriptUpdatePass", "ForcedCallsOnly",
            "the liveness, active test and guarded call");
  RecordAim(reporter, "coroutine step (MoveNext, Current, the queued resume)", "<= 1.5", "CoroutineStep",
            "TwoInvocations", "two plain invocations");
  RecordAim(reporter, "  reference: only the step's two direct calls", "(what the step includes)", "StepCallsOnly",
            "TwoInvocations", "two plain invocations");
  RecordAim(reporter, "  reference: only what the rules force on a step", "(what the rule forces)", "ForcedStepOnly",
            "TwoInvocations", "two plain invocations");
  RecordAim(reporter, "  coroutine step against that reference", "<= 1.2", "CoroutineStep", "ForcedStepOnly",
            "what the rules force on a step");
}

}  // namespace

int main(int argc, char** argv) {
  // The ratios need a spread, so a run gets five repetitions unless the command line asks for a count.
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"script_component_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  gCalls = static_cast<DelayedCallManager*>(ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotDelayedCallManager, gCalls);

  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "EmptyUpdate"));
  if (script == nullptr || script->GetClass() == nullptr) {
    std::fprintf(stderr, "script_component_bench: the bridge test assemblies did not load\n");
    return 1;
  }
  // A hundred game objects of a hundred components each.
  std::vector<GameObject*> holders;
  std::vector<MonoBehaviour*> behaviours;
  MonoBehaviour* last = nullptr;
  for (int i = 0; i < kBehaviours; ++i) {
    if (i % 100 == 0) holders.push_back(&bridge_test::MakeGameObject("holder"));
    last = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    holders.back()->AddComponentInternal(last);
    last->SetScript(PPtr<MonoScript>(script));
    behaviours.push_back(last);
  }
  ScriptingMethodPtr emptyUpdate =
      ScriptingClassFindMethod(FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "EmptyUpdate"), "Update", 0);
  if (!ScriptingMethodIsDirectVoid(emptyUpdate)) {
    std::fprintf(stderr, "script_component_bench: EmptyUpdate.Update cannot be called directly\n");
    return 1;
  }
  for (size_t i = 0; i < behaviours.size(); ++i)
    gForcedCalls.push_back(ForcedCall{behaviours[i]->GetInstance(), emptyUpdate, holders[i / 100]});
  for (GameObject* holder : holders) holder->Activate();
  GetBehaviourManager().Update();  // every behaviour's start has run

  ScriptingClassPtr steps = FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "Steps");
  ScriptingObjectPtr forever = ScriptingObjectNew(steps);
  ScriptingInvocation ctor(steps, ".ctor");
  ctor.target = forever;
  ctor.arguments.AddInt(8);
  ctor.InvokeWithoutSlot();
  StartCoroutineWithIterator(*last, forever);
  gIterator = forever;
  gStepper = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
  gCurrent = ScriptingObjectGetVirtualMethod(forever, GetScriptingManager().GetCommonClasses().iEnumeratorGetCurrent);
  bool probeMoved = false;
  ScriptingObjectPtr probeValue = nullptr;
  ScriptingExceptionPtr probeException = nullptr;
  if (gStepper == nullptr || gCurrent == nullptr ||
      !ScriptingCallStaticObjectAddressDirect(gStepper, forever, &probeMoved, &probeException) ||
      !ScriptingCallObjectDirect(gCurrent, forever, &probeValue, &probeException)) {
    std::fprintf(stderr, "script_component_bench: the coroutine's step cannot be called directly\n");
    return 1;
  }
  // The reference steps the same iterator for the same owner.
  gForced.owner = last;
  gForced.recordOwner = last;
  gForced.ownerID = last->GetInstanceID();
  gForced.erasures = GetInstanceIDMap().ErasureCount(gForced.ownerID);
  gForced.shard = static_cast<uint32_t>(ShardedInstanceIDMap::ShardIndex(gForced.ownerID));
  gEmptyMethod = ScriptingClassFindMethod(FindScriptingClass("BridgeScripts.dll", "Bridge.Scripts", "EmptyUpdate"), "Update", 0);
  gEmptyTarget = last->GetInstance();

  for (auto* b : {benchmark::RegisterBenchmark("ScriptUpdatePass", ScriptUpdatePass),
                  benchmark::RegisterBenchmark("IndirectCalls", IndirectCalls),
                  benchmark::RegisterBenchmark("ForcedCallsOnly", ForcedCallsOnly),
                  benchmark::RegisterBenchmark("CoroutineStep", CoroutineStep),
                  benchmark::RegisterBenchmark("StepCallsOnly", StepCallsOnly),
                  benchmark::RegisterBenchmark("ForcedStepOnly", ForcedStepOnly),
                  benchmark::RegisterBenchmark("TwoInvocations", TwoInvocations)})
    if (!repetitionsGiven) b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  for (GameObject* holder : holders) DestroyGameObjectHierarchy(*holder);
  DestroySingleObject(gCalls);
  SetManagerInContext(kManagerSlotDelayedCallManager, nullptr);
  DestroySingleObject(script);
  DestroySingleObject(manager);
  return result;
}
