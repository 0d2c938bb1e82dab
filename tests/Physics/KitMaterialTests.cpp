// The kit's materials in the contact solve: a sphere dropped onto a static box rebounds to e² of its drop
// height, e being the two shapes' restitutions combined by the stronger of their modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using kit3d::CombineMode;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// The inputs 0.2 and 0.8 give a different result in each mode, so a mix-up of two modes cannot
// pass.
TEST(KitMaterials, CombineValuesByMode) {
  struct Case {
    CombineMode mode;
    float expected;
  };
  const Case cases[] = {
      {CombineMode::kAverage, 0.5f}, {CombineMode::kMin, 0.2f}, {CombineMode::kMultiply, 0.16f}, {CombineMode::kMax, 0.8f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(kit3d::CombineValues(0.2f, 0.8f, c.mode), c.expected);
}

TEST(KitMaterials, DroppedSphereReboundsToTheCombinedRestitutionSquared) {
  // combined is the restitution expected after the stronger mode has been chosen and applied; the
  // rebound height is computed from it.
  struct Case {
    const char* name;
    float sphereRestitution;
    CombineMode sphereMode;
    float groundRestitution;
    CombineMode groundMode;
    float combined;
  };
  // In the mixed cases the losing mode would give another value: the average of 0.3 and 0.7 is
  // 0.5, not 0.7, and the minimum of 0.9 and 0.8 is 0.8, not 0.72.
  const Case cases[] = {
      {"average", 0.8f, CombineMode::kAverage, 0.4f, CombineMode::kAverage, 0.6f},
      {"minimum", 0.8f, CombineMode::kMin, 0.5f, CombineMode::kMin, 0.5f},
      {"multiply", 0.9f, CombineMode::kMultiply, 0.8f, CombineMode::kMultiply, 0.72f},
      {"maximum", 0.3f, CombineMode::kMax, 0.7f, CombineMode::kMax, 0.7f},
      // The stronger mode of the two wins, whichever shape asks for it.
      {"maximum over average", 0.3f, CombineMode::kAverage, 0.7f, CombineMode::kMax, 0.7f},
      {"multiply over minimum", 0.9f, CombineMode::kMultiply, 0.8f, CombineMode::kMin, 0.72f},
  };
  constexpr float kRadius = 0.5f;
  constexpr float kDrop = 2.0f;  // from the sphere's lowest point to the top face
  // A small step keeps the errors of the fall, of the moment of contact and of the sampled apex
  // within the 3 percent allowed below. A larger step would need a wider tolerance.
  constexpr float kStep = 0.002f;
  ScopedJobSystem jobs{1};
  physics_test::ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = GetPhysicsSDK();
  kit3d::Scene* scene = GetPhysicsScene();
  ASSERT_NE(scene, nullptr);
  for (const Case& c : cases) {
    // The friction values are the same throughout and play no part in a straight drop; the
    // restitution is what each case varies.
    kit3d::Material* sphereMaterial = sdk->createMaterial(0.6f, 0.6f, c.sphereRestitution);
    kit3d::Material* groundMaterial = sdk->createMaterial(0.6f, 0.6f, c.groundRestitution);
    sphereMaterial->setRestitutionCombineMode(c.sphereMode);
    groundMaterial->setRestitutionCombineMode(c.groundMode);
    // Half a metre of half height centred at -0.5 puts the top face at y = 0, so heights can be
    // read directly from the sphere's position.
    kit3d::RigidStatic* ground = sdk->createRigidStatic({{}, {0.0f, -0.5f, 0.0f}});
    ground->createShape(kit3d::Geometry::Box({5.0f, 0.5f, 5.0f}), *groundMaterial, {});
    scene->addActor(*ground);
    // The centre starts at 0.5 + 2.0 = 2.5, which leaves the lowest point exactly kDrop above the
    // ground.
    kit3d::RigidDynamic* sphere = sdk->createRigidDynamic({{}, {0.0f, kRadius + kDrop, 0.0f}});
    sphere->createShape(kit3d::Geometry::Sphere(kRadius), *sphereMaterial, {});
    kit3d::SetMassAndUpdateInertia(*sphere, 1.0f, nullptr);
    scene->addActor(*sphere);

    // Fall, touch, and rise until the sphere turns back down; the apex is the rebound.
    bool bounced = false;
    // Stays 0 if the sphere never rises, so a missing bounce fails the height check too.
    float apex = 0.0f;
    // 5000 steps of 0.002 are 10 s, a bound that ends the loop even when the sphere comes to rest
    // without bouncing.
    for (int i = 0; i < 5000; ++i) {
      SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, kStep);
      const float vy = sphere->getLinearVelocity().y;
      // The height of the sphere's lowest point, the same measure as kDrop.
      const float y = sphere->getGlobalPose().p.y - kRadius;
      // The sphere starts at rest and falls, so the first upward velocity can come from the
      // contact alone.
      if (!bounced && vy > 0.0f) bounced = true;
      if (bounced) {
        apex = std::max(apex, y);
        // Stopping at the first downward velocity after the bounce keeps the apex that of the
        // first rebound.
        if (vy < 0.0f) break;
      }
    }
    EXPECT_TRUE(bounced) << c.name;
    // The contact returns e times the impact speed, and height goes with the square of speed. For
    // e = 0.6 that is 0.36 · 2 = 0.72, with a tolerance of about 0.02.
    const float expected = c.combined * c.combined * kDrop;
    EXPECT_NEAR(apex, expected, 0.03f * expected) << c.name;
    // The actors go before the materials their shapes use, and before the next case builds its own
    // pair in the same place.
    sphere->release();
    ground->release();
    sdk->releaseMaterial(sphereMaterial);
    sdk->releaseMaterial(groundMaterial);
  }
}

}  // namespace

namespace {

// A material its owner lets go of while shapes still use it stays theirs, so contacts keep reading it.
TEST(KitMaterials, AReleasedMaterialLivesOnWithItsShapes) {
  ScopedJobSystem jobs{0};
  physics_test::ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = GetPhysicsSDK();
  kit3d::Scene* scene = GetPhysicsScene();
  ASSERT_NE(scene, nullptr);
  // The count is compared with this baseline, so the test does not depend on how many materials
  // the physics starts with.
  const uint32_t listed = sdk->getNbMaterials();
  kit3d::Material* material = sdk->createMaterial(0.6f, 0.6f, 0.5f);
  kit3d::RigidStatic* ground = sdk->createRigidStatic({{}, {0.0f, -0.5f, 0.0f}});
  ground->createShape(kit3d::Geometry::Box({5.0f, 0.5f, 5.0f}), *material, {});
  scene->addActor(*ground);
  // Radius 0.5 at height 0.5 touches the ground from the start, so the steps below have a contact
  // that needs the material.
  kit3d::RigidDynamic* sphere = sdk->createRigidDynamic({{}, {0.0f, 0.5f, 0.0f}});
  kit3d::Shape* shape = sphere->createShape(kit3d::Geometry::Sphere(0.5f), *material, {});
  kit3d::SetMassAndUpdateInertia(*sphere, 1.0f, nullptr);
  scene->addActor(*sphere);
  // Both shapes are attached by now and keep the material alive. The owner's release takes it off
  // the list at once, while the pointer stays usable through the shapes.
  sdk->releaseMaterial(material);
  EXPECT_EQ(sdk->getNbMaterials(), listed);
  ASSERT_EQ(shape->getMaterial(), material);
  EXPECT_FLOAT_EQ(shape->getMaterial()->getRestitution(), 0.5f);
  // These steps solve the contact while both of its shapes use the released material.
  for (int i = 0; i < 5; ++i) SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, 0.02f);
  // Takes the released material away from the sphere but not from the ground, so the next steps
  // solve a contact between a listed and a released material.
  shape->setMaterial(*GetDefaultKitMaterial());
  for (int i = 0; i < 5; ++i) SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, 0.02f);
  // The ground, released last, is the last shape still holding the material.
  sphere->release();
  ground->release();
}

}  // namespace

namespace {

// Every physic material and every per-collider instance owns a kit material: a scene has hundreds.
TEST(KitMaterials, HundredsOfMaterialsExistAtOnce) {
  ScopedJobSystem jobs{0};
  physics_test::ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = GetPhysicsSDK();
  ASSERT_NE(sdk, nullptr);
  // Remembered so that the check after the loop can show that growing the list neither moves nor
  // replaces the default material.
  kit3d::Material* first = GetDefaultKitMaterial();
  const uint32_t listed = sdk->getNbMaterials();
  std::vector<kit3d::Material*> made;
  for (int i = 0; i < 300; ++i) {
    // Restitutions run from 0 to 299/300, so no two of the materials are alike and all stay below
    // 1.
    made.push_back(sdk->createMaterial(0.5f, 0.5f, static_cast<float>(i) / 300.0f));
    ASSERT_NE(made.back(), nullptr) << i;
  }
  // Counted from the baseline, since the default material and any others were there before.
  EXPECT_EQ(sdk->getNbMaterials(), listed + 300);
  EXPECT_EQ(GetDefaultKitMaterial(), first);
  kit3d::Material* last = nullptr;
  // Reads one entry starting at the last index, listed + 299; finding the newest material there
  // shows that the list keeps the order of creation.
  ASSERT_EQ(sdk->getMaterials(&last, 1, listed + 299), 1u);
  EXPECT_EQ(last, made.back());
  for (kit3d::Material* m : made) sdk->releaseMaterial(m);
  EXPECT_EQ(sdk->getNbMaterials(), listed);
  // Making and releasing this many must not bring a complaint either.
  EXPECT_EQ(reports.Reports().size(), 0u);
}

}  // namespace
