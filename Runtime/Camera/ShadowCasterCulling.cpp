#include "Runtime/Camera/ShadowCasterCulling.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"

namespace {

constexpr int kSideRing[4] = {0, 2, 1, 3};  // left, bottom, right, top around the frustum

// Clip-space outward direction of each frustum plane: the edge between two planes runs along the third axis.
const Vector3f kPlaneClipDirections[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                          Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

Vector3f ClipToWorldPoint(const Matrix4x4f& m, const Vector3f& p) {
  const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
  const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
  const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
  const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
  if (std::fabs(w) <= 1e-7f) return Vector3f(0, 0, 0);
  return Vector3f(x / w, y / w, z / w);
}

}  // namespace

float GetCascadeZoomFactor(bool orthographic, float fieldOfView) {
  if (orthographic) return 0.4f;
  const float g = 1.0f - fieldOfView / 180.0f;
  if (g < 0.0f) return 0.0f;
  return 0.4f * (g > 1.0f ? 1.0f : g);
}

bool CalculateShadowReceiverSphere(int32_t shadowProjection, bool orthographic, float fieldOfView,
                                   const Vector3f& cameraPosition, const Vector3f& cameraForward, float shadowDistance,
                                   Vector3f& center, float& radius) {
  if (shadowProjection == 0) return false;
  const float zoom = GetCascadeZoomFactor(orthographic, fieldOfView);
  center = cameraPosition + cameraForward * (zoom * shadowDistance);
  radius = (1.0f - zoom) * shadowDistance;
  return true;
}

Vector4f CalculateShadowFadeParams(float cameraFar, float strength, float shadowDistance, float fadeRadius) {
  if (fadeRadius <= 0.0f) return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
  const float t = fadeRadius - 0.2f * shadowDistance;
  const float span = fadeRadius - t;
  return Vector4f(1.0f - strength, cameraFar / shadowDistance, 1.0f / span, -t / span);
}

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
  const Vector3f edgeMiddle = kPlaneClipDirections[i] + kPlaneClipDirections[j];
  const Vector3f clipA = edgeMiddle - kPlaneClipDirections[k];
  const Vector3f clipB = edgeMiddle + kPlaneClipDirections[k];
  Vector3f end1 = ClipToWorldPoint(clipToWorld, clipA);
  Vector3f end2 = ClipToWorldPoint(clipToWorld, clipB);
  if (!orthographic) {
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
  if (Dot(frustum[i].normal + frustum[j].normal, normal) < 0.0f) {
    normal = -normal;
    distance = -distance;
  }
  outPlane = Plane(normal, distance);
  return true;
}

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
      frustum[5].distance += cascade.splitFar - input.shadowDistance;
      const bool skip[6] = {true, true, true, true, c == 0, c == cascadeCount - 1};
      planeCounts[c] = CalculateShadowCasterCullPlanes(
          input.orthographic, frustum, input.clipToWorld, input.cameraPosition, kLightDirectional, lightDirection,
          planes[c], skip, cascade.splitNear / input.projectionNear, cascade.splitFar / input.projectionFar);
    }
  }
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
        const float reach = extentLength + cascade.sphereRadius;
        if (dx * dx + dy * dy > reach * reach) mask &= ~bit;
      }
      if (cascadeCount > 1 && (mask & bit) != 0 && !IntersectAABBPlaneBounds(box, planes[c], planeCounts[c]))
        mask &= ~bit;
    }
    masks[n] = mask;
  }
}
