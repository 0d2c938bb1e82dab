// The quads of 10,000 view-aligned billboards with per-particle rotation written by the geometry job's
// generator (settings completion included) into a mapped-buffer stand-in, against a plain loop writing the
// same quads (corner offsets from the camera's right and up axes turned by the particle's rotation, the
// normals, the colour and the plain corner coordinates) into a buffer of its own. The aim is at most 1.5
// times the loop. The generator's heap use per frame after warm-up is counted too: none.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleGeometry.h"

namespace {

constexpr int kParticles = 10000;

struct Scene {
  Scene() {
    particles.Resize(kParticles);
    colors.resize(kParticles);
    sizes.resize(kParticles);
    for (int i = 0; i < kParticles; ++i) {
      const float f = static_cast<float>(i);
      particles.position[i] = Vector3f(std::sin(f) * 5.0f, std::cos(f * 0.3f) * 5.0f, -20.0f + std::sin(f * 0.1f));
      particles.rotationZ[i] = f * 0.01f;
      colors[i] = ColorRGBA32(static_cast<uint8_t>(i), 100, 200, 255);
      sizes[i] = 0.5f + 0.0001f * f;
    }
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.count = kParticles;
    view.SetTRInverse(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.2588190f, 0.0f, 0.9659258f));
    renderer.maxParticleSize = 1000.0f;
    vertices.resize(size_t{4} * kParticles);
  }
  ParticleArrays particles;
  std::vector<ColorRGBA32> colors;
  std::vector<float> sizes;
  ParticleRenderData data;
  ParticleRendererSettings renderer;
  Matrix4x4f view;
  std::vector<ParticleQuadVertex> vertices;
};

Scene& GetScene() {
  static Scene scene;
  return scene;
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_ParticleQuadsOfTenThousand(benchmark::State& state) {
  Scene& scene = GetScene();
  auto frame = [&] {
    ParticleGeometrySettings settings;
    settings.viewMatrix = scene.view;
    settings.maxSizeConstant = 1000.0f;
    particle_geometry::CompleteGeometrySettings(settings, scene.renderer, scene.data);
    particle_geometry::GenerateParticleQuads(settings, scene.renderer, scene.particles, scene.data, scene.vertices.data());
    benchmark::DoNotOptimize(scene.vertices.data());
    benchmark::ClobberMemory();
  };
  frame();
  const size_t before = HeapInUse();
  for (auto _ : state) frame();
  const size_t after = HeapInUse();
  state.counters["heap bytes per frame"] =
      benchmark::Counter(after > before ? double(after - before) / double(state.iterations()) : 0.0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParticleQuadsOfTenThousand);

void BM_PlainQuadLoop(benchmark::State& state) {
  Scene& scene = GetScene();
  std::vector<ParticleQuadVertex> out(size_t{4} * kParticles);
  Matrix4x4f cameraToWorld;
  InvertAffineMatrix(scene.view, cameraToWorld);
  const Vector3f right = cameraToWorld.GetAxis(0), up = cameraToWorld.GetAxis(1);
  const float theta = scene.renderer.normalDirection * 1.5707963f;
  const Vector3f back = cameraToWorld.GetAxis(2) * std::sin(theta);
  const float bend = std::cos(theta) * 0.70710677f;
  for (auto _ : state) {
    for (int i = 0; i < kParticles; ++i) {
      const Vector3f p = scene.particles.position[i];
      const float h = scene.sizes[i] * 0.5f;
      float c = 0.0f, s = 0.0f;
      sincosf(scene.particles.rotationZ[i], &s, &c);
      c *= h;
      s *= h;
      // Turned clockwise: the right and up half-axes of the quad.
      const Vector3f r = right * c - up * s, u = right * s + up * c;
      const Vector3f corners[4] = {p - r + u, p + r + u, p + r - u, p - r - u};
      // One reciprocal per direction, as the generator does: three divisions would slow the peer only.
      const Vector3f e0 = u - r, e1 = u + r;
      const Vector3f d0 = e0 * (bend / Magnitude(e0)), d1 = e1 * (bend / Magnitude(e1));
      const Vector3f normals[4] = {back + d0, back + d1, back - d0, back - d1};
      static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
      ParticleQuadVertex* v = out.data() + 4 * i;
      for (int k = 0; k < 4; ++k) v[k] = ParticleQuadVertex{corners[k], normals[k], scene.colors[i], kU[k], kV[k], kU[k], kV[k], 0.0f, 0.0f};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainQuadLoop);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nThe quads of 10,000 billboards, against a plain loop writing the same quads (aim: at most 1.5):\n");
  PrintRatioSpreadLine(reporter, "particle quads vs plain loop", "BM_ParticleQuadsOfTenThousand", "BM_PlainQuadLoop");
  RecordAim(reporter, "quads of 10,000 billboards", "<= 1.5", "BM_ParticleQuadsOfTenThousand", "BM_PlainQuadLoop",
            "plain loop writing the same quads");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
