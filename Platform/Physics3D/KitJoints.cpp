#include "Platform/Physics3D/KitJoints.h"

#include "Platform/Physics3D/KitJointAccess.h"

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <new>

namespace kit3d {

// Named apart from the rest of the kit's helpers, which may share a unit with these.
namespace joints {

std::atomic<uint32_t> gLiveJoints{0};
// Sweeps of a joint's rows: a chain of limbs holds its origins with more sweeps than a stack of contacts
// needs, and meets a limit only with more again.
constexpr int kJointIterations = 20;
constexpr int kLimitIterations = 40;

btVector3 BtOf(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btTransform BtOf(const Pose& pose) {
  return btTransform(btQuaternion(pose.q.x, pose.q.y, pose.q.z, pose.q.w), BtOf(pose.p));
}
Vec3 KitOf(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool FiniteFrame(const Pose& pose) {
  const float values[7] = {pose.p.x, pose.p.y, pose.p.z, pose.q.x, pose.q.y, pose.q.z, pose.q.w};
  for (float value : values)
    if (!std::isfinite(value)) return false;
  return true;
}


}  // namespace joints

using joints::BtOf;
using joints::FiniteFrame;
using joints::KitOf;
using joints::gLiveJoints;
using joints::kJointIterations;
using joints::kLimitIterations;

struct JointData;

// The relative rotation of two joint frames split into a twist about x and a swing of x, as the
// joint's angles are measured.
struct JointAngles {
  btScalar twist = 0;
  btScalar swing = 0;
  btScalar swingSin = 0;
  btScalar ay = 0, az = 0;  // the swing's axis in the frame's y-z plane, unit when swingSin is above zero
};

JointAngles AnglesOf(btQuaternion r) {
  if (r.w() < 0) r = -r;
  // r = swing * twist, the twist about x.
  JointAngles out;
  const btScalar twistNorm = btSqrt(r.x() * r.x() + r.w() * r.w());
  const btQuaternion twist = twistNorm > SIMD_EPSILON ? btQuaternion(r.x() / twistNorm, 0, 0, r.w() / twistNorm)
                                                      : btQuaternion(0, 0, 0, 1);
  out.twist = 2 * btAtan2(twist.x(), twist.w());
  const btQuaternion swing = r * twist.inverse();
  out.swingSin = btSqrt(swing.y() * swing.y() + swing.z() * swing.z());
  out.swing = 2 * btAtan2(out.swingSin, btFabs(swing.w()));
  const btScalar sign = swing.w() < 0 ? -1 : 1;
  out.ay = out.swingSin > SIMD_EPSILON ? sign * swing.y() / out.swingSin : 0;
  out.az = out.swingSin > SIMD_EPSILON ? sign * swing.z() / out.swingSin : 0;
  return out;
}

// An orientation turned by an angular velocity over a step, as Bullet integrates a body.
btQuaternion Turned(const btQuaternion& q, const btVector3& w, btScalar dt) {
  btScalar angle = w.length();
  if (angle * dt > btScalar(0.25) * SIMD_HALF_PI * 2) angle = btScalar(0.5) * SIMD_HALF_PI / dt;
  btVector3 axis;
  if (angle < btScalar(0.001)) {
    axis = w * (btScalar(0.5) * dt - (dt * dt * dt) * btScalar(0.020833333333) * angle * angle);
  } else {
    axis = w * (btSin(btScalar(0.5) * angle * dt) / angle);
  }
  btQuaternion turned = btQuaternion(axis.x(), axis.y(), axis.z(), btCos(angle * dt * btScalar(0.5))) * q;
  turned.normalize();
  return turned;
}

// The joint in Bullet's solver: three rows hold the two frames' origins together; the angular limits
// are rows that come into play once an angle is within the limit's contact distance of it, letting the
// bodies close the rest of the gap in the step but not pass it (so fast limbs do not overshoot), and
// pushing back by the world's error reduction once past it. A locked angle is one two-sided row.
// Body A is actor 1 and body B actor 0, so that A's frame relative to B's is the joint's rotation.
//
// A limit row holds the angle's rate at the start of the step, while the step turns the bodies along an
// arc: a limb swinging round its cone's rim, or twisting while it swings, ends the step past where that
// rate alone takes it, by about the square of the turn. The turn is known only once the solve has spread
// the step's impulses through the chain (a blow to a limb's centre only becomes a turn in the solve), so
// the solver re-aims the open rows every few sweeps at where its current velocities carry the frames.
class LimitedBallConstraint final : public btTypedConstraint {
 public:
  LimitedBallConstraint(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB,
                        const JointData& joint)
      : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), m_FrameA(frameA), m_FrameB(frameB), m_Joint(joint) {
    setUserConstraintType(kKitJointType);
  }

  static constexpr int kKitJointType = 0x4b4a;

  void setFrames(const btTransform& frameA, const btTransform& frameB) {
    m_FrameA = frameA;
    m_FrameB = frameB;
  }
  const btTransform& getAFrame() const { return m_FrameA; }
  const btTransform& getBFrame() const { return m_FrameB; }

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }
  // rows: this constraint's rows in the solver; bodies: the solver's bodies.
  void Reaim(btSolverConstraint* rows, const btAlignedObjectArray<btSolverBody>& bodies, btScalar dt);

 private:
  enum class Kind : uint8_t { kLocked, kTwistHigh, kTwistLow, kCone, kSwingY, kSwingZ };
  struct Row {
    btVector3 axis;
    btScalar gap;   // to the limit (positive inside), or the angle of a locked axis
    btScalar open;  // what the row lets the step close of the gap
    Kind kind;
  };
  // A limit acts within its contact distance, and also whenever the bodies' relative turn would close
  // the gap within two steps: a fast limb meets it rather than passing it. Until the solve re-aims it,
  // the gap left open is smaller by the square of the relative turn the bodies start the step with.
  //
  // A limit further off may still be reached in the step while the joint's chain is astir: a blow
  // elsewhere in the chain becomes a turn only in the solve, and a limb struck at its centre turns a
  // third of its range in a step. Then every limit has its row, which acts only when the solve's
  // velocities would close its gap within the step.
  void AddLimit(Kind kind, const btVector3& axis, btScalar gap, btScalar contactDistance);
  // The gap a row's limit would have with the frames at the relative rotation r.
  btScalar GapAt(Kind kind, const JointAngles& angles) const;

  btTransform m_FrameA, m_FrameB;
  const JointData& m_Joint;
  Row m_Rows[4];
  int m_RowCount = 0;
  bool m_Limited = false;
  btScalar m_StepTime = 0;
  // The frames' orientations in the world at the start of the step.
  btQuaternion m_WorldA, m_WorldB;
};

struct JointData {
  D6Joint* owner = nullptr;
  RigidActor* actors[2] = {nullptr, nullptr};
  Pose frames[2];
  D6Motion motions[6] = {D6Motion::kLocked, D6Motion::kLocked, D6Motion::kLocked,
                         D6Motion::kLocked, D6Motion::kLocked, D6Motion::kLocked};
  JointAngularLimitPair twist;
  JointLimitCone cone;
  float breakForce = FLT_MAX;
  float breakTorque = FLT_MAX;
  uint16_t flags = 0;
  float minResponse = 0.0f;
  float projectionLinear = 1e10f;
  float projectionAngular = SIMD_PI;
  Vec3 force, torque;
  // Set when an actor the joint named was released: the joint stays out of every scene until its actors
  // are set again.
  bool actorLost = false;

  // The world's side of a joint with a null actor, and the constraint while the joint is in a world.
  btRigidBody* fixed = nullptr;
  LimitedBallConstraint* constraint = nullptr;
  btJointFeedback feedback;
  SceneData* scene = nullptr;
  // The centres of mass the constraint's frames were made from.
  btTransform cmassSeen[2];
  // Whether any joint of this one's chain moves at the start of the step (see AddLimit), and the
  // joint's place in its scene while that is worked out.
  bool astir = false;
  int mark = 0;

  BodyData* Body(int index) const { return actors[index] != nullptr ? JointAccess::Body(*actors[index]) : nullptr; }
  // The scene every actor of the joint is in, or none.
  SceneData* WantedScene() const;
  btTransform CMass(int index) const {
    BodyData* body = Body(index);
    return body != nullptr ? JointAccess::CMass(*body) : btTransform::getIdentity();
  }
  btRigidBody& Rigid(int index) { return Body(index) != nullptr ? JointAccess::Rigid(*Body(index)) : *fixed; }
  // The constraint's frames, in its bodies' frames (their centres of mass).
  void BulletFrames(btTransform& frameA, btTransform& frameB) const;
  void ApplyFrames();
  void EnterWorld(SceneData& target);
  void LeaveWorld();
  void Sync();
  void Attach();
  void Detach();
};

SceneData* JointData::WantedScene() const {
  if (actorLost) return nullptr;
  SceneData* scene = nullptr;
  for (int i = 0; i < 2; ++i) {
    BodyData* body = Body(i);
    if (body == nullptr) continue;
    SceneData* own = JointAccess::SceneOf(*body);
    if (own == nullptr || (scene != nullptr && own != scene)) return nullptr;
    scene = own;
  }
  return scene;
}

void JointData::BulletFrames(btTransform& frameA, btTransform& frameB) const {
  frameA = CMass(1).inverse() * BtOf(frames[1]);
  frameB = CMass(0).inverse() * BtOf(frames[0]);
}

void JointData::ApplyFrames() {
  if (constraint == nullptr) return;
  btTransform frameA, frameB;
  BulletFrames(frameA, frameB);
  constraint->setFrames(frameA, frameB);
  cmassSeen[0] = CMass(0);
  cmassSeen[1] = CMass(1);
}

void JointData::EnterWorld(SceneData& target) {
  if (Body(0) == nullptr || Body(1) == nullptr) {
    if (fixed == nullptr) fixed = new btRigidBody(0.0f, nullptr, nullptr);
  }
  btTransform frameA, frameB;
  BulletFrames(frameA, frameB);
  constraint = new LimitedBallConstraint(Rigid(1), Rigid(0), frameA, frameB, *this);
  constraint->setJointFeedback(&feedback);
  constraint->setEnabled((flags & kConstraintBroken) == 0);
  cmassSeen[0] = CMass(0);
  cmassSeen[1] = CMass(1);
  JointAccess::World(target).addConstraint(constraint, (flags & kConstraintCollisionEnabled) == 0);
  JointAccess::AddSceneJoint(target, this);
  scene = &target;
}

void JointData::LeaveWorld() {
  if (scene == nullptr) return;
  JointAccess::World(*scene).removeConstraint(constraint);
  JointAccess::RemoveSceneJoint(*scene, this);
  JointAccess::RemoveBroken(*scene, owner);
  delete constraint;
  constraint = nullptr;
  scene = nullptr;
}

void JointData::Sync() {
  SceneData* wanted = WantedScene();
  if (wanted == scene) return;
  LeaveWorld();
  if (wanted != nullptr) EnterWorld(*wanted);
}

void JointData::Attach() {
  for (int i = 0; i < 2; ++i)
    if (BodyData* body = Body(i)) JointAccess::AddBodyJoint(*body, this);
}

void JointData::Detach() {
  for (int i = 0; i < 2; ++i)
    if (BodyData* body = Body(i)) JointAccess::RemoveBodyJoint(*body, this);
}

void LimitedBallConstraint::getInfo1(btConstraintInfo1* info) {
  m_RowCount = 0;
  m_Limited = false;
  m_StepTime = m_Joint.scene != nullptr ? JointAccess::StepTime(*m_Joint.scene) : 0;
  const btTransform a = m_rbA.getCenterOfMassTransform() * m_FrameA;
  const btTransform b = m_rbB.getCenterOfMassTransform() * m_FrameB;
  m_WorldA = a.getRotation();
  m_WorldB = b.getRotation();
  const JointAngles angles = AnglesOf(m_WorldB.inverse() * m_WorldA);
  const btScalar twistAngle = angles.twist, swingAngle = angles.swing, ay = angles.ay, az = angles.az;
  // The twist's rate is ω · (xA + xB) / (1 + xA · xB) for the relative turn ω of A and the two frames'
  // x axes; the swing's is ω along the swing's own axis.
  const btVector3 xA = a.getBasis().getColumn(0), xB = b.getBasis().getColumn(0);
  const btScalar twistRate = 1 + xA.dot(xB);
  const btVector3 twistAxis = twistRate > SIMD_EPSILON ? (xA + xB) / twistRate : xA;
  const btVector3 yAxis = b.getBasis().getColumn(1);
  const btVector3 zAxis = b.getBasis().getColumn(2);

  const JointData& joint = m_Joint;
  switch (joint.motions[3]) {
    case D6Motion::kLocked: m_Rows[m_RowCount++] = {twistAxis, twistAngle, 0, Kind::kLocked}; break;
    case D6Motion::kLimited:
      AddLimit(Kind::kTwistHigh, twistAxis, joint.twist.upper - twistAngle, joint.twist.contactDistance);
      AddLimit(Kind::kTwistLow, -twistAxis, twistAngle - joint.twist.lower, joint.twist.contactDistance);
      break;
    case D6Motion::kFree: break;
  }
  // Swing 1 turns about y, swing 2 about z.
  const D6Motion aboutY = joint.motions[4], aboutZ = joint.motions[5];
  const btScalar cd = joint.cone.contactDistance;
  if (aboutY == D6Motion::kLocked) m_Rows[m_RowCount++] = {yAxis, swingAngle * ay, 0, Kind::kLocked};
  if (aboutZ == D6Motion::kLocked) m_Rows[m_RowCount++] = {zAxis, swingAngle * az, 0, Kind::kLocked};
  if (aboutY == D6Motion::kLimited && aboutZ == D6Motion::kLimited) {
    if (angles.swingSin > SIMD_EPSILON) AddLimit(Kind::kCone, yAxis * ay + zAxis * az, GapAt(Kind::kCone, angles), cd);
  } else if (aboutY == D6Motion::kLimited) {
    const btScalar angle = swingAngle * ay;
    AddLimit(Kind::kSwingY, angle >= 0 ? yAxis : -yAxis, GapAt(Kind::kSwingY, angles), cd);
  } else if (aboutZ == D6Motion::kLimited) {
    const btScalar angle = swingAngle * az;
    AddLimit(Kind::kSwingZ, angle >= 0 ? zAxis : -zAxis, GapAt(Kind::kSwingZ, angles), cd);
  }
  info->m_numConstraintRows = 3 + m_RowCount;
  info->nub = 0;
  // Read by the solver after this call, when it makes the rows.
  setOverrideNumSolverIterations(m_Limited ? kLimitIterations : kJointIterations);
}

void LimitedBallConstraint::AddLimit(Kind kind, const btVector3& axis, btScalar gap, btScalar contactDistance) {
  const btVector3 turn = (m_rbA.getAngularVelocity() - m_rbB.getAngularVelocity()) * m_StepTime;
  const btScalar closing = axis.dot(turn);
  const btScalar open = gap - turn.length2();
  const bool near = open < contactDistance || open < 2 * closing;
  if (near || m_Joint.astir) m_Rows[m_RowCount++] = {axis, gap, open, kind};
  m_Limited = m_Limited || near;
}

btScalar LimitedBallConstraint::GapAt(Kind kind, const JointAngles& angles) const {
  const JointData& joint = m_Joint;
  switch (kind) {
    case Kind::kTwistHigh: return joint.twist.upper - angles.twist;
    case Kind::kTwistLow: return angles.twist - joint.twist.lower;
    case Kind::kCone: {
      if (angles.swingSin <= SIMD_EPSILON) return btMin(joint.cone.yAngle, joint.cone.zAngle);
      const btScalar y = angles.ay / joint.cone.yAngle, z = angles.az / joint.cone.zAngle;
      return 1 / btSqrt(y * y + z * z) - angles.swing;
    }
    case Kind::kSwingY: return joint.cone.yAngle - btFabs(angles.swing * angles.ay);
    case Kind::kSwingZ: return joint.cone.zAngle - btFabs(angles.swing * angles.az);
    case Kind::kLocked: break;
  }
  return 0;
}

// What a re-aim may take off a row's gap for the arc, and the share of the way it moves the row's aim:
// the arc depends on the velocities the aim changes, and aiming all the way at each estimate can feed a
// fast turn instead of settling (a limb then spins up over a few steps).
constexpr btScalar kMaxArc = btScalar(0.3);
constexpr btScalar kReaimShare = btScalar(0.3);

void LimitedBallConstraint::Reaim(btSolverConstraint* rows, const btAlignedObjectArray<btSolverBody>& bodies, btScalar dt) {
  if (m_RowCount == 0 || dt <= 0) return;
  const auto spin = [&bodies](int id) {
    const btSolverBody& body = bodies[id];
    return body.m_originalBody != nullptr ? body.m_angularVelocity + body.m_deltaAngularVelocity + body.m_externalTorqueImpulse
                                          : btVector3(0, 0, 0);
  };
  const btVector3 wA = spin(rows[0].m_solverBodyIdA), wB = spin(rows[0].m_solverBodyIdB);
  const JointAngles predicted = AnglesOf(Turned(m_WorldB, wB, dt).inverse() * Turned(m_WorldA, wA, dt));
  for (int i = 0; i < m_RowCount; ++i) {
    Row& row = m_Rows[i];
    if (row.kind == Kind::kLocked) continue;
    // The row's rate is the gap's, -axis · (ωA − ωB); what the arc adds beyond it narrows the gap left
    // open (an arc that widens it is not counted on).
    const btScalar linear = row.gap - row.axis.dot(wA - wB) * dt;
    const btScalar arc = btMax(btMin(GapAt(row.kind, predicted) - linear, btScalar(0)), -kMaxArc);
    const btScalar open = row.open + kReaimShare * (row.gap + arc - row.open);
    btSolverConstraint& solverRow = rows[3 + i];
    solverRow.m_rhs -= (open - row.open) / dt * solverRow.m_jacDiagABInv;
    row.open = open;
  }
}

void LimitedBallConstraint::getInfo2(btConstraintInfo2* info) {
  const btTransform& ta = m_rbA.getCenterOfMassTransform();
  const btTransform& tb = m_rbB.getCenterOfMassTransform();
  const int skip = info->rowskip;
  // The origins, as Bullet's point-to-point rows hold them.
  info->m_J1linearAxis[0] = 1;
  info->m_J1linearAxis[skip + 1] = 1;
  info->m_J1linearAxis[2 * skip + 2] = 1;
  info->m_J2linearAxis[0] = -1;
  info->m_J2linearAxis[skip + 1] = -1;
  info->m_J2linearAxis[2 * skip + 2] = -1;
  const btVector3 ra = ta.getBasis() * m_FrameA.getOrigin();
  const btVector3 rb = tb.getBasis() * m_FrameB.getOrigin();
  const auto rows = [skip](btScalar* base, btVector3*& j0, btVector3*& j1, btVector3*& j2) {
    j0 = reinterpret_cast<btVector3*>(base);
    j1 = reinterpret_cast<btVector3*>(base + skip);
    j2 = reinterpret_cast<btVector3*>(base + 2 * skip);
  };
  btVector3 *j0, *j1, *j2;
  rows(info->m_J1angularAxis, j0, j1, j2);
  (-ra).getSkewSymmetricMatrix(j0, j1, j2);
  rows(info->m_J2angularAxis, j0, j1, j2);
  rb.getSkewSymmetricMatrix(j0, j1, j2);
  const btScalar k = info->fps * info->erp;
  for (int j = 0; j < 3; ++j) info->m_constraintError[j * skip] = k * (rb[j] + tb.getOrigin()[j] - ra[j] - ta.getOrigin()[j]);
  for (int i = 0; i < m_RowCount; ++i) {
    const Row& row = m_Rows[i];
    const int at = (3 + i) * skip;
    // The angle's rate is axis · (ωA − ωB).
    const bool locked = row.kind == Kind::kLocked;
    const btScalar toward = locked ? 1 : -1;
    for (int c = 0; c < 3; ++c) {
      info->m_J1angularAxis[at + c] = toward * row.axis[c];
      info->m_J2angularAxis[at + c] = -toward * row.axis[c];
    }
    if (locked) {
      info->m_constraintError[at] = -k * row.gap;
    } else {
      // The gap's rate may not fall below -gap per step while it is open; once closed past the limit the
      // error reduction opens it again.
      info->m_constraintError[at] = -row.open * info->fps;
      info->m_lowerLimit[at] = 0;
      info->m_upperLimit[at] = SIMD_INFINITY;
    }
  }
}

namespace joints {

bool SceneBusy(const JointData& data, const char* message) {
  if (data.scene == nullptr || !JointAccess::Simulating(*data.scene)) return false;
  JointAccess::Error(kInvalidOperation, message);
  return true;
}

}  // namespace joints

using joints::SceneBusy;

D6Joint* D6JointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                       const Pose& localFrame1) {
  (void)physics;
  if (actor0 == nullptr && actor1 == nullptr) {
    JointAccess::Error(kInvalidParameter, "D6JointCreate: at least one actor must be given");
    return nullptr;
  }
  if (actor0 == actor1) {
    JointAccess::Error(kInvalidParameter, "D6JointCreate: the two actors must differ");
    return nullptr;
  }
  if (!FiniteFrame(localFrame0) || !FiniteFrame(localFrame1)) {
    JointAccess::Error(kInvalidParameter, "D6JointCreate: a local frame is not valid");
    return nullptr;
  }
  for (RigidActor* actor : {actor0, actor1}) {
    if (actor != nullptr && actor->getScene() != nullptr && actor->getScene()->isSimulating()) {
      JointAccess::Error(kInvalidOperation, "D6JointCreate: not allowed while the scene simulates");
      return nullptr;
    }
  }
  void* jointMemory = JointAccess::Allocate(sizeof(D6Joint));
  void* dataMemory = JointAccess::Allocate(sizeof(JointData));
  if (jointMemory == nullptr || dataMemory == nullptr) {
    JointAccess::Free(jointMemory);
    JointAccess::Free(dataMemory);
    JointAccess::Error(kOutOfMemory, "D6JointCreate: out of memory");
    return nullptr;
  }
  auto* joint = new (jointMemory) D6Joint();
  auto* data = new (dataMemory) JointData();
  joint->m_Data = data;
  data->owner = joint;
  data->actors[0] = actor0;
  data->actors[1] = actor1;
  data->frames[0] = localFrame0;
  data->frames[1] = localFrame1;
  data->Attach();
  data->Sync();
  gLiveJoints.fetch_add(1, std::memory_order_relaxed);
  return joint;
}

uint32_t GetLiveJointCount() { return gLiveJoints.load(std::memory_order_relaxed); }

void D6Joint::release() {
  JointData* data = m_Data;
  if (SceneBusy(*data, "release: not allowed while the scene simulates")) return;
  data->LeaveWorld();
  data->Detach();
  delete data->fixed;
  data->~JointData();
  JointAccess::Free(data);
  this->~D6Joint();
  JointAccess::Free(this);
  gLiveJoints.fetch_sub(1, std::memory_order_relaxed);
}

void D6Joint::setActors(RigidActor* actor0, RigidActor* actor1) {
  JointData* data = m_Data;
  if (actor0 == nullptr && actor1 == nullptr) {
    JointAccess::Error(kInvalidParameter, "setActors: at least one actor must be given");
    return;
  }
  if (actor0 == actor1) {
    JointAccess::Error(kInvalidParameter, "setActors: the two actors must differ");
    return;
  }
  if (SceneBusy(*data, "setActors: not allowed while the scene simulates")) return;
  // The constraint names the bodies: it is made anew for the new pair.
  data->LeaveWorld();
  data->Detach();
  data->actors[0] = actor0;
  data->actors[1] = actor1;
  data->actorLost = false;
  data->Attach();
  data->Sync();
}

void D6Joint::getActors(RigidActor*& actor0, RigidActor*& actor1) const {
  actor0 = m_Data->actors[0];
  actor1 = m_Data->actors[1];
}

void D6Joint::setLocalPose(uint32_t index, const Pose& pose) {
  if (index > 1 || !FiniteFrame(pose)) {
    JointAccess::Error(kInvalidParameter, "setLocalPose: the index or the pose is not valid");
    return;
  }
  if (SceneBusy(*m_Data, "setLocalPose: not allowed while the scene simulates")) return;
  m_Data->frames[index] = pose;
  m_Data->ApplyFrames();
}

Pose D6Joint::getLocalPose(uint32_t index) const { return m_Data->frames[index > 1 ? 1 : index]; }

void D6Joint::setBreakForce(float force, float torque) {
  m_Data->breakForce = force;
  m_Data->breakTorque = torque;
}

void D6Joint::getBreakForce(float& force, float& torque) const {
  force = m_Data->breakForce;
  torque = m_Data->breakTorque;
}

void D6Joint::setConstraintFlag(ConstraintFlag flag, bool value) {
  JointData* data = m_Data;
  if (flag == kConstraintBroken) {
    JointAccess::Error(kInvalidParameter, "setConstraintFlag: a joint breaks only in a step");
    return;
  }
  if (SceneBusy(*data, "setConstraintFlag: not allowed while the scene simulates")) return;
  const uint16_t before = data->flags;
  data->flags = value ? static_cast<uint16_t>(before | flag) : static_cast<uint16_t>(before & ~flag);
  // Whether the two bodies collide is fixed when the constraint enters its world.
  if (((before ^ data->flags) & kConstraintCollisionEnabled) != 0 && data->scene != nullptr) {
    SceneData* scene = data->scene;
    data->LeaveWorld();
    data->EnterWorld(*scene);
  }
}

uint16_t D6Joint::getConstraintFlags() const { return m_Data->flags; }
void D6Joint::setMinResponseThreshold(float threshold) { m_Data->minResponse = threshold; }
float D6Joint::getMinResponseThreshold() const { return m_Data->minResponse; }

void D6Joint::getForce(Vec3& force, Vec3& torque) const {
  force = m_Data->force;
  torque = m_Data->torque;
}

void D6Joint::setMotion(D6Axis axis, D6Motion motion) {
  const int index = static_cast<int>(axis);
  if (index < 0 || index > 5) {
    JointAccess::Error(kInvalidParameter, "setMotion: no such axis");
    return;
  }
  if (index < 3 && motion != D6Motion::kLocked) {
    JointAccess::Error(kInvalidParameter, "setMotion: the linear axes stay locked");
    return;
  }
  if (SceneBusy(*m_Data, "setMotion: not allowed while the scene simulates")) return;
  m_Data->motions[index] = motion;
}

D6Motion D6Joint::getMotion(D6Axis axis) const {
  const int index = static_cast<int>(axis);
  return index >= 0 && index <= 5 ? m_Data->motions[index] : D6Motion::kLocked;
}

void D6Joint::setTwistLimit(const JointAngularLimitPair& limit) {
  if (!(limit.lower <= limit.upper) || limit.lower < -SIMD_PI || limit.upper > SIMD_PI) {
    JointAccess::Error(kInvalidParameter, "setTwistLimit: the limit is not valid");
    return;
  }
  if (SceneBusy(*m_Data, "setTwistLimit: not allowed while the scene simulates")) return;
  m_Data->twist = limit;
}

JointAngularLimitPair D6Joint::getTwistLimit() const { return m_Data->twist; }

void D6Joint::setSwingLimit(const JointLimitCone& limit) {
  if (!(limit.yAngle > 0.0f) || !(limit.zAngle > 0.0f) || limit.yAngle > SIMD_PI || limit.zAngle > SIMD_PI) {
    JointAccess::Error(kInvalidParameter, "setSwingLimit: the limit is not valid");
    return;
  }
  if (SceneBusy(*m_Data, "setSwingLimit: not allowed while the scene simulates")) return;
  m_Data->cone = limit;
}

JointLimitCone D6Joint::getSwingLimit() const { return m_Data->cone; }
void D6Joint::setProjectionLinearTolerance(float tolerance) { m_Data->projectionLinear = tolerance; }
float D6Joint::getProjectionLinearTolerance() const { return m_Data->projectionLinear; }
void D6Joint::setProjectionAngularTolerance(float tolerance) { m_Data->projectionAngular = tolerance; }
float D6Joint::getProjectionAngularTolerance() const { return m_Data->projectionAngular; }

namespace joints {

// Every few sweeps the joints' open limit rows are re-aimed from the velocities the solve has reached.
constexpr int kReaimEvery = 2;

class JointSolver final : public btSequentialImpulseConstraintSolver {
 protected:
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override {
    if (iteration % kReaimEvery == kReaimEvery - 1 && iteration < m_maxOverrideNumSolverIterations) {
      // The rows of the constraints lie one after another in the order of the constraints.
      int row = 0;
      for (int i = 0; i < numConstraints; ++i) {
        const int count = m_tmpConstraintSizesPool[i].m_numConstraintRows;
        if (count > 0 && constraints[i]->getUserConstraintType() == LimitedBallConstraint::kKitJointType)
          static_cast<LimitedBallConstraint*>(constraints[i])->Reaim(&m_tmpSolverNonContactConstraintPool[row], m_tmpSolverBodyPool,
                                                                    info.m_timeStep);
        row += count;
      }
    }
    return btSequentialImpulseConstraintSolver::solveSingleIteration(iteration, bodies, numBodies, manifolds, numManifolds,
                                                                    constraints, numConstraints, info, debugDrawer);
  }
};

}  // namespace joints

btConstraintSolver* JointAccess::MakeSolver() { return new joints::JointSolver(); }

// The rest of the kit's calls.

void JointAccess::ActorEntered(BodyData& body) {
  for (int i = 0; i < BodyJointCount(body); ++i) BodyJoint(body, i)->Sync();
}

void JointAccess::ActorLeaving(BodyData& body) {
  for (int i = 0; i < BodyJointCount(body); ++i) BodyJoint(body, i)->LeaveWorld();
}

void JointAccess::ActorReleased(BodyData& body) {
  while (BodyJointCount(body) > 0) {
    JointData* joint = BodyJoint(body, BodyJointCount(body) - 1);
    joint->LeaveWorld();
    joint->Detach();
    for (RigidActor*& actor : joint->actors)
      if (actor != nullptr && Body(*actor) == &body) actor = nullptr;
    joint->actorLost = true;
    joint->Attach();
  }
}

namespace joints {

// A relative turn per step, at the start of the step, below which a chain counts as at rest.
constexpr btScalar kAstirTurn = btScalar(0.01);

int Root(btAlignedObjectArray<int>& parents, int i) {
  while (parents[i] != i) i = parents[i] = parents[parents[i]];
  return i;
}

// The turn a joint's bodies start the step with at its origin, and the turn the origin's sliding apart
// becomes once the solve holds it together.
btScalar StartTurn(JointData& joint, btScalar dt) {
  if (joint.constraint == nullptr) return 0;
  const btRigidBody& a = joint.Rigid(1);
  const btRigidBody& b = joint.Rigid(0);
  const btVector3 ra = a.getCenterOfMassTransform().getBasis() * joint.constraint->getAFrame().getOrigin();
  const btVector3 rb = b.getCenterOfMassTransform().getBasis() * joint.constraint->getBFrame().getOrigin();
  const btVector3 slide = a.getVelocityInLocalPoint(ra) - b.getVelocityInLocalPoint(rb);
  const btScalar arm = btMax(ra.length() + rb.length(), btScalar(0.01));
  return ((a.getAngularVelocity() - b.getAngularVelocity()).length() + slide.length() / arm) * dt;
}

}  // namespace joints

void JointAccess::BeforeStep(SceneData& scene) {
  // A body's centre of mass moves with its mass settings; the constraint's frames are taken from it.
  const int count = SceneJointCount(scene);
  const btScalar dt = StepTime(scene);
  bool anyAstir = false;
  for (int i = 0; i < count; ++i) {
    JointData* joint = SceneJoint(scene, i);
    if (!(joint->CMass(0) == joint->cmassSeen[0]) || !(joint->CMass(1) == joint->cmassSeen[1])) joint->ApplyFrames();
    joint->mark = i;
    joint->astir = joints::StartTurn(*joint, dt) > joints::kAstirTurn;
    anyAstir = anyAstir || joint->astir;
  }
  if (!anyAstir) return;
  // The chains: joints that share a moving body.
  btAlignedObjectArray<int> parents;
  btAlignedObjectArray<char> astir;
  parents.resize(count);
  astir.resize(count, 0);
  for (int i = 0; i < count; ++i) parents[i] = i;
  for (int i = 0; i < count; ++i) {
    JointData* joint = SceneJoint(scene, i);
    for (int side = 0; side < 2; ++side) {
      BodyData* body = joint->Body(side);
      if (body == nullptr || JointAccess::Rigid(*body).getInvMass() == 0) continue;
      for (int k = 0; k < BodyJointCount(*body); ++k) {
        const JointData* other = BodyJoint(*body, k);
        if (other->scene != &scene) continue;
        const int ra = joints::Root(parents, i), rb = joints::Root(parents, other->mark);
        if (ra != rb) parents[ra < rb ? rb : ra] = ra < rb ? ra : rb;
      }
    }
  }
  for (int i = 0; i < count; ++i)
    if (SceneJoint(scene, i)->astir) astir[joints::Root(parents, i)] = 1;
  for (int i = 0; i < count; ++i) SceneJoint(scene, i)->astir = astir[joints::Root(parents, i)] != 0;
}

void JointAccess::AfterStep(SceneData& scene) {
  const float dt = StepTime(scene);
  for (int i = 0; i < SceneJointCount(scene); ++i) {
    JointData* joint = SceneJoint(scene, i);
    if ((joint->flags & kConstraintBroken) != 0) continue;
    // What acted on actor 0, or the opposite of what acted on actor 1 when actor 0 is the world; the
    // torque is taken about the joint's origin rather than the body's centre.
    const bool own = joint->Body(0) != nullptr;
    const btRigidBody& body = own ? joint->Rigid(0) : joint->Rigid(1);
    const btJointFeedback& feedback = joint->feedback;
    btVector3 force = own ? feedback.m_appliedForceBodyB : -feedback.m_appliedForceBodyA;
    btVector3 torque = own ? feedback.m_appliedTorqueBodyB : -feedback.m_appliedTorqueBodyA;
    const btTransform& frame = own ? joint->constraint->getBFrame() : joint->constraint->getAFrame();
    const btVector3 origin = body.getCenterOfMassTransform() * frame.getOrigin();
    torque -= (origin - body.getCenterOfMassPosition()).cross(force);
    joint->force = KitOf(force);
    joint->torque = KitOf(torque);
    if (force.length() * dt > joint->breakForce * dt || torque.length() * dt > joint->breakTorque * dt) {
      joint->flags |= kConstraintBroken;
      joint->constraint->setEnabled(false);
      AddBroken(scene, joint->owner);
    }
  }
}

void JointAccess::ReportBreaks(SceneData& scene) {
  const int count = BrokenCount(scene);
  if (count == 0) return;
  if (SimulationEventCallback* events = Events(scene)) events->onConstraintBreak(Broken(scene), static_cast<uint32_t>(count));
  ClearBroken(scene);
}

}  // namespace kit3d
