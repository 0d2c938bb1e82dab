/*
 * Keeps one kit3d::RigidDynamic in step with a body's stored settings and its Transform. Settings
 * such as mass, drag and constraints live in fields and outlast the actor, while velocities,
 * centre of mass and inertia tensor are held by the actor alone. Entering or leaving the scene
 * therefore builds a new actor, copies that state across and lets the colliders move their shapes.
 * Whenever the mass distribution is recalculated, the constraints have to be applied again on top
 * of it. The PhysicsManager holds links into the body for depth order and interpolation, so these
 * are unlinked before their memory goes.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <cmath>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace {

bool AllZero(const Vector3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The cast relies on the handler being registered for kClassIDRigidbody only, in InitializeClass.
void HandleTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<Rigidbody*>(receiver)->TransformChanged(data->intValue);
}

// The colliders of the actor's shapes, at most capacity of them.
uint32_t CollidersOf(const kit3d::RigidDynamic& actor, Collider** colliders, uint32_t capacity) {
  // Shapes are fetched in pages until an empty one: 40 shapes come as 32, then 8, then 0. A shape
  // without userData belongs to no collider and is passed over.
  kit3d::Shape* shapes[32];
  uint32_t count = 0;
  for (uint32_t start = 0, n; (n = actor.getShapes(shapes, 32, start)) > 0; start += n)
    for (uint32_t i = 0; i < n && count < capacity; ++i)
      if (shapes[i]->userData != nullptr) colliders[count++] = static_cast<Collider*>(shapes[i]->userData);
  // A collider owning several shapes is listed once for each of them, as duplicates are not
  // removed.
  return count;
}

// Size of the stack arrays handed to CollidersOf, which stops storing at this count.
constexpr uint32_t kMaxColliders = 256;

// The class ID is tested first, because the downcast is valid only for a MeshCollider or a class
// derived from it.
bool IsConcaveMeshCollider(const Collider& collider) {
  return IsDerivedFrom(collider.GetCachedClassID(), kClassIDMeshCollider) &&
         !static_cast<const MeshCollider&>(collider).GetConvex();
}

// A concave mesh collider refused for this moving body has no shape on it: found through the hierarchy.
bool HasRefusedConcaveMeshCollider(const Transform& transform, Rigidbody& body) {
  // Colliders under a nested body are met by the walk too; comparing the attached body with this
  // one leaves them out.
  if (auto* mesh = transform.GetGameObject().QueryComponent<MeshCollider>())
    if (!mesh->GetConvex() && mesh->GetShape() == nullptr && mesh->FindAttachedRigidbody(nullptr) == &body) return true;
  for (int i = 0; i < transform.GetChildCount(); ++i)
    if (HasRefusedConcaveMeshCollider(transform.GetChild(i), body)) return true;
  return false;
}

}  // namespace

// The depth link is embedded in the body and points back at it, so the manager can get from a link
// to its body.
Rigidbody::Rigidbody(MemLabel label, CreationMode mode) : Component(label, mode) { m_DepthLink.body = this; }

// The manager may already be gone at shutdown, hence the null test. The actor is not released here
// but earlier, in ReleaseBeforeDestroy.
Rigidbody::~Rigidbody() {
  DropInterpolationRecord();
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkRigidbodyDepth(m_DepthLink);
}

// Unlinks first and links again only for a body that is in the scene with a Transform, so a call
// refiles the body after a depth change and removes it once it no longer qualifies.
void Rigidbody::UpdateDepthOrdering() {
  PhysicsManager* manager = GetPhysicsManagerPtr();
  if (manager == nullptr) return;
  manager->UnlinkRigidbodyDepth(m_DepthLink);
  if (!m_InScene || m_Actor == nullptr || GetGameObjectPtr() == nullptr || GetGameObject().GetTransform() == nullptr) return;
  manager->LinkRigidbodyAtDepth(GetGameObject().GetTransform()->GetDepth(), m_DepthLink);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Rigidbody)

void Rigidbody::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDRigidbody, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
}

kit3d::ForceMode Rigidbody::MapForceMode(int32_t mode) {
  static constexpr kit3d::ForceMode kModes[5] = {kit3d::ForceMode::kImpulse, kit3d::ForceMode::kVelocityChange,
                                                 kit3d::ForceMode::kForce, kit3d::ForceMode::kForce,
                                                 kit3d::ForceMode::kAcceleration};
  // Modes 1 to 5 index the table from 0: mode 1 gives kImpulse and mode 5 gives kAcceleration.
  // Mode 0 and values out of range fall back to kForce.
  return mode >= 1 && mode <= 5 ? kModes[mode - 1] : kit3d::ForceMode::kForce;
}

// Lifecycle.

void Rigidbody::Reset() {
  Super::Reset();
  // With an actor the defaults go through the setters so that the actor follows; without one,
  // writing the fields is enough, since CreateActor reads them later.
  if (m_Actor != nullptr) {
    SetMass(1.0f);
    SetAngularDrag(0.05f);
    SetDrag(0.0f);
    SetConstraints(0);
    SetIsKinematic(false);
    // Has to follow SetIsKinematic(false), because WakeUp does nothing for a kinematic actor.
    WakeUp();
    m_Actor->setActorFlag(kit3d::kActorDisableGravity, false);
    m_UseGravity = true;
    SetCollisionDetectionMode(0);
  } else {
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_Constraints = 0;
    m_IsKinematic = false;
    m_UseGravity = true;
    m_CollisionDetection = m_AppliedCollisionDetection = 0;
    m_DetectCollisions = m_AppliedDetectCollisions = true;
  }
  m_Interpolate = 0;
}

void Rigidbody::CheckConsistency() {
  Super::CheckConsistency();
  // Written as a negated comparison so that NaN, which fails every comparison, is replaced by the
  // minimum as well.
  if (!(m_Mass >= kMinimumMass)) m_Mass = kMinimumMass;
}

void Rigidbody::ApplySettingsThroughSetters() {
  // Each setter compares with what the actor holds, so unchanged settings touch nothing.
  SetIsKinematic(m_IsKinematic);
  SetMass(m_Mass);
  SetDrag(m_Drag);
  SetAngularDrag(m_AngularDrag);
  SetUseGravity(m_UseGravity);
  SetCollisionDetectionMode(m_CollisionDetection);
  SetDetectCollisions(m_DetectCollisions);
  SetConstraints(m_Constraints);
}

void Rigidbody::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  GameObject* gameObject = GetGameObjectPtr();
  // An inactive object still gets an actor, kept outside the scene, so that settings and mass
  // queries have something to work on.
  CreateActor(gameObject != nullptr && gameObject->IsActive());
  // CreateActor returns early when a fitting actor exists, so freshly loaded settings reach that
  // actor only through the setters.
  if ((mode & 1) == 0) ApplySettingsThroughSetters();
  UpdateInterpolationRecord();
  if (gameObject != nullptr && gameObject->IsActive()) SyncPoseFromTransform();
  // SyncPoseFromTransform sets this flag only for a kinematic body in the scene; one that has
  // since become a moving body must not keep it.
  if (!m_IsKinematic) m_PoseFlags &= ~kPoseTransformDriven;
  // Activation: the colliders below were re-homed while the body was away; they come back to it.
  if ((mode & 8) != 0 && gameObject != nullptr && gameObject->GetTransform() != nullptr) {
    MessageData none;
    gameObject->GetTransform()->BroadcastMessageAny(Messages::kForceRecreateCollider, none);
  }
}

void Rigidbody::Deactivate(int operation) {
  Super::Deactivate(operation);
  // Trigger pairs are ended while the old actor and its shapes still exist; CreateActor(false)
  // below releases them.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->EndTriggerPairs(*this);
  if (operation != 2) CreateActor(false);
  // CreateActor unlinks the body too, but it is skipped for operation 2 and can return early, so
  // the link is removed here in either case.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkRigidbodyDepth(m_DepthLink);
}

void Rigidbody::ReleaseBeforeDestroy() {
  // No re-homing: the colliders drop their shapes and get no new ones from this body.
  ReleaseActor(false);
  Super::ReleaseBeforeDestroy();
}

// The actor.

void Rigidbody::CreateActor(bool addToScene) {
  // Scene membership is fixed when an actor is built. Asking for the state the body already has is
  // a no-op, and any change means a new actor.
  if (m_Actor != nullptr && m_InScene == addToScene) return;
  kit3d::Physics* sdk = GetPhysicsSDK();
  kit3d::Scene* scene = GetPhysicsScene();
  // Without the kit there is no actor, and the body keeps only its stored settings.
  if (sdk == nullptr || (addToScene && scene == nullptr)) return;
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  const uint32_t solverIterations = manager != nullptr ? static_cast<uint32_t>(manager->GetSolverIterationCount())
                                                       : PhysicsManager::kDefaultSolverIterationCount;
  const float sleepThreshold = manager != nullptr ? manager->GetSleepThreshold() : 0.005f;
  // The replacement is created before the old actor is touched, so a failed creation leaves the
  // body as it was.
  kit3d::RigidDynamic* actor = sdk->createRigidDynamic(kit3d::Pose{});
  if (actor == nullptr) return;
  actor->setSolverIterationCounts(solverIterations, 1);
  actor->setSleepThreshold(sleepThreshold);
  actor->userData = this;

  if (m_Actor != nullptr) {
    // State held by the old actor alone is read out now, because ReleaseActor frees it and clears
    // m_Actor.
    const kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
    const kit3d::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
    const kit3d::Vec3 velocity = m_Actor->getLinearVelocity();
    const kit3d::Vec3 angularVelocity = m_Actor->getAngularVelocity();
    uint32_t savedIterations = 0, velocityIterations = 0;
    m_Actor->getSolverIterationCounts(savedIterations, velocityIterations);
    const float savedSleep = m_Actor->getSleepThreshold();
    // The colliders leave the old actor here and make shapes that pass over this body, whose
    // m_Actor is null at that moment.
    ReleaseActor(true);
    m_InScene = addToScene;
    m_Actor = actor;
    // The new actor starts from the kit's defaults; the settings go through their setters below.
    const bool kinematic = m_IsKinematic;
    // The new actor is not kinematic yet, and the field is made to agree while mass and velocities
    // are restored: with it set, UpdateMassDistribution would stop after setting the mass. The
    // saved value returns before ApplySettingsThroughSetters, which then switches the actor.
    m_IsKinematic = false;
    m_Actor->setMass(m_Mass);
    // Only values that were set explicitly are carried over. Implicit ones are left to
    // UpdateMassDistribution, which derives them from the shapes.
    if (!m_ImplicitTensor) {
      SetInertiaTensorRotation(FromKit(massFrame.q));
      SetInertiaTensor(FromKit(tensor));
    }
    if (!m_ImplicitCentre) SetCenterOfMass(FromKit(massFrame.p));
    if (addToScene) scene->addActor(*m_Actor);
    // SetVelocity and SetAngularVelocity also zero the frozen axes, so a copied velocity obeys the
    // constraints.
    SetVelocity(FromKit(velocity));
    SetAngularVelocity(FromKit(angularVelocity));
    m_Actor->setSolverIterationCounts(savedIterations, 1);
    m_Actor->setSleepThreshold(savedSleep);
    m_IsKinematic = kinematic;
    ApplySettingsThroughSetters();
  } else {
    m_InScene = addToScene;
    m_Actor = actor;
    // A unit tensor to start with, the same one UpdateMassDistribution gives a body without solid
    // shapes.
    m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
    m_Actor->setMass(m_Mass);
    m_Actor->setLinearDamping(m_Drag);
    m_Actor->setAngularDamping(m_AngularDrag);
    m_Actor->setActorFlag(kit3d::kActorDisableGravity, !m_UseGravity);
    m_Actor->setRigidBodyFlag(kit3d::kRigidBodyKinematic, m_IsKinematic);
    if (addToScene) scene->addActor(*m_Actor);
  }
  if (addToScene && GetGameObjectPtr() != nullptr) SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
  // ReleaseActor dropped the interpolation record and the depth link along with the old actor, so
  // both are built again for the new one.
  UpdateInterpolationRecord();
  UpdateDepthOrdering();
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask) {
  if (m_Actor == nullptr) return;
  if (mask & 0x200)
    if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->PromoteTriggerStayPairs(*this);
  const uint32_t bits = Collider::ContactReportBits(mask);
  kit3d::Shape* shapes[8];
  for (uint32_t start = 0, n; (n = m_Actor->getShapes(shapes, 8, start)) > 0; start += n) {
    for (uint32_t i = 0; i < n; ++i) {
      kit3d::FilterData data = shapes[i]->getSimulationFilterData();
      // The low byte of word0 is kept and everything above it replaced: 0x305 with bits 0x400
      // becomes 0x405.
      data.word0 = (data.word0 & 0xFF) | bits;
      shapes[i]->setSimulationFilterData(data);
    }
  }
}

void Rigidbody::RecreateColliders() {
  if (m_Actor == nullptr) return;
  Collider* colliders[kMaxColliders];
  // The list is complete before the first ReCreate, since replacing shapes while paging through
  // getShapes would shift the pages.
  const uint32_t count = CollidersOf(*m_Actor, colliders, kMaxColliders);
  for (uint32_t i = 0; i < count; ++i) colliders[i]->ReCreate();
}


void Rigidbody::ReleaseActor(bool rehomeColliders) {
  if (m_Actor == nullptr) return;
  // The colliders let go of their shapes first, so that none is left holding a shape of a freed actor.
  Collider* colliders[kMaxColliders];
  const uint32_t count = CollidersOf(*m_Actor, colliders, kMaxColliders);
  for (uint32_t i = 0; i < count; ++i) colliders[i]->Cleanup();
  m_Actor->release();
  // Cleared before the colliders are re-homed, so that nothing they do can reach the freed actor
  // through this body.
  m_Actor = nullptr;
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkRigidbodyDepth(m_DepthLink);
  if (rehomeColliders) {
    for (uint32_t i = 0; i < count; ++i) {
      GameObject* gameObject = colliders[i]->GetGameObjectPtr();
      // Passing this body as the one to ignore makes the collider look past it for a home.
      // Inactive or disabled colliders stay without a shape.
      if (gameObject != nullptr && gameObject->IsActive() && colliders[i]->GetEnabled()) colliders[i]->CreateShape(this);
    }
  }
  DropInterpolationRecord();
  // The next actor starts from the stored settings, so nothing is left to apply; the setters then
  // return early instead of recreating the colliders once more.
  m_AppliedCollisionDetection = m_CollisionDetection;
  m_AppliedDetectCollisions = m_DetectCollisions;
}

// A record exists only while interpolation is on and the body's actor is in the scene. Repeated
// calls keep the same record and link it again; when a condition fails, the record goes.
void Rigidbody::UpdateInterpolationRecord() {
  PhysicsManager* manager = GetPhysicsManagerPtr();
  if (m_Interpolate != 0 && m_InScene && m_Actor != nullptr && manager != nullptr) {
    if (m_Interpolation == nullptr) {
      m_Interpolation = new RigidbodyInterpolationRecord;
      m_Interpolation->body = this;
    }
    manager->LinkInterpolationRecord(*m_Interpolation);
  } else {
    DropInterpolationRecord();
  }
}

void Rigidbody::DropInterpolationRecord() {
  if (m_Interpolation == nullptr) return;
  // Unlinked before the delete, or the manager would be left with a pointer to freed memory. The
  // body owns the record.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkInterpolationRecord(*m_Interpolation);
  delete m_Interpolation;
  m_Interpolation = nullptr;
}

void Rigidbody::SyncPoseFromTransform() {
  if (m_Actor == nullptr || GetGameObjectPtr() == nullptr) return;
  const Transform* transform = GetGameObject().GetTransform();
  if (transform == nullptr) return;
  // The kit's pose takes the rotation first and the position second.
  const kit3d::Pose pose{ToKit(transform->GetRotation()), ToKit(transform->GetPosition())};
  if (m_IsKinematic && m_InScene) {
    // A kinematic body in the scene gets the pose as its target as well as directly, so an older
    // target cannot pull it back in the next step.
    m_Actor->setKinematicTarget(pose);
    m_PoseFlags |= kPoseTransformDriven;
  }
  m_Actor->setGlobalPose(pose, true);
}

// Mass.

void Rigidbody::SetMass(float mass) {
  // Clamps to the range from kMinimumMass to kMaximumMass. The negated test sends NaN to the
  // minimum, just like a negative mass.
  m_Mass = !(mass >= kMinimumMass) ? kMinimumMass : (mass > kMaximumMass ? kMaximumMass : mass);
  if (m_Actor == nullptr) return;
  // An implicit tensor depends on the mass and is recalculated with it; an explicit one stays
  // while only the mass changes.
  if (m_ImplicitTensor)
    UpdateMassDistribution();
  else
    m_Actor->setMass(m_Mass);
}

float Rigidbody::GetMass() const { return m_Actor != nullptr ? m_Actor->getMass() : m_Mass; }

void Rigidbody::SetDrag(float drag) {
  m_Drag = drag;
  if (m_Actor != nullptr) m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag) {
  m_AngularDrag = drag;
  if (m_Actor != nullptr) m_Actor->setAngularDamping(drag);
}

// Derives whatever was not set explicitly from the solid shapes, keeping a centre or tensor the
// user has set. It must run again when mass, constraints or the kinematic state change.
void Rigidbody::UpdateMassDistribution() {
  if (m_Actor == nullptr) return;
  // A kinematic body needs no inertia, so only the mass is passed on. SetIsKinematic calls this
  // again on the way back, which fills in the rest.
  if (m_IsKinematic) {
    m_Actor->setMass(m_Mass);
    return;
  }
  if (!m_ImplicitTensor && !m_ImplicitCentre) return;
  kit3d::Shape* shapes[16];
  bool solid = false;
  // One shape that is not a trigger is enough to decide, so both loops stop at the first.
  for (uint32_t start = 0, n; !solid && (n = m_Actor->getShapes(shapes, 16, start)) > 0; start += n)
    for (uint32_t i = 0; i < n && !solid; ++i) solid = (shapes[i]->getFlags() & kit3d::kShapeTrigger) == 0;
  if (solid) {
    // Saved because SetMassAndUpdateInertia overwrites the mass frame and the tensor.
    const kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
    const kit3d::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
    kit3d::SetMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCentre ? nullptr : &massFrame.p);
    if (!m_ImplicitTensor) {
      // The freshly calculated centre is kept, while the explicit tensor and the rotation it is
      // expressed in are put back together.
      kit3d::Pose kept = m_Actor->getCMassLocalPose();
      kept.q = massFrame.q;
      m_Actor->setCMassLocalPose(kept);
      m_Actor->setMassSpaceInertiaTensor(tensor);
    }
    // The recalculation has given frozen rotation axes their inertia back; ApplyConstraints takes
    // it away again.
    if (m_Constraints != 0) ApplyConstraints();
    return;
  }
  // Triggers only, or no shape: a point mass at the actor's origin with a unit tensor.
  if (m_ImplicitCentre) {
    kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
    // Only the centre moves; the rotation of the mass frame is left alone.
    massFrame.p = {0.0f, 0.0f, 0.0f};
    m_Actor->setCMassLocalPose(massFrame);
  }
  if (m_ImplicitTensor) {
    // A body of mass 3 with only triggers ends up with mass 3 and tensor (1, 1, 1), whatever the
    // triggers' size.
    m_Actor->setMass(m_Mass);
    m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
    if (m_Constraints != 0) ApplyConstraints();
  }
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre) {
  // From here on the centre no longer follows the shapes. The value itself is kept only in the
  // actor.
  m_ImplicitCentre = false;
  if (m_Actor == nullptr) return;
  kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
  massFrame.p = ToKit(centre);
  m_Actor->setCMassLocalPose(massFrame);
  // An implicit tensor has to be calculated again about the new centre.
  UpdateMassDistribution();
}

Vector3f Rigidbody::GetCenterOfMass() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor) {
  m_ImplicitTensor = false;
  constexpr float kEpsilon = 1.1920929e-7f;
  // Written so that NaN fails too. A tensor such as (1, 0, 1) is rejected with an error, and the
  // actor keeps the one it has.
  if (!(tensor.x > kEpsilon && tensor.y > kEpsilon && tensor.z > kEpsilon)) {
    ORVEX_LOG_ERROR_OBJECT("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
    return;
  }
  if (m_Actor != nullptr) m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
}

// An axis frozen by ApplyConstraints reads 0 here, since its inertia was taken away in the actor
// itself.
Vector3f Rigidbody::GetInertiaTensor() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation) {
  m_ImplicitTensor = false;
  if (m_Actor == nullptr) return;
  kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
  massFrame.q = ToKit(rotation);
  m_Actor->setCMassLocalPose(massFrame);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().q) : Quaternionf::identity();
}

// Settings.

void Rigidbody::SetConstraints(int32_t constraints) {
  if (constraints == m_Constraints) return;
  // Only lifted constraints wake the body: from bits 0110 to 0010 the bit 0100 is freed and it
  // wakes, while from 0010 to 0110 nothing is freed and it sleeps on.
  if ((m_Constraints & ~constraints) != 0) WakeUp();
  m_Constraints = constraints;
  // Recalculating restores the inertia of freed axes and then freezes those still constrained.
  UpdateMassDistribution();
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  m_IsKinematic = kinematic;
  if (m_Actor == nullptr) return;
  // Compared with the actor's flag and not the field, which was just overwritten and which
  // ApplySettingsThroughSetters passes in as the argument.
  if (((m_Actor->getRigidBodyFlags() & kit3d::kRigidBodyKinematic) != 0) == kinematic) return;
  // Concave mesh colliders are refused on a moving body and allowed on a kinematic one: they are made
  // again (with the body's new kind) around the switch.
  Collider* colliders[kMaxColliders];
  const uint32_t count = CollidersOf(*m_Actor, colliders, kMaxColliders);
  bool concave = false;
  for (uint32_t i = 0; i < count && !concave; ++i) concave = IsConcaveMeshCollider(*colliders[i]);
  GameObject* gameObject = GetGameObjectPtr();
  Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  // Refused colliders have no shape on the actor, so CollidersOf cannot see them; they matter only
  // when the body becomes kinematic and can accept them.
  if (!concave && kinematic && transform != nullptr) concave = HasRefusedConcaveMeshCollider(*transform, *this);
  const bool broadcast = concave && transform != nullptr && m_Actor->getScene() != nullptr;
  MessageData none;
  // Becoming a moving body, the colliders are recreated first, so concave shapes are off before
  // the flag drops. Becoming kinematic, they are recreated after it is set, so the shapes meet an
  // actor that accepts them.
  if (broadcast && !kinematic) transform->BroadcastMessageAny(Messages::kForceRecreateCollider, none);
  m_Actor->setRigidBodyFlag(kit3d::kRigidBodyKinematic, kinematic);
  if (broadcast && kinematic) transform->BroadcastMessageAny(Messages::kForceRecreateCollider, none);
  UpdateInterpolationRecord();
  UpdateMassDistribution();
  // Read back from the actor, so the field records what the kit really holds.
  m_IsKinematic = (m_Actor->getRigidBodyFlags() & kit3d::kRigidBodyKinematic) != 0;
  // The old target came from the previous state, so the body no longer counts as driven by its
  // Transform.
  m_PoseFlags &= ~kPoseTransformDriven;
  if (!m_IsKinematic) WakeUp();
}

void Rigidbody::SetUseGravity(bool useGravity) {
  if (m_Actor != nullptr) {
    // A sleeping body would otherwise stay hanging where it is when gravity returns.
    if (useGravity) WakeUp();
    m_Actor->setActorFlag(kit3d::kActorDisableGravity, !useGravity);
  }
  m_UseGravity = useGravity;
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode) {
  // Compared with the applied value, because ApplySettingsThroughSetters passes in the stored
  // field itself and a comparison with that would find no change.
  if (mode == m_AppliedCollisionDetection) {
    m_CollisionDetection = mode;
    return;
  }
  // The colliders build their shapes and the actor's continuous flag from the mode.
  m_CollisionDetection = m_AppliedCollisionDetection = mode;
  RecreateColliders();
}

void Rigidbody::SetDetectCollisions(bool detect) {
  // Works with a stored and an applied value in the same way as the collision detection mode.
  if (detect == m_AppliedDetectCollisions) {
    m_DetectCollisions = detect;
    return;
  }
  m_DetectCollisions = m_AppliedDetectCollisions = detect;
  RecreateColliders();
}

void Rigidbody::SetInterpolation(uint8_t mode) {
  // Mode 0 drops the record; any other value creates one if the body is in the scene.
  m_Interpolate = mode;
  UpdateInterpolationRecord();
}

// Velocities and forces.

void Rigidbody::SetVelocity(const Vector3f& velocity) {
  // Velocity has no stored field, so without an actor the call has no effect.
  if (m_Actor == nullptr) return;
  Vector3f v = velocity;
  // Frozen axes are world axes here: (3, -2, 1) with X frozen becomes (0, -2, 1).
  if (m_Constraints & kFreezePositionX) v.x = 0.0f;
  if (m_Constraints & kFreezePositionY) v.y = 0.0f;
  if (m_Constraints & kFreezePositionZ) v.z = 0.0f;
  m_Actor->setLinearVelocity(ToKit(v), true);
}

Vector3f Rigidbody::GetVelocity() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity) {
  if (m_Actor == nullptr) return;
  Vector3f w = velocity;
  if (m_Constraints & kFreezeRotationX) w.x = 0.0f;
  if (m_Constraints & kFreezeRotationY) w.y = 0.0f;
  if (m_Constraints & kFreezeRotationZ) w.z = 0.0f;
  m_Actor->setAngularVelocity(ToKit(w), true);
}

Vector3f Rigidbody::GetAngularVelocity() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetMaxAngularVelocity(float value) {
  if (m_Actor != nullptr) m_Actor->setMaxAngularVelocity(value);
}

void Rigidbody::AddForce(const Vector3f& force, int32_t mode) {
  // A zero force returns before the kit is called, so it does not disturb a sleeping body.
  if (m_Actor == nullptr || !m_InScene || AllZero(force)) return;
  if ((m_Actor->getRigidBodyFlags() & kit3d::kRigidBodyKinematic) != 0) return;
  kit3d::ForceMode kitMode = MapForceMode(mode);
  Vector3f f = force;
  // Mass-independent modes become their mass-scaled counterparts.
  if (kitMode == kit3d::ForceMode::kVelocityChange) {
    kitMode = kit3d::ForceMode::kImpulse;
    // A velocity change of (0, 2, 0) on a mass of 3 becomes an impulse of (0, 6, 0), which divided
    // by the mass gives the 2 asked for.
    f *= m_Mass;
  } else if (kitMode == kit3d::ForceMode::kAcceleration) {
    kitMode = kit3d::ForceMode::kForce;
    f *= m_Mass;
  }
  m_Actor->addForce(ToKit(f), kitMode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode) {
  if (m_Actor == nullptr || !m_InScene || AllZero(torque)) return;
  if ((m_Actor->getRigidBodyFlags() & kit3d::kRigidBodyKinematic) != 0) return;
  // The mode goes to the kit unscaled: the response to a torque depends on the inertia tensor, so
  // multiplying by the mass would not convert it.
  m_Actor->addTorque(ToKit(torque), MapForceMode(mode), true);
}

// Poses.

Vector3f Rigidbody::GetPosition() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const {
  return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf::identity();
}

// Accepts lengths within 0.01 of 1: (0, 0, 0, 1.005) passes, while (0, 0, 0, 1.02), the zero
// quaternion and anything with NaN or infinity log an error and are refused.
bool Rigidbody::CheckUnitRotation(const Quaternionf& q) const {
  const bool finite = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
  if (finite && std::fabs(Magnitude(q) - 1.0f) < 0.01f) return true;
  ORVEX_LOG_ERROR_OBJECT("Rotation quaternions must be unit length.", GetInstanceID());
  return false;
}

// The caller has already checked m_Actor; only scene membership is tested here.
void Rigidbody::SetKinematicTargetPosition(const Vector3f& position) {
  if (!m_InScene) return;
  kit3d::Pose target;
  // Starts from a target that is still pending, so setting a position and then a rotation before
  // the same step keeps both. Without one, the current pose supplies the other half.
  if (!m_Actor->getKinematicTarget(target)) target = m_Actor->getGlobalPose();
  target.p = ToKit(position);
  m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation) {
  if (!m_InScene) return;
  kit3d::Pose target;
  if (!m_Actor->getKinematicTarget(target)) target = m_Actor->getGlobalPose();
  target.q = ToKit(rotation);
  m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position) {
  if (m_Actor == nullptr) return;
  kit3d::Pose pose = m_Actor->getGlobalPose();
  pose.p = ToKit(position);
  if (m_IsKinematic) {
    SetKinematicTargetPosition(position);
    // The pose now comes from a direct call and no longer from the Transform.
    m_PoseFlags &= ~kPoseTransformDriven;
  } else if (m_Interpolation != nullptr) {
    // A jump of a moving body is marked in the interpolation record, so that it is not treated as
    // ordinary motion.
    m_Interpolation->skip = 1;
  }
  m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation) {
  // The rotation is checked first, so a bad one is reported even when there is no actor.
  if (!CheckUnitRotation(rotation) || m_Actor == nullptr) return;
  kit3d::Pose pose = m_Actor->getGlobalPose();
  pose.q = ToKit(rotation);
  if (m_IsKinematic) {
    SetKinematicTargetRotation(rotation);
    m_PoseFlags &= ~kPoseTransformDriven;
  } else if (m_Interpolation != nullptr) {
    m_Interpolation->skip = 1;
  }
  m_Actor->setGlobalPose(pose, true);
}

// Unlike SetPosition, this gives a kinematic body only a target and leaves its current pose alone.
// A moving body is placed at once, without marking the interpolation record.
void Rigidbody::MovePosition(const Vector3f& position) {
  if (m_Actor == nullptr) return;
  if (m_IsKinematic) {
    SetKinematicTargetPosition(position);
    m_PoseFlags &= ~kPoseTransformDriven;
    return;
  }
  kit3d::Pose pose = m_Actor->getGlobalPose();
  pose.p = ToKit(position);
  m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation) {
  if (!CheckUnitRotation(rotation) || m_Actor == nullptr) return;
  if (m_IsKinematic) {
    SetKinematicTargetRotation(rotation);
    m_PoseFlags &= ~kPoseTransformDriven;
    return;
  }
  kit3d::Pose pose = m_Actor->getGlobalPose();
  pose.q = ToKit(rotation);
  m_Actor->setGlobalPose(pose, true);
}

bool Rigidbody::IsSleeping() const { return m_Actor != nullptr && m_Actor->isSleeping(); }

// Does nothing without an actor, outside a scene or for a kinematic actor, so the setters can call
// it without checks of their own.
void Rigidbody::WakeUp() {
  if (m_Actor == nullptr || m_Actor->getScene() == nullptr) return;
  if ((m_Actor->getRigidBodyFlags() & kit3d::kRigidBodyKinematic) != 0) return;
  m_Actor->wakeUp();
}

// Constraints: frozen position axes hold the centre of mass where the Transform had it before the step,
// frozen rotation axes lose their inertia and their angular velocity.

void Rigidbody::ApplyConstraints() {
  if (m_Actor == nullptr) return;
  const kit3d::Pose actorPose = m_Actor->getGlobalPose();
  const kit3d::Pose massFrame = m_Actor->getCMassLocalPose();
  const Quaternionf ra = FromKit(actorPose.q);
  const Vector3f c = FromKit(massFrame.p);
  Vector3f v = FromKit(m_Actor->getLinearVelocity());
  // Works on the centre of mass in world space, not on the actor's origin: rotation about the
  // centre moves the origin, and holding the origin would resist it.
  Vector3f target = FromKit(actorPose.p) + RotateVectorByQuat(ra, c);
  const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
  if (transform != nullptr) {
    // Where the centre would be if the body still stood at its Transform.
    const Vector3f held = transform->GetPosition() + RotateVectorByQuat(transform->GetRotation(), c);
    const int32_t bits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int axis = 0; axis < 3; ++axis) {
      if ((m_Constraints & bits[axis]) == 0) continue;
      target[axis] = held[axis];
      v[axis] = 0.0f;
    }
  }
  if (!m_IsKinematic) m_Actor->setLinearVelocity(ToKit(v), false);
  if (m_Constraints & kFreezeRotation) {
    // Turns the mass frame into world space. The tensor is diagonal only in the mass frame, so the
    // angular velocity is brought there before single axes are cleared, and turned back
    // afterwards.
    const Quaternionf rm = ra * FromKit(massFrame.q);
    Vector3f w = RotateVectorByQuat(Conjugate(rm), FromKit(m_Actor->getAngularVelocity()));
    Vector3f inertia = FromKit(m_Actor->getMassSpaceInertiaTensor());
    const int32_t bits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis) {
      // An axis with no inertia left is already frozen, so calling this again changes nothing.
      if ((m_Constraints & bits[axis]) == 0 || !(inertia[axis] > 0.0f)) continue;
      inertia[axis] = 0.0f;
      w[axis] = 0.0f;
      changed = true;
    }
    if (changed) {
      m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
      if (!m_IsKinematic) m_Actor->setAngularVelocity(ToKit(RotateVectorByQuat(rm, w)), true);
    }
  }
  kit3d::Pose placed = actorPose;
  // Turns the centre back into an origin. Unrotated, with centre (0, 1, 0), actor at (5, 2, 0),
  // Transform at (4, 2, 0) and X frozen, the target goes from (5, 3, 0) to (4, 3, 0) and the actor
  // lands at (4, 2, 0).
  placed.p = ToKit(target - RotateVectorByQuat(ra, c));
  m_Actor->setGlobalPose(placed, false);
}

void Rigidbody::TransformChanged(int32_t mask) {
  if (m_Actor == nullptr || GetGameObjectPtr() == nullptr) return;
  // Comes before the early returns, because the depth order has to follow even when the body keeps
  // its pose.
  if (mask & 0x20) UpdateDepthOrdering();
  // The step's own write-back and interpolation move the Transform: an awake simulated body keeps its pose.
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  if (manager != nullptr && !manager->GetTransformMessagesEnabled() && !m_IsKinematic && !m_Actor->isSleeping()) return;
  const Transform* transform = GetGameObject().GetTransform();
  if (transform == nullptr) return;
  kit3d::Pose pose = m_Actor->getGlobalPose();
  const bool position = (mask & 0x01) != 0, rotation = (mask & 0x02) != 0, scale = (mask & 0x08) != 0;
  // A scale change takes the whole pose from the Transform. When only rotation or only position
  // changed, the other half stays the actor's own, which may be ahead of the Transform.
  if ((position && rotation) || scale) {
    pose = {ToKit(transform->GetRotation()), ToKit(transform->GetPosition())};
  } else if (rotation) {
    pose.q = ToKit(transform->GetRotation());
  } else if (position) {
    pose.p = ToKit(transform->GetPosition());
  } else {
    return;
  }
  if (m_IsKinematic) {
    // With this bit set the kinematic body gets only a target and moves there in the step;
    // otherwise it is also placed at once.
    if ((mask & 0x10) == 0) m_Actor->setGlobalPose(pose, true);
    if ((position && rotation) || scale) {
      if (m_InScene) m_Actor->setKinematicTarget(pose);
    } else if (rotation) {
      // A half change goes through the helpers, which merge it with a pending target instead of
      // replacing that target whole.
      SetKinematicTargetRotation(FromKit(pose.q));
    } else {
      SetKinematicTargetPosition(FromKit(pose.p));
    }
    m_PoseFlags |= kPoseTransformDriven;
    return;
  }
  m_Actor->setGlobalPose(pose, true);
  if (m_Interpolation != nullptr) m_Interpolation->skip = 1;
}
