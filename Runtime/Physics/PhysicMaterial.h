#pragma once
// The friction and bounciness of 3D colliders. Each material owns a kit material that mirrors its values
// and that the shapes of its colliders use; a collider without one, or whose material has no kit material,
// uses the kit's default material. Reading a collider's material from a script gives that collider a
// private copy (an instance), so that changing it changes that collider alone. Main thread only.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Collider;
class PhysicMaterialReference;

class PhysicMaterial : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDPhysicMaterial;
  static constexpr uint32_t kValueMetaFlags = 0x800;

  PhysicMaterial(MemLabel label, CreationMode mode);
  ~PhysicMaterial() override;

  int GetClassID() const override { return kClassIDPhysicMaterial; }
  bool HasNoObjectReferences() const override { return true; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kValueMetaFlags);
    transfer.Transfer(m_StaticFriction, "staticFriction", kValueMetaFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kValueMetaFlags);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
  }

  // This material's values into the given kit material, or into its own when null; nothing without one.
  void ApplyToKitMaterial(kit3d::Material* kitMaterial);
  void ApplyToDefaultKitMaterial();
  void ReleaseKitMaterial();
  kit3d::Material* GetKitMaterial() const { return m_KitMaterial; }
  // The bounciness the kit is given: clamped to [0, 1].
  float GetKitRestitution() const;

  // The collider's own instance of material (which may be none): material itself when it already is
  // that collider's, else a new copy of it (or a default material) owned by the collider.
  static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, const Collider& collider);

  // The kit material a collider's shape uses for the referenced material: its own, else the default.
  static const kit3d::Material* KitMaterialFor(PPtr<PhysicMaterialReference> material);

  int32_t m_FrictionCombine = 0;
  int32_t m_BounceCombine = 0;
  float m_DynamicFriction = 0.6f;
  float m_StaticFriction = 0.6f;
  float m_Bounciness = 0.0f;
  int32_t m_InstanceOwner = 0;

 private:
  kit3d::Material* m_KitMaterial = nullptr;
};
