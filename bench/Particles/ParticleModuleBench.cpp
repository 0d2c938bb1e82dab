// One frame of 10,000 live particles with the rotation and velocity modules acting in the update and the
// colour and size modules on the render data (each over the particle's age, on two-key curves in their
// polynomial form; the colour a constant tint), against a plain loop doing the same curve evaluations and
// integration on arrays of its own: the cubics are built here from the same keys, and each particle's
// turning sign comes from the same seeded generator. The aim is at most 1.5 times the loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace {

constexpr int kParticles = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// A line from v0 to v1 over the life as a keyframe curve with matching slopes: its cubic is v0 + (v1 − v0)·t.
struct Line {
  float v0, v1;
};
constexpr Line kSpin{1.0f, 3.0f}, kVelocityX{0.5f, -0.5f}, kVelocityY{0.0f, 2.0f}, kVelocityZ{1.0f, 1.0f}, kSize{1.0f, 0.25f};

void SetLine(MinMaxCurve& curve, Line line) {
  curve.minMaxState = kMinMaxCurveCurve;
  curve.scalar = 1.0f;
  auto& keys = curve.maxCurve.GetKeys();
  keys.resize_initialized(2);
  keys[0] = AnimationCurve::Key(0.0f, line.v0);
  keys[1] = AnimationCurve::Key(1.0f, line.v1);
  keys[0].outSlope = keys[1].inSlope = line.v1 - line.v0;
  curve.maxCurve.ClearCache();
  curve.Refresh();
}

struct Scene {
  Scene() {
    Thread::SetMainThread();
    GameObject::InitializeMessageIdentifiers();
    ParticleSystem::InitializeClass();
    GameObject::InitializeMessageHandlers();
    GameObject* object = CreateGameObject("spinner");
    object->Activate();
    system = static_cast<ParticleSystem*>(AddComponent(*object, kClassIDParticleSystem, nullptr, nullptr));
    system->StopAndClear();
    system->Settings().randomSeed = 5;
    system->Initial().maxNumParticles = kParticles;
    system->Initial().gravityModifier = 1.0f;
    system->Initial().randomizeRotationDirection = 0.5f;
    system->Initial().startLifetime.scalar = 100000.0f;
    system->Initial().startLifetime.Refresh();
    system->m_Emission.rate.scalar = 0.0f;
    system->m_Emission.rate.Refresh();
    system->m_Emission.m_BurstCount = 1;
    system->m_Emission.counts[0] = system->m_Emission.maxCounts[0] = kParticles;
    system->m_Rotation->enabled = true;
    SetLine(system->m_Rotation->curve, kSpin);
    system->m_Velocity->enabled = true;
    system->m_Velocity->inWorldSpace = true;  // the world-space system: no conversion
    SetLine(system->m_Velocity->x, kVelocityX);
    SetLine(system->m_Velocity->y, kVelocityY);
    SetLine(system->m_Velocity->z, kVelocityZ);
    system->Settings().moveWithTransform = false;
    system->m_Color->enabled = true;
    system->m_Color->gradient.maxColor = ColorRGBA32(200, 100, 50, 255);
    system->m_Size->enabled = true;
    SetLine(system->m_Size->curve, kSize);
    system->ResetSeeds();
    system->Play(true);
    Frame();
    colors.resize(kParticles);
    sizes.resize(kParticles);
  }
  void Frame() {
    GetParticleSystemManagerPtr()->BeginUpdateAll(kFrame);
    GetParticleSystemManagerPtr()->EndUpdateAll();
    ParticleRenderData data;
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.count = static_cast<uint32_t>(colors.size());
    const ParticleArrays& particles = system->Particles();
    if (particles.Count() == colors.size())
      particle_geometry::PrepareRenderData(system->Shared(), particles, data, 0, particles.Count());
  }
  ParticleSystem* system = nullptr;
  std::vector<ColorRGBA32> colors;
  std::vector<float> sizes;
};

Scene& GetScene() {
  static EngineBenchmarkScope engine;
  static Scene scene;
  return scene;
}

void BM_ParticleModulesOfTenThousand(benchmark::State& state) {
  Scene& scene = GetScene();
  if (scene.system->Particles().Count() != size_t(kParticles) || !scene.system->Particles().UsesRotationalSpeed()) {
    state.SkipWithError("the burst did not fill the system with spinning particles");
    return;
  }
  for (int warm = 0; warm < 8; ++warm) scene.Frame();
  for (auto _ : state) scene.Frame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleModulesOfTenThousand);

// The cubic a curve's two keys give (Hermite, slopes as set above), evaluated as the engine's two-segment
// form is: one segment up to the split at 1.
struct Cubic3 {
  float a[2], b[2], c[2], d[2];
  float split;
};
Cubic3 CubicOf(Line l) {
  const float m = l.v1 - l.v0, dy = l.v1 - l.v0;
  const float a = m + m - 2.0f * dy, b = 3.0f * dy - 2.0f * m - m;
  return Cubic3{{a, a}, {b, b}, {m, m}, {l.v0, l.v0}, 1.0f};
}
inline float Cubic(const Cubic3& p, float t) {
  const int k = t <= p.split ? 0 : 1;
  const float x = k == 0 ? t : t - p.split;
  return ((p.a[k] * x + p.b[k]) * x + p.c[k]) * x + p.d[k];
}

// The turning sign of a seed: the first fraction of an xorshift128 generator seeded with seed + salt.
inline float Sign(uint32_t seed, float backwards) {
  uint32_t x = seed + 0xFF2BB1A4u;
  uint32_t y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
  const uint32_t t = x ^ (x << 11);
  x = y;
  w = w ^ (w >> 19) ^ t ^ (t >> 8);
  (void)z;
  return backwards < static_cast<float>(w & 0x7FFFFFu) * 1.1920930e-7f ? 1.0f : -1.0f;
}

void BM_PlainModuleLoop(benchmark::State& state) {
  const ParticleArrays& source = GetScene().system->Particles();
  const size_t count = source.Count();
  std::vector<Vector3f> position(source.position.begin(), source.position.end());
  std::vector<Vector3f> velocity(source.velocity.begin(), source.velocity.end());
  std::vector<Vector3f> animated(count);
  std::vector<float> lifetime(source.lifetime.begin(), source.lifetime.end());
  std::vector<float> inverse(source.invStartLifetime.begin(), source.invStartLifetime.end());
  std::vector<float> rotation(source.rotationZ.begin(), source.rotationZ.end()), spin(count);
  std::vector<uint32_t> seed(source.randomSeed.begin(), source.randomSeed.end());
  std::vector<float> size(source.size.begin(), source.size.end()), drawnSize(count);
  std::vector<ColorRGBA32> color(source.color.begin(), source.color.end()), drawnColor(count);
  const Vector3f g(0.0f, -9.81f, 0.0f);
  const ColorRGBA32 tint(200, 100, 50, 255);
  const Cubic3 spinCurve = CubicOf(kSpin), vx = CubicOf(kVelocityX), vy = CubicOf(kVelocityY), vz = CubicOf(kVelocityZ),
               sizeCurve = CubicOf(kSize);
  for (auto _ : state) {
    const Vector3f dv = g * kFrame;
    const float age = kFrame * 100.0f;
    for (size_t i = 0; i < count; ++i) {
      const float t = lifetime[i] * 0.01f;
      velocity[i] = velocity[i] + dv;
      spin[i] = Sign(seed[i], 0.5f) * Cubic(spinCurve, t);
      animated[i] = Vector3f(Cubic(vx, t), Cubic(vy, t), Cubic(vz, t));
      lifetime[i] += age * inverse[i];
      position[i] = position[i] + (velocity[i] + animated[i]) * kFrame;
      rotation[i] += kFrame * spin[i];
    }
    for (size_t i = 0; i < count; ++i) {
      const float factor = Cubic(sizeCurve, lifetime[i] * 0.01f);
      drawnSize[i] = size[i] * (factor > 0.0f ? factor : 0.0f);
      const ColorRGBA32 c = color[i];
      drawnColor[i] = ColorRGBA32(static_cast<uint8_t>((c.r * (tint.r + 1)) >> 8), static_cast<uint8_t>((c.g * (tint.g + 1)) >> 8),
                                  static_cast<uint8_t>((c.b * (tint.b + 1)) >> 8), static_cast<uint8_t>((c.a * (tint.a + 1)) >> 8));
    }
    benchmark::DoNotOptimize(position.data());
    benchmark::DoNotOptimize(drawnSize.data());
    benchmark::DoNotOptimize(drawnColor.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainModuleLoop);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne frame of 10,000 particles with rotation, velocity, colour and size modules, against a plain loop of the same curve evaluations (aim: at most 1.5):\n");
  PrintRatioSpreadLine(reporter, "module frame vs plain loop", "BM_ParticleModulesOfTenThousand", "BM_PlainModuleLoop");
  RecordAim(reporter, "particle modules over 10,000 particles", "<= 1.5", "BM_ParticleModulesOfTenThousand",
            "BM_PlainModuleLoop", "plain loop of the same curve evaluations");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
