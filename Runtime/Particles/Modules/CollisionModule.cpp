// The collision module: planes given by scene transforms, or the physics world's colliders found by
// batched queries (every particle each frame at high quality; at medium and low quality a share of the
// frame's ray budget, the rest answered from the per-cell cache); the bounce, the damping, the energy
// loss and the kills; and the events behind "OnParticleCollision".
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"

namespace {

// Smallest step or speed along a normal that still counts as motion towards or away from a
// surface. ApplyCollisions divides by that value, so anything below it is treated as sliding along
// the plane and left alone.
constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23
// Lowest bit of a record's word: set when the particle's own movement was ray cast at high
// quality, clear for budgeted and cached answers. The collider ID fills the other 31 bits, so mask
// with kColliderBits before using the word as an ID.
constexpr uint32_t kExactBit = 1u;
constexpr uint32_t kColliderBits = ~kExactBit;

// Scales the normal to unit length and d with it, so the plane keeps the same points: n (0,2,0)
// with d -6 becomes (0,1,0) with -3, still y = 3. The normal must not have zero length.
Plane Normalized(const Vector3f& n, float d) {
  const float length = Magnitude(n);
  return Plane(n / length, d / length);
}

// Takes size as a diameter: size 2 with a radiusScale of 0.5 gives a radius of 0.5.
float CollisionRadius(const ParticleArrays& particles, size_t i, float radiusScale) {
  return particles.size[i] * 0.5f * radiusScale;
}

// Marks a record as "no hit": ApplyCollisions skips a distance of FLT_MAX. The normal is left
// unset, so it may be read only after a hit has been written. CollideWorld later keeps the exact
// bit set here, so the reset has to come before the hits are stored.
void ResetRecord(ParticleCollisionRecord& record, bool exact) {
  record.distance = FLT_MAX;
  record.word = kColliderBits | (exact ? kExactBit : 0u);
  record.bodyInstanceID = -1;
}

}  // namespace

// Rebuilds the planes from the scene's transforms, in world space. References that are null, fail
// to resolve or are not transforms are dropped, so m_Planes can be shorter than planes and the
// indices need not match.
void CollisionModule::PreparePlanes() {
  m_Planes.clear();
  if (type != 0) return;
  for (const TransformRef& reference : planes) {
    int32_t id = reference.GetInstanceID();
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    if (object == nullptr || object->GetClassID() != kClassIDTransform) continue;
    Transform& transform = *static_cast<Transform*>(object);
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    const Vector3f n = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    // The plane passes through the transform's position with its up axis as normal. An unrotated
    // transform at (0,2,0) gives normal (0,1,0) and distance -2, so a point at y = 5 lies 3 in
    // front.
    m_Planes.push_back(Normalized(n, -Dot(n, position)));
  }
}

// Converts the planes in place, so it must run once after each PreparePlanes; a second call would
// transform them twice.
void CollisionModule::TransformPlanesToLocal(const ParticleMainSettings& settings, const ParticleSystemRunState& state) {
  if (type != 0 || !settings.moveWithTransform) return;
  const Matrix4x4f& m = state.worldToLocal;
  for (Plane& plane : m_Planes) {
    const Vector3f n = m.MultiplyVector3(plane.normal);
    // The normal times minus the distance is the point of the plane nearest the origin. Moving
    // that point and the normal separately, then rebuilding the distance, carries translation and
    // scale along.
    const Vector3f point = m.MultiplyPoint3(plane.normal * -plane.distance);
    plane = Normalized(n, -Dot(n, point));
  }
}

void CollisionModule::FreePlanes() { m_Planes = dynamic_array<Plane>(); }

void CollisionModule::Update(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt) {
  if (first >= particles.Count()) return;
  particles.SetRecordCollisionEvents(collisionMessages);
  // Records are indexed by particle, not by offset from first, and start uninitialised. Both
  // collision paths must therefore write a distance for each particle from first on, hit or not,
  // before ApplyCollisions reads it.
  m_Records.resize_uninitialized(particles.Count());
  bool any = false;
  if (type == 0) {
    any = CollidePlanes(particles, first);
  } else if ((collisionMode == 0 && GetIRaycast() != nullptr) || (collisionMode == 1 && GetIPhysics2D() != nullptr)) {
    any = CollideWorld(system.Settings(), system.State(), particles, first, dt);
  }
  if (any) ApplyCollisions(system, particles, first, dt);
  // SendCollisionMessages finds repeated bodies by comparing neighbours, which works only on a
  // list sorted by body ID. The stable sort keeps the contacts of one body in the order they were
  // recorded.
  if (particles.RecordsCollisionEvents()) {
    dynamic_array<ParticleContactEvent>& events = particles.collisionEvents[particles.currentCollisionEvents];
    std::stable_sort(events.begin(), events.end(), [](const ParticleContactEvent& a, const ParticleContactEvent& b) {
      return a.bodyInstanceID < b.bodyInstanceID;
    });
  }
}

// Tests each particle's sphere against the planes and records the first plane it touches, in list
// order, so a particle answers to at most one plane per step even in a corner.
bool CollisionModule::CollidePlanes(const ParticleArrays& particles, size_t first) {
  bool any = false;
  for (size_t i = first; i < particles.Count(); ++i) {
    ParticleCollisionRecord& record = m_Records[i];
    record.distance = FLT_MAX;
    const float r = CollisionRadius(particles, i, radiusScale);
    for (const Plane& plane : m_Planes) {
      // The distance is signed, so particles already behind the plane match too: with radius 0.5,
      // both 0.4 and -3 count as touching.
      if (r >= plane.GetDistanceToPoint(particles.position[i])) {
        record.normal = plane.normal;
        record.distance = plane.distance;
        record.word = 0;
        record.bodyInstanceID = 0;
        any = true;
        break;
      }
    }
  }
  return any;
}

// Fills the records from physics queries and, below high quality, from the cell cache. Particles
// in [n, end) get a ray this time; those before and after that slice are answered from the cache.
// Without caching the slice is the whole range from first.
bool CollisionModule::CollideWorld(const ParticleMainSettings& settings, ParticleSystemRunState& state,
                                   const ParticleArrays& particles, size_t first, float dt) {
  const size_t count = particles.Count();
  const bool cached = quality > 0;
  const bool local = settings.moveWithTransform;
  size_t n = first, end = count;
  if (cached) {
    // Resumes where the previous call stopped, or starts again at first once the cursor has run
    // past the particles.
    n = state.rayCursor < count ? std::max<size_t>(static_cast<size_t>(state.rayCursor), first) : first;
    const int64_t budget = std::max<int64_t>(state.rayBudget, 0);
    end = std::min<size_t>(count, n + static_cast<size_t>(budget));
    // The cursor is stored without clipping to count, which makes the next call wrap. With 100
    // particles and a budget of 30 per call, the slices start at 0, 30, 60 and 90; the last casts
    // 10 rays, leaves 20 in the budget and sets the cursor to 120.
    state.rayCursor = n + static_cast<uint64_t>(budget);
    state.rayBudget = std::max<int64_t>(0, budget - static_cast<int64_t>(end - n));
  }
  const size_t swept = end - n;
  if (swept > 0) {
    dynamic_array<Vector3f> starts(kMemTempAlloc), ends(kMemTempAlloc);
    dynamic_array<float> radii(kMemTempAlloc);
    starts.resize_uninitialized(swept);
    ends.resize_uninitialized(swept);
    radii.resize_uninitialized(swept);
    // Cells are four times taller than wide, so a cached ray spans the tall side: a voxelSize of
    // 0.5 gives a reach of 2.
    const float reach = std::max(voxelSize, 4.0f * voxelSize);
    for (size_t q = 0; q < swept; ++q) {
      const size_t i = n + q;
      ResetRecord(m_Records[i], !cached);
      const Vector3f p = particles.position[i];
      // The start is found by stepping back along the combined velocity. ApplyCollisions rebuilds
      // the same segment from the same sum, so the two must stay alike.
      Vector3f start = p - (particles.velocity[i] + particles.animatedVelocity[i]) * dt, stop = p;
      if (cached) {
        const Vector3f moved = p - start;
        const float length = Magnitude(moved);
        // A cached ray has a fixed length whatever the particle's step, because its answer also
        // serves others crossing the cell. It may therefore hit something this particle has not
        // reached yet; ApplyCollisions sorts that out. A particle at rest gets a zero-length ray,
        // which avoids dividing by zero.
        stop = length > 0.0f ? start + moved * (reach / length) : start;
      }
      // Physics works in world space, so local simulations convert the segment here and the hits
      // back below.
      if (local) {
        start = state.localToWorld.MultiplyPoint3(start);
        stop = state.localToWorld.MultiplyPoint3(stop);
      }
      starts[q] = start;
      ends[q] = stop;
      // Only the 2D queries use the radius; the 3D ones are cast without it.
      radii[q] = CollisionRadius(particles, i, radiusScale);
    }
    // One batch through the physics of the mode; each hit is a (query index, point, normal, IDs) record.
    struct Hit {
      uint32_t query;
      Vector3f point, normal;
      int32_t collider, body;
    };
    dynamic_array<Hit> hits(kMemTempAlloc);
    if (collisionMode == 0) {
      dynamic_array<RaycastBatchRecord> queries(kMemTempAlloc);
      dynamic_array<RaycastBatchResult> results(kMemTempAlloc);
      queries.resize_uninitialized(swept);
      results.resize_uninitialized(swept);
      // Each query carries its index q because the results are a list of hits, and the hit's index
      // is what leads back to the particle.
      for (size_t q = 0; q < swept; ++q) queries[q] = RaycastBatchRecord{static_cast<uint32_t>(q), starts[q], ends[q], 0u};
      const int32_t found = GetIRaycast()->BatchIntersect(queries.data(), static_cast<int32_t>(swept), results.data(),
                                                          collidesWith.m_Bits, collidesWithDynamic, maxCollisionShapes,
                                                          0, interiorCollisions);
      for (int32_t h = 0; h < found; ++h) {
        const RaycastBatchResult& r = results[h];
        hits.push_back(Hit{static_cast<uint32_t>(r.segmentIndex), r.point, r.normal, r.colliderInstanceID, r.bodyInstanceID});
      }
    } else {
      dynamic_array<ParticleRaySegment2D> queries(kMemTempAlloc);
      dynamic_array<ParticleRayHit2D> results(kMemTempAlloc);
      queries.resize_uninitialized(swept);
      results.resize_uninitialized(swept);
      for (size_t q = 0; q < swept; ++q) queries[q] = ParticleRaySegment2D{static_cast<int32_t>(q), starts[q], ends[q], radii[q]};
      const int32_t found = GetIPhysics2D()->CastParticleRays(queries.data(), static_cast<int32_t>(swept), results.data(),
                                                              static_cast<int32_t>(swept),
                                                              static_cast<int32_t>(collidesWith.m_Bits), maxCollisionShapes);
      for (int32_t h = 0; h < found; ++h) {
        const ParticleRayHit2D& r = results[h];
        hits.push_back(Hit{static_cast<uint32_t>(r.segmentIndex), r.position, r.normal, r.colliderInstanceID, r.bodyInstanceID});
      }
    }
    for (const Hit& hit : hits) {
      // An index outside the batch would write beyond this slice of the records.
      if (hit.query >= swept) continue;
      Vector3f point = hit.point, normal = hit.normal;
      if (local) {
        point = state.worldToLocal.MultiplyPoint3(point);
        normal = state.worldToLocal.MultiplyVector3(normal);
      }
      ParticleCollisionRecord& record = m_Records[n + hit.query];
      record.normal = normal;
      // From the plane equation: a hit at (0,3,0) with normal (0,1,0) gives a distance of -3.
      record.distance = -Dot(point, normal);
      record.word = (static_cast<uint32_t>(hit.collider) & kColliderBits) | (record.word & kExactBit);
      record.bodyInstanceID = hit.body;
      // The key is built from the world-space ray, but the stored plane is in simulation space.
      // Lookups below follow the same split and copy the plane into the record untransformed.
      if (cached)
        cache.Store(starts[hit.query], ends[hit.query] - starts[hit.query], Plane(normal, record.distance), hit.collider,
                    hit.body, voxelSize);
    }
  }
  if (cached) {
    // Answers particles that got no ray. A cache miss leaves the record at FLT_MAX, which means no
    // collision this step.
    auto answer = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        ParticleCollisionRecord& record = m_Records[i];
        ResetRecord(record, false);
        Vector3f p = particles.position[i];
        Vector3f start = p - (particles.velocity[i] + particles.animatedVelocity[i]) * dt;
        if (local) {
          start = state.localToWorld.MultiplyPoint3(start);
          p = state.localToWorld.MultiplyPoint3(p);
        }
        Plane plane;
        int32_t collider = 0, body = 0;
        if (!cache.Lookup(start, p - start, plane, collider, body, voxelSize)) continue;
        record.normal = plane.normal;
        record.distance = plane.distance;
        record.word = static_cast<uint32_t>(collider) & kColliderBits;
        record.bodyInstanceID = body;
      }
    };
    answer(first, n);
    answer(end, count);
  }
  // True whenever there were particles to look at, even if nothing was hit; ApplyCollisions
  // filters by record.
  return count > first;
}

// Turns records into contacts, lets Respond bounce the particle, then kills those that are used up
// or too slow. The index advances only when a particle stays, since a kill puts another record in
// the same slot.
void CollisionModule::ApplyCollisions(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt) {
  const bool world = type != 0;
  size_t count = particles.Count();
  // Compared with a squared speed to spare a square root. A minKillSpeed of 0 kills nothing by
  // speed.
  const float killSpeed2 = minKillSpeed * minKillSpeed;
  for (size_t i = first; i < count;) {
    const ParticleCollisionRecord record = m_Records[i];
    if (record.distance == FLT_MAX) {
      ++i;
      continue;
    }
    const Vector3f p = particles.position[i];
    const Vector3f v = particles.velocity[i] + particles.animatedVelocity[i];
    const Vector3f& n = record.normal;
    const float d = record.distance;
    Vector3f c;
    if (world) {
      const Vector3f s = v * dt;
      const float h = Dot(n, s);
      const bool exact = (record.word & kExactBit) != 0;
      // h is the movement along the normal during this step. A cached plane counts only when
      // approached from its front; an exact hit is accepted from either side.
      if (std::fabs(h) < kTiny || (h >= 0.0f && !exact)) {
        ++i;
        continue;
      }
      // Fraction of the step at which the path meets the plane. For a floor at y = 0, a particle
      // that fell from y = 3 to -1 has h = -4 and t = -3 / -4 = 0.75.
      const float t = -(d + Dot(n, p - s)) / h;
      // A cached plane is endless and came from another ray, so it counts only if this particle
      // crosses it within this step. An exact ray covered this very segment and needs no such
      // test.
      if (!exact && (t < 0.0f || t > 1.0f)) {
        ++i;
        continue;
      }
      // The small push along the normal keeps the contact just in front of the surface.
      c = (p - s) + s * t + n * 1e-5f;
    } else {
      const float r = CollisionRadius(particles, i, radiusScale);
      const float f = d + Dot(n, p);
      const float g = Dot(n, v);
      if (f > r || std::fabs(g) < kTiny) {
        ++i;
        continue;
      }
      // Slides along the velocity to where the centre is exactly one radius from the plane. With r
      // 0.5, f 0.2 and g -3 that is 0.1 seconds back.
      c = p + v * ((r - f) / g);
    }
    const int32_t collider = world ? static_cast<int32_t>(record.word & kColliderBits) : 0;
    Respond(system, particles, i, c, n, v, collider, world ? record.bodyInstanceID : 0);
    const Vector3f after = particles.velocity[i] + particles.animatedVelocity[i];
    // Respond has changed both lifetime and velocity, so the test reads them afresh. Lifetime is a
    // percentage, and above 100 the particle has expired.
    if (particles.lifetime[i] > 100.0f || killSpeed2 > SqrMagnitude(after)) {
      // The last record moves into slot i to match the swap indices given to KillParticle, and i
      // stays put so that this record is handled next. If i was the last, the loop ends.
      m_Records[i] = m_Records[count - 1];
      system.KillParticle(particles, i, count - 1);
      --count;
      continue;
    }
    ++i;
  }
  // The arrays keep their full length during the loop and are cut once, after the kills.
  particles.Resize(count);
}

// Mirrors the overshoot and the velocity at the contact, then applies dampen and bounce to both.
// The three random draws happen for each collision in a fixed order; changing it alters the
// results for a given seed.
void CollisionModule::Respond(ParticleSystem& system, ParticleArrays& particles, size_t i, const Vector3f& contact,
                              const Vector3f& n, const Vector3f& v, int32_t collider, int32_t body) {
  const float b = m_Bounce.Evaluate(0.0f, random.NextFraction());
  const float e = m_EnergyLossOnCollision.Evaluate(0.0f, random.NextFraction());
  const float k = m_Dampen.Evaluate(0.0f, random.NextFraction());
  Vector3f o = particles.position[i] - contact;
  o = o - n * (2.0f * Dot(o, n));
  o = o * (1.0f - k);
  o = o - n * ((1.0f - b) * Dot(o, n));
  particles.position[i] = contact + o;
  // The velocity takes the same steps as the offset. With n (0,1,0), dampen 0.5 and bounce 0.5,
  // (3,-4,0) mirrors to (3,4,0), dampens to (1.5,2,0) and ends as (1.5,1,0).
  Vector3f w = v - n * (2.0f * Dot(v, n));
  w = w * (1.0f - k);
  w = w - n * ((1.0f - b) * Dot(w, n));
  // v included the animated velocity, so it is taken out again; the sum of the two is then exactly
  // w.
  particles.velocity[i] = w - particles.animatedVelocity[i];
  system.TriggerCollisionSubEmitters(particles, i);
  // Energy loss is paid in percent of life: a loss of 0.25 takes a particle from 80 to 105, and
  // ApplyCollisions then kills it. Sub-emitters are triggered before this is added.
  particles.lifetime[i] += 100.0f * e;
  // Scene planes pass collider 0 and so record no event. Events hold world-space values and the
  // velocity from before the bounce.
  if (particles.RecordsCollisionEvents() && collider != 0) {
    const ParticleSystemRunState& state = system.State();
    ParticleContactEvent event{contact, n, v, collider, body};
    if (system.Settings().moveWithTransform) {
      event.intersection = state.localToWorld.MultiplyPoint3(contact);
      event.normal = state.localToWorld.MultiplyVector3(n);
      event.velocity = state.localToWorld.MultiplyVector3(v);
    }
    particles.collisionEvents[particles.currentCollisionEvents].push_back(event);
  }
}

void CollisionModule::SendCollisionMessages(ParticleSystem& system) {
  const CollisionModule& module = *system.m_Collision;
  GameObject* own = system.GetGameObjectPtr();
  if (!module.collisionMessages || own == nullptr || !own->IsActive()) return;
  ParticleArrays& particles = system.Particles();
  const int32_t sending = particles.currentCollisionEvents;
  // Switching buffers before any message goes out sends contacts recorded from now on to the other
  // buffer, leaving the ones being sent untouched.
  particles.currentCollisionEvents = (sending + 1) % 2;
  particles.collisionEvents[particles.currentCollisionEvents].clear();
  // Receivers may destroy objects, this system among them: walk a copy.
  dynamic_array<ParticleContactEvent> events(kMemTempAlloc);
  events.assign(particles.collisionEvents[sending].begin(), particles.collisionEvents[sending].end());
  const int32_t ownID = own->GetInstanceID();
  for (size_t e = 0; e < events.size(); ++e) {
    // One pair of messages per body, however many contacts: bodies 5, 5, 9 give two pairs. This
    // relies on the sort in Update.
    if (e > 0 && events[e].bodyInstanceID == events[e - 1].bodyInstanceID) continue;
    // The body may have gone since the contact was recorded, so it is looked up by ID, and skipped
    // if nothing is found.
    Object* object = LookupObjectInMemory(events[e].bodyInstanceID);
    GameObject* other = nullptr;
    if (object != nullptr && object->GetClassID() == kClassIDGameObject)
      other = static_cast<GameObject*>(object);
    else if (object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDComponent))
      other = static_cast<Component*>(object)->GetGameObjectPtr();
    if (other == nullptr) continue;
    const int32_t otherID = other->GetInstanceID();
    MessageData toOwn = MessageData::Pointer(kClassIDGameObject, other);
    own->SendMessageAny(Messages::kOnParticleCollision, toOwn);
    // Either side may have been destroyed by the first receiver.
    auto* ownNow = static_cast<GameObject*>(LookupObjectInMemory(ownID));
    auto* otherNow = static_cast<GameObject*>(LookupObjectInMemory(otherID));
    if (ownNow == nullptr) return;
    if (otherNow == nullptr) continue;
    MessageData toOther = MessageData::Pointer(kClassIDGameObject, ownNow);
    otherNow->SendMessageAny(Messages::kOnParticleCollision, toOther);
    // The second receiver may have destroyed this object as well, and the next round would use own
    // again.
    if (LookupObjectInMemory(ownID) == nullptr) return;
  }
}
