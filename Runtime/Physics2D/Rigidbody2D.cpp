/*
 * Keeps one Box2D body in step with a component's settings and its Transform. Settings live in
 * members whether or not a body exists, and the setters push them to the body when there is one.
 * AfterLoad creates the body, while Deactivate and the destructor release the colliders before
 * destroying it. On a dynamic body a mass recalculation comes back through ApplyMassRule, which
 * fixes mass and inertia and rebuilds the freeze joints. Messages drive the rest: a Transform
 * change moves the body, and root motion becomes a velocity plus a turn that lasts one step.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/GameObjects/RootMotion.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/ClampToRange.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// CreateBody stores the component's address in the user data. A body created without one yields
// null, which ApplyMassRule relies on.
Rigidbody2D* OwnerOf(b2Body& body) { return reinterpret_cast<Rigidbody2D*>(body.GetUserData().pointer); }

void HandleTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<Rigidbody2D*>(receiver)->TransformChanged(data->intValue);
}

void HandleLayersChanged(Object* receiver, int32_t, MessageData*) { static_cast<Rigidbody2D*>(receiver)->WakeUp(); }

// The payload is passed on by reference, because ApplyRootMotion marks it as applied in place.
void HandleRootMotion(Object* receiver, int32_t, MessageData* data) {
  if (data->pointerValue != nullptr)
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(data->pointerValue));
}

}  // namespace

float ZAngleOfRotation(const Quaternionf& rotation) {
  // q and -q are the same rotation, but only w >= 0 keeps the result within -pi to pi. For 90
  // degrees z = w = 0.7071 gives pi/2; the negated pair would give -3pi/2 without the flip.
  const Quaternionf q = rotation.w < 0.0f ? -rotation : rotation;
  return 2.0f * std::atan2(q.z, q.w);
}

Rigidbody2D::Rigidbody2D(MemLabel label, CreationMode mode) : Component(label, mode) {}

// After a Deactivate both calls return at once, since m_Body is already null.
Rigidbody2D::~Rigidbody2D() {
  // Destroyed without a deactivation: the colliders must not keep fixtures of a body that is gone.
  ReleaseColliders(false);
  DestroyBody();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Rigidbody2D)

void Rigidbody2D::InitializeClass() {
  // The parameter kind in each registration has to match what the handler unpacks: an int mask
  // here, nothing for layers, a pointer for root motion.
  GameObject::RegisterMessageHandler(kClassIDRigidbody2D, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDRigidbody2D, Messages::kOnLayersChanged, &HandleLayersChanged,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDRigidbody2D, Messages::kOnAnimatorMoveBuiltin, &HandleRootMotion,
                                     kMessageParamRootMotion);
}

// Touches members only; an existing body keeps its old values until AfterLoad or a setter pushes
// the new ones.
void Rigidbody2D::Reset() {
  Super::Reset();
  m_UseAutoMass = false;
  m_Mass = 1.0f;
  m_LinearDrag = 0.0f;
  m_AngularDrag = 0.05f;
  m_GravityScale = 1.0f;
  m_IsKinematic = false;
  m_Constraints = 0;
  m_Interpolate = kInterpolateNone;
  m_SleepingMode = kStartAwake;
  m_CollisionDetection = 0;
}

void Rigidbody2D::CheckConsistency() {
  Super::CheckConsistency();
  // The lower bound keeps the mass above zero, since Box2D divides by the mass of a dynamic body.
  m_Mass = ClampToRange(m_Mass, kMinimumMass, kMaximumMass);
  m_LinearDrag = ClampToRange(m_LinearDrag, 0.0f, kMaximumDrag);
  m_AngularDrag = ClampToRange(m_AngularDrag, 0.0f, kMaximumDrag);
  m_GravityScale = ClampToRange(m_GravityScale, -kMaximumGravityScale, kMaximumGravityScale);
  // An out-of-range mode falls back to its default instead of the nearest valid value: an
  // interpolation of 3 becomes none, a sleeping mode of 7 becomes kStartAwake.
  if (m_Interpolate > kExtrapolate) m_Interpolate = kInterpolateNone;
  if (m_SleepingMode > kStartAsleep) m_SleepingMode = kStartAwake;
  if (m_CollisionDetection > 1) m_CollisionDetection = 0;
}

void Rigidbody2D::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Comes first so that the setters below find a body. If the world does not exist yet, m_Body
  // stays null and they only store their values.
  if (IsAttached() && GetGameObject().IsActive() && m_Body == nullptr) CreateBody();
  // A body created just above already took these settings from its definition. Modes without bits
  // 1 and 4, such as 0, may meet an older body, so the settings are applied again.
  if ((mode & (1 | 4)) == 0) {
    // SetMass refuses to work under auto-mass and logs a warning, so that case goes straight to
    // the recalculation. Either way the joints are rebuilt from the current constraints.
    if (m_UseAutoMass)
      RecalculateMassData();
    else
      SetMass(m_Mass);
    m_LinearDrag = ClampToRange(m_LinearDrag, 0.0f, kMaximumDrag);
    m_AngularDrag = ClampToRange(m_AngularDrag, 0.0f, kMaximumDrag);
    if (m_Body != nullptr) {
      m_Body->SetLinearDamping(m_LinearDrag);
      // A pending one-step turn needs zero angular damping. The new drag is not lost:
      // RestorePendingAngularVelocity reads m_AngularDrag when the turn ends.
      if (!m_AngularVelocityRestore) m_Body->SetAngularDamping(m_AngularDrag);
    }
    SetGravityScale(m_GravityScale);
    SetIsKinematic(m_IsKinematic);
    // With the three poses equal and the previous one marked invalid, interpolation has no old
    // movement to blend from.
    m_PreviousPoseValid = false;
    m_PreviousPose = m_LastPose = m_ShownPose;
    if (m_Body != nullptr) m_Body->SetBullet(m_CollisionDetection == 1);
    SetSleepingMode(m_SleepingMode);
  }
  // Added by code: the colliders already on the game object and below move onto the new body.
  if ((mode & 4) != 0 && IsAttached()) {
    dynamic_array<Component*> colliders(kMemTempAlloc);
    GetComponentsInChildren(GetGameObject(), true, kClassIDCollider2D, colliders);
    for (Component* component : colliders) {
      auto* collider = static_cast<Collider2D*>(component);
      if (collider->GetEnabled()) collider->Recreate(false, nullptr);
    }
  }
  // Runs after the colliders have been recreated, because RefreshColliders skips those without
  // fixtures.
  if (mode == 0 || (mode & (4 | 16)) != 0) RefreshColliders();
}

void Rigidbody2D::Deactivate(int mode) {
  // Has to precede DestroyBody, which clears m_Body and with it the way to the fixtures. Colliders
  // are rehomed only if the game object stays active, that is, when just this component goes.
  ReleaseColliders(IsAttached() && GetGameObject().IsActive());
  DestroyBody();
  Super::Deactivate(mode);
}

void Rigidbody2D::ReleaseColliders(bool rehome) {
  if (m_Body == nullptr) return;
  if (m_Body->GetFixtureList() != nullptr) {
    // The colliders are collected before any is touched, because destroying fixtures changes the
    // linked list that would otherwise be walked.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    // Colliders move to the next body up (or the ground) when their game object stays active.
    for (Collider2D* collider : colliders) {
      if (rehome)
        collider->Recreate(false, this);
      else
        collider->DestroyFixtures(false);
    }
  }
  // Outside the fixture check, so the listener is told even if the body has no fixtures left.
  if (Physics2DWorld* holder = GetPhysics2DWorld(); holder != nullptr && holder->GetListener() != nullptr)
    holder->GetListener()->OnRigidbodyRemoved(this);
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const {
  out.clear();
  if (m_Body == nullptr) return 0;
  for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    if (Collider2D* collider = ColliderOf(*fixture)) out.push_back(collider);
  // A collider can own several fixtures and then appears more than once. Sorting puts equal
  // pointers side by side, as std::unique requires: fixtures owned by B, A, B end as two entries.
  std::sort(out.begin(), out.end());
  out.resize_uninitialized(static_cast<size_t>(std::unique(out.begin(), out.end()) - out.begin()));
  return static_cast<int>(out.size());
}

void Rigidbody2D::RefreshColliders() {
  if (m_Body == nullptr) return;
  dynamic_array<Collider2D*> colliders(kMemTempAlloc);
  GetAttachedColliders(colliders);
  for (Collider2D* collider : colliders)
    if (collider->GetEnabled() && !collider->GetFixtures().empty()) collider->Refilter();
  // Box2D does not simulate sleeping bodies, so the body must be awake for changed filters or a
  // new place to take effect in the next step.
  m_Body->SetAwake(true);
}

void Rigidbody2D::CreateBody() {
  // Repeated calls are harmless: an existing body is kept, and settings changed since then are not
  // applied here.
  if (m_Body != nullptr) return;
  Physics2DWorld* holder = GetPhysics2DWorld();
  if (holder == nullptr || holder->GetWorld() == nullptr) return;
  b2BodyDef def;
  def.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
  // The mass rule finds the component through this address, so the component must stay at it for
  // as long as the body lives.
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  def.bullet = m_CollisionDetection == 1;
  def.linearDamping = m_LinearDrag;
  def.angularDamping = m_AngularDrag;
  def.gravityScale = m_GravityScale;
  def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
  // The two flags together express the mode: kNeverSleep gives allowSleep false and awake true,
  // kStartAsleep gives allowSleep true and awake false.
  def.allowSleep = m_SleepingMode != kNeverSleep;
  def.awake = m_SleepingMode != kStartAsleep;
  def.enabled = true;
  if (IsAttached() && GetGameObject().IsActive()) {
    if (Transform* transform = GetGameObject().GetTransform()) {
      // The full 3D pose is kept in m_ShownPose, while Box2D receives only x, y and the angle
      // about z. Without an active game object the body starts at the definition's origin.
      transform->GetPositionAndRotation(m_ShownPose.position, m_ShownPose.rotation);
      def.position.Set(m_ShownPose.position.x, m_ShownPose.position.y);
      def.angle = ZAngleOfRotation(m_ShownPose.rotation);
    }
  }
  m_Body = holder->GetWorld()->CreateBody(&def);
  // m_Body must be assigned by now, since this call and the joint rebuild inside it return on
  // null. No fixture exists yet, so a dynamic body gets m_Mass and, unless rotation is frozen, an
  // inertia of 1.
  RecalculateMassData();
  m_PreviousPoseValid = false;
  m_PreviousPose = m_LastPose = m_ShownPose;
  if (Physics2DManager* manager = GetPhysics2DManager()) manager->AddRigidbodyByDepth(*this);
}

void Rigidbody2D::DestroyBody() {
  if (m_Body == nullptr) return;
  // Box2D destroys a body's joints along with it, which would leave the two joint members
  // dangling. They are therefore destroyed and cleared first.
  RebuildConstraintJoints(true);
  if (Physics2DWorld* holder = GetPhysics2DWorld(); holder != nullptr && holder->GetWorld() != nullptr)
    holder->GetWorld()->DestroyBody(m_Body);
  m_Body = nullptr;
  if (Physics2DManager* manager = GetPhysics2DManager()) manager->RemoveRigidbody(*this);
}

// No mass is set here directly. For a dynamic body ResetMassData ends in ApplyMassRule, which puts
// in m_Mass and rebuilds the joints.
void Rigidbody2D::RecalculateMassData() {
  if (m_Body == nullptr) return;
  m_Body->ResetMassData();
  // Kinematic bodies never reach the mass rule, but their frozen axes still need their joints.
  if (m_Body->GetType() != b2_dynamicBody) RebuildConstraintJoints(false);
}

// Mass and inertia are both input and output: they arrive with Box2D's values and leave with those
// the body will use.
void Rigidbody2D::ApplyMassRule(b2Body* body, const b2Vec2& localCenter, float& mass, float& inertia) {
  Rigidbody2D* self = OwnerOf(*body);
  // Bodies of other worlds (and of the engine's without a component) keep Box2D's own result.
  if (self == nullptr) return;
  // Box2D's total, 1 when no fixture carries density.
  float total = mass > 0.0f ? mass : 1.0f;
  if (self->m_UseAutoMass) {
    // Auto-mass overwrites the authored mass, so GetMass and serialisation see the computed value.
    // Making total equal to it leaves the ratio below at 1, and Box2D's inertia unscaled.
    self->m_Mass = ClampToRange(total, kMinimumMass, kMaximumMass);
    total = self->m_Mass;
  }
  // Zero inertia means no rotation to Box2D. Otherwise inertia scales with the mass: Box2D's mass
  // 2 and inertia 0.5 with m_Mass 4 give 4 / 2 * 0.5 = 1. With nothing to scale, 1 is used.
  if (body->IsFixedRotation())
    inertia = 0.0f;
  else if (inertia > 0.0f)
    inertia = self->m_Mass / total * inertia;  // Box2D's inertia is already about the centre
  else
    inertia = 1.0f;
  mass = self->m_Mass;
  // The centre has not moved yet: the joints anchor where it is about to be.
  const b2Vec2 worldCenter = b2Mul(body->GetTransform(), localCenter);
  self->RebuildConstraintJoints(false, &worldCenter);
}

// Joints are rebuilt, not adjusted, because their anchors are fixed at creation. Without a
// worldCenter the body's current centre of mass is the anchor.
void Rigidbody2D::RebuildConstraintJoints(bool onlyDestroy, const b2Vec2* worldCenter) {
  if (m_Body == nullptr) return;
  b2World* world = m_Body->GetWorld();
  // A changed flag makes Box2D recompute the mass data, which on a dynamic body re-enters this
  // method through ApplyMassRule. The inner call finds the flag already set, so the nesting ends
  // there. Doing this before the loop lets the outer call destroy the joints the inner one made,
  // instead of losing track of them.
  if (!onlyDestroy) m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
  for (b2Joint** joint : {&m_FreezeXJoint, &m_FreezeYJoint}) {
    if (*joint != nullptr) world->DestroyJoint(*joint);
    *joint = nullptr;
  }
  if (onlyDestroy) return;
  Physics2DWorld* holder = GetPhysics2DWorld();
  if (holder == nullptr || holder->GetGroundBody() == nullptr) return;
  const b2Vec2 anchor = worldCenter != nullptr ? *worldCenter : m_Body->GetWorldCenter();
  // The axis is the direction that stays free, so freezing X uses (0, 1) and freezing Y uses (1,
  // 0). With both bits set only rotation is left.
  const struct {
    int32_t bit;
    b2Vec2 axis;
    b2Joint** joint;
  } axes[] = {{kFreezePositionX, b2Vec2(0.0f, 1.0f), &m_FreezeXJoint}, {kFreezePositionY, b2Vec2(1.0f, 0.0f), &m_FreezeYJoint}};
  for (const auto& axis : axes) {
    if ((m_Constraints & axis.bit) == 0) continue;
    // The point-on-line constraint removes motion across the axis; a spring of frequency 0 (no
    // stiffness, no damping) leaves the body free along it and in rotation.
    b2WheelJointDef def;
    // Initialize derives local anchors from where the two bodies are now, so the joint holds the
    // present position. This is why a moved body needs its joints rebuilt.
    def.Initialize(holder->GetGroundBody(), m_Body, anchor, axis.axis);
    def.stiffness = 0.0f;
    def.damping = 0.0f;
    def.enableMotor = false;
    def.collideConnected = true;
    *axis.joint = world->CreateJoint(&def);
  }
}

void Rigidbody2D::SetMass(float mass) {
  if (m_UseAutoMass) {
    ORVEX_LOG_WARNING_OBJECT("Mass cannot be set on the rigid-body when it is using auto-mass.", GetInstanceID());
    return;
  }
  m_Mass = ClampToRange(mass, kMinimumMass, kMaximumMass);
  RecalculateMassData();
}

void Rigidbody2D::SetGravityScale(float scale) {
  m_GravityScale = ClampToRange(scale, -kMaximumGravityScale, kMaximumGravityScale);
  // The member is updated in any case; the tolerance only avoids disturbing the body for an
  // unchanged value. A new scale of 0 does not wake it, as no new pull sets in.
  if (m_Body == nullptr || std::fabs(m_Body->GetGravityScale() - m_GravityScale) <= 1e-6f) return;
  m_Body->SetGravityScale(m_GravityScale);
  if (m_GravityScale != 0.0f) m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic) {
  m_IsKinematic = kinematic;
  if (m_Body == nullptr) return;
  dynamic_array<Collider2D*> colliders(kMemTempAlloc);
  GetAttachedColliders(colliders);
  for (Collider2D* collider : colliders) collider->Recreate(true, nullptr);
  // On a real change Box2D recomputes the mass data, so a body turning dynamic gets its mass
  // through ApplyMassRule. If the type is the same, the call does nothing.
  m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
  if (!kinematic) return;
  // A pending one-step turn is left to finish. Zeroing the saved velocity makes the later restore
  // stop the rotation.
  if (m_AngularVelocityRestore) {
    m_SavedAngularVelocity = 0.0f;
    return;
  }
  // Directly, not through the setters: they would wake the body.
  const bool awake = m_Body->IsAwake();
  m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  if (!m_Body->IsFixedRotation()) m_Body->SetAngularVelocity(0.0f);
  if (!awake) m_Body->SetAwake(false);
}

void Rigidbody2D::SetSleepingMode(uint8_t mode) {
  m_SleepingMode = mode;
  if (m_Body == nullptr) return;
  // Only the permission to sleep changes on a live body; kStartAwake and kStartAsleep differ
  // solely when CreateBody fills the definition.
  m_Body->SetSleepingAllowed(mode != kNeverSleep);
}

Vector2f Rigidbody2D::GetVelocity() const {
  if (m_Body == nullptr) return Vector2f(0.0f, 0.0f);
  const b2Vec2& v = m_Body->GetLinearVelocity();
  return Vector2f(v.x, v.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity) {
  // Without a body the value is dropped, not kept for a later one.
  if (m_Body != nullptr) m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const {
  // During a one-step turn the body's own spin is only the means of turning, so the saved velocity
  // is reported.
  if (m_AngularVelocityRestore) return m_SavedAngularVelocity * kRadiansToDegrees;
  if (m_Body == nullptr) return 0.0f;
  return m_Body->GetAngularVelocity() * kRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  const float radians = degreesPerSecond * kDegreesToRadians;
  // Writing to the body now would spoil the turn and be overwritten by the restore, so the new
  // value replaces the saved one.
  if (m_AngularVelocityRestore) {
    m_SavedAngularVelocity = radians;
    return;
  }
  if (m_Body == nullptr || m_Body->GetType() == b2_staticBody || m_Body->IsFixedRotation()) return;
  m_Body->SetAngularVelocity(radians);
}

void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode) {
  if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody) return;
  m_Body->SetAwake(true);
  // With mass 4, an impulse of 2 changes the velocity by 0.5 at once, while a force of 2
  // accelerates by 0.5 per second during the step.
  if (mode == 0)
    m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
  else
    m_Body->ApplyLinearImpulse(b2Vec2(force.x, force.y), m_Body->GetWorldCenter(), true);
}

bool Rigidbody2D::IsSleeping() const { return m_Body != nullptr && !m_Body->IsAwake(); }

bool Rigidbody2D::IsActive() const { return m_Body != nullptr && m_Body->IsEnabled(); }

void Rigidbody2D::WakeUp() {
  if (m_Body != nullptr) m_Body->SetAwake(true);
}

void Rigidbody2D::ResetBody() {
  if (m_Body == nullptr) return;
  m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
  m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  if (!m_Body->IsFixedRotation()) m_Body->SetAngularVelocity(0.0f);
}

void Rigidbody2D::ApplyRootMotion(RootMotionData& motion) {
  // didApply keeps one motion from being applied twice when several receivers see the same data.
  if (m_Body == nullptr || motion.didApply) return;
  const float targetAngle = ZAngleOfRotation(motion.targetRotation);
  if (m_Body->GetType() == b2_kinematicBody) {
    const b2Vec2 position = m_Body->GetPosition();
    m_Body->SetTransform(b2Vec2(position.x + motion.deltaPosition.x, position.y + motion.deltaPosition.y), targetAngle);
  } else {
    const float weight = motion.gravityWeight;
    // Gravity pulls only with the share the animation leaves to physics.
    if (m_GravityScale > 0.0f) {
      const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
      const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, Physics2DWorld::kDefaultGravityY);
      // Cancels part of the gravity Box2D will add. With weight 0.25, gravity -9.81, scale 1 and
      // mass 2 the force is +14.715 against -19.62, leaving -4.905, a quarter.
      AddForce(gravity * (-(1.0f - weight) * m_GravityScale * m_Mass), 0);
    }
    const TimeManager* time = GetTimeManagerPtr();
    // Turns the frame's displacement into a velocity: 0.1 units in a 0.02 s frame become 5 units
    // per second.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    const Quaternionf rotation =
        IsAttached() && GetGameObject().GetTransform() != nullptr ? GetGameObject().GetTransform()->GetRotation()
                                                                  : Quaternionf::identity();
    // The blend happens in the body's own frame and is rotated back afterwards. With weight 0.25,
    // a local fall of -4 and an animated rise of 2 give 0.25 * -4 + 0.75 * 2 = 0.5 along the up
    // axis.
    const Quaternionf inverse = Conjugate(rotation);
    const b2Vec2& current = m_Body->GetLinearVelocity();
    const Vector3f localVelocity = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
    const Vector3f localDelta = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDelta);
    // Along the body's up axis the animation and physics share by the gravity weight; across it the
    // animation's motion holds.
    const Vector3f blended(localDelta.x, weight * localVelocity.y + (1.0f - weight) * localDelta.y, localDelta.z);
    const Vector3f world = RotateVectorByQuat(rotation, blended);
    if (m_Body->GetType() != b2_staticBody) m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
    RotateInOneStep(targetAngle);
  }
  m_Body->SetAwake(true);
  motion.didApply = true;
}

void Rigidbody2D::RotateInOneStep(float targetAngle) {
  if (m_Body == nullptr) return;
  const float difference = targetAngle - m_Body->GetAngle();
  // Box2D's angle is not wrapped, so the difference is brought into -pi to pi to turn the short
  // way: from 350 to 10 degrees is +20, not -340.
  const float d = std::atan2(std::sin(difference), std::cos(difference));
  // Saved only by the first call; a second one before the restore would store the artificial spin
  // as the real velocity.
  if (!m_AngularVelocityRestore) m_SavedAngularVelocity = m_Body->GetAngularVelocity();
  if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation()) {
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep;
    // The speed that covers the angle in one fixed step: 45 degrees in 0.02 s is 0.7854 / 0.02 =
    // 39.27 radians per second.
    m_Body->SetAngularVelocity(d / dt);
  }
  // Damping would slow the spin within the step and leave the turn short of its target.
  m_Body->SetAngularDamping(0.0f);
  m_AngularVelocityRestore = true;
}

void Rigidbody2D::RestorePendingAngularVelocity() {
  if (!m_AngularVelocityRestore || m_Body == nullptr) return;
  m_AngularVelocityRestore = false;
  if (m_Body->GetType() != b2_staticBody && !m_Body->IsFixedRotation()) m_Body->SetAngularVelocity(m_SavedAngularVelocity);
  m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::TransformChanged(int32_t mask) {
  if (m_Body == nullptr || !IsAttached()) return;
  Physics2DManager* manager = GetPhysics2DManager();
  const bool sync = manager == nullptr || manager->IsTransformSyncEnabled();
  // With syncing off, a pose being written back, or an awake body that is not kinematic, does not
  // follow the Transform. Kinematic and sleeping bodies still do.
  if (!sync && (m_PoseWrite || (m_Body->GetType() != b2_kinematicBody && m_Body->IsAwake()))) return;
  if ((mask & 0x20) != 0 && manager != nullptr) manager->AddRigidbodyByDepth(*this);
  Transform* transform = GetGameObject().GetTransform();
  if (transform == nullptr) return;
  Vector3f position;
  Quaternionf rotation;
  transform->GetPositionAndRotation(position, rotation);
  // Bit 0x01 marks a changed position and 0x02 a changed rotation. The check below needs the old
  // m_ShownPose, so that is overwritten only afterwards.
  bool moved = (mask & 0x01) != 0;
  // A Transform that only shows the interpolated pose has not been moved.
  if (moved && m_PreviousPoseValid && m_Interpolate == kInterpolate &&
      std::fabs(position.x - m_ShownPose.position.x) <= 0.0001f && std::fabs(position.y - m_ShownPose.position.y) <= 0.0001f)
    moved = false;
  if ((mask & 0x03) != 0) {
    m_ShownPose = {position, rotation};
    // Starting from the body's own pose leaves whatever the mask does not name untouched: a pure
    // rotation does not reset the position.
    b2Vec2 target = m_Body->GetPosition();
    float angle = m_Body->GetAngle();
    if ((mask & 0x01) != 0) target.Set(position.x, position.y);
    if ((mask & 0x02) != 0) angle = ZAngleOfRotation(rotation);
    if ((mask & 0x02) != 0 || moved) {
      // The body moves first, because the joints take their anchors from its new place.
      m_Body->SetTransform(target, angle);
      RefreshColliders();
      RebuildConstraintJoints(false);
    }
  }
  if (sync) {
    // A real move ends interpolation from the old place, so the body is not shown sliding over
    // from there.
    if (moved) {
      m_PreviousPoseValid = false;
      m_PreviousPose = m_LastPose = m_ShownPose;
    }
    // A rotation set from outside replaces a pending one-step turn; left in place, its spin would
    // carry the body past the new angle.
    if ((mask & 0x02) != 0) RestorePendingAngularVelocity();
  }
}

Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* disregard) {
  // Starts at the game object itself, so its own body wins over an ancestor's. Bodies that are
  // disregarded or on inactive game objects do not stop the climb, and null means none was found
  // up to the root.
  for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent()) {
    if (!transform->IsAttached()) continue;
    GameObject& owner = transform->GetGameObject();
    auto* body = static_cast<Rigidbody2D*>(owner.QueryComponentByExactClassID(kClassIDRigidbody2D));
    if (body != nullptr && body != disregard && owner.IsActive()) return body;
  }
  return nullptr;
}
