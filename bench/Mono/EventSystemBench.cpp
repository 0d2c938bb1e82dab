// One pointer's processing by the standalone input module over 500 graphics against a native loop doing
// the same work, in the same run:
//   the mouse moving between two graphics of a world canvas of 500 (a grid of 25 x 20 squares): the
//   module's Process raycasts it through the graphic raycaster (the rectangle test of every graphic,
//   the depth order) and sends exit and enter along the hovered chain vs a C++ loop running the same
//   rectangle test on the same 500 rect transforms, ordering the hits by the same depths and walking
//   the components of the objects that leave and join the chain (aim: at most 4x).
// Before the runs the program checks that a frame after warm-up takes no managed heap bytes. Prints the
// ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BridgeBenchSupport.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kGraphics = 500;
constexpr int kColumns = 25;

class Screen800x600 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

InputManager* gInput = nullptr;
OrvexEngine_EventSystems_StandaloneInputModule_o* gModule = nullptr;
std::vector<RectTransform*> gRects;
std::vector<CanvasRenderer*> gRenderers;
// The two points the mouse moves between: over graphic 0 and over graphic 263.
const Vector2f kPoints[2] = {{0.0f, 0.0f}, {13 * 20.0f, 10 * 20.0f}};

void Frame(int i) {
  gInput->mousePosition = {kPoints[i & 1].x, kPoints[i & 1].y};
  OrvexEngine_EventSystems_StandaloneInputModule_Process(gModule, nullptr);
}

void ModuleProcess(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) Frame(i++);
  state.SetItemsProcessed(state.iterations());
}

// Every object from the transform up: the components an event would be offered to.
int WalkChain(Transform* t) {
  int seen = 0;
  for (; t != nullptr; t = t->GetParent()) {
    GameObject& g = t->GetGameObject();
    for (int c = 0; c < g.GetComponentCount(); ++c) seen += dynamic_cast<MonoBehaviour*>(&g.GetComponentAtIndex(c)) != nullptr ? 1 : 0;
  }
  return seen;
}

void NativeLoop(benchmark::State& state) {
  std::vector<int> hits;
  hits.reserve(kGraphics);
  int entered = -1;
  int i = 0;
  for (auto _ : state) {
    const Vector2f point = kPoints[i++ & 1];
    hits.clear();
    for (int g = 0; g < kGraphics; ++g)
      if (gRenderers[g]->GetAbsoluteDepth() != -1 && RectangleContainsScreenPoint(gRects[g], point, nullptr)) hits.push_back(g);
    std::stable_sort(hits.begin(), hits.end(), [](int a, int b) { return gRenderers[a]->GetAbsoluteDepth() > gRenderers[b]->GetAbsoluteDepth(); });
    const int top = hits.empty() ? -1 : hits[0];
    if (top != entered) {
      int seen = 0;
      if (entered >= 0) seen += WalkChain(gRects[entered]);
      if (top >= 0) seen += WalkChain(gRects[top]);
      benchmark::DoNotOptimize(seen);
      entered = top;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "one pointer over 500 graphics vs the native loop (aim <= 4)", "ModuleProcess", "NativeLoop");
  RecordAim(reporter, "one pointer's processing over 500 graphics", "<= 4", "ModuleProcess", "NativeLoop",
            "a native loop of the same rectangle tests, depth order and chain walks");
}

MonoBehaviour& Attach(GameObject& g, const char* assembly, const char* space, const char* name) {
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass(assembly, space, name));
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  g.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  return *behaviour;
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"event_system_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  if (FindScriptingClass("BridgeScripts.dll", "Bridge.UI", "BareGraphic") == nullptr) {
    std::fprintf(stderr, "event_system_bench: the bridge test assemblies did not load\n");
    return 1;
  }
  SetScreenManager(new Screen800x600());
  gInput = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotInputManager, gInput);

  // The canvas wakes first, so that each graphic finds it active as it registers.
  GameObject* canvas = CreateGameObjectWithHideFlags("canvas", false, 0, "RectTransform", "Canvas", nullptr);
  Attach(*canvas, "OrvexEngine.UI.dll", "OrvexEngine.EventSystems", "GraphicRaycaster");
  canvas->Activate();
  for (int i = 0; i < kGraphics; ++i) {
    GameObject* g = CreateGameObjectWithHideFlags("square", false, 0, "RectTransform", "CanvasRenderer", nullptr);
    g->GetTransform()->SetParent(canvas->GetTransform(), false);
    auto* rect = static_cast<RectTransform*>(g->GetTransform());
    rect->SetSizeDelta(Vector2f(10, 10));
    rect->SetAnchoredPosition(Vector2f((i % kColumns) * 20.0f, (i / kColumns) * 20.0f));
    Attach(*g, "BridgeScripts.dll", "Bridge.UI", "BareGraphic");
    g->Activate();
    gRects.push_back(rect);
    gRenderers.push_back(static_cast<CanvasRenderer*>(g->QueryComponentByExactClassID(kClassIDCanvasRenderer)));
  }
  canvas->QueryComponent<Canvas>()->UpdateBatches(true);
  GameObject* system = CreateGameObjectWithHideFlags("event system", false, 0, "Transform", nullptr);
  Attach(*system, "OrvexEngine.UI.dll", "OrvexEngine.EventSystems", "EventSystem");
  MonoBehaviour& module = Attach(*system, "OrvexEngine.UI.dll", "OrvexEngine.EventSystems", "StandaloneInputModule");
  system->Activate();
  gModule = reinterpret_cast<OrvexEngine_EventSystems_StandaloneInputModule_o*>(module.GetInstance());

  // Both points hit their graphic, and the frames after warm-up take no managed heap bytes.
  for (int i = 0; i < 4; ++i) Frame(i);
  Frame(1);
  auto* left = OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(gModule, -1, nullptr);
  int result = left != nullptr && left->m_PointerEnter != nullptr ? 0 : 1;
  if (result != 0) std::fprintf(stderr, "event_system_bench: the pointer is over nothing\n");
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 100; ++i) Frame(i);
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 100 frames of one pointer over %d graphics: %llu\n", kGraphics, static_cast<unsigned long long>(heap));
  result |= heap == 0 ? 0 : 1;

  for (auto* b : {benchmark::RegisterBenchmark("ModuleProcess", ModuleProcess), benchmark::RegisterBenchmark("NativeLoop", NativeLoop)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  return result;
}
