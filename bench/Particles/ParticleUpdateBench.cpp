// One frame's update of a system of 10,000 live particles (gravity on, nothing born or dying during the
// measured frames, so the frame is the per-step pass of every particle: gravity, the per-step reset,
// ageing and integration) through the particle manager, against a plain structure-of-arrays loop doing the
// same arithmetic on arrays of its own. The aim is at most 1.5 times the loop. The frame's heap use after
// warm-up is counted too (the growth of the engine's allocators' and the C library's bytes in use): none.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace {

constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60.0f;

size_t HeapInUse() {
  size_t bytes = 0;
  MemoryManager& memory = GetMemoryManager();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i)
    if (BaseAllocator* allocator = memory.GetAllocatorAt(i)) bytes += allocator->GetAllocatedMemorySize();
  const struct mallinfo2 info = mallinfo2();
  return bytes + info.uordblks + info.hblkhd;
}

// A system filled by one burst of 10,000 long-lived particles at its first frame.
struct Scene {
  Scene() {
    Thread::SetMainThread();
    GameObject::InitializeMessageIdentifiers();
    ParticleSystem::InitializeClass();
    GameObject::InitializeMessageHandlers();
    GameObject* object = CreateGameObject("fountain");
    object->Activate();
    system = static_cast<ParticleSystem*>(AddComponent(*object, kClassIDParticleSystem, nullptr, nullptr));
    system->StopAndClear();
    system->Settings().randomSeed = 5;
    system->Initial().maxNumParticles = kParticles;
    system->Initial().gravityModifier = 1.0f;
    system->Initial().startLifetime.scalar = 100000.0f;
    system->Initial().startLifetime.Refresh();
    system->m_Emission.rate.scalar = 0.0f;
    system->m_Emission.rate.Refresh();
    system->m_Emission.m_BurstCount = 1;
    system->m_Emission.counts[0] = system->m_Emission.maxCounts[0] = kParticles;
    system->ResetSeeds();
    system->Play(true);
    Frame();
  }
  void Frame() {
    GetParticleSystemManagerPtr()->BeginUpdateAll(kFrame);
    GetParticleSystemManagerPtr()->EndUpdateAll();
  }
  ParticleSystem* system = nullptr;
};

Scene& GetScene() {
  static EngineBenchmarkScope engine;
  static Scene scene;
  return scene;
}

void BM_ParticleFrameOfTenThousand(benchmark::State& state) {
  Scene& scene = GetScene();
  if (scene.system->Particles().Count() != size_t(kParticles)) {
    state.SkipWithError("the burst did not fill the system");
    return;
  }
  for (int warm = 0; warm < 8; ++warm) scene.Frame();
  const size_t before = HeapInUse();
  for (auto _ : state) scene.Frame();
  const size_t after = HeapInUse();
  state.counters["heap bytes per frame"] =
      benchmark::Counter(after > before ? double(after - before) / double(state.iterations()) : 0.0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleFrameOfTenThousand);

// The same per-step arithmetic written out over plain arrays: gravity into the velocity, the per-step
// velocity cleared, the age advanced with the dead moved out, the position integrated.
void BM_PlainStructureOfArraysLoop(benchmark::State& state) {
  const ParticleArrays& source = GetScene().system->Particles();
  std::vector<Vector3f> position(source.position.begin(), source.position.end());
  std::vector<Vector3f> velocity(source.velocity.begin(), source.velocity.end());
  std::vector<Vector3f> animated(source.Count(), Vector3f(0.0f, 0.0f, 0.0f));
  std::vector<float> lifetime(source.lifetime.begin(), source.lifetime.end());
  std::vector<float> inverse(source.invStartLifetime.begin(), source.invStartLifetime.end());
  const Vector3f g(0.0f, -9.81f, 0.0f);
  size_t count = position.size();
  for (auto _ : state) {
    const Vector3f dv = g * kFrame;
    const float age = kFrame * 100.0f;
    for (size_t i = 0; i < count;) {
      velocity[i] = velocity[i] + dv;
      animated[i] = Vector3f(0.0f, 0.0f, 0.0f);
      lifetime[i] += age * inverse[i];
      if (lifetime[i] > 100.0f) {
        --count;
        position[i] = position[count];
        velocity[i] = velocity[count];
        lifetime[i] = lifetime[count];
        inverse[i] = inverse[count];
        continue;
      }
      position[i] = position[i] + (velocity[i] + animated[i]) * kFrame;
      ++i;
    }
    benchmark::DoNotOptimize(position.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStructureOfArraysLoop);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne frame of 10,000 particles, against a plain structure-of-arrays loop of the same integration (aim: at most 1.5):\n");
  PrintRatioSpreadLine(reporter, "particle frame vs plain loop", "BM_ParticleFrameOfTenThousand",
                       "BM_PlainStructureOfArraysLoop");
  RecordAim(reporter, "particle frame of 10,000 particles", "<= 1.5", "BM_ParticleFrameOfTenThousand",
            "BM_PlainStructureOfArraysLoop", "plain structure-of-arrays loop of the same integration");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
