// A notification's user info of 1,000 entries (string keys, 64-bit numbers) handed to scripts as a
// managed Hashtable, against managed code filling the same Hashtable: a new key string, a boxed value and
// the table's Add per entry, as the generated code of a script runs them (aim: at most 1.5x: the
// conversion adds the property-list walk and one invocation per Add).
// Prints the ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "mscorlib.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/iOS/NotificationBindings.h"

namespace {

constexpr int kEntries = 1000;
MonoManager* gManager = nullptr;
PlistValue gUserInfo;
std::vector<std::string> gKeys;

void ConvertUserInfo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlistDictionaryToManagedDictionary(gUserInfo));
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void FillFromManagedCode(benchmark::State& state) {
  const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
  for (auto _ : state) {
    auto* table = reinterpret_cast<System_Collections_Hashtable_o*>(ScriptingObjectNew(common.hashtable));
    System_Collections_Hashtable_ctor(table, nullptr);
    for (int i = 0; i < kEntries; ++i) {
      int64_t value = i;
      System_Collections_Hashtable_Add(table, reinterpret_cast<TravikObject*>(ScriptingStringNew(gKeys[i].c_str())),
                                       ScriptingValueBox(common.int64, &value), nullptr);
    }
    benchmark::DoNotOptimize(table);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "user info to Hashtable vs managed fill (aim <= 1.5)", "UserInfoToHashtable",
                       "ManagedHashtableFill");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"user_info_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  gManager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  gManager->AllocateInstanceID();
  gManager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  gManager->AfterLoad(0);
  gUserInfo = PlistValue::Dictionary();
  for (int i = 0; i < kEntries; ++i) {
    gKeys.push_back("entry-" + std::to_string(i));
    gUserInfo.Set(gKeys.back(), PlistValue::Integer(i));
  }
  if (GetScriptingManager().GetCommonClasses().hashtable == nullptr) {
    std::fprintf(stderr, "user_info_bench: the class library did not load\n");
    return 1;
  }
  // Repetitions come from the command line (--benchmark_repetitions).
  benchmark::RegisterBenchmark("UserInfoToHashtable", ConvertUserInfo);
  benchmark::RegisterBenchmark("ManagedHashtableFill", FillFromManagedCode);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroySingleObject(gManager);
  return result;
}
