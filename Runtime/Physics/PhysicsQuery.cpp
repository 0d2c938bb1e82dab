/*
 * Answers ray questions about the physics scene: the closest hit, all hits, and a batch of
 * segments tested against one shared set of shapes. Single rays go through the scene with a filter
 * that settles triggers, bodies and layers before the exact test and drops hits at distance zero
 * after it; kit hits are then converted to engine hits. The batch path gathers the shapes around
 * its segments with one overlap query and tests them itself. The object in the IRaycast slot
 * forwards single rays to the physics manager, whose all-hits list is overwritten by its next
 * all-hits query.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"

kit3d::QueryHitType CastFilter::preFilter(const kit3d::FilterData&, const kit3d::Shape* shape,
                                          const kit3d::RigidActor* actor, uint16_t&) {
  if ((shape->getFlags() & kit3d::kShapeTrigger) != 0 && !m_HitTriggers) return kit3d::QueryHitType::kNone;
  if (actor->isDynamic()) {
    // The cast rests on a dynamic actor's userData pointing at its Rigidbody. An actor without one
    // is judged by trigger setting and layer alone.
    const auto* body = static_cast<const Rigidbody*>(actor->userData);
    if (body != nullptr && !body->GetDetectCollisions()) return kit3d::QueryHitType::kNone;
  }
  // Five bits give a layer from 0 to 31, so the shift below stays within the mask. With layer 8, a
  // mask of 0x100 leaves 1 and the shape counts; a mask of 0xFF leaves 0 and the shape is dropped.
  const uint32_t layer = shape->getQueryFilterData().word0 & 31;
  return (m_LayerMask >> layer) & 1 ? m_HitType : kit3d::QueryHitType::kNone;
}

kit3d::QueryHitType CastFilter::postFilter(const kit3d::FilterData&, const kit3d::RaycastHit& hit) {
  // A kept hit gets the same type as in preFilter, so a blocking query stays blocking and a
  // touching one goes on collecting. The batch query does not ask for this step and checks the
  // distance itself.
  return hit.distance > 0.0f ? m_HitType : kit3d::QueryHitType::kNone;
}

bool QueriesHitTriggers(int32_t triggerPolicy) {
  if (triggerPolicy == 1) return false;
  if (triggerPolicy == 2) return true;
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  // With no manager to ask, the default policy hits no triggers.
  return manager != nullptr && manager->GetQueriesHitTriggers();
}

namespace {

// Distance must stay among these flags, since postFilter decides on it; the UV is asked for
// because ConvertHit copies it.
constexpr uint16_t kRaycastHitFlags = kit3d::kHitPosition | kit3d::kHitNormal | kit3d::kHitDistance | kit3d::kHitUV;
// Both filter flags are needed: without the first, triggers, bodies and layers would go untested,
// and without the second, hits at distance zero would be kept.
constexpr uint16_t kRaycastQueryFlags =
    kit3d::kQueryStatic | kit3d::kQueryDynamic | kit3d::kQueryPrefilter | kit3d::kQueryPostfilter;

// An endless ray reaches as far as the largest finite distance.
float QueryDistance(float maxDistance) { return std::isinf(maxDistance) && maxDistance > 0.0f ? FLT_MAX : maxDistance; }

RaycastHit ConvertHit(const kit3d::RaycastHit& hit) {
  RaycastHit out;
  out.point = FromKit(hit.position);
  out.normal = FromKit(hit.normal);
  out.distance = hit.distance;
  out.uv = Vector2f(hit.u, hit.v);
  // The shape's userData is taken to be its Collider, so hit.shape must not be null.
  out.collider = static_cast<Collider*>(hit.shape->userData);
  // A face index with all bits set stands for no face and becomes -1.
  out.faceIndex = hit.faceIndex == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(hit.faceIndex);
  return out;
}

// The manager's all-hits list takes each batch of touches as the kit hands it over.
class RaycastAllCallback final : public kit3d::RaycastCallback {
 public:
  RaycastAllCallback(kit3d::RaycastHit* buffer, uint32_t capacity, dynamic_array<RaycastHit>& results)
      : kit3d::RaycastCallback(buffer, capacity), m_Results(results) {}
  // Returning true lets the query go on after a full buffer, so a ray may have more touches than
  // the buffer holds.
  bool processTouches(const kit3d::RaycastHit* buffer, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) m_Results.push_back(ConvertHit(buffer[i]));
    return true;
  }
  // Takes the last batch, which is still in the buffer when the query ends; without this those
  // hits would be lost.
  void finalizeQuery() override { processTouches(touches, nbTouches); }

 private:
  dynamic_array<RaycastHit>& m_Results;
};

struct Candidate {
  kit3d::RigidActor* actor;
  kit3d::Shape* shape;
};

// The broad phase's shapes around a batch that pass the shape filter, up to the room of the list; the
// kit is answered no hit for each, so it keeps none itself.
class CollectCandidates final : public CastFilter {
 public:
  // The list belongs to the caller and must have room for capacity entries.
  CollectCandidates(uint32_t layerMask, bool hitTriggers, Candidate* list, int32_t capacity)
      : CastFilter(kit3d::QueryHitType::kTouch, layerMask, hitTriggers), m_List(list), m_Capacity(capacity) {}
  kit3d::QueryHitType preFilter(const kit3d::FilterData& filterData, const kit3d::Shape* shape,
                                const kit3d::RigidActor* actor, uint16_t& hitFlags) override {
    // Once the list is full, further shapes are passed over, so the capacity limits what the
    // segments can hit.
    if (CastFilter::preFilter(filterData, shape, actor, hitFlags) != kit3d::QueryHitType::kNone && m_Count < m_Capacity)
      m_List[m_Count++] = {const_cast<kit3d::RigidActor*>(actor), const_cast<kit3d::Shape*>(shape)};
    return kit3d::QueryHitType::kNone;
  }
  int32_t Count() const { return m_Count; }

 private:
  Candidate* m_List;
  int32_t m_Capacity;
  int32_t m_Count = 0;
};

class PhysicsRaycast final : public IRaycast {
 public:
  int32_t BatchIntersect(const RaycastBatchRecord* segments, int32_t segmentCount, RaycastBatchResult* results,
                         uint32_t layerMask, bool includeDynamic, int32_t maxCandidates, int32_t triggerPolicy,
                         bool acceptInitialOverlaps) override;
  bool Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerPolicy, RaycastHit& outHit, float maxDistance) override {
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, outHit, maxDistance, layerMask, triggerPolicy);
  }
  void RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerPolicy, dynamic_array<RaycastHit>& outHits,
                  float maxDistance) override {
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr) return;
    // The returned reference is to the manager's own list, so the hits are copied out. They are
    // appended, and what outHits already held stays.
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, maxDistance, layerMask, triggerPolicy);
    outHits.reserve(outHits.size() + hits.size());
    for (const RaycastHit& hit : hits) outHits.push_back(hit);
  }
  GameObject* GetHitRigidbodyObject(const RaycastHit& hit) override {
    if (hit.collider == nullptr) return nullptr;
    // A collider on a child of a body resolves to the body's object; a collider without a body
    // resolves to its own.
    if (Rigidbody* body = hit.collider->GetRigidbody()) return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
  }
};

// Writes at most one result for each segment, its nearest accepted hit, and returns how many were
// written. Results are packed without gaps, and the index stored first tells which segment each
// belongs to: if just segments 1 and 4 of 6 hit, results[0] and results[1] carry 1 and 4 and the
// return value is 2. The results array needs room for segmentCount entries.
int32_t PhysicsRaycast::BatchIntersect(const RaycastBatchRecord* segments, int32_t segmentCount,
                                       RaycastBatchResult* results, uint32_t layerMask, bool includeDynamic,
                                       int32_t maxCandidates, int32_t triggerPolicy, bool acceptInitialOverlaps) {
  kit3d::Scene* scene = GetPhysicsScene();
  if (maxCandidates <= 0 || segmentCount <= 0 || scene == nullptr) return 0;
  MinMaxAABB bounds = ComputeRaySegmentsBounds(segments, segmentCount);
  // Segments lying along the x axis would give a box with no height or depth; the margin leaves it
  // 0.00002 thick there.
  const Vector3f grow(1e-5f, 1e-5f, 1e-5f);
  bounds.m_Min -= grow;
  bounds.m_Max += grow;

  dynamic_array<Candidate> candidates(kMemTempAlloc);
  // Just the first Count() entries are read later, so the rest may stay uninitialised.
  candidates.resize_uninitialized(static_cast<size_t>(maxCandidates));
  CollectCandidates collect(layerMask, QueriesHitTriggers(triggerPolicy), candidates.data(), maxCandidates);
  kit3d::QueryFilterData filterData;
  filterData.flags = static_cast<uint16_t>(kit3d::kQueryStatic | kit3d::kQueryPrefilter |
                                           (includeDynamic ? kit3d::kQueryDynamic : 0));
  // Has room for no hits, because the outcome of this query is what the collector has stored.
  kit3d::OverlapCallback none(nullptr, 0);
  // The kit's box is given by half extents around its pose. Bounds from 2 to 6 on an axis become
  // centre 4 and half extent 2.
  const Vector3f centre = (bounds.m_Min + bounds.m_Max) * 0.5f;
  const Vector3f half = (bounds.m_Max - bounds.m_Min) * 0.5f;
  kit3d::Overlap(*scene, kit3d::Geometry::Box(ToKit(half)), {kit3d::Quat{}, ToKit(centre)}, none, filterData, &collect);
  // The kit has no height fields: every candidate is of the one kind.
  const int32_t count = collect.Count();

  dynamic_array<AABB> boxes(kMemTempAlloc);
  boxes.resize_uninitialized(static_cast<size_t>(count));
  for (int32_t c = 0; c < count; ++c) {
    kit3d::Vec3 min, max;
    if (!kit3d::GetWorldBounds(candidates[c].shape->getGeometry(), kit3d::GetShapeGlobalPose(*candidates[c].shape), 1.0f, min, max))
      min = max = kit3d::Vec3{NAN, NAN, NAN};
    boxes[c] = AABB((FromKit(min) + FromKit(max)) * 0.5f, (FromKit(max) - FromKit(min)) * 0.5f + grow);
  }

  const uint16_t hitFlags = static_cast<uint16_t>(kit3d::kHitPosition | kit3d::kHitNormal |
                                                  (acceptInitialOverlaps ? 0 : kit3d::kHitDistance));
  // The comparison with this limit is strict: a limit of 0 drops a hit at distance 0, as from a
  // segment starting inside a shape, and a limit of -1 keeps it.
  const float lowest = acceptInitialOverlaps ? -1.0f : 0.0f;
  int32_t written = 0;
  for (int32_t i = 0; i < segmentCount; ++i) {
    const RaycastBatchRecord& segment = segments[i];
    // A cheap test against the boxes first, so a segment near no candidate skips the work below.
    if (!SegmentBoxOverlapsAny(segment, boxes.data(), count)) continue;
    const Vector3f delta = segment.end - segment.start;
    const float length = Magnitude(delta);
    // The negated form also skips a NaN length. A segment this short has no usable direction and
    // must not reach the division.
    if (!(length > 1e-6f)) continue;
    const Vector3f direction = delta / length;
    const Vector3f reach = direction * (length * 0.5f);
    // Centre and half extents of the segment's own box: from (0, 0, 0) to (4, -2, 0) they are (2,
    // -1, 0) and (2, 1, 0), plus the margin.
    const AABB segmentBox(segment.start + reach, Abs(reach) + grow);
    bool found = false;
    float nearest = FLT_MAX;
    kit3d::RaycastHit best;
    Collider* bestCollider = nullptr;
    for (int32_t c = 0; c < count; ++c) {
      if (!IntersectAABBAABBInclusive(segmentBox, boxes[c])) continue;
      kit3d::RaycastHit hit;
      if (kit3d::RaycastShape(*candidates[c].shape, kit3d::GetShapeGlobalPose(*candidates[c].shape), ToKit(segment.start),
                              ToKit(direction), length, hitFlags, hit) == 0)
        continue;
      if (!(hit.distance > lowest)) continue;
      // Squared distances order hits just as distances do, so no root is taken.
      const float squared = SqrMagnitude(FromKit(hit.position) - segment.start);
      auto* collider = static_cast<Collider*>(candidates[c].shape->userData);
      // At equal distance the earlier candidate stays. A trigger does not become the result even
      // when the policy lets it into the candidate list.
      if (squared >= nearest || collider == nullptr || collider->GetIsTrigger()) continue;
      nearest = squared;
      best = hit;
      bestCollider = collider;
      found = true;
    }
    if (!found) continue;
    Rigidbody* body = bestCollider->GetRigidbody();
    results[written++] = {i, FromKit(best.position), FromKit(best.normal), bestCollider->GetInstanceID(),
                          body != nullptr ? body->GetInstanceID() : bestCollider->GetInstanceID()};
  }
  return written;
}

}  // namespace

bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask, int32_t triggerPolicy) {
  kit3d::Scene* scene = GetPhysicsScene();
  if (scene == nullptr) return false;
  CastFilter filter(kit3d::QueryHitType::kBlock, layerMask, QueriesHitTriggers(triggerPolicy));
  // A blocking query needs no touch buffer, since its one hit comes back in block.
  kit3d::RaycastCallback closest(nullptr, 0);
  kit3d::QueryFilterData filterData;
  filterData.flags = kRaycastQueryFlags;
  kit3d::Raycast(*scene, ToKit(ray.m_Origin), ToKit(ray.m_Direction), QueryDistance(maxDistance), closest,
                 kRaycastHitFlags, filterData, &filter);
  // On a miss the caller's hit is left as it was.
  if (!closest.hasBlock) return false;
  hit = ConvertHit(closest.block);
  return true;
}

const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                                           int32_t triggerPolicy) {
  // Cleared before the scene is checked, so without a scene the caller gets an empty list and not
  // the hits of an earlier query.
  m_RaycastHits.clear();
  if (m_RaycastHits.capacity() < kRaycastTouchCapacity) m_RaycastHits.reserve(kRaycastTouchCapacity);
  kit3d::Scene* scene = GetPhysicsScene();
  if (scene == nullptr) return m_RaycastHits;
  // Touching hits do not stop the ray, so shapes behind the first one are reported too. The hits
  // keep the order in which the kit delivers them; nothing here sorts them by distance.
  CastFilter filter(kit3d::QueryHitType::kTouch, layerMask, QueriesHitTriggers(triggerPolicy));
  RaycastAllCallback all(m_RaycastTouches, kRaycastTouchCapacity, m_RaycastHits);
  kit3d::QueryFilterData filterData;
  filterData.flags = kRaycastQueryFlags;
  kit3d::Raycast(*scene, ToKit(ray.m_Origin), ToKit(ray.m_Direction), QueryDistance(maxDistance), all, kRaycastHitFlags,
                 filterData, &filter);
  return m_RaycastHits;
}

void InitializePhysicsRaycast() {
  // Overwriting a filled slot would leave the earlier object unreleased. The check runs only in
  // builds with asserts enabled.
  assert(GetIRaycast() == nullptr && "one raycast module at a time");
  void* memory = AllocateWithLabel(sizeof(PhysicsRaycast), 16, kMemPhysics, 0, __FILE__, __LINE__);
  SetIRaycast(new (memory) PhysicsRaycast());
}

void CleanupPhysicsRaycast() {
  if (IRaycast* module = GetIRaycast()) {
    // Pairs with the placement new of the start-up: the destructor is run by hand and the block
    // goes back under the same label.
    module->~IRaycast();
    FreeWithLabel(module, kMemPhysics);
  }
  SetIRaycast(nullptr);
}
