// The UI-facing handles' steady state against their peers, in the same run:
//   a script text generator's Populate of an unchanged 20-character label (the cached answer) vs a C++
//   comparison of the same settings fields and text (aim: at most 3x);
//   before the runs, the program checks that the cached Populate and a list pool's Get and Release keep
//   no collector bytes once warm, and fails when they do.
// Prints the ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <gc/gc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "vm/Class.h"

namespace {

using Settings = OrvexEngine_TextGenerationSettings_t;

constexpr const char* kLabel = "Orvex 2 - 1 Visitors";  // 20 characters

OrvexEngine_TextGenerator_o* gGenerator;
TravikString* gProbe;  // the label as a string of its own, so the text is compared, not the reference
Settings gSettings;

// A class of the engine's or the UI's assembly.
TravikClass* EngineClass(const char* namespaceName, const char* name) {
  for (const char* assemblyName : {"OrvexEngine", "OrvexEngine.UI"}) {
    const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), assemblyName);
    if (assembly == nullptr) continue;
    if (TravikClass* klass = travik_class_from_name(travik_assembly_get_image(assembly), namespaceName, name)) return klass;
  }
  std::fprintf(stderr, "no class %s.%s\n", namespaceName, name);
  std::abort();
}

Settings LabelSettings(OrvexEngine_Font_o* font) {
  Settings s{};
  s.font = font;
  s.color = {1, 1, 1, 1};
  s.lineSpacing = 1;
  s.richText = true;
  s.scaleFactor = 1;
  s.textAnchor = 4;
  s.resizeTextMinSize = 10;
  s.resizeTextMaxSize = 40;
  s.updateBounds = true;
  s.generationExtents = {160, 30};
  s.pivot = {0.5f, 0.5f};
  return s;
}

void Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OrvexEngine_TextGenerator_Populate(gGenerator, gProbe, gSettings, nullptr));
  state.SetItemsProcessed(state.iterations());
}

// The same question asked of plain C++ records: the text compared by its UTF-16 units, the floats by the
// same relative tolerance, the rest exactly, the font by its instance ID.
struct PeerSettings {
  int fontID;
  float color[4];
  int fontSize;
  float lineSpacing;
  bool richText;
  float scaleFactor;
  int fontStyle, textAnchor;
  bool alignByGeometry, bestFit;
  int minSize, maxSize;
  bool updateBounds;
  int verticalOverflow, horizontalOverflow;
  float extents[2], pivot[2];
};

inline bool Near(float a, float b) {
  const float absA = std::fabs(a), absB = std::fabs(b);
  const float relative = 1e-6f * (absA > absB ? absA : absB);
  const float floor = 1.17549435e-38f * 8.0f;
  return std::fabs(b - a) < (relative > floor ? relative : floor);
}

bool SameSettings(const PeerSettings& a, const PeerSettings& b) {
  return Near(a.color[0], b.color[0]) && Near(a.color[1], b.color[1]) && Near(a.color[2], b.color[2]) &&
         Near(a.color[3], b.color[3]) && a.fontSize == b.fontSize && Near(a.scaleFactor, b.scaleFactor) &&
         a.minSize == b.minSize && a.maxSize == b.maxSize && Near(a.lineSpacing, b.lineSpacing) &&
         a.fontStyle == b.fontStyle && a.richText == b.richText && a.textAnchor == b.textAnchor &&
         a.alignByGeometry == b.alignByGeometry && a.bestFit == b.bestFit && a.updateBounds == b.updateBounds &&
         a.horizontalOverflow == b.horizontalOverflow && a.verticalOverflow == b.verticalOverflow &&
         Near(a.extents[0], b.extents[0]) && Near(a.extents[1], b.extents[1]) && Near(a.pivot[0], b.pivot[0]) &&
         Near(a.pivot[1], b.pivot[1]) && a.fontID == b.fontID;
}

void Peer(benchmark::State& state) {
  const PeerSettings last{12345, {1, 1, 1, 1}, 0, 1, true, 1, 0, 4, false, false, 10, 40, true, 0, 0, {160, 30}, {0.5f, 0.5f}};
  PeerSettings probe = last;
  const std::u16string lastText(u"Orvex 2 - 1 Visitors");
  std::u16string probeText(lastText);
  bool valid = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(probe);
    benchmark::DoNotOptimize(probeText.data());
    const bool same = probeText.size() == lastText.size() &&
                      std::memcmp(probeText.data(), lastText.data(), lastText.size() * sizeof(char16_t)) == 0 &&
                      SameSettings(last, probe);
    benchmark::DoNotOptimize(same ? valid : !valid);
  }
  state.SetItemsProcessed(state.iterations());
}

struct PoolCalls {
  const MethodInfo* get;
  const MethodInfo* release;
};

PoolCalls Vector3ListPool() {
  const TravikType* argument = travik_class_get_type(EngineClass("OrvexEngine", "Vector3"));
  TravikClass* pool = travik::vm::Class::GetGenericInstance(EngineClass("OrvexEngine.UI", "ListPool`1"), &argument, 1);
  travik::vm::Class::Init(pool);
  return {travik::vm::Class::GetMethodFromName(pool, "Get", 0), travik::vm::Class::GetMethodFromName(pool, "Release", 1)};
}

// Collector bytes taken by `rounds` more rounds after one warm-up round; 0 is the aim.
template <class Round>
size_t BytesAfterWarmUp(Round&& round, int rounds) {
  round();
  const size_t before = GC_get_total_bytes();
  for (int i = 0; i < rounds; ++i) round();
  return GC_get_total_bytes() - before;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "cached Populate of a 20-character label vs C++ comparison (aim <= 3)", "CachedPopulate",
                       "CppComparison");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"ui_handles_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);

  // A font handle as a live font's wrapper has it; the cached path compares handles only.
  auto* font = reinterpret_cast<OrvexEngine_Font_o*>(travik_object_new(EngineClass("OrvexEngine", "Font")));
  font->m_InstanceID = 12345;
  gSettings = LabelSettings(font);
  gGenerator = reinterpret_cast<OrvexEngine_TextGenerator_o*>(travik_object_new(EngineClass("OrvexEngine", "TextGenerator")));
  OrvexEngine_TextGenerator_ctor(gGenerator, 20, nullptr);
  OrvexEngine_TextGenerator_Populate(gGenerator, travik_string_new_utf8(kLabel), gSettings, nullptr);
  gProbe = travik_string_new_utf8(kLabel);

  const size_t populateBytes =
      BytesAfterWarmUp([] { OrvexEngine_TextGenerator_Populate(gGenerator, gProbe, gSettings, nullptr); }, 10000);
  const PoolCalls pool = Vector3ListPool();
  const size_t poolBytes = BytesAfterWarmUp(
      [&pool] {
        void* first = travik::CallMethodBody<void*>(pool.get, nullptr);
        void* second = travik::CallMethodBody<void*>(pool.get, nullptr);
        travik::CallMethodBody(pool.release, nullptr, second);
        travik::CallMethodBody(pool.release, nullptr, first);
      },
      10000);
  std::printf("Collector bytes after warm-up: cached Populate %zu, list pool Get/Release %zu (aim 0)\n", populateBytes,
              poolBytes);
  if (populateBytes != 0 || poolBytes != 0) return 1;

  for (auto* b : {benchmark::RegisterBenchmark("CachedPopulate", Ours), benchmark::RegisterBenchmark("CppComparison", Peer)})
    b->Repetitions(5);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
