#pragma once
// The kit's six-axis joint between two actors, or between an actor and the world. Each actor holds the
// joint at a frame local to the actor; the joint's axes are those of actor 0's frame, and its angles are
// those of actor 1's frame relative to actor 0's: the twist about the frame's x axis and the swing of
// the x axis towards y (swing 2, about z) and z (swing 1, about y), an elliptic cone. The linear axes are
// held locked; the angular ones are locked, limited or free.
//
// Underneath, a joint is a constraint of the kit's own in the Bullet world of its actors' scene, there
// while every actor it names is in that scene. A limit acts from its contact distance before it, or at
// any distance while the joint's chain moves, so that bodies reach it within a step but do not pass it;
// the scene's solver re-aims it during the solve at where the step's turn carries the frames. Breaking is the kit's own: after each step the
// impulse the constraint applied (its force times the step) is compared with the break force times the
// step, and the torque's with the break torque's; a joint over either stops acting and is reported
// once to the scene's simulation-event callback at the next fetch.
//
// Threads: as the scene of its actors (Kit.h).
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

namespace kit3d {

enum class D6Axis : int32_t { kX = 0, kY = 1, kZ = 2, kTwist = 3, kSwing1 = 4, kSwing2 = 5 };
enum class D6Motion : int32_t { kLocked = 0, kLimited = 1, kFree = 2 };

enum ConstraintFlag : uint16_t {
  kConstraintBroken = 1,
  kConstraintProjection = 2,
  kConstraintCollisionEnabled = 8,
  kConstraintVisualization = 16,
  kConstraintDisablePreprocessing = 64,
};

// Angles in radians. Restitution, stiffness and damping are kept as given; the constraint underneath
// enforces the angles as hard limits, acting from contactDistance before them.
struct JointAngularLimitPair {
  float upper = 1.5707964f;
  float lower = -1.5707964f;
  float restitution = 0.0f;
  float stiffness = 0.0f;
  float damping = 0.0f;
  float contactDistance = 0.05f;
};
struct JointLimitCone {
  float yAngle = 1.5707964f;
  float zAngle = 1.5707964f;
  float restitution = 0.0f;
  float stiffness = 0.0f;
  float damping = 0.0f;
  float contactDistance = 0.05f;
};

struct JointData;
class D6Joint;

D6Joint* D6JointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                       const Pose& localFrame1);

class D6Joint {
 public:
  // Takes the joint out of its scene and frees it.
  void release();
  // Either actor may be null for the world, not both (reported; nothing changes).
  void setActors(RigidActor* actor0, RigidActor* actor1);
  void getActors(RigidActor*& actor0, RigidActor*& actor1) const;
  // index 0 or 1; a pose that is not valid is reported and ignored.
  void setLocalPose(uint32_t index, const Pose& pose);
  Pose getLocalPose(uint32_t index) const;
  void setBreakForce(float force, float torque);
  void getBreakForce(float& force, float& torque) const;
  // kConstraintBroken is the kit's to set.
  void setConstraintFlag(ConstraintFlag flag, bool value);
  uint16_t getConstraintFlags() const;
  void setMinResponseThreshold(float threshold);
  float getMinResponseThreshold() const;
  // The linear force and the torque about the joint's origin that the joint applied to actor 0 in the
  // last step it acted in; zero before.
  void getForce(Vec3& force, Vec3& torque) const;

  void setMotion(D6Axis axis, D6Motion motion);
  D6Motion getMotion(D6Axis axis) const;
  void setTwistLimit(const JointAngularLimitPair& limit);
  JointAngularLimitPair getTwistLimit() const;
  void setSwingLimit(const JointLimitCone& limit);
  JointLimitCone getSwingLimit() const;
  void setProjectionLinearTolerance(float tolerance);
  float getProjectionLinearTolerance() const;
  void setProjectionAngularTolerance(float tolerance);
  float getProjectionAngularTolerance() const;

  void* userData = nullptr;

 private:
  friend struct JointAccess;
  friend D6Joint* D6JointCreate(Physics&, RigidActor*, const Pose&, RigidActor*, const Pose&);
  JointData* m_Data = nullptr;
};

// A joint with every axis locked, or null (reported) when both actors are null, or a frame is not valid.
D6Joint* D6JointCreate(Physics& physics, RigidActor* actor0, const Pose& localFrame0, RigidActor* actor1,
                       const Pose& localFrame1);
// Joints alive: made and not yet released.
uint32_t GetLiveJointCount();

}  // namespace kit3d
