#include "Platform/Physics3D/Kit.h"

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <new>
#include <thread>
#include <utility>

namespace kit3d {
namespace {

std::atomic<Foundation*> gFoundation{nullptr};
Physics* gPhysics = nullptr;

// Every byte of the kit and of Bullet comes from the host's allocator while the foundation exists.
void* KitAllocate(size_t size) {
  Foundation* foundation = gFoundation.load(std::memory_order_acquire);
  assert(foundation != nullptr && "the kit allocates only while its foundation exists");
  return foundation->getAllocator().allocate(size, "kit3d", __FILE__, __LINE__);
}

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

template <class T, class... Args>
T* KitNew(Args&&... args) {
  void* memory = KitAllocate(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void KitDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  KitFree(object);
}

void ReportError(int32_t code, const char* message) {
  if (Foundation* foundation = gFoundation.load(std::memory_order_acquire))
    foundation->error(code, __FILE__, __LINE__, message);
}

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform ToBt(const Pose& pose) { return btTransform(ToBt(pose.q), ToBt(pose.p)); }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
Pose FromBt(const btTransform& t) { return {FromBt(t.getRotation()), FromBt(t.getOrigin())}; }

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Pose& pose) {
  return IsFinite(pose.p) && std::isfinite(pose.q.x) && std::isfinite(pose.q.y) && std::isfinite(pose.q.z) &&
         std::isfinite(pose.q.w);
}

}  // namespace

struct ShapeData {
  Geometry geometry;
  Pose localPose;
  uint8_t flags = 0;
  FilterData filter;
  const Material* material = nullptr;
  RigidDynamic* actor = nullptr;
  btCollisionShape* collision = nullptr;
};

struct SceneData;

struct BodyData {
  RigidDynamic* owner = nullptr;
  SceneData* scene = nullptr;
  btCompoundShape* compound = nullptr;
  btRigidBody* body = nullptr;
  btAlignedObjectArray<Shape*> shapes;
  Pose cmass;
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
  bool hasTarget = false;
  Pose target;

  bool IsKinematic() const { return (rigidBodyFlags & kRigidBodyKinematic) != 0; }
  // The world's frame of the body is its centre of mass: actor pose = world * cmass⁻¹.
  btTransform ActorPose() const { return body->getWorldTransform() * ToBt(cmass).inverse(); }
  void PlaceActor(const btTransform& actorPose);
  void ApplyMassToBody();
  void RebuildCompound();
  void ApplyGravityFlag();
};

// One step of one world, as one task of the host.
class StepTask final : public LightCpuTask {
 public:
  explicit StepTask(SceneData* scene) : m_Scene(scene) {}
  void run() override;
  const char* getName() const override { return "Scene Step"; }
  void release() override;
  void Arm(TaskManager* tm) { reset(tm, nullptr, 1); }

 private:
  SceneData* m_Scene;
};

// The scene's filter shader between two bodies, from the filter words of their first solid shapes.
struct ShaderFilter final : btOverlapFilterCallback {
  SceneData* scene = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct SceneData {
  explicit SceneData(const SceneDesc& d)
      : desc(d),
        taskManager(d.cpuDispatcher),
        dispatcher(&configuration),
        solver(),
        world(&dispatcher, &broadphase, &solver, &configuration),
        step(this) {}

  SceneDesc desc;
  TaskManager taskManager;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  ShaderFilter filter;
  StepTask step;
  SimulationEventCallback* events = nullptr;
  Scene* owner = nullptr;
  btAlignedObjectArray<BodyData*> targets;
  uint32_t dynamicActors = 0;
  float elapsed = 0.0f;
  bool simulating = false;
  std::atomic<bool> finished{false};
};

// Kit damping is v / (1 + c·dt) per step; Bullet's own (v·(1 − c)^dt) stays at 0. The cap on angular
// speed is the kit's too.
static void PreTick(btDynamicsWorld* world, btScalar dt) {
  btAlignedObjectArray<btRigidBody*>& bodies = static_cast<btDiscreteDynamicsWorld*>(world)->getNonStaticRigidBodies();
  for (int i = 0; i < bodies.size(); ++i) {
    btRigidBody* body = bodies[i];
    const auto* data = static_cast<const BodyData*>(body->getUserPointer());
    if (data->IsKinematic() || !body->isActive()) continue;
    if (data->linearDamping > 0.0f) body->setLinearVelocity(body->getLinearVelocity() / (1.0f + data->linearDamping * dt));
    btVector3 w = body->getAngularVelocity();
    if (data->angularDamping > 0.0f) w /= (1.0f + data->angularDamping * dt);
    const btScalar speed2 = w.length2();
    if (speed2 > data->maxAngularVelocity * data->maxAngularVelocity) w *= data->maxAngularVelocity / std::sqrt(speed2);
    body->setAngularVelocity(w);
  }
}

void StepTask::run() { m_Scene->world.stepSimulation(m_Scene->elapsed, 0); }

void StepTask::release() {
  LightCpuTask* continuation = mCont;
  mCont = nullptr;
  // Finished before the continuation may run, so whoever waits on it may fetch at once; once finished is
  // set the stepping thread may arm this task for the next step, so nothing of it is touched after.
  m_Scene->finished.store(true, std::memory_order_release);
  if (continuation != nullptr) continuation->removeReference();
}

bool ShaderFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  auto* object0 = static_cast<btCollisionObject*>(proxy0->m_clientObject);
  auto* object1 = static_cast<btCollisionObject*>(proxy1->m_clientObject);
  const auto* a = static_cast<const BodyData*>(object0->getUserPointer());
  const auto* b = static_cast<const BodyData*>(object1->getUserPointer());
  if (a == nullptr || b == nullptr || a->shapes.size() == 0 || b->shapes.size() == 0) return false;
  if (a->IsKinematic() && b->IsKinematic()) return false;
  if (scene->desc.filterShader == nullptr) return true;
  const ShapeData& sa = *a->shapes[0]->m_Data;
  const ShapeData& sb = *b->shapes[0]->m_Data;
  const FilterObjectAttributes attributesA = (sa.flags & kShapeTrigger) ? kFilterObjectTrigger : 0;
  const FilterObjectAttributes attributesB = (sb.flags & kShapeTrigger) ? kFilterObjectTrigger : 0;
  uint16_t pairFlags = 0;
  const uint16_t result = scene->desc.filterShader(attributesA, sa.filter, attributesB, sb.filter, pairFlags, nullptr, 0);
  return (result & (kFilterKill | kFilterSuppress)) == 0 && (pairFlags & kPairSolveContact) != 0;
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
  LightCpuTask* continuation = mCont;
  mCont = nullptr;
  if (continuation != nullptr) continuation->removeReference();
}

// Foundation.

void Foundation::error(int32_t code, const char* file, int line, const char* message) {
  if ((static_cast<uint32_t>(code) & getErrorLevel()) == 0) return;
  m_Errors->reportError(code, message, file, line);
}

void Foundation::release() {
  assert(gPhysics == nullptr && "the physics object is released before its foundation");
  btAlignedAllocSetCustomAligned(nullptr, nullptr);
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
  gFoundation.store(foundation, std::memory_order_release);
  btAlignedAllocSetCustomAligned(&BulletAllocate, &KitFree);
  return foundation;
}

Foundation* GetFoundation() { return gFoundation.load(std::memory_order_acquire); }

// Physics.

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale) {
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
  for (uint32_t i = 0; i < m_MaterialCount; ++i) KitDelete(m_Materials[i]);
  m_MaterialCount = 0;
  gPhysics = nullptr;
  KitDelete(this);
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution) {
  if (m_MaterialCount == kMaxMaterials) {
    ReportError(kOutOfMemory, "Too many materials");
    return nullptr;
  }
  Material* material = KitNew<Material>(staticFriction, dynamicFriction, restitution);
  if (material != nullptr) m_Materials[m_MaterialCount++] = material;
  return material;
}

void Physics::releaseMaterial(Material* material) {
  for (uint32_t i = 0; i < m_MaterialCount; ++i) {
    if (m_Materials[i] != material) continue;
    for (uint32_t j = i + 1; j < m_MaterialCount; ++j) m_Materials[j - 1] = m_Materials[j];
    --m_MaterialCount;
    KitDelete(material);
    return;
  }
}

uint32_t Physics::getNbMaterials() const { return m_MaterialCount; }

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
  data->world.getPairCache()->setOverlapFilterCallback(&data->filter);
  data->world.setGravity(ToBt(desc.gravity));
  data->world.setInternalTickCallback(&PreTick, data, true);
  // One ordering of the solver's rows, the same on every run.
  data->world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  data->world.getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
  auto* scene = KitNew<Scene>();
  scene->m_Data = data;
  data->owner = scene;
  return scene;
}

RigidDynamic* Physics::createRigidDynamic(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "createRigidDynamic: the pose is not valid");
    return nullptr;
  }
  auto* actor = KitNew<RigidDynamic>();
  auto* data = KitNew<BodyData>();
  actor->m_Data = data;
  data->owner = actor;
  data->compound = new btCompoundShape(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(data->mass, nullptr, data->compound, ToBt(data->inertia));
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_friction = 0.5f;
  data->body = new btRigidBody(info);
  data->body->setUserPointer(data);
  data->body->setWorldTransform(ToBt(pose));
  data->body->setInterpolationWorldTransform(data->body->getWorldTransform());
  const float sleepSpeed = std::sqrt(2.0f * data->sleepThreshold);
  data->body->setSleepingThresholds(sleepSpeed, sleepSpeed);
  return actor;
}

// Scenes.

void Scene::release() {
  SceneData* data = m_Data;
  if (data->simulating) fetchResults(true);
  btAlignedObjectArray<btRigidBody*>& bodies = data->world.getNonStaticRigidBodies();
  while (bodies.size() > 0) {
    auto* body = static_cast<BodyData*>(bodies[bodies.size() - 1]->getUserPointer());
    removeActor(*body->owner, false);
  }
  KitDelete(data);
  KitDelete(this);
}

void Scene::setGravity(const Vec3& gravity) { m_Data->world.setGravity(ToBt(gravity)); }
Vec3 Scene::getGravity() const { return FromBt(m_Data->world.getGravity()); }
void Scene::setBounceThresholdVelocity(float value) {
  m_Data->desc.bounceThresholdVelocity = value;
  m_Data->world.getSolverInfo().m_restitutionVelocityThreshold = value;
}
float Scene::getBounceThresholdVelocity() const { return m_Data->desc.bounceThresholdVelocity; }
void Scene::setSimulationEventCallback(SimulationEventCallback* callback) { m_Data->events = callback; }
SimulationEventCallback* Scene::getSimulationEventCallback() const { return m_Data->events; }
const SceneDesc& Scene::getDesc() const { return m_Data->desc; }
TaskManager* Scene::getTaskManager() const { return &m_Data->taskManager; }
bool Scene::isSimulating() const { return m_Data->simulating; }

void Scene::addActor(RigidDynamic& actor) {
  BodyData* body = actor.m_Data;
  if (body->scene != nullptr) {
    ReportError(kInvalidOperation, "addActor: the actor is in a scene already");
    return;
  }
  if (m_Data->simulating) {
    ReportError(kInvalidOperation, "addActor: not allowed while the scene simulates");
    return;
  }
  body->scene = m_Data;
  m_Data->world.addRigidBody(body->body);
  body->ApplyGravityFlag();
  ++m_Data->dynamicActors;
}

void Scene::removeActor(RigidDynamic& actor, bool wakeOnLostTouch) {
  (void)wakeOnLostTouch;
  BodyData* body = actor.m_Data;
  if (body->scene != m_Data) {
    ReportError(kInvalidOperation, "removeActor: the actor is not in this scene");
    return;
  }
  m_Data->world.removeRigidBody(body->body);
  m_Data->targets.remove(body);
  body->hasTarget = false;
  body->scene = nullptr;
  --m_Data->dynamicActors;
}

uint32_t Scene::getNbActors(uint32_t types) const { return (types & kActorRigidDynamic) ? m_Data->dynamicActors : 0; }

void Scene::simulate(float elapsedTime, LightCpuTask* completion) {
  SceneData* data = m_Data;
  if (data->simulating) {
    ReportError(kInvalidOperation, "simulate: the scene is still simulating");
    return;
  }
  if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime)) {
    ReportError(kInvalidParameter, "simulate: the elapsed time must be positive");
    return;
  }
  // Kinematic bodies reach their targets by the end of the step; their velocities tell the solver how.
  for (int i = 0; i < data->targets.size(); ++i) {
    BodyData* body = data->targets[i];
    const btTransform from = body->body->getWorldTransform();
    const btTransform to = ToBt(body->target) * ToBt(body->cmass);
    btVector3 linear, angular;
    btTransformUtil::calculateVelocity(from, to, elapsedTime, linear, angular);
    body->body->setInterpolationWorldTransform(from);
    body->body->setWorldTransform(to);
    body->body->setLinearVelocity(linear);
    body->body->setAngularVelocity(angular);
    body->hasTarget = false;
    data->world.updateSingleAabb(body->body);
  }
  data->targets.resize(0);
  data->elapsed = elapsedTime;
  data->simulating = true;
  data->finished.store(false, std::memory_order_relaxed);
  data->step.Arm(&data->taskManager);
  if (completion != nullptr) data->step.setContinuation(data->taskManager, completion);
  data->step.removeReference();
}

bool Scene::fetchResults(bool block) {
  SceneData* data = m_Data;
  if (!data->simulating) return false;
  while (!data->finished.load(std::memory_order_acquire)) {
    if (!block) return false;
    // The host runs the step's task before it fetches; this wait is for a fetch made without helping.
    std::this_thread::yield();
  }
  data->simulating = false;
  return true;
}

// Bodies.

void BodyData::PlaceActor(const btTransform& actorPose) {
  body->setWorldTransform(actorPose * ToBt(cmass));
  body->setInterpolationWorldTransform(body->getWorldTransform());
  if (scene != nullptr) scene->world.updateSingleAabb(body);
}

void BodyData::ApplyMassToBody() {
  // A kinematic body is infinitely heavy to the solver; its own mass stays for when it turns dynamic.
  if (IsKinematic())
    body->setMassProps(0.0f, btVector3(0, 0, 0));
  else
    body->setMassProps(mass, ToBt(inertia));
  body->updateInertiaTensor();
}

void BodyData::RebuildCompound() {
  while (compound->getNumChildShapes() > 0) compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
  const btTransform toMassFrame = ToBt(cmass).inverse();
  for (int i = 0; i < shapes.size(); ++i) {
    const ShapeData& shape = *shapes[i]->m_Data;
    if ((shape.flags & kShapeSimulation) == 0 || (shape.flags & kShapeTrigger) != 0) continue;
    compound->addChildShape(toMassFrame * ToBt(shape.localPose), shape.collision);
  }
  // One shape centred on the mass frame collides as itself: a compound's pairs make and drop child
  // algorithms (heap memory) as contacts come and go.
  btCollisionShape* collision = compound;
  if (compound->getNumChildShapes() == 1) {
    const btTransform& child = compound->getChildTransform(0);
    if (child.getOrigin() == btVector3(0, 0, 0) && child.getBasis() == btMatrix3x3::getIdentity())
      collision = compound->getChildShape(0);
  }
  if (collision != body->getCollisionShape()) {
    // Bullet keeps pairs and their algorithms per shape: a body changes shape outside the world.
    if (scene != nullptr) scene->world.removeRigidBody(body);
    body->setCollisionShape(collision);
    if (scene != nullptr) {
      scene->world.addRigidBody(body);
      ApplyGravityFlag();
    }
  } else if (scene != nullptr) {
    scene->world.updateSingleAabb(body);
  }
}

void BodyData::ApplyGravityFlag() {
  if (actorFlags & kActorDisableGravity) {
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(btVector3(0, 0, 0));
  } else {
    body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (scene != nullptr) body->setGravity(scene->world.getGravity());
  }
}

void RigidDynamic::release() {
  BodyData* data = m_Data;
  if (data->scene != nullptr) data->scene->owner->removeActor(*this, false);
  while (data->shapes.size() > 0) data->shapes[data->shapes.size() - 1]->release();
  delete data->body;
  delete data->compound;
  KitDelete(data);
  KitDelete(this);
}

Scene* RigidDynamic::getScene() const { return m_Data->scene == nullptr ? nullptr : m_Data->scene->owner; }

Pose RigidDynamic::getGlobalPose() const { return FromBt(m_Data->ActorPose()); }

void RigidDynamic::setGlobalPose(const Pose& pose, bool autowake) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "setGlobalPose: the pose is not valid");
    return;
  }
  m_Data->PlaceActor(ToBt(pose));
  if (autowake && !m_Data->IsKinematic()) m_Data->body->activate(true);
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
  if (!data->hasTarget) data->scene->targets.push_back(data);
  data->hasTarget = true;
}

bool RigidDynamic::getKinematicTarget(Pose& target) const {
  if (!m_Data->hasTarget) return false;
  target = m_Data->target;
  return true;
}

void RigidDynamic::setMass(float mass) {
  if (!(mass >= 0.0f) || !std::isfinite(mass)) {
    ReportError(kInvalidParameter, "setMass: the mass must be non-negative");
    return;
  }
  m_Data->mass = mass;
  m_Data->ApplyMassToBody();
}

float RigidDynamic::getMass() const { return m_Data->mass; }

void RigidDynamic::setCMassLocalPose(const Pose& pose) {
  if (!IsFinite(pose)) {
    ReportError(kInvalidParameter, "setCMassLocalPose: the pose is not valid");
    return;
  }
  BodyData* data = m_Data;
  const btTransform actorPose = data->ActorPose();
  data->cmass = pose;
  data->cmass.q = FromBt(ToBt(pose.q).normalized());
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
  if (data->IsKinematic() == wasKinematic) return;
  btRigidBody* body = data->body;
  if (data->IsKinematic()) {
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body->setCollisionFlags(body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body->forceActivationState(ACTIVE_TAG);
    if (data->hasTarget) {
      data->scene->targets.remove(data);
      data->hasTarget = false;
    }
  }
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
  m_Data->body->setActivationState(ISLAND_SLEEPING);
}

Shape* RigidDynamic::createShape(const Geometry& geometry, const Material& material, const Pose& localPose,
                                 uint8_t flags) {
  const bool sizeValid = IsFinite(geometry.size) && geometry.size.x > 0.0f &&
                         (geometry.type == GeometryType::kSphere || (geometry.size.y > 0.0f && geometry.size.z > 0.0f));
  if (!sizeValid || !IsFinite(localPose)) {
    ReportError(kInvalidParameter, "createShape: the geometry or the pose is not valid");
    return nullptr;
  }
  auto* shape = KitNew<Shape>();
  auto* data = KitNew<ShapeData>();
  shape->m_Data = data;
  data->geometry = geometry;
  data->localPose = localPose;
  data->flags = flags;
  data->material = &material;
  data->actor = this;
  if (geometry.type == GeometryType::kSphere)
    data->collision = new btSphereShape(geometry.size.x);
  else
    data->collision = new btBoxShape(ToBt(geometry.size));
  // No margin beyond the geometry: the kit's contact offset is the shape's own.
  data->collision->setMargin(geometry.type == GeometryType::kSphere ? geometry.size.x : 0.0f);
  m_Data->shapes.push_back(shape);
  m_Data->RebuildCompound();
  return shape;
}

uint32_t RigidDynamic::getNbShapes() const { return static_cast<uint32_t>(m_Data->shapes.size()); }

uint32_t RigidDynamic::getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex) const {
  uint32_t written = 0;
  for (uint32_t i = startIndex; i < getNbShapes() && written < bufferSize; ++i) buffer[written++] = m_Data->shapes[i];
  return written;
}

// Shapes.

uint8_t Shape::getFlags() const { return m_Data->flags; }

void Shape::setFlags(uint8_t flags) {
  m_Data->flags = flags;
  m_Data->actor->m_Data->RebuildCompound();
}

FilterData Shape::getSimulationFilterData() const { return m_Data->filter; }
void Shape::setSimulationFilterData(const FilterData& data) { m_Data->filter = data; }
Pose Shape::getLocalPose() const { return m_Data->localPose; }
const Geometry& Shape::getGeometry() const { return m_Data->geometry; }
RigidDynamic* Shape::getActor() const { return m_Data->actor; }

void Shape::release() {
  BodyData* body = m_Data->actor->m_Data;
  body->shapes.remove(this);
  body->RebuildCompound();
  delete m_Data->collision;
  KitDelete(m_Data);
  KitDelete(this);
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
    const Pose local = shapes[i]->getLocalPose();
    Part& part = parts[solid++];
    part.centre = ToBt(local.p);
    part.rotation = btMatrix3x3(ToBt(local.q));
    if (g.type == GeometryType::kSphere) {
      const float r = g.size.x;
      part.volume = 4.0f / 3.0f * SIMD_PI * r * r * r;
      const float k = 0.4f * r * r;
      part.unitInertia = btVector3(k, k, k);
    } else {
      const Vec3 h = g.size;
      part.volume = 8.0f * h.x * h.y * h.z;
      part.unitInertia = btVector3((h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f,
                                   (h.x * h.x + h.y * h.y) / 3.0f);
    }
    totalVolume += part.volume;
  }
  if (solid == 0 || !(totalVolume > 0.0f)) return false;
  btVector3 centre(0, 0, 0);
  if (massLocalPose != nullptr) {
    centre = ToBt(*massLocalPose);
  } else {
    for (uint32_t i = 0; i < solid; ++i) centre += parts[i].centre * (parts[i].volume / totalVolume);
  }
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (uint32_t i = 0; i < solid; ++i) {
    const Part& part = parts[i];
    const float m = mass * part.volume / totalVolume;
    const btMatrix3x3 own = part.rotation.scaled(part.unitInertia * m) * part.rotation.transpose();
    const btVector3 d = part.centre - centre;
    const float d2 = d.length2();
    btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(), d2 - d.y() * d.y(),
                      -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
    for (int r = 0; r < 3; ++r) tensor[r] += own[r] + shift[r] * m;
  }
  btMatrix3x3 axes;
  axes.setIdentity();
  tensor.diagonalize(axes, 1e-9f, 32);
  btQuaternion rotation;
  axes.getRotation(rotation);
  body.setMass(mass);
  body.setCMassLocalPose({FromBt(rotation.normalized()), FromBt(centre)});
  body.setMassSpaceInertiaTensor({tensor[0][0], tensor[1][1], tensor[2][2]});
  return true;
}

}  // namespace kit3d
