// Physic materials: the values their kit materials get, the colliders' shapes using them, the per-collider
// instances scripts read, and the manager's default material mirrored onto the kit's first material.
#include <gtest/gtest.h>

#include <string>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Builds physic materials and sphere colliders on a live kit and compares the engine's fields with
// what the kit's own materials and shapes report. The helpers produce registered objects; a test
// then writes a material's plain fields and calls AfterLoad, the step that carries them to the kit
// material the shapes refer to. Fixture members are destroyed in reverse order of declaration, so
// physics goes down while the job system, the recorder and the message table still stand. Each
// test ends by destroying the materials and game objects it made.
class PhysicMaterialTest : public ::testing::Test {
 protected:
  // Reset comes before the name and bounciness so that it cannot wipe them, and AfterLoad comes
  // last because it hands the finished fields to the kit.
  PhysicMaterial* Material(const char* name, float bounciness = 0.0f) {
    auto* material =
        static_cast<PhysicMaterial*>(ProduceObject(kClassIDPhysicMaterial, 0, kMemBaseObject, CreationMode::Register));
    material->Reset();
    material->SetName(name);
    material->m_Bounciness = bounciness;
    material->AfterLoad(0);
    return material;
  }
  SphereCollider* Sphere(const char* name) {
    GameObject* gameObject = CreateGameObject(name);
    gameObject->Activate();
    return static_cast<SphereCollider*>(AddComponent(*gameObject, kClassIDSphereCollider, nullptr, nullptr));
  }

  physics_test::ScopedPhysicsMessageTable messages;
  ScopedJobSystem jobs{0};
  ReportRecorder reports;
  ScopedPhysics physics;
};

TEST_F(PhysicMaterialTest, KitMaterialGetsTheClampedValuesAndCombineModes) {
  struct Case {
    float bounciness;
    float kitRestitution;
  };
  // Restitution is held to the range 0 to 1 on its way to the kit: 1.5 arrives as 1, -0.2 arrives
  // as 0, and 0.3 passes unchanged.
  const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}};
  for (const Case& c : cases) {
    PhysicMaterial* material = Material("m", c.bounciness);
    material->m_DynamicFriction = 0.25f;
    material->m_StaticFriction = 0.75f;
    material->m_FrictionCombine = 2;
    material->m_BounceCombine = 3;
    // Material() has already run AfterLoad once, before friction and combine modes were written,
    // so a second call is needed to push them.
    material->AfterLoad(0);
    const kit3d::Material* kit = material->GetKitMaterial();
    ASSERT_NE(kit, nullptr);
    EXPECT_FLOAT_EQ(kit->getRestitution(), c.kitRestitution) << c.bounciness;
    EXPECT_FLOAT_EQ(material->m_Bounciness, c.bounciness);  // the authored value stays
    EXPECT_FLOAT_EQ(kit->getDynamicFriction(), 0.25f);
    EXPECT_FLOAT_EQ(kit->getStaticFriction(), 0.75f);
    EXPECT_EQ(kit->getFrictionCombineMode(), kit3d::CombineMode::kMultiply);
    EXPECT_EQ(kit->getRestitutionCombineMode(), kit3d::CombineMode::kMax);
    DestroySingleObject(material);
  }
}

TEST_F(PhysicMaterialTest, ColliderShapesUseTheirMaterialsKitMaterial) {
  SphereCollider* collider = Sphere("ball");
  ASSERT_NE(collider->GetShape(), nullptr);
  EXPECT_EQ(collider->GetShape()->getMaterial(), GetDefaultKitMaterial());
  PhysicMaterial* material = Material("rubber", 0.8f);
  // The shape already exists with the default kit material, so the setter has to switch the live
  // shape as well as the collider's reference.
  collider->SetMaterial(PPtr<PhysicMaterialReference>(material->GetInstanceID()));
  EXPECT_EQ(collider->GetShape()->getMaterial(), material->GetKitMaterial());
  // A later change reaches the shape through the same kit material.
  material->m_Bounciness = 0.4f;
  material->AfterLoad(0);
  EXPECT_FLOAT_EQ(collider->GetShape()->getMaterial()->getRestitution(), 0.4f);
  // An empty reference is a valid setting and puts the shape back on the default kit material.
  collider->SetMaterial(PPtr<PhysicMaterialReference>());
  EXPECT_EQ(collider->GetShape()->getMaterial(), GetDefaultKitMaterial());
  DestroyObjectImmediate(&collider->GetGameObject(), true);
  DestroySingleObject(material);
}

TEST_F(PhysicMaterialTest, InstancesArePerCollider) {
  SphereCollider* first = Sphere("a");
  SphereCollider* second = Sphere("b");

  // With no material to copy, the instance starts from friction 0.6 and no bounce, and takes
  // "Default" as the base of its name.
  PhysicMaterial* none = PhysicMaterial::GetInstantiatedMaterial(nullptr, *first);
  EXPECT_EQ(std::string(none->GetName()), "Default (Instance)");
  EXPECT_FLOAT_EQ(none->m_StaticFriction, 0.6f);
  EXPECT_FLOAT_EQ(none->m_DynamicFriction, 0.6f);
  EXPECT_FLOAT_EQ(none->m_Bounciness, 0.0f);
  EXPECT_NE(none->GetKitMaterial(), nullptr);
  // Passing a collider the instance it already has returns the same pointer, so repeated reads do
  // not build up copies of copies.
  EXPECT_EQ(PhysicMaterial::GetInstantiatedMaterial(none, *first), none);

  PhysicMaterial* shared = Material("Ice", 0.1f);
  shared->m_FrictionCombine = 1;
  PhysicMaterial* a = PhysicMaterial::GetInstantiatedMaterial(shared, *first);
  PhysicMaterial* b = PhysicMaterial::GetInstantiatedMaterial(shared, *second);
  EXPECT_NE(a, b);
  EXPECT_NE(a, shared);
  for (PhysicMaterial* instance : {a, b}) {
    EXPECT_EQ(std::string(instance->GetName()), "Ice (Instance)");
    EXPECT_FLOAT_EQ(instance->m_Bounciness, 0.1f);
    EXPECT_EQ(instance->m_FrictionCombine, 1);
    // Each instance needs a kit material of its own; with a common one, a change to one collider's
    // instance would show on the others.
    EXPECT_NE(instance->GetKitMaterial(), shared->GetKitMaterial());
  }
  for (PhysicMaterial* m : {none, shared, a, b}) DestroySingleObject(m);
  DestroyObjectImmediate(&first->GetGameObject(), true);
  DestroyObjectImmediate(&second->GetGameObject(), true);
}

TEST_F(PhysicMaterialTest, TheManagersDefaultMaterialChangesTheKitsFirstMaterial) {
  PhysicMaterial* material = Material("floor", 0.5f);
  // The field is written directly, so nothing has reached the kit yet; the AfterLoad call below
  // sees that this material is the manager's default and copies its values over.
  physics.manager->m_DefaultMaterial = PPtr<PhysicMaterialReference>(material->GetInstanceID());
  material->m_DynamicFriction = 0.1f;
  material->AfterLoad(0);
  EXPECT_FLOAT_EQ(GetDefaultKitMaterial()->getRestitution(), 0.5f);
  EXPECT_FLOAT_EQ(GetDefaultKitMaterial()->getDynamicFriction(), 0.1f);
  physics.manager->m_DefaultMaterial = PPtr<PhysicMaterialReference>();
  // Clearing the field leaves the old values in the kit, so the manager has to be told to fall
  // back: restitution goes from 0.5 to 0.
  physics.manager->UpdateDefaultMaterial();
  EXPECT_FLOAT_EQ(GetDefaultKitMaterial()->getRestitution(), 0.0f);
  DestroySingleObject(material);
}

}  // namespace
