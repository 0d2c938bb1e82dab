// The physics manager: the kit's start-up in its order, the engine without 3D physics when the kit cannot
// be made, the layer question and the main scene's filter shader, and the settings it guards.
#include <gtest/gtest.h>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::AddBody;
using physics_test::DestroyBody;
using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Starts the physics kit with replaceable entry points and checks what the engine builds from it,
// what remains when a step fails, and how the manager answers layer, filter and settings
// questions. PhysicsKitEntries carries the creation functions, so a test swaps one to record its
// arguments or to fail. Most tests hold the kit in a ScopedPhysics, which brings up a manager with
// it; the first starts and cleans up by hand so that it can look at the kit before a manager
// exists. The kit, its scene and its default material are global, so every test has to take down
// what it started.
uint32_t gAskedVersion = 0;
// Notes the version asked for and then forwards to the real creator, so the rest of the start-up
// goes on with a working foundation.
kit3d::Foundation* RecordingFoundation(uint32_t version, kit3d::AllocatorCallback& allocator,
                                       kit3d::ErrorCallback& errors) {
  gAskedVersion = version;
  return kit3d::CreateFoundation(version, allocator, errors);
}
// Fails at the second step, when the foundation already exists. This is the case in which start-up
// has something to undo.
kit3d::Physics* NoPhysics(uint32_t, kit3d::Foundation&, const kit3d::TolerancesScale&) { return nullptr; }

TEST(PhysicsStartup, CreatesTheKitInOrderWithTheDefaultMaterialFirst) {
  ReportRecorder recorder;
  PhysicsKitEntries kit;
  kit.createFoundation = &RecordingFoundation;
  // Called directly, not through ScopedPhysics, because a manager would overwrite the default
  // material before its first values could be read.
  PhysicsManager::InitializeClassWithKit(kit);
  EXPECT_EQ(gAskedVersion, 0x03030100u);
  ASSERT_NE(kit3d::GetFoundation(), nullptr);
  // 0xFFFFFF7D is every bit except 0x02 and 0x80, so two kinds of kit message are masked out and
  // the others get through.
  EXPECT_EQ(kit3d::GetFoundation()->getErrorLevel(), 0xFFFFFF7Du);
  ASSERT_NE(GetPhysicsSDK(), nullptr);
  ASSERT_NE(GetPhysicsScene(), nullptr);
  EXPECT_EQ(GetPhysicsSDK()->getTolerancesScale().mass, 1000.0f);
  EXPECT_EQ(GetPhysicsScene()->getDesc().filterShader, &PhysicsSimulationFilterShader);
  // The addresses are compared: the scene must use the one dispatcher the engine's services own,
  // not a second one of the same type.
  EXPECT_EQ(GetPhysicsScene()->getDesc().cpuDispatcher, &GetPhysicsKitServices().dispatcher);
  EXPECT_EQ(GetPhysicsScene()->getGravity().y, -9.81f);
  // The pointer is kept across the creation of the manager. Friction going from 1 to 0.6 and
  // restitution from 0.01 to 0 through this same pointer shows that the material is changed in
  // place, not replaced.
  kit3d::Material* material = GetDefaultKitMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->getStaticFriction(), 1.0f);
  EXPECT_EQ(material->getDynamicFriction(), 1.0f);
  EXPECT_EQ(material->getRestitution(), 0.01f);

  // A manager without a default material gives the kit's default material its values.
  auto* manager = static_cast<PhysicsManager*>(ProduceObject(kClassIDPhysicsManager, 0, kMemBaseObject, CreationMode::Register));
  EXPECT_EQ(material->getStaticFriction(), 0.6f);
  EXPECT_EQ(material->getDynamicFriction(), 0.6f);
  EXPECT_EQ(material->getRestitution(), 0.0f);
  EXPECT_TRUE(recorder.Reports().empty());
  // The manager goes before the class clean-up, so it is not left behind with a kit that has been
  // released.
  DestroySingleObject(manager);
  PhysicsManager::CleanupClass();
  EXPECT_EQ(kit3d::GetFoundation(), nullptr);
  EXPECT_EQ(GetPhysicsSDK(), nullptr);
}

// A failed foundation or physics object leaves the engine without 3D physics: every guarded path does
// nothing, and a body's setters and queries neither crash nor reach a kit.
TEST(PhysicsStartup, WithoutTheKitEveryPathIsIdle) {
  struct Case {
    const char* name;
    PhysicsKitEntries kit;
  };
  // Each set of entries has one step replaced and keeps the defaults for the others, so each case
  // stops at one known step.
  PhysicsKitEntries noFoundation = physics_test::KitWithoutFoundation(), noPhysics;
  noPhysics.createPhysics = &NoPhysics;
  for (const Case& c : {Case{"no foundation", noFoundation}, Case{"no physics", noPhysics}}) {
    ScopedJobSystem jobs(1);
    ReportRecorder recorder;
    {
      ScopedPhysics physics(c.kit);
      // The recorder exists before the physics does, so it sees the start-up report, and there
      // must be exactly one even though several steps could not go ahead.
      EXPECT_EQ(recorder.Count("Couldn't load physics"), 1) << c.name;
      EXPECT_EQ(GetPhysicsSDK(), nullptr) << c.name;
      EXPECT_EQ(GetPhysicsScene(), nullptr) << c.name;
      EXPECT_EQ(GetDefaultKitMaterial(), nullptr) << c.name;
      PhysicsManager& manager = *physics.manager;
      manager.SetDefaultContactOffset(-1.0f);
      manager.SetDefaultContactOffset(0.5f);
      // Neither call changes the offset: -1 would be refused anyway, but 0.5 is a valid value and
      // is not taken either, since there is no kit to give it to.
      EXPECT_EQ(manager.GetDefaultContactOffset(), 0.01f) << c.name;
      manager.RecreateScene();
      PhysicsSceneResetCallback();
      // The unload callback is invoked as a scene change would do it, to show that the registered
      // reset also copes with having no scene.
      GetGlobalCallbacks().SceneUnloadedCallbacks.Invoke();

      Rigidbody* body = AddBody("body", Vector3f(0, 5, 0));
      ASSERT_NE(body, nullptr) << c.name;
      EXPECT_EQ(body->GetActor(), nullptr) << c.name;
      body->SetMass(3.0f);
      // Mass is kept in the component, so it reads back as 3 without an actor. Velocity lives in
      // the actor, so the values set below read back as zero.
      EXPECT_EQ(body->GetMass(), 3.0f) << c.name;
      body->SetVelocity(Vector3f(1, 2, 3));
      body->SetAngularVelocity(Vector3f(1, 2, 3));
      body->AddForce(Vector3f(1, 0, 0), 2);
      body->AddTorque(Vector3f(1, 0, 0), 0);
      body->SetCenterOfMass(Vector3f(1, 1, 1));
      body->SetInertiaTensor(Vector3f(2, 2, 2));
      body->SetInertiaTensorRotation(Quaternionf::identity());
      body->SetIsKinematic(true);
      body->SetIsKinematic(false);
      body->SetUseGravity(false);
      body->SetConstraints(0x70);
      body->SetInterpolation(1);
      body->SetPosition(Vector3f(1, 1, 1));
      body->SetRotation(Quaternionf::identity());
      body->MovePosition(Vector3f(2, 2, 2));
      body->MoveRotation(Quaternionf::identity());
      body->SetMaxAngularVelocity(3.0f);
      body->WakeUp();
      body->ApplyConstraints();
      body->TransformChanged(0x03);
      body->UpdateMassDistribution();
      EXPECT_EQ(body->GetVelocity(), Vector3f(0, 0, 0)) << c.name;
      EXPECT_EQ(body->GetAngularVelocity(), Vector3f(0, 0, 0)) << c.name;
      EXPECT_FALSE(body->IsSleeping()) << c.name;
      EXPECT_EQ(body->GetInterpolationRecord(), nullptr) << c.name;
      body->Deactivate(0);
      // The body is destroyed inside the block, while the manager still exists.
      DestroyBody(body);
    }
    EXPECT_EQ(kit3d::GetFoundation(), nullptr) << c.name << ": the foundation outlived the clean-up";
  }
}

TEST(PhysicsManagerLayers, OnlyTheFirstLayersRowIsRead) {
  ScopedPhysics physics;
  PhysicsManager& manager = *physics.manager;
  EXPECT_FALSE(manager.GetIgnoreLayerCollision(5, 9));
  // Row 1 without bit 2, row 2 with bit 1; row 3 without bit 3.
  std::vector<uint32_t>& rows = const_cast<std::vector<uint32_t>&>(manager.GetLayerCollisionMatrix());
  // The getter is const, so the test casts that away and edits the manager's own rows in place.
  // Clearing bit 2 in row 1 alone leaves the matrix deliberately uneven.
  rows[1] = ~(1u << 2);
  rows[3] = 0xFFFFFFF7u;
  EXPECT_TRUE(manager.GetIgnoreLayerCollision(1, 2));
  // The same pair asked the other way round reads row 2, where bit 1 is still set, so the order of
  // the arguments decides the answer.
  EXPECT_FALSE(manager.GetIgnoreLayerCollision(2, 1));
  EXPECT_TRUE(manager.GetIgnoreLayerCollision(3, 3));
  EXPECT_FALSE(manager.GetIgnoreLayerCollision(3, 4));
  // Both arguments are tried out of range, above and below. The answer is then false, that is, not
  // ignored, together with one error.
  for (const auto& [a, b] : {std::pair{32, 0}, std::pair{-1, 0}, std::pair{0, 32}}) {
    ReportRecorder recorder;
    EXPECT_FALSE(manager.GetIgnoreLayerCollision(a, b));
    ASSERT_EQ(recorder.Reports().size(), 1u);
    EXPECT_EQ(recorder.Reports()[0].message, "layer numbers must be between 0 and 31");
    EXPECT_EQ(recorder.Reports()[0].mode, kLogModeError);
  }
}

TEST(PhysicsFilterShader, PairFlagsByKindAndContinuousDetection) {
  ScopedPhysics physics;
  std::vector<uint32_t>& rows = const_cast<std::vector<uint32_t>&>(physics.manager->GetLayerCollisionMatrix());
  rows[4] = ~(1u << 5);  // layer 4 ignores layer 5
  struct Case {
    const char* name;
    // In these cases word 0 holds the layer in its low bits and requested reports from bit 8 up.
    // Word 2 holds the kind and the detection mode: 1 is static, 2 is dynamic, 4 asks for
    // continuous detection against static, 8 extends it to dynamic, and 16 switches collisions
    // off.
    uint32_t word0A, word2A, word0B, word2B;
    bool triggerA, triggerB;
    uint16_t result;
    uint16_t flags;  // written only when not suppressed
  };
  // The requests of both sides are joined: 0x21400 and 0x21C00 shifted right by 8 give 0x214 and
  // 0x21C, whose union is 0x21C, and a solid pair adds 0x401. Pairs with a trigger get 0x14
  // without 0x401. The 0x801 part appears when A's mode covers B's kind: 6 against 1 has it, 6
  // against 2 does not, and 14 against 2 does.
  const Case cases[] = {
      {"two solid bodies", 0, 2, 0, 2, false, false, 0, 0x401},
      {"requested reports", 0x21400, 2, 0x21C00, 1, false, false, 0, 0x21C | 0x401},
      {"two triggers", 0x1400, 2, 0, 2, true, true, 0, 0x14 | 0x14},
      {"a trigger and a body", 0, 2, 0, 2, false, true, 0, 0x14},
      {"collisions off on A", 0, 0x12, 0, 2, false, true, 2, 0xBEEF},
      {"collisions off on B", 0, 2, 0, 0x10, false, false, 2, 0xBEEF},
      {"ignored layers", 4, 2, 5, 2, false, false, 2, 0xBEEF},
      {"continuous against static", 0, 6, 0, 1, false, false, 0, 0x401 | 0x801},
      {"continuous against dynamic only", 0, 6, 0, 2, false, false, 0, 0x401},
      {"continuous against static and dynamic", 0, 14, 0, 2, false, false, 0, 0x401 | 0x801},
  };
  for (const Case& c : cases) {
    // A marker no case produces: a suppressed pair returns 2 and must leave the flags untouched,
    // so the marker is still there afterwards.
    uint16_t flags = 0xBEEF;
    const uint16_t result = PhysicsSimulationFilterShader(c.triggerA ? kit3d::kFilterObjectTrigger : 0,
                                                          {c.word0A, 0, c.word2A, 0}, c.triggerB ? kit3d::kFilterObjectTrigger : 0,
                                                          {c.word0B, 0, c.word2B, 0}, flags, nullptr, 0);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TEST(PhysicsManagerSettings, ContactOffsetMustBePositiveAndResetKeepsRows) {
  ScopedPhysics physics;
  PhysicsManager& manager = *physics.manager;
  {
    ReportRecorder recorder;
    // Zero itself is refused, not just negative values, and the offset in force stays at 0.01.
    manager.SetDefaultContactOffset(0.0f);
    EXPECT_EQ(recorder.Count("The default contact offset must be greater than zero"), 1);
    EXPECT_EQ(manager.GetDefaultContactOffset(), 0.01f);
  }
  manager.SetDefaultContactOffset(0.03f);
  EXPECT_EQ(manager.GetDefaultContactOffset(), 0.03f);

  // A reference to the manager's own vector, so after Reset it shows the new size and contents
  // without being fetched again.
  std::vector<uint32_t>& rows = const_cast<std::vector<uint32_t>&>(manager.GetLayerCollisionMatrix());
  rows.assign(4, 0xFFFFFFFFu);
  rows[0] = 0;
  // Reset fills the matrix up to 32 rows but keeps those present: row 0 stays 0, and the added
  // rows 4 to 31 start with every bit set.
  manager.Reset();
  ASSERT_EQ(rows.size(), 32u);
  EXPECT_EQ(rows[0], 0u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], 0xFFFFFFFFu) << i;
  EXPECT_EQ(manager.GetSolverIterationCount(), 6);
}

TEST(PhysicsManagerScene, TheResetAfterUnloadRecreatesOnlyAnEmptyScene) {
  ScopedJobSystem jobs(0);
  ScopedPhysics physics;
  kit3d::Scene* first = GetPhysicsScene();
  Rigidbody* body = AddBody("body", Vector3f(0, 0, 0));
  ASSERT_TRUE(body->IsInScene());
  // With a body in it the scene must survive the callback, or the body's actor would be left
  // pointing into a released scene.
  GetGlobalCallbacks().SceneUnloadedCallbacks.Invoke();
  EXPECT_EQ(GetPhysicsScene(), first) << "a scene with a body was made again";
  DestroyBody(body);
  EXPECT_EQ(GetPhysicsScene()->getNbActors(kit3d::kActorRigidDynamic), 0u);
  GetGlobalCallbacks().SceneUnloadedCallbacks.Invoke();
  // The new scene is not compared with the old pointer, because an allocator may hand out the same
  // address again. Its settings are checked instead.
  ASSERT_NE(GetPhysicsScene(), nullptr);
  EXPECT_EQ(GetPhysicsScene()->getDesc().filterShader, &PhysicsSimulationFilterShader);
  EXPECT_EQ(GetDefaultKitMaterial()->getStaticFriction(), 0.6f) << "the manager's after-load step did not run";
}

}  // namespace
