/*
 * Answers ray and overlap queries against a scene, and ray tests of a single shape at a given
 * pose. A scene query hands a visitor to Bullet's broad phase, which offers it the objects near
 * the ray or volume; the visitor filters each of their shapes, tests it exactly and files the
 * result as the one blocking hit or as a touch in the caller's buffer. Spheres, boxes and capsules
 * are solved here in double, other shapes go through Bullet's own ray test. The hit buffer is
 * shared state that lives through the whole query, so a scene must not be stepping meanwhile.
 */
#include "Platform/Physics3D/KitQueries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Platform/Physics3D/KitQueryAccess.h"

namespace kit3d {
// Named apart: the build may compile the kit's files as one unit.
namespace scenequery {
namespace {

// The closed-form tests run in double: a hit far along a ray keeps its point to the float's precision.
struct D3 {
  double x, y, z;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector stays zero instead of becoming NaN, so a degenerate normal or direction passes
// through as (0, 0, 0).
D3 Normalized(D3 a) {
  const double length = std::sqrt(Dot(a, a));
  return length > 0.0 ? a * (1.0 / length) : D3{0.0, 0.0, 0.0};
}
double At(D3 a, int axis) { return axis == 0 ? a.x : (axis == 1 ? a.y : a.z); }

// A ray in a geometry's own frame, and what it found there.
struct LocalRay {
  // The frame is only rotated and moved, never scaled, so a distance along this ray is the same
  // distance in the world.
  D3 origin;
  D3 direction;  // unit
};
struct LocalHit {
  double t = 0.0;
  D3 normal{0.0, 0.0, 0.0};  // in the geometry's frame; unit
};

// Solves t² + 2bt + c = 0 for the nearer root; the direction must be unit length, which makes the
// leading coefficient 1. With the origin at (−5, 0, 0), direction +X and radius 1: b = −5, c = 24,
// the discriminant is 1, t = 24 / (5 + 1) = 4 and the normal is (−1, 0, 0).
bool RaySphere(const LocalRay& ray, D3 centre, double radius, double maxT, LocalHit& hit) {
  const D3 m = ray.origin - centre;
  const double b = Dot(m, ray.direction);
  const double c = Dot(m, m) - radius * radius;
  // An origin inside or on the sphere is a hit at distance 0 whose normal faces back along the
  // ray; the box and the capsule answer the same way.
  if (c <= 0.0) {
    hit.t = 0.0;
    hit.normal = ray.direction * -1.0;
    return true;
  }
  // Outside and not approaching the centre: both roots lie behind the origin. From here on b is
  // negative, so the divisor below is positive.
  if (b >= 0.0) return false;
  const double discriminant = b * b - c;
  if (discriminant < 0.0) return false;
  // c / (−b + √d) is −b − √d without the cancellation of two close numbers.
  const double t = c / (-b + std::sqrt(discriminant));
  if (t > maxT) return false;
  hit.t = t;
  hit.normal = Normalized(m + ray.direction * t);
  return true;
}

// Clips the ray against the three pairs of faces: it is in the box between the last entry and the
// first exit. With half extents of 1, origin (−5, 0.5, 0) and direction +X, the X pair gives 4 and
// 6, the other two only check the origin, and the hit is at 4 with normal (−1, 0, 0).
bool RayBox(const LocalRay& ray, D3 half, double maxT, LocalHit& hit) {
  if (std::fabs(ray.origin.x) <= half.x && std::fabs(ray.origin.y) <= half.y && std::fabs(ray.origin.z) <= half.z) {
    hit.t = 0.0;
    hit.normal = ray.direction * -1.0;
    return true;
  }
  double enter = -INFINITY, leave = INFINITY;
  int enterAxis = -1;
  for (int axis = 0; axis < 3; ++axis) {
    const double o = At(ray.origin, axis), d = At(ray.direction, axis), h = At(half, axis);
    // A ray parallel to these faces never crosses them, and dividing by zero could give NaN; it
    // either misses outright or the axis sets no limit.
    if (d == 0.0) {
      if (std::fabs(o) > h) return false;
      continue;
    }
    double near = (-h - o) / d, far = (h - o) / d;
    if (near > far) std::swap(near, far);
    // The comparison is strict, so a ray that meets an edge or corner exactly takes the normal of
    // the first axis in X, Y, Z order.
    if (near > enter) {
      enter = near;
      enterAxis = axis;
    }
    leave = std::min(leave, far);
  }
  // The origin is known to be outside, so a negative entry means that the box lies behind the ray.
  if (enterAxis < 0 || enter > leave || enter < 0.0 || enter > maxT) return false;
  hit.t = enter;
  const double side = At(ray.direction, enterAxis) > 0.0 ? -1.0 : 1.0;
  hit.normal = {enterAxis == 0 ? side : 0.0, enterAxis == 1 ? side : 0.0, enterAxis == 2 ? side : 0.0};
  return true;
}

// The capsule's segment runs along X from −halfHeight to +halfHeight.
bool RayCapsule(const LocalRay& ray, double radius, double halfHeight, double maxT, LocalHit& hit) {
  const D3 o = ray.origin, d = ray.direction;
  // The point of the segment closest to the origin; within one radius of it the origin is inside
  // the capsule.
  const D3 nearest{std::clamp(o.x, -halfHeight, halfHeight), 0.0, 0.0};
  if (Dot(o - nearest, o - nearest) <= radius * radius) {
    hit.t = 0.0;
    hit.normal = d * -1.0;
    return true;
  }
  // Starting outside, the ray enters the capsule where it first enters one of its pieces: the side of
  // the cylinder or one of the end balls.
  bool found = false;
  // The direction's squared length across the axis. It is 0 for a ray along X, which can only
  // enter through an end ball.
  const double a = d.y * d.y + d.z * d.z;
  if (a > 0.0) {
    const double b = o.y * d.y + o.z * d.z;
    const double c = o.y * o.y + o.z * o.z - radius * radius;
    const double discriminant = b * b - a * c;
    // The cylinder counts only when the origin is outside its infinite extension (c > 0) and the
    // ray closes in on the axis (b < 0). An origin within the extension but beyond an end enters
    // through a ball.
    if (discriminant >= 0.0 && c > 0.0 && b < 0.0) {
      const double t = c / (-b + std::sqrt(discriminant));
      const double x = o.x + t * d.x;
      // An entry past the ends of the segment is on the infinite cylinder, not on the capsule; the
      // balls below decide that case.
      if (t <= maxT && std::fabs(x) <= halfHeight) {
        hit.t = t;
        hit.normal = Normalized({0.0, o.y + t * d.y, o.z + t * d.z});
        found = true;
      }
    }
  }
  // Each ball is searched only up to the nearest hit so far, so the earliest entry of the three
  // pieces remains.
  for (double end : {-halfHeight, halfHeight}) {
    LocalHit ball;
    if (RaySphere(ray, {end, 0.0, 0.0}, radius, found ? hit.t : maxT, ball) && (!found || ball.t < hit.t)) {
      hit = ball;
      found = true;
    }
  }
  return found;
}

// Where the ray leaves the box, when it meets it at all.
bool RayLeavesBox(const btVector3& origin, const btVector3& direction, const btVector3& min, const btVector3& max,
                  float& leave) {
  // Starting at 0 and not at minus infinity rejects a box wholly behind the origin: its exit is
  // negative and falls below the entry. For a box from −1 to 1 on each axis and a ray from x = −5
  // along +X, leave becomes 6.
  float enter = 0.0f;
  leave = BT_LARGE_FLOAT;
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0.0f) {
      if (origin[axis] < min[axis] || origin[axis] > max[axis]) return false;
      continue;
    }
    float near = (min[axis] - origin[axis]) / direction[axis], far = (max[axis] - origin[axis]) / direction[axis];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    leave = std::min(leave, far);
  }
  return enter <= leave;
}

// Bullet's own ray test of a shape, for the geometries without a closed form.
struct ShapeRayResult final : btCollisionWorld::RayResultCallback {
  btVector3 normal{0, 0, 0};
  int triangle = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    // Later hits overwrite earlier ones. That yields the nearest because the fraction stored and
    // returned here is the limit below which Bullet reports the next hit.
    m_closestHitFraction = result.m_hitFraction;
    // hasHit() looks at this pointer, so without it every hit would read as a miss.
    m_collisionObject = result.m_collisionObject;
    normal = normalInWorldSpace ? result.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    return result.m_hitFraction;
  }
};

Vec3 ToVec3(D3 v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
D3 ToD3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// The ray against a shape at a world frame, within maxDistance; the hit's actor and shape are the caller's.
bool RayAgainst(const Shape& shape, const btTransform& world, const Vec3& origin, const Vec3& direction,
                float maxDistance, uint16_t hitFlags, RaycastHit& out) {
  // The direction must be unit length: the closed forms normalise their local copy, while the hit
  // point is taken along the direction as given. On a miss out may already hold the flags and
  // zeroed u and v, so its contents count only when the result is true.
  const Geometry& geometry = shape.getGeometry();
  const D3 o{origin.x, origin.y, origin.z}, d{direction.x, direction.y, direction.z};
  LocalHit local;
  bool found = false;
  bool closedForm = true;
  // The world frame's rotation is orthonormal: its transpose takes the ray into the shape's frame.
  const btMatrix3x3& basis = world.getBasis();
  const D3 offset = o - ToD3(world.getOrigin());
  D3 axes[3];
  // Column i of the rotation is the shape's axis i in world space. Dot products with the three
  // axes take the ray into the shape's frame, and the weighted sum of the axes further down takes
  // the normal back out.
  for (int i = 0; i < 3; ++i) axes[i] = {basis[0][i], basis[1][i], basis[2][i]};
  const LocalRay ray{{Dot(axes[0], offset), Dot(axes[1], offset), Dot(axes[2], offset)},
                     Normalized({Dot(axes[0], d), Dot(axes[1], d), Dot(axes[2], d)})};
  switch (geometry.type) {
    case GeometryType::kSphere: found = RaySphere(ray, {0.0, 0.0, 0.0}, geometry.size.x, maxDistance, local); break;
    case GeometryType::kBox:
      found = RayBox(ray, {geometry.size.x, geometry.size.y, geometry.size.z}, maxDistance, local);
      break;
    case GeometryType::kCapsule: found = RayCapsule(ray, geometry.size.x, geometry.size.y, maxDistance, local); break;
    default: closedForm = false; break;
  }
  out.flags = hitFlags;
  out.u = out.v = 0.0f;
  if (closedForm) {
    if (!found) return false;
    const D3 normal = axes[0] * local.normal.x + axes[1] * local.normal.y + axes[2] * local.normal.z;
    // Taken along the world ray, not by turning the local point back, so the point stays on the
    // ray that was asked for.
    out.position = ToVec3(o + d * local.t);
    out.normal = ToVec3(Normalized(normal));
    out.distance = static_cast<float>(local.t);
    out.faceIndex = 0xFFFFFFFFu;
    return true;
  }
  // Bullet measures the hit as a fraction of the ray: the ray ends just past the shape's bounds.
  const btCollisionShape& collision = QueryAccess::Collision(shape);
  const btVector3 from(origin.x, origin.y, origin.z), unit(direction.x, direction.y, direction.z);
  btVector3 min, max;
  collision.getAabb(world, min, max);
  float leave = 0.0f;
  if (!RayLeavesBox(from, unit, min, max, leave)) return false;
  // Shortening the ray keeps the float fraction fine: with a distance of 10000 and bounds left at
  // 12 the ray is 13 long, so a rounding step of the fraction moves the hit by about a millionth,
  // not by half a thousandth. It also keeps the end point finite when the distance is infinite.
  const float length = std::min(maxDistance, leave + 1.0f);
  const btVector3 to = from + unit * length;
  // Bullet tests a shape through a collision object, so a temporary one stands at the requested
  // frame. Its transform must be set as well, since the result callback turns local normals by it.
  btCollisionObject carrier;
  carrier.setWorldTransform(world);
  carrier.setCollisionShape(const_cast<btCollisionShape*>(&collision));
  ShapeRayResult result;
  // Triangles whose back faces the ray are passed over, so a ray starting behind a mesh surface
  // goes through it.
  result.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
  btTransform fromFrame, toFrame;
  fromFrame.setIdentity();
  toFrame.setIdentity();
  fromFrame.setOrigin(from);
  toFrame.setOrigin(to);
  btCollisionWorld::rayTestSingle(fromFrame, toFrame, &carrier, carrier.getCollisionShape(), world, result);
  if (!result.hasHit()) return false;
  const float t = result.m_closestHitFraction * length;
  if (t > maxDistance) return false;
  out.position = {origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t};
  btVector3 faceNormal = result.normal;
  // A scale of 0 on any axis would divide by zero below, so such a mesh keeps Bullet's normal.
  if (geometry.type == GeometryType::kTriangleMesh && geometry.size.x != 0.0f && geometry.size.y != 0.0f && geometry.size.z != 0.0f) {
    // Bullet tests a scaled triangle mesh with the ray taken into the unscaled mesh and hands back that
    // mesh's normal: the scaled face's normal is it divided by the scale in the shape's frame.
    const btVector3 inShape = basis.transpose() * faceNormal;
    // With scale (2, 1, 1) a normal of (0.71, 0.71, 0) becomes (0.35, 0.71, 0), and (0.45, 0.89,
    // 0) once normalised: stretching along X turns the face's normal away from X.
    faceNormal = basis * btVector3(inShape.x() / geometry.size.x, inShape.y() / geometry.size.y, inShape.z() / geometry.size.z);
  }
  const btVector3 normal = faceNormal.length2() > 0 ? faceNormal.normalized() : btVector3(0, 0, 0);
  out.normal = {normal.x(), normal.y(), normal.z()};
  out.distance = t;
  out.faceIndex = result.triangle >= 0 ? static_cast<uint32_t>(result.triangle) : 0xFFFFFFFFu;
  return true;
}

bool Visits(const QueryFilterData& filterData, const RigidActor& actor) {
  return (filterData.flags & (actor.isDynamic() ? kQueryDynamic : kQueryStatic)) != 0;
}

// Each shape of a broad-phase object whose actor the query visits, until the query stops.
template <class Visit>
void VisitShapes(const btBroadphaseProxy* proxy, const QueryFilterData& filterData, const bool& stopped, Visit visit) {
  const auto& object = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
  RigidActor* actor = QueryAccess::ObjectActor(object);
  if (!Visits(filterData, *actor)) return;
  const uint32_t count = QueryAccess::ObjectShapeCount(object);
  // stopped is a reference to the visitor's own flag, so a stop set inside visit ends this loop,
  // and a later object offered after the stop has none of its shapes visited.
  for (uint32_t i = 0; i < count && !stopped; ++i) visit(object, *QueryAccess::ObjectShape(object, i), *actor);
}

// A touch into the buffer; a full buffer goes to the callback. False when the callback stops the query.
template <class Hit>
bool AddTouch(HitCallback<Hit>& hits, const Hit& hit) {
  // Needs maxTouches above 0; both visitors turn touches away first when there is no buffer. With
  // room for four, the fourth touch hands all four to processTouches and the count returns to 0,
  // so a free slot is always left for the next call.
  hits.touches[hits.nbTouches++] = hit;
  if (hits.nbTouches < hits.maxTouches) return true;
  if (!hits.processTouches(hits.touches, hits.nbTouches)) return false;
  hits.nbTouches = 0;
  return true;
}

QueryHitType PreFilter(const QueryFilterData& filterData, QueryFilterCallback* filter, const Shape& shape,
                       const RigidActor& actor, uint16_t& hitFlags) {
  // Without a pre-filter every shape counts as blocking.
  if (filter == nullptr || (filterData.flags & kQueryPrefilter) == 0) return QueryHitType::kBlock;
  return filter->preFilter(filterData.data, &shape, &actor, hitFlags);
}

// The broad phase's visit of the objects whose bounds the ray crosses.
class SceneRay final : public btBroadphaseRayCallback {
 public:
  SceneRay(const Vec3& origin, const Vec3& direction, float distance, RaycastCallback& hits, uint16_t hitFlags,
           const QueryFilterData& filterData, QueryFilterCallback* filter)
      : m_Origin(origin), m_Direction(direction), m_Distance(distance), m_Hits(hits), m_HitFlags(hitFlags),
        m_FilterData(filterData), m_Filter(filter) {
    const btScalar d[3] = {direction.x, direction.y, direction.z};
    for (int i = 0; i < 3; ++i) {
      // The broad phase multiplies by these inverses in its box tests; a zero component gets a
      // huge finite value in place of a division by zero.
      m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    // The direction is unit length, so the limit along the ray is a plain distance.
    m_lambda_max = distance;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    VisitShapes(proxy, m_FilterData, m_Stopped,
                [this](const btCollisionObject&, Shape& shape, RigidActor& actor) { Visit(shape, actor); });
    return !m_Stopped;
  }

  // The touches still in the buffer that lie beyond the blocking hit go.
  void DropTouchesBeyondBlock() {
    if (!m_Hits.hasBlock) return;
    // Compacts in place and keeps the order: with the block at 5, touches at 3, 7 and 5 become 3
    // and 5. It reaches only what is still in the buffer, not touches already handed to
    // processTouches.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_Hits.nbTouches; ++i)
      if (m_Hits.touches[i].distance <= m_Hits.block.distance) m_Hits.touches[kept++] = m_Hits.touches[i];
    m_Hits.nbTouches = kept;
  }

 private:
  void Visit(Shape& shape, RigidActor& actor) {
    if ((shape.getFlags() & kShapeSceneQuery) == 0) return;
    // A copy for each shape, so what the pre-filter writes into it does not carry over to the next
    // one.
    uint16_t hitFlags = m_HitFlags;
    QueryHitType type = PreFilter(m_FilterData, m_Filter, shape, actor, hitFlags);
    if (type == QueryHitType::kNone) return;
    if (type == QueryHitType::kTouch && m_Hits.maxTouches == 0) return;
    // Nothing beyond the blocking hit counts any more.
    const float limit = m_Hits.hasBlock ? m_Hits.block.distance : m_Distance;
    RaycastHit hit;
    if (!RayAgainst(shape, QueryAccess::ShapeWorld(shape), m_Origin, m_Direction, limit, hitFlags, hit)) return;
    hit.actor = &actor;
    hit.shape = &shape;
    // The post-filter's verdict replaces the earlier one, and it sees only shapes that were really
    // hit within the limit.
    if (m_Filter != nullptr && (m_FilterData.flags & kQueryPostfilter) != 0) {
      type = m_Filter->postFilter(m_FilterData.data, hit);
      if (type == QueryHitType::kNone) return;
    }
    if (type == QueryHitType::kBlock) {
      // Of two blocking hits at the same distance the first one visited stands.
      if (!m_Hits.hasBlock || hit.distance < m_Hits.block.distance) {
        m_Hits.block = hit;
        m_Hits.hasBlock = true;
      }
      return;
    }
    // Asked again because the post-filter may have turned a blocking hit into a touch, and
    // AddTouch must not write without a buffer.
    if (m_Hits.maxTouches == 0) return;
    // A full buffer first loses what lies beyond the blocking hit.
    if (m_Hits.nbTouches + 1 == m_Hits.maxTouches) DropTouchesBeyondBlock();
    m_Stopped = !AddTouch(m_Hits, hit);
  }

  Vec3 m_Origin;
  Vec3 m_Direction;
  float m_Distance;
  RaycastCallback& m_Hits;
  uint16_t m_HitFlags;
  const QueryFilterData& m_FilterData;
  QueryFilterCallback* m_Filter;
  bool m_Stopped = false;
};

// Takes the place of Bullet's contact manifold: the override stores no contact, it only notes
// whether one has a depth of 0 or less, which is touching or penetrating. A positive depth is a
// gap.
struct OverlapResult final : btManifoldResult {
  OverlapResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
  void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
    if (depth <= btScalar(0)) touching = true;
  }
  bool touching = false;
};

class SceneOverlap final : public btBroadphaseAabbCallback {
 public:
  SceneOverlap(btCollisionWorld& world, const btCollisionObjectWrapper& query, OverlapCallback& hits,
               const QueryFilterData& filterData, QueryFilterCallback* filter)
      : m_World(world), m_Query(query), m_Hits(hits), m_FilterData(filterData), m_Filter(filter) {}

  bool process(const btBroadphaseProxy* proxy) override {
    VisitShapes(proxy, m_FilterData, m_Stopped,
                [this](const btCollisionObject& object, Shape& shape, RigidActor& actor) { Visit(object, shape, actor); });
    return !m_Stopped;
  }

 private:
  void Visit(const btCollisionObject& object, Shape& shape, RigidActor& actor) {
    if ((shape.getFlags() & kShapeSceneQuery) == 0) return;
    uint16_t hitFlags = 0;
    const QueryHitType type = PreFilter(m_FilterData, m_Filter, shape, actor, hitFlags);
    if (type == QueryHitType::kNone) return;
    // Leaves before the exact test, since a touch could not be stored anyway.
    if (type == QueryHitType::kTouch && m_Hits.maxTouches == 0) return;
    if (!Overlaps(object, shape)) return;
    OverlapHit hit;
    hit.actor = &actor;
    hit.shape = &shape;
    if (type == QueryHitType::kBlock) {
      // An overlap has no distance: the first blocking one stands.
      if (!m_Hits.hasBlock) {
        m_Hits.block = hit;
        m_Hits.hasBlock = true;
      }
      return;
    }
    m_Stopped = !AddTouch(m_Hits, hit);
  }

  bool Overlaps(const btCollisionObject& object, const Shape& shape) {
    const btTransform world = QueryAccess::ShapeWorld(shape);
    // The wrapper pairs the actor's object with a single shape at that shape's own world frame. It
    // keeps a reference to the transform, so world has to outlive it.
    btCollisionObjectWrapper candidate(nullptr, &QueryAccess::Collision(shape), &object, world, -1, -1);
    btCollisionAlgorithm* algorithm =
        m_World.getDispatcher()->findAlgorithm(&m_Query, &candidate, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
    // Bullet has no algorithm for this pair of shapes; that counts as no overlap.
    if (algorithm == nullptr) return false;
    OverlapResult result(&m_Query, &candidate);
    result.m_closestPointDistanceThreshold = 0.0f;
    algorithm->processCollision(&m_Query, &candidate, m_World.getDispatchInfo(), &result);
    // The dispatcher built the algorithm in its own memory: the destructor is called by hand and
    // the block goes back to the dispatcher, where delete would free memory it does not own.
    algorithm->~btCollisionAlgorithm();
    m_World.getDispatcher()->freeCollisionAlgorithm(algorithm);
    return result.touching;
  }

  btCollisionWorld& m_World;
  const btCollisionObjectWrapper& m_Query;
  OverlapCallback& m_Hits;
  const QueryFilterData& m_FilterData;
  QueryFilterCallback* m_Filter;
  bool m_Stopped = false;
};

btTransform ToTransform(const Pose& pose) {
  // Bullet divides by the quaternion's squared length when it builds the matrix, so a slightly
  // unnormalised pose still gives the orthonormal basis RayAgainst relies on.
  return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), btVector3(pose.p.x, pose.p.y, pose.p.z));
}

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace
}  // namespace scenequery

using namespace scenequery;

bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& unitDirection, float distance, RaycastCallback& hits,
             uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter) {
  assert(!scene.isSimulating() && "queries run between steps");
  // Cleared before any early return, so a callback used a second time never shows the hits of its
  // previous query.
  hits.hasBlock = false;
  hits.nbTouches = 0;
  // Written as !(distance > 0) so that NaN is refused together with zero and negative distances.
  if (!scenequery::IsFinite(origin) || !scenequery::IsFinite(unitDirection) || !(distance > 0.0f) || !std::isfinite(distance)) return false;
  btCollisionWorld& world = QueryAccess::World(scene);
  if (world.getNumCollisionObjects() == 0) return false;
  // The broad phase's ray must end: a ray longer than the world ends where it leaves the world's bounds.
  btVector3 min, max;
  world.getBroadphase()->getBroadphaseAabb(min, max);
  const btVector3 from(origin.x, origin.y, origin.z), direction(unitDirection.x, unitDirection.y, unitDirection.z);
  float leave = 0.0f;
  if (!RayLeavesBox(from, direction, min, max, leave)) return false;
  const float length = std::min(distance, leave + 1.0f);
  // The visitor gets the full distance; only the broad phase's segment is cut to the world's
  // bounds.
  SceneRay ray(origin, unitDirection, distance, hits, hitFlags, filterData, filter);
  world.getBroadphase()->rayTest(from, from + direction * length, ray);
  // Objects do not arrive in order of distance, so a touch may have been stored before a nearer
  // blocking hit was found.
  ray.DropTouchesBeyondBlock();
  hits.finalizeQuery();
  return hits.hasAnyHits();
}

bool Overlap(const Scene& scene, const Geometry& geometry, const Pose& pose, OverlapCallback& hits,
             const QueryFilterData& filterData, QueryFilterCallback* filter) {
  assert(!scene.isSimulating() && "queries run between steps");
  hits.hasBlock = false;
  hits.nbTouches = 0;
  Vec3 min, max;
  if (!GetWorldBounds(geometry, pose, 1.0f, min, max)) return false;
  btCollisionShape* collision = QueryAccess::NewCollision(geometry);
  if (collision == nullptr) return false;
  btCollisionWorld& world = QueryAccess::World(scene);
  // The query volume is never added to the world, so the broad phase cannot offer it to itself.
  btCollisionObject carrier;
  carrier.setWorldTransform(ToTransform(pose));
  carrier.setCollisionShape(collision);
  btCollisionObjectWrapper query(nullptr, collision, &carrier, carrier.getWorldTransform(), -1, -1);
  SceneOverlap overlap(world, query, hits, filterData, filter);
  world.getBroadphase()->aabbTest(btVector3(min.x, min.y, min.z), btVector3(max.x, max.y, max.z), overlap);
  // The shape made above belongs to this function, as neither the carrier nor the wrapper frees
  // it. It has to last until aabbTest returns, because every exact test reads it.
  delete collision;
  hits.finalizeQuery();
  return hits.hasAnyHits();
}

Pose GetShapeGlobalPose(const Shape& shape) {
  const btTransform world = QueryAccess::ShapeWorld(shape);
  const btQuaternion q = world.getRotation();
  return {{q.x(), q.y(), q.z(), q.w()}, {world.getOrigin().x(), world.getOrigin().y(), world.getOrigin().z()}};
}

uint32_t RaycastShape(const Shape& shape, const Pose& pose, const Vec3& origin, const Vec3& unitDirection,
                      float distance, uint16_t hitFlags, RaycastHit& hit) {
  // Unlike Raycast, a distance of 0 is accepted, which asks a sphere, box or capsule whether it
  // contains the origin, and so is an infinite one. The given pose replaces the shape's own, and
  // neither filters nor the shape's scene query flag are consulted.
  if (!scenequery::IsFinite(origin) || !scenequery::IsFinite(unitDirection) || !(distance >= 0.0f) || std::isnan(distance)) return 0;
  if (!RayAgainst(shape, ToTransform(pose), origin, unitDirection, distance, hitFlags, hit)) return 0;
  hit.shape = const_cast<Shape*>(&shape);
  hit.actor = shape.getActor();
  return 1;
}

}  // namespace kit3d
