/*
 * Keeps the twist range, the swing cone and their springs as records in degrees and turns them
 * into the kit joint's limits in radians. Each limit or spring setter clamps and stores its record
 * first; if a kit joint exists, it then reads the kit's current limit, changes its own part and
 * writes the whole back. Create prepares the axes and runs the stored records through these same
 * setters, so values set before the kit joint exists still reach it.
 */
#include "Runtime/Physics/CharacterJoint.h"

#include <algorithm>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CharacterJoint)

// Named apart from the other physics units' helpers, which may share a unit with these.
namespace character_joint {

constexpr float kPi = 3.14159274f;
// A full turn is 2 pi: 90 degrees give 0.25 * 2 * pi, about 1.5708.
float Radians(float degrees) { return degrees / 360.0f * 2.0f * kPi; }
float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }

}  // namespace character_joint

using character_joint::Clamp;
using character_joint::Radians;

CharacterJoint::CharacterJoint(MemLabel label, CreationMode mode) : Super(label, mode) {}
CharacterJoint::~CharacterJoint() = default;

void CharacterJoint::Reset() {
  Super::Reset();
  m_TwistLimitSpring = m_SwingLimitSpring = SoftJointLimitSpring{};
  // Assigning empty records also zeroes bounciness and contact distance, so just the angles need a
  // value afterwards. These lines fill the records alone; the kit joint gets them through Create
  // or a setter.
  m_LowTwistLimit = m_HighTwistLimit = m_Swing1Limit = m_Swing2Limit = SoftJointLimit{};
  m_LowTwistLimit.limit = -20.0f;
  m_HighTwistLimit.limit = 70.0f;
  m_Swing1Limit.limit = 40.0f;
  m_Swing2Limit.limit = 40.0f;
  m_ProjectionDistance = 0.1f;
  m_ProjectionAngle = 180.0f;
}

// Works on copies. Both records are clamped before they are compared, so an out-of-range partner
// cannot pull the result out of -177..177. The result keeps the bounciness and contact distance of
// its own side and takes its angle from the pair: with low 50 and high 20 the low side gives 20
// and the high side 50.
SoftJointLimit CharacterJoint::ClampTwistLimit(SoftJointLimit low, SoftJointLimit high, bool highSide) {
  for (SoftJointLimit* record : {&low, &high}) {
    record->bounciness = Clamp(record->bounciness, 0.0f, 1.0f);
    record->contactDistance = Clamp(record->contactDistance, 0.0f, kMaximum);
    record->limit = Clamp(record->limit, -177.0f, 177.0f);
  }
  SoftJointLimit result = highSide ? high : low;
  result.limit = highSide ? std::max(low.limit, high.limit) : std::min(low.limit, high.limit);
  return result;
}

SoftJointLimit CharacterJoint::ClampSwingLimit(SoftJointLimit limit) {
  limit.bounciness = Clamp(limit.bounciness, 0.0f, 1.0f);
  limit.contactDistance = Clamp(limit.contactDistance, 0.0f, kMaximum);
  // An angle of exactly 0 stays 0, because the swing setters read it as a locked axis. Anything
  // else is brought into 3..177: 1 becomes 3 and 200 becomes 177.
  if (limit.limit != 0.0f) limit.limit = Clamp(limit.limit, 3.0f, 177.0f);
  return limit;
}

SoftJointLimitSpring CharacterJoint::ClampSpring(SoftJointLimitSpring spring) {
  spring.spring = Clamp(spring.spring, 0.0f, kMaximum);
  spring.damper = Clamp(spring.damper, 0.0f, kMaximum);
  return spring;
}

void CharacterJoint::CheckConsistency() {
  Super::CheckConsistency();
  // The low record is settled first and the high one is then measured against it. Stored angles of
  // 50 and 20 give low 20 and then high max(20, 20) = 20, so a crossed range closes to a point and
  // is not left inverted.
  m_LowTwistLimit = ClampTwistLimit(m_LowTwistLimit, m_HighTwistLimit, false);
  m_HighTwistLimit = ClampTwistLimit(m_LowTwistLimit, m_HighTwistLimit, true);
  m_Swing1Limit = ClampSwingLimit(m_Swing1Limit);
  m_Swing2Limit = ClampSwingLimit(m_Swing2Limit);
  m_TwistLimitSpring = ClampSpring(m_TwistLimitSpring);
  m_SwingLimitSpring = ClampSpring(m_SwingLimitSpring);
  m_ProjectionDistance = Clamp(m_ProjectionDistance, 0.0f, kMaximum);
  m_ProjectionAngle = Clamp(m_ProjectionAngle, 0.0f, 180.0f);
}

void CharacterJoint::GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const {
  const Transform& transform = *GetGameObject().GetTransform();
  Vector3f localAxis, localNormal;
  LocalAxes(m_SwingAxis, localAxis, localNormal);
  // The anchor is transformed as a point and so includes the object's position; the two axes are
  // directions and do not.
  anchor = transform.TransformPoint(m_Anchor);
  axis = transform.TransformDirection(localAxis);
  normal = transform.TransformDirection(localNormal);
}

void CharacterJoint::UpdateFramesIfActive(int32_t flags) {
  GameObject* gameObject = GetGameObjectPtr();
  // Without an active game object or a kit joint the call changes nothing, and the new value just
  // stays in its field.
  if (gameObject != nullptr && gameObject->IsActive() && m_Joint != nullptr) UpdateJointFrames(flags);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis) {
  m_SwingAxis = axis;
  // The anchor does not depend on the swing axis, so a refresh of the orientations is enough.
  UpdateFramesIfActive(kFrameOrientations);
}

float CharacterJoint::ContactDistance(float recordDistance, float span, float restitution) {
  const float distance = recordDistance > 0.0f ? Radians(recordDistance) : std::min(0.49f * span, 0.1f);
  return restitution > 0.0f ? 1e-5f : std::max(distance, 0.2f);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit) {
  m_LowTwistLimit = ClampTwistLimit(limit, m_HighTwistLimit, false);
  if (m_Joint == nullptr) return;
  kit3d::JointAngularLimitPair twist = m_Joint->getTwistLimit();
  twist.restitution = m_LowTwistLimit.bounciness;
  twist.lower = Radians(m_LowTwistLimit.limit);
  // The kit pair holds both ends, and its upper end may still be an older one, as while Create
  // runs. It is raised to the new low end where needed so that the pair is not inverted.
  twist.upper = std::max(twist.upper, twist.lower);
  twist.contactDistance = ContactDistance(m_LowTwistLimit.contactDistance, twist.upper - twist.lower, twist.restitution);
  // Limited comes first to free an axis that an earlier zero-width range had locked. A new range
  // without width, such as 30 to 30, is locked again below.
  m_Joint->setMotion(kit3d::D6Axis::kTwist, kit3d::D6Motion::kLimited);
  m_Joint->setTwistLimit(twist);
  if (twist.upper == twist.lower) m_Joint->setMotion(kit3d::D6Axis::kTwist, kit3d::D6Motion::kLocked);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit) {
  m_HighTwistLimit = ClampTwistLimit(m_LowTwistLimit, limit, true);
  if (m_Joint == nullptr) return;
  kit3d::JointAngularLimitPair twist = m_Joint->getTwistLimit();
  // The pair has a single restitution for both ends, so the side that was set last decides it.
  twist.restitution = m_HighTwistLimit.bounciness;
  twist.upper = Radians(m_HighTwistLimit.limit);
  twist.lower = std::min(twist.lower, twist.upper);
  twist.contactDistance = ContactDistance(m_HighTwistLimit.contactDistance, twist.upper - twist.lower, twist.restitution);
  m_Joint->setMotion(kit3d::D6Axis::kTwist, kit3d::D6Motion::kLimited);
  m_Joint->setTwistLimit(twist);
  if (twist.upper == twist.lower) m_Joint->setMotion(kit3d::D6Axis::kTwist, kit3d::D6Motion::kLocked);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit) {
  m_Swing1Limit = ClampSwingLimit(limit);
  if (m_Joint == nullptr) return;
  kit3d::JointLimitCone cone = m_Joint->getSwingLimit();
  cone.restitution = m_Swing1Limit.bounciness;
  // For a locked axis the cone gets pi / 2 and not 0; the lock itself comes from the motion set at
  // the end. A limit of 30 degrees gives about 0.5236.
  cone.yAngle = m_Swing1Limit.limit == 0.0f ? 1.5707964f : Radians(m_Swing1Limit.limit);
  // The narrower of the two cone angles counts as the span, so the pi / 2 of a locked axis does
  // not replace a smaller angle on the other one.
  cone.contactDistance = ContactDistance(m_Swing1Limit.contactDistance, std::min(cone.yAngle, cone.zAngle), cone.restitution);
  m_Joint->setMotion(kit3d::D6Axis::kSwing1, kit3d::D6Motion::kLimited);
  m_Joint->setSwingLimit(cone);
  if (m_Swing1Limit.limit == 0.0f) m_Joint->setMotion(kit3d::D6Axis::kSwing1, kit3d::D6Motion::kLocked);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit) {
  m_Swing2Limit = ClampSwingLimit(limit);
  if (m_Joint == nullptr) return;
  kit3d::JointLimitCone cone = m_Joint->getSwingLimit();
  cone.restitution = m_Swing2Limit.bounciness;
  // Only the z half is replaced; the y angle read back from the kit stays as it was.
  cone.zAngle = m_Swing2Limit.limit == 0.0f ? 1.5707964f : Radians(m_Swing2Limit.limit);
  cone.contactDistance = ContactDistance(m_Swing2Limit.contactDistance, std::min(cone.yAngle, cone.zAngle), cone.restitution);
  m_Joint->setMotion(kit3d::D6Axis::kSwing2, kit3d::D6Motion::kLimited);
  m_Joint->setSwingLimit(cone);
  if (m_Swing2Limit.limit == 0.0f) m_Joint->setMotion(kit3d::D6Axis::kSwing2, kit3d::D6Motion::kLocked);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring) {
  m_TwistLimitSpring = ClampSpring(spring);
  if (m_Joint == nullptr) return;
  kit3d::JointAngularLimitPair twist = m_Joint->getTwistLimit();
  twist.stiffness = m_TwistLimitSpring.spring;
  twist.damping = m_TwistLimitSpring.damper;
  // A spring record has no contact distance of its own, so the low limit's record supplies it.
  twist.contactDistance = ContactDistance(m_LowTwistLimit.contactDistance, twist.upper - twist.lower, twist.restitution);
  m_Joint->setTwistLimit(twist);
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring) {
  m_SwingLimitSpring = ClampSpring(spring);
  if (m_Joint == nullptr) return;
  kit3d::JointLimitCone cone = m_Joint->getSwingLimit();
  cone.stiffness = m_SwingLimitSpring.spring;
  cone.damping = m_SwingLimitSpring.damper;
  m_Joint->setSwingLimit(cone);
}

void CharacterJoint::Create() {
  if (!EnsureKitJoint()) return;
  using kit3d::D6Axis;
  using kit3d::D6Motion;
  for (D6Axis axis : {D6Axis::kX, D6Axis::kY, D6Axis::kZ}) m_Joint->setMotion(axis, D6Motion::kLocked);
  // All three rotations start out limited; the setters below lock those whose stored range has no
  // width.
  for (D6Axis axis : {D6Axis::kTwist, D6Axis::kSwing1, D6Axis::kSwing2}) m_Joint->setMotion(axis, D6Motion::kLimited);
  m_Joint->setProjectionLinearTolerance(m_ProjectionDistance);
  m_Joint->setProjectionAngularTolerance(Radians(m_ProjectionAngle));
  m_Joint->setConstraintFlag(kit3d::kConstraintProjection, m_EnableProjection);
  // The low end goes first. The high setter then writes the upper end and keeps the lower one,
  // since the stored low angle does not exceed the high one once both were clamped.
  SetLowTwistLimit(m_LowTwistLimit);
  SetHighTwistLimit(m_HighTwistLimit);
  SetSwing1Limit(m_Swing1Limit);
  SetSwing2Limit(m_Swing2Limit);
  SetTwistLimitSpring(m_TwistLimitSpring);
  SetSwingLimitSpring(m_SwingLimitSpring);
  FinalizeCreate();
}
