#pragma once
// The component that makes a game object a simulated body: it owns one dynamic actor of the physics
// kit's main scene and pushes its authored settings (mass, drag, gravity, kinematic state, constraints,
// interpolation, collision detection) onto it. Without the kit a body has no actor, and every operation
// that would reach the actor does nothing (getters answer from the stored settings or zero). Main thread
// only.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Physics/PhysicsManager.h"

class Rigidbody;

// The last two step poses of an interpolated body, in the physics manager's list while the body is in
// the scene and interpolates.
struct RigidbodyInterpolationRecord {
  RigidbodyInterpolationRecord* next = nullptr;
  RigidbodyInterpolationRecord* previous = nullptr;
  Vector3f position{0.0f, 0.0f, 0.0f};
  Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Rigidbody* body = nullptr;
  // 1: the body teleported, do not blend it this frame.
  int32_t skip = 1;
};

// What scripts pass: mapped onto the kit's modes through {1, 2, 0, 0, 3} for 1..5, 0 otherwise.
enum class ForceMode : int32_t { kForce = 0, kAcceleration = 5, kImpulse = 1, kVelocityChange = 2 };

class Rigidbody : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDRigidbody;
  static constexpr int kSerializedVersion = 2;
  static constexpr float kMinimumMass = 1e-7f;
  static constexpr float kMaximumMass = 1e9f;

  // Constraint bits; bit 0 is not assigned.
  enum : int32_t {
    kFreezePositionX = 0x02,
    kFreezePositionY = 0x04,
    kFreezePositionZ = 0x08,
    kFreezeRotationX = 0x10,
    kFreezeRotationY = 0x20,
    kFreezeRotationZ = 0x40,
    kFreezeRotation = 0x70,
  };

  Rigidbody(MemLabel label, CreationMode mode);
  ~Rigidbody() override;

  int GetClassID() const override { return kClassIDRigidbody; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  void Deactivate(int operation) override;
  void SupportedMessagesDidChange(uint32_t mask) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  void SetMass(float mass);
  // The actor's mass, or the stored one without an actor.
  float GetMass() const;
  float GetStoredMass() const { return m_Mass; }
  void SetDrag(float drag);
  float GetDrag() const { return m_Drag; }
  void SetAngularDrag(float drag);
  float GetAngularDrag() const { return m_AngularDrag; }
  void SetConstraints(int32_t constraints);
  int32_t GetConstraints() const { return m_Constraints; }
  void SetIsKinematic(bool kinematic);
  bool GetIsKinematic() const { return m_IsKinematic; }
  void SetUseGravity(bool useGravity);
  bool GetUseGravity() const { return m_UseGravity; }
  void SetCollisionDetectionMode(int32_t mode);
  int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
  void SetDetectCollisions(bool detect);
  bool GetDetectCollisions() const { return m_DetectCollisions; }
  void SetInterpolation(uint8_t mode);
  uint8_t GetInterpolation() const { return m_Interpolate; }

  void SetCenterOfMass(const Vector3f& centre);
  Vector3f GetCenterOfMass() const;
  void SetInertiaTensor(const Vector3f& tensor);
  Vector3f GetInertiaTensor() const;
  void SetInertiaTensorRotation(const Quaternionf& rotation);
  Quaternionf GetInertiaTensorRotation() const;

  void SetVelocity(const Vector3f& velocity);
  Vector3f GetVelocity() const;
  void SetAngularVelocity(const Vector3f& velocity);
  Vector3f GetAngularVelocity() const;
  void SetMaxAngularVelocity(float value);
  void AddForce(const Vector3f& force, int32_t mode);
  void AddTorque(const Vector3f& torque, int32_t mode);

  Vector3f GetPosition() const;
  Quaternionf GetRotation() const;
  void SetPosition(const Vector3f& position);
  void SetRotation(const Quaternionf& rotation);
  void MovePosition(const Vector3f& position);
  void MoveRotation(const Quaternionf& rotation);
  bool IsSleeping() const;
  void WakeUp();

  void CreateActor(bool addToScene);
  void SyncPoseFromTransform();
  void UpdateMassDistribution();
  void ApplyConstraints();
  void TransformChanged(int32_t mask);
  // The body's write-back list: the one of its Transform's depth while it is in the scene, none otherwise.
  void UpdateDepthOrdering();

  kit3d::RigidDynamic* GetActor() const { return m_Actor; }
  bool IsInScene() const { return m_InScene; }
  bool HasImplicitTensor() const { return m_ImplicitTensor; }
  bool HasImplicitCentre() const { return m_ImplicitCentre; }
  const RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_Interpolation; }
  bool IsTransformDriven() const { return (m_PoseFlags & kPoseTransformDriven) != 0; }

  // The kit's mode for a script's ForceMode value.
  static kit3d::ForceMode MapForceMode(int32_t mode);

 private:
  enum : uint32_t { kPoseTransformDriven = 1 };

  void ReleaseActor(bool rehomeColliders);
  void RecreateColliders();
  void UpdateInterpolationRecord();
  void DropInterpolationRecord();
  void SetKinematicTargetPosition(const Vector3f& position);
  void SetKinematicTargetRotation(const Quaternionf& rotation);
  bool CheckUnitRotation(const Quaternionf& rotation) const;
  void ApplySettingsThroughSetters();

  kit3d::RigidDynamic* m_Actor = nullptr;
  float m_Mass = 1.0f;
  float m_Drag = 0.0f;
  float m_AngularDrag = 0.05f;
  bool m_InScene = false;
  bool m_ImplicitTensor = true;
  bool m_ImplicitCentre = true;
  bool m_UseGravity = true;
  bool m_IsKinematic = false;
  int32_t m_Constraints = 0;
  int32_t m_CollisionDetection = 0;
  int32_t m_AppliedCollisionDetection = 0;
  bool m_DetectCollisions = true;
  bool m_AppliedDetectCollisions = true;
  uint8_t m_Interpolate = 0;
  uint32_t m_PoseFlags = 0;
  RigidbodyInterpolationRecord* m_Interpolation = nullptr;
  RigidbodyDepthLink m_DepthLink;
};

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  constexpr uint32_t kEditorHidden = 0x800;
  transfer.Transfer(m_Mass, "m_Mass", kEditorHidden);
  transfer.Transfer(m_Drag, "m_Drag", kEditorHidden);
  transfer.Transfer(m_AngularDrag, "m_AngularDrag", kEditorHidden);
  transfer.Transfer(m_UseGravity, "m_UseGravity", kEditorHidden);
  transfer.Transfer(m_IsKinematic, "m_IsKinematic");
  transfer.Transfer(m_Interpolate, "m_Interpolate");
  transfer.Align();
  if (transfer.IsOldVersion(1)) {
    // Before single axes could be frozen, one flag froze all three rotation axes.
    bool freezeRotation = false;
    transfer.Transfer(freezeRotation, "m_FreezeRotation");
    m_Constraints = freezeRotation ? kFreezeRotation : 0;
  } else {
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
  }
  transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
