// Shadow caster culling of 100,000 random boxes for a directional light through the caster-culling jobs
// on two cores (the main thread and one job worker), against a one-thread brute-force loop over the
// same boxes with the same planes and filters. Prints boxes per microsecond for each and the ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Culls one random scene for one directional light, by jobs and by a plain loop. A prepared entry
// carries the caster planes and filters, and both methods read that entry, so they test the same
// conditions. The job path runs in a fixed order: prepare the entry, schedule, sync, then read the
// caster list. Main runs both once and compares the lists before it registers the benchmarks.
constexpr size_t kBoxes = 100000;

class CasterBox : public BaseRenderer {
 public:
  CasterBox() : BaseRenderer(kRendererMesh) {}
  void Render(int32_t, const ChannelAssigns*) override {}
  int32_t GetLayer() const override { return 0; }
  int32_t GetMaterialCount() const override { return 0; }
  int32_t GetMaterial(int32_t) const override { return 0; }
  // With an identity matrix, the one stored box is correct as both the local and the world bounds.
  void UpdateTransformInfo() override {
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.localAABB = m_TransformInfo.worldAABB = box;
  }
  AABB box = AABB::zero;
};

struct Scene {
  std::vector<CasterBox> renderers;
  std::vector<RendererSceneEntry> nodes;
  std::vector<AABB> bounds;
  SceneCullInput input;
  ShadowCullState state;
  ShadowCasterCullInput filter;
  // Divided by its own length, about 0.995, to get a unit direction.
  Vector3f light = Vector3f(0.3f, -0.9f, 0.3f) / Magnitude(Vector3f(0.3f, -0.9f, 0.3f));

  // Sizing the renderers first keeps the node pointers valid, because the vector never grows
  // afterwards.
  Scene() : renderers(kBoxes) {
    std::mt19937 random(5);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (size_t i = 0; i < kBoxes; ++i) {
      const AABB box(Vector3f(uniform(-300, 300), uniform(-50, 100), uniform(-50, 450)),
                     Vector3f(uniform(0.1f, 5), uniform(0.1f, 5), uniform(0.1f, 5)));
      renderers[i].box = box;
      renderers[i].GetWorldAABB(renderers[i].box);
      // About one box in eight casts no shadow, which gives the caster filter something to reject.
      renderers[i].SetCastShadows(random() % 8 == 0 ? 0 : 1);
      // The empty initializer leaves the LOD mask and the removal mark at zero, so the plain loop
      // needs no test for either.
      RendererSceneEntry node = {};
      node.renderer = &renderers[i];
      node.layer = static_cast<int32_t>(random() % 32);
      node.staticIndex = -1;
      nodes.push_back(node);
      bounds.push_back(box);
    }
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 400.0f);
    view.SetScale(Vector3f(1, 1, -1));
    MatrixProduct4x4(projection, view, input.worldToClip);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(input.worldToClip, planes);
    input.SetPlanes(planes, kPlaneFrustumCount);
    // Layers 4 and 27 are switched off here, and the filter's mask below switches off layer 31. A
    // box on layer 31 therefore passes the camera's mask and is dropped by the caster filter.
    input.cullingMask = 0xF7FFFFEFu;
    input.lists[kCullDynamic] = {bounds.data(), nodes.data(), nodes.size()};
    ShadowCullInput& cull = state.cull;
    // The camera and culling matrices are the same here, and the inverse below must come from that
    // same matrix. The near and far values repeat those given to the perspective, so a change to
    // one needs a change to the other.
    cull.cameraWorldToClip = cull.cullingWorldToClip = input.worldToClip;
    InvertMatrix4x4Full(input.worldToClip, cull.clipToWorld);
    cull.cameraNear = cull.projectionNear = 0.3f;
    cull.cameraFar = cull.projectionFar = 400;
    cull.shadowDistance = 150;
    // 150 / 400 = 0.375; it has to follow both the shadow distance and the far distance set above.
    cull.shadowDistanceOverFar = 150.0f / 400.0f;
    for (int i = 0; i < 6; ++i) cull.shadowFrustumPlanes[i] = planes[i];
    // Pulls the far plane in from 400 to the shadow distance. The view has no translation, so the
    // plane's distance from the origin is also its distance from the camera. This must come after
    // the copy, which would otherwise overwrite it.
    cull.shadowFrustumPlanes[kPlaneFar].distance = 150.0f;
    // The plain loop has no distance test, so the per-layer limits stay at zero to keep the two
    // methods comparable.
    for (float& d : filter.layerShadowCullDistances) d = 0.0f;
    filter.sphericalLayerCulling = true;
    filter.layerMask = 0x7FFFFFFFu;
    filter.excludeLightmapped = false;
    filter.spotViewProjection.SetIdentity();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The plain loop over every box: the caster planes, the camera's mask and the caster filter.
size_t BruteForce(const ShadowCasterCullEntry& entry, const Scene& scene, std::vector<int32_t>& out) {
  out.clear();
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const RendererSceneEntry& node = scene.nodes[i];
    const AABB& box = scene.bounds[i];
    if (node.renderer == nullptr || ((entry.input.cullingMask >> node.layer) & 1u) == 0) continue;
    bool inside = true;
    for (int p = 0; p < entry.input.planeCount && inside; ++p) {
      const Plane& plane = entry.input.planes[p];
      // Tests the corner farthest along the normal. With normal (0, -1, 0), distance 10 and extent
      // 2, a centre at y 11 gives 1 and stays, while y 13 gives -1 and is rejected. The first
      // failed plane ends the loop.
      inside = Dot(plane.normal, box.m_Center) + plane.distance + std::fabs(plane.normal.x) * box.m_Extent.x +
                   std::fabs(plane.normal.y) * box.m_Extent.y + std::fabs(plane.normal.z) * box.m_Extent.z >=
               0.0f;
    }
    if (!inside) continue;
    // These filters come after the planes, but each test can only reject, so the order affects
    // speed and not the result.
    if (node.renderer->GetCastShadows() == 0 || ((entry.filter.layerMask >> node.layer) & 1u) == 0) continue;
    out.push_back(static_cast<int32_t>(i));
  }
  return out.size();
}

// Clearing first makes the new entry number 0, which the callers rely on, and stops entries from
// piling up over the iterations. Jobs of the previous entry must be synced before this is called,
// because it removes the entry they write to.
void Prepare(Scene& scene) {
  scene.state.entries.clear();
  scene.state.entries.reserve(1);
  AddShadowCasterCullEntry(scene.state, scene.input, 0, kLightDirectional, scene.light, scene.filter);
}

void CullWithJobs(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    // The entry is prepared inside the timed loop, so the job figure includes adding it. The
    // brute-force benchmark prepares once, outside its loop.
    Prepare(scene);
    ScheduleShadowCasterCulling(scene.state);
    // The caster list may be read after this wait and not before, as the jobs fill it.
    SyncShadowCasterCulling(scene.state.entries[0]);
    benchmark::DoNotOptimize(scene.state.entries[0].casters[kCullDynamic].size);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBoxes));
}

void CullBruteForce(benchmark::State& state) {
  Scene& scene = TheScene();
  Prepare(scene);
  std::vector<int32_t> out;
  out.reserve(kBoxes);
  for (auto _ : state) benchmark::DoNotOptimize(BruteForce(scene.state.entries[0], scene, out));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBoxes));
}

void PrintRatios(const RatioReporter& r) {
  const double ours = r.NsPerItem("casters/jobs_two_cores", "", 1);
  const double loop = r.NsPerItem("casters/brute_force_one_thread", "", 1);
  // Both times are divisors below, so a missing result ends the report.
  if (ours <= 0 || loop <= 0) return;
  std::printf("\nShadow caster culling of %zu boxes: %.1f boxes/us with jobs on two cores, %.1f boxes/us brute force "
              "on one thread; speed-up %.2f (aim 1.5)\n",
              kBoxes, 1e3 / ours, 1e3 / loop, loop / ours);
  PrintRatioSpreadLine(r, "brute force over jobs", "casters/brute_force_one_thread", "casters/jobs_two_cores");
  RecordAim(r, "shadow caster culling of 100,000 boxes", ">= 1.5", "casters/jobs_two_cores",
            "casters/brute_force_one_thread", "brute-force loop, one thread", AimKind::kSpeed);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  CreateJobSystem(2);
  {
    // Both paths must agree before either is timed.
    Scene& scene = TheScene();
    Prepare(scene);
    std::vector<int32_t> expected;
    BruteForce(scene.state.entries[0], scene, expected);
    ScheduleShadowCasterCulling(scene.state);
    SyncShadowCasterCulling(scene.state.entries[0]);
    const VisibleIndexArray& list = scene.state.entries[0].casters[kCullDynamic];
    // An empty list also fails: two methods that both find nothing would agree without proving
    // anything.
    if (std::vector<int32_t>(list.indices, list.indices + list.size) != expected || expected.empty()) {
      std::fprintf(stderr, "caster culling disagrees with the brute-force loop\n");
      return 1;
    }
  }
  // Measured in wall-clock time, so that work done on the second thread is not left out.
  benchmark::RegisterBenchmark("casters/jobs_two_cores", CullWithJobs)->UseRealTime();
  benchmark::RegisterBenchmark("casters/brute_force_one_thread", CullBruteForce)->UseRealTime();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // Shut down after the last benchmark, since the job variant schedules work in every iteration.
  DestroyJobSystem();
  return result;
}
