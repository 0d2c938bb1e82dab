// Scene culling of 100,000 random boxes (layers, LOD masks, pending removals, spherical layer distances)
// through the engine's culling pass on two cores (the main thread and one job worker), against the
// one-thread brute-force loop over the same boxes. Prints boxes per microsecond for each and the ratio
// (median and range over the repetitions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Builds one random scene on first use and runs the engine's culling and a plain loop over it.
// Main sets up memory and the job system, checks that both give the same index list, and then
// times three variants: the index lists alone, the plain loop, and the full pass with node
// records. The scene is shared by the check and the timings and is not changed after it is built,
// so they all see the same boxes. The ratio is printed from the per-box times once the runs are
// done.
constexpr size_t kBoxes = 100000;

class BoxRenderer : public BaseRenderer {
 public:
  BoxRenderer() : BaseRenderer(kRendererMesh) {}
  void Render(int32_t, const ChannelAssigns*) override {}
  int32_t GetLayer() const override { return 0; }
  int32_t GetMaterialCount() const override { return 0; }
  int32_t GetMaterial(int32_t) const override { return 0; }
  // The matrix is the identity, so the local and world boxes are the same and the stored box can
  // serve as both.
  void UpdateTransformInfo() override {
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.localAABB = m_TransformInfo.worldAABB = box;
  }
  AABB box = AABB::zero;
};

struct Scene {
  std::vector<BoxRenderer> renderers;
  std::vector<RendererSceneEntry> nodes;
  std::vector<AABB> bounds;
  std::vector<uint8_t> lodMasks;
  LodDataSet lodTable[1];
  SceneCullInput input;

  // The renderers are sized up front because the nodes keep pointers into that vector, and growing
  // it later would leave them dangling. The fixed seed gives the same scene on each run of one
  // build.
  Scene() : renderers(kBoxes) {
    std::mt19937 random(99);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    lodMasks.resize(8);
    for (uint8_t& m : lodMasks) m = static_cast<uint8_t>(random() & 0xFF);
    lodTable[0] = {lodMasks.data(), nullptr, lodMasks.size()};
    for (size_t i = 0; i < kBoxes; ++i) {
      const AABB box(Vector3f(uniform(-300, 300), uniform(-200, 200), uniform(-50, 450)),
                     Vector3f(uniform(0.1f, 5), uniform(0.1f, 5), uniform(0.1f, 5)));
      renderers[i].box = box;
      renderers[i].GetWorldAABB(renderers[i].box);  // clears the dirty marks, as a registered renderer has
      RendererSceneEntry node = {};
      node.renderer = &renderers[i];
      node.layer = static_cast<int32_t>(random() % 32);
      node.staticIndex = -1;
      // About three nodes in ten get a LOD test; the others keep the zero mask from the empty
      // initializer, which means no test. A node passes when its single bit is set in its group's
      // mask: with group mask 5, node bit 4 passes and node bit 2 fails.
      if (random() % 10 < 3) {
        node.lodGroup = static_cast<uint16_t>(random() % 8);
        node.lodMask = 1u << (random() % 8);
      }
      node.pendingRemoval = random() % 20 == 0 ? 1 : 0;
      nodes.push_back(node);
      bounds.push_back(box);
    }
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 400.0f);
    // Negating z puts a box at world z 100 at view z -100. The clip matrix must be projection
    // times view, in that order, because the planes are extracted from it in world space.
    view.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f worldToClip = projection;
    worldToClip.MultiplyInPlace(view);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(worldToClip, planes);
    input.SetPlanes(planes, kPlaneFrustumCount);
    // Bits 4 and 27 are clear, so boxes on those two layers are rejected whatever their position.
    input.cullingMask = 0xF7FFFFEFu;
    input.lodTable = lodTable;
    input.lodTableCount = 1;
    input.layerCullMode = kLayerCullSpherical;
    // Layers divisible by four get 0, which stands for no limit. The others grow with the layer
    // number: layer 1 stops at 108 and layer 31 at 348.
    for (int layer = 0; layer < 32; ++layer) input.layerCullDistances[layer] = layer % 4 == 0 ? 0.0f : 100.0f + layer * 8;
    // The list holds raw pointers into this object's vectors, as the LOD table does, so it is
    // filled after the last push_back. Growing the vectors or copying the scene would break the
    // link between the input and its data.
    input.lists[kCullDynamic] = {bounds.data(), nodes.data(), nodes.size()};
  }
};

// The first call builds the scene. Main makes that call after memory set-up and before any timing,
// so the construction cost stays out of the results.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The plain loop: every test written out, one box after the other.
size_t BruteForce(const SceneCullInput& input, const Scene& scene, std::vector<int32_t>& out) {
  // Clearing keeps the capacity, so repeated runs into the same vector don't allocate again.
  out.clear();
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const RendererSceneEntry& node = scene.nodes[i];
    const AABB& box = scene.bounds[i];
    if (((input.cullingMask >> node.layer) & 1u) == 0 || node.renderer == nullptr || node.pendingRemoval) continue;
    if (node.lodMask != 0 && (scene.lodMasks[node.lodGroup] & node.lodMask) == 0) continue;
    bool inside = true;
    for (int p = 0; p < input.planeCount && inside; ++p) {
      const Plane& plane = input.planes[p];
      // Adding the extents weighted by the absolute normal tests the box corner farthest along the
      // plane's normal. For normal (0, 0, 1), distance -0.3 and extent 1, a centre at z 0 gives
      // 0.7 and stays, while z -2 gives -1.3 and is culled. A box that just touches the plane
      // counts as inside.
      inside = plane.normal.x * box.m_Center.x + plane.normal.y * box.m_Center.y + plane.normal.z * box.m_Center.z +
                   plane.distance + std::fabs(plane.normal.x) * box.m_Extent.x +
                   std::fabs(plane.normal.y) * box.m_Extent.y + std::fabs(plane.normal.z) * box.m_Extent.z >=
               0.0f;
    }
    if (!inside) continue;
    const float distance = input.layerCullDistances[node.layer];
    if (distance != 0.0f) {
      const Vector3f d = box.m_Center - input.cameraPosition;
      // Squared lengths are compared to avoid a square root. The distance is to the box centre, so
      // on layer 1, with limit 108, a box centred 110 away is dropped even if part of it is
      // nearer.
      if (d.x * d.x + d.y * d.y + d.z * d.z > distance * distance) continue;
    }
    // Indices come out in ascending order, and the comparison in main relies on that.
    out.push_back(static_cast<int32_t>(i));
  }
  return out.size();
}

// The visible index lists alone, which is what the loop computes.
void CullWithJobs(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    // A fresh result per iteration means its construction and destruction are part of the measured
    // time.
    CameraCullingResult result;
    CullSceneNodes(scene.input, result);
    benchmark::DoNotOptimize(result.visible[kCullDynamic].size);
  }
  // Counting boxes as items makes the reported time a time per box, which the printed rates need.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBoxes));
}

// The whole pass: the lists, then the visible-node records with the renderers' transform information
// and the scene-culled callbacks.
void CullFullPass(benchmark::State& state) {
  Scene& scene = TheScene();
  for (auto _ : state) {
    CameraCullingResult result;
    CullScene(scene.input, result, nullptr);
    benchmark::DoNotOptimize(result.visibleNodes.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBoxes));
}

void CullBruteForce(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<int32_t> out;
  // Room for all boxes is reserved before timing, so vector growth is not charged to the loop.
  out.reserve(kBoxes);
  for (auto _ : state) benchmark::DoNotOptimize(BruteForce(scene.input, scene, out));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBoxes));
}

void PrintRatios(const RatioReporter& r) {
  const double ours = r.NsPerItem("cull/jobs_two_cores", "", 1);
  const double loop = r.NsPerItem("cull/brute_force_one_thread", "", 1);
  // A time that is not positive cannot be divided by, so nothing is printed unless both benchmarks
  // gave a result.
  if (ours <= 0 || loop <= 0) return;
  std::vector<double> ratios;
  const std::vector<double>& a = r.Repetitions("cull/jobs_two_cores", "", 1);
  const std::vector<double>& b = r.Repetitions("cull/brute_force_one_thread", "", 1);
  // Repetitions are paired by position, and the shorter list sets the count. A ratio above 1 means
  // the jobs were faster.
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    if (a[k] > 0) ratios.push_back(b[k] / a[k]);
  std::sort(ratios.begin(), ratios.end());
  // Times are in nanoseconds per box, so 1000 divided by the time gives boxes per microsecond: 20
  // ns is 50 boxes/us.
  std::printf("\nScene culling of %zu boxes: %.1f boxes/us with jobs on two cores, %.1f boxes/us brute force on one "
              "thread; speed-up %.2f",
              kBoxes, 1e3 / ours, 1e3 / loop, loop / ours);
  if (ratios.size() >= 2) std::printf(" (%.2f to %.2f over %zu repetitions)", ratios.front(), ratios.back(), ratios.size());
  std::printf("; aim 1.5\n");
  const double full = r.NsPerItem("cull/full_pass_two_cores", "", 1);
  if (full > 0) std::printf("The whole culling pass with the visible-node records: %.1f boxes/us\n", 1e3 / full);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  // The job system must exist before the first culling call below and stay up until the benchmarks
  // have run.
  CreateJobSystem(2);
  {
    // Both paths must agree before either is timed.
    Scene& scene = TheScene();
    std::vector<int32_t> expected;
    BruteForce(scene.input, scene, expected);
    CameraCullingResult result;
    CullScene(scene.input, result, nullptr);
    const VisibleIndexArray& visible = result.visible[kCullDynamic];
    // The vectors must match element by element, so a correct set of boxes in another order also
    // counts as a disagreement.
    if (std::vector<int32_t>(visible.indices, visible.indices + visible.size) != expected) {
      std::fprintf(stderr, "culling disagrees with the brute-force loop\n");
      return 1;
    }
  }
  // Wall-clock time is used because the work is spread over two threads; the main thread's CPU
  // time would leave out the worker's share.
  benchmark::RegisterBenchmark("cull/jobs_two_cores", CullWithJobs)->UseRealTime();
  benchmark::RegisterBenchmark("cull/brute_force_one_thread", CullBruteForce)->UseRealTime();
  benchmark::RegisterBenchmark("cull/full_pass_two_cores", CullFullPass)->UseRealTime();
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
