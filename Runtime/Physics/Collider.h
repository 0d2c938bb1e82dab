#pragma once
// The component that gives a game object a collision shape in the main scene. Its concrete classes only
// decide the geometry and the shape's pose; the base decides which actor carries the shape (the nearest
// active Rigidbody up the hierarchy, else a static actor of the collider's own, which lives exactly as
// long as the shape), the shape's flags, material and filter words, and how the shape follows enabling,
// activation and Transform changes. A collider has a shape exactly when its game object is active, it is
// enabled and the kit accepted the shape. Without the kit no collider has a shape. Main thread only.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Physics/PhysicsManager.h"

class Rigidbody;
class Transform;

// An axis-aligned box by centre and half extents.
struct ColliderBounds {
  Vector3f center{0.0f, 0.0f, 0.0f};
  Vector3f extents{0.0f, 0.0f, 0.0f};
};

class Collider : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDCollider;

  // Transform change-mask bits colliders read, and the one they add when their own centre moves.
  enum : int32_t {
    kChangedPosition = 0x01,
    kChangedRotation = 0x02,
    kChangedScale = 0x08,
    kChangedParent = 0x20,
    kChangedCenter = static_cast<int32_t>(0x80000000u),
  };
  // Word2 of the simulation filter words.
  enum : uint32_t { kOnStaticActor = 0x01, kOnDynamicActor = 0x02, kCcdStatic = 0x04, kCcdDynamic = 0x08, kCollisionsOff = 0x10 };

  Collider(MemLabel label, CreationMode mode);
  ~Collider() override;

  void AfterLoad(int mode) override;
  void Deactivate(int mode) override;
  void SupportedMessagesDidChange(uint32_t mask) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  void SetEnabled(bool enabled);
  bool GetEnabled() const { return m_Enabled; }
  virtual bool SupportsMaterial() const { return true; }
  virtual bool SupportsTrigger() const { return true; }
  virtual void SetIsTrigger(bool trigger);
  bool GetIsTrigger() const { return m_IsTrigger; }
  void SetMaterial(PPtr<PhysicMaterialReference> material);
  PPtr<PhysicMaterialReference> GetMaterial() const { return m_Material; }
  // The body whose actor carries the shape; null without a shape or on a static actor.
  Rigidbody* GetRigidbody() const;
  virtual ColliderBounds GetBounds() const;

  // Builds the shape (first cleaning up an existing one), attaching it to the nearest active body other
  // than ignore.
  virtual void CreateShape(Rigidbody* ignore) = 0;
  // Puts the geometry's current values into the shape after a scale change.
  virtual void UpdateGeometry() = 0;
  virtual void Cleanup();
  void ReCreate();
  void EnsureCreated();
  // The shape's world pose, from the Transform's world position and rotation (no scale).
  virtual void CalculateShapePose(const Transform& transform, Matrix4x4f& out) const;
  virtual void TransformChanged(int32_t mask);
  virtual void SetStaticActorPose();

  Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
  void UpdateRigidbodyMass();
  // The shape's pose relative to the body's Transform; false (reported) when it is not finite.
  bool CalculateRelativePose(const Transform& bodyTransform, Matrix4x4f& out) const;
  void SetCollisionsOffBit(bool off);
  void LayersChanged();
  void ForceRecreate();
  bool IsIgnoringCollider(const Collider& other) const { (void)other; return false; }

  kit3d::Shape* GetShape() const { return m_Shape; }
  float GetContactOffset() const { return m_ContactOffset; }

  // The word0 report bits a game object's supported messages ask for.
  static uint32_t ContactReportBits(uint32_t supportedMessages);
  // The collider a shape's filter words name, or null.
  static Collider* FromFilterData(const kit3d::FilterData& data);

 protected:
  // The common end of every CreateShape.
  void CreateShapeFromGeometry(const kit3d::Geometry& geometry, Rigidbody* ignore);
  kit3d::Shape* m_Shape = nullptr;

 private:
  void AttachShapeToActor(const kit3d::Geometry& geometry, kit3d::RigidActor& actor, int32_t bodyMode, bool collisionsOff);
  uint8_t ShapeFlags(uint8_t flags, kit3d::GeometryType type) const;

  PPtr<PhysicMaterialReference> m_Material;
  bool m_IsTrigger = false;
  bool m_Enabled = true;
  float m_ContactOffset = 0.0f;
};

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  constexpr uint32_t kEditorHidden = 0x800;
  if (SupportsMaterial()) transfer.Transfer(m_Material, "m_Material", kEditorHidden);
  if (SupportsTrigger()) transfer.Transfer(m_IsTrigger, "m_IsTrigger", kEditorHidden);
  transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
  transfer.Align();
}
