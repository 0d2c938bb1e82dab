// A light's caster lists culled in jobs, with no job workers, one and three, against a plain loop over
// every node, for a directional, a point and a spot light over a random scene that spans several job
// ranges per list.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

// The smallest renderer the culling can work with: its bounds are whatever box is set to, and only
// the shadow-casting flag varies between instances.
class CasterBox : public BaseRenderer {
 public:
  CasterBox() : BaseRenderer(kRendererMesh) {}
  void Render(int32_t, const ChannelAssigns*) override {}
  int32_t GetLayer() const override { return 0; }
  int32_t GetMaterialCount() const override { return 0; }
  int32_t GetMaterial(int32_t) const override { return 0; }
  // The matrix is the identity, so local and world bounds are the same box. Changing box has no
  // effect on the stored bounds until this runs again.
  void UpdateTransformInfo() override {
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.localAABB = box;
    m_TransformInfo.worldAABB = box;
  }
  AABB box = AABB::zero;
};

// The cull input holds raw pointers into nodes and bounds, and the nodes point into renderers.
// None of these vectors may grow or be replaced once the constructor is done.
struct CasterScene {
  std::vector<CasterBox> renderers;
  std::vector<RendererSceneEntry> nodes[2];
  std::vector<AABB> bounds[2];
  SceneCullInput input;
  ShadowCullState state;

  // The renderers are created at full count up front, so the addresses taken in the loop stay
  // valid.
  CasterScene(size_t count, uint32_t seed) : renderers(count) {
    // The seed makes runs repeatable, but the distribution and the order of draws within one call
    // can differ between compilers. Expected lists are therefore computed from the scene itself
    // and not stored as constants.
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (size_t i = 0; i < count; ++i) {
      const AABB box(Vector3f(uniform(-200, 200), uniform(-20, 80), uniform(-250, 50)),
                     Vector3f(uniform(0.1f, 5), uniform(0.1f, 5), uniform(0.1f, 5)));
      CasterBox& renderer = renderers[i];
      renderer.box = box;
      renderer.UpdateTransformInfo();
      // About one renderer in eight casts no shadow, and about one node in fifty has no renderer,
      // so both rejections occur often in a large scene.
      renderer.SetCastShadows(random() % 8 == 0 ? 0 : 1);
      RendererSceneEntry node = {};
      node.renderer = random() % 50 == 0 ? nullptr : &renderer;
      // The layer that counts is the node's, spread over 0 to 31. The renderer's own GetLayer
      // stays 0 and plays no part in the expected lists.
      node.layer = static_cast<int32_t>(random() % 32);
      node.staticIndex = -1;
      // Every third box goes to list 1, so 30000 boxes split into 20000 static and 10000 dynamic
      // ones.
      const int list = static_cast<int>(i % 3 == 0);
      nodes[list].push_back(node);
      bounds[list].push_back(box);
    }
    // A camera at (0, 10, 0) looking down -z.
    Matrix4x4f projection, view;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 300.0f);
    view.SetTranslate(Vector3f(0, -10, 0));
    MatrixProduct4x4(projection, view, input.worldToClip);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(input.worldToClip, planes);
    input.SetPlanes(planes, kPlaneFrustumCount);
    // Bit 0 is clear, which removes layer 0 here, while the light's own mask in Filter removes
    // layer 31. A result that ignored one of the two masks would differ.
    input.cullingMask = 0xFFFFFFFEu;
    input.cameraPosition = Vector3f(0, 10, 0);
    // The pointers are taken only after the loop, because push_back may move the arrays.
    input.lists[kCullStatic] = {bounds[0].data(), nodes[0].data(), nodes[0].size()};
    input.lists[kCullDynamic] = {bounds[1].data(), nodes[1].data(), nodes[1].size()};

    ShadowCullInput& cull = state.cull;
    cull.cameraWorldToClip = cull.cullingWorldToClip = input.worldToClip;
    InvertMatrix4x4Full(input.worldToClip, cull.clipToWorld);
    cull.cameraPosition = input.cameraPosition;
    cull.cameraNear = cull.projectionNear = 0.3f;
    cull.cameraFar = cull.projectionFar = 300;
    cull.shadowDistance = 100;
    cull.shadowDistanceOverFar = 100.0f / 300.0f;
    for (int i = 0; i < 6; ++i) cull.shadowFrustumPlanes[i] = cull.cameraFrustumPlanes[i] = planes[i];
    // The far plane's normal is (0, 0, 1), so a distance of 100 puts it at z = -100, the shadow
    // distance. It must follow the copy loop, which would otherwise restore 300; the camera's own
    // plane keeps 300.
    cull.shadowFrustumPlanes[kPlaneFar].distance = 100.0f;
  }
};

// Builds the per-light filter. A layer distance of 0 means no limit, so only layer 3 is cut, at 40
// from the camera. The spot planes are filled for spot lights alone.
ShadowCasterCullInput Filter(int32_t type, const Vector3f& position, float range) {
  ShadowCasterCullInput filter;
  filter.cameraPosition = Vector3f(0, 10, 0);
  for (float& d : filter.layerShadowCullDistances) d = 0.0f;
  filter.layerShadowCullDistances[3] = 40.0f;
  filter.sphericalLayerCulling = true;
  filter.shadowFarPlane = Plane(0, 0, 1, 300);
  filter.farPlaneBaseDistance = 0;
  filter.layerMask = 0x7FFFFFFFu;
  filter.excludeLightmapped = false;
  filter.lightPosition = position;
  filter.lightRange = range;
  filter.spotViewProjection.SetIdentity();
  if (type == kLightSpot) {
    Matrix4x4f projection, view;
    // A cotangent of 1 is a half angle of 45 degrees, so the spot frustum is 90 degrees wide and
    // ends at the light's range.
    projection.SetPerspectiveCotan(1.0f, 0.0001f, range);
    // Looking down -z from the light's position.
    view.SetTranslate(-position);
    MatrixProduct4x4(projection, view, filter.spotViewProjection);
    ExtractProjectionPlanes(filter.spotViewProjection, filter.spotPlanes);
  }
  return filter;
}

// Takes the box's furthest reach along the plane normal. With normal (1, 0, 0), distance 0 and
// centre x = -3, an extent of 4 reaches 1 and passes, an extent of 2 reaches -1 and fails.
bool InsidePlanes(const AABB& box, const Plane* planes, int count) {
  for (int p = 0; p < count; ++p) {
    const Plane& plane = planes[p];
    const float reach = Dot(plane.normal, box.m_Center) + plane.distance + std::fabs(plane.normal.x) * box.m_Extent.x +
                        std::fabs(plane.normal.y) * box.m_Extent.y + std::fabs(plane.normal.z) * box.m_Extent.z;
    if (reach < 0.0f) return false;
  }
  return true;
}

// Works from the finished entry, planes included, so it checks how the lists are filtered and not
// how the planes were made. Indices come out ascending, and the jobs have to match that order too.
std::vector<int32_t> BruteForce(const ShadowCasterCullEntry& entry, int list) {
  std::vector<int32_t> out;
  const RendererArrays& arrays = entry.input.lists[list];
  for (size_t i = 0; i < arrays.count; ++i) {
    const RendererSceneEntry& node = arrays.nodes[i];
    const AABB& box = arrays.bounds[i];
    if (node.renderer == nullptr || ((entry.input.cullingMask >> node.layer) & 1u) == 0) continue;
    if (!InsidePlanes(box, entry.input.planes, entry.input.planeCount)) continue;
    if (node.renderer->GetCastShadows() == 0 || ((entry.filter.layerMask >> node.layer) & 1u) == 0) continue;
    const float distance = entry.filter.layerShadowCullDistances[node.layer];
    if (distance != 0.0f && SqrMagnitude(box.m_Center - entry.filter.cameraPosition) > distance * distance) continue;
    if (entry.lightType == kLightPoint) {
      // The box's nearest point to the light lies within the range.
      const Vector3f d = Max(Abs(box.m_Center - entry.filter.lightPosition) - box.m_Extent, Vector3f(0, 0, 0));
      // The distance is measured per axis from the box's surface: 50 away with an extent of 5
      // leaves 45, and a light inside the box gives 0. A box that just touches the range is left
      // out.
      if (SqrMagnitude(d) >= entry.filter.lightRange * entry.filter.lightRange) continue;
    }
    if (entry.lightType == kLightSpot && !InsidePlanes(box, entry.filter.spotPlanes, 6)) continue;
    out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

// For the directional light vector is a direction of unit length, for the other two a position.
// The directional light's range of 0 goes unused in the plain loop.
struct LightCase {
  int32_t type;
  Vector3f vector;
  float range;
};
const LightCase kLights[] = {
    {kLightDirectional, Vector3f(0.3f, -0.9f, -0.3f) / Magnitude(Vector3f(0.3f, -0.9f, -0.3f)), 0},
    {kLightPoint, Vector3f(20, 30, -60), 70},
    {kLightSpot, Vector3f(-10, 20, -30), 90},
};

}  // namespace

TEST(ShadowCasterCullingJobs, ListsMatchThePlainLoopWithZeroOneAndThreeWorkers) {
  // The first round has to run without a job system, so one left over from elsewhere would spoil
  // the comparison.
  ASSERT_FALSE(IsJobSystemCreated());
  CasterScene scene(30000, 7);
  std::vector<std::vector<int32_t>> expected;
  for (const int processors : {0, 2, 4}) {
    SCOPED_TRACE(processors);
    // Declared inside the loop, so each round's job system is gone before the next is made. With 0
    // processors none is created.
    std::unique_ptr<ScopedJobSystem> jobs;
    if (processors > 0) jobs = std::make_unique<ScopedJobSystem>(processors);
    scene.state.entries.clear();
    scene.state.entries.reserve(std::size(kLights));
    for (const LightCase& light : kLights)
      AddShadowCasterCullEntry(scene.state, scene.input, 0, light.type, light.vector,
                               Filter(light.type, light.vector, light.range));
    ScheduleShadowCasterCulling(scene.state);
    // The lists may be read only after their entry has been synced.
    for (ShadowCasterCullEntry& entry : scene.state.entries) SyncShadowCasterCulling(entry);
    size_t k = 0;
    for (const ShadowCasterCullEntry& entry : scene.state.entries)
      for (int list = 0; list < 2; ++list, ++k) {
        const std::vector<int32_t> got(entry.casters[list].indices, entry.casters[list].indices + entry.casters[list].size);
        // The round without workers is checked against the plain loop and recorded. Later rounds
        // compare with that record, where k is light * 2 + list, so the point light's list 1 is
        // number 3.
        if (processors == 0) {
          const std::vector<int32_t> plain = BruteForce(entry, list);
          EXPECT_EQ(got, plain) << "light type " << entry.lightType << " list " << list;
          // These two bounds keep the comparison meaningful: empty or almost complete lists could
          // match without the filters doing any work.
          EXPECT_GT(plain.size(), 50u) << "the case keeps casters";
          EXPECT_LT(plain.size(), entry.input.lists[list].count / 2) << "and culls most";
          expected.push_back(got);
        } else {
          EXPECT_EQ(got, expected[k]) << "light type " << entry.lightType << " list " << list;
        }
      }
  }
}
