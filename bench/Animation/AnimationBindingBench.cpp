// Binding a clip's curves against a peer measured in the same run: 1,000 float curves on a camera's
// fields (its class table built before) bound through the property binding cache, against std::lower_bound
// of the same 1,000 hashes over the same sorted table; aim at most 1.5. A reference line does only what
// every binding must: find the component of each curve's class, then look the hash up in the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/RatioReporter.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kCurves = 1000;

struct BindingScene {
  GameObject* holder = nullptr;
  std::vector<GenericBinding> bindings;
};

BindingScene& TheScene() {
  static BindingScene scene;
  return scene;
}

uint32_t Crc(const char* text) { return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text))); }

void BM_BindCurves(benchmark::State& state) {
  BindingScene& scene = TheScene();
  animation::PropertyBindingCache& cache = *animation::GetPropertyBindingCache();
  Transform& transform = *scene.holder->GetTransform();
  for (auto _ : state) {
    for (const GenericBinding& binding : scene.bindings) {
      BoundProperty bound;
      benchmark::DoNotOptimize(cache.BindGeneric(binding, transform, bound));
      benchmark::DoNotOptimize(bound.target);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_BindCurves);

void BM_LowerBoundTable(benchmark::State& state) {
  BindingScene& scene = TheScene();
  const animation::PropertyTable& table = *animation::GetPropertyBindingCache()->GetClassTable(kClassIDCamera);
  const animation::PropertyEntry* begin = table.Entries();
  const animation::PropertyEntry* end = begin + table.count;
  auto* base = reinterpret_cast<uint8_t*>(scene.holder);
  for (auto _ : state) {
    for (const GenericBinding& binding : scene.bindings) {
      const animation::PropertyEntry* entry =
          std::lower_bound(begin, end, binding.attribute,
                           [](const animation::PropertyEntry& e, uint32_t hash) { return e.attributeHash < hash; });
      void* target = entry != end && entry->attributeHash == binding.attribute ? base + entry->byteOffset : nullptr;
      benchmark::DoNotOptimize(target);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_LowerBoundTable);

// What the rule forces a binding to do, in its fastest form: find the component of the binding's class on
// the game object (the target is a field of that component) and search its class table through the
// table's hash index, the quickest search the table offers.
void BM_ComponentAndTableLookup(benchmark::State& state) {
  BindingScene& scene = TheScene();
  const animation::PropertyTable& table = *animation::GetPropertyBindingCache()->GetClassTable(kClassIDCamera);
  GameObject& gameObject = *scene.holder;
  for (auto _ : state) {
    for (const GenericBinding& binding : scene.bindings) {
      Component* component = gameObject.QueryComponentByClass(binding.classID);
      const animation::PropertyEntry* entry = animation::FindPropertyEntry(table, binding.attribute);
      void* target = component != nullptr && entry != nullptr
                         ? reinterpret_cast<uint8_t*>(component) + entry->byteOffset
                         : nullptr;
      benchmark::DoNotOptimize(target);
    }
  }
  state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_ComponentAndTableLookup);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nBinding %d float curves against std::lower_bound over the sorted table (aim: at most 1.5):\n",
              kCurves);
  PrintRatioLine(reporter, "property binding vs lower_bound", "BM_BindCurves", "BM_LowerBoundTable");
  std::printf("Against what the binding must do at least (find the component of the curve's class, then look up):\n");
  PrintRatioLine(reporter, "property binding vs component + table lookup", "BM_BindCurves", "BM_ComponentAndTableLookup");
  RecordAim(reporter, "Property binding of 1,000 curves", "<= 1.5", "BM_BindCurves", "BM_LowerBoundTable",
            "std::lower_bound over the sorted table");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  animation::PropertyBindingCache::Initialize();
  BindingScene& scene = TheScene();
  scene.holder = CreateGameObject("holder");
  AddComponent(*scene.holder, kClassIDCamera, nullptr, nullptr);
  // The camera's animatable fields and a few names it does not have, in a shuffled order.
  const char* names[] = {"m_Depth", "field of view", "near clip plane", "far clip plane", "orthographic size",
                         "m_NormalizedViewPortRect.x", "m_NormalizedViewPortRect.width", "m_BackGroundColor.r",
                         "m_HDR", "m_Enabled", "m_StereoSeparation", "m_Missing", "m_Other"};
  for (int i = 0; i < kCurves; ++i) {
    GenericBinding binding;
    binding.path = 1;
    binding.classID = kClassIDCamera;
    binding.attribute = Crc(names[(i * 7) % (sizeof(names) / sizeof(names[0]))]);
    scene.bindings.push_back(binding);
  }
  BoundProperty first;
  animation::GetPropertyBindingCache()->BindGeneric(scene.bindings[0], *scene.holder->GetTransform(), first);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyObjectImmediate(scene.holder, true);
  animation::PropertyBindingCache::Cleanup();
  return result;
}
