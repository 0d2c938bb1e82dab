#pragma once
// The component that ties the Rigidbody of its game object to a second Rigidbody (the connected body) or
// to a fixed point of the world through one six-axis joint of the physics kit. It keeps the anchor, axis,
// break and collision settings, works out the two joint frames from the Transforms and is destroyed by
// the physics manager once the kit reports it broken. Its concrete kinds decide the joint's axes and
// limits. A joint has a kit joint only while its game object is active and carries a Rigidbody with an
// actor, and the kit accepted the joint: otherwise it logs why and stays without one. Main thread only.
#include <cstdint>

#include "Platform/Physics3D/KitJoints.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Rigidbody.h"

class Transform;

class Joint : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDJoint;
  // The largest finite float, which the kit takes for an infinite break value.
  static constexpr float kLargestFloat = 3.4028235e38f;

  // What UpdateJointFrames recomputes.
  enum : int32_t { kFrameOrientations = 1, kFramePositions = 2 };

  Joint(MemLabel label, CreationMode mode);
  ~Joint() override;

  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  void Deactivate(int mode) override;

  void SetAxis(const Vector3f& axis);
  Vector3f GetAxis() const { return m_Axis; }
  void SetAnchor(const Vector3f& anchor);
  Vector3f GetAnchor() const { return m_Anchor; }
  void SetConnectedAnchor(const Vector3f& anchor);
  Vector3f GetConnectedAnchor() const { return m_ConnectedAnchor; }
  void SetAutoConfigureConnectedAnchor(bool value);
  bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
  void SetEnableCollision(bool value);
  bool GetEnableCollision() const { return m_EnableCollision; }
  void SetEnablePreprocessing(bool value);
  bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
  void SetConnectedBody(PPtr<Rigidbody> body) { m_ConnectedBody = body; }
  PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
  void SetBreakForce(float force) { m_BreakForce = force; }
  float GetBreakForce() const { return m_BreakForce; }
  void SetBreakTorque(float torque) { m_BreakTorque = torque; }
  float GetBreakTorque() const { return m_BreakTorque; }

  // The world anchor, primary axis and secondary axis (normal) of the joint.
  virtual void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
  virtual void Create() = 0;
  virtual void UpdateFramesIfActive(int32_t flags) = 0;
  void UpdateJointFrames(int32_t flags);
  Vector3f GetWorldConnectedAnchor(bool autoConfigure);
  // The force and torque the kit joint applied in the last step; zero without a kit joint.
  void GetConstraintForce(Vector3f& force, Vector3f& torque) const;
  kit3d::D6Joint* GetKitJoint() const { return m_Joint; }

  // The joint component a kit joint belongs to, or null.
  static Joint* FromKitJoint(const kit3d::D6Joint& joint);

 protected:
  void Cleanup();
  // The kit joint between the own body and the connected one (or the world), made when none exists:
  // false, with the reason logged, when the game object has no Rigidbody with an actor or the kit
  // refuses.
  bool EnsureKitJoint();
  void FinalizeCreate();
  // The primary and secondary axes in the own Transform's space, orthonormal.
  void LocalAxes(const Vector3f& secondary, Vector3f& axis, Vector3f& normal) const;
  Rigidbody* OwnBody() const;
  Rigidbody* ResolvedConnectedBody() const;

  template <class TransferFunction>
  void TransferJointHead(TransferFunction& transfer);
  template <class TransferFunction>
  void TransferJointTail(TransferFunction& transfer);

  kit3d::D6Joint* m_Joint = nullptr;
  bool m_AutoConfigureConnectedAnchor = true;
  Vector3f m_Anchor{0.0f, 0.0f, 0.0f};
  Vector3f m_ConnectedAnchor{0.0f, 0.0f, 0.0f};
  Vector3f m_Axis{1.0f, 0.0f, 0.0f};
  bool m_FramesDirty = true;
  float m_BreakForce;
  float m_BreakTorque;
  bool m_EnableCollision = false;
  bool m_EnablePreprocessing = true;
  PPtr<Rigidbody> m_ConnectedBody;
};

template <class TransferFunction>
void Joint::TransferJointHead(TransferFunction& transfer) {
  constexpr uint32_t kEditorHidden = 0x800;
  transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kEditorHidden);
  transfer.Transfer(m_Anchor, "m_Anchor", kEditorHidden);
  transfer.Transfer(m_Axis, "m_Axis", kEditorHidden);
  transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kEditorHidden);
  transfer.Align();
  transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kEditorHidden);
}

template <class TransferFunction>
void Joint::TransferJointTail(TransferFunction& transfer) {
  transfer.Transfer(m_BreakForce, "m_BreakForce");
  transfer.Transfer(m_BreakTorque, "m_BreakTorque");
  transfer.Transfer(m_EnableCollision, "m_EnableCollision");
  transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}
