#pragma once
// The character controller: a collider whose capsule is not simulated but swept by the kit's controller
// (our sweep-and-slide over Bullet's convex sweeps, Platform/Physics3D/KitController.h). Scripts move it
// with a motion; the component then moves its Transform onto the capsule, tells the game object's scripts
// of every shape or controller the move touched ("OnControllerColliderHit"), and keeps a fall speed for
// animator-driven root motion. It is never a trigger and never attaches to a Rigidbody. The message's value
// is a managed ControllerColliderHit when scripts run (none otherwise). Main thread only.
#include <cstdint>

#include "Platform/Physics3D/KitController.h"
#include "Runtime/Physics/Collider.h"

struct RootMotionData;

// One shape or controller a move touched, in the order the kit reported them.
struct ControllerHitRecord {
  Collider* collider = nullptr;
  Vector3f point{0.0f, 0.0f, 0.0f};
  Vector3f normal{0.0f, 0.0f, 0.0f};
  Vector3f moveDirection{0.0f, 0.0f, 0.0f};
  float moveLength = 0.0f;
};

class CharacterController : public Collider {
 public:
  using Super = Collider;
  static constexpr int kStaticClassID = kClassIDCharacterController;
  static constexpr int kSerializedVersion = 2;

  CharacterController(MemLabel label, CreationMode mode);
  ~CharacterController() override;
  int GetClassID() const override { return kClassIDCharacterController; }
  void AfterLoad(int mode) override;
  void Reset() override;
  void SmartReset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  // Sweeps the capsule through motion (world units) and follows it with the Transform; answers the kit's
  // collision bits (0x01 sides, 0x02 above, 0x04 below), 0 without a kit controller.
  uint8_t Move(const Vector3f& motion);
  void SetRadius(float radius);
  float GetRadius() const { return m_Radius; }
  void SetHeight(float height);
  float GetHeight() const { return m_Height; }
  void SetCenter(const Vector3f& center) { m_Center = center; }
  const Vector3f& GetCenter() const { return m_Center; }
  void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
  float GetSlopeLimit() const { return m_SlopeLimit; }
  void SetStepOffset(float offset) { m_StepOffset = offset; }
  float GetStepOffset() const { return m_StepOffset; }
  void SetSkinWidth(float width) { m_SkinWidth = width; }
  float GetSkinWidth() const { return m_SkinWidth; }
  void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
  float GetMinMoveDistance() const { return m_MinMoveDistance; }
  float GetFallSpeed() const { return m_FallSpeed; }
  // The capsule rule with the axis fixed to Y: the radius by the larger of |scale x| and |scale z|, the
  // cylinder between the caps from the height by |scale y|, each at least 1e-5.
  void GetScaledRadiusAndHeight(float& radius, float& cylinder) const;
  // Logs every setting the kit could not take; false when any.
  bool ValidateSettings() const;
  void ApplyRootMotion(RootMotionData& motion);
  kit3d::Controller* GetKitController() const { return m_Controller; }

  void SetIsTrigger(bool trigger) override;
  ColliderBounds GetBounds() const override;
  void CreateShape(Rigidbody* ignore) override;
  void UpdateGeometry() override;
  void Cleanup() override;
  void TransformChanged(int32_t mask) override;

  // The controller manager of the main scene, made and released with it.
  static void CreateControllerManager(kit3d::Scene& scene);
  static void ReleaseControllerManager();
  static void RecreateControllerManager();
  static kit3d::ControllerManager* GetControllerManager();

 private:
  // The kit's pre-filter of the shapes a move sweeps against.
  class ContactFilter final : public kit3d::QueryFilterCallback {
   public:
    kit3d::QueryHitType preFilter(const kit3d::FilterData& filterData, const kit3d::Shape* shape, const kit3d::RigidActor* actor,
                                  uint16_t& flags) override;
    kit3d::QueryHitType postFilter(const kit3d::FilterData&, const kit3d::RaycastHit&) override { return kit3d::QueryHitType::kBlock; }
    const kit3d::Shape* own = nullptr;
  };
  Vector3f CenterInWorld() const;
  void PlaceTransformOnController();

  kit3d::Controller* m_Controller = nullptr;
  ContactFilter m_ContactFilter;
  float m_MinMoveDistance = 0.001f;
  float m_SkinWidth = 0.08f;
  float m_SlopeLimit = 45.0f;
  float m_StepOffset = 0.3f;
  float m_Height = 2.0f;
  float m_Radius = 0.3f;
  Vector3f m_Center{0.0f, 0.0f, 0.0f};
  float m_FallSpeed = 0.0f;
  double m_LastMoveTime = 0.0;
};

template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  constexpr uint32_t kEditorHidden = 0x800;
  transfer.Transfer(m_Height, "m_Height", kEditorHidden);
  transfer.Transfer(m_Radius, "m_Radius", kEditorHidden);
  transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kEditorHidden);
  transfer.Transfer(m_StepOffset, "m_StepOffset", kEditorHidden);
  transfer.Transfer(m_SkinWidth, "m_SkinWidth", kEditorHidden);
  transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
  transfer.Transfer(m_Center, "m_Center", 0x200000);
}
