/*
 * Implements the kit's rigid-body interface on top of Bullet: the process-wide foundation and
 * physics object, and the materials, scenes, actors and shapes made through them. An actor owns a
 * Bullet body placed at its centre of mass; its solid shapes become that body's collision shape,
 * while a trigger shape gets an overlap object once the actor is in a scene. Scene::simulate
 * submits one world step as a host task, and fetchResults waits for it, compares touching pairs
 * with the last reported ones and calls the event callback. Shape edits go through RebuildCompound
 * and SyncTriggers, which bring Bullet's objects back in line with the kit's lists.
 */
#include "Platform/Physics3D/Kit.h"

#include "Platform/Physics3D/KitJointAccess.h"
#include "Platform/Physics3D/KitQueryAccess.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include "Platform/Physics3D/KitInternal.h"
#include "Platform/Physics3D/KitMeshShapes.h"

namespace kit3d {
namespace {

// Atomic because the threads that run a scene's step allocate through it too. The release store in
// CreateFoundation pairs with the acquire loads, so a thread that sees the pointer also sees the
// constructed object.
std::atomic<Foundation*> gFoundation{nullptr};
Physics* gPhysics = nullptr;

// Every byte of the kit and of Bullet comes from the host's allocator while the foundation exists.
void* KitAllocate(size_t size) {
  // The foundation must exist by now: the allocator is reached through it, so with no foundation
  // there is nothing to allocate from.
  Foundation* foundation = gFoundation.load(std::memory_order_acquire);
  assert(foundation != nullptr && "the kit allocates only while its foundation exists");
  return foundation->getAllocator().allocate(size, "kit3d", __FILE__, __LINE__);
}

// Also installed as Bullet's free function. Null is ignored before the foundation is read, so
// freeing null works without one; a real block has to be freed while the foundation it came from
// still stands.
void KitFree(void* memory) {
  if (memory == nullptr) return;
  gFoundation.load(std::memory_order_acquire)->getAllocator().deallocate(memory);
}

void* BulletAllocate(size_t size, int alignment) {
  // The host aligns to 16, which is what Bullet asks of its aligned allocator.
  assert(alignment <= 16);
  (void)alignment;
  return KitAllocate(size);
}

// Allocates from the host and constructs in place. When the host gives no memory the result is
// null and the constructor does not run. Objects made here must go back through KitDelete, since
// plain delete would bypass the host's allocator.
template <class T, class... Args>
T* KitNew(Args&&... args) {
  void* memory = KitAllocate(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}

// T must be the concrete type the block was made with: the destructor is called on exactly that
// type, and the same address is handed back to the allocator. RigidActor::release casts to the
// derived class for this reason.
template <class T>
void KitDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  KitFree(object);
}

// Errors raised when no foundation exists are dropped silently, as there is no callback to carry
// them.
void ReportError(int32_t code, const char* message) {
  if (Foundation* foundation = gFoundation.load(std::memory_order_acquire))
    foundation->error(code, __FILE__, __LINE__, message);
}

using internal::FromBt;
using internal::ToBt;

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Checks that the seven numbers are finite, but not that the quaternion has unit length. Callers
// that need a unit rotation normalise it themselves, as setLocalPose and setCMassLocalPose do.
bool IsFinite(const Pose& pose) {
  return IsFinite(pose.p) && std::isfinite(pose.q.x) && std::isfinite(pose.q.y) && std::isfinite(pose.q.z) &&
         std::isfinite(pose.q.w);
}

}  // namespace

// Counts who holds a material: the physics object's list and the shapes that use it. The material
// is destroyed by whichever of them drops the last reference, so releasing one that a shape still
// uses leaves it alive until that shape lets go.
struct MaterialReferences {
  static const Material* Acquire(const Material& material) {
    ++material.m_References;
    return &material;
  }
  static void Drop(const Material* material) {
    // Shapes hold their material as const, so the cast is needed to destroy it. Null is accepted
    // and ignored.
    if (material != nullptr && --material->m_References == 0) KitDelete(const_cast<Material*>(material));
  }
};

// Tags of the world's objects: an actor's body, or a trigger shape's own overlap object.
constexpr int kObjectBody = 0;
// Stored as the user index of the Bullet object, it decides how the user pointer is read:
// ShapeData for this tag, BodyData for the other. A wrong tag would make the casts in Resolve,
// GatherTouches and QueryAccess read the wrong type.
constexpr int kObjectTrigger = 1;

// The kit's record behind a Shape. It owns its collision shape and trigger object and holds one
// material reference; the actor's compound and body merely borrow the collision shape, so they
// must let go of it before it is deleted.
struct ShapeData {
  Shape* owner = nullptr;
  Geometry geometry;
  Pose localPose;
  uint8_t flags = 0;
  // For a body, the broad phase looks at these words on its first solid shape alone. GatherTouches
  // later uses the words of the shape that was actually touched.
  FilterData filter;
  FilterData queryFilter;
  // Two solid shapes count as touching when their gap is no larger than the sum of both offsets:
  // with the default on each side that is 0.02 + 0.02 = 0.04.
  float contactOffset = 0.02f;
  float restOffset = 0.0f;
  // Sort key for the reports. Shapes and actors draw serials from the same counter of the physics
  // object, so report order follows creation order and not addresses in memory.
  uint32_t serial = 0;
  const Material* material = nullptr;
  RigidActor* actor = nullptr;
  btCollisionShape* collision = nullptr;
  // A trigger shape overlaps through an object of its own, which takes no contact response.
  btCollisionObject* trigger = nullptr;

  BodyData* Body() const { return actor->m_Data; }
  // The trigger flag wins over the simulation flag: a shape with both is not solid and stays out
  // of the compound.
  bool IsSolid() const { return (flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) == 0; }
};

struct SceneData;

// The kit's record behind an actor, static or dynamic. It owns the Bullet body and the compound.
// The settings are kept here as the caller gave them, because Bullet may hold something else, such
// as zero mass while the body is kinematic.
struct BodyData {
  RigidActor* owner = nullptr;
  SceneData* scene = nullptr;
  bool isStatic = false;
  uint32_t serial = 0;
  // Rebuilt from the solid shapes by RebuildCompound. The body collides with this compound or, in
  // the one-shape case, directly with its single child, so body->getCollisionShape() need not
  // return it.
  btCompoundShape* compound = nullptr;
  btRigidBody* body = nullptr;
  btAlignedObjectArray<Shape*> shapes;
  // The centre of mass relative to the actor, with its axes along the principal axes of inertia.
  // Changing it moves the body's frame, so the actor's pose has to be read before and put back
  // after.
  Pose cmass;
  // Moments about the three axes of cmass, so they are meaningful only together with its rotation.
  Vec3 inertia{1.0f, 1.0f, 1.0f};
  float mass = 1.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  float maxAngularVelocity = 7.0f;
  float sleepThreshold = 0.005f;
  uint32_t positionIterations = 4;
  uint32_t velocityIterations = 1;
  uint8_t actorFlags = 0;
  uint8_t rigidBodyFlags = 0;
  // True exactly while this body is listed in its scene's targets. It keeps a body from being
  // listed twice, and must be cleared wherever the body is taken off that list.
  bool hasTarget = false;
  Pose target;
  // The scene the trigger shapes' objects are in (the actor's, until they have left it).
  SceneData* triggerScene = nullptr;
  // The joints naming the actor (KitJoints.cpp).
  btAlignedObjectArray<JointData*> joints;

  bool IsKinematic() const { return (rigidBodyFlags & kRigidBodyKinematic) != 0; }
  // Moved by the solver: neither static nor kinematic.
  bool IsSimulated() const { return !isStatic && !IsKinematic(); }
  // The solid shapes in order, as the compound holds them: rebuilt with it, so the pair gathering of
  // every step reaches a contact's shape without walking the shape list through each shape.
  btAlignedObjectArray<ShapeData*> solids;
  const ShapeData* FirstSolid() const { return solids.size() > 0 ? solids[0] : nullptr; }
  // The shape of a contact point's child index: the solid shapes in order, -1 for a body of one.
  ShapeData* SolidAt(int index) const {
    if (solids.size() == 0) return nullptr;
    if (index < 0) return solids[0];
    return index < solids.size() ? solids[index] : nullptr;
  }
  // The world's frame of the body is its centre of mass: actor pose = world * cmass⁻¹.
  btTransform ActorPose() const { return body->getWorldTransform() * ToBt(cmass).inverse(); }
  void PlaceActor(const btTransform& actorPose);
  void ApplyMassToBody();
  void RebuildCompound();
  void ApplyGravityFlag();
  // Gives every trigger shape its overlap object while the actor is in a scene, and none otherwise.
  void SyncTriggers();
  void PlaceTriggers();
};

// One step of one world, as one task of the host.
class StepTask final : public LightCpuTask {
 public:
  // Lives inside its SceneData and is reused for each step, so there is one pending step per scene
  // at a time; the simulating flag guards this.
  explicit StepTask(SceneData* scene) : m_Scene(scene) {}
  void run() override;
  const char* getName() const override { return "Scene Step"; }
  void release() override;
  // Resets the task for another run, without a continuation; simulate adds one if the caller
  // passed a completion task.
  void Arm(TaskManager* tm) { reset(tm, nullptr, 1); }

 private:
  SceneData* m_Scene;
};

// The scene's filter shader between two bodies, from the filter words of their first solid shapes.
struct ShaderFilter final : btOverlapFilterCallback {
  SceneData* scene = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// A touching shape pair of one step. Contact pairs are ordered by actor, then shape serials with the
// lower actor serial first; trigger pairs by the trigger shape's serial, then the other's.
struct TouchPair {
  ShapeData* a = nullptr;
  ShapeData* b = nullptr;
  BodyData* actorA = nullptr;
  BodyData* actorB = nullptr;
  // What the reports name: kept apart from the data, which a removed shape or actor no longer has.
  Shape* shapeA = nullptr;
  Shape* shapeB = nullptr;
  RigidActor* ownerA = nullptr;
  RigidActor* ownerB = nullptr;
  uint32_t serial[4] = {0, 0, 0, 0};
  btPersistentManifold* manifold = nullptr;
  // True when a is the manifold's second body. The points must then be read the other way round:
  // the position from side B, the normal negated and the two indices exchanged.
  bool swapped = false;
  // Set by MarkRemoved on pairs of the last report. A non-zero value makes the next merge report
  // the pair as lost, whatever the current step found.
  uint8_t removed = 0;  // bit 0: shape a, bit 1: shape b
  uint8_t actorRemoved = 0;
  // The filter shader's pair flags, taken when the pair is gathered.
  uint16_t flags = 0;

  // Compares the four serials from left to right. With keys (3, 7, 12, 15) and (3, 7, 13, 14) the
  // third decides, so the first key is smaller. Trigger pairs use the first two and leave the
  // others at zero.
  bool operator<(const TouchPair& o) const {
    for (int i = 0; i < 4; ++i)
      if (serial[i] != o.serial[i]) return serial[i] < o.serial[i];
    return false;
  }
  bool SameKey(const TouchPair& o) const {
    return serial[0] == o.serial[0] && serial[1] == o.serial[1] && serial[2] == o.serial[2] && serial[3] == o.serial[3];
  }
};

// The world that gives every contact point its combined friction and restitution from the two shapes'
// materials just before the solve.
class MaterialWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void solveConstraints(btContactSolverInfo& info) override;
};

// Everything one scene owns, including its Bullet world. The declaration order matters: the world
// is given pointers to the dispatcher, broad phase, solver and configuration, so it must be built
// after them and destroyed before them, which C++ does by following this order and its reverse.
struct SceneData {
  explicit SceneData(const SceneDesc& d)
      : desc(d),
        taskManager(d.cpuDispatcher),
        dispatcher(&configuration),
        solver(JointAccess::MakeSolver()),
        world(&dispatcher, &broadphase, solver.get(), &configuration),
        step(this) {}

  SceneDesc desc;
  TaskManager taskManager;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  // Bullet's solver, with the joints' limit rows re-aimed during the sweeps (KitJoints.cpp).
  std::unique_ptr<btConstraintSolver> solver;
  MaterialWorld world;
  ShaderFilter filter;
  StepTask step;
  SimulationEventCallback* events = nullptr;
  Scene* owner = nullptr;
  // Kinematic bodies with a target waiting for the next simulate, which consumes the list and
  // empties it.
  btAlignedObjectArray<BodyData*> targets;
  btAlignedObjectArray<BodyData*> actors;
  // Trigger shapes whose overlap objects are in this world. SyncTriggers alone adds and removes
  // entries, and StepTask::run walks the list after the step to move the objects.
  btAlignedObjectArray<ShapeData*> triggers;
  // The touching pairs of the last step and of this one, and what a fetch reports of them.
  btAlignedObjectArray<TouchPair> contacts, contactsBefore, touches, touchesBefore;
  btAlignedObjectArray<ContactPairPoint> points;
  btAlignedObjectArray<ContactPair> reportPairs;
  btAlignedObjectArray<RigidActor*> reportActors;
  btAlignedObjectArray<TriggerPair> reportTriggers;
  uint32_t dynamicActors = 0;
  uint32_t staticActors = 0;
  // The joints in the world, and those that broke in the last step, for its fetch (KitJoints.cpp).
  btAlignedObjectArray<JointData*> joints;
  btAlignedObjectArray<D6Joint*> brokenJoints;

  void GatherTouches();
  void Report();
  void MarkRemoved(const ShapeData* shape, const BodyData* actor);
  float elapsed = 0.0f;
  // Set by simulate and cleared by fetchResults, not by the task itself. While it is set, adding
  // or removing actors and a second simulate are refused with an error.
  bool simulating = false;
  // The broad phase bounds each moving body from its pose before the solve to the predicted one: the
  // first query after a step bounds them where the solve left them.
  bool queryBoundsStale = false;
  // Set by the thread that ran the step and polled by fetchResults. The step can be finished while
  // simulating is still true; it stays that way until the results are fetched.
  std::atomic<bool> finished{false};
};

// Merges two surface values by the chosen mode, for example 0.4 and 0.8: minimum 0.4, product
// 0.32, maximum 0.8, average 0.6. The average is also what a mode outside the listed ones would
// get.
float CombineValues(float a, float b, CombineMode mode) {
  switch (mode) {
    case CombineMode::kMin: return std::min(a, b);
    case CombineMode::kMultiply: return a * b;
    case CombineMode::kMax: return std::max(a, b);
    case CombineMode::kAverage: break;
  }
  return 0.5f * (a + b);
}

namespace {
// The material of the solid shape a contact point's child index names; null for a trigger's object.
const Material* ContactMaterial(const btCollisionObject* object, int index) {
  // A trigger's user pointer is a ShapeData, so reading it as a BodyData would be wrong. The null
  // result also makes the caller skip the point, which no solver uses.
  if (object->getUserIndex() != kObjectBody) return nullptr;
  const ShapeData* shape = static_cast<const BodyData*>(object->getUserPointer())->SolidAt(index);
  return shape != nullptr ? shape->material : nullptr;
}
// Picks the mode with the higher enum value when two materials disagree, so the order of
// CombineMode's values is part of the behaviour. The result does not depend on which material
// comes first.
CombineMode Stronger(CombineMode a, CombineMode b) { return static_cast<int32_t>(a) >= static_cast<int32_t>(b) ? a : b; }
}  // namespace

// Called by Bullet within a step after collision detection has filled the manifolds and before the
// solver reads them. The values written here replace those Bullet combined from the two bodies, so
// they must be in place before the base call at the end.
void MaterialWorld::solveConstraints(btContactSolverInfo& info) {
  btDispatcher* dispatcher = getDispatcher();
  const int manifoldCount = dispatcher->getNumManifolds();
  for (int m = 0; m < manifoldCount; ++m) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    for (int i = 0; i < manifold->getNumContacts(); ++i) {
      btManifoldPoint& point = manifold->getContactPoint(i);
      const Material* a = ContactMaterial(manifold->getBody0(), point.m_index0);
      const Material* b = ContactMaterial(manifold->getBody1(), point.m_index1);
      // Points on triggers, or with an index that names no solid shape, keep the values Bullet
      // gave them.
      if (a == nullptr || b == nullptr) continue;
      // Dynamic friction alone goes into the solver's coefficient; the static value of the
      // materials is not read here.
      point.m_combinedFriction = CombineValues(a->getDynamicFriction(), b->getDynamicFriction(),
                                               Stronger(a->getFrictionCombineMode(), b->getFrictionCombineMode()));
      point.m_combinedRestitution =
          CombineValues(a->getRestitution(), b->getRestitution(),
                        Stronger(a->getRestitutionCombineMode(), b->getRestitutionCombineMode()));
      // The solver bounces only touching points: one still apart that the bodies close within this step
      // is met now, or its bounce would be lost to the gap being closed softly.
      if (point.m_combinedRestitution > 0.0f && point.getDistance() > 0.0f) {
        const btRigidBody* body0 = btRigidBody::upcast(manifold->getBody0());
        const btRigidBody* body1 = btRigidBody::upcast(manifold->getBody1());
        btVector3 v0(0, 0, 0), v1(0, 0, 0);
        // getVelocityInLocalPoint wants an offset from the centre of mass in world axes, hence the
        // subtraction. The result includes the spin, so a rotating body's corner counts with its
        // own speed.
        if (body0 != nullptr) v0 = body0->getVelocityInLocalPoint(point.getPositionWorldOnA() - body0->getCenterOfMassPosition());
        if (body1 != nullptr) v1 = body1->getVelocityInLocalPoint(point.getPositionWorldOnB() - body1->getCenterOfMassPosition());
        // The normal points from body 1 towards body 0, so approaching bodies give a negative dot
        // product and a positive closing distance. At a gap of 0.01, an approach of 2 per second
        // and a step of 0.02, closing is 0.04, which exceeds the gap, so the point is treated as
        // touching. At 0.4 per second it is 0.008 and the gap stays.
        const btScalar closing = -point.m_normalWorldOnB.dot(v0 - v1) * info.m_timeStep;
        if (closing >= point.getDistance()) point.setDistance(0.0f);
      }
    }
  }
  btDiscreteDynamicsWorld::solveConstraints(info);
}

// A trigger's overlap is the step's own detection alone. A pair's manifold keeps its points from step to
// step and drops one only once it drifts past the breaking threshold: a point found where a shape came in
// keeps a negative distance while the shape goes on along its normal, through the far side and out, until
// the objects' widened bounds part some 0.15 m later. The narrowphase finds the points of every pair that
// still overlaps afresh, and no solver reads a trigger's points.
static void ForgetTriggerPoints(btDynamicsWorld& world) {
  btDispatcher* dispatcher = world.getDispatcher();
  for (int m = 0; m < dispatcher->getNumManifolds(); ++m) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    if (manifold->getBody0()->getUserIndex() == kObjectTrigger || manifold->getBody1()->getUserIndex() == kObjectTrigger)
      manifold->clearManifold();
  }
}

// Kit damping is v / (1 + c·dt) per step; Bullet's own (v·(1 − c)^dt) stays at 0. The cap on angular
// speed is the kit's too.
static void PreTick(btDynamicsWorld* world, btScalar dt) {
  // Must come before this step's collision detection, which refills the manifolds of pairs that
  // still overlap. A trigger pair left without points afterwards is skipped by GatherTouches and
  // so reported as lost.
  ForgetTriggerPoints(*world);
  btAlignedObjectArray<btRigidBody*>& bodies = static_cast<btDiscreteDynamicsWorld*>(world)->getNonStaticRigidBodies();
  for (int i = 0; i < bodies.size(); ++i) {
    btRigidBody* body = bodies[i];
    const auto* data = static_cast<const BodyData*>(body->getUserPointer());
    // Kinematic velocities are dictated by targets and must not be damped; sleeping bodies have
    // nothing to damp.
    if (data->IsKinematic() || !body->isActive()) continue;
    // With a damping of 0.5 and a step of 0.02 the speed is divided by 1.01. Dividing cannot flip
    // the direction, however large the damping or the step.
    if (data->linearDamping > 0.0f) body->setLinearVelocity(body->getLinearVelocity() / (1.0f + data->linearDamping * dt));
    btVector3 w = body->getAngularVelocity();
    if (data->angularDamping > 0.0f) w /= (1.0f + data->angularDamping * dt);
    const btScalar speed2 = w.length2();
    // Scales the vector to the limit and keeps its axis: a spin of 14 against a limit of 7 is
    // multiplied by 0.5. Comparing squares saves the root for slower bodies, and a zero spin never
    // reaches the division.
    if (speed2 > data->maxAngularVelocity * data->maxAngularVelocity) w *= data->maxAngularVelocity / std::sqrt(speed2);
    body->setAngularVelocity(w);
  }
}

void StepTask::run() {
  // With zero substeps Bullet advances the world once by exactly the elapsed time, instead of
  // splitting it into fixed steps and carrying a remainder over. PreTick and solveConstraints
  // therefore run once per simulate.
  m_Scene->world.stepSimulation(m_Scene->elapsed, 0);
  JointAccess::AfterStep(*m_Scene);
  // Trigger shapes follow their actors for the next step's overlaps.
  for (int i = 0; i < m_Scene->triggers.size(); ++i) {
    ShapeData* shape = m_Scene->triggers[i];
    const BodyData* body = shape->Body();
    // A static actor is not moved by a step, and PlaceActor moves its triggers when the caller
    // does.
    if (body->isStatic) continue;
    // A trigger object is not attached to the body in Bullet, so its pose is rebuilt from the
    // actor's pose and the shape's local pose. Its bounds must follow, or the broad phase would
    // look for overlaps at the old place.
    shape->trigger->setWorldTransform(body->ActorPose() * ToBt(shape->localPose));
    m_Scene->world.updateSingleAabb(shape->trigger);
  }
}

void StepTask::release() {
  LightCpuTask* continuation = mCont;
  mCont = nullptr;
  // Finished before the continuation may run, so whoever waits on it may fetch at once; once finished is
  // set the stepping thread may arm this task for the next step, so nothing of it is touched after.
  m_Scene->finished.store(true, std::memory_order_release);
  if (continuation != nullptr) continuation->removeReference();
}

namespace {

// The shape an object of the world stands for and its actor: a trigger's own shape, or a body's first
// solid shape (the one whose filter words the shader sees).
struct ObjectShape {
  const BodyData* body = nullptr;
  const ShapeData* shape = nullptr;
};

ObjectShape Resolve(const btCollisionObject* object) {
  if (object->getUserIndex() == kObjectTrigger) {
    // The user index has to be checked before this cast, as it is what tells the two kinds of user
    // pointer apart.
    const auto* shape = static_cast<const ShapeData*>(object->getUserPointer());
    return {shape->Body(), shape};
  }
  const auto* body = static_cast<const BodyData*>(object->getUserPointer());
  // The shape is null for a body without solid shapes, and the filter then refuses the pair.
  return {body, body == nullptr ? nullptr : body->FirstSolid()};
}

// Asks the scene's filter shader about two shapes and returns the pair flags it settled on;
// accepted turns false when it kills or suppresses the pair. Callers pass the shapes in proxy or
// manifold order, so a shader may meet the same two shapes either way round.
uint16_t PairFlags(const SceneData& scene, const ShapeData& a, const ShapeData& b, bool& accepted) {
  const FilterObjectAttributes attributesA = (a.flags & kShapeTrigger) ? kFilterObjectTrigger : 0;
  const FilterObjectAttributes attributesB = (b.flags & kShapeTrigger) ? kFilterObjectTrigger : 0;
  uint16_t pairFlags = kPairSolveContact | kPairDetectDiscreteContact;
  accepted = true;
  // Without a shader pairs are solved but ask for no notification. Solid shapes then collide
  // unreported, and trigger pairs are refused by the broad-phase filter.
  if (scene.desc.filterShader == nullptr) return pairFlags;
  const uint16_t result = scene.desc.filterShader(attributesA, a.filter, attributesB, b.filter, pairFlags, nullptr, 0);
  accepted = (result & (kFilterKill | kFilterSuppress)) == 0;
  return pairFlags;
}

}  // namespace

// Decides whether two overlapping bounds become a pair at all. What is refused here gets no
// manifold, so it neither collides nor shows up in the reports.
bool ShaderFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const ObjectShape a = Resolve(static_cast<btCollisionObject*>(proxy0->m_clientObject));
  const ObjectShape b = Resolve(static_cast<btCollisionObject*>(proxy1->m_clientObject));
  // The last test keeps an actor's trigger shapes from meeting its own body.
  if (a.shape == nullptr || b.shape == nullptr || a.body == b.body) return false;
  // Two triggers never meet, nor two actors the solver does not move.
  if ((a.shape->flags & kShapeTrigger) && (b.shape->flags & kShapeTrigger)) return false;
  if (!a.body->IsSimulated() && !b.body->IsSimulated()) return false;
  bool accepted = false;
  const uint16_t pairFlags = PairFlags(*scene, *a.shape, *b.shape, accepted);
  if (!accepted) return false;
  if ((a.shape->flags | b.shape->flags) & kShapeTrigger)
    return (pairFlags & (kPairNotifyTouchFound | kPairNotifyTouchLost)) != 0;
  // Solid pairs need the solve flag to be formed at all, so a solid pair that asks just for
  // notifications gets no contacts and no events.
  return (pairFlags & kPairSolveContact) != 0;
}

// Tasks.

void LightCpuTask::setContinuation(TaskManager& tm, LightCpuTask* continuation) {
  mTm = &tm;
  mCont = continuation;
  mRefCount.store(1, std::memory_order_relaxed);
  if (continuation != nullptr) continuation->addReference();
}

void LightCpuTask::removeReference() {
  // acq_rel: the thread that drops the last reference sees every write made before the others dropped theirs.
  if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) mTm->submit(*this);
}

void LightCpuTask::release() {
  // The pointer is taken and cleared before the reference is dropped, because the continuation may
  // start at once on another thread and set this task up again.
  LightCpuTask* continuation = mCont;
  mCont = nullptr;
  if (continuation != nullptr) continuation->removeReference();
}

// Foundation.

void Foundation::error(int32_t code, const char* file, int line, const char* message) {
  // The code is tested as a bit mask against the enabled levels, so an error whose bits are all
  // disabled goes no further.
  if ((static_cast<uint32_t>(code) & getErrorLevel()) == 0) return;
  m_Errors->reportError(code, message, file, line);
}

// The last call on the kit. Physics has to be released already, and so does everything Bullet
// allocated: the custom hooks are taken away here, and a block freed later would go to Bullet's
// default function instead of the host that supplied it.
void Foundation::release() {
  assert(gPhysics == nullptr && "the physics object is released before its foundation");
  btAlignedAllocSetCustomAligned(nullptr, nullptr);
  // The reference is fetched before the destructor runs, as the pointer to it is a member of the
  // object being destroyed.
  AllocatorCallback& allocator = *m_Allocator;
  gFoundation.store(nullptr, std::memory_order_release);
  this->~Foundation();
  allocator.deallocate(this);
}

Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors) {
  if (version != kKitVersion) {
    char text[96];
    std::snprintf(text, sizeof(text), "Wrong version: the kit is 0x%08x, the caller asked for 0x%08x", kKitVersion,
                  version);
    // These failures go straight to the caller's error callback, since ReportError needs the
    // foundation that is only being created.
    errors.reportError(kInvalidOperation, text, __FILE__, __LINE__);
    return nullptr;
  }
  if (gFoundation.load(std::memory_order_acquire) != nullptr) {
    errors.reportError(kInvalidOperation, "Foundation object exists already. Only one instance per process can be created.",
                       __FILE__, __LINE__);
    return nullptr;
  }
  void* memory = allocator.allocate(sizeof(Foundation), "Foundation", __FILE__, __LINE__);
  if (memory == nullptr) {
    errors.reportError(kOutOfMemory, "The foundation could not be allocated", __FILE__, __LINE__);
    return nullptr;
  }
  auto* foundation = new (memory) Foundation(allocator, errors);
  // Published before the Bullet hooks are installed: BulletAllocate reaches the host's allocator
  // through this pointer, so the hooks must not be usable earlier.
  gFoundation.store(foundation, std::memory_order_release);
  btAlignedAllocSetCustomAligned(&BulletAllocate, &KitFree);
  return foundation;
}

Foundation* GetFoundation() { return gFoundation.load(std::memory_order_acquire); }

// Physics.

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale) {
  // The foundation must be the live one, as memory for the physics object comes from it. A
  // mismatch in version or foundation is reported through the object the caller passed.
  if (version != kKitVersion || &foundation != GetFoundation()) {
    foundation.error(kInvalidOperation, __FILE__, __LINE__, "Wrong version or foundation: no physics object created");
    return nullptr;
  }
  if (gPhysics != nullptr) {
    foundation.error(kInvalidOperation, __FILE__, __LINE__, "The physics object exists already");
    return nullptr;
  }
  gPhysics = KitNew<Physics>(foundation, scale);
  return gPhysics;
}

bool InitExtensions(Physics& physics) { return &physics == gPhysics; }
void CloseExtensions() {}

void Physics::release() {
  // Gives up the list's hold on each material. One that a shape still uses outlives the physics
  // object and is destroyed when that shape drops it, which still needs the foundation.
  for (uint32_t i = 0; i < m_MaterialCount; ++i) MaterialReferences::Drop(m_Materials[i]);
  m_MaterialCount = 0;
  KitFree(m_Materials);
  m_Materials = nullptr;
  gPhysics = nullptr;
  KitDelete(this);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution) {
  if (m_MaterialCount == kMaxMaterials) {
    ReportError(kOutOfMemory, "Too many materials");
    return nullptr;
  }
  if (m_MaterialCount == m_MaterialCapacity) {
    // The list starts at 64 and doubles to 128, 256 and so on, clamped to kMaxMaterials so that
    // the last growth does not pass the limit checked above.
    const uint32_t capacity = m_MaterialCapacity == 0 ? 64 : std::min(2 * m_MaterialCapacity, kMaxMaterials);
    auto** grown = static_cast<Material**>(KitAllocate(sizeof(Material*) * capacity));
    // On failure the old array and its count are untouched, so the materials made so far remain
    // valid.
    if (grown == nullptr) return nullptr;
    for (uint32_t i = 0; i < m_MaterialCount; ++i) grown[i] = m_Materials[i];
    KitFree(m_Materials);
    m_Materials = grown;
    m_MaterialCapacity = capacity;
  }
  Material* material = KitNew<Material>(staticFriction, dynamicFriction, restitution);
  if (material != nullptr) m_Materials[m_MaterialCount++] = material;
  return material;
}

void Physics::releaseMaterial(Material* material) {
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    if (m_Materials[i] != material) continue;
    // Closes the gap by moving the later entries down one place, so the order seen through
    // getMaterials is preserved. A pointer that is not in the list falls through without effect.
    for (uint32_t j = i + 1; j < m_MaterialCount; ++j) m_Materials[j - 1] = m_Materials[j];
    --m_MaterialCount;
    MaterialReferences::Drop(material);
    return;
  }
}

uint32_t Physics::getNbMaterials() const { return m_MaterialCount; }

// Copies a window of the list and returns how many entries were written. With 10 materials, a
// start of 8 and a buffer of 5 it writes 2; a start past the end writes none.
uint32_t Physics::getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex) const {
  uint32_t written = 0;
  for (uint32_t i = startIndex; i < m_MaterialCount && written < bufferSize; ++i) buffer[written++] = m_Materials[i];
  return written;
}

Scene* Physics::createScene(const SceneDesc& desc) {
  if (desc.cpuDispatcher == nullptr) {
    ReportError(kInvalidParameter, "A scene needs a CPU dispatcher");
    return nullptr;
  }
  auto* data = KitNew<SceneData>(desc);
  data->filter.scene = data;
  // With this callback set, Bullet's pair cache asks it instead of comparing collision groups and
  // masks. Rejecting two static actors is therefore the filter's own job.
  data->world.getPairCache()->setOverlapFilterCallback(&data->filter);
  data->world.setGravity(ToBt(desc.gravity));
  // The final argument selects the call at the start of a tick, before collision detection.
  // PreTick relies on that to clear the trigger points and damp the velocities in time.
  data->world.setInternalTickCallback(&PreTick, data, true);
  // One ordering of the solver's rows, the same on every run.
  data->world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  data->world.getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
  auto* scene = KitNew<Scene>();
  scene->m_Data = data;
  data->owner = scene;
  return scene;
}

namespace {

// Builds the Bullet body shared by both kinds of actor. It starts with an empty compound and
// outside any world; shapes arrive through createShape and the scene through addActor.
BodyData* MakeBody(RigidActor* actor, const Pose& pose, bool isStatic, uint32_t serial) {
  auto* data = KitNew<BodyData>();
  data->owner = actor;
  data->isStatic = isStatic;
  data->serial = serial;
  // Zero mass is how Bullet recognises a static body.
  if (isStatic) data->mass = 0.0f;
  // The compound has no internal bounds tree, so its children are tested one after another.
  data->compound = new btCompoundShape(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(data->mass, nullptr, data->compound,
                                                isStatic ? btVector3(0, 0, 0) : ToBt(data->inertia));
  // Bullet's own damping is switched off because PreTick applies the kit's formula; leaving both
  // on would slow bodies twice.
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_friction = 0.5f;
  data->body = new btRigidBody(info);
  data->body->setUserPointer(data);
  data->body->setUserIndex(kObjectBody);
  data->body->setWorldTransform(ToBt(pose));
  // Matches the interpolation pose to the start pose, so that nothing derives a motion from the
  // default pose to this one.
  data->body->setInterpolationWorldTransform(data->body->getWorldTransform());
  // Converts energy per unit mass into a speed: the default of 0.005 gives sqrt(0.01) = 0.1. The
  // same number serves as the linear and the angular limit.
  const float sleepSpeed = std::sqrt(2.0f * data->sleepThreshold);
  data->body->setSleepingThresholds(sleepSpeed, sleepSpeed);
  return data;
}

}  // namespace

RigidDynamic* Physics::createRigidDynamic(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "createRigidDynamic: the pose is not valid");
    return nullptr;
  }
  auto* actor = KitNew<RigidDynamic>();
  actor->m_Data = MakeBody(actor, pose, false, nextSerial());
  return actor;
}

RigidStatic* Physics::createRigidStatic(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "createRigidStatic: the pose is not valid");
    return nullptr;
  }
  auto* actor = KitNew<RigidStatic>();
  actor->m_Data = MakeBody(actor, pose, true, nextSerial());
  return actor;
}

// Scenes.

void Scene::release() {
  SceneData* data = m_Data;
  if (data->simulating) fetchResults(true);
  while (data->actors.size() > 0) removeActor(*data->actors[data->actors.size() - 1]->owner, false);
  KitDelete(data);
  KitDelete(this);
}

void Scene::setGravity(const Vec3& gravity) { m_Data->world.setGravity(ToBt(gravity)); }
Vec3 Scene::getGravity() const { return FromBt(m_Data->world.getGravity()); }
void Scene::setBounceThresholdVelocity(float value) {
  m_Data->desc.bounceThresholdVelocity = value;
  // Written in two places: the description answers the getter, and the solver reads its own copy.
  m_Data->world.getSolverInfo().m_restitutionVelocityThreshold = value;
}
float Scene::getBounceThresholdVelocity() const { return m_Data->desc.bounceThresholdVelocity; }
void Scene::setSimulationEventCallback(SimulationEventCallback* callback) { m_Data->events = callback; }
SimulationEventCallback* Scene::getSimulationEventCallback() const { return m_Data->events; }
const SceneDesc& Scene::getDesc() const { return m_Data->desc; }
TaskManager* Scene::getTaskManager() const { return &m_Data->taskManager; }
bool Scene::isSimulating() const { return m_Data->simulating; }

void Scene::addActor(RigidActor& actor) {
  BodyData* body = actor.m_Data;
  if (body->scene != nullptr) {
    ReportError(kInvalidOperation, "addActor: the actor is in a scene already");
    return;
  }
  if (m_Data->simulating) {
    ReportError(kInvalidOperation, "addActor: not allowed while the scene simulates");
    return;
  }
  // The scene pointer is set before the helpers below run: ApplyGravityFlag takes the gravity from
  // it, and SyncTriggers creates overlap objects only for an actor that has a scene.
  body->scene = m_Data;
  m_Data->world.addRigidBody(body->body);
  if (!body->isStatic) body->ApplyGravityFlag();
  body->SyncTriggers();
  m_Data->actors.push_back(body);
  ++(body->isStatic ? m_Data->staticActors : m_Data->dynamicActors);
  JointAccess::ActorEntered(*body);
}

void Scene::removeActor(RigidActor& actor, bool wakeOnLostTouch) {
  (void)wakeOnLostTouch;
  BodyData* body = actor.m_Data;
  if (body->scene != m_Data) {
    ReportError(kInvalidOperation, "removeActor: the actor is not in this scene");
    return;
  }
  if (m_Data->simulating) {
    ReportError(kInvalidOperation, "removeActor: not allowed while the scene simulates");
    return;
  }
  // Marks the last reported pairs while the actor's data still exists, so the next fetch can
  // report them as lost with the removed flags set.
  m_Data->MarkRemoved(nullptr, body);
  JointAccess::ActorLeaving(*body);
  m_Data->world.removeRigidBody(body->body);
  // The body may have no pending target; Bullet's array leaves itself unchanged when the value is
  // not found. Otherwise the last element fills the gap, so the order of these lists is not kept.
  m_Data->targets.remove(body);
  m_Data->actors.remove(body);
  body->hasTarget = false;
  // Cleared before SyncTriggers, which then finds no scene and removes the overlap objects. It
  // still finds the world they are in through triggerScene.
  body->scene = nullptr;
  body->SyncTriggers();
  --(body->isStatic ? m_Data->staticActors : m_Data->dynamicActors);
}

uint32_t Scene::getNbActors(uint32_t types) const {
  return ((types & kActorRigidDynamic) ? m_Data->dynamicActors : 0) + ((types & kActorRigidStatic) ? m_Data->staticActors : 0);
}

// Starts one step and returns without waiting for it. Completion, if given, cannot run before the
// step is done; fetchResults must be called before the next simulate.
void Scene::simulate(float elapsedTime, LightCpuTask* completion) {
  SceneData* data = m_Data;
  if (data->simulating) {
    ReportError(kInvalidOperation, "simulate: the scene is still simulating");
    return;
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative times.
  if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime)) {
    ReportError(kInvalidParameter, "simulate: the elapsed time must be positive");
    return;
  }
  // Kinematic bodies reach their targets by the end of the step; their velocities tell the solver how.
  for (int i = 0; i < data->targets.size(); ++i) {
    BodyData* body = data->targets[i];
    const btTransform from = body->body->getWorldTransform();
    // The target is a pose of the actor, while Bullet places the centre of mass, so the mass frame
    // is multiplied in.
    const btTransform to = ToBt(body->target) * ToBt(body->cmass);
    btVector3 linear, angular;
    // Yields the constant velocities that cover the way in this step: a move of 1 in 0.02 gives 50
    // per second. Bodies touching the kinematic one are pushed according to this speed.
    btTransformUtil::calculateVelocity(from, to, elapsedTime, linear, angular);
    // Bullet derives a kinematic body's velocity at the start of a step from the interpolation
    // pose to the world pose, then makes the two equal. Leaving the old pose here yields the same
    // velocity now, and rest in a later step without a new target.
    body->body->setInterpolationWorldTransform(from);
    body->body->setWorldTransform(to);
    body->body->setLinearVelocity(linear);
    body->body->setAngularVelocity(angular);
    body->hasTarget = false;
    data->world.updateSingleAabb(body->body);
  }
  data->targets.resize(0);
  data->elapsed = elapsedTime;
  JointAccess::BeforeStep(*data);
  // All state the step reads must be written before the reference is dropped at the end, because
  // the task may then start on another thread at once.
  data->simulating = true;
  data->finished.store(false, std::memory_order_relaxed);
  data->step.Arm(&data->taskManager);
  if (completion != nullptr) data->step.setContinuation(data->taskManager, completion);
  // Drops the task's own single reference, which submits it to the dispatcher.
  data->step.removeReference();
}

// Returns false if no step was started or, without blocking, if it is not finished yet; the scene
// then stays in the simulating state and the call can be repeated. Events are delivered from here,
// on the caller's thread.
bool Scene::fetchResults(bool block) {
  SceneData* data = m_Data;
  if (!data->simulating) return false;
  // The acquire load pairs with the release store at the end of the step, so all that the step
  // wrote is visible once this reads true.
  while (!data->finished.load(std::memory_order_acquire)) {
    if (!block) return false;
    // The host runs the step's task before it fetches; this wait is for a fetch made without helping.
    std::this_thread::yield();
  }
  data->simulating = false;
  data->queryBoundsStale = true;
  // Touches are gathered only when there is somebody to tell. Without a callback the lists stay as
  // the last reported step left them, and a callback set later is told the difference from that
  // one.
  if (data->events != nullptr) data->Report();
  JointAccess::ReportBreaks(*data);
  return true;
}

// What the joints reach of the kit.

void* JointAccess::Allocate(size_t size) { return KitAllocate(size); }
void JointAccess::Free(void* memory) { KitFree(memory); }
void JointAccess::Error(int32_t code, const char* message) { ReportError(code, message); }
btRigidBody& JointAccess::Rigid(BodyData& body) { return *body.body; }
btTransform JointAccess::CMass(const BodyData& body) { return ToBt(body.cmass); }
SceneData* JointAccess::SceneOf(const BodyData& body) { return body.scene; }
btDiscreteDynamicsWorld& JointAccess::World(SceneData& scene) { return scene.world; }
float JointAccess::StepTime(const SceneData& scene) { return scene.elapsed; }
SimulationEventCallback* JointAccess::Events(const SceneData& scene) { return scene.events; }
void JointAccess::AddBodyJoint(BodyData& body, JointData* joint) { body.joints.push_back(joint); }
void JointAccess::RemoveBodyJoint(BodyData& body, JointData* joint) { body.joints.remove(joint); }
int JointAccess::BodyJointCount(const BodyData& body) { return body.joints.size(); }
JointData* JointAccess::BodyJoint(const BodyData& body, int index) { return body.joints[index]; }
void JointAccess::AddSceneJoint(SceneData& scene, JointData* joint) { scene.joints.push_back(joint); }
void JointAccess::RemoveSceneJoint(SceneData& scene, JointData* joint) { scene.joints.remove(joint); }
int JointAccess::SceneJointCount(const SceneData& scene) { return scene.joints.size(); }
JointData* JointAccess::SceneJoint(const SceneData& scene, int index) { return scene.joints[index]; }
void JointAccess::AddBroken(SceneData& scene, D6Joint* joint) { scene.brokenJoints.push_back(joint); }
void JointAccess::RemoveBroken(SceneData& scene, D6Joint* joint) { scene.brokenJoints.remove(joint); }
int JointAccess::BrokenCount(const SceneData& scene) { return scene.brokenJoints.size(); }
D6Joint* const* JointAccess::Broken(const SceneData& scene) {
  // An empty array has no first element to take the address of, so null stands for none; callers
  // go by BrokenCount.
  return scene.brokenJoints.size() > 0 ? &scene.brokenJoints[0] : nullptr;
}
void JointAccess::ClearBroken(SceneData& scene) { scene.brokenJoints.resize(0); }
bool JointAccess::Simulating(const SceneData& scene) { return scene.simulating; }

// What the scene queries read.

btCollisionWorld& QueryAccess::World(const Scene& scene) {
  SceneData* data = scene.m_Data;
  if (data->queryBoundsStale) {
    data->queryBoundsStale = false;
    btAlignedObjectArray<btRigidBody*>& bodies = data->world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i)
      if (bodies[i]->isActive()) data->world.updateSingleAabb(bodies[i]);
  }
  return data->world;
}

// A trigger object stands for one shape; a body stands for as many as it has solid shapes, which
// may be none. The indices accepted by ObjectShape run below this count.
uint32_t QueryAccess::ObjectShapeCount(const btCollisionObject& object) {
  if (object.getUserIndex() == kObjectTrigger) return 1;
  return static_cast<uint32_t>(static_cast<const BodyData*>(object.getUserPointer())->solids.size());
}

Shape* QueryAccess::ObjectShape(const btCollisionObject& object, uint32_t index) {
  if (object.getUserIndex() == kObjectTrigger) return static_cast<const ShapeData*>(object.getUserPointer())->owner;
  return static_cast<const BodyData*>(object.getUserPointer())->solids[static_cast<int>(index)]->owner;
}

RigidActor* QueryAccess::ObjectActor(const btCollisionObject& object) {
  if (object.getUserIndex() == kObjectTrigger) return static_cast<const ShapeData*>(object.getUserPointer())->actor;
  return static_cast<const BodyData*>(object.getUserPointer())->owner;
}

btTransform QueryAccess::ShapeWorld(const Shape& shape) {
  return shape.m_Data->Body()->ActorPose() * ToBt(shape.m_Data->localPose);
}

const btCollisionShape& QueryAccess::Collision(const Shape& shape) { return *shape.m_Data->collision; }

// Reports.

uint32_t ContactPair::extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const {
  // Copies no more than the buffer holds, so the result can be smaller than contactCount and the
  // rest is left out.
  const uint32_t count = contactCount < bufferSize ? contactCount : bufferSize;
  for (uint32_t i = 0; i < count; ++i) buffer[i] = points[i];
  return count;
}

// Exactly one argument decides: shape when it is not null, otherwise actor. Removing a shape sets
// the removed bits alone, while removing an actor sets actorRemoved as well, and the contact
// header later reports that.
void SceneData::MarkRemoved(const ShapeData* shape, const BodyData* actor) {
  // The pairs of the last step that the shape (or every shape of the actor) took part in are lost at the
  // next fetch; the current step's pairs are gathered afresh then and cannot hold it any more.
  for (int list = 0; list < 2; ++list) {
    btAlignedObjectArray<TouchPair>& pairs = list == 0 ? contactsBefore : touchesBefore;
    for (int i = 0; i < pairs.size(); ++i) {
      TouchPair& pair = pairs[i];
      const bool a = shape != nullptr ? pair.a == shape : pair.actorA == actor;
      const bool b = shape != nullptr ? pair.b == shape : pair.actorB == actor;
      // Bits are added, not assigned, so a pair can lose both sides between two fetches and report
      // both.
      if (a) pair.removed |= 1;
      if (b) pair.removed |= 2;
      if (shape == nullptr && a) pair.actorRemoved |= 1;
      if (shape == nullptr && b) pair.actorRemoved |= 2;
    }
  }
}

// Rebuilds the lists of touching pairs from Bullet's manifolds after a step, sorted by their
// serial keys. Bullet's manifold order is not a stable one, so the merge with the last step's
// pairs depends on the sort.
void SceneData::GatherTouches() {
  contacts.resize(0);
  touches.resize(0);
  const int manifoldCount = dispatcher.getNumManifolds();
  for (int m = 0; m < manifoldCount; ++m) {
    btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const int count = manifold->getNumContacts();
    // A manifold exists as soon as two bounds overlap; without points there is no contact yet.
    if (count == 0) continue;
    const btCollisionObject* object0 = manifold->getBody0();
    const btCollisionObject* object1 = manifold->getBody1();
    const btManifoldPoint& first = manifold->getContactPoint(0);
    // A body's object carries its actor, whose solid shapes the contact's child index picks.
    ShapeData* shape0 = nullptr;
    ShapeData* shape1 = nullptr;
    BodyData* body0 = nullptr;
    BodyData* body1 = nullptr;
    if (object0->getUserIndex() == kObjectTrigger) {
      shape0 = static_cast<ShapeData*>(object0->getUserPointer());
      body0 = shape0->Body();
    } else {
      body0 = static_cast<BodyData*>(object0->getUserPointer());
      // The first point's child index stands for the whole manifold. A body without solid shapes
      // gives null and the pair is dropped below.
      shape0 = body0->SolidAt(first.m_index0);
    }
    if (object1->getUserIndex() == kObjectTrigger) {
      shape1 = static_cast<ShapeData*>(object1->getUserPointer());
      body1 = shape1->Body();
    } else {
      body1 = static_cast<BodyData*>(object1->getUserPointer());
      shape1 = body1->SolidAt(first.m_index1);
    }
    if (shape0 == nullptr || shape1 == nullptr) continue;
    const bool trigger = ((shape0->flags | shape1->flags) & kShapeTrigger) != 0;
    // Solid shapes touch within their contact offsets; a trigger only when the shapes overlap.
    const float reach = trigger ? 0.0f : shape0->contactOffset + shape1->contactOffset;
    bool touching = false;
    // One point within reach is enough. For default offsets that is a gap of up to 0.04; for a
    // trigger the distance must be zero or negative.
    for (int i = 0; i < count && !touching; ++i) touching = manifold->getContactPoint(i).getDistance() <= reach;
    if (!touching) continue;
    // A pair that asks for no report is not followed: its events would never be told.
    bool accepted = false;
    const uint16_t flags = PairFlags(*this, *shape0, *shape1, accepted);
    if (!accepted || (flags & (kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost)) == 0) continue;
    TouchPair pair;
    pair.manifold = manifold;
    pair.flags = flags;
    if (trigger) {
      // The trigger always becomes side a. Two triggers cannot meet here, since the broad-phase
      // filter refuses such a pair.
      pair.swapped = (shape1->flags & kShapeTrigger) != 0;
    } else {
      // Puts the older actor first. If body 0 has serial 7 and body 1 has serial 3, the pair is
      // swapped and its key starts 3, 7, the same as if Bullet had listed them the other way
      // round.
      pair.swapped = body1->serial < body0->serial;
    }
    pair.a = pair.swapped ? shape1 : shape0;
    pair.b = pair.swapped ? shape0 : shape1;
    pair.actorA = pair.swapped ? body1 : body0;
    pair.actorB = pair.swapped ? body0 : body1;
    pair.shapeA = pair.a->owner;
    pair.shapeB = pair.b->owner;
    pair.ownerA = pair.actorA->owner;
    pair.ownerB = pair.actorB->owner;
    if (trigger) {
      pair.serial[0] = pair.a->serial;
      pair.serial[1] = pair.b->serial;
      touches.push_back(pair);
    } else {
      pair.serial[0] = pair.actorA->serial;
      pair.serial[1] = pair.actorB->serial;
      pair.serial[2] = pair.a->serial;
      pair.serial[3] = pair.b->serial;
      contacts.push_back(pair);
    }
  }
  // Sorting also brings equal keys next to each other, which DropDuplicates needs.
  contacts.quickSort([](const TouchPair& x, const TouchPair& y) { return x < y; });
  touches.quickSort([](const TouchPair& x, const TouchPair& y) { return x < y; });
}

namespace {

// Walks the pairs of the step before and of this one in key order: lost(pair) for a pair gone (or whose
// shape or actor was removed), found(pair) for a new one, persists(pair) for one in both.
template <class Visit>
void MergePairs(const btAlignedObjectArray<TouchPair>& before, const btAlignedObjectArray<TouchPair>& now, Visit visit) {
  int i = 0, j = 0;
  while (i < before.size() || j < now.size()) {
    if (i < before.size() && before[i].removed != 0) {
      // Tested ahead of the keys, so a removed pair is lost even if the same key is touching
      // again, as after taking an actor out and adding it back. It is then visited once as lost
      // and later as found.
      visit(before[i], kPairNotifyTouchLost);
      ++i;
    } else if (j == now.size() || (i < before.size() && before[i] < now[j])) {
      // When the new list is used up, the loop condition guarantees that an old pair is left, so
      // the index is valid.
      visit(before[i], kPairNotifyTouchLost);
      ++i;
    } else if (i == before.size() || now[j] < before[i]) {
      visit(now[j], kPairNotifyTouchFound);
      ++j;
    } else {
      // Passes the new entry and not the old one: its manifold and flags belong to this step.
      visit(now[j], kPairNotifyTouchPersists);
      ++i, ++j;
    }
  }
}

// Several manifolds can lead to the same two shapes. One pair per key is kept, so an event is not
// told twice. The survivors are moved to the front in order; the array must be sorted already.
void DropDuplicates(btAlignedObjectArray<TouchPair>& pairs) {
  int kept = 0;
  for (int i = 0; i < pairs.size(); ++i)
    if (kept == 0 || !pairs[i].SameKey(pairs[kept - 1])) pairs[kept++] = pairs[i];
  pairs.resize(kept);
}

}  // namespace

// Turns two steps' pairs into callbacks. The report arrays are members, so their memory is reused
// from one fetch to the next, and the pointers given to the callback are valid only until the next
// report rebuilds them.
void SceneData::Report() {
  GatherTouches();
  DropDuplicates(contacts);
  DropDuplicates(touches);
  // Trigger pairs report found and lost only.
  reportTriggers.resize(0);
  MergePairs(touchesBefore, touches, [this](const TouchPair& pair, uint16_t event) {
    if (event == kPairNotifyTouchPersists) return;
    // A removed shape's pair is reported as lost even if the filter shader never asked for that
    // event, so a listener can forget the shape. Other pairs follow their own flags.
    const uint16_t flags = pair.removed != 0 ? uint16_t(kPairNotifyTouchLost) : pair.flags;
    if ((flags & event) == 0) return;
    TriggerPair report;
    report.triggerShape = pair.shapeA;
    report.otherShape = pair.shapeB;
    report.triggerActor = pair.ownerA;
    report.otherActor = pair.ownerB;
    report.status = event;
    report.triggerSerial = pair.serial[0];
    report.otherSerial = pair.serial[1];
    report.flags = static_cast<uint8_t>(((pair.removed & 1) ? kTriggerPairRemovedTrigger : 0) |
                                        ((pair.removed & 2) ? kTriggerPairRemovedOther : 0));
    reportTriggers.push_back(report);
  });
  // Contact pairs: the events the pair's flags ask for, with its points while it touches. The points'
  // array is complete before the pairs point into it.
  reportPairs.resize(0);
  reportActors.resize(0);
  points.resize(0);
  MergePairs(contactsBefore, contacts, [this](const TouchPair& pair, uint16_t event) {
    const uint16_t flags = pair.removed != 0 ? uint16_t(kPairNotifyTouchLost) : pair.flags;
    if ((flags & event) == 0) return;
    ContactPair report;
    report.shapes[0] = pair.shapeA;
    report.shapes[1] = pair.shapeB;
    report.events = event;
    report.flags = static_cast<uint16_t>(((pair.removed & 1) ? kContactPairRemovedShape0 : 0) |
                                         ((pair.removed & 2) ? kContactPairRemovedShape1 : 0));
    // The header's flags travel in the high bits until the pairs are grouped.
    report.flags |= static_cast<uint16_t>(pair.actorRemoved << 8);
    const uint32_t first = static_cast<uint32_t>(points.size());
    // Lost pairs come from the earlier list, whose manifold and shape data may be gone. Checking
    // the event first means these pointers are followed only for pairs gathered in this fetch.
    if (event != kPairNotifyTouchLost && (flags & kPairNotifyContactPoints) != 0) {
      const float reach = pair.a->contactOffset + pair.b->contactOffset;
      const btPersistentManifold& manifold = *pair.manifold;
      for (int i = 0; i < manifold.getNumContacts(); ++i) {
        const btManifoldPoint& p = manifold.getContactPoint(i);
        if (p.getDistance() > reach) continue;
        ContactPairPoint point;
        // On the surface of the pair's first shape.
        point.position = FromBt(pair.swapped ? p.getPositionWorldOnB() : p.getPositionWorldOnA());
        point.separation = p.getDistance();
        // Bullet's normal points from its body B to body A. Negating it for a swapped pair makes
        // the reported normal point from the pair's second shape to its first in both cases.
        const btVector3 normal = pair.swapped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
        point.normal = FromBt(normal);
        point.internalFaceIndex0 = static_cast<uint32_t>(pair.swapped ? p.m_index1 : p.m_index0);
        point.internalFaceIndex1 = static_cast<uint32_t>(pair.swapped ? p.m_index0 : p.m_index1);
        // The solver stores a plain magnitude along the normal; multiplied out, this is the push
        // on the first shape.
        point.impulse = FromBt(normal * p.getAppliedImpulse());
        points.push_back(point);
      }
      report.flags |= kContactPairHasImpulses;
    }
    report.contactCount = static_cast<uint32_t>(points.size()) - first;
    // Holds an index dressed as a pointer for now, since a later push_back may move the array. If
    // the first pair added 4 points, the second stores 4 here and becomes &points[4] in the next
    // loop.
    report.points = reinterpret_cast<const ContactPairPoint*>(static_cast<uintptr_t>(first));
    reportPairs.push_back(report);
    reportActors.push_back(pair.ownerA);
    reportActors.push_back(pair.ownerB);
  });
  for (int i = 0; i < reportPairs.size(); ++i) {
    const auto first = reinterpret_cast<uintptr_t>(reportPairs[i].points);
    // Pairs without points get null. Their stored index may equal the array's size, so it must not
    // be turned into an address.
    reportPairs[i].points = reportPairs[i].contactCount > 0 ? &points[static_cast<int>(first)] : nullptr;
  }
  // Contacts go out before triggers, each actor pair as one call.
  for (int begin = 0; begin < reportPairs.size();) {
    ContactPairHeader header;
    header.actors[0] = reportActors[begin * 2];
    header.actors[1] = reportActors[begin * 2 + 1];
    // A run ends where the actors or these bits change, so all pairs under one header agree on
    // which actor was removed. Runs can form because the sort keys begin with the actors' serials.
    header.flags = static_cast<uint16_t>(reportPairs[begin].flags >> 8);
    int end = begin;
    while (end < reportPairs.size() && reportPairs[end].flags >> 8 == header.flags &&
           reportActors[end * 2] == header.actors[0] && reportActors[end * 2 + 1] == header.actors[1]) {
      // Strips the header's bits, so that the callback sees the pair's own flags alone.
      reportPairs[end].flags &= 0xFF;
      ++end;
    }
    events->onContact(header, &reportPairs[begin], static_cast<uint32_t>(end - begin));
    begin = end;
  }
  if (reportTriggers.size() > 0) events->onTrigger(&reportTriggers[0], static_cast<uint32_t>(reportTriggers.size()));
  // Becomes the reference for the next fetch. The fresh pairs carry no removed marks, so a loss
  // told now is not told again.
  contactsBefore.copyFromArray(contacts);
  touchesBefore.copyFromArray(touches);
}

// Bodies.

void BodyData::PlaceActor(const btTransform& actorPose) {
  body->setWorldTransform(actorPose * ToBt(cmass));
  body->setInterpolationWorldTransform(body->getWorldTransform());
  if (scene != nullptr) scene->world.updateSingleAabb(body);
  PlaceTriggers();
}

// Brings the overlap objects in line with the flags, the collision shapes and the scene. It can be
// called after any of them changed; objects that are still right are left alone, so their pairs
// survive.
void BodyData::SyncTriggers() {
  for (int i = 0; i < shapes.size(); ++i) {
    ShapeData* shape = shapes[i]->m_Data;
    const bool wanted = scene != nullptr && (shape->flags & kShapeTrigger) != 0;
    if (!wanted && shape->trigger == nullptr) continue;
    // Comparing the collision shapes catches a geometry change: the object must be replaced, since
    // it still refers to the shape that setGeometry is about to delete.
    if (wanted && shape->trigger != nullptr && shape->trigger->getCollisionShape() == shape->collision) continue;
    if (shape->trigger != nullptr) {
      // Its scene is the one it was added to: the actor's, or the one it just left.
      SceneData* owner = triggerScene != nullptr ? triggerScene : scene;
      owner->world.removeCollisionObject(shape->trigger);
      owner->triggers.remove(shape);
      delete shape->trigger;
      shape->trigger = nullptr;
    }
    if (!wanted) continue;
    shape->trigger = new btCollisionObject();
    shape->trigger->setUserPointer(shape);
    shape->trigger->setUserIndex(kObjectTrigger);
    shape->trigger->setCollisionShape(shape->collision);
    // No contact response keeps the solver from pushing bodies away from a trigger. Its motion
    // comes from the kit, which places it after each step and on each change of pose.
    shape->trigger->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
    shape->trigger->setWorldTransform(ActorPose() * ToBt(shape->localPose));
    scene->world.addCollisionObject(shape->trigger);
    scene->triggers.push_back(shape);
  }
  // Remembered for the next call, when scene may already be null but the objects still have to be
  // taken out of the world they are in.
  triggerScene = scene;
}

void BodyData::PlaceTriggers() {
  for (int i = 0; i < shapes.size(); ++i) {
    ShapeData* shape = shapes[i]->m_Data;
    if (shape->trigger == nullptr) continue;
    shape->trigger->setWorldTransform(ActorPose() * ToBt(shape->localPose));
    if (scene != nullptr) scene->world.updateSingleAabb(shape->trigger);
  }
}

void BodyData::ApplyMassToBody() {
  // A kinematic body is infinitely heavy to the solver; its own mass stays for when it turns dynamic.
  if (IsKinematic() || isStatic)
    body->setMassProps(0.0f, btVector3(0, 0, 0));
  else
    body->setMassProps(mass, ToBt(inertia));
  // setMassProps changes the local inertia only; this carries it into the world axes the solver
  // uses, from the body's present rotation.
  body->updateInertiaTensor();
}

// Rebuilds the body's collision shape from the current shape list. Needed after any change to the
// solid shapes, their local poses or the centre of mass; it also refreshes the solids list, whose
// order must equal the child order for contact indices to match.
void BodyData::RebuildCompound() {
  while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
  // Children are placed relative to the centre of mass: with cmass at x = 1, a shape at local x =
  // 3 becomes a child at x = 2.
  const btTransform toMassFrame = ToBt(cmass).inverse();
  solids.resize(0);
  for (int i = 0; i < shapes.size(); ++i) {
    ShapeData& shape = *shapes[i]->m_Data;
    if ((shape.flags & kShapeSimulation) == 0 || (shape.flags & kShapeTrigger) != 0) continue;
    compound->addChildShape(toMassFrame * ToBt(shape.localPose), shape.collision);
    solids.push_back(&shape);
  }
  // One shape centred on the mass frame collides as itself: a compound's pairs make and drop child
  // algorithms (heap memory) as contacts come and go.
  btCollisionShape* collision = compound;
  if (compound->getNumChildShapes() == 1) {
    // The pose has to match the mass frame exactly. A shape that is offset or turned still needs
    // the compound to carry its pose.
    const btTransform& child = compound->getChildTransform(0);
    if (child.getOrigin() == btVector3(0, 0, 0) && child.getBasis() == btMatrix3x3::getIdentity())
      collision = compound->getChildShape(0);
  }
  if (collision != body->getCollisionShape()) {
    // Bullet keeps pairs and their algorithms per shape: a body changes shape outside the world.
    if (scene != nullptr) scene->world.removeRigidBody(body);
    body->setCollisionShape(collision);
    if (scene != nullptr) {
      // Entering the world again may hand the body the world's gravity, so the actor's flag is
      // applied after it.
      scene->world.addRigidBody(body);
      ApplyGravityFlag();
    }
  } else if (scene != nullptr) {
    // The compound is the same object with other children, so it can stay in the world; only its
    // bounds need to follow.
    scene->world.updateSingleAabb(body);
  }
}

// The Bullet flag stops the world from assigning its gravity to this body, while setGravity
// changes the value the body holds already; both are needed. Without a scene there is no value to
// take, and addActor calls this again on entry.
void BodyData::ApplyGravityFlag() {
  if (actorFlags & kActorDisableGravity) {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  } else {
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (scene != nullptr) body->setGravity(scene->world.getGravity());
  }
}

// Destroys the actor in dependency order: out of the scene, away from its joints, then the shapes,
// then the Bullet body, then the compound it refers to. Releasing the last shape leaves the body
// on the empty compound, so no pointer to a deleted shape remains.
void RigidActor::release() {
  BodyData* data = m_Data;
  if (data->scene != nullptr) data->scene->owner->removeActor(*this, false);
  JointAccess::ActorReleased(*data);
  while (data->shapes.size() > 0) data->shapes[data->shapes.size() - 1]->release();
  delete data->body;
  delete data->compound;
  // Read before the data is destroyed, as it selects the concrete type for KitDelete below.
  const bool isStatic = data->isStatic;
  KitDelete(data);
  if (isStatic)
    KitDelete(static_cast<RigidStatic*>(this));
  else
    KitDelete(static_cast<RigidDynamic*>(this));
}

Scene* RigidActor::getScene() const { return m_Data->scene == nullptr ? nullptr : m_Data->scene->owner; }
bool RigidActor::isDynamic() const { return !m_Data->isStatic; }

Pose RigidActor::getGlobalPose() const { return FromBt(m_Data->ActorPose()); }

void RigidActor::prefetchRecord() const { __builtin_prefetch(m_Data); }

namespace {
// Where Bullet keeps a body's activation state, which it only hands out by value.
struct BodyFields : btCollisionObject {
  // The field is protected, but a derived class may form a pointer to it. The pointer's type
  // belongs to btCollisionObject, so it can be applied to a body although no BodyFields object is
  // ever created.
  static constexpr int btCollisionObject::*kActivation = &BodyFields::m_activationState1;
};
}  // namespace

void RigidActor::prefetchBody() const {
  if (m_Data == nullptr || m_Data->body == nullptr) return;
  // The world transform (it may straddle two lines) and the activation state, some way after it.
  const btRigidBody& body = *m_Data->body;
  const char* pose = reinterpret_cast<const char*>(&body.getWorldTransform());
  __builtin_prefetch(pose);
  // Touches the last byte of the transform. If its 64 bytes start 16 bytes into a 64-byte line,
  // they run on into the next one, which the first prefetch would not bring in.
  __builtin_prefetch(pose + sizeof(btTransform) - 1);
  __builtin_prefetch(&(body.*BodyFields::kActivation));
}

void RigidActor::setGlobalPose(const Pose& pose, bool autowake) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "setGlobalPose: the pose is not valid");
    return;
  }
  m_Data->PlaceActor(ToBt(pose));
  // Waking is limited to bodies the solver moves; static and kinematic ones keep their activation
  // state.
  if (autowake && m_Data->IsSimulated()) m_Data->body->activate(true);
}

void RigidDynamic::setKinematicTarget(const Pose& target) {
  BodyData* data = m_Data;
  if (!data->IsKinematic() || data->scene == nullptr) {
    ReportError(kInvalidOperation, "setKinematicTarget: the body is not kinematic or not in a scene");
    return;
  }
  if (!IsFinite(target)) {
    ReportError(kInvalidParameter, "setKinematicTarget: the pose is not valid");
    return;
  }
  data->target = target;
  // A second target before the next simulate just replaces the first, and the body stays listed
  // once.
  if (!data->hasTarget) data->scene->targets.push_back(data);
  data->hasTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const {
  if (!m_Data->hasTarget) return false;
  target = m_Data->target;
  return true;
}

void RigidDynamic::setMass(float mass) {
  // Zero is accepted, and Bullet then treats the body as infinitely heavy. NaN fails the
  // comparison and is refused.
  if (!(mass >= 0.0f) || !std::isfinite(mass)) {
    ReportError(kInvalidParameter, "setMass: the mass must be non-negative");
    return;
  }
  m_Data->mass = mass;
  // The stored mass changes even on a kinematic body, whose Bullet mass stays zero until the flag
  // is cleared.
  m_Data->ApplyMassToBody();
}

float RigidDynamic::getMass() const { return m_Data->mass; }

void RigidDynamic::setCMassLocalPose(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "setCMassLocalPose: the pose is not valid");
    return;
  }
  BodyData* data = m_Data;
  // Has to be read before cmass changes, because ActorPose divides it out. With the actor at x =
  // 10 and the centre moved from 0 to 1, the body goes from 10 to 11 and the actor remains at 10.
  const btTransform actorPose = data->ActorPose();
  data->cmass = pose;
  data->cmass.q = FromBt(ToBt(pose.q).normalized());
  // Children are stored relative to the mass frame, so moving that frame means placing all of them
  // anew.
  data->RebuildCompound();
  data->PlaceActor(actorPose);
}

Pose RigidDynamic::getCMassLocalPose() const { return m_Data->cmass; }

void RigidDynamic::setMassSpaceInertiaTensor(const Vec3& tensor) {
  if (!IsFinite(tensor) || tensor.x < 0.0f || tensor.y < 0.0f || tensor.z < 0.0f) {
    ReportError(kInvalidParameter, "setMassSpaceInertiaTensor: the components must be non-negative");
    return;
  }
  m_Data->inertia = tensor;
  m_Data->ApplyMassToBody();
}

Vec3 RigidDynamic::getMassSpaceInertiaTensor() const { return m_Data->inertia; }

// Negative values are clamped to zero, as they would speed the body up in PreTick. The value takes
// effect in the next step.
void RigidDynamic::setLinearDamping(float damping) { m_Data->linearDamping = damping < 0.0f ? 0.0f : damping; }
float RigidDynamic::getLinearDamping() const { return m_Data->linearDamping; }
void RigidDynamic::setAngularDamping(float damping) { m_Data->angularDamping = damping < 0.0f ? 0.0f : damping; }
float RigidDynamic::getAngularDamping() const { return m_Data->angularDamping; }
void RigidDynamic::setMaxAngularVelocity(float value) { m_Data->maxAngularVelocity = value < 0.0f ? 0.0f : value; }
float RigidDynamic::getMaxAngularVelocity() const { return m_Data->maxAngularVelocity; }

void RigidDynamic::setLinearVelocity(const Vec3& velocity, bool autowake) {
  if (!IsFinite(velocity)) {
    ReportError(kInvalidParameter, "setLinearVelocity: the velocity is not valid");
    return;
  }
  m_Data->body->setLinearVelocity(ToBt(velocity));
  if (autowake && !m_Data->IsKinematic()) m_Data->body->activate(true);
}

Vec3 RigidDynamic::getLinearVelocity() const { return FromBt(m_Data->body->getLinearVelocity()); }

void RigidDynamic::setAngularVelocity(const Vec3& velocity, bool autowake) {
  if (!IsFinite(velocity)) {
    ReportError(kInvalidParameter, "setAngularVelocity: the velocity is not valid");
    return;
  }
  m_Data->body->setAngularVelocity(ToBt(velocity));
  if (autowake && !m_Data->IsKinematic()) m_Data->body->activate(true);
}

Vec3 RigidDynamic::getAngularVelocity() const { return FromBt(m_Data->body->getAngularVelocity()); }

void RigidDynamic::addForce(const Vec3& force, ForceMode mode, bool autowake) {
  BodyData* data = m_Data;
  if (data->IsKinematic() || data->scene == nullptr) {
    ReportError(kInvalidOperation, "addForce: the body is kinematic or not in a scene");
    return;
  }
  const btVector3 f = ToBt(force);
  btRigidBody* body = data->body;
  // For a body of mass 2 and a value of 3: kForce accelerates it by 1.5 and kAcceleration by 3
  // during the next step, kImpulse changes its speed by 1.5 at once and kVelocityChange by 3.
  // Forces add up over several calls until a step has used them.
  switch (mode) {
    case ForceMode::kForce: body->applyCentralForce(f); break;
    case ForceMode::kAcceleration: body->applyCentralForce(f * data->mass); break;
    case ForceMode::kImpulse: body->applyCentralImpulse(f); break;
    case ForceMode::kVelocityChange: body->setLinearVelocity(body->getLinearVelocity() + f); break;
  }
  if (autowake) body->activate(true);
}

void RigidDynamic::addTorque(const Vec3& torque, ForceMode mode, bool autowake) {
  BodyData* data = m_Data;
  if (data->IsKinematic() || data->scene == nullptr) {
    ReportError(kInvalidOperation, "addTorque: the body is kinematic or not in a scene");
    return;
  }
  const btVector3 t = ToBt(torque);
  btRigidBody* body = data->body;
  // The world inertia of the mass frame turns an angular acceleration into a torque.
  const btMatrix3x3& r = body->getWorldTransform().getBasis();
  // Computes R·diag(I)·Rᵀ: scaled multiplies the columns of the rotation by the three moments. It
  // is rebuilt per call because it depends on how the body is turned now.
  const btMatrix3x3 inertiaWorld = r.scaled(ToBt(data->inertia)) * r.transpose();
  switch (mode) {
    case ForceMode::kForce: body->applyTorque(t); break;
    case ForceMode::kAcceleration: body->applyTorque(inertiaWorld * t); break;
    case ForceMode::kImpulse: body->applyTorqueImpulse(t); break;
    case ForceMode::kVelocityChange: body->setAngularVelocity(body->getAngularVelocity() + t); break;
  }
  if (autowake) body->activate(true);
}

void RigidDynamic::setActorFlag(ActorFlag flag, bool value) {
  m_Data->actorFlags = value ? (m_Data->actorFlags | flag) : (m_Data->actorFlags & ~flag);
  if (flag == kActorDisableGravity) m_Data->ApplyGravityFlag();
}

uint8_t RigidDynamic::getActorFlags() const { return m_Data->actorFlags; }

void RigidDynamic::setRigidBodyFlag(RigidBodyFlag flag, bool value) {
  BodyData* data = m_Data;
  const bool wasKinematic = data->IsKinematic();
  data->rigidBodyFlags = value ? (data->rigidBodyFlags | flag) : (data->rigidBodyFlags & ~flag);
  // Setting the flag to the value it has already, or changing another flag, ends here; without
  // this the body would lose its velocity and its pairs for nothing.
  if (data->IsKinematic() == wasKinematic) return;
  btRigidBody* body = data->body;
  if (data->IsKinematic()) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    // Keeps a kinematic body awake, so Bullet goes on tracking its motion. The forced call is
    // needed again on the way back, since the ordinary setter does not replace this state.
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body->forceActivationState(ACTIVE_TAG);
    if (data->hasTarget) {
      // A dynamic body must not be moved to a leftover target by the next simulate. hasTarget
      // implies a scene, so the pointer is valid here.
      data->scene->targets.remove(data);
      data->hasTarget = false;
    }
  }
  // Comes before the body enters the world again, as Bullet sorts it by the mass and flags it
  // carries at that moment.
  data->ApplyMassToBody();
  // Bullet sorts bodies into dynamic and kinematic ones when they enter the world.
  if (data->scene != nullptr) {
    data->scene->world.removeRigidBody(body);
    data->scene->world.addRigidBody(body);
    data->ApplyGravityFlag();
  }
}

uint8_t RigidDynamic::getRigidBodyFlags() const { return m_Data->rigidBodyFlags; }

void RigidDynamic::setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) {
  // Bullet's solver runs one iteration count for the whole world; the counts are kept for the caller.
  m_Data->positionIterations = positionIterations < 1 ? 1 : (positionIterations > 255 ? 255 : positionIterations);
  m_Data->velocityIterations = velocityIterations < 1 ? 1 : (velocityIterations > 255 ? 255 : velocityIterations);
}

void RigidDynamic::getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const {
  positionIterations = m_Data->positionIterations;
  velocityIterations = m_Data->velocityIterations;
}

void RigidDynamic::setSleepThreshold(float threshold) {
  m_Data->sleepThreshold = threshold < 0.0f ? 0.0f : threshold;
  // The threshold is kinetic energy per unit mass; Bullet compares speeds.
  const float speed = std::sqrt(2.0f * m_Data->sleepThreshold);
  m_Data->body->setSleepingThresholds(speed, speed);
}

float RigidDynamic::getSleepThreshold() const { return m_Data->sleepThreshold; }
bool RigidDynamic::isSleeping() const { return m_Data->body->getActivationState() == ISLAND_SLEEPING; }

void RigidDynamic::wakeUp() {
  if (m_Data->scene == nullptr || m_Data->IsKinematic()) {
    ReportError(kInvalidOperation, "wakeUp: the body is kinematic or not in a scene");
    return;
  }
  m_Data->body->activate(true);
}

void RigidDynamic::putToSleep() {
  if (m_Data->IsKinematic()) return;
  m_Data->body->setLinearVelocity(btVector3(0, 0, 0));
  m_Data->body->setAngularVelocity(btVector3(0, 0, 0));
  // The velocities are cleared first, so that a later wake-up starts from rest and does not resume
  // the old motion.
  m_Data->body->setActivationState(ISLAND_SLEEPING);
}

namespace {

// Checks the sizes before a Bullet shape is made from them. A sphere uses x as its radius, a box
// uses all three as half extents, and a capsule uses x as radius and y as half the length between
// its end centres. The negated test refuses NaN too.
bool IsValid(const Geometry& geometry) {
  if (meshshapes::IsMeshGeometry(geometry)) return meshshapes::IsValid(geometry);
  if (!IsFinite(geometry.size) || !(geometry.size.x > 0.0f)) return false;
  switch (geometry.type) {
    case GeometryType::kSphere: return true;
    case GeometryType::kBox: return geometry.size.y > 0.0f && geometry.size.z > 0.0f;
    case GeometryType::kCapsule: return geometry.size.y > 0.0f;
    default: break;
  }
  return false;
}

// Makes a new Bullet shape that the caller owns. The geometry must have passed IsValid, since
// sizes are not checked again here.
btCollisionShape* MakeCollision(const Geometry& geometry) {
  btCollisionShape* collision = nullptr;
  switch (geometry.type) {
    case GeometryType::kSphere:
      collision = new btSphereShape(geometry.size.x);
      // A sphere's margin is its radius: nothing beyond the geometry, the contact offset is the shape's own.
      collision->setMargin(geometry.size.x);
      break;
    case GeometryType::kBox:
      collision = new btBoxShape(ToBt(geometry.size));
      // Bullet gives boxes a collision margin by default. Setting it to zero keeps the outer size
      // and makes the inner core as large as the box.
      collision->setMargin(0.0f);
      break;
    case GeometryType::kCapsule:
      // A capsule's margin is its radius already.
      collision = new btCapsuleShapeX(geometry.size.x, 2.0f * geometry.size.y);
      break;
    default: collision = meshshapes::MakeCollision(geometry); break;
  }
  return collision;
}

}  // namespace

Shape* RigidActor::createShape(const Geometry& geometry, const Material& material, const Pose& localPose,
                               uint8_t flags) {
  if (!IsValid(geometry) || !IsFinite(localPose)) {
    ReportError(kInvalidParameter, "createShape: the geometry or the pose is not valid");
    return nullptr;
  }
  // Nothing has been allocated before the checks passed, so a refused call leaves the actor
  // unchanged.
  auto* shape = KitNew<Shape>();
  auto* data = KitNew<ShapeData>();
  shape->m_Data = data;
  data->owner = shape;
  data->geometry = geometry;
  data->localPose = localPose;
  data->flags = flags;
  data->material = MaterialReferences::Acquire(material);
  data->actor = this;
  data->serial = gPhysics != nullptr ? gPhysics->nextSerial() : 0;
  data->collision = MakeCollision(geometry);
  meshshapes::Acquire(geometry);
  // The shape must be in the list before the two calls below, which walk it. One adds the shape to
  // the compound if it is solid, the other gives it an overlap object if it is a trigger and the
  // actor is in a scene.
  m_Data->shapes.push_back(shape);
  m_Data->RebuildCompound();
  m_Data->SyncTriggers();
  return shape;
}

void RigidActor::detachShape(Shape& shape, bool wakeOnLostTouch) {
  if (shape.m_Data->actor != this) {
    ReportError(kInvalidParameter, "detachShape: the shape is not this actor's");
    return;
  }
  // Kept because shape.release destroys the shape and its data. After this call the caller's
  // reference to the shape is dead.
  BodyData* data = m_Data;
  shape.release();
  if (wakeOnLostTouch && data->scene != nullptr && data->IsSimulated()) data->body->activate(true);
}

uint32_t RigidActor::getNbShapes() const { return static_cast<uint32_t>(m_Data->shapes.size()); }

uint32_t RigidActor::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const {
  uint32_t written = 0;
  for (uint32_t i = startIndex; i < getNbShapes() && written < bufferSize; ++i) buffer[written++] = m_Data->shapes[i];
  return written;
}

// Shapes.

uint8_t Shape::getFlags() const { return m_Data->flags; }

void Shape::setFlags(uint8_t flags) {
  m_Data->flags = flags;
  m_Data->Body()->RebuildCompound();
  // A shape turned from solid to trigger leaves the compound in the first call and gets its
  // overlap object in the second; the other direction works the same way.
  m_Data->Body()->SyncTriggers();
}

FilterData Shape::getSimulationFilterData() const { return m_Data->filter; }
void Shape::setSimulationFilterData(const FilterData& data) { m_Data->filter = data; }
FilterData Shape::getQueryFilterData() const { return m_Data->queryFilter; }
void Shape::setQueryFilterData(const FilterData& data) { m_Data->queryFilter = data; }
Pose Shape::getLocalPose() const { return m_Data->localPose; }

void Shape::setLocalPose(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "setLocalPose: the pose is not valid");
    return;
  }
  m_Data->localPose = pose;
  // The pose was checked for finite numbers only; a quaternion that is not of unit length would
  // distort the transforms built from it.
  m_Data->localPose.q = FromBt(ToBt(pose.q).normalized());
  BodyData* body = m_Data->Body();
  // A trigger is not part of the compound, so moving it needs no rebuild, just the new placement
  // below.
  if (m_Data->IsSolid()) body->RebuildCompound();
  body->PlaceTriggers();
}

const Geometry& Shape::getGeometry() const { return m_Data->geometry; }
GeometryType Shape::getGeometryType() const { return m_Data->geometry.type; }

bool Shape::setGeometry(const Geometry& geometry) {
  // The type cannot change, only the dimensions or the mesh; another type needs a new shape.
  if (geometry.type != m_Data->geometry.type || !IsValid(geometry)) {
    ReportError(kInvalidParameter, "setGeometry: the geometry is not valid for this shape");
    return false;
  }
  btCollisionShape* old = m_Data->collision;
  const Geometry previous = m_Data->geometry;
  m_Data->geometry = geometry;
  // Made while the old shape still exists, so the two addresses differ. RebuildCompound and
  // SyncTriggers compare pointers to notice that the shape was replaced.
  m_Data->collision = MakeCollision(geometry);
  meshshapes::Acquire(geometry);
  BodyData* body = m_Data->Body();
  body->RebuildCompound();
  body->SyncTriggers();
  // By now the compound, the body and the trigger object refer to the new shape, so nothing still
  // points at the old one.
  delete old;
  meshshapes::Drop(previous);
  return true;
}

void Shape::setContactOffset(float offset) {
  if (!(offset >= 0.0f) || !std::isfinite(offset)) {
    ReportError(kInvalidParameter, "setContactOffset: the offset must be non-negative");
    return;
  }
  m_Data->contactOffset = offset;
}

float Shape::getContactOffset() const { return m_Data->contactOffset; }

void Shape::setRestOffset(float offset) {
  // A negative rest offset is allowed; the contact offset is the upper limit. With the default of
  // 0.02, a value of 0.03 is refused.
  if (!std::isfinite(offset) || offset > m_Data->contactOffset) {
    ReportError(kInvalidParameter, "setRestOffset: the offset must not exceed the contact offset");
    return;
  }
  m_Data->restOffset = offset;
}

float Shape::getRestOffset() const { return m_Data->restOffset; }
void Shape::setMaterial(const Material& material) {
  const Material* previous = m_Data->material;
  // The new reference is taken before the old one is dropped. If both are the same material with a
  // count of 1, it goes to 2 and back to 1; the other way round it would be destroyed in between.
  m_Data->material = MaterialReferences::Acquire(material);
  MaterialReferences::Drop(previous);
}
const Material* Shape::getMaterial() const { return m_Data->material; }
RigidActor* Shape::getActor() const { return m_Data->actor; }
uint32_t Shape::getSerial() const { return m_Data->serial; }

// Takes the shape out of the reports, the triggers, the list and the compound before deleting what
// they pointed to. The caller's pointer is dead afterwards.
void Shape::release() {
  BodyData* body = m_Data->Body();
  if (body->scene != nullptr) body->scene->MarkRemoved(m_Data, nullptr);
  // Without its trigger flag the shape's overlap object goes with the sync below.
  m_Data->flags &= static_cast<uint8_t>(~kShapeTrigger);
  // Has to run while the shape is still in the actor's list, because SyncTriggers finds overlap
  // objects by walking it.
  body->SyncTriggers();
  // The last shape moves into the gap, so removing A from A, B, C leaves C, B. The first solid
  // shape can change with it, and with it the filter words the broad phase uses for the body.
  body->shapes.remove(this);
  body->RebuildCompound();
  delete m_Data->collision;
  meshshapes::Drop(m_Data->geometry);
  MaterialReferences::Drop(m_Data->material);
  KitDelete(m_Data);
  KitDelete(this);
}

// Measures through a temporary Bullet shape, so the bounds agree with those of a real shape of
// this geometry. On false, min and max are left as they were.
bool GetWorldBounds(const Geometry& geometry, const Pose& pose, float inflation, Vec3& min, Vec3& max) {
  (void)inflation;  // the shapes carry no margin beyond their geometry
  if (!IsValid(geometry) || !IsFinite(pose)) return false;
  btCollisionShape* collision = MakeCollision(geometry);
  btVector3 lo, hi;
  collision->getAabb(ToBt(pose), lo, hi);
  delete collision;
  min = FromBt(lo);
  max = FromBt(hi);
  return true;
}

// Gives a query a shape of its own, not tied to an actor, or null for an invalid geometry.
btCollisionShape* QueryAccess::NewCollision(const Geometry& geometry) {
  return IsValid(geometry) ? MakeCollision(geometry) : nullptr;
}

// Mass from shapes.

bool SetMassAndUpdateInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose) {
  struct Part {
    float volume;
    btVector3 centre;
    btMatrix3x3 rotation;
    btVector3 unitInertia;  // per unit mass, about the part's centre in its own axes
  };
  Shape* shapes[32];
  const uint32_t count = body.getShapes(shapes, 32);
  Part parts[32];
  uint32_t solid = 0;
  float totalVolume = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t flags = shapes[i]->getFlags();
    if ((flags & kShapeSimulation) == 0 || (flags & kShapeTrigger) != 0) continue;
    const Geometry& g = shapes[i]->getGeometry();
    // Triangle meshes and height fields are surfaces: they carry no mass.
    if (g.type == GeometryType::kTriangleMesh || g.type == GeometryType::kHeightField) continue;
    const Pose local = shapes[i]->getLocalPose();
    Part& part = parts[solid];
    part.centre = ToBt(local.p);
    part.rotation = btMatrix3x3(ToBt(local.q));
    if (g.type == GeometryType::kConvexMesh) {
      // The hull's tensor about its centre, taken to its principal axes.
      btVector3 hullCentre;
      btMatrix3x3 unit;
      // On failure solid is not advanced, so the next shape reuses this slot.
      if (!meshshapes::ConvexMassProperties(g, part.volume, hullCentre, unit)) continue;
      btMatrix3x3 axes;
      axes.setIdentity();
      // Afterwards unit is diagonal and axes holds the rotation from the principal axes to the
      // hull's, which is why it is multiplied on the right below.
      unit.diagonalize(axes, 1e-9f, 32);
      part.centre = ToBt(local.p) + part.rotation * hullCentre;
      part.rotation = part.rotation * axes;
      part.unitInertia = btVector3(unit[0][0], unit[1][1], unit[2][2]);
    } else if (g.type == GeometryType::kSphere) {
      const float r = g.size.x;
      part.volume = 4.0f / 3.0f * SIMD_PI * r * r * r;
      // A solid ball has 2/5·r² per unit mass about any axis: a radius of 0.5 gives 0.1.
      const float k = 0.4f * r * r;
      part.unitInertia = btVector3(k, k, k);
    } else if (g.type == GeometryType::kCapsule) {
      // A cylinder of length l along X and two half balls at its ends.
      const float r = g.size.x, l = 2.0f * g.size.y;
      const float cylinder = SIMD_PI * r * r * l, balls = 4.0f / 3.0f * SIMD_PI * r * r * r;
      part.volume = cylinder + balls;
      const float axial = cylinder * r * r / 2.0f + balls * 0.4f * r * r;
      // The last terms move the half balls from the middle out to the cylinder's ends. For r = 1
      // and l = 2 the moments per unit mass come to 0.46 along the axis and 1.21 across it.
      const float across = cylinder * (l * l / 12.0f + r * r / 4.0f) + balls * (0.4f * r * r + l * l / 4.0f + 3.0f * l * r / 8.0f);
      part.unitInertia = btVector3(axial, across, across) / part.volume;
    } else {
      const Vec3 h = g.size;
      part.volume = 8.0f * h.x * h.y * h.z;
      // Thirds and not twelfths, because the sizes are half extents. Half extents 1, 2, 3 give a
      // volume of 48 and moments of about 4.33, 3.33 and 1.67 per unit mass.
      part.unitInertia = btVector3((h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f,
                                   (h.x * h.x + h.y * h.y) / 3.0f);
    }
    ++solid;
    totalVolume += part.volume;
  }
  if (solid == 0 || !(totalVolume > 0.0f)) return false;
  btVector3 centre(0, 0, 0);
  if (massLocalPose != nullptr) {
    // A given point replaces the computed centre, and the tensor below is then taken about it. The
    // principal axes are still worked out from the shapes.
    centre = ToBt(*massLocalPose);
  } else {
    // Volume-weighted mean: volumes of 1 and 3 at x = 0 and x = 4 put the centre at x = 3.
    for (uint32_t i = 0; i < solid; ++i) centre += parts[i].centre * (parts[i].volume / totalVolume);
  }
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (uint32_t i = 0; i < solid; ++i) {
    const Part& part = parts[i];
    const float m = mass * part.volume / totalVolume;
    // Turns the part's principal moments into the actor's axes; only tensors in the same axes can
    // be added up.
    const btMatrix3x3 own = part.rotation.scaled(part.unitInertia * m) * part.rotation.transpose();
    const btVector3 d = part.centre - centre;
    const float d2 = d.length2();
    // The parallel axis theorem, d²·1 − d·dᵀ, scaled by the part's mass below. For masses of 2 and
    // 6 at distances of 3 and 1 along x, it adds 2·9 + 6·1 = 24 about y and z and nothing about x.
    btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                      -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
    for (int r = 0; r < 3; ++r) tensor[r] += own[r] + shift[r] * m;
  }
  btMatrix3x3 axes;
  axes.setIdentity();
  // Leaves the principal moments on the diagonal and their axes in the rotation. Bullet stores an
  // inertia as three numbers, so the rotation has to go into the mass frame.
  tensor.diagonalize(axes, 1e-9f, 32);
  btQuaternion rotation;
  axes.getRotation(rotation);
  body.setMass(mass);
  body.setCMassLocalPose({FromBt(rotation.normalized()), FromBt(centre)});
  // Set last: ApplyMassToBody refreshes the world inertia from the body's rotation, which the
  // previous call has just aligned with these axes.
  body.setMassSpaceInertiaTensor({tensor[0][0], tensor[1][1], tensor[2][2]});
  return true;
}

}  // namespace kit3d

// What the controllers ask of the kit.

namespace kit3d::internal {

// Null until CreatePhysics has succeeded and again after the physics object is released.
Physics* ThePhysics() { return gPhysics; }

}  // namespace kit3d::internal
