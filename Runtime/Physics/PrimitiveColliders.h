/*
 * Declares three collider classes that each keep their authored numbers in private fields and
 * override the hooks of Collider for shape creation, geometry, pose and Transform changes. The
 * scaled-size getters take the scale as an argument and are const, so the authored numbers stay as
 * set and can be scaled afresh. The Transfer templates are defined here because they are
 * instantiated for different transfer types. Each runs the base class's Transfer first and then
 * its own fields, and that order is part of the serialized layout.
 */
#pragma once
// The box, sphere and capsule colliders: a few authored numbers and the Transform's scale become a kit
// geometry and a shape pose. Scaled sizes never reach zero (a flat box keeps half extents of 2^-23, radii
// and capsule lengths keep 1e-5), so no shape is degenerate; negative scales give positive sizes.
#include "Runtime/Physics/Collider.h"

class BoxCollider : public Collider {
 public:
  using Super = Collider;
  static constexpr int kStaticClassID = kClassIDBoxCollider;
  // Raising this needs a matching branch in Transfer for data written under the old number, as
  // version 1 has.
  static constexpr int kSerializedVersion = 2;

  BoxCollider(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDBoxCollider; }
  void AfterLoad(int mode) override;
  void Reset() override;
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void SetSize(const Vector3f& size);
  const Vector3f& GetSize() const { return m_Size; }
  void SetCenter(const Vector3f& center);
  const Vector3f& GetCenter() const { return m_Center; }
  // Halves as well as scales: the default size of 1 at scale 1 gives 0.5 on each axis.
  Vector3f GetScaledHalfExtents(const Vector3f& scale) const;

  void CreateShape(Rigidbody* ignore) override;
  void UpdateGeometry() override;
  void CalculateShapePose(const Transform& transform, Matrix4x4f& out) const override;
  void TransformChanged(int32_t mask) override;
  void SetStaticActorPose() override;

 private:
  // Full edge lengths, not half extents; the halving is left to GetScaledHalfExtents.
  Vector3f m_Size{1.0f, 1.0f, 1.0f};
  Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

class SphereCollider : public Collider {
 public:
  using Super = Collider;
  static constexpr int kStaticClassID = kClassIDSphereCollider;
  static constexpr int kSerializedVersion = 2;

  SphereCollider(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDSphereCollider; }
  void AfterLoad(int mode) override;
  void Reset() override;
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void SetRadius(float radius);
  float GetRadius() const { return m_Radius; }
  void SetCenter(const Vector3f& center);
  const Vector3f& GetCenter() const { return m_Center; }
  float GetScaledRadius(const Vector3f& scale) const;

  ColliderBounds GetBounds() const override;
  void CreateShape(Rigidbody* ignore) override;
  void UpdateGeometry() override;
  void CalculateShapePose(const Transform& transform, Matrix4x4f& out) const override;
  void TransformChanged(int32_t mask) override;
  void SetStaticActorPose() override;

 private:
  // Radius 0.5 gives a diameter of 1, the same width as the default box.
  float m_Radius = 0.5f;
  Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

class CapsuleCollider : public Collider {
 public:
  using Super = Collider;
  static constexpr int kStaticClassID = kClassIDCapsuleCollider;

  CapsuleCollider(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDCapsuleCollider; }
  void AfterLoad(int mode) override;
  void Reset() override;
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void SetRadius(float radius);
  float GetRadius() const { return m_Radius; }
  void SetHeight(float height);
  float GetHeight() const { return m_Height; }
  // 0 X, 1 Y, 2 Z.
  void SetDirection(int32_t direction);
  // The default of 1 is Y while the kit's capsule lies along X, so even an untouched capsule needs
  // the turn from GetAxisRotation.
  int32_t GetDirection() const { return m_Direction; }
  void SetCenter(const Vector3f& center);
  const Vector3f& GetCenter() const { return m_Center; }
  // The scaled radius and the scaled length of the cylinder between the caps.
  void GetScaledRadiusAndHeight(const Vector3f& scale, float& radius, float& cylinder) const;
  // The kit's capsules lie along X: the turn onto the chosen axis.
  Quaternionf GetAxisRotation() const;

  ColliderBounds GetBounds() const override;
  void CreateShape(Rigidbody* ignore) override;
  void UpdateGeometry() override;
  void CalculateShapePose(const Transform& transform, Matrix4x4f& out) const override;
  void TransformChanged(int32_t mask) override;
  void SetStaticActorPose() override;

 private:
  kit3d::Geometry ScaledGeometry() const;
  float m_Radius = 0.5f;
  float m_Height = 1.0f;
  int32_t m_Direction = 1;
  Vector3f m_Center{0.0f, 0.0f, 0.0f};
};

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  // The version is declared before IsOldVersion is asked, since the branch below depends on it.
  transfer.SetVersion(kSerializedVersion);
  if (transfer.IsOldVersion(1)) {
    // The first layout stored half sizes.
    Vector3f extents = m_Size * 0.5f;
    // Old data holding extents (0.5, 1, 2) becomes m_Size (1, 2, 4). The local starts from the
    // current size, so if the transfer leaves it untouched, halving and doubling give the same
    // size back.
    transfer.Transfer(extents, "m_Extents", 0x200800);
    m_Size = extents * 2.0f;
  } else {
    transfer.Transfer(m_Size, "m_Size", 0x200800);
  }
  transfer.Transfer(m_Center, "m_Center", 0x200000);
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  // Version 2 has no branch for older data here: radius and centre are transferred the same way
  // whatever version the data has.
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Radius, "m_Radius", 0x800);
  transfer.Transfer(m_Center, "m_Center", 0x200000);
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer) {
  // The capsule sets no version of its own, so its four fields have a single layout.
  Super::Transfer(transfer);
  transfer.Transfer(m_Radius, "m_Radius", 0x800);
  transfer.Transfer(m_Height, "m_Height", 0x800);
  transfer.Transfer(m_Direction, "m_Direction");
  transfer.Transfer(m_Center, "m_Center", 0x200000);
}
