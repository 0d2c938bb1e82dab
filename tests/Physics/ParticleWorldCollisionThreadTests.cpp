// Particle systems colliding with the physics kit's boxes and sub-emitting into child systems, updated in
// the job system's workers (the collision group first, the rest beside it) while wind zones push some of
// them: the frames in jobs leave every particle where the same frames on one thread do, and the thread
// sanitizer's build watches the queries, the queues and the children.
#include <gtest/gtest.h>

#include <vector>

#include "Particles/ParticleTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Camera/WindZones.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace {

class ParticleWorldCollisionThreads : public particles_test::ParticleSystemTest {
 protected:
  void TearDown() override {
    // The node and its zone are members of this fixture, so they must leave the wind zone list
    // before the base class tears down and the fixture's memory goes away.
    UnlinkWindZone(m_Node);
    particles_test::ParticleSystemTest::TearDown();
  }
  void Box(const Vector3f& centre, const Vector3f& size) {
    GameObject& object = MakeObject("box");
    object.GetTransform()->SetLocalPosition(centre);
    static_cast<BoxCollider*>(AddComponent(object, kClassIDBoxCollider, nullptr, nullptr))->SetSize(size);
  }
  // The seed also picks the simulation space: even seeds move with the transform, odd ones do not.
  // Parent i gets 2000 + i and its child 3000 + i, so both make the same choice. Fixed seeds let
  // two scenes be compared.
  ParticleSystem& System(const char* name, uint32_t seed, float rate) {
    ParticleSystem& system = MakeSystem(name, nullptr, seed);
    system.m_Emission.rate.scalar = rate;
    system.m_Emission.rate.Refresh();
    system.Initial().gravityModifier = 1.0f;
    system.Settings().moveWithTransform = (seed % 2) == 0;
    system.ResetSeeds();
    return system;
  }
  // Twelve parents over a floor and two blocks, each with its children; the systems in their order.
  std::vector<ParticleSystem*> MakeScene() {
    Box(Vector3f(0, -1, 0), Vector3f(40, 1, 40));
    Box(Vector3f(2, 0.5f, 2), Vector3f(2, 1, 2));
    Box(Vector3f(-2, 1, -1), Vector3f(1, 2, 3));
    std::vector<ParticleSystem*> systems;
    // The remainders by 3 and by 4 repeat together only after 12, so the twelve parents cover each
    // pairing of quality and sub-emitter choice with messages and wind once.
    for (int i = 0; i < 12; ++i) {
      ParticleSystem& parent = System("parent", 2000u + static_cast<uint32_t>(i), 30.0f + 5.0f * static_cast<float>(i));
      parent.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(static_cast<float>(i % 4) - 1.5f, 2.0f, 0.0f));
      CollisionModule& collision = *parent.m_Collision;
      collision.enabled = true;
      collision.type = 1;
      collision.quality = i % 3 == 0 ? 1 : 0;  // medium quality: the cache answers (no budget without quality settings)
      collision.collisionMessages = (i % 2) == 1;
      collision.m_Bounce.scalar = 0.6f;
      collision.m_Bounce.Refresh();
      collision.minKillSpeed = 1.0f;
      parent.m_ExternalForces->enabled = (i % 4) == 1;
      systems.push_back(&parent);
      // Parents 2, 5, 8 and 11 get no child, which leaves eight children and 20 systems. In the
      // switch below, the default case is therefore a remainder of 1.
      if (i % 3 == 2) continue;
      parent.m_Sub->enabled = true;
      ParticleSystem& child = System("child", 3000u + static_cast<uint32_t>(i), 0.0f);
      child.m_Emission.rate.scalar = 20.0f;
      child.m_Emission.rate.Refresh();
      child.m_Emission.m_BurstCount = 1;
      child.m_Emission.times[0] = 0.0f;
      // Equal lower and upper counts fix the burst at three particles.
      child.m_Emission.counts[0] = child.m_Emission.maxCounts[0] = 3;
      child.Initial().startLifetime.scalar = 0.4f;
      child.Initial().startLifetime.Refresh();
      switch (i % 3) {
        case 0:
          parent.m_Sub->subEmitterDeath.SetInstanceID(child.GetInstanceID());
          break;
        default:
          parent.m_Sub->subEmitterCollision.SetInstanceID(child.GetInstanceID());
          parent.m_Sub->subEmitterBirth1.SetInstanceID(child.GetInstanceID());
          break;
      }
      systems.push_back(&child);
    }
    // The zone holds a pointer to the wind object and is overwritten here, so an earlier scene's
    // zone has to be unlinked first, as Forget does.
    m_Zone = WindZone{&MakeObject("wind"), kWindZoneDirectional, 10.0f, 3.0f, 0.0f, 0.5f, 0.2f};
    LinkWindZone(m_Node, m_Zone);
    return systems;
  }
  // The weights differ so that swapped values show: a position of (1, 2, 0) adds 5, but (2, 1, 0)
  // adds 4. Floating-point sums depend on order, so the systems must come in the same order in
  // both runs.
  static double Digest(const std::vector<ParticleSystem*>& systems) {
    double sum = 0.0;
    for (const ParticleSystem* system : systems) {
      const ParticleArrays& p = system->Particles();
      for (size_t i = 0; i < p.Count(); ++i)
        sum += p.position[i].x + 2.0 * p.position[i].y + 3.0 * p.position[i].z + p.lifetime[i] + 7.0 * p.velocity[i].y;
      sum += 11.0 * static_cast<double>(p.Count());
    }
    return sum;
  }
  double Run(const std::vector<ParticleSystem*>& systems) {
    // MakeScene turns collision on for parents alone, so this starts the parents and leaves the
    // children to be driven as sub-emitters. The 45 frames cover 1.5 seconds.
    for (ParticleSystem* system : systems)
      if (system->m_Collision->enabled) system->Play(true);
    for (int frame = 0; frame < 45; ++frame) Frame(1.0f / 30.0f);
    return Digest(systems);
  }
  void Forget() {
    UnlinkWindZone(m_Node);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    m_Objects.clear();
  }

  physics_test::ScopedPhysics physics;
  WindZone m_Zone;
  WindZoneListNode m_Node;
};

TEST_F(ParticleWorldCollisionThreads, CollidingAndSubEmittingInJobsMatchesOneThread) {
  const double alone = Run(MakeScene());
  // The first scene has to be gone before the second is built, or its boxes, wind and systems
  // would take part in the second run.
  Forget();
  double inJobs = 0.0;
  {
    physics_test::ScopedJobSystem jobs(4);
    const std::vector<ParticleSystem*> systems = MakeScene();
    inJobs = Run(systems);
    size_t children = 0;
    for (ParticleSystem* system : systems)
      if (!system->m_Collision->enabled) children += system->Particles().Count();
    EXPECT_GT(children, 0u) << "the children got particles";
    // Checked while the job system still exists, since it is destroyed at the end of this block
    // and the scene lives on until TearDown.
    ASSERT_FALSE(Manager().JobsRunning());
  }
  EXPECT_GT(alone, 0.0);
  // The comparison is exact, with no tolerance, so even a rounding difference caused by the order
  // of the workers fails. The line above rules out two empty runs matching at zero.
  EXPECT_EQ(inJobs, alone);
}

}  // namespace
