/*
 * Finds the scene nodes whose shadows can reach a camera's view, light by light. CullShadowCasters
 * discards what an earlier culling left, has SetupShadowCullData describe the view, adds one entry
 * per shadowed light and schedules the jobs. An entry's planes are the frustum planes that can
 * reject casters, plus silhouette planes through the frustum's edges as the light sees them. The
 * jobs write survivors into separate slices, which CombineCasterRanges packs. Entries, ranges and
 * fence live in one ShadowCullState, so the fence must be synced before lists are read or entries
 * changed. CullCascadeCasters narrows a caster list further, to a mask of cascades per caster.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

// Neighbours in the ring share a frustum edge, while planes 0 and 1, or 2 and 3, are opposite and
// share none. Stepping with (k + 1) % 4 therefore gives the four side edges 0-2, 2-1, 1-3 and 3-0.
constexpr int kSideRing[4] = {0, 2, 1, 3};  // left, bottom, right, top around the frustum

// Clip-space outward direction of each frustum plane: the edge between two planes runs along the third axis.
const Vector3f kPlaneClipDirections[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                          Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

// Transforms by the full matrix and divides by w. A w within 1e-7 of zero has no usable finite
// point; the origin is returned instead of a division by nearly zero.
Vector3f ClipToWorldPoint(const Matrix4x4f& m, const Vector3f& p) {
  const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
  const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
  const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
  const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
  if (std::fabs(w) <= 1e-7f) return Vector3f(0, 0, 0);
  return Vector3f(x / w, y / w, z / w);
}

}  // namespace

// The result stays between 0 and 0.4 and shrinks as the view widens: 60 degrees gives 0.4 * (1 -
// 60/180), about 0.267, and 180 degrees or more gives 0.
float GetCascadeZoomFactor(bool orthographic, float fieldOfView) {
  if (orthographic) return 0.4f;
  const float g = 1.0f - fieldOfView / 180.0f;
  if (g < 0.0f) return 0.0f;
  return 0.4f * (g > 1.0f ? 1.0f : g);
}

// The sphere ends exactly at the shadow distance along the view: with a 60 degree view and a
// distance of 150, the centre lies 40 ahead and the radius is 110. As the zoom is at most 0.4, the
// camera is inside the sphere too. On false, center and radius are not written, and
// SetupShadowCullData relies on that to keep its presets.
bool CalculateShadowReceiverSphere(int32_t shadowProjection, bool orthographic, float fieldOfView,
                                   const Vector3f& cameraPosition, const Vector3f& cameraForward, float shadowDistance,
                                   Vector3f& center, float& radius) {
  if (shadowProjection == 0) return false;
  const float zoom = GetCascadeZoomFactor(orthographic, fieldOfView);
  center = cameraPosition + cameraForward * (zoom * shadowDistance);
  radius = (1.0f - zoom) * shadowDistance;
  return true;
}

// The last two components form a ramp, distance * z + w, that rises from 0 to 1 over the last
// fifth of the shadow distance before fadeRadius. For a radius of 110 and a distance of 150 it
// starts at t = 80 with a span of 30, so z = 1/30 and w = -80/30. Without a radius, z = 0 and w =
// 1 hold the ramp at 1.
Vector4f CalculateShadowFadeParams(float cameraFar, float strength, float shadowDistance, float fadeRadius) {
  if (fadeRadius <= 0.0f) return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
  const float t = fadeRadius - 0.2f * shadowDistance;
  const float span = fadeRadius - t;
  return Vector4f(1.0f - strength, cameraFar / shadowDistance, 1.0f / span, -t / span);
}

// In an ordinary perspective view a far corner is the near corner scaled about the camera position
// by far/near. A corner that misses this by more than a tenth of its near-to-far edge (0.01 when
// squared) marks the projection as oblique. nearDistance must not be zero, and orthographic views
// do not fit the test because their corners do not spread from the position.
bool IsProjectionOblique(const Matrix4x4f& clipToWorld, const Vector3f& position, float nearDistance,
                         float farDistance) {
  static const float kCornerXY[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const float ratio = farDistance / nearDistance;
  for (const auto& xy : kCornerXY) {
    const Vector3f n = ClipToWorldPoint(clipToWorld, Vector3f(xy[0], xy[1], -1.0f));
    const Vector3f f = ClipToWorldPoint(clipToWorld, Vector3f(xy[0], xy[1], 1.0f));
    const Vector3f q = position + (n - position) * ratio - f;
    if (SqrMagnitude(q) > 0.01f * SqrMagnitude(f - n)) return true;
  }
  return false;
}

bool CalculateSilhouettePlane(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                              const Vector3f& cameraPosition, int i, int j, int k, int32_t lightType,
                              const Vector3f& lightVector, float nearFraction, float farFraction, Plane& outPlane) {
  // Planes i and j fix two clip coordinates and k runs along the third. For i = 0, j = 2, k = 5
  // the middle is (-1, -1, 0) and the ends are (-1, -1, -1) and (-1, -1, 1), the near and far
  // corners of that side edge.
  const Vector3f edgeMiddle = kPlaneClipDirections[i] + kPlaneClipDirections[j];
  const Vector3f clipA = edgeMiddle - kPlaneClipDirections[k];
  const Vector3f clipB = edgeMiddle + kPlaneClipDirections[k];
  Vector3f end1 = ClipToWorldPoint(clipToWorld, clipA);
  Vector3f end2 = ClipToWorldPoint(clipToWorld, clipB);
  if (!orthographic) {
    // The corners slide along their rays from the camera to the wanted depth: a far fraction of
    // 0.15 on a far plane at 1000 puts the far corner at depth 150. This holds for perspective
    // views, where those rays meet at the camera position.
    const float fraction1 = clipA.z < 0.0f ? nearFraction : farFraction;
    const float fraction2 = clipB.z < 0.0f ? nearFraction : farFraction;
    end1 = cameraPosition + (end1 - cameraPosition) * fraction1;
    end2 = cameraPosition + (end2 - cameraPosition) * fraction2;
  }
  Vector3f edge = end2 - end1;
  Vector3f normal;
  if (lightType == kLightDirectional) {
    const float edgeLength = Magnitude(edge);
    edge = edgeLength > 1e-5f ? edge / edgeLength : Vector3f(0, 0, 0);
    // The plane holds the edge and runs parallel to the light. With both vectors of unit length,
    // the cross product's length is the sine of the angle between them, so an edge nearly parallel
    // to the light yields no plane; neither does an edge of no length.
    normal = Cross(edge, lightVector);
    const float length = Magnitude(normal);
    if (length < 0.001f) return false;
    normal = normal / length;
  } else {
    // A light on the edge's line (or an edge of no length) spans no plane: without this check the
    // normal divides by zero and the planes end up NaN, which culls every caster.
    normal = Cross(edge, lightVector - end1);
    const float length = Magnitude(normal);
    if (length < 1e-5f) return false;
    normal = normal / length;
  }
  float distance = -Dot(normal, end1);
  // A cross product may point either way. The sum of the two frustum normals points into the view,
  // so flipping against it keeps the view on the positive side, as with the frustum planes
  // themselves.
  if (Dot(frustum[i].normal + frustum[j].normal, normal) < 0.0f) {
    normal = -normal;
    distance = -distance;
  }
  outPlane = Plane(normal, distance);
  return true;
}

// A frustum plane can reject casters when shadows starting outside it move further away from the
// view. With light going straight down and a level view, the bottom plane is kept and the top one
// dropped, since a caster above the view still shadows it. Silhouette planes then close the volume
// where a kept plane meets a dropped one. lightVector is a direction for directional lights and a
// position for others. When outPlanes is full the work stops early; fewer planes merely let more
// casters through.
int CalculateShadowCasterCullPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                    const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                    Plane outPlanes[kMaxShadowCasterPlanes], const bool skip[6], float nearFraction,
                                    float farFraction) {
  int count = 0;
  bool facing[6];
  bool usable[6];
  const auto skipped = [skip](int i) { return skip != nullptr && skip[i]; };
  for (int i = 0; i < 6; ++i) {
    const Plane& plane = frustum[i];
    const float v = Dot(plane.normal, lightVector);
    usable[i] = true;
    if (lightType == kLightDirectional) {
      facing[i] = v < 0.0f;
      if (facing[i] && !skipped(i)) {
        outPlanes[count++] = plane;
        if (count == kMaxShadowCasterPlanes) return count;
      }
      continue;
    }
    // w is the light's signed distance from the plane, positive on the view's side. A light within
    // 0.01 counts as lying on the plane: the plane is kept, moved out to pass through the light if
    // w is negative, and barred from silhouette edges, where its facing would be unreliable.
    const float w = v + plane.distance;
    facing[i] = false;
    if (w > -0.01f) {
      facing[i] = true;
      if (w < 0.01f) usable[i] = false;
      Plane moved = plane;
      if (w < 0.0f) moved.distance = plane.distance - w;
      if (!skipped(i)) {
        outPlanes[count++] = moved;
        if (count == kMaxShadowCasterPlanes) return count;
      }
    }
  }

  const auto addSilhouette = [&](int i, int j, int k) {
    Plane plane;
    if (CalculateSilhouettePlane(orthographic, frustum, clipToWorld, cameraPosition, i, j, k, lightType, lightVector,
                                 nearFraction, farFraction, plane))
      outPlanes[count++] = plane;
    return count == kMaxShadowCasterPlanes;
  };
  // An edge belongs to the silhouette when exactly one of its two planes faces the light. This
  // loop takes the four side edges, which run along depth; the next takes the eight edges around
  // the near and far planes, which run along the ring neighbour's axis.
  for (int k = 0; k < 4; ++k) {
    const int i = kSideRing[k];
    const int j = kSideRing[(k + 1) % 4];
    if (skipped(i) || facing[i] == facing[j] || !usable[i] || !usable[j]) continue;
    if (addSilhouette(i, j, 5)) return count;
  }
  for (int i = 4; i <= 5; ++i) {
    if (skipped(i)) continue;
    for (int k = 0; k < 4; ++k) {
      const int j = kSideRing[k];
      const int third = kSideRing[(k + 1) % 4];
      if (facing[i] == facing[j] || !usable[i] || !usable[j]) continue;
      if (addSilhouette(i, j, third)) return count;
    }
  }
  return count;
}

void CullCascadeCasters(const AABB* const* bounds, uint32_t* masks, size_t casterCount,
                        const CascadeCullShape* cascades, int cascadeCount, int32_t shadowProjection,
                        const Vector3f& lightRight, const Vector3f& lightUp, const Vector3f& lightDirection,
                        const ShadowCullInput& input) {
  // With a single cascade and no stable fit there is nothing to narrow, and the masks stay as the
  // caller set them.
  if (cascadeCount == 1 && shadowProjection == 0) return;
  const bool stableFit = shadowProjection == 1;
  float projectedX[kMaxShadowCascades] = {};
  float projectedY[kMaxShadowCascades] = {};
  Plane planes[kMaxShadowCascades][kMaxShadowCasterPlanes];
  int planeCounts[kMaxShadowCascades] = {};
  for (int c = 0; c < cascadeCount; ++c) {
    const CascadeCullShape& cascade = cascades[c];
    if (!cascade.valid) continue;
    if (stableFit) {
      projectedX[c] = Dot(cascade.sphereCenter, lightRight);
      projectedY[c] = Dot(cascade.sphereCenter, lightUp);
    }
    if (cascadeCount > 1) {
      Plane frustum[6];
      for (int i = 0; i < 6; ++i) frustum[i] = input.shadowFrustumPlanes[i];
      // The near plane moves forward to the cascade's near split, the far plane back to its far split.
      frustum[4].distance -= cascade.splitNear - input.cameraNear;
      // For a near plane at 0.3 and a split at 10, the distance drops by 9.7, so the plane passes
      // through depth 10.
      frustum[5].distance += cascade.splitFar - input.shadowDistance;
      // The side planes are the same for each cascade, and the first near and last far plane are
      // the outer ends of the range. What remains are the planes at inner splits: of three
      // cascades, the first gets a far plane, the middle one both and the last a near plane.
      const bool skip[6] = {true, true, true, true, c == 0, c == cascadeCount - 1};
      planeCounts[c] = CalculateShadowCasterCullPlanes(
          input.orthographic, frustum, input.clipToWorld, input.cameraPosition, kLightDirectional, lightDirection,
          planes[c], skip, cascade.splitNear / input.projectionNear, cascade.splitFar / input.projectionFar);
    }
  }
  // One bit per cascade, bit c for cascade c: four cascades give 15. Bits are cleared by failed
  // tests, so a cascade that is not valid, and thus not tested, keeps its bit.
  const uint32_t allCascades = (1u << cascadeCount) - 1u;
  for (size_t n = 0; n < casterCount; ++n) {
    const AABB& box = *bounds[n];
    uint32_t mask = allCascades;
    const float extentLength = Magnitude(box.m_Extent);
    const float boxX = Dot(box.m_Center, lightRight);
    const float boxY = Dot(box.m_Center, lightUp);
    for (int c = 0; c < cascadeCount; ++c) {
      const CascadeCullShape& cascade = cascades[c];
      if (!cascade.valid) continue;
      const uint32_t bit = 1u << c;
      if (stableFit) {
        const float dx = boxX - projectedX[c];
        const float dy = boxY - projectedY[c];
        // Compares circles in the plane across the light, using the box's bounding sphere: extents
        // (3, 4, 0) have length 5, and with a cascade radius of 20 the centres may be 25 apart.
        // Depth along the light is left out, so a caster far up the light is kept.
        const float reach = extentLength + cascade.sphereRadius;
        if (dx * dx + dy * dy > reach * reach) mask &= ~bit;
      }
      if (cascadeCount > 1 && (mask & bit) != 0 && !IntersectAABBPlaneBounds(box, planes[c], planeCounts[c]))
        mask &= ~bit;
    }
    masks[n] = mask;
  }
}

// ---- The per-light caster culling of one camera ----

namespace {

constexpr int32_t kMinimumCastersPerRange = 4096;

void CullCasterRange(void* userData, unsigned index) {
  ShadowCullState& state = *static_cast<ShadowCullState*>(userData);
  ShadowCullState::Range& range = state.ranges[index];
  ShadowCasterCullEntry& entry = state.entries[static_cast<size_t>(range.entry)];
  const RendererArrays& list = entry.input.lists[range.list];
  VisibleIndexArray slice;
  // The slice covers this range's own part of the list's index storage, so parallel jobs never
  // write to the same indices. The filters below shrink it in place, and the callback comes last
  // to see just their survivors.
  slice.indices = entry.casters[range.list].indices + range.start;
  slice.capacity = range.count;
  CullNodesByPlanes(slice, entry.input, list.bounds, static_cast<size_t>(range.start),
                    static_cast<size_t>(range.start + range.count));
  FilterByMaskAndDistance(entry.input, list.nodes, list.bounds, slice);
  if (entry.lightType == kLightPoint)
    FilterShadowCastersInSphere(slice, list.nodes, list.bounds, entry.filter);
  else if (entry.lightType == kLightSpot)
    FilterShadowCastersInSpotFrustum(slice, list.nodes, list.bounds, entry.filter);
  else
    FilterShadowCasters(slice, list.nodes, list.bounds, entry.filter);
  if (entry.input.cullCallback != nullptr)
    entry.input.cullCallback(list.nodes, list.bounds, slice, entry.input.cullCallbackUserData);
  range.kept = slice.size;
}

// Each list's range survivors close up in range order, which is index order.
void CombineCasterRanges(void* userData) {
  ShadowCullState& state = *static_cast<ShadowCullState*>(userData);
  // Sizes start at zero for lists without ranges as well, so an empty list ends up with size 0.
  for (ShadowCasterCullEntry& entry : state.entries)
    for (VisibleIndexArray& list : entry.casters) list.size = 0;
  for (const ShadowCullState::Range& range : state.ranges) {
    VisibleIndexArray& list = state.entries[static_cast<size_t>(range.entry)].casters[range.list];
    // If the first range keeps 100 of 4096 nodes, the second range's survivors move from 4096 down
    // to 100. Source and target can overlap when few were dropped, hence memmove. This needs the
    // ranges of a list in ascending order, as ScheduleShadowCasterCulling adds them.
    if (list.size != range.start && range.kept > 0)
      std::memmove(list.indices + list.size, list.indices + range.start, static_cast<size_t>(range.kept) * sizeof(int32_t));
    list.size += range.kept;
  }
}

}  // namespace

ShadowCullState::~ShadowCullState() {
  // The jobs write into the entries and ranges, so they must finish before those members are
  // destroyed.
  if (IsFenceArmed(fence)) SyncFence(fence);
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  for (const CachedShadowMap& map : shadowMaps)
    if (pool != nullptr && map.texture != nullptr) pool->ReleaseTempBuffer(map.texture);
}

// One fence covers the whole state, so this waits for the casters of every light, not just this
// entry's. Call it before reading the entry's lists.
void SyncShadowCasterCulling(ShadowCasterCullEntry& entry) {
  if (entry.owner != nullptr && IsFenceArmed(entry.owner->fence)) SyncFence(entry.owner->fence);
}

// Copies the camera's input, then replaces its planes with the light's caster planes. The returned
// reference points into state.entries and lasts until that array grows or is cleared, which is why
// CullShadowCasters reserves room first.
ShadowCasterCullEntry& AddShadowCasterCullEntry(ShadowCullState& state, const SceneCullInput& cameraInput,
                                                int32_t lightIndex, int32_t lightType, const Vector3f& lightVector,
                                                const ShadowCasterCullInput& filter) {
  const ShadowCullInput& cull = state.cull;
  state.entries.push_back(ShadowCasterCullEntry());
  ShadowCasterCullEntry& entry = state.entries.back();
  entry.lightIndex = lightIndex;
  entry.lightType = lightType;
  entry.owner = &state;
  entry.filter = filter;
  entry.input = cameraInput;
  Plane planes[kMaxShadowCasterPlanes];
  const int count = CalculateShadowCasterCullPlanes(cull.orthographic, cull.shadowFrustumPlanes, cull.clipToWorld,
                                                    cull.cameraPosition, lightType, lightVector, planes, nullptr, 1.0f,
                                                    cull.shadowDistanceOverFar);
  entry.input.SetPlanes(planes, count);
  entry.input.worldToClip = cull.cameraWorldToClip;
  entry.input.cameraPosition = cull.cameraPosition;
  // Planar layer distances of a directional light's casters are measured along the light.
  if (lightType == kLightDirectional) entry.input.farPlaneNormal = -lightVector;
  for (int l = 0; l < kCullingListCount; ++l) {
    const size_t nodes = entry.input.lists[l].count;
    entry.storage[l] = dynamic_array<int32_t>(kMemTempJobAlloc);
    // Room for every node of the list lets each range write at its own start, whatever survives.
    // casters points into this storage, so it must not be resized afterwards.
    entry.storage[l].resize_uninitialized(nodes);
    entry.casters[l].indices = entry.storage[l].data();
    entry.casters[l].capacity = static_cast<int32_t>(nodes);
    entry.casters[l].size = 0;
  }
  return entry;
}

// Ranges of all lights go into one for-each with one fence. The array is complete before
// scheduling because the jobs hold the state's address and index into it; neither entries nor
// ranges may change until the fence is synced. Without a job system, or without ranges, the work
// is finished on return.
void ScheduleShadowCasterCulling(ShadowCullState& state) {
  state.ranges.clear();
  JobRange ranges[kMaxJobRanges];
  for (size_t e = 0; e < state.entries.size(); ++e) {
    ShadowCasterCullEntry& entry = state.entries[e];
    for (int l = 0; l < kCullingListCount; ++l) {
      const int32_t count = static_cast<int32_t>(entry.input.lists[l].count);
      if (count == 0) continue;
      const int32_t rangeCount = ConfigureJobRanges(ranges, count, kMinimumCastersPerRange);
      for (int32_t r = 0; r < rangeCount; ++r)
        state.ranges.push_back({static_cast<int32_t>(e), l, static_cast<int32_t>(ranges[r].startIndex),
                                static_cast<int32_t>(ranges[r].itemCount), 0});
    }
  }
  const int32_t jobs = static_cast<int32_t>(state.ranges.size());
  if (jobs > 0 && IsJobSystemCreated()) {
    ScheduleJobForEach(state.fence, &CullCasterRange, &state, jobs, &CombineCasterRanges, kJobScheduleKickNow);
    return;
  }
  for (int32_t i = 0; i < jobs; ++i) CullCasterRange(&state, static_cast<unsigned>(i));
  CombineCasterRanges(&state);
}

void SetupShadowCullData(Camera& camera, const SceneCullInput& cameraInput, ShadowCullInput& out) {
  out.cameraWorldToClip = camera.GetViewProjectionMatrix();
  out.cameraPosition = camera.GetPosition();
  Vector3f forward = camera.GetInverseViewMatrix().GetAxis(2) * -1.0f;
  const float length = Magnitude(forward);
  out.viewDirection = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
  const Rectf viewport = camera.GetScreenViewportRect();
  out.pixelWidth = viewport.width;
  out.pixelHeight = viewport.height;
  out.orthographic = camera.GetOrthographic();
  out.cameraNear = camera.GetNear();
  out.cameraFar = camera.GetFar();
  float shadowDistance = 0.0f, farDistance = 0.0f;
  camera.GetShadowDistanceRange(shadowDistance, farDistance);
  out.shadowDistance = shadowDistance;
  out.projectionNear = camera.GetEffectiveNearPlane();
  out.projectionFar = camera.GetEffectiveFarPlane();
  out.shadowDistanceOverFar = out.projectionFar != 0.0f ? shadowDistance / out.projectionFar : 0.0f;

  out.fieldOfView = camera.GetFov();
  out.aspect = camera.GetAspect();
  out.cameraToWorld = camera.GetInverseViewMatrix();
  camera.BuildProjectionMatrix(out.projection, out.projectionNear, out.projectionFar, out.fieldOfView, out.aspect);
  out.cullingWorldToClip = out.cameraWorldToClip;
  InvertMatrix4x4Full(out.cullingWorldToClip, out.clipToWorld);
  // CalculateSilhouettePlane slides corners along rays from the camera, which an oblique near
  // plane breaks. The projection is then rebuilt from the plain near and far distances, and the
  // inverse is taken again so that clipToWorld still matches cullingWorldToClip. cameraWorldToClip
  // keeps the camera's own matrix.
  if (!out.orthographic && IsProjectionOblique(out.clipToWorld, out.cameraPosition, out.cameraNear, out.cameraFar)) {
    Matrix4x4f projection;
    camera.BuildProjectionMatrix(projection, out.cameraNear, out.cameraFar, camera.GetFov(), camera.GetAspect());
    MatrixProduct4x4(projection, camera.GetWorldToCameraMatrix(), out.cullingWorldToClip);
    InvertMatrix4x4Full(out.cullingWorldToClip, out.clipToWorld);
  }

  // The view's planes with the exact near plane and the far plane at the shadow distance.
  Plane planes[6];
  ExtractProjectionPlanes(out.cullingWorldToClip, planes);
  const float along = Dot(out.cameraPosition, out.viewDirection);
  // For a point at depth z along the view these planes give z - near and shadowDistance - z. With
  // 0.3 and 150, depth 100 yields 99.7 and 50, both positive and so inside.
  planes[kPlaneNear] = Plane(out.viewDirection, -along - out.cameraNear);
  planes[kPlaneFar] = Plane(-out.viewDirection, along + shadowDistance);
  for (int i = 0; i < 6; ++i) out.shadowFrustumPlanes[i] = out.cameraFrustumPlanes[i] = planes[i];
  out.cameraFrustumPlanes[kPlaneFar].distance = along + out.cameraFar;

  const QualitySettings* quality = GetQualitySettingsPtr();
  const int32_t projectionMode =
      quality != nullptr && !quality->m_QualitySettings.empty() ? quality->GetCurrent().shadowProjection : 0;
  Vector3f center(0, 0, 0);
  // Without a receiver sphere this radius stands, large enough to hold any ordinary scene; its
  // square, 1e30, still fits in a float.
  float radius = 1e15f;
  out.hasReceiverSphere = CalculateShadowReceiverSphere(projectionMode, out.orthographic, camera.GetFov(),
                                                        out.cameraPosition, out.viewDirection, shadowDistance, center,
                                                        radius)
                              ? 1
                              : 0;
  out.receiverSphereCenter = center;
  out.receiverSphereRadius = radius;
  out.receiverSphereRadiusSquared = radius * radius;
  (void)cameraInput;
}

void CullShadowCasters(Camera& camera, CameraCullingResult& results, bool shadowsRequested) {
  // A result culled again starts over: the lists, and the maps drawn for the last culling.
  if (results.shadowCull != nullptr) {
    ShadowCullState& previous = *results.shadowCull;
    // The wait comes before the clearing, since running jobs still write into these entries. It
    // all precedes the early returns, so a culling that wants no shadows leaves no old casters or
    // maps in the state.
    if (IsFenceArmed(previous.fence)) SyncFence(previous.fence);
    previous.entries.clear();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (const CachedShadowMap& map : previous.shadowMaps)
      if (pool != nullptr && map.texture != nullptr) pool->ReleaseTempBuffer(map.texture);
    previous.shadowMaps.clear();
  }
  CulledLightSet& lights = results.activeLights;
  if (!shadowsRequested || results.renderingPath == 0 || lights.lights.empty()) return;
  size_t shadowed = 0;
  // This test must stay the same as the one in the loop below: the count sizes the reservation
  // that keeps the entry pointers valid.
  for (const CulledLight& light : lights.lights)
    if (light.shadowsVisible && light.light != nullptr && light.light->m_Shadows.m_Type != 0) ++shadowed;
  if (shadowed == 0) return;
  if (results.shadowCull == nullptr)
    results.shadowCull = NewObjectWithLabel<ShadowCullState>(kMemTempJobAlloc, __FILE__, __LINE__);
  ShadowCullState& state = *results.shadowCull;
  SetupShadowCullData(camera, results.input, state.cull);
  state.entries.clear();
  // The lights point into the array: it must not grow while they are added.
  state.entries.reserve(shadowed);
  const float* layerDistances = camera.GetLayerCullDistances();
  for (size_t i = 0; i < lights.lights.size(); ++i) {
    CulledLight& culled = lights.lights[i];
    if (!culled.shadowsVisible || culled.light == nullptr || culled.light->m_Shadows.m_Type == 0) continue;
    const SharedLightData& light = *culled.light;
    ShadowCasterCullInput filter;
    filter.cameraPosition = state.cull.cameraPosition;
    for (int l = 0; l < 32; ++l) filter.layerShadowCullDistances[l] = layerDistances[l];
    filter.sphericalLayerCulling = camera.GetLayerCullSpherical();
    filter.shadowFarPlane = state.cull.cameraFrustumPlanes[kPlaneFar];
    // Takes the camera's far distance back out of the plane, leaving the part that depends on the
    // camera's position, to which another distance can be added.
    filter.farPlaneBaseDistance = state.cull.cameraFrustumPlanes[kPlaneFar].distance - state.cull.cameraFar;
    filter.layerMask = light.m_CullingMask & camera.GetCullingMask();
    filter.excludeLightmapped = light.m_Type != kLightArea && light.m_ActuallyLightmapped &&
                                light.m_Lightmapping == 1 && results.renderingPath == 1;
    filter.lightPosition = light.GetWorldPosition();
    filter.lightRange = light.m_Range;
    if (light.m_Type == kLightSpot) {
      Matrix4x4f projection;
      projection.SetPerspectiveCotan(light.m_SpotCotangent, 0.0001f, light.m_Range);
      Matrix4x4f flip;
      // Mirrors Z between the light's local space and the view space the projection expects, which
      // looks down negative Z.
      flip.SetScale(Vector3f(1, 1, -1));
      Matrix4x4f view;
      MatrixProduct4x4(flip, light.m_WorldToLocal, view);
      MatrixProduct4x4(projection, view, filter.spotViewProjection);
      ExtractProjectionPlanes(filter.spotViewProjection, filter.spotPlanes);
    } else {
      filter.spotViewProjection.SetIdentity();
    }
    const Vector3f lightVector = light.m_Type == kLightDirectional ? light.GetForward() : light.GetWorldPosition();
    ShadowCasterCullEntry& entry =
        AddShadowCasterCullEntry(state, results.input, static_cast<int32_t>(i), light.m_Type, lightVector, filter);
    culled.shadowCullEntry = &entry;
  }
  // Returns without waiting when a job system exists; SyncShadowCasterCulling or the result's
  // SyncJobs does the waiting.
  ScheduleShadowCasterCulling(state);
}
