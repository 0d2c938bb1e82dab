// The layout rebuild against a native loop computing the same rectangles, in the same run:
//   a column of 40 rows of 25 leaves (1,000 leaves with hand-set preferred sizes, every group stretching
//   its children) marked and rebuilt by one canvas update pass vs a C++ two-pass loop working out the
//   same sizes and positions and writing them into the same rect transforms (aim: at most 3x).
// Before the runs the program checks that the native loop gives the rectangles the rebuild gave, and that
// a pass after warm-up takes no managed heap bytes. Prints the ratio (median and spread over the
// repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "BridgeBenchSupport.h"

namespace {

constexpr int kRows = 40;
constexpr int kLeavesPerRow = 25;
constexpr float kRootWidth = 2000.0f;
constexpr float kRootHeight = 1600.0f;
constexpr float kSpacing = 2.0f;

GameObject* gRoot = nullptr;
OrvexEngine_RectTransform_o* gRootRect = nullptr;
std::vector<RectTransform*> gRows;
std::vector<RectTransform*> gLeaves;
std::vector<float> gPreferredWidths, gPreferredHeights;

void LayoutFrame() {
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, gRootRect, nullptr);
  OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
}

void LayoutRebuild(benchmark::State& state) {
  for (auto _ : state) LayoutFrame();
  state.SetItemsProcessed(state.iterations() * kRows * kLeavesPerRow);
}

// The child placed from the parent's left (axis 0) or top (axis 1) edge, as the groups place it.
void Place(RectTransform& rect, int axis, float inset, float size) {
  Vector2f anchorMin = rect.GetAnchorMin(), anchorMax = rect.GetAnchorMax(), sizeDelta = rect.GetSizeDelta();
  Vector2f anchored = rect.GetAnchoredPosition();
  const float pivot = axis == 0 ? rect.GetPivot().x : rect.GetPivot().y;
  if (axis == 0) {
    anchorMin.x = anchorMax.x = 0.0f;
    sizeDelta.x = size;
    anchored.x = inset + pivot * size;
  } else {
    anchorMin.y = anchorMax.y = 1.0f;
    sizeDelta.y = size;
    anchored.y = -inset - (1.0f - pivot) * size;
  }
  rect.SetAnchorMin(anchorMin);
  rect.SetAnchorMax(anchorMax);
  rect.SetSizeDelta(sizeDelta);
  rect.SetAnchoredPosition(anchored);
}

// A run of children along an axis with every flexible size 1 and no minimum: each child's share of the
// space between its preferred total and the run's size.
void PlaceRun(const float* preferred, int count, RectTransform* const* children, float size) {
  float totalPreferred = 0.0f;
  for (int i = 0; i < count; ++i) totalPreferred += preferred[i] + kSpacing;
  totalPreferred -= kSpacing;
  const float t = totalPreferred == 0.0f ? 0.0f : std::clamp(size / totalPreferred, 0.0f, 1.0f);
  const float extra = size > totalPreferred ? (size - totalPreferred) / static_cast<float>(count) : 0.0f;
  float pos = 0.0f;
  for (int i = 0; i < count; ++i) {
    const float childSize = preferred[i] * t + extra;
    Place(*children[i], children == gRows.data() ? 1 : 0, pos, childSize);
    pos += childSize + kSpacing;
  }
}

// Horizontal pass: rows as wide as the column, leaves sharing each row's width; vertical pass: rows
// sharing the column's height by their tallest leaf, leaves as tall as their row.
void NativeTwoPass() {
  for (RectTransform* row : gRows) Place(*row, 0, 0.0f, kRootWidth);
  for (int r = 0; r < kRows; ++r)
    PlaceRun(&gPreferredWidths[r * kLeavesPerRow], kLeavesPerRow, &gLeaves[r * kLeavesPerRow], kRootWidth);
  float rowHeights[kRows];
  for (int r = 0; r < kRows; ++r)
    rowHeights[r] = *std::max_element(&gPreferredHeights[r * kLeavesPerRow], &gPreferredHeights[r * kLeavesPerRow] + kLeavesPerRow);
  PlaceRun(rowHeights, kRows, gRows.data(), kRootHeight);
  for (int r = 0; r < kRows; ++r) {
    const float height = gRows[r]->GetSizeDelta().y;
    for (int i = 0; i < kLeavesPerRow; ++i) Place(*gLeaves[r * kLeavesPerRow + i], 1, 0.0f, height);
  }
}

void NativeLayout(benchmark::State& state) {
  for (auto _ : state) {
    NativeTwoPass();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows * kLeavesPerRow);
}

struct Placed {
  Vector2f anchorMin, anchorMax, sizeDelta, anchored;
};
std::vector<Placed> Snapshot() {
  std::vector<Placed> all;
  for (auto* list : {&gRows, &gLeaves})
    for (RectTransform* r : *list) all.push_back({r->GetAnchorMin(), r->GetAnchorMax(), r->GetSizeDelta(), r->GetAnchoredPosition()});
  return all;
}
bool Near(const Vector2f& a, const Vector2f& b) { return std::fabs(a.x - b.x) < 1e-2f && std::fabs(a.y - b.y) < 1e-2f; }

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per leaf, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "1,000 leaves in nested groups rebuilt vs the native two-pass loop (aim <= 3)", "LayoutRebuild", "NativeLayout");
  RecordAim(reporter, "1,000 leaves in nested groups laid out in a canvas update", "<= 3", "LayoutRebuild", "NativeLayout",
            "a native two-pass loop computing the same rectangles");
}

MonoBehaviour& Attach(GameObject& g, MonoScript* script) {
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  return *behaviour;
}

GameObject* MakeRect(const char* name, GameObject* parent, float width, float height) {
  GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", nullptr);
  if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
  static_cast<RectTransform*>(g->GetTransform())->SetSizeDelta(Vector2f(width, height));
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"ui_layout_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  MonoScript* column = CreateMonoScriptForClass(FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "VerticalLayoutGroup"));
  MonoScript* row = CreateMonoScriptForClass(FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "HorizontalLayoutGroup"));
  MonoScript* element = CreateMonoScriptForClass(FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "LayoutElement"));
  if (column == nullptr || row == nullptr || element == nullptr || column->GetClass() == nullptr || element->GetClass() == nullptr) {
    std::fprintf(stderr, "ui_layout_bench: the UI assembly did not load\n");
    return 1;
  }
  std::vector<GameObject*> objects;
  gRoot = MakeRect("column", nullptr, kRootWidth, kRootHeight);
  MonoBehaviour& columnGroup = Attach(*gRoot, column);
  std::vector<MonoBehaviour*> groups{&columnGroup}, elements;
  for (int r = 0; r < kRows; ++r) {
    GameObject* g = MakeRect("row", gRoot, 10, 10);
    groups.push_back(&Attach(*g, row));
    objects.push_back(g);
    gRows.push_back(static_cast<RectTransform*>(g->GetTransform()));
    for (int i = 0; i < kLeavesPerRow; ++i) {
      GameObject* leaf = MakeRect("leaf", g, 10, 10);
      elements.push_back(&Attach(*leaf, element));
      objects.push_back(leaf);
      gLeaves.push_back(static_cast<RectTransform*>(leaf->GetTransform()));
      gPreferredWidths.push_back(static_cast<float>(20 + (r * 7 + i * 3) % 40));
      gPreferredHeights.push_back(static_cast<float>(10 + (r * 5 + i * 11) % 25));
    }
  }
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->Activate();
  gRoot->Activate();
  for (size_t i = 0; i < elements.size(); ++i) {
    auto* e = reinterpret_cast<OrvexEngine_UI_LayoutElement_o*>(elements[i]->GetInstance());
    e->m_PreferredWidth = gPreferredWidths[i];
    e->m_PreferredHeight = gPreferredHeights[i];
  }
  for (MonoBehaviour* g : groups) reinterpret_cast<OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_o*>(g->GetInstance())->m_Spacing = kSpacing;
  gRootRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(gRoot->GetTransform()));
  OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr);

  // Warm-up: the pools and lists reach their size; then the peer must give the same rectangles.
  for (int i = 0; i < 3; ++i) LayoutFrame();
  const std::vector<Placed> ours = Snapshot();
  for (RectTransform* r : gLeaves) r->SetSizeDelta(Vector2f(1, 1));
  NativeTwoPass();
  const std::vector<Placed> peer = Snapshot();
  int result = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (!Near(ours[i].anchorMin, peer[i].anchorMin) || !Near(ours[i].anchorMax, peer[i].anchorMax) || !Near(ours[i].sizeDelta, peer[i].sizeDelta) ||
        !Near(ours[i].anchored, peer[i].anchored)) {
      std::fprintf(stderr, "ui_layout_bench: rect %zu differs: size (%g, %g) vs (%g, %g), position (%g, %g) vs (%g, %g)\n", i, ours[i].sizeDelta.x,
                   ours[i].sizeDelta.y, peer[i].sizeDelta.x, peer[i].sizeDelta.y, ours[i].anchored.x, ours[i].anchored.y, peer[i].anchored.x,
                   peer[i].anchored.y);
      result = 1;
      break;
    }
  }
  for (int i = 0; i < 2; ++i) LayoutFrame();
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 10; ++i) LayoutFrame();
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 10 layout passes over %d leaves: %llu\n", kRows * kLeavesPerRow, static_cast<unsigned long long>(heap));
  if (heap != 0) result = 1;

  for (auto* b : {benchmark::RegisterBenchmark("LayoutRebuild", LayoutRebuild), benchmark::RegisterBenchmark("NativeLayout", NativeLayout)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  return result;
}
