// Sub-emitters through the manager's frames (the update queues, the main thread serves): birth children
// inside their start delay and duration, death bursts (also from collision kills), collision children,
// the slots of the resolving children, the queue's bound and a child destroyed before its requests are
// served.
#include <gtest/gtest.h>

#include <vector>

#include "Particles/ParticleTestSupport.h"

namespace {

using namespace particles_test;

class SubEmitters : public ParticleSystemTest {
 protected:
  // A parent that emits count particles at once (a burst at time 0), at rest, living lifetime seconds.
  ParticleSystem& Parent(int count, float lifetime) {
    ParticleSystem& parent = MakeSystem("parent");
    parent.Settings().moveWithTransform = false;
    parent.Settings().looping = false;
    parent.Settings().lengthInSec = 10.0f;
    Configure(parent.Initial().startLifetime, lifetime);
    Configure(parent.Initial().startSpeed, 0.0f);
    parent.Initial().maxNumParticles = 5000;
    Configure(parent.m_Emission.rate, 0.0f);
    parent.m_Emission.m_BurstCount = 1;
    parent.m_Emission.times[0] = 0.0f;
    parent.m_Emission.counts[0] = parent.m_Emission.maxCounts[0] = static_cast<uint16_t>(count);
    parent.m_Sub->enabled = true;
    return parent;
  }
  // A child that never moves its particles and keeps them for a long time.
  ParticleSystem& Child(const char* name, float rate, uint16_t burst) {
    ParticleSystem& child = MakeSystem(name);
    child.Settings().moveWithTransform = false;
    Configure(child.Initial().startLifetime, 100.0f);
    Configure(child.Initial().startSpeed, 0.0f);
    child.Initial().maxNumParticles = 100000;
    Configure(child.m_Emission.rate, rate);
    child.m_Emission.m_BurstCount = burst > 0 ? 1 : 0;
    child.m_Emission.times[0] = 0.0f;
    child.m_Emission.counts[0] = child.m_Emission.maxCounts[0] = burst;
    return child;
  }
  static void Configure(MinMaxCurve& curve, float value) {
    curve.minMaxState = kMinMaxCurveScalar;
    curve.scalar = value;
    curve.Refresh();
  }
  static int32_t ID(ParticleSystem& system) { return system.GetInstanceID(); }
};

TEST_F(SubEmitters, ABirthChildEmitsOnlyWithinItsDelayAndDuration) {
  ParticleSystem& parent = Parent(1, 3.0f);
  ParticleSystem& child = Child("birth child", 50.0f, 0);
  child.Settings().looping = false;
  child.Settings().lengthInSec = 1.0f;
  child.Settings().startDelay.scalar = 0.5f;
  child.Settings().startDelay.Refresh();
  parent.m_Sub->subEmitterBirth.SetInstanceID(ID(child));
  parent.Play(true);
  std::vector<std::pair<float, size_t>> seen;  // the parent particle's age, the child's count
  for (int frame = 0; frame < 100; ++frame) {
    Frame(0.02f);
    ASSERT_EQ(parent.Particles().Count(), 1u) << frame;
    const float age = parent.Particles().lifetime[0] * 0.01f * 3.0f;
    seen.push_back({age, child.Particles().Count()});
  }
  size_t atStart = 0, inside = 0, atEnd = 0, last = seen.back().second;
  for (const auto& [age, count] : seen) {
    if (age < 0.49f) atStart = std::max(atStart, count);
    if (age > 0.55f && age < 1.45f) inside = count;
    if (age > 1.53f && atEnd == 0) atEnd = count;
  }
  EXPECT_EQ(atStart, 0u) << "nothing before the delay";
  EXPECT_GT(inside, 30u) << "50 a second while inside";
  EXPECT_GE(last, 47u) << "about one second of 50 a second";
  EXPECT_LE(last, 50u);
  EXPECT_EQ(atEnd, last) << "nothing after delay + duration";
}

TEST_F(SubEmitters, DeathBurstsComePerDeathAndASliverOfRateIsNothing) {
  struct Row {
    const char* name;
    float rate;
    uint16_t burst;
    size_t expected;
  };
  const Row rows[] = {{"a burst of 10 per death", 0.0f, 10, 30}, {"a rate of 100 a second alone", 100.0f, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ParticleSystem& parent = Parent(3, 0.1f);
    ParticleSystem& child = Child("death child", row.rate, row.burst);
    parent.m_Sub->subEmitterDeath1.SetInstanceID(ID(child));  // slot 1 set alone: death child 0 at run time
    parent.Play(true);
    for (int frame = 0; frame < 10; ++frame) Frame(0.02f);
    EXPECT_EQ(parent.Particles().Count(), 0u);
    EXPECT_EQ(child.Particles().Count(), row.expected);
    if (row.expected > 0) {
      EXPECT_TRUE(child.IsPlaying());
      EXPECT_TRUE(child.State().stopEmitting) << "a child emits only for its parent";
    }
  }
}

TEST_F(SubEmitters, CollisionChildrenAndDeathsFromCollisionKills) {
  GameObject& floor = MakeObject("floor");
  ParticleSystem& parent = Parent(4, 5.0f);
  parent.Initial().gravityModifier = 1.0f;
  parent.GetGameObject().GetTransform()->SetLocalPosition(Vector3f(0, 1, 0));
  CollisionModule& collision = *parent.m_Collision;
  collision.enabled = true;
  collision.planes[0].SetInstanceID(floor.GetTransform()->GetInstanceID());
  collision.minKillSpeed = 100.0f;  // every hit kills
  ParticleSystem& hit = Child("collision child", 0.0f, 2);
  ParticleSystem& death = Child("death child", 0.0f, 5);
  parent.m_Sub->subEmitterCollision.SetInstanceID(ID(hit));
  parent.m_Sub->subEmitterDeath.SetInstanceID(ID(death));
  parent.Play(true);
  Frame(0.02f);
  ASSERT_EQ(parent.Particles().Count(), 4u);
  for (int frame = 0; frame < 60 && parent.Particles().Count() > 0; ++frame) Frame(0.02f);
  EXPECT_EQ(parent.Particles().Count(), 0u);
  EXPECT_EQ(hit.Particles().Count(), 8u) << "two per hit";
  EXPECT_EQ(death.Particles().Count(), 20u) << "five per death, the deaths all from hits";
  // Children start where their parent particle was put back after the hit: above the floor by less than a step's fall.
  for (ParticleSystem* child : {&hit, &death}) {
    for (size_t i = 0; i < child->Particles().Count(); ++i) {
      EXPECT_GE(child->Particles().position[i].y, 0.5f);
      EXPECT_LT(child->Particles().position[i].y, 0.6f);
    }
  }
}

TEST_F(SubEmitters, TheQueueHoldsAtMost1024TriggersAnUpdate) {
  ParticleSystem& parent = Parent(3000, 0.05f);
  ParticleSystem& child = Child("death child", 0.0f, 1);
  parent.m_Sub->subEmitterDeath.SetInstanceID(ID(child));
  parent.Play(true);
  Frame(0.02f);
  ASSERT_EQ(parent.Particles().Count(), 3000u);
  Frame(0.06f);  // all of them die in this frame
  EXPECT_EQ(parent.Particles().Count(), 0u);
  EXPECT_EQ(child.Particles().Count(), 1024u) << "the surplus is lost";
}

TEST_F(SubEmitters, AChildDestroyedBeforeTheFlushLosesItsRequests) {
  ParticleSystem& parent = Parent(5, 0.05f);
  ParticleSystem& keep = Child("kept", 0.0f, 3);
  ParticleSystem& gone = Child("gone", 0.0f, 3);
  parent.m_Sub->subEmitterDeath.SetInstanceID(ID(gone));
  parent.m_Sub->subEmitterDeath1.SetInstanceID(ID(keep));
  parent.Play(true);
  Frame(0.02f);
  Manager().BeginUpdateAll(0.06f);
  GameObject* goneObject = &gone.GetGameObject();
  m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), goneObject));
  DestroyObjectImmediate(goneObject, true);
  Manager().EndUpdateAll();
  EXPECT_EQ(parent.Particles().Count(), 0u);
  // The kept child was slot 1 when the requests were made and is slot 0 now: its requests are the ones lost.
  EXPECT_EQ(keep.Particles().Count(), 15u);
}

}  // namespace
