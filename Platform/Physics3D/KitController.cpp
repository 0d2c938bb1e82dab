#include "Platform/Physics3D/KitController.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <new>

#include "Platform/Physics3D/KitInternal.h"
#include "Platform/Physics3D/KitQueryAccess.h"

namespace kit3d {

namespace {

// How far short of a contact a sweep stops, so that the next sweep does not start touching.
constexpr float kGap = 1e-4f;
// Sweeps of a side or a slide: enough to turn a corner between two walls and leave it.
constexpr int kSlideIterations = 4;
// The most hits one move reports; more of them in one move are dropped.
constexpr int kMaxHits = 32;

using internal::FromBt;
using internal::ToBt;
btVector3 ToBt(const ExtendedVec3& v) { return btVector3(float(v.x), float(v.y), float(v.z)); }

// The capsule stands on the local Y axis; the kit's capsule geometry lies along X.
const Quat kStanding{0.0f, 0.0f, 0.70710678f, 0.70710678f};

}  // namespace

bool CapsuleControllerDesc::isValid() const {
  if (!(scaleCoeff >= 0.0f) || !(volumeGrowth >= 1.0f) || !(density >= 0.0f) || !(slopeLimit >= 0.0f)) return false;
  if (!(stepOffset >= 0.0f) || !(contactOffset > 0.0f) || material == nullptr) return false;
  if (!(radius > 0.0f) || !(height > 0.0f) || !(stepOffset <= 2.0f * radius + height)) return false;
  return std::isfinite(radius) && std::isfinite(height) && std::isfinite(contactOffset) && std::isfinite(stepOffset);
}

// One move of one controller: its passes, its sweeps and the hits they gather.
struct ControllerMove {
  struct Hit {
    float fraction = 1.0f;
    float distance = 0.0f;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
    const btCollisionObject* object = nullptr;
    Shape* shape = nullptr;
    Controller* other = nullptr;
    uint32_t triangle = 0xFFFFFFFFu;
  };

  ControllerMove(Controller& c, const ControllerFilters& f)
      : controller(c), filters(f), world(QueryAccess::World(c.m_Manager->getScene())),
        up(ToBt(c.m_Desc.upDirection).normalized()) {}

  Controller& controller;
  const ControllerFilters& filters;
  btCollisionWorld& world;
  btVector3 up;
  btVector3 position{0, 0, 0};
  uint8_t flags = 0;
  // The step of this run went onto ground too high or too steep: the move is made again without it.
  bool steppedOntoSteep = false;
  Hit hits[kMaxHits];
  btVector3 hitDirections[kMaxHits];
  float hitLengths[kMaxHits] = {};
  int hitCount = 0;

  struct Caster final : btCollisionWorld::ConvexResultCallback {
    Caster(ControllerMove& m, const btVector3& d, float l) : move(m), direction(d), length(l) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return QueryAccess::ObjectActor(*object) != move.controller.m_Actor;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
      const btCollisionObject* object = result.m_hitCollisionObject;
      const btVector3 normal =
          normalInWorldSpace ? result.m_hitNormalLocal : object->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      // Leaving or grazing a surface is no contact: the capsule may always move away from what it touches.
      if (normal.dot(direction) >= -1e-4f) return m_closestHitFraction;
      // A body of several shapes numbers its children in Bullet's shape information; one of one shape
      // collides as that shape, whose own parts (triangles) say nothing of which shape it is.
      const btCollisionWorld::LocalShapeInfo* info = result.m_localShapeInfo;
      const uint32_t shapes = QueryAccess::ObjectShapeCount(*object);
      const uint32_t child = shapes > 1 && info != nullptr ? uint32_t(info->m_triangleIndex) : 0;
      if (child >= shapes) return m_closestHitFraction;
      Shape* shape = QueryAccess::ObjectShape(*object, child);
      if (shape == nullptr || !move.Blocks(*shape)) return m_closestHitFraction;
      Hit hit;
      hit.fraction = result.m_hitFraction;
      hit.distance = result.m_hitFraction * length;
      hit.normal = normal.normalized();
      hit.point = result.m_hitPointLocal;
      hit.object = object;
      hit.shape = shape;
      hit.other = move.controller.m_Manager->ControllerOf(shape->getActor());
      hit.triangle = shapes == 1 && info != nullptr && object->getCollisionShape()->isConcave()
                         ? uint32_t(info->m_triangleIndex)
                         : 0xFFFFFFFFu;
      if (hit.other == nullptr && !move.Holds(hit)) return m_closestHitFraction;
      best = hit;
      m_closestHitFraction = result.m_hitFraction;
      return result.m_hitFraction;
    }
    ControllerMove& move;
    btVector3 direction;
    float length;
    Hit best;
  };

  bool Blocks(Shape& shape) const {
    const uint8_t shapeFlags = shape.getFlags();
    if ((shapeFlags & kShapeSceneQuery) == 0 || (shapeFlags & kShapeTrigger) != 0) return false;
    RigidActor* actor = shape.getActor();
    const uint16_t queryFlags = filters.filterFlags;
    if (actor->isDynamic() ? (queryFlags & kQueryDynamic) == 0 : (queryFlags & kQueryStatic) == 0) return false;
    if (Controller* other = controller.m_Manager->ControllerOf(actor)) {
      if (other == &controller) return false;
      return filters.cctFilterCallback == nullptr || filters.cctFilterCallback->filter(controller, *other);
    }
    if (filters.filterCallback == nullptr || (queryFlags & kQueryPrefilter) == 0) return true;
    uint16_t hitFlags = kHitPosition | kHitNormal | kHitDistance;
    return filters.filterCallback->preFilter(FilterDataOfMove(), &shape, actor, hitFlags) == QueryHitType::kBlock;
  }

  // The post-filter's word on a contact found, when the flags ask for it.
  bool Holds(const Hit& hit) const {
    if (filters.filterCallback == nullptr || (filters.filterFlags & kQueryPostfilter) == 0) return true;
    RaycastHit contact;
    contact.actor = hit.shape->getActor();
    contact.shape = hit.shape;
    contact.faceIndex = hit.triangle;
    contact.flags = kHitPosition | kHitNormal | kHitDistance;
    contact.position = FromBt(hit.point);
    contact.normal = FromBt(hit.normal);
    contact.distance = hit.distance;
    return filters.filterCallback->postFilter(FilterDataOfMove(), contact) == QueryHitType::kBlock;
  }

  const FilterData& FilterDataOfMove() const {
    static const FilterData kNoFilterData;
    return filters.filterData != nullptr ? *filters.filterData : kNoFilterData;
  }

  // Moves the capsule along motion up to the first blocking contact, less the gap; hit is that contact.
  bool Sweep(const btVector3& motion, Hit& hit) {
    const float length = motion.length();
    if (length < 1e-7f) return false;
    const btCapsuleShape cast(controller.m_Desc.radius + controller.m_Desc.contactOffset, controller.m_Desc.height);
    const btTransform from(btQuaternion::getIdentity(), position);
    const btTransform to(btQuaternion::getIdentity(), position + motion);
    Caster caster(*this, motion / length, length);
    world.convexSweepTest(&cast, from, to, caster, 0.0f);
    if (!caster.hasHit()) {
      position += motion;
      return false;
    }
    hit = caster.best;
    const float advance = hit.fraction * length - kGap;
    if (advance > 0.0f) position += motion * (advance / length);
    Record(hit, motion / length, length);
    return true;
  }

  void Record(const Hit& hit, const btVector3& direction, float length) {
    if (hitCount == kMaxHits) return;
    hits[hitCount] = hit;
    hitDirections[hitCount] = direction;
    hitLengths[hitCount] = length;
    ++hitCount;
  }

  // The face under a contact: a short ray down just beside the contact, away from the capsule's axis,
  // finds the surface there, so that an edge or a corner answers for the face the capsule stands on
  // rather than for the rounded contact against it. (The rounded bottom meets an edge only when its
  // axis is past the edge, so the face lies away from the axis; on a face, either side is the face.)
  btVector3 SurfaceNormal(const Hit& hit) const {
    btVector3 outward = hit.point - position;
    outward -= up * outward.dot(up);
    if (outward.length2() > 1e-12f) outward.normalize();
    const btVector3 from = hit.point + outward * 1e-3f + up * 0.05f;
    const btVector3 to = from - up * 0.1f;
    struct Ray final : btCollisionWorld::ClosestRayResultCallback {
      Ray(const btVector3& a, const btVector3& b, const btCollisionObject* o) : ClosestRayResultCallback(a, b), object(o) {}
      bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject == object; }
      const btCollisionObject* object;
    } ray(from, to, hit.object);
    world.rayTest(from, to, ray);
    if (!ray.hasHit() || ray.m_hitNormalWorld.length2() < 1e-12f) return hit.normal;
    return ray.m_hitNormalWorld.normalized();
  }

  bool Walkable(const btVector3& normal) const { return normal.dot(up) >= controller.m_Desc.slopeLimit; }

  // Across: slides along what it meets; in the constrained mode every contact acts as an upright wall,
  // so the capsule rises only by its passes up and down.
  void Side(btVector3 remaining) {
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
      const float length = remaining.length();
      Hit hit;
      if (!Sweep(remaining, hit)) return;
      remaining *= 1.0f - hit.fraction;
      btVector3 normal = hit.normal;
      const bool easy = controller.m_Desc.climbingMode == CapsuleClimbingMode::kEasy;
      if (!easy || !Walkable(normal)) {
        normal -= up * normal.dot(up);
        if (normal.length2() < 1e-8f) return;
        normal.normalize();
        flags |= kCollisionSides;
      }
      remaining -= normal * remaining.dot(normal);
      (void)length;
    }
  }

  // Down: lands on walkable ground, or slides down steeper ground along its face.
  void Down(float distance, float stepTaken, float startHeight) {
    btVector3 remaining = -up * distance;
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
      Hit hit;
      if (!Sweep(remaining, hit)) return;
      remaining *= 1.0f - hit.fraction;
      const btVector3 normal = SurfaceNormal(hit);
      if (normal.dot(up) > 0.0f) flags |= kCollisionDown;
      if (stepTaken > 0.0f) {
        // A step holds only where the capsule lands within the step offset of its lowest point before the
        // move, and on walkable ground when that raises it.
        const float lowest = startHeight - 0.5f * controller.m_Desc.height - controller.m_Desc.radius;
        const bool tooHigh = hit.point.dot(up) - lowest > controller.m_Desc.stepOffset + 1e-3f;
        const bool raised = position.dot(up) > startHeight + kGap;
        if (tooHigh || (raised && !Walkable(normal))) {
          steppedOntoSteep = true;
          return;
        }
      }
      if (Walkable(normal)) return;
      remaining -= normal * remaining.dot(normal);
    }
  }

  void Run(const btVector3& displacement, bool allowStep) {
    flags = 0;
    hitCount = 0;
    steppedOntoSteep = false;
    const float startHeight = position.dot(up);
    const float vertical = displacement.dot(up);
    const btVector3 side = displacement - up * vertical;
    // A step is climbed when its top lies within the step offset of the capsule's lowest point, which
    // floats the contact offset above the ground.
    const float step = allowStep && side.length2() > 1e-12f
                           ? controller.m_Desc.stepOffset + controller.m_Desc.contactOffset
                           : 0.0f;
    float stepTaken = step;
    const float rise = step + (vertical > 0.0f ? vertical : 0.0f);
    if (rise > 0.0f) {
      const float before = position.dot(up);
      Hit hit;
      if (Sweep(up * rise, hit) && vertical > 0.0f) flags |= kCollisionUp;
      const float risen = position.dot(up) - before;
      stepTaken = risen < step ? risen : step;
    }
    Side(side);
    const float fall = stepTaken + (vertical < 0.0f ? -vertical : 0.0f);
    if (fall > 0.0f) Down(fall, stepTaken, startHeight);
  }
};

uint8_t Controller::move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters,
                         const void* obstacles) {
  (void)elapsedTime, (void)obstacles;
  const btVector3 motion = ToBt(displacement);
  if (!(motion.length() >= minDistance) || !std::isfinite(motion.length2())) return 0;
  ControllerMove move(*this, filters);
  const btVector3 start = ToBt(m_Position);
  move.position = start;
  move.Run(motion, true);
  if (move.steppedOntoSteep) {
    move.position = start;
    move.Run(motion, false);
  }
  m_Position = {move.position.x(), move.position.y(), move.position.z()};
  m_Actor->setGlobalPose({{}, FromBt(move.position)}, true);
  const uint8_t flags = move.flags;
  UserControllerHitReport* report = m_Desc.reportCallback;
  for (int i = 0; report != nullptr && i < move.hitCount; ++i) {
    const ControllerMove::Hit& hit = move.hits[i];
    ControllerHit common;
    common.controller = this;
    common.worldPos = {hit.point.x(), hit.point.y(), hit.point.z()};
    common.worldNormal = FromBt(hit.normal);
    common.dir = FromBt(move.hitDirections[i]);
    common.length = move.hitLengths[i];
    if (hit.other != nullptr) {
      ControllersHit h;
      static_cast<ControllerHit&>(h) = common;
      h.other = hit.other;
      report->onControllerHit(h);
    } else {
      ControllerShapeHit h;
      static_cast<ControllerHit&>(h) = common;
      h.shape = hit.shape;
      h.actor = hit.shape->getActor();
      h.triangleIndex = hit.triangle;
      report->onShapeHit(h);
    }
  }
  return flags;
}

bool Controller::setPosition(const ExtendedVec3& position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return false;
  m_Position = position;
  m_Actor->setGlobalPose({{}, FromBt(ToBt(position))}, true);
  return true;
}

ExtendedVec3 Controller::getPosition() const { return m_Position; }
RigidDynamic* Controller::getActor() const { return m_Actor; }
float Controller::getRadius() const { return m_Desc.radius; }
float Controller::getHeight() const { return m_Desc.height; }
float Controller::getContactOffset() const { return m_Desc.contactOffset; }
float Controller::getStepOffset() const { return m_Desc.stepOffset; }
float Controller::getSlopeLimit() const { return m_Desc.slopeLimit; }

void Controller::setRadius(float radius) {
  if (!(radius > 0.0f) || !std::isfinite(radius)) return;
  m_Desc.radius = radius;
  ApplyGeometry();
}

void Controller::setHeight(float height) {
  if (!(height > 0.0f) || !std::isfinite(height)) return;
  m_Desc.height = height;
  ApplyGeometry();
}

void Controller::ApplyGeometry() { m_Shape->setGeometry(Geometry::Capsule(m_Desc.radius, 0.5f * m_Desc.height)); }

void Controller::release() {
  ControllerManager* manager = m_Manager;
  manager->Remove(this);
  m_Actor->release();
  this->~Controller();
  btAlignedFree(this);
}

// The manager.

ControllerManager* CreateControllerManager(Scene& scene) {
  void* memory = btAlignedAlloc(sizeof(ControllerManager), 16);
  return memory == nullptr ? nullptr : new (memory) ControllerManager(scene);
}

Controller* ControllerManager::createController(const CapsuleControllerDesc& desc) {
  Physics* physics = internal::ThePhysics();
  if (!desc.isValid() || physics == nullptr) {
    internal::Report(kInvalidParameter, __FILE__, __LINE__, "createController: the description is not valid");
    return nullptr;
  }
  if (m_Count == m_Capacity) {
    const uint32_t capacity = m_Capacity == 0 ? 8 : 2 * m_Capacity;
    auto** grown = static_cast<Controller**>(btAlignedAlloc(int(capacity * sizeof(Controller*)), 16));
    if (grown == nullptr) return nullptr;
    for (uint32_t i = 0; i < m_Count; ++i) grown[i] = m_Controllers[i];
    btAlignedFree(m_Controllers);
    m_Controllers = grown;
    m_Capacity = capacity;
  }
  void* memory = btAlignedAlloc(sizeof(Controller), 16);
  if (memory == nullptr) return nullptr;
  auto* controller = new (memory) Controller();
  controller->m_Manager = this;
  controller->m_Desc = desc;
  controller->m_Desc.upDirection = {0.0f, 1.0f, 0.0f};
  controller->m_Position = desc.position;
  controller->userData = desc.userData;
  RigidDynamic* actor = physics->createRigidDynamic({{}, FromBt(ToBt(desc.position))});
  actor->setRigidBodyFlag(kRigidBodyKinematic, true);
  Pose local;
  local.q = kStanding;
  controller->m_Actor = actor;
  controller->m_Shape = actor->createShape(Geometry::Capsule(desc.radius, 0.5f * desc.height), *desc.material, local,
                                           kShapeSimulation | kShapeSceneQuery);
  controller->m_Shape->setContactOffset(desc.contactOffset);
  m_Scene->addActor(*actor);
  m_Controllers[m_Count++] = controller;
  return controller;
}

Controller* ControllerManager::ControllerOf(const RigidActor* actor) const {
  for (uint32_t i = 0; i < m_Count; ++i)
    if (m_Controllers[i]->m_Actor == actor) return m_Controllers[i];
  return nullptr;
}

void ControllerManager::Remove(Controller* controller) {
  for (uint32_t i = 0; i < m_Count; ++i) {
    if (m_Controllers[i] != controller) continue;
    for (uint32_t j = i + 1; j < m_Count; ++j) m_Controllers[j - 1] = m_Controllers[j];
    --m_Count;
    return;
  }
}

void ControllerManager::release() {
  while (m_Count > 0) m_Controllers[m_Count - 1]->release();
  btAlignedFree(m_Controllers);
  this->~ControllerManager();
  btAlignedFree(this);
}

}  // namespace kit3d
