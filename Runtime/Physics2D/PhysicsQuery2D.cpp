/*
 * Answers ray, point, circle and 3D ray queries by giving Box2D a callback object that gathers
 * hits, then ordering and copying them out. The public functions turn origin, direction and
 * distance into two end points and run a query object; Box2D calls its ReportFixture, which puts
 * each fixture through the shared PassingCollider filter. Hits gather in an array that the query
 * object merely borrows, so it must outlive the run. The 3D ray reuses the 2D raycast to find
 * candidates, then tests each on its own plane. Without a world, nothing is found.
 */
#include "Runtime/Physics2D/PhysicsQuery2D.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

// Below this squared length a ray has no direction (2^-46).
constexpr float kMinimumSquaredLength = 1.4210855e-14f;
// Up to this fraction of the sweep, a touch counts as present at the start; over a length of
// 100000 that is about 0.12 units.
constexpr float kTouchingTime = 1.1920929e-6f;

// An ordered, finite depth interval. Ends given in reverse are swapped, so a ray going from z 5
// down to z -5 yields -5 to 5.
struct DepthRange {
  float minimum, maximum;
  DepthRange(float low, float high) {
    if (low == -INFINITY) low = -FLT_MAX;
    if (high == INFINITY) high = FLT_MAX;
    if (!(low < high)) std::swap(low, high);
    minimum = low;
    maximum = high;
  }
};

float WorldZ(const Collider2D& collider) { return collider.GetGameObject().GetTransform()->GetPosition().z; }

// The trigger, collider, layer and depth filters every query applies to a fixture; its collider or null.
Collider2D* PassingCollider(b2Fixture& fixture, int32_t layerMask, const DepthRange& depth) {
  // Before the settings are loaded, triggers count as hit; StartInColliders likewise answers true
  // then.
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  if (fixture.IsSensor() && !(settings == nullptr || settings->m_QueriesHitTriggers)) return nullptr;
  Collider2D* collider = ColliderOf(fixture);
  if (collider == nullptr || !collider->IsAttached()) return nullptr;
  if ((layerMask & (1 << (collider->GetGameObject().GetLayer() & 31))) == 0) return nullptr;
  const float z = WorldZ(*collider);
  if (z < depth.minimum || z > depth.maximum) return nullptr;
  return collider;
}

bool StartInColliders() {
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  return settings == nullptr || settings->m_QueriesStartInColliders;
}

b2World* World() {
  Physics2DWorld* holder = GetPhysics2DWorld();
  return holder != nullptr ? holder->GetWorld() : nullptr;
}

// A zero vector stays zero instead of dividing by zero, which turns a query without direction into
// one that stays at its origin.
Vector2f Normalized(const Vector2f& v) {
  const float length = Magnitude(v);
  return length > 0.0f ? v / length : Vector2f(0.0f, 0.0f);
}

// Casts one segment and keeps a single hit for each collider. Run appends to the borrowed array
// and returns its total size, so the array should start empty.
class Raycast2DQuery : public b2RayCastCallback {
 public:
  Raycast2DQuery(int32_t layerMask, const DepthRange& depth, const Vector2f& start, const Vector2f& end,
                 dynamic_array<RaycastHit2D>& hits)
      : m_LayerMask(layerMask), m_Depth(depth), m_Start(start), m_End(end), m_Hits(hits) {}

  int32_t Run(bool forceStartInside) {
    const Vector2f delta = m_End - m_Start;
    const bool hasLength = SqrMagnitude(delta) > kMinimumSquaredLength;
    // Box2D's ray cast does not report a circle or polygon that contains the start. Those
    // colliders are found by a point test and entered at fraction 0, with a normal facing back
    // along the ray.
    if (forceStartInside || StartInColliders()) {
      dynamic_array<Collider2D*> inside(kMemTempAlloc);
      PhysicsQuery2D::OverlapPoint(m_Start, m_LayerMask, inside, m_Depth.minimum, m_Depth.maximum);
      const Vector2f normal = hasLength ? Normalized(m_Start - m_End) : Vector2f(0.0f, 0.0f);
      for (Collider2D* collider : inside) m_Hits.push_back({m_Start, m_Start, normal, 0.0f, 0.0f, collider});
    }
    // Box2D's tree asserts on a ray of zero length, so here the point test alone gives the answer.
    if (hasLength) {
      if (b2World* world = World()) world->RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
      // The tree reports fixtures in no useful order, and CopyOut keeps just the front of the
      // array, so the nearest hits must come first.
      std::sort(m_Hits.begin(), m_Hits.end(),
                [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return static_cast<int32_t>(m_Hits.size());
  }

  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider2D* collider = PassingCollider(*fixture, m_LayerMask, m_Depth);
    // -1 makes Box2D pass over the fixture. The 1 returned further down leaves the ray at full
    // length, so farther colliders are still reported; returning the fraction would cut the ray at
    // this hit.
    if (collider == nullptr) return -1.0f;
    const Vector2f at(point.x, point.y);
    const float distance = fraction > 0.0f ? Magnitude(at - m_Start) : 0.0f;
    // A collider can own several fixtures, and the nearest one wins: after a hit at 0.6, one at
    // 0.3 replaces it and one at 0.5 then changes nothing. An entry made by the point test has
    // fraction 0 and is never replaced.
    for (RaycastHit2D& hit : m_Hits) {
      if (hit.collider != collider) continue;
      if (fraction < hit.fraction) hit = {at, at, Vector2f(normal.x, normal.y), distance, fraction, collider};
      return 1.0f;
    }
    m_Hits.push_back({at, at, Vector2f(normal.x, normal.y), distance, fraction, collider});
    return 1.0f;
  }

 private:
  int32_t m_LayerMask;
  DepthRange m_Depth;
  Vector2f m_Start, m_End;
  dynamic_array<RaycastHit2D>& m_Hits;
};

// Gathers the colliders that contain a point. Box2D's broad phase compares enlarged boxes, so a
// reported fixture may still miss the point and needs the exact test. Returning true keeps the
// search going.
class OverlapPointQuery2D : public b2QueryCallback {
 public:
  OverlapPointQuery2D(const Vector2f& point, int32_t layerMask, const DepthRange& depth, dynamic_array<Collider2D*>& out)
      : m_Point(point), m_LayerMask(layerMask), m_Depth(depth), m_Colliders(out) {}

  bool ReportFixture(b2Fixture* fixture) override {
    Collider2D* collider = PassingCollider(*fixture, m_LayerMask, m_Depth);
    if (collider == nullptr) return true;
    // Already listed through another fixture, so the exact test is spared and the collider stays
    // unique.
    if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end()) return true;
    // Box2D's edge and chain shapes have no interior and answer false, so colliders made of them
    // alone are not found.
    if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y)))
      m_Colliders.push_back(collider);
    return true;
  }

 private:
  Vector2f m_Point;
  int32_t m_LayerMask;
  DepthRange m_Depth;
  dynamic_array<Collider2D*>& m_Colliders;
};

// A circle swept at a fixed angle from start to end, against the fixtures its swept box touches.
class CircleCast2DQuery : public b2QueryCallback {
 public:
  // A fixture near the path with its earliest touch. The child stays -1 until one is hit, and
  // position is the circle's centre at that time, not the contact point.
  struct Candidate {
    b2Fixture* fixture;
    int32_t child;
    float time;
    float distance;
    b2Vec2 position;
    b2Transform bodyTransform;
  };

  CircleCast2DQuery(float radius, const Vector2f& start, const Vector2f& end, int32_t layerMask, const DepthRange& depth,
                    dynamic_array<RaycastHit2D>& hits)
      : m_Start(start.x, start.y), m_End(end.x, end.y), m_LayerMask(layerMask), m_Depth(depth), m_Hits(hits),
        m_Candidates(kMemDynamicArray) {
    // The shape's own centre stays at the origin, so a transform's position is the circle's
    // centre.
    m_Circle.m_radius = radius;
  }

  int32_t Run(bool forceStartInside) {
    b2World* world = World();
    if (world == nullptr) return 0;
    const b2Transform startTransform(m_Start, b2Rot(0.0f)), endTransform(m_End, b2Rot(0.0f));
    b2AABB startBox, endBox, swept;
    m_Circle.ComputeAABB(&startBox, startTransform, 0);
    m_Circle.ComputeAABB(&endBox, endTransform, 0);
    // The motion is straight, so the box around the first and last boxes covers the whole path.
    swept.Combine(startBox, endBox);
    world->QueryAABB(this, swept);
    if (m_Candidates.empty()) return 0;

    // The circle sweeps from c0 to c without turning. Each body's sweep below has equal ends,
    // which holds it at its present pose and makes the time of impact a plain fraction of the
    // cast.
    b2TOIInput input;
    input.proxyA.Set(&m_Circle, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0 = m_Start;
    input.sweepA.c = m_End;
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    const bool startInside = forceStartInside || StartInColliders();
    // Candidates that are hit move to the front of the same array. Since kept never passes the one
    // being read, no unread candidate is overwritten.
    size_t kept = 0;
    for (Candidate& candidate : m_Candidates) {
      b2Body* body = candidate.fixture->GetBody();
      candidate.bodyTransform = body->GetTransform();
      input.sweepB.localCenter = body->GetLocalCenter();
      input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
      input.sweepB.a0 = input.sweepB.a = body->GetAngle();
      input.sweepB.alpha0 = 0.0f;
      // Set again for each fixture, because a hit on the previous one has shortened it.
      input.tMax = 1.0f;
      const b2Shape* shape = candidate.fixture->GetShape();
      for (int32_t child = 0; child < shape->GetChildCount(); ++child) {
        input.proxyB.Set(shape, child);
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        float t = 0.0f;
        if (output.state == b2TOIOutput::e_touching) {
          t = output.t;
          // A circle that overlaps a shape while its centre is outside comes back as touching at
          // time 0, not as overlapped. When starts inside colliders are unwanted, the overlap test
          // at the start pose finds and drops these.
          if (!startInside && t <= kTouchingTime &&
              b2TestOverlap(&m_Circle, 0, shape, child, startTransform, candidate.bodyTransform))
            continue;
        } else if (output.state == b2TOIOutput::e_overlapped && startInside) {
          // Box2D gives time 0 for shapes that overlap from the outset, so the hit lies at the
          // start.
          t = output.t;
        } else {
          // Not reached within tMax, no result from the solver, or an overlap at the start that is
          // not wanted.
          continue;
        }
        candidate.time = t;
        candidate.child = child;
        candidate.position = m_Start + t * (m_End - m_Start);
        candidate.distance = (candidate.position - m_Start).Length();
        // Later children must be reached by this time to count. After a hit at 0.4, a child first
        // met at 0.7 comes back separated and is skipped, so the last one recorded is the
        // earliest.
        input.tMax = t;
      }
      if (candidate.child >= 0) m_Candidates[kept++] = candidate;
    }
    m_Candidates.resize_uninitialized(kept);
    if (m_Candidates.empty()) return 0;
    // Taking candidates by time means hits are appended nearest first, and m_Hits needs no sort of
    // its own.
    std::sort(m_Candidates.begin(), m_Candidates.end(), [](const Candidate& a, const Candidate& b) { return a.time < b.time; });
    for (const Candidate& candidate : m_Candidates) {
      Collider2D* collider = ColliderOf(*candidate.fixture);
      RaycastHit2D* existing = nullptr;
      for (RaycastHit2D& hit : m_Hits)
        if (hit.collider == collider) existing = &hit;
      // The collider already has a hit at least as early, so the manifold is not worked out.
      if (existing != nullptr && !(candidate.time < existing->fraction)) continue;
      RaycastHit2D hit;
      // A candidate without contact points is dropped, but a later fixture of the same collider
      // can still supply its hit.
      if (!ComputeHit(candidate, collider, hit)) continue;
      if (existing != nullptr)
        *existing = hit;
      else
        m_Hits.push_back(hit);
    }
    return static_cast<int32_t>(m_Hits.size());
  }

  // A chain has one broad-phase entry for each child, so the same fixture may arrive more than
  // once; the repeats fall away when Run merges by collider.
  bool ReportFixture(b2Fixture* fixture) override {
    if (PassingCollider(*fixture, m_LayerMask, m_Depth) != nullptr)
      m_Candidates.push_back({fixture, -1, 0.0f, 0.0f, b2Vec2_zero, b2Transform()});
    return true;
  }

 private:
  // The contact manifold between the hit child and the circle at its time of impact: the point and the
  // normal from the hit shape toward the circle.
  bool ComputeHit(const Candidate& candidate, Collider2D* collider, RaycastHit2D& hit) const {
    const b2Transform castTransform(candidate.position, b2Rot(0.0f));
    const b2Shape* shape = candidate.fixture->GetShape();
    b2Manifold manifold;
    manifold.pointCount = 0;
    // The hit shape goes first in each call. That order sets the direction of the normal, and the
    // transforms and radii given to Initialize must follow it.
    switch (shape->GetType()) {
      case b2Shape::e_circle:
        b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(shape), candidate.bodyTransform, &m_Circle, castTransform);
        break;
      case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(shape), candidate.bodyTransform, &m_Circle,
                                  castTransform);
        break;
      case b2Shape::e_edge:
        b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(shape), candidate.bodyTransform, &m_Circle,
                               castTransform);
        break;
      case b2Shape::e_chain: {
        b2EdgeShape edge;
        // Box2D collides chains one edge at a time, so the child that Run recorded is rebuilt as
        // an edge.
        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, candidate.child);
        b2CollideEdgeAndCircle(&manifold, &edge, candidate.bodyTransform, &m_Circle, castTransform);
        break;
      }
      default:
        break;
    }
    if (manifold.pointCount < 1) return false;
    b2WorldManifold world;
    // The manifold is kept in local coordinates; this turns it into a world point and normal,
    // taking both radii into account.
    world.Initialize(&manifold, candidate.bodyTransform, shape->m_radius, castTransform, m_Circle.m_radius);
    // The time is stored as the hit's fraction, which is what Run compares later candidates with.
    hit = {Vector2f(candidate.position.x, candidate.position.y), Vector2f(world.points[0].x, world.points[0].y),
           Vector2f(world.normal.x, world.normal.y), candidate.distance, candidate.time, collider};
    return true;
  }

  b2CircleShape m_Circle;
  b2Vec2 m_Start, m_End;
  int32_t m_LayerMask;
  DepthRange m_Depth;
  dynamic_array<RaycastHit2D>& m_Hits;
  dynamic_array<Candidate> m_Candidates;
};

// Copies the first maxHits results; callers have already turned away counts of zero or less.
int32_t CopyOut(const dynamic_array<RaycastHit2D>& results, RaycastHit2D* hits, int32_t maxHits, bool infinite) {
  const int32_t count = std::min(maxHits, static_cast<int32_t>(results.size()));
  for (int32_t i = 0; i < count; ++i) {
    hits[i] = results[static_cast<size_t>(i)];
    // An infinite query is cast over 100000 units, and its fraction is handed out as a length: a
    // hit 50 units away has fraction 0.0005 and leaves as 50.
    if (infinite) hits[i].fraction *= PhysicsQuery2D::kInfiniteDistance;
  }
  return count;
}

}  // namespace

namespace PhysicsQuery2D {

int32_t Raycast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, bool forceStartInside,
                RaycastHit2D* hits, int32_t maxHits, float distance, float minDepth, float maxDepth) {
  if (maxHits <= 0) return 0;
  const Vector2f d = Normalized(direction);
  const bool infinite = distance == INFINITY;
  const float length = infinite ? kInfiniteDistance : distance;
  Vector2f end = origin + d * length;
  // A distance so large that the end or its length overflows, or one that is not a number, falls
  // back to the infinite reach.
  if (!std::isfinite(Magnitude(end - origin))) end = origin + d * kInfiniteDistance;
  dynamic_array<RaycastHit2D> results(kMemTempAlloc);
  Raycast2DQuery(layerMask, DepthRange(minDepth, maxDepth), origin, end, results).Run(forceStartInside);
  return CopyOut(results, hits, maxHits, infinite);
}

int32_t GetRayIntersection(const Ray& ray, int32_t layerMask, dynamic_array<RaycastHit2D>& results, float distance) {
  results.clear();
  const float directionLength = Magnitude(ray.m_Direction);
  const Vector3f direction = directionLength > 0.0f ? ray.m_Direction / directionLength : Vector3f(0.0f, 0.0f, 0.0f);
  const bool infinite = distance == INFINITY;
  const float length = infinite ? kInfiniteDistance : distance;
  const float scale = infinite ? 1.0f : 1.0f / distance;
  const float zEnd = ray.m_Origin.z + length * direction.z;
  // A ray that stays at one depth crosses no collider plane.
  if (std::fabs(ray.m_Origin.z - zEnd) <= 1e-6f) return 0;
  const Vector2f start(ray.m_Origin.x, ray.m_Origin.y);
  const Vector2f end = start + Vector2f(direction.x, direction.y) * length;
  dynamic_array<RaycastHit2D> found(kMemTempAlloc);
  // The start test is forced on whatever the settings say: a ray straight along z shrinks to a
  // point in the plane, and that test alone can find its colliders.
  if (Raycast2DQuery(layerMask, DepthRange(ray.m_Origin.z, zEnd), start, end, found).Run(true) == 0) return 0;
  const bool ascending = ray.m_Origin.z < zEnd;
  // The raycast ordered its hits by distance in the plane; here the order in which the ray meets
  // their depths counts.
  std::sort(found.begin(), found.end(), [ascending](const RaycastHit2D& a, const RaycastHit2D& b) {
    return ascending ? WorldZ(*a.collider) < WorldZ(*b.collider) : WorldZ(*a.collider) > WorldZ(*b.collider);
  });
  for (RaycastHit2D hit : found) {
    // Needed besides the earlier depth check: a z component of 0.0000005 over 100000 units spans
    // 0.05 in depth, yet is too small to divide by.
    if (std::fabs(direction.z) <= 1e-6f) continue;
    // The length along the ray to the collider's plane. From (0, 0, -8) along (0.6, 0, 0.8), a
    // collider at z 0 gives t = 10 and the point (6, 0). Planes at or behind the origin are
    // skipped.
    const float t = (WorldZ(*hit.collider) - ray.m_Origin.z) / direction.z;
    if (!(t > 0.0f)) continue;
    const Vector2f p = start + Vector2f(direction.x, direction.y) * t;
    // The raycast only showed that the flattened path meets the collider somewhere; the crossing
    // point itself must lie inside it.
    if (!hit.collider->OverlapPoint(p)) continue;
    hit.point = p;
    hit.distance = hit.fraction = t * scale;
    results.push_back(hit);
  }
  return static_cast<int32_t>(results.size());
}

int32_t GetRayIntersectionFirst(const Ray& ray, int32_t layerMask, RaycastHit2D* hits, int32_t maxHits, float distance) {
  if (maxHits <= 0) return 0;
  dynamic_array<RaycastHit2D> results(kMemTempAlloc);
  GetRayIntersection(ray, layerMask, results, distance);
  // Passes false because GetRayIntersection has already set the fractions, and they must not be
  // scaled again.
  return CopyOut(results, hits, maxHits, false);
}

int32_t OverlapPoint(const Vector2f& point, int32_t layerMask, dynamic_array<Collider2D*>& colliders, float minDepth,
                     float maxDepth) {
  colliders.clear();
  b2World* world = World();
  if (world == nullptr) return 0;
  OverlapPointQuery2D query(point, layerMask, DepthRange(minDepth, maxDepth), colliders);
  b2AABB box;
  // A box without size is enough, as the broad phase returns whatever boxes contain the point.
  box.lowerBound.Set(point.x, point.y);
  box.upperBound = box.lowerBound;
  world->QueryAABB(&query, box);
  std::sort(colliders.begin(), colliders.end(), [](Collider2D* a, Collider2D* b) { return WorldZ(*a) < WorldZ(*b); });
  return static_cast<int32_t>(colliders.size());
}

int32_t CircleCast(const Vector2f& origin, const Vector2f& direction, int32_t layerMask, RaycastHit2D* hits,
                   int32_t maxHits, float radius, float distance, float minDepth, float maxDepth) {
  // A circle this small finds nothing at all; it is not treated as a ray.
  if (radius <= 1e-4f || maxHits <= 0) return 0;
  const Vector2f d = Normalized(direction);
  const bool infinite = distance == INFINITY;
  const Vector2f end = origin + d * (infinite ? kInfiniteDistance : distance);
  dynamic_array<RaycastHit2D> results(kMemTempAlloc);
  // Nothing is forced here, so the settings alone decide whether colliders overlapping the start
  // are reported.
  CircleCast2DQuery(radius, origin, end, layerMask, DepthRange(minDepth, maxDepth), results).Run(false);
  return CopyOut(results, hits, maxHits, infinite);
}

}  // namespace PhysicsQuery2D
