#pragma once
// The per-node tests culling jobs apply to ranges of scene nodes: which nodes a camera sees (layer
// mask, LOD mask, frustum, per-layer cull distance) and which cast shadows for a light. Each filter
// either builds an index list from a range or compacts a list in place, keeping the order. Pure
// functions of their inputs apart from the list they fill; safe on any thread.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

struct RendererSceneEntry;
struct SceneCullInput;

// Node indices of one range or list: survivors are written to the front and size set.
struct VisibleIndexArray {
  int32_t* indices = nullptr;
  int32_t size = 0;
  int32_t capacity = 0;
};

enum LayerCullMode : int32_t { kLayerCullNone = 0, kLayerCullPlanar = 1, kLayerCullSpherical = 2 };

void CullNodesByPlanes(VisibleIndexArray& list, const SceneCullInput& input, const AABB* bounds, size_t first,
                       size_t end);
void FilterNodesByPlanes(const SceneCullInput& input, const AABB* bounds, VisibleIndexArray& list);
bool IsNodeDrawable(const RendererSceneEntry& node, const SceneCullInput& input);
void CullNodesByMask(const SceneCullInput& input, const RendererSceneEntry* nodes, size_t first, size_t end,
                     VisibleIndexArray& list);
bool IsWithinLayerCullDistance(const RendererSceneEntry& node, const AABB& bounds, const SceneCullInput& input);
void FilterByLayerCullDistance(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds,
                               VisibleIndexArray& list);
void FilterByMaskAndDistance(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds,
                             VisibleIndexArray& list);

// A camera's per-range culling: the indices in [first, end) that pass IsNodeDrawable, the frustum and
// the layer distance, appended in order (the three filters in one pass).
void CullNodesForCamera(const SceneCullInput& input, const RendererSceneEntry* nodes, const AABB* bounds, size_t first,
                        size_t end, VisibleIndexArray& list);

// What one light's caster culling reads of the camera and the light.
struct ShadowCasterCullInput {
  Vector3f cameraPosition;
  float layerShadowCullDistances[32];
  bool sphericalLayerCulling;
  Plane shadowFarPlane;
  float farPlaneBaseDistance;
  uint32_t layerMask;  // the camera's culling mask AND the light's
  bool excludeLightmapped;
  // Point lights: the light's sphere. Spot lights: the frustum planes and view-projection matrix.
  Vector3f lightPosition;
  float lightRange;
  Plane spotPlanes[6];
  Matrix4x4f spotViewProjection;
};

bool QualifiesAsShadowCaster(const ShadowCasterCullInput& input, const RendererSceneEntry& node, const AABB& bounds);
void FilterShadowCasters(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                         const ShadowCasterCullInput& input);
void FilterShadowCastersInSphere(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                 const ShadowCasterCullInput& input);
void FilterShadowCastersInSpotFrustum(VisibleIndexArray& list, const RendererSceneEntry* nodes, const AABB* bounds,
                                      const ShadowCasterCullInput& input);

// Spheres (centre xyz, radius w) in [first, end) not wholly outside the packed planes get the bit in
// their state byte; the others lose it when clear is set.
void UpdateSphereVisibility(const SceneCullInput& input, const Vector4f* spheres, size_t first, size_t end,
                            uint8_t* states, uint8_t bit, bool clear);
