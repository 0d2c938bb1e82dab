// The graphics' per-frame rebuild against a native loop doing the same work, in the same run:
//   1,000 bare graphics marked dirty and rebuilt by one canvas update pass (each quad built in the shared
//   vertex builder, copied into the shared work mesh and handed to its canvas renderer) vs a C++ loop
//   filling one mesh with each of the same 1,000 quads and handing it to the same renderers (aim: at
//   most 3x).
// Before the runs the program checks that a pass after warm-up takes no managed heap bytes. Prints the
// ratio (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "BridgeBenchSupport.h"

namespace {

constexpr int kQuads = 1000;

std::vector<OrvexEngine_UI_Graphic_o*> gGraphics;
std::vector<CanvasRenderer*> gRenderers;
Mesh* gNativeMesh = nullptr;

void GraphicRebuild(benchmark::State& state) {
  for (auto _ : state) {
    for (OrvexEngine_UI_Graphic_o* g : gGraphics) OrvexEngine_UI_Graphic_SetVerticesDirty(g, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}

// The same quads, their attributes written straight into the one mesh and handed over.
void NativeQuads(benchmark::State& state) {
  const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const Vector4f tangents[4] = {{1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 0, -1}};
  const ColorRGBA32 colours[4] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                  ColorRGBA32(255, 255, 255, 255)};
  const float uv0[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  const float uv1[8] = {};
  const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
  for (auto _ : state) {
    for (int i = 0; i < kQuads; ++i) {
      const float x0 = -5.0f, y0 = -5.0f, x1 = 5.0f, y1 = 5.0f;
      const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
      gNativeMesh->Clear(true);
      gNativeMesh->SetVertices(positions, 4);
      gNativeMesh->SetColors32(colours, 4);
      gNativeMesh->SetUVs(0, uv0, 2, 4);
      gNativeMesh->SetUVs(1, uv1, 2, 4);
      gNativeMesh->SetNormals(normals, 4);
      gNativeMesh->SetTangents(tangents, 4);
      gNativeMesh->SetTriangles(triangles, 6, 0);
      gNativeMesh->RecalculateBounds();
      gRenderers[i]->SetMesh(gNativeMesh);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per quad, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "1,000 dirty graphics rebuilt vs the native quad loop (aim <= 3)", "GraphicRebuild", "NativeQuads");
  RecordAim(reporter, "1,000 dirty graphics rebuilt in a canvas update", "<= 3", "GraphicRebuild", "NativeQuads",
            "a native loop filling and handing over the same meshes");
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  EngineBenchmarkScope engine;
  static const char* const args[] = {"ui_graphic_bench"};
  StartBridgeScripting(build_paths::kBridgeTestDataDir, args, true);
  if (gBehaviourManager == nullptr) CreateBehaviourManagers();
  MonoScript* script = CreateMonoScriptForClass(FindScriptingClass("BridgeScripts.dll", "Bridge.UI", "BareGraphic"));
  if (script == nullptr || script->GetClass() == nullptr) {
    std::fprintf(stderr, "ui_graphic_bench: the bridge test assemblies did not load\n");
    return 1;
  }
  GameObject* canvas = CreateGameObjectWithHideFlags("canvas", false, 0, "RectTransform", "Canvas", nullptr);
  std::vector<GameObject*> quads;
  std::vector<MonoBehaviour*> behaviours;
  for (int i = 0; i < kQuads; ++i) {
    GameObject* g = CreateGameObjectWithHideFlags("quad", false, 0, "RectTransform", "CanvasRenderer", nullptr);
    g->GetTransform()->SetParent(canvas->GetTransform(), false);
    static_cast<RectTransform*>(g->GetTransform())->SetSizeDelta(Vector2f(10, 10));
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    g->AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    quads.push_back(g);
    behaviours.push_back(behaviour);
    gRenderers.push_back(static_cast<CanvasRenderer*>(g->QueryComponentByExactClassID(kClassIDCanvasRenderer)));
  }
  for (GameObject* g : quads) g->Activate();
  canvas->Activate();
  for (MonoBehaviour* b : behaviours) gGraphics.push_back(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(b->GetInstance()));
  gNativeMesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));

  // Warm-up: the lists and the mesh reach their size; the passes after it take no managed heap bytes.
  for (int i = 0; i < 3; ++i) {
    for (OrvexEngine_UI_Graphic_o* g : gGraphics) OrvexEngine_UI_Graphic_SetVerticesDirty(g, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int i = 0; i < 10; ++i) {
    for (OrvexEngine_UI_Graphic_o* g : gGraphics) OrvexEngine_UI_Graphic_SetVerticesDirty(g, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  const uint64_t heap = travik_gc_get_allocated_bytes() - before;
  std::printf("managed heap bytes taken by 10 passes rebuilding %d dirty graphics: %llu\n", kQuads, static_cast<unsigned long long>(heap));
  int result = heap == 0 ? 0 : 1;

  for (auto* b : {benchmark::RegisterBenchmark("GraphicRebuild", GraphicRebuild), benchmark::RegisterBenchmark("NativeQuads", NativeQuads)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  return result;
}
