// The input field's text assignment under integer validation against a plain C++ filter loop, in the
// same run:
//   setting 10,000 characters of digits, letters and minus signs on an integer field (each character
//   passed through the field's rules at the length built so far, then the value-changed event) vs a C++
//   loop keeping the same characters and making the managed string of them (aim: at most 3x).
// Two texts differing in their first character alternate, so that every assignment changes the content.
// Before the runs the program checks that both keep the same characters. Prints the ratio (median and
// spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/Settings/InputManager.h"
#include "vm/String.h"
#include "BridgeBenchSupport.h"

namespace {

constexpr int kCharacters = 10000;
constexpr int32_t kIntegerNumber = 2;

OrvexEngine_UI_InputField_o* gField = nullptr;
TravikString* gTexts[2] = {};
std::u16string gUnits[2];

void ManagedAssign(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) OrvexEngine_UI_InputField_set_text(gField, gTexts[i++ & 1], nullptr);
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The integer rule on its own, for a whole assignment: digits, and a minus only as the first kept unit.
TravikString* NativeFilter(const std::u16string& units) {
  std::u16string kept;
  kept.reserve(units.size());
  for (char16_t c : units) {
    if ((c >= u'0' && c <= u'9') || (c == u'-' && kept.empty())) kept.push_back(c);
  }
  return travik::vm::String::NewUtf16(kept.data(), static_cast<int32_t>(kept.size()));
}

void NativeLoop(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(NativeFilter(gUnits[i++ & 1]));
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per assignment, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "10,000 characters under integer validation vs the plain filter (aim <= 3)", "ManagedAssign", "NativeLoop");
  RecordAim(reporter, "InputField text assignment of 10,000 characters under integer validation", "<= 3", "ManagedAssign", "NativeLoop",
            "a plain C++ loop keeping the same characters and making their managed string");
}

std::u16string View(TravikString* s) { return std::u16string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s)); }

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"input_field_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  ScriptingClassPtr klass = FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "InputField");
  if (klass == nullptr) {
    std::fprintf(stderr, "input_field_bench: the UI assembly did not load\n");
    return 1;
  }
  // The composition string the field's positions count past.
  auto* input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotInputManager, input);

  GameObject* g = CreateGameObjectWithHideFlags("field", false, 0, "RectTransform", nullptr);
  MonoScript* script = CreateMonoScriptForClass(klass);
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g->AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  g->Activate();
  gField = reinterpret_cast<OrvexEngine_UI_InputField_o*>(behaviour->GetInstance());
  OrvexEngine_UI_InputField_set_contentType(gField, kIntegerNumber, nullptr);

  static const char16_t kPattern[] = u"12a3-45b6.7";
  for (int t = 0; t < 2; ++t) {
    gUnits[t] = t == 0 ? u"-" : u"9";
    while (gUnits[t].size() < kCharacters) gUnits[t].push_back(kPattern[gUnits[t].size() % 11]);
    gTexts[t] = travik::vm::String::NewUtf16(gUnits[t].data(), kCharacters);
    // Held by a handle: the collector does not see these globals.
    travik_gchandle_new(reinterpret_cast<TravikObject*>(gTexts[t]), 0);
  }
  int result = 0;
  for (int t = 0; t < 2; ++t) {
    OrvexEngine_UI_InputField_set_text(gField, gTexts[t], nullptr);
    if (View(gField->m_Text) != View(NativeFilter(gUnits[t]))) {
      std::fprintf(stderr, "input_field_bench: the field and the plain filter keep different characters (%d and %d)\n",
                   travik_string_length(gField->m_Text), travik_string_length(NativeFilter(gUnits[t])));
      result = 1;
    }
  }

  for (auto* b : {benchmark::RegisterBenchmark("ManagedAssign", ManagedAssign), benchmark::RegisterBenchmark("NativeLoop", NativeLoop)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  SetManagerInContext(kManagerSlotInputManager, nullptr);
  return result;
}
