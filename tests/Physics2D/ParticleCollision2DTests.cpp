// The particle collision module in world mode over the 2D physics: particles flying at a box collider
// are cast as circles through the 2D world, bounce off its face and record the collider and body they hit.
#include <gtest/gtest.h>

#include <cmath>

#include "Physics2DTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics2D/Physics2DManager.h"

namespace {

// Puts a settings object into the manager slot on top of the scene that SceneTest builds. The base
// SetUp runs first, so the physics module and world exist before the slot is filled.
class ParticleCollision2D : public physics2d_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    SetManagerInContext(kManagerSlotPhysics2DSettings, m_Settings.get());
  }
  void TearDown() override {
    // The slot is emptied while m_Settings is still alive. The member is destroyed only with the
    // fixture, after TearDown, and the slot would then point at a freed object.
    SetManagerInContext(kManagerSlotPhysics2DSettings, nullptr);
    SceneTest::TearDown();
  }
  physics2d_test::Produced<Physics2DSettings> m_Settings;
};

TEST_F(ParticleCollision2D, ParticlesBounceOffABoxFaceAndRecordItsBody) {
  Rigidbody2D& body = MakeBody("wall", [](Rigidbody2D& b) {
    b.m_GravityScale = 0.0f;
    b.GetGameObject().GetTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
  });
  // The body stands at x = 5 and the box reaches 0.5 to each side, so the face the particles meet
  // is at x = 4.5.
  TestBoxCollider2D& wall = AddCollider(body.GetGameObject(), [](TestBoxCollider2D& c) { c.m_HalfExtents = Vector2f(0.5f, 10.0f); });
  GameObject& object = MakeObject("emitter", Vector3f(3.0f, 0.0f, 0.0f));
  object.GetTransform()->SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));  // z towards +x
  object.Activate();
  auto* system = static_cast<ParticleSystem*>(AddComponent(object, kClassIDParticleSystem, nullptr, nullptr));
  ASSERT_NE(system, nullptr);
  system->StopAndClear();
  system->Settings().playOnAwake = false;
  // The simulation runs in world space, so the positions and velocities checked below can be
  // compared with the wall's world coordinates.
  system->Settings().moveWithTransform = false;
  system->m_Shape.enabled = false;
  system->Initial().startSpeed.scalar = 10.0f;
  system->Initial().startSpeed.Refresh();
  system->Initial().startSize.scalar = 0.5f;
  system->Initial().startSize.Refresh();
  system->m_Emission.rate.scalar = 0.0f;
  system->m_Emission.rate.Refresh();
  system->m_Emission.m_BurstCount = 1;
  system->m_Emission.times[0] = 0.0f;
  // With the lowest and highest count both 5 and the emission rate at zero, the burst yields
  // exactly the five particles counted at the end.
  system->m_Emission.counts[0] = system->m_Emission.maxCounts[0] = 5;
  CollisionModule& collision = *system->m_Collision;
  collision.enabled = true;
  collision.type = 1;
  collision.collisionMode = 1;
  collision.collisionMessages = true;
  system->Play(true);
  size_t hits = 0;
  // 15 steps of 0.02 s make 0.3 s, or 3 units of travel at speed 10. The face is 1.5 units from
  // the emitter, so the hit comes about halfway and leaves time to fly back.
  for (int step = 0; step < 15; ++step) {
    system->UpdateSynchronously(false, 0.02f);
    const ParticleArrays& p = system->Particles();
    for (const auto& events : p.collisionEvents)
      for (const ParticleContactEvent& event : events) {
        ++hits;
        // The collider's ID is expected with its lowest bit cleared, so 7 would be recorded as 6,
        // while the body's ID is compared whole.
        EXPECT_EQ(event.colliderInstanceID, wall.GetInstanceID() & ~1);
        EXPECT_EQ(event.bodyInstanceID, body.GetInstanceID());
        EXPECT_NEAR(event.normal.x, -1.0f, 1e-4f);
        EXPECT_GT(event.velocity.x, 9.0f) << "the velocity before the hit";
      }
  }
  const ParticleArrays& p = system->Particles();
  ASSERT_EQ(p.Count(), 5u);
  EXPECT_GE(hits, 5u);
  for (size_t i = 0; i < p.Count(); ++i) {
    EXPECT_NEAR(p.velocity[i].x, -10.0f, 1e-3f) << "bounced back at full speed";
    EXPECT_LT(p.position[i].x, 4.5f);
  }
}

}  // namespace
