// A float parameter set by name as a character script sets it, through the managed Animator.SetFloat and
// its registered native, against the native called directly with the same wrapper, name and value, in the
// same run (aim: at most 1.3x: the managed form adds one forward and the wrapper's resolved internal call).
// The Animator plays a controller of one state and four float parameters, the one set the last. Before
// the runs the program checks that both reach the parameter and that warm calls take no engine or managed
// heap bytes, and fails otherwise.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Animation/Controllers/ControllerStandIn.h"
#include "BridgeBenchSupport.h"
#include "BridgeEngine.h"
#include "BuildPaths.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "TravikApi.h"
#include "bench/Common/HeapHeld.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

// The position in this array is the parameter's position in the controller, since main adds the
// ids in this order. "Speed" has index 3 of 0 to 3, so a name appended after it would end its
// place as the last one.
const char* const kParameters[] = {"Direction", "Lean", "Turn", "Speed"};

// Both globals are filled in by main before any benchmark is registered, because the benchmark
// functions receive nothing but their state.
OrvexEngine_Animator_o* gAnimator = nullptr;
TravikString* gName = nullptr;

// Hashes the characters without the terminating zero. Parameters and the state enter the
// controller under this id alone, so a set by name reaches its parameter only while the lookup
// hashes names the same way.
uint32_t Crc(const char* text) { return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text))); }

void ThroughBinding(benchmark::State& state) {
  float value = 0.0f;
  for (auto _ : state) {
    OrvexEngine_Animator_SetFloat(gAnimator, gName, value, nullptr);
    // Both loops start at 0 and step by 0.25 (0, 0.25, 0.5), so the addition costs the same in
    // either row and the ratio compares the calls.
    value += 0.25f;
  }
  state.SetItemsProcessed(state.iterations());
}

void Native(benchmark::State& state) {
  float value = 0.0f;
  for (auto _ : state) {
    // The casts only change the pointer types: the wrapper and string are the very objects the
    // managed call gets.
    Animator_CUSTOM_SetFloatString(reinterpret_cast<ScriptingObjectPtr>(gAnimator), reinterpret_cast<ScriptingStringPtr>(gName),
                                   value);
    value += 0.25f;
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The row names here must match the strings registered in main, the measured row first and its
  // peer second.
  PrintRatioSpreadLine(reporter, "Animator.SetFloat by name vs its native called directly (aim <= 1.3)",
                       "SetFloatBinding", "SetFloatNative");
  RecordAim(reporter, "Animator.SetFloat by name through its binding", "<= 1.3", "SetFloatBinding", "SetFloatNative",
            "Animator_CUSTOM_SetFloatString");
}

}  // namespace

int main(int argc, char** argv) {
  // Declared first, so it is destroyed last, after the manager has been destroyed at the end of
  // main.
  EngineBenchmarkScope engine;
  static const char* const args[] = {"animator_parameter_bench"};
  MonoManager* manager = StartBridgeScripting(build_paths::kBridgeTestDataDir, args);
  // Stays 1 unless the benchmarks run, so a failed check still goes through the teardown below and
  // then reports failure.
  int result = 1;
  {
    // Holds the controller's constant data. It is declared before the controller is made and ends
    // with this block, after the controller is destroyed, so the data outlives its user.
    kinemo::memory::ChainedAllocator constants;
    auto& controller = *NewObjectWithLabel<controller_playable_test::ControllerStandIn>(kMemAnimation, __FILE__, __LINE__);
    kinemo_test::MachineSpec machine;
    machine.states.resize(1);
    machine.states[0].id = Crc("Idle");
    std::vector<std::pair<uint32_t, uint32_t>> parameters;
    for (const char* name : kParameters) parameters.push_back({Crc(name), kinemo::kFloatType});
    controller.constant = controller_playable_test::BuildController(constants, {machine}, {{0, 0, 1}}, parameters);
    GameObject* holder = CreateGameObject("Character");
    auto* animator = static_cast<Animator*>(AddComponent(*holder, kClassIDAnimator, nullptr, nullptr));
    animator->SetController(&controller);
    gAnimator = reinterpret_cast<OrvexEngine_Animator_o*>(GetScriptingWrapperForObject(animator));
    gName = reinterpret_cast<TravikString*>(ScriptingStringNew("Speed"));
    if (!animator->IsInitialised() || gAnimator == nullptr) {
      std::fprintf(stderr, "animator_parameter_bench: the Animator did not bind its controller\n");
    } else {
      // Two different values are used so that the second read cannot pass on what the first set
      // left behind. Both are exact in binary, which allows the plain comparison below. These
      // calls also do any first-call work before the heap readings start.
      OrvexEngine_Animator_SetFloat(gAnimator, gName, 2.5f, nullptr);
      const float managed = OrvexEngine_Animator_GetFloat(gAnimator, gName, nullptr);
      Animator_CUSTOM_SetFloatString(reinterpret_cast<ScriptingObjectPtr>(gAnimator), reinterpret_cast<ScriptingStringPtr>(gName),
                                     -4.0f);
      const float native = OrvexEngine_Animator_GetFloat(gAnimator, gName, nullptr);
      const int64_t held = HeapHeld();
      const uint64_t managedBefore = travik_gc_get_allocated_bytes();
      for (int i = 0; i < 1000; ++i) OrvexEngine_Animator_SetFloat(gAnimator, gName, static_cast<float>(i), nullptr);
      const int64_t kept = HeapHeld() - held;
      const uint64_t managedBytes = travik_gc_get_allocated_bytes() - managedBefore;
      // Printed only after both differences are taken, so output buffers cannot count towards
      // them.
      std::printf("engine heap bytes and blocks kept by 1,000 warm calls: %lld; managed heap bytes: %llu\n",
                  static_cast<long long>(kept), static_cast<unsigned long long>(managedBytes));
      if (managed != 2.5f || native != -4.0f) {
        std::fprintf(stderr, "animator_parameter_bench: a set did not reach the parameter (%g, %g)\n", managed, native);
      } else if (kept != 0 || managedBytes != 0) {
        std::fprintf(stderr, "animator_parameter_bench: warm calls took heap bytes\n");
      } else {
        for (auto* b : {benchmark::RegisterBenchmark("SetFloatBinding", ThroughBinding),
                        benchmark::RegisterBenchmark("SetFloatNative", Native)})
          b->Repetitions(5);
        result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
      }
    }
    // The Animator lets go of the controller first, then goes with its GameObject, and only then
    // is the controller destroyed.
    animator->SetController(nullptr);
    DestroyObjectImmediate(holder, true);
    DestroySingleObject(&controller);
  }
  DestroySingleObject(manager);
  return result;
}
