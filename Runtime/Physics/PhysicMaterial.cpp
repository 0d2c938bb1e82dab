/*
 * Holds friction and bounce values as plain fields and copies them into a kit material, which is
 * what shapes use. Changing a field does not reach the kit until ApplyToKitMaterial runs.
 * AfterLoad creates the kit material and does the first copy, so a material built in code needs
 * its fields set and then AfterLoad called, as GetInstantiatedMaterial does.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace {

kit3d::CombineMode ToKitCombine(int32_t mode) {
  // Out-of-range numbers are pulled to the nearest mode before the cast: -1 becomes 0 and 7
  // becomes 3.
  return static_cast<kit3d::CombineMode>(std::clamp(mode, 0, 3));
}

PhysicMaterial* NewInstance(const Collider& collider) {
  auto* material = static_cast<PhysicMaterial*>(
      ProduceObject(kClassIDPhysicMaterial, 0, kMemBaseObject, CreationMode::Register));
  material->Reset();
  material->m_InstanceOwner = collider.GetInstanceID();
  return material;
}

}  // namespace

PhysicMaterial::PhysicMaterial(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

PhysicMaterial::~PhysicMaterial() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(PhysicMaterial)

void PhysicMaterial::Reset() {
  Super::Reset();
  m_FrictionCombine = 0;
  m_BounceCombine = 0;
  m_DynamicFriction = 0.6f;
  m_StaticFriction = 0.6f;
  m_Bounciness = 0.0f;
}

float PhysicMaterial::GetKitRestitution() const { return std::clamp(m_Bounciness, 0.0f, 1.0f); }

void PhysicMaterial::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  kit3d::Physics* sdk = GetPhysicsSDK();
  if (sdk == nullptr) return;
  // A repeated load reuses the kit material, so shapes already pointing at it get the new values.
  if (m_KitMaterial == nullptr) {
    m_KitMaterial = sdk->createMaterial(m_StaticFriction, m_DynamicFriction, GetKitRestitution());
    if (m_KitMaterial == nullptr)
      ORVEX_LOG_ERROR_OBJECT(
          "Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
          GetInstanceID());
  }
  // Also needed right after creation, since createMaterial is given no combine modes. It does
  // nothing if creation failed.
  ApplyToKitMaterial(nullptr);
  PhysicsManager* manager = GetPhysicsManagerPtr();
  // The manager's default material is also written into the kit's default one, which colliders
  // without a material use.
  if (manager != nullptr && manager->GetDefaultMaterial().GetInstanceID() == GetInstanceID() && GetInstanceID() != 0)
    ApplyToDefaultKitMaterial();
}

void PhysicMaterial::ApplyToKitMaterial(kit3d::Material* kitMaterial) {
  if (kitMaterial == nullptr) kitMaterial = m_KitMaterial;
  if (kitMaterial == nullptr) return;
  kitMaterial->setDynamicFriction(m_DynamicFriction);
  kitMaterial->setStaticFriction(m_StaticFriction);
  kitMaterial->setRestitution(GetKitRestitution());
  kitMaterial->setFrictionCombineMode(ToKitCombine(m_FrictionCombine));
  kitMaterial->setRestitutionCombineMode(ToKitCombine(m_BounceCombine));
}

void PhysicMaterial::ApplyToDefaultKitMaterial() {
  if (kit3d::Material* first = GetDefaultKitMaterial()) ApplyToKitMaterial(first);
}

void PhysicMaterial::ReleaseKitMaterial() {
  if (m_KitMaterial == nullptr) return;
  if (kit3d::Physics* sdk = GetPhysicsSDK()) sdk->releaseMaterial(m_KitMaterial);
  // Cleared even when the SDK is gone, so a second release does nothing.
  m_KitMaterial = nullptr;
}

void PhysicMaterial::ReleaseBeforeDestroy() {
  ReleaseKitMaterial();
  Super::ReleaseBeforeDestroy();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, const Collider& collider) {
  if (material == nullptr) {
    // With no source material the instance keeps the values from Reset: both frictions 0.6 and
    // bounciness 0.
    PhysicMaterial* instance = NewInstance(collider);
    instance->SetName("Default (Instance)");
    instance->AfterLoad(0);
    return instance;
  }
  // Stops repeated copying: collider 12 gets a copy marked 12, and reading that copy again returns
  // it as is, while collider 20 reading it gets another copy.
  if (material->m_InstanceOwner == collider.GetInstanceID()) return material;
  PhysicMaterial* instance = NewInstance(collider);
  const EngineString name = EngineString(material->GetName()) + " (Instance)";
  instance->SetName(name.c_str());
  instance->m_FrictionCombine = material->m_FrictionCombine;
  instance->m_BounceCombine = material->m_BounceCombine;
  instance->m_DynamicFriction = material->m_DynamicFriction;
  instance->m_StaticFriction = material->m_StaticFriction;
  instance->m_Bounciness = material->m_Bounciness;
  instance->AfterLoad(0);
  return instance;
}

const kit3d::Material* PhysicMaterial::KitMaterialFor(PPtr<PhysicMaterialReference> material) {
  Object* object = material.Resolve();
  // The static_cast below checks nothing, so the class ID has to be confirmed first.
  if (object != nullptr && object->GetClassID() == kClassIDPhysicMaterial) {
    if (const kit3d::Material* own = static_cast<PhysicMaterial*>(object)->GetKitMaterial()) return own;
  }
  return GetDefaultKitMaterial();
}
