/*
 * Keeps one kit joint in step with the component's settings and with the Transforms of the two
 * bodies. EnsureKitJoint makes the kit joint with default frames, and FinalizeCreate, which does
 * nothing without one, then pushes the settings, brings the actors up to date and has
 * UpdateJointFrames compute the real frames. Cleanup releases the kit joint and marks the frames
 * dirty, so the next one gets its frames even if its actors are unchanged. The kit joint's
 * userData leads back to the component.
 */
#include "Runtime/Physics/Joint.h"

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/VectorFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsManager.h"

// Named apart from the other physics units' helpers, which may share a unit with these.
namespace joint_component {

// The rotation whose x axis is x and whose y axis is y, z being x × y.
Quaternionf RotationOfAxes(const Vector3f& x, const Vector3f& y) {
  // x and y must be orthonormal for this to be a rotation. x = (1,0,0) and y = (0,1,0) give z =
  // (0,0,1), the identity.
  Matrix3x3f m;
  m.SetAxes(x, y, Cross(x, y));
  Quaternionf q;
  Matrix3x3ToQuaternion(m, q);
  return NormalizeSafe(q);
}

}  // namespace joint_component

using joint_component::RotationOfAxes;

// Infinite limits mean the joint doesn't break; FinalizeCreate turns them into the finite value
// the kit expects.
Joint::Joint(MemLabel label, CreationMode mode)
    : Super(label, mode),
      m_BreakForce(std::numeric_limits<float>::infinity()),
      m_BreakTorque(std::numeric_limits<float>::infinity()) {}

Joint::~Joint() = default;

Joint* Joint::FromKitJoint(const kit3d::D6Joint& joint) { return static_cast<Joint*>(joint.userData); }

void Joint::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject != nullptr && gameObject->IsActive())
    Create();
  else
    Cleanup();
}

void Joint::Deactivate(int mode) {
  Super::Deactivate(mode);
  Cleanup();
}

void Joint::ReleaseBeforeDestroy() {
  // Comes before the base's release because Cleanup still looks up both bodies to wake them.
  Cleanup();
  Super::ReleaseBeforeDestroy();
}

// May be called repeatedly: without a kit joint it returns before waking anything. The bodies are
// woken after the release, since a sleeping body that the joint held in place would otherwise stay
// there.
void Joint::Cleanup() {
  if (m_Joint == nullptr) return;
  m_Joint->release();
  m_Joint = nullptr;
  m_FramesDirty = true;
  if (Rigidbody* connected = ResolvedConnectedBody()) connected->WakeUp();
  if (Rigidbody* own = OwnBody()) own->WakeUp();
}

void Joint::Reset() {
  Super::Reset();
  // The engine has no renderer bounds to place the anchor on: it starts at the origin.
  m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
  m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
  m_AutoConfigureConnectedAnchor = true;
  m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CheckConsistency() {
  Super::CheckConsistency();
  Rigidbody* own = OwnBody();
  // A body can't be joined to itself. Dropping the reference makes this a joint to the world.
  if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID()) m_ConnectedBody = PPtr<Rigidbody>();
}

Rigidbody* Joint::OwnBody() const {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->QueryComponentByExactClassID(kClassIDRigidbody))
                               : nullptr;
}

Rigidbody* Joint::ResolvedConnectedBody() const { return m_ConnectedBody.Get(); }

// Setters.

void Joint::SetAxis(const Vector3f& axis) {
  m_Axis = axis;
  UpdateFramesIfActive(kFrameOrientations);
}

void Joint::SetAnchor(const Vector3f& anchor) {
  m_Anchor = anchor;
  UpdateFramesIfActive(kFramePositions);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor) {
  m_ConnectedAnchor = anchor;
  UpdateFramesIfActive(kFramePositions);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value) {
  m_AutoConfigureConnectedAnchor = value;
  // Both parts are refreshed, and switching the option on also overwrites the stored connected
  // anchor through GetWorldConnectedAnchor.
  UpdateFramesIfActive(kFrameOrientations | kFramePositions);
}

void Joint::SetEnableCollision(bool value) {
  m_EnableCollision = value;
  if (m_Joint != nullptr) m_Joint->setConstraintFlag(kit3d::kConstraintCollisionEnabled, value);
}

// The kit's flag has the opposite sense, hence the negation. The response threshold changes with
// it: 0 with preprocessing, 1e-8 without. FinalizeCreate calls this too, so that a new kit joint
// gets both.
void Joint::SetEnablePreprocessing(bool value) {
  m_EnablePreprocessing = value;
  if (m_Joint == nullptr) return;
  m_Joint->setConstraintFlag(kit3d::kConstraintDisablePreprocessing, !value);
  m_Joint->setMinResponseThreshold(value ? 0.0f : 1e-8f);
}

void Joint::GetConstraintForce(Vector3f& force, Vector3f& torque) const {
  // Cleared first, so callers read zeros rather than stale values when there is no kit joint.
  force = torque = Vector3f(0.0f, 0.0f, 0.0f);
  if (m_Joint == nullptr) return;
  kit3d::Vec3 f, t;
  m_Joint->getForce(f, t);
  force = FromKit(f);
  torque = FromKit(t);
}

// Frames.

void Joint::LocalAxes(const Vector3f& secondary, Vector3f& axis, Vector3f& normal) const {
  // An axis too short to give a direction falls back to x. The limit is on the squared length:
  // (0.003,0,0) gives 0.000009 and is replaced, (0.004,0,0) gives 0.000016 and is kept.
  axis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
  normal = secondary;
  OrthoNormalize(axis, normal);
}

void Joint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const {
  const Transform& transform = *GetGameObject().GetTransform();
  Vector3f localAxis, localNormal;
  // The secondary axis is perpendicular to both the axis and the anchor: axis (1,0,0) with anchor
  // (0,1,0) gives (0,0,1). The fallback for a short axis is repeated here because the cross
  // product is taken before LocalAxes can apply its own.
  LocalAxes(Cross(SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis, m_Anchor), localAxis, localNormal);
  anchor = transform.TransformPoint(m_Anchor);
  axis = transform.TransformDirection(localAxis);
  normal = transform.TransformDirection(localNormal);
}

// Returns a world point, but with autoConfigure it also overwrites m_ConnectedAnchor. The stored
// value is in the connected body's space, or in world space without one. An anchor at world
// (5,1,0) and an unrotated, unscaled body at (3,0,0) store (2,1,0) and return (5,1,0).
Vector3f Joint::GetWorldConnectedAnchor(bool autoConfigure) {
  Rigidbody* connected = ResolvedConnectedBody();
  const Transform* other = connected != nullptr ? connected->GetGameObject().GetTransform() : nullptr;
  if (autoConfigure) {
    const Vector3f world = GetGameObject().GetTransform()->TransformPoint(m_Anchor);
    if (other == nullptr) {
      m_ConnectedAnchor = world;
      return world;
    }
    m_ConnectedAnchor = other->InverseTransformPoint(world);
  }
  return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::UpdateJointFrames(int32_t flags) {
  if (m_Joint == nullptr) return;
  Vector3f anchor, axis, normal;
  GetWorldFrame(anchor, axis, normal);
  const Vector3f connectedAnchor = GetWorldConnectedAnchor(m_AutoConfigureConnectedAnchor);
  // A body frame has its Transform's position and rotation, and no scale.
  const auto localPose = [&](kit3d::Pose pose, const Transform& body, const Vector3f& worldAnchor) {
    // The offset is only rotated into the body's space, so the scale stays in the distance. For an
    // unrotated body at (1,0,0) with scale 2, a local anchor of (1,0,0) is at world (3,0,0) and
    // gives (2,0,0).
    if (flags & kFramePositions) pose.p = ToKit(body.InverseTransformDirection(worldAnchor - body.GetPosition()));
    if (flags & kFrameOrientations)
      pose.q = ToKit(RotationOfAxes(body.InverseTransformDirection(axis), body.InverseTransformDirection(normal)));
    return pose;
  };
  // Starts from the current pose, so whichever part flags leaves out keeps its value.
  m_Joint->setLocalPose(0, localPose(m_Joint->getLocalPose(0), *GetGameObject().GetTransform(), anchor));
  kit3d::Pose other = m_Joint->getLocalPose(1);
  if (Rigidbody* connected = ResolvedConnectedBody()) {
    other = localPose(other, *connected->GetGameObject().GetTransform(), connectedAnchor);
  } else {
    // Without a connected body the second frame is relative to the world, so the world values go
    // in unchanged.
    if (flags & kFramePositions) other.p = ToKit(connectedAnchor);
    if (flags & kFrameOrientations) other.q = ToKit(RotationOfAxes(axis, normal));
  }
  m_Joint->setLocalPose(1, other);
}

// Creation.

bool Joint::EnsureKitJoint() {
  // An existing kit joint is kept as it is; FinalizeCreate is what moves it to other actors.
  if (m_Joint != nullptr) return true;
  kit3d::Physics* sdk = GetPhysicsSDK();
  if (sdk == nullptr) return false;
  Rigidbody* own = OwnBody();
  if (own == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Joint cannot be created: its game object has no Rigidbody.", GetInstanceID());
    return false;
  }
  // The Rigidbody may not have built its actor yet, so the joint asks for it rather than depend on
  // the order in which components load.
  if (own->GetActor() == nullptr) own->CreateActor(true);
  if (own->GetActor() == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Joint cannot be created: its Rigidbody has no physics body.", GetInstanceID());
    return false;
  }
  Rigidbody* connected = ResolvedConnectedBody();
  kit3d::RigidActor* other = connected != nullptr ? connected->GetActor() : nullptr;
  // Both poses are placeholders until UpdateJointFrames runs. A null second actor ties the joint
  // to the world.
  m_Joint = kit3d::D6JointCreate(*sdk, own->GetActor(), kit3d::Pose{}, other, kit3d::Pose{});
  if (m_Joint == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Joint cannot be created: the physics kit refused it.", GetInstanceID());
    return false;
  }
  m_Joint->userData = this;
  return true;
}

// SetBreakForce and SetBreakTorque only store their values, which reach the kit here.
void Joint::FinalizeCreate() {
  if (m_Joint == nullptr) return;
  const auto finite = [](float value) { return std::isinf(value) ? Joint::kLargestFloat : value; };
  m_Joint->setBreakForce(finite(m_BreakForce), finite(m_BreakTorque));
  m_Joint->userData = this;
  SetEnablePreprocessing(m_EnablePreprocessing);
  m_Joint->setConstraintFlag(kit3d::kConstraintCollisionEnabled, m_EnableCollision);
  m_Joint->setConstraintFlag(kit3d::kConstraintVisualization, false);

  kit3d::RigidActor* actors[2] = {nullptr, nullptr};
  m_Joint->getActors(actors[0], actors[1]);
  bool changed = false;
  Rigidbody* own = OwnBody();
  if (own != nullptr) {
    // The actor is compared only after this call, against what the kit joint holds, so a body
    // whose actor has been replaced is noticed.
    own->CreateActor(true);
    // The frames are worked out from the Transforms, so the actor must stand where its Transform
    // does or the joint would start out displaced.
    own->SyncPoseFromTransform();
    if (actors[0] != own->GetActor()) {
      actors[0] = own->GetActor();
      changed = true;
    }
  }
  kit3d::RigidActor* other = nullptr;
  Rigidbody* connected = ResolvedConnectedBody();
  if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive()) {
    connected->CreateActor(true);
    connected->SyncPoseFromTransform();
    other = connected->GetActor();
  }
  // Changing either actor also calls for new frames, since each frame is relative to its actor.
  if (other != actors[1] || changed) {
    actors[1] = other;
    if (actors[0] != nullptr) m_Joint->setActors(actors[0], actors[1]);
    UpdateJointFrames(kFrameOrientations | kFramePositions);
  }
  // Covers a newly made kit joint that already has the right actors: no change is detected above,
  // yet its frames are still the default ones.
  if (m_FramesDirty) {
    UpdateJointFrames(kFrameOrientations | kFramePositions);
    m_FramesDirty = false;
  }
}
