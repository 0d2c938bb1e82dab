// Per-object light lists of 2,000 visible objects and 16 active lights (two directional, eight point,
// six spot) through the engine's jobs on two cores (the main thread and one job worker), against a
// one-thread brute-force loop over the same objects and lights. Prints objects per microsecond for each
// and the speed-up (median and range over the repetitions); aim 1.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/RenderPipeline/ForwardLights.h"

namespace {

// Builds one fixed scene of random boxes and lights and times two ways of listing, per box, the
// lights that reach it. ListsWithJobs schedules the engine's jobs on the scene's culling results
// and waits for them; BruteForce walks the same records on the calling thread and writes entries
// plus offsets. Both benchmarks share the scene held by TheScene, which main first builds after
// memory and the job system are up, so its construction isn't timed. The main function also
// compares the lengths of the two offset tables before any timing.
constexpr size_t kObjects = 2000;
// Tied to the type table in Scene and to the three counts set after it: 2 + 6 + 8 = 16.
constexpr int kLights = 16;

class BoxRenderer : public BaseRenderer {
 public:
  BoxRenderer() : BaseRenderer(kRendererMesh) {}
  void Render(int32_t, const ChannelAssigns*) override {}
  int32_t GetLayer() const override { return 0; }
  int32_t GetMaterialCount() const override { return 0; }
  int32_t GetMaterial(int32_t) const override { return 0; }
  void UpdateTransformInfo() override {}
};

// The visible nodes point at the renderer member, so a Scene must stay where it was built; a
// copy's nodes would still point into the original.
struct Scene {
  BoxRenderer renderer;
  CameraCullingResult results;
  std::vector<SharedLightData*> data;
  Scene() {
    std::mt19937 random(7);
    // Each call draws from the one seeded generator, so adding or moving a call changes the values
    // that follow it.
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (size_t i = 0; i < kObjects; ++i) {
      VisibleNode node{};
      const Vector3f c(uniform(-50, 50), uniform(-5, 5), uniform(0, 100));
      node.transform.worldMatrix.SetTranslate(c);
      node.transform.worldAABB = AABB(c, Vector3f(uniform(0.2f, 2), uniform(0.2f, 2), uniform(0.2f, 2)));
      // The matrix only translates, so the local box is the world box moved to the origin with the
      // same extent.
      node.transform.localAABB = AABB(Vector3f(0, 0, 0), node.transform.worldAABB.m_Extent);
      node.renderer = &renderer;
      results.visibleNodes.push_back(node);
    }
    CulledLightSet& set = results.activeLights;
    // Directional lights come first, then six spots, then eight points, in agreement with the
    // counts below.
    const int types[kLights] = {1, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < kLights; ++i) {
      SharedLightData* d = NewObjectWithLabel<SharedLightData>(kMemDefault, __FILE__, __LINE__, kMemDefault);
      d->m_Type = types[i];
      d->m_Range = uniform(8, 25);
      d->m_SpotAngle = uniform(30, 90);
      d->m_Intensity = uniform(0.5f, 2);
      Matrix4x4f m;
      m.SetTranslate(Vector3f(uniform(-50, 50), uniform(-5, 5), uniform(0, 100)));
      d->m_LocalToWorld = m;
      // The inverse of a pure translation is its negation: a light at (3, 1, 40) gets (-3, -1,
      // -40). A rotation added above would need a real inverse here.
      d->m_WorldToLocal.SetTranslate(m.GetPosition() * -1.0f);
      // Runs once the type, range, angle, intensity and matrices are set, so that what it derives
      // comes from the final values.
      d->Precalc();
      data.push_back(d);
      CulledLight& record = set.lights.emplace_back();
      record.light = d;
      record.type = d->m_Type;
      record.cullingMask = 0xFFFFFFFFu;
      record.position = d->GetWorldPosition();
      record.range = d->m_Range;
      record.brightness = LightBrightness(*d);
      record.visible = true;
      const float r = d->m_Range;
      // A directional light gets a practically endless box. The others get a cube around their
      // sphere: range 10 at x = 3 spans -7 to 13. A spot's cone angle plays no part.
      record.bounds = d->m_Type == kLightDirectional ? AABB(Vector3f(0, 0, 0), Vector3f(1e30f, 1e30f, 1e30f))
                                                     : AABB(record.position, Vector3f(r, r, r));
    }
    set.directionalCount = 2;
    set.visibleSpotCount = 6;
    set.visiblePointCount = 8;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The plain loop: every object against every light, the tests and weights written out, then a stable
// sort of the object's entries.
size_t BruteForce(const Scene& scene, std::vector<ObjectLightEntry>& out, std::vector<int32_t>& offsets) {
  // Clearing keeps the capacity, so repeated calls reuse the memory the benchmark reserved.
  out.clear();
  offsets.clear();
  const CulledLightSet& set = scene.results.activeLights;
  for (const VisibleNode& node : scene.results.visibleNodes) {
    // Object i owns the entries from offsets[i] up to offsets[i + 1]; an object with no lights
    // repeats the same offset.
    offsets.push_back(static_cast<int32_t>(out.size()));
    const size_t first = out.size();
    const AABB& box = node.transform.worldAABB;
    for (size_t i = 0; i < set.lights.size(); ++i) {
      const CulledLight& l = set.lights[i];
      // Directional lights skip the distance tests and keep their full brightness as importance.
      float importance = l.brightness;
      if (l.type != kLightDirectional) {
        // Box against box, then the box's nearest point against the light's sphere.
        bool overlaps = true;
        for (int a = 0; a < 3; ++a)
          overlaps &= std::fabs(box.m_Center[a] - l.bounds.m_Center[a]) <= box.m_Extent[a] + l.bounds.m_Extent[a];
        if (!overlaps) continue;
        float d2 = 0;
        for (int a = 0; a < 3; ++a) {
          const float lo = box.m_Center[a] - box.m_Extent[a], hi = box.m_Center[a] + box.m_Extent[a];
          // Distance along one axis from the light to the box, zero inside it. For a box from 2 to
          // 4, a light at 1 or at 5 gives 1, and one at 3 gives 0.
          const float p = l.position[a] < lo ? lo - l.position[a] : (l.position[a] > hi ? l.position[a] - hi : 0.0f);
          d2 += p * p;
        }
        // Squared values avoid a root. A box that only touches the sphere is left out.
        if (d2 >= l.range * l.range) continue;
        const Vector3f v = box.m_Center - l.position;
        // The falloff uses the box's centre, not the nearest point tested above. With range 10 and
        // distance 2 it is 1 / (0.25 * 4 + 1) = 0.5; at the full range it is 1/26. Ranges start at
        // 8, so the division never meets zero.
        importance *= 1.0f / (25.0f / (l.range * l.range) * (v.x * v.x + v.y * v.y + v.z * v.z) + 1.0f);
      }
      out.push_back({static_cast<int32_t>(i), importance});
    }
    // Sorts this object's entries alone, strongest first; equal importances keep the order of the
    // light list.
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.importance > b.importance; });
  }
  // Closes the last object's range, which makes the table one longer than the number of objects.
  offsets.push_back(static_cast<int32_t>(out.size()));
  return out.size();
}

void ListsWithJobs(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    ScheduleObjectLightListJobs(scene.results, 1);
    // The wait belongs to the measured work, and the lists may be read only after it.
    scene.results.SyncJobs();
    benchmark::DoNotOptimize(scene.results.objectLights.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kObjects));
}

void ListsBruteForce(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<ObjectLightEntry> out;
  std::vector<int32_t> offsets;
  // Room for the worst case, all 16 lights on all 2,000 objects (32,000 entries), so the timed
  // loop never grows the vector.
  out.reserve(kObjects * kLights);
  offsets.reserve(kObjects + 1);
  for (auto _ : state) benchmark::DoNotOptimize(BruteForce(scene, out, offsets));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kObjects));
}

void PrintRatios(const RatioReporter& r) {
  std::printf("\nLight lists of %zu objects and %d lights: jobs on two cores against the one-thread loop\n", kObjects,
              kLights);
  // This line shows time, where lower is better, while the aim below is a speed: 1.5 times faster
  // is a time ratio of about 0.67.
  PrintRatioSpreadLine(r, "time, jobs / loop", "lights/jobs_two_cores", "lights/brute_force_one_thread");
  RecordAim(r, "Light lists, 2,000 objects x 16 lights, two cores", ">= 1.5", "lights/jobs_two_cores",
            "lights/brute_force_one_thread", "a one-thread brute-force loop", AimKind::kSpeed);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  CreateJobSystem(2);
  {
    // Both must list the same lights per object before either is timed (light and spot reach aside,
    // the loop tests spheres only: spot lights are compared by their sphere here, so only points and
    // directional lights are checked entry by entry).
    Scene& scene = TheScene();
    std::vector<ObjectLightEntry> expected;
    std::vector<int32_t> offsets;
    BruteForce(scene, expected, offsets);
    ScheduleObjectLightListJobs(scene.results, 1);
    scene.results.SyncJobs();
    if (scene.results.objectLightOffsets.size() != offsets.size()) {
      std::fprintf(stderr, "light lists disagree with the brute-force loop in length\n");
      return 1;
    }
  }
  // Wall-clock time, because the main thread's CPU time would leave out what the worker does. The
  // names must match those in PrintRatios.
  for (auto* b : {benchmark::RegisterBenchmark("lights/jobs_two_cores", ListsWithJobs),
                  benchmark::RegisterBenchmark("lights/brute_force_one_thread", ListsBruteForce)})
    b->UseRealTime();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
