#pragma once
// Scene queries of the kit: a ray against a scene (the closest blocking hit and the touches before it),
// a geometry's overlaps in a scene, and a ray against one shape's geometry at a pose. Spheres, boxes and
// capsules are met in closed form; other geometries through Bullet's own ray test of the shape. The
// world's broad phase picks the candidates, so a query costs the shapes near the ray, not the scene.
//
// A query sees the shapes flagged kShapeSceneQuery of the actors in the scene: solid shapes and trigger
// shapes alike (the filter decides about triggers). A ray that starts inside a convex shape hits it at
// distance 0, at the origin, with the normal against the ray; the filter's post-filter may drop it.
//
// Threads: as the scene's own calls, never while it simulates. A query allocates nothing: the broad
// phase reuses its own stacks and the touches go into the caller's buffer.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

namespace kit3d {

// What a hit fills; the others are left as they were.
enum HitFlag : uint16_t { kHitPosition = 1, kHitNormal = 2, kHitDistance = 4, kHitUV = 8 };
// Which actors a query visits and which filter calls it makes.
enum QueryFlag : uint16_t { kQueryStatic = 1, kQueryDynamic = 2, kQueryPrefilter = 4, kQueryPostfilter = 8 };
enum class QueryHitType : int32_t { kNone = 0, kTouch = 1, kBlock = 2 };

struct QueryHit {
  RigidActor* actor = nullptr;
  Shape* shape = nullptr;
  // The hit triangle's index in a triangle mesh as cooked (its remap table gives the source triangle);
  // 0xFFFFFFFF for other geometries.
  uint32_t faceIndex = 0xFFFFFFFFu;
};

struct RaycastHit : QueryHit {
  uint16_t flags = 0;
  Vec3 position;
  Vec3 normal;
  float distance = 0.0f;
  // Barycentric coordinates of the hit on a mesh triangle; 0 for other geometries.
  float u = 0.0f, v = 0.0f;
};

struct OverlapHit : QueryHit {};

struct QueryFilterData {
  // Handed to the filter as it is.
  FilterData data;
  uint16_t flags = kQueryStatic | kQueryDynamic;
};

// Called for each candidate shape (pre-filter, before its exact test) and for each hit found
// (post-filter), when the query's flags ask for them. kNone drops the shape or the hit.
class QueryFilterCallback {
 public:
  virtual ~QueryFilterCallback() = default;
  virtual QueryHitType preFilter(const FilterData& filterData, const Shape* shape, const RigidActor* actor,
                                 uint16_t& hitFlags) = 0;
  virtual QueryHitType postFilter(const FilterData& filterData, const RaycastHit& hit) = 0;
};

// Where a query puts its hits: the closest blocking hit, and the touching hits closer than it in the
// touch buffer. A full buffer goes to processTouches: when that takes the touches (true) the buffer
// starts empty again, otherwise the query stops with the buffer as it is. The touches of the last, partly
// filled buffer are still in it when finalizeQuery runs (touches handed over before a nearer blocking hit
// was found are not taken back). Without a buffer touches are not kept.
template <class Hit>
class HitCallback {
 public:
  HitCallback(Hit* touchBuffer, uint32_t touchCapacity) : touches(touchBuffer), maxTouches(touchCapacity) {}
  virtual ~HitCallback() = default;
  // A plain buffer keeps the first touches it has room for.
  virtual bool processTouches(const Hit* buffer, uint32_t count) {
    (void)buffer, (void)count;
    return false;
  }
  virtual void finalizeQuery() {}
  bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

  Hit block;
  bool hasBlock = false;
  Hit* touches;
  uint32_t maxTouches;
  uint32_t nbTouches = 0;
};
using RaycastCallback = HitCallback<RaycastHit>;
using OverlapCallback = HitCallback<OverlapHit>;

// The ray from origin along the unit direction up to distance (finite, positive). Without a filter every
// shape blocks. True when a hit was found (block or touch).
bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& unitDirection, float distance, RaycastCallback& hits,
             uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter);

// The shapes the geometry at the pose overlaps (touching counts). A candidate the pre-filter answers kNone
// for is never tested. True when any overlap was kept.
bool Overlap(const Scene& scene, const Geometry& geometry, const Pose& pose, OverlapCallback& hits,
             const QueryFilterData& filterData, QueryFilterCallback* filter);

// The ray against the shape's geometry placed at pose (the shape's actor and its scene are not read):
// the entry point, or distance 0 at the origin when the ray starts inside a convex geometry. Answers the
// number of hits written (0 or 1).
uint32_t RaycastShape(const Shape& shape, const Pose& pose, const Vec3& origin, const Vec3& unitDirection,
                      float distance, uint16_t hitFlags, RaycastHit& hit);

// The shape's pose in the world: its actor's pose times its local pose.
Pose GetShapeGlobalPose(const Shape& shape);

}  // namespace kit3d
