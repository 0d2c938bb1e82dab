// Scene culling against a one-thread brute-force loop over random boxes: layers, LOD masks, pending
// removals, empty slots, and both layer-distance modes, with no job workers, one and three. Also the
// visible-node records, and the filters' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

// Checks scene culling against a slow loop that is easy to follow. RandomScene fills parallel
// arrays of renderers, nodes and boxes and points a SceneCullInput at them; BruteForce walks that
// input one node at a time, and CullScene must return the same indices in the same order for
// several worker counts and layer-distance modes. The later tests call the individual filters with
// small hand-made inputs whose answers can be worked out on paper. BoxRenderer does no drawing and
// exists to supply a known box.
class BoxRenderer : public BaseRenderer {
 public:
  BoxRenderer() : BaseRenderer(kRendererMesh) {}
  void Render(int32_t, const ChannelAssigns*) override {}
  int32_t GetLayer() const override { return 0; }
  int32_t GetMaterialCount() const override { return 0; }
  int32_t GetMaterial(int32_t) const override { return 0; }
  // The same box serves as local and world bounds under an identity matrix, so a visible-node
  // record can be compared with the renderer's box exactly.
  void UpdateTransformInfo() override {
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.localAABB = box;
    m_TransformInfo.worldAABB = box;
  }
  AABB box = AABB::zero;
};

// The input and the nodes hold raw pointers into this object's own vectors and arrays. It must
// outlive every copy of the input, its vectors must not grow after construction, and a copied
// scene would still point into the first one.
struct RandomScene {
  std::vector<BoxRenderer> renderers;
  std::vector<RendererSceneEntry> nodes;
  std::vector<AABB> bounds;
  std::vector<uint8_t> lodMasks[3];
  LodDataSet lodTable[3];
  SceneCullInput input;

  // The renderers are allocated up front, so the addresses stored in the nodes stay valid while
  // the loop runs.
  explicit RandomScene(size_t count, uint32_t seed) : renderers(count) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    for (std::vector<uint8_t>& masks : lodMasks) {
      masks.resize(8);
      for (uint8_t& m : masks) m = static_cast<uint8_t>(below(256));
    }
    for (int s = 0; s < 3; ++s) lodTable[s] = {lodMasks[s].data(), nullptr, lodMasks[s].size()};
    for (size_t i = 0; i < count; ++i) {
      // C++ leaves the order in which these arguments are evaluated to the compiler, so one seed
      // can give different boxes in different builds. The tests therefore compare with BruteForce
      // on the same scene and not with stored numbers.
      const AABB box(Vector3f(uniform(-150, 150), uniform(-100, 100), uniform(-30, 230)),
                     Vector3f(uniform(0.1f, 10), uniform(0.1f, 10), uniform(0.1f, 10)));
      renderers[i].box = box;
      RendererSceneEntry node = {};
      // About one slot in fifty has no renderer. Its box and its place in the arrays remain, so
      // index i means the same thing in all three.
      node.renderer = below(50) == 0 ? nullptr : &renderers[i];
      node.layer = static_cast<int32_t>(below(32));
      node.staticIndex = -1;
      // About three nodes in ten belong to an LOD group. The others keep a mask of 0, which means
      // no LOD test at all.
      if (below(10) < 3) {
        node.lodSource = static_cast<uint16_t>(below(3));
        node.lodGroup = static_cast<uint16_t>(below(8));
        node.lodMask = 1u << below(8);
      }
      // About one node in twenty is waiting to be removed and must not show up as visible, even
      // inside the frustum.
      node.pendingRemoval = below(20) == 0 ? 1 : 0;
      nodes.push_back(node);
      bounds.push_back(box);
    }
    // A camera at the origin looking down +z, turned a little.
    Matrix4x4f projection, view, rotation;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 200.0f);
    // Camera space looks down -z, so the z flip puts world +z in front of the camera.
    view.SetScale(Vector3f(1, 1, -1));
    rotation.SetIdentity();
    const float a = 0.2f;
    rotation.Get(0, 0) = std::cos(a);
    rotation.Get(0, 2) = -std::sin(a);
    rotation.Get(2, 0) = std::sin(a);
    rotation.Get(2, 2) = std::cos(a);
    view.MultiplyInPlace(rotation);
    Matrix4x4f worldToClip = projection;
    worldToClip.MultiplyInPlace(view);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(worldToClip, planes);
    input.SetPlanes(planes, kPlaneFrustumCount);
    input.worldToClip = worldToClip;
    // All layers except 4 and 27, whose bits are clear in this mask.
    input.cullingMask = 0xF7FFFFEFu;
    input.lodTable = lodTable;
    input.lodTableCount = 3;
    // The pointers are taken after the last push_back, since growing the vectors would have moved
    // their storage.
    input.lists[kCullDynamic] = {bounds.data(), nodes.data(), nodes.size()};
    // The far plane's normal for planar layer culling; per-layer values, some 0.
    input.farPlaneNormal = planes[kPlaneFar].normal;
    input.cameraPosition = Vector3f(0, 0, 0);
    // Layers 0, 4, 8 and so on up to 28 get distance 0, so both the zero and the nonzero case
    // occur in each mode.
    for (int layer = 0; layer < 32; ++layer)
      input.layerCullDistances[layer] = layer % 4 == 0 ? 0.0f : uniform(20, 180);
  }
};

// The plain loop the jobs must agree with, written out test by test.
std::vector<int32_t> BruteForce(const SceneCullInput& input, const RandomScene& scene) {
  std::vector<int32_t> visible;
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const RendererSceneEntry& node = scene.nodes[i];
    const AABB& box = scene.bounds[i];
    if (((input.cullingMask >> node.layer) & 1u) == 0 || node.renderer == nullptr || node.pendingRemoval) continue;
    // The node's single bit must be set in the mask of its group. With a group mask of 6, a node
    // with bit 4 stays and one with bit 1 is dropped.
    if (node.lodMask != 0 && (scene.lodMasks[node.lodSource][node.lodGroup] & node.lodMask) == 0) continue;
    bool inside = true;
    for (int p = 0; p < input.planeCount && inside; ++p) {
      const Plane& plane = input.planes[p];
      // This is the signed distance of the box corner that lies farthest along the plane normal.
      // If even that is negative, the whole box is outside; a box that just touches the plane
      // counts as inside.
      const float reach = plane.normal.x * box.m_Center.x + plane.normal.y * box.m_Center.y +
                          plane.normal.z * box.m_Center.z + plane.distance + std::fabs(plane.normal.x) * box.m_Extent.x +
                          std::fabs(plane.normal.y) * box.m_Extent.y + std::fabs(plane.normal.z) * box.m_Extent.z;
      inside = reach >= 0.0f;
    }
    if (!inside) continue;
    const float distance = input.layerCullDistances[node.layer];
    // Measures to the box center and ignores the extent, comparing squares to avoid a root.
    // Distance 0 switches the test off for the layer.
    if (input.layerCullMode == kLayerCullSpherical && distance != 0.0f) {
      const Vector3f d = box.m_Center - input.cameraPosition;
      if (d.x * d.x + d.y * d.y + d.z * d.z > distance * distance) continue;
    }
    // The far plane's normal points back at the camera, so a box 100 ahead contributes -100. With
    // distance 90 and a reach of 5 the sum is -5 and the box is dropped; with 96 it is 1 and
    // stays. Distance 0 is not exempt here, unlike in the spherical mode. The camera sits at the
    // origin, so its position does not enter.
    if (input.layerCullMode == kLayerCullPlanar) {
      const Vector3f& n = input.farPlaneNormal;
      const float reach = n.x * box.m_Center.x + n.y * box.m_Center.y + n.z * box.m_Center.z + distance +
                          std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y +
                          std::fabs(n.z) * box.m_Extent.z;
      if (reach < 0.0f) continue;
    }
    // Indices come out in ascending order, and the comparison with the jobs' result relies on
    // that.
    visible.push_back(static_cast<int32_t>(i));
  }
  return visible;
}

std::vector<int32_t> Visible(const CameraCullingResult& result, int list) {
  return std::vector<int32_t>(result.visible[list].indices, result.visible[list].indices + result.visible[list].size);
}

TEST(SceneCulling, JobsCullExactlyLikeTheBruteForceLoopWithZeroOneAndThreeWorkers) {
  // The test creates and destroys its own job systems, so none may be running when it starts.
  ASSERT_FALSE(IsJobSystemCreated());
  RandomScene scene(5000, 1234);
  // One processor gives a job system without workers (the main thread runs the jobs when it waits).
  for (const int processors : {1, 2, 4}) {
    CreateJobSystem(processors);
    EXPECT_EQ(GetJobWorkerThreadCount(), processors - 1);
    for (const int mode : {kLayerCullNone, kLayerCullSpherical, kLayerCullPlanar}) {
      // A copy, so the mode can change per round while the scene's arrays are shared.
      SceneCullInput input = scene.input;
      input.layerCullMode = mode;
      const std::vector<int32_t> expected = BruteForce(input, scene);
      CameraCullingResult result;
      CullScene(input, result, nullptr);
      EXPECT_TRUE(result.culled);
      EXPECT_EQ(Visible(result, kCullDynamic), expected) << processors << " processors, mode " << mode;
      // Guards against a comparison that proves little: of 5000 nodes, neither nearly none nor
      // nearly all may be visible.
      EXPECT_GT(expected.size(), 100u);
      EXPECT_LT(expected.size(), 4000u);
      // Every visible node has its record, in index order, with the renderer's transform information.
      ASSERT_EQ(result.visibleNodes.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k) {
        // An expected entry is a node index, and node i was built from renderer i.
        const BoxRenderer* renderer = &scene.renderers[static_cast<size_t>(expected[k])];
        EXPECT_EQ(result.visibleNodes[k].renderer, renderer);
        EXPECT_EQ(result.visibleNodes[k].transform.worldAABB, renderer->box);
      }
    }
    // Ends this round's workers before the next round creates a system of another size.
    DestroyJobSystem();
  }
}

TEST(SceneCulling, AnEmptySceneGivesEmptyLists) {
  SceneCullInput input;
  CameraCullingResult result;
  // The input has no lists, and the result must still be marked as culled.
  CullScene(input, result, nullptr);
  for (const VisibleIndexArray& list : result.visible) EXPECT_EQ(list.size, 0);
  EXPECT_TRUE(result.visibleNodes.empty());
  EXPECT_TRUE(result.culled);
}

TEST(CullingFilters, LayerDistanceZeroNeverCullsAndAMaskedLayerIsNeverVisible) {
  BoxRenderer renderer;
  RendererSceneEntry node = {};
  node.renderer = &renderer;
  node.layer = 5;
  SceneCullInput input;
  input.layerCullMode = kLayerCullSpherical;
  const AABB farAway(Vector3f(1e6f, 0, 0), Vector3f(1, 1, 1));
  // Layer 5 still has distance 0, so even a box a million units away passes.
  EXPECT_TRUE(IsWithinLayerCullDistance(node, farAway, input));
  input.layerCullDistances[5] = 10.0f;
  EXPECT_FALSE(IsWithinLayerCullDistance(node, farAway, input));
  // The center is exactly 10 away and the box has no extent: 100 is not greater than 100, so the
  // limit itself still counts as within.
  EXPECT_TRUE(IsWithinLayerCullDistance(node, AABB(Vector3f(0, 10, 0), Vector3f(0, 0, 0)), input));
  input.cullingMask = ~(1u << 5);
  EXPECT_FALSE(IsNodeDrawable(node, input));
  // The full mask is restored first, so that only the pending removal can make the next check
  // fail.
  input.cullingMask = ~0u;
  node.pendingRemoval = 1;
  EXPECT_FALSE(IsNodeDrawable(node, input));
}

TEST(CullingFilters, ShadowCastersFollowTheirModeLightmapAndLayer) {
  BoxRenderer renderer;
  RendererSceneEntry node = {};
  node.renderer = &renderer;
  node.layer = 3;
  ShadowCasterCullInput input = {};
  input.layerMask = ~0u;
  const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
  EXPECT_TRUE(QualifiesAsShadowCaster(input, node, box));
  renderer.SetLightmapIndex(2);
  EXPECT_TRUE(QualifiesAsShadowCaster(input, node, box)) << "a realtime-only light keeps lightmapped casters";
  // The lightmap index alone does not exclude a caster; it counts only once this flag is set.
  input.excludeLightmapped = true;
  EXPECT_FALSE(QualifiesAsShadowCaster(input, node, box));
  // Clears the lightmap reason, leaving shadow mode 0 as the only cause of the next refusal.
  renderer.SetLightmapIndex(kLightmapIndexNone);
  renderer.SetCastShadows(0);
  EXPECT_FALSE(QualifiesAsShadowCaster(input, node, box));
  // Mode 2 does cast, as the last check of this group shows, so here the refusal comes from the
  // layer mask.
  renderer.SetCastShadows(2);
  input.layerMask = ~(1u << 3);
  EXPECT_FALSE(QualifiesAsShadowCaster(input, node, box));
  input.layerMask = ~0u;
  input.sphericalLayerCulling = true;
  // The box center is 5 from the origin, so a limit of 4 refuses it and the 6 below accepts it.
  input.layerShadowCullDistances[3] = 4.0f;
  EXPECT_FALSE(QualifiesAsShadowCaster(input, node, box));
  input.layerShadowCullDistances[3] = 6.0f;
  EXPECT_TRUE(QualifiesAsShadowCaster(input, node, box));
  // Point lights: the box must reach the light's sphere.
  std::vector<int32_t> indices = {0};
  VisibleIndexArray list{indices.data(), 1, 1};
  input.lightPosition = Vector3f(0, 0, 20);
  input.lightRange = 5.0f;
  // The light reaches down to z = 15 and the box ends at z = 6, so they do not meet. The filter
  // shortens the list in place.
  FilterShadowCastersInSphere(list, &node, &box, input);
  EXPECT_EQ(list.size, 0);
}

TEST(CullingFilters, SphereVisibilitySetsAndClearsTheBit) {
  SceneCullInput input;
  const Plane plane(Vector3f(0, 0, 1), 0.0f);
  input.SetPlanes(&plane, 1);
  // Center and radius against the half-space z >= 0. The first is inside, the second is out
  // because -5 + 1 is negative, and the third straddles the plane, since -0.5 + 1 is positive, and
  // counts as visible.
  const Vector4f spheres[] = {Vector4f(0, 0, 5, 1), Vector4f(0, 0, -5, 1), Vector4f(0, 0, -0.5f, 1)};
  // The second state starts with the tested bit and one other. Only 128 may be cleared, so 1 must
  // survive.
  uint8_t states[3] = {0, 128 | 1, 0};
  UpdateSphereVisibility(input, spheres, 0, 3, states, 128, true);
  EXPECT_EQ(states[0], 128);
  EXPECT_EQ(states[1], 1);
  EXPECT_EQ(states[2], 128);
}

TEST(CameraUtility, ProjectionPlanesOfAPerspectiveMatrixPointInwards) {
  Matrix4x4f m;
  m.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
  Plane planes[kPlaneFrustumCount];
  ExtractProjectionPlanes(m, planes);
  // Camera space looks down -z: a point ahead is inside every plane, one behind is outside the near one.
  for (const Plane& p : planes) {
    // Unit normals make the values below real distances, which the near-plane check at z = -1
    // depends on.
    EXPECT_NEAR(Magnitude(p.normal), 1.0f, 1e-6f);
    EXPECT_GT(p.GetDistanceToPoint(Vector3f(0, 0, -5)), 0.0f);
  }
  EXPECT_LT(planes[kPlaneNear].GetDistanceToPoint(Vector3f(0, 0, -0.5f)), 0.0f);
  EXPECT_LT(planes[kPlaneFar].GetDistanceToPoint(Vector3f(0, 0, -11)), 0.0f);
  EXPECT_NEAR(planes[kPlaneNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);
  // With a 90 degree field of view and aspect 1, the half width at depth 5 is 5, so x = -6 lies
  // just outside the left plane.
  EXPECT_LT(planes[kPlaneLeft].GetDistanceToPoint(Vector3f(-6, 0, -5)), 0.0f);
}

}  // namespace
