// The selectable controls' move search over 1,000 enabled controls against a plain C++ scan doing the
// same work, in the same run:
//   FindSelectable from one control of a 40 x 25 grid of rect transforms, the four directions in turn
//   (the normalised direction, the edge point, then for every candidate its interactable and navigation
//   tests, its rect's centre in world space, the dot product and the score) vs a C++ loop over the same
//   rect transforms and flags computing the same scores (aim: at most 2x).
// Before the runs the program checks that the search finds the grid neighbours, and that a frame of a
// scroll view being dragged, with its late update, takes no managed heap bytes after warm-up. Prints the
// ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/TimeManager.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kControls = 1000;
constexpr int kColumns = 40;
constexpr float kSpacing = 30.0f;

std::vector<OrvexEngine_UI_Selectable_o*> gControls;
std::vector<RectTransform*> gRects;
// The plain scan's view of each control: usable for navigation or not.
std::vector<char> gUsable;
const OrvexEngine_Vector3_t kDirections[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
constexpr int kFrom = 12 * kColumns + 20;

void ManagedSearch(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(OrvexEngine_UI_Selectable_FindSelectable(gControls[kFrom], kDirections[i++ & 3], nullptr));
  state.SetItemsProcessed(state.iterations());
}

int NativeFind(int from, const Vector3f& direction) {
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  const Vector3f dir = length > 1e-5f ? Vector3f(direction.x / length, direction.y / length, direction.z / length) : Vector3f(0, 0, 0);
  RectTransform& own = *gRects[from];
  const Rectf& r = own.GetRect();
  const float scale = std::fmax(std::fabs(dir.x), std::fabs(dir.y));
  const float ex = scale > 0 ? dir.x / scale : 0.0f, ey = scale > 0 ? dir.y / scale : 0.0f;
  const Vector3f origin =
      own.TransformPoint(Vector3f(r.x + r.width * 0.5f + r.width * ex * 0.5f, r.y + r.height * 0.5f + r.height * ey * 0.5f, 0.0f));
  float best = -std::numeric_limits<float>::infinity();
  int found = -1;
  for (int c = 0; c < kControls; ++c) {
    if (c == from || !gUsable[c]) continue;
    const Rectf& cr = gRects[c]->GetRect();
    const Vector3f centre = gRects[c]->TransformPoint(Vector3f(cr.x + cr.width * 0.5f, cr.y + cr.height * 0.5f, 0.0f));
    const Vector3f offset(centre.x - origin.x, centre.y - origin.y, centre.z - origin.z);
    const float dot = dir.x * offset.x + dir.y * offset.y + dir.z * offset.z;
    if (dot <= 0.0f) continue;
    const float score = dot / (offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (score > best) {
      best = score;
      found = c;
    }
  }
  return found;
}

void NativeScan(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    const OrvexEngine_Vector3_t d = kDirections[i++ & 3];
    benchmark::DoNotOptimize(NativeFind(kFrom, Vector3f(d.x, d.y, d.z)));
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per search, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "FindSelectable over 1,000 controls vs the plain scan (aim <= 2)", "ManagedSearch", "NativeScan");
  RecordAim(reporter, "FindSelectable over 1,000 selectables", "<= 2", "ManagedSearch", "NativeScan",
            "a plain C++ scan of the same rect transforms computing the same scores");
}

MonoBehaviour& Attach(GameObject& g, const char* assembly, const char* space, const char* name) {
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass(assembly, space, name));
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  return *behaviour;
}

double gClock = 0.0;
double Clock() { return gClock; }

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"selectable_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  if (FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.UI", "Selectable") == nullptr) {
    std::fprintf(stderr, "selectable_bench: the UI assembly did not load\n");
    return 1;
  }
  TimeManager time(kMemBaseObject, CreationMode::Register);
  time.SetClock(&Clock);
  time.ResetTime(true);
  SetManagerInContext(kManagerSlotTimeManager, &time);

  GameObject* root = CreateGameObjectWithHideFlags("root", false, 0, "RectTransform", nullptr);
  static_cast<RectTransform*>(root->GetTransform())->SetSizeDelta(Vector2f(2000, 2000));
  root->Activate();
  for (int i = 0; i < kControls; ++i) {
    GameObject* g = CreateGameObjectWithHideFlags("control", false, 0, "RectTransform", nullptr);
    g->GetTransform()->SetParent(root->GetTransform(), false);
    auto* rect = static_cast<RectTransform*>(g->GetTransform());
    rect->SetSizeDelta(Vector2f(20, 20));
    rect->SetAnchoredPosition(Vector2f((i % kColumns) * kSpacing, (i / kColumns) * kSpacing));
    MonoBehaviour& b = Attach(*g, "OrvexEngine.UI.dll", "OrvexEngine.UI", "Selectable");
    auto* control = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(b.GetInstance());
    // Every seventh control is locked, so both scans pass over some.
    const bool usable = i % 7 != 3;
    control->m_Interactable = usable;
    g->Activate();
    gControls.push_back(control);
    gRects.push_back(rect);
    gUsable.push_back(usable ? 1 : 0);
  }
  int result = 0;
  for (int d = 0; d < 4; ++d) {
    auto* managed = OrvexEngine_UI_Selectable_FindSelectable(gControls[kFrom], kDirections[d], nullptr);
    const int native = NativeFind(kFrom, Vector3f(kDirections[d].x, kDirections[d].y, kDirections[d].z));
    if (native < 0 || managed != gControls[native]) {
      std::fprintf(stderr, "selectable_bench: the two scans disagree in direction %d\n", d);
      result = 1;
    }
  }

  // A scroll view dragged to and fro, with its late update each frame: no managed heap bytes once warm.
  GameObject* view = CreateGameObjectWithHideFlags("view", false, 0, "RectTransform", nullptr);
  static_cast<RectTransform*>(view->GetTransform())->SetSizeDelta(Vector2f(500, 500));
  GameObject* content = CreateGameObjectWithHideFlags("content", false, 0, "RectTransform", nullptr);
  content->GetTransform()->SetParent(view->GetTransform(), false);
  static_cast<RectTransform*>(content->GetTransform())->SetSizeDelta(Vector2f(1000, 1000));
  MonoBehaviour& scrollBehaviour = Attach(*view, "OrvexEngine.UI.dll", "OrvexEngine.UI", "ScrollRect");
  auto* scroll = reinterpret_cast<OrvexEngine_UI_ScrollRect_o*>(scrollBehaviour.GetInstance());
  scroll->m_Content = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(content->GetTransform()));
  view->Activate();
  content->Activate();
  auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
      ScriptingObjectNew(FindScriptingClass("OrvexEngine.UI.dll", "OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
  OrvexEngine_UI_ScrollRect_OnBeginDrag(scroll, pointer, nullptr);
  auto scrollFrame = [&](int i) {
    pointer->m_Position = {static_cast<float>((i % 40) * 10 - 200), static_cast<float>((i % 30) * 7 - 100)};
    OrvexEngine_UI_ScrollRect_OnDrag(scroll, pointer, nullptr);
    gClock += 1.0 / 60.0;
    time.Update();
    OrvexEngine_UI_ScrollRect_LateUpdate(scroll, nullptr);
  };
  for (int i = 0; i < 10; ++i) scrollFrame(i);
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 100; ++i) scrollFrame(i);
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 100 frames of a dragged scroll view: %llu\n", static_cast<unsigned long long>(heap));
  result |= heap == 0 ? 0 : 1;

  for (auto* b : {benchmark::RegisterBenchmark("ManagedSearch", ManagedSearch), benchmark::RegisterBenchmark("NativeScan", NativeScan)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
  return result;
}
