// The 2D fixed step of 1,000 rigid bodies with write-back to their Transforms against Box2D's own step
// of the same bodies (aim: at most 1.2 times), and our patched Box2D (run-time tuning values, the mass
// hook) against the stock sources stepping one scene of 400 stacking boxes (aim: at most 1.05 times).
// Every benchmark runs a fixed number of steps from the same start, so both sides of a pair follow the
// same trajectory. At the end the program prints the ratios.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "bench/Physics2D/Box2DSceneRunner.h"

namespace {

constexpr int kBodies = 1000;
constexpr int kSteps = 200;
constexpr int kSceneBoxes = 400;

// 1,000 falling bodies with a circle each, far enough apart never to touch.
class FallingBodies {
 public:
  FallingBodies() {
    for (int i = 0; i < kBodies; ++i) {
      GameObject* gameObject = CreateGameObjectWithHideFlags("body", true, 0, "Transform", nullptr);
      gameObject->GetTransform()->SetPosition(Vector3f(3.0f * static_cast<float>(i % 40), 3.0f * static_cast<float>(i / 40), 0.0f));
      EngineString error;
      auto* body = static_cast<Rigidbody2D*>(AddComponent(*gameObject, kClassIDRigidbody2D, nullptr, &error));
      b2CircleShape circle;
      circle.m_radius = 0.5f;
      body->GetBody()->CreateFixture(&circle, 1.0f);
      m_Objects.push_back(gameObject);
    }
  }
  ~FallingBodies() {
    for (GameObject* gameObject : m_Objects) DestroyObjectImmediate(gameObject, true);
  }

 private:
  std::vector<GameObject*> m_Objects;
};

void StepWithWriteBack(benchmark::State& state) {
  FallingBodies bodies;
  Physics2DManager& manager = *GetPhysics2DManager();
  for (auto _ : state) manager.FixedUpdate();
  state.SetItemsProcessed(state.iterations() * kBodies);
}

void Box2DStepPeer(benchmark::State& state) {
  FallingBodies bodies;
  b2World& world = *GetPhysics2DWorld()->GetWorld();
  for (auto _ : state) world.Step(0.02f, 8, 3);
  state.SetItemsProcessed(state.iterations() * kBodies);
}

template <void* (*Create)(int), void (*Step)(void*), void (*Destroy)(void*)>
void SceneSteps(benchmark::State& state) {
  void* scene = Create(kSceneBoxes);
  for (auto _ : state) Step(scene);
  Destroy(scene);
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per step, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "2D step of 1,000 bodies with write-back vs b2World::Step", "physics2d/step_with_write_back",
                 "physics2d/box2d_step_peer");
  PrintRatioLine(reporter, "patched Box2D vs stock Box2D", "physics2d/patched_box2d_scene", "physics2d/stock_box2d_scene");
  RecordAim(reporter, "2D step of 1,000 bodies with write-back", "<= 1.2", "physics2d/step_with_write_back",
            "physics2d/box2d_step_peer", "b2World::Step on the same bodies");
  RecordAim(reporter, "patched Box2D stepping 400 stacking boxes", "<= 1.05", "physics2d/patched_box2d_scene",
            "physics2d/stock_box2d_scene", "stock Box2D on the same scene");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  InitializePhysics2DModule(nullptr);
  InitializePhysics2DSettingsClass();
  GameObject::InitializeMessageIdentifiers();
  Rigidbody2D::InitializeClass();
  Collider2D::InitializeClass();
  GameObject::InitializeMessageHandlers();

  benchmark::RegisterBenchmark("physics2d/step_with_write_back", StepWithWriteBack)->Iterations(kSteps);
  benchmark::RegisterBenchmark("physics2d/box2d_step_peer", Box2DStepPeer)->Iterations(kSteps);
  benchmark::RegisterBenchmark(
      "physics2d/patched_box2d_scene",
      SceneSteps<&OrvexPatchedBox2DCreate, &OrvexPatchedBox2DStep, &OrvexPatchedBox2DDestroy>)
      ->Iterations(kSteps);
  benchmark::RegisterBenchmark("physics2d/stock_box2d_scene",
                               SceneSteps<&OrvexStockBox2DCreate, &OrvexStockBox2DStep, &OrvexStockBox2DDestroy>)
      ->Iterations(kSteps);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  CleanupPhysics2DSettingsClass();
  CleanupPhysics2DModule(nullptr);
  return result;
}
