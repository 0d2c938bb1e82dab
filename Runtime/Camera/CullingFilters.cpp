/*
 * Decides which scene nodes a camera draws and which ones cast shadows for a light. The Cull
 * functions append the indices of a range that pass, while the Filter functions shrink an existing
 * list through Compact. A node's index selects its entry in both nodes and bounds, so the two
 * arrays must run in parallel. CullNodesForCamera uses the same tests as the separate filters, and
 * the shadow filters all start from QualifiesAsShadowCaster. The appending functions do not
 * consult capacity, so the caller must provide room for the whole range.
 */
#include "Runtime/Camera/CullingFilters.h"

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"

namespace {

template <class Keep>
void Compact(VisibleIndexArray& list, Keep&& keep) {
  int32_t kept = 0;
  for (int32_t i = 0; i < list.size; ++i) {
    const int32_t index = list.indices[i];
    // kept never passes i, so a write cannot overwrite an index still to be read. Dropping 7 from
    // 4, 7, 9 leaves 4, 9 and size 2.
    if (keep(index)) list.indices[kept++] = index;
  }
  list.size = kept;
}

}  // namespace

void CullNodesByPlanes(VisibleIndexArray& list, const SceneCullInput& input, const AABB* bounds, size_t first,
                       size_t end) {
  for (size_t i = first; i < end; ++i)
    if (IntersectAABBOptimizedPlanes(bounds[i], input.packedPlanes, input.packedPlaneCount))
      list.indices[list.size++] = static_cast<int32_t>(i);
}

void FilterNodesByPlanes(const SceneCullInput& input, const AABB* bounds, VisibleIndexArray& list) {
  Compact(list, [&](int32_t i) {
    return IntersectAABBOptimizedPlanes(bounds[i], input.packedPlanes, input.packedPlaneCount);
  });
}

bool IsNodeDrawable(const RendererSceneEntry& node, const SceneCullInput& input) {
  if ((input.cullingMask & (1u << (static_cast<uint32_t>(node.layer) & 31u))) == 0) return false;
  if (node.renderer == nullptr || node.pendingRemoval != 0) return false;
  // A zero mask marks a node outside any LOD choice. A node with a mask is dropped when its table,
  // set or group cannot be found.
  if (node.lodMask == 0) return true;
  if (input.lodTable == nullptr || node.lodSource >= input.lodTableCount) return false;
  const LodDataSet& set = input.lodTable[node.lodSource];
  if (set.masks == nullptr || node.lodGroup >= set.count) return false;
  // One shared bit is enough: node mask 6 passes with group mask 2 and fails with 1.
  return (set.masks[node.lodGroup] & node.lodMask) != 0;
}

void CullNodesByMask(const SceneCullInput& input, const RendererSceneEntry* nodes, size_t first, size_t end,
                     VisibleIndexArray& list) {
  for (size_t i = first; i < end; ++i)
    if (IsNodeDrawable(nodes[i], input)) list.indices[list.size++] = static_cast<int32_t>(i);
}

bool IsWithinLayerCullDistance(const RendererSceneEntry& node, const AABB& bounds, const SceneCullInput& input) {
  const float distance = input.layerCullDistances[static_cast<uint32_t>(node.layer) & 31u];
  if (input.layerCullMode == kLayerCullSpherical) {
    if (distance == 0.0f) return true;
    // Measures to the centre of the box, so a large object goes as soon as its centre passes the
    // limit. Comparing squares saves a root.
    return SqrMagnitude(input.cameraPosition - bounds.m_Center) <= distance * distance;
  }
  if (input.layerCullMode == kLayerCullPlanar) {
    // The distance is used directly as the plane's offset, and here 0 does not mean unlimited as
    // it does in the spherical case.
    const Plane plane(input.farPlaneNormal, distance);
    return IntersectAABBPlaneBounds(bounds, &plane, 1);
  }
  return true;
}

void FilterByLayerCullDistance(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds,
                               VisibleIndexArray& list) {
  // In other modes the per-node test passes everything, so the list can stay as it is.
  if (input.layerCullMode != kLayerCullSpherical && input.layerCullMode != kLayerCullPlanar) return;
  Compact(list, [&](int32_t i) { return IsWithinLayerCullDistance(nodes[i], bounds[i], input); });
}

void FilterByMaskAndDistance(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds,
                             VisibleIndexArray& list) {
  Compact(list, [&](int32_t i) {
    return IsNodeDrawable(nodes[i], input) && IsWithinLayerCullDistance(nodes[i], bounds[i], input);
  });
}

void CullNodesForCamera(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds, size_t first,
                        size_t end, VisibleIndexArray& list) {
  const bool distance = input.layerCullMode == kLayerCullSpherical || input.layerCullMode == kLayerCullPlanar;
  for (size_t i = first; i < end; ++i) {
    if (!IsNodeDrawable(nodes[i], input)) continue;
    // The three tests are independent, so their order changes the cost but not the result; the
    // mask test comes first and needs no bounds.
    if (!IntersectAABBOptimizedPlanes(bounds[i], input.packedPlanes, input.packedPlaneCount)) continue;
    if (distance && !IsWithinLayerCullDistance(nodes[i], bounds[i], input)) continue;
    list.indices[list.size++] = static_cast<int32_t>(i);
  }
}

bool QualifiesAsShadowCaster(const ShadowCasterCullInput& input, const RendererSceneEntry& node, const AABB& bounds) {
  const BaseRenderer* renderer = node.renderer;
  if (renderer == nullptr || renderer->GetCastShadows() == 0) return false;
  if (input.excludeLightmapped && renderer->GetLightmapIndex() != kLightmapIndexNone) return false;
  const uint32_t layer = static_cast<uint32_t>(node.layer) & 31u;
  if ((input.layerMask & (1u << layer)) == 0) return false;
  const float distance = input.layerShadowCullDistances[layer];
  // Zero means the layer has no shadow distance limit, in both modes.
  if (distance == 0.0f) return true;
  if (input.sphericalLayerCulling) return SqrMagnitude(input.cameraPosition - bounds.m_Center) <= distance * distance;
  // The layer's distance is added to the base offset, giving a plane parallel to the shadow far
  // plane.
  const Plane plane(input.shadowFarPlane.normal, input.farPlaneBaseDistance + distance);
  return IntersectAABBPlaneBounds(bounds, &plane, 1);
}

void FilterShadowCasters(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                         const ShadowCasterCullInput& input) {
  Compact(list, [&](int32_t i) { return QualifiesAsShadowCaster(input, nodes[i], bounds[i]); });
}

void FilterShadowCastersInSphere(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                 const ShadowCasterCullInput& input) {
  Compact(list, [&](int32_t i) {
    return QualifiesAsShadowCaster(input, nodes[i], bounds[i]) &&
           IntersectAABBSphere(bounds[i], input.lightPosition, input.lightRange);
  });
}

void FilterShadowCastersInSpotFrustum(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                      const ShadowCasterCullInput& input) {
  Compact(list, [&](int32_t i) {
    // Must come first: it rejects null renderers, and the renderer is dereferenced below.
    if (!QualifiesAsShadowCaster(input, nodes[i], bounds[i])) return false;
    // A first test on the world box, which spares most of the matrix work for nodes clearly
    // outside.
    if (!IntersectAABBPlaneBounds(bounds[i], input.spotPlanes, 6)) return false;
    const RendererTransformData& info = nodes[i].renderer->GetTransformInfo();
    Matrix4x4f localToClip = input.spotViewProjection;
    localToClip.MultiplyInPlace(info.worldMatrix);
    Plane local[kPlaneFrustumCount];
    // The matrix starts from local space, so the planes come out there too and can test the local
    // box. For a rotated long, thin object that box is much tighter than the world one.
    ExtractProjectionPlanes(localToClip, local);
    return IntersectAABBPlaneBounds(info.localAABB, local, kPlaneFrustumCount);
  });
}

// States are indexed like the spheres, not from first, so calls on separate ranges touch separate
// bytes. Calls for different bits on the same range share bytes and must not run at once. With
// clear off, results add up over several calls.
void UpdateSphereVisibility(const SceneCullInput& input, const Vector4f* spheres, size_t first, size_t end,
                            uint8_t* states, uint8_t bit, bool clear) {
  for (size_t i = first; i < end; ++i) {
    const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
    if (IntersectSphereOptimizedPlanes(centre, spheres[i].w, input.packedPlanes, input.packedPlaneCount))
      states[i] |= bit;
    else if (clear)
      states[i] &= static_cast<uint8_t>(~bit);
  }
}
