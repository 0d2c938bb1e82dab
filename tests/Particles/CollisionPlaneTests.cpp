// The collision module's planes at the values their rules fix by hand: one particle of size 1 falling
// through y = 0.4 onto the plane of a transform at the origin, under each response. Whole runs of planes
// (spaces, random curves, kills) are in the numpy table of ParticleModelTests.cpp.
#include <gtest/gtest.h>

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace {

using namespace particles_test;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class CollisionPlanes : public ParticleSystemTest {};

TEST_F(CollisionPlanes, AParticleThroughThePlaneRespondsByItsCurves) {
  // For a row that does not survive, position, velocityAfter and lifetime are placeholders that
  // are never compared.
  struct Row {
    const char* name;
    float bounce, dampen, energy, killSpeed;
    Vector3f velocity;
    bool survives;
    Vector3f position, velocityAfter;
    float lifetime;
  };
  // The radius is 0.5, so a centre at 0.4 is 0.1 too deep. It is taken back along its velocity to
  // 0.5, and the 0.1 is then travelled with the new velocity, ending at 0.6, even though one step
  // covers only 0.02. In the second row x goes back by 0.1 and forward by 0.1, so it stays 0.
  // Lifetime is a percentage of life used: 10 + 0.5 × 100 = 60, while 10 + 100 passes the end and
  // kills.
  const Row rows[] = {
      {"elastic: caught at 0.5, ends at 0.6 moving up", 1, 0, 0, 0, {0, -1, 0}, true, {0, 0.6f, 0}, {0, 1, 0}, 10},
      {"no bounce: the normal part is gone", 0, 0, 0, 0, {1, -1, 0}, true, {0, 0.5f, 0}, {1, 0, 0}, 10},
      {"full dampen: stopped at the contact", 1, 1, 0, 0, {0, -1, 0}, true, {0, 0.5f, 0}, {0, 0, 0}, 10},
      {"energy loss: half a life older", 1, 0, 0.5f, 0, {0, -1, 0}, true, {0, 0.6f, 0}, {0, 1, 0}, 60},
      {"energy loss past the end of life: dies", 1, 0, 1.0f, 0, {0, -1, 0}, false, {}, {}, 0},
      {"slower than the kill speed after the hit: dies", 1, 0, 0, 1.5f, {0, -1, 0}, false, {}, {}, 0},
  };
  GameObject& plane = MakeObject("plane");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ParticleSystem& system = MakeSystem();
    system.Settings().moveWithTransform = false;
    CollisionModule& collision = *system.m_Collision;
    collision.enabled = true;
    // Messages are switched on so that the empty event lists checked below show that planes record
    // nothing even when events are wanted.
    collision.collisionMessages = true;
    // The plane goes into slot 2 with the slots before it left unset, so an empty slot must not
    // end the search for planes.
    collision.planes[2].SetInstanceID(plane.GetTransform()->GetInstanceID());
    collision.m_Bounce.scalar = row.bounce;
    collision.m_Dampen.scalar = row.dampen;
    collision.m_EnergyLossOnCollision.scalar = row.energy;
    for (MinMaxCurve* c : {&collision.m_Bounce, &collision.m_Dampen, &collision.m_EnergyLossOnCollision}) c->Refresh();
    collision.minKillSpeed = row.killSpeed;
    ParticleArrays& p = system.Particles();
    p.Resize(1);
    p.position[0] = Vector3f(0, 0.4f, 0);
    p.velocity[0] = row.velocity;
    p.animatedVelocity[0] = Vector3f(0, 0, 0);
    p.size[0] = 1.0f;
    p.lifetime[0] = 10.0f;
    // Update works on the planes gathered here, so this call has to come after the slots are set
    // and before Update. FreePlanes then releases them before the next row.
    collision.PreparePlanes();
    collision.Update(system, p, 0, 0.02f);
    collision.FreePlanes();
    // This has to stop the test on a mismatch, because the checks below read element 0, which
    // exists only if the particle survived.
    ASSERT_EQ(p.Count(), row.survives ? 1u : 0u);
    EXPECT_TRUE(p.collisionEvents[0].empty() && p.collisionEvents[1].empty()) << "planes record no events";
    if (!row.survives) continue;
    EXPECT_NEAR(p.position[0].x, row.position.x, 1e-6f);
    EXPECT_NEAR(p.position[0].y, row.position.y, 1e-6f);
    EXPECT_NEAR(p.velocity[0].x, row.velocityAfter.x, 1e-6f);
    EXPECT_NEAR(p.velocity[0].y, row.velocityAfter.y, 1e-6f);
    EXPECT_FLOAT_EQ(p.lifetime[0], row.lifetime);
  }
}

TEST_F(CollisionPlanes, APlaneCatchesWithinTheRadiusAndADanglingFieldAddsNone) {
  GameObject& floor = MakeObject("floor");
  GameObject& high = MakeObject("high");
  // This quaternion is a half turn about z, which takes the up axis (0, 1, 0) to (0, -1, 0): a
  // ceiling at y = 3 facing down.
  high.GetTransform()->SetLocalPositionRotationScale(Vector3f(0, 3, 0), Quaternionf(0, 0, 1, 0), Vector3f(1, 1, 1));
  ParticleSystem& system = MakeSystem();
  system.Settings().moveWithTransform = false;
  CollisionModule& collision = *system.m_Collision;
  collision.enabled = true;
  collision.planes[0].SetInstanceID(floor.GetTransform()->GetInstanceID());
  collision.planes[1].SetInstanceID(high.GetTransform()->GetInstanceID());
  collision.planes[4].SetInstanceID(123456789);  // dangling: adds nothing
  ParticleArrays& p = system.Particles();
  p.Resize(2);
  for (size_t i = 0; i < 2; ++i) {
    p.velocity[i] = Vector3f(0, -1, 0);
    p.animatedVelocity[i] = Vector3f(0, 0, 0);
    p.size[i] = 1.0f;
    p.lifetime[i] = 10.0f;
  }
  p.position[0] = Vector3f(0, 0.4f, 0);
  p.position[1] = Vector3f(0, 0.6f, 0);  // its radius reaches neither the floor nor the ceiling facing down
  collision.PreparePlanes();
  collision.Update(system, p, 0, 0.02f);
  // The centre at 0.4 is within 0.5 of the floor and is reflected to 0.6, as in the elastic row
  // above. No curve is set here, so the module's defaults give this full bounce.
  EXPECT_NEAR(p.position[0].y, 0.6f, 1e-6f);
  EXPECT_EQ(p.velocity[0].y, 1.0f);
  // Exact comparison is right, because a particle that meets no plane is not written. Its velocity
  // of -1 does not move it either: the module's Update does not advance positions.
  EXPECT_EQ(p.position[1].y, 0.6f);
  EXPECT_EQ(p.velocity[1].y, -1.0f);
}

}  // namespace
