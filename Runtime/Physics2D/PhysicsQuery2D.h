#pragma once
// What a ray, a point or a moving circle meets among the 2D world's fixtures, filtered by layer mask, by
// a depth range on the colliders' world z and by the settings' trigger switch. Each collider is listed at
// most once, with its nearest hit. Main thread only, never while the world steps.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider2D;

// One hit, in the order the script record keeps: where the cast shape's centre is at the hit (the hit
// point for rays), the point, the normal, the distance and fraction along the query, the collider.
struct RaycastHit2D {
  Vector2f centroid{0.0f, 0.0f};
  Vector2f point{0.0f, 0.0f};
  Vector2f normal{0.0f, 0.0f};
  float distance = 0.0f;
  float fraction = 0.0f;
  Collider2D* collider = nullptr;
};

namespace PhysicsQuery2D {

// Queries of infinite length reach this far.
constexpr float kInfiniteDistance = 100000.0f;

int32_t Raycast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, bool forceStartInside,
                RaycastHit2D* hits, int32_t maxHits, float distance, float minDepth, float maxDepth);
// A 3D ray against the 2D world: the colliders whose plane z = their world z the ray crosses inside them,
// in the order the ray meets those planes.
int32_t GetRayIntersection(const Ray& ray, int32_t layerMask, dynamic_array<RaycastHit2D>& results, float distance);
int32_t GetRayIntersectionFirst(const Ray& ray, int32_t layerMask, RaycastHit2D* hits, int32_t maxHits, float distance);
// The colliders containing the point, by world z ascending.
int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, dynamic_array<Collider2D*>& colliders, float minDepth,
                     float maxDepth);
int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, RaycastHit2D* hits,
                   int32_t maxHits, float radius, float distance, float minDepth, float maxDepth);

}  // namespace PhysicsQuery2D

// One particle's path for the particle collision module's 2D mode, and what it hit.
struct ParticleRaySegment2D {
  int32_t index;
  Vector3f start;
  Vector3f end;
  float radius;
};
struct ParticleRayHit2D {
  int32_t segmentIndex;
  Vector3f position;
  Vector3f normal;
  int32_t colliderInstanceID;
  int32_t bodyInstanceID;
};
