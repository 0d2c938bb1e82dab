#pragma once
// The component that gives a game object a Box2D body in the 2D world. It keeps the authored settings,
// creates and destroys the body, moves it when the Transform moves, holds the frozen axes with wheel
// joints to the ground, and decides the body's mass data after Box2D computes it from the fixtures (the
// mass rule). The 2D manager steps the world, writes the poses back and interpolates them through the
// pose record here. Main thread only, never while the world steps.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class b2Body;
class b2Joint;
struct b2Vec2;
class Collider2D;
class GameObject;
struct RootMotionData;

struct Pose2D {
  Vector3f position{0.0f, 0.0f, 0.0f};
  Quaternionf rotation = Quaternionf::identity();
};

class Rigidbody2D : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDRigidbody2D;
  static constexpr int kSerializedVersion = 2;
  static constexpr uint32_t kAutoMassMetaFlags = 1;
  static constexpr uint32_t kConstraintsMetaFlags = 0x400001;

  enum Constraints : int32_t { kFreezePositionX = 0x01, kFreezePositionY = 0x02, kFreezeRotation = 0x04 };
  enum Interpolation : uint8_t { kInterpolateNone = 0, kInterpolate = 1, kExtrapolate = 2 };
  enum SleepingMode : uint8_t { kNeverSleep = 0, kStartAwake = 1, kStartAsleep = 2 };

  static constexpr float kMinimumMass = 0.0001f;
  static constexpr float kMaximumMass = 1000000.0f;
  static constexpr float kMaximumDrag = 1000000.0f;
  static constexpr float kMaximumGravityScale = 1000000.0f;
  static constexpr float kRadiansToDegrees = 57.29578f;
  static constexpr float kDegreesToRadians = 0.017453292f;

  Rigidbody2D(MemLabel label, CreationMode mode);
  ~Rigidbody2D() override;

  int GetClassID() const override { return kClassIDRigidbody2D; }
  void Reset() override;
  void CheckConsistency() override;
  void AfterLoad(int mode) override;
  void Deactivate(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Registers the transform and layer handlers.
  static void InitializeClass();
  // The rule Box2D calls at the end of every dynamic body's mass computation; the 2D world installs it.
  static void ApplyMassRule(b2Body* body, const b2Vec2& localCenter, float& mass, float& inertia);

  void SetMass(float mass);
  float GetMass() const { return m_Mass; }
  void SetGravityScale(float scale);
  void SetIsKinematic(bool kinematic);
  void SetSleepingMode(uint8_t mode);
  Vector2f GetVelocity() const;
  void SetVelocity(const Vector2f& velocity);
  // Degrees per second.
  float GetAngularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  // Mode 0 adds a force at the centre of mass; any other mode an impulse.
  void AddForce(const Vector2f& force, int32_t mode);
  bool IsSleeping() const;
  bool IsActive() const;
  // Back to the world origin at rest: what the manager does with a body whose pose became non-finite.
  void ResetBody();
  // Turns the body by the target angle (radians) within the next step; the manager restores the saved
  // angular velocity and the angular drag after it.
  void RotateInOneStep(float targetAngle);
  // After a step: the velocities and drags saved by a pending one-step rotation come back.
  void RestorePendingAngularVelocity();
  void TransformChanged(int32_t mask);
  void WakeUp();
  // An animator's root motion: a kinematic body moves there at once, a dynamic one gets the velocity
  // that takes it there within the frame and a one-step turn to the target angle.
  void ApplyRootMotion(RootMotionData& motion);
  // Refilters the fixtures of every enabled attached collider and wakes the body.
  void RefreshColliders();
  // The distinct colliders owning the body's fixtures, sorted by address; their count.
  int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;

  b2Body* GetBody() const { return m_Body; }
  b2Joint* GetFreezeJoint(int axis) const { return axis == 0 ? m_FreezeXJoint : m_FreezeYJoint; }

  // The manager's walks and pose bookkeeping (Physics2DManager).
  IntrusiveListNode<Rigidbody2D>& GetDepthNode() { return m_DepthNode; }
  IntrusiveListNode<Rigidbody2D>& GetInterpolationNode() { return m_InterpolationNode; }
  Pose2D m_PreviousPose;
  Pose2D m_ShownPose;
  Pose2D m_LastPose;
  float m_SavedAngularVelocity = 0.0f;  // radians per second
  bool m_PoseWrite = false;
  bool m_PreviousPoseValid = false;
  bool m_AngularVelocityRestore = false;

  float m_Mass = 1.0f;
  float m_LinearDrag = 0.0f;
  float m_AngularDrag = 0.05f;
  float m_GravityScale = 1.0f;
  bool m_IsKinematic = false;
  bool m_UseAutoMass = false;
  int32_t m_Constraints = 0;
  uint8_t m_Interpolate = kInterpolateNone;
  uint8_t m_SleepingMode = kStartAwake;
  uint8_t m_CollisionDetection = 0;

 private:
  void CreateBody();
  void DestroyBody();
  // Before the body goes: its colliders move to the next body (rehome) or lose their fixtures, and
  // their pair records with this body vanish.
  void ReleaseColliders(bool rehome);
  void RecalculateMassData();
  // Sets the rotation freeze and rebuilds the axis joints; only destroys them when the body is going.
  void RebuildConstraintJoints(bool onlyDestroy, const b2Vec2* worldCenter = nullptr);

  b2Body* m_Body = nullptr;
  b2Joint* m_FreezeXJoint = nullptr;
  b2Joint* m_FreezeYJoint = nullptr;
  IntrusiveListNode<Rigidbody2D> m_DepthNode{this};
  IntrusiveListNode<Rigidbody2D> m_InterpolationNode{this};
};

template <class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kAutoMassMetaFlags);
  transfer.Align();
  transfer.Transfer(m_Mass, "m_Mass", 1);
  transfer.Transfer(m_LinearDrag, "m_LinearDrag");
  transfer.Transfer(m_AngularDrag, "m_AngularDrag");
  transfer.Transfer(m_GravityScale, "m_GravityScale");
  transfer.Transfer(m_IsKinematic, "m_IsKinematic");
  transfer.Transfer(m_Interpolate, "m_Interpolate");
  transfer.Transfer(m_SleepingMode, "m_SleepingMode");
  transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
  transfer.Align();
  transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
  if constexpr (TransferFunction::IsReading()) {
    // The first layout froze rotation with a flag of its own.
    if (transfer.IsOldVersion(1)) {
      bool fixedAngle = false;
      transfer.Transfer(fixedAngle, "m_FixedAngle");
      m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
  }
}

// The Rigidbody2D on the game object, else on its nearest ancestor, that is not the disregarded one and
// whose game object is active.
Rigidbody2D* FindAttachedRigidbody2D(GameObject& gameObject, const Rigidbody2D* disregard);
// Angle about z of a rotation, in radians: 2 atan2(z, w) of the rotation taken with w >= 0.
float ZAngleOfRotation(const Quaternionf& rotation);
