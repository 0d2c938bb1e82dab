// The particle system's rules one by one: the generator, the storage's removal and optional groups, the
// frame's sub-steps, the start delay, emission by rate, bursts, distance and the particle cap, Play's
// restart and prewarm, the shapes' clamps and seeds, the reset to defaults, gravity and the hierarchy's
// play-on-awake.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace {

using particles_test::ParticleSystemTest;

// Builds small particle setups, advances them by known amounts of time and compares counts, times,
// positions and list membership with numbers worked out by hand. The first tests use the generator
// and the particle storage alone. The others get a system from the fixture's Emitter, change its
// settings, start it with Play and advance it with Frame, which starts and ends one manager
// update. Settings that shape the start, such as the delay, the bursts and prewarm, must be in
// place before Play. Frame updates the manager as a whole, so systems made earlier in the same
// test may move on too.
TEST(ParticleRandom, SeedsAndFractionsFollowTheGenerator) {
  ParticleRandom random(5);
  EXPECT_EQ(random.x, 5u);
  EXPECT_EQ(random.y, 5u * 1812433253u + 1u);
  EXPECT_EQ(random.z, random.y * 1812433253u + 1u);
  EXPECT_EQ(random.w, random.z * 1812433253u + 1u);
  ParticleRandom zero;
  // A default generator equals one seeded with 0. In 32-bit wrapping arithmetic x = 0 gives y = 1,
  // z = 1812433254 and w = 1900727103, so the state is never all zero.
  EXPECT_EQ(zero.w, 1900727103u);
  EXPECT_EQ(ParticleRandom::Fraction(0), 0.0f);
  // The top of the range is compared with a tolerance of a few float steps, so this does not
  // promise that the fraction stays below 1.
  EXPECT_FLOAT_EQ(ParticleRandom::Fraction(0xFFFFFFFFu), 1.0f);
  // One step by hand: t = x ^ (x << 11), w' = w ^ (w >> 19) ^ t ^ (t >> 8).
  ParticleRandom step(5);
  const uint32_t t = 5u ^ (5u << 11);
  const uint32_t w = step.w;
  EXPECT_EQ(step.Next(), w ^ (w >> 19) ^ t ^ (t >> 8));
}

// The storage stays dense: the last particle is copied over the removed one and the arrays shrink
// by one. Particle order is therefore not kept, and an index held across a removal may name
// another particle.
TEST(ParticleArrays, RemovalMovesTheLastParticleIntoTheHole) {
  ParticleArrays set;
  set.Resize(3);
  for (uint32_t i = 0; i < 3; ++i) set.randomSeed[i] = 10 + i;
  // Removing the last particle makes destination and source the same index. The copy must do no
  // harm, and the shrink then drops the particle.
  set.CopyParticle(2, 2);  // the last onto itself
  set.Resize(2);
  EXPECT_EQ(set.randomSeed[1], 11u);
  set.Resize(3);
  set.randomSeed[2] = 12;
  // The destination comes first and the source second: seed 12 moves from index 2 to index 0,
  // while index 1 keeps 11.
  set.CopyParticle(0, 2);
  set.Resize(2);
  EXPECT_EQ(set.randomSeed[0], 12u);
  EXPECT_EQ(set.randomSeed[1], 11u);
}

TEST(ParticleArrays, OptionalGroupsStartAsTheirRulesSay) {
  ParticleArrays set;
  set.Resize(2);
  set.EnableRotationalSpeed();
  set.rotationalSpeedZ[0] = 3.0f;
  // Turning on 3D rotation starts its arrays afresh, so the speed of 3 written to z just before is
  // lost. Code that needs the old value must set it again afterwards.
  set.Enable3DRotation();
  EXPECT_EQ(set.rotationalSpeedZ[0], 0.0f);
  EXPECT_EQ(set.rotationalSpeedX.size(), 2u);
  EXPECT_EQ(set.rotationX[1], 0.0f);
  set.EnableAxisOfRotation();
  EXPECT_EQ(set.axisOfRotation[1], Vector3f(0.0f, 1.0f, 0.0f));
  // There is one accumulator array for each birth sub-emitter, and each array is as long as the
  // particle count, here 2 by 2.
  set.SetSubEmitterBirthCount(2);
  EXPECT_EQ(set.emitAccumulator[1].size(), 2u);
  // Reserving reaches the optional arrays that are enabled as well, so growth up to 64 particles
  // does not reallocate them.
  set.Reserve(64);
  EXPECT_GE(set.emitAccumulator[1].capacity(), 64u);
  EXPECT_GE(set.rotationalSpeedY.capacity(), 64u);
}

class ParticleSystemRules : public ParticleSystemTest {
 protected:
  // Makes a system with a constant rate and a lifetime of 100 seconds, so no particle dies during
  // the short runs and counts change only by emission. A test that needs deaths sets a shorter
  // lifetime itself. Each curve is refreshed after its scalar is written.
  ParticleSystem& Emitter(float rate, uint32_t seed = 77) {
    ParticleSystem& system = MakeSystem("emitter", nullptr, seed);
    system.m_Emission.rate.scalar = rate;
    system.m_Emission.rate.Refresh();
    system.Initial().startLifetime.scalar = 100.0f;
    system.Initial().startLifetime.Refresh();
    system.ResetSeeds();
    return system;
  }
};

TEST_F(ParticleSystemRules, ATenthOfASecondRunsFourSubStepsAndRateTenEmitsEveryFourth) {
  EXPECT_FLOAT_EQ(ParticleSystem::GetStepSize(false, 0.1f), 0.025f);
  // A frame short enough to need no division comes back exactly, hence the comparison without
  // tolerance.
  EXPECT_EQ(ParticleSystem::GetStepSize(false, 0.02f), 0.02f);
  ParticleSystem& system = Emitter(10.0f);
  system.Play(true);
  // Each frame adds 10 × 0.025 = 0.25 to the accumulator, so the fourth frame completes the first
  // particle and the eighth the second.
  const size_t expected[] = {0, 0, 0, 1, 1, 1, 1, 2};
  for (size_t count : expected) {
    Frame(0.025f);
    EXPECT_EQ(system.Particles().Count(), count);
  }
  EXPECT_NEAR(system.State().time, 0.2f, 1e-6f);
}

TEST_F(ParticleSystemRules, SpeedZeroFreezesTheSystem) {
  ParticleSystem& system = Emitter(100.0f);
  system.Play(true);
  Frame(0.1f);
  const size_t count = system.Particles().Count();
  const float time = system.State().time;
  // Reading index 0 needs at least one particle. Rate 100 over 0.1 seconds gives about ten.
  const Vector3f first = system.Particles().position[0];
  system.Settings().speed = 0.0f;
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_EQ(system.Particles().Count(), count);
  // Exact comparisons are right here: a frozen system must not take even a tiny step.
  EXPECT_EQ(system.State().time, time);
  EXPECT_EQ(system.Particles().position[0], first);
}

TEST_F(ParticleSystemRules, TheStartDelayHoldsTheCycleAtZero) {
  ParticleSystem& system = Emitter(40.0f);
  system.Settings().startDelay.scalar = 1.0f;
  system.Settings().startDelay.Refresh();
  system.Play(true);
  // Thirty-nine frames cover 0.975 seconds, one frame short of the delay, so rounding at exactly
  // one second cannot decide the outcome. The next frame of 0.1 runs about 0.075 seconds past the
  // delay, which at rate 40 is roughly three particles.
  for (int i = 0; i < 39; ++i) {
    Frame(0.025f);
    ASSERT_EQ(system.State().time, 0.0f) << i;
    ASSERT_EQ(system.Particles().Count(), 0u) << i;
  }
  Frame(0.1f);  // the frame that ends the delay simulates its remainder at once
  EXPECT_GT(system.State().time, 0.0f);
  EXPECT_GT(system.Particles().Count(), 0u);
}

// The upper bound of a burst is exclusive: 5 to 8 can give 7 but not 8. Sixty fixed seeds are
// enough for all three values to turn up, and the set comparison fails both on a missing value and
// on an extra one.
TEST_F(ParticleSystemRules, ABurstOfFiveToEightGivesFiveSixOrSeven) {
  std::set<size_t> seen;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    // The rate is zero, so every particle counted comes from the burst. Systems of earlier seeds
    // stay alive until the fixture's teardown, but each count is read after its own system's first
    // frame.
    ParticleSystem& system = Emitter(0.0f, seed);
    system.m_Emission.m_BurstCount = 1;
    system.m_Emission.times[0] = 0.0f;
    system.m_Emission.counts[0] = 5;
    system.m_Emission.maxCounts[0] = 8;
    system.Play(true);
    Frame(0.02f);
    seen.insert(system.Particles().Count());
  }
  EXPECT_EQ(seen, (std::set<size_t>{5, 6, 7}));
}

TEST_F(ParticleSystemRules, TheParticleCapStopsGrowthWhileTheAccumulatorAdvances) {
  ParticleSystem& system = Emitter(1000.0f);
  system.Initial().maxNumParticles = 100;
  system.Play(true);
  // At 1000 a second each frame asks for 30 particles, so the fourth frame reaches the cap of 100
  // and the remaining ones must add nothing.
  for (int i = 0; i < 10; ++i) Frame(0.03f);
  EXPECT_EQ(system.Particles().Count(), 100u);
  const float before = system.State().emission.accumulator;
  // At the old rate a frame adds a whole 30, which would leave the fraction almost where it was
  // and hide whether the accumulator moved.
  system.m_Emission.rate.scalar = 1.0f;  // 0.03 a step: the fraction grows without emitting
  system.m_Emission.rate.Refresh();
  Frame(0.03f);
  EXPECT_EQ(system.Particles().Count(), 100u);
  EXPECT_NE(system.State().emission.accumulator, before);
}

TEST_F(ParticleSystemRules, RateOverDistanceNeedsAMovingWorldSpaceEmitter) {
  struct Case {
    bool moveWithTransform;
    float step;
    bool emits;
  };
  // The three cases are a world-space emitter at rest, a moving local-space one and a moving
  // world-space one. Only the last has both conditions, and it moves one unit a frame at five
  // particles per unit.
  for (const Case& c : {Case{false, 0.0f, false}, Case{true, 1.0f, false}, Case{false, 1.0f, true}}) {
    ParticleSystem& system = Emitter(5.0f);
    system.m_Emission.m_Type = 1;
    system.Settings().moveWithTransform = c.moveWithTransform;
    system.Play(true);
    Transform& transform = *system.GetGameObject().GetTransform();
    for (int i = 0; i < 10; ++i) {
      // The move comes before the frame, so that update already sees the distance travelled.
      transform.SetPosition(transform.GetPosition() + Vector3f(c.step, 0.0f, 0.0f));
      Frame(0.1f);
    }
    EXPECT_EQ(system.Particles().Count() > 0, c.emits) << c.moveWithTransform << " " << c.step;
  }
}

TEST_F(ParticleSystemRules, PlayAgainRestartsTheCycleAndKeepsTheParticles) {
  ParticleSystem& system = Emitter(50.0f);
  // A random delay gives the later comparison its meaning: the second Play must arrive at the same
  // delay as the first rather than draw a different one.
  system.Settings().startDelay.minMaxState = kMinMaxCurveRandomBetweenScalars;
  system.Settings().startDelay.scalar = 1.0f;
  for (auto& key : system.Settings().startDelay.maxCurve.GetKeys()) key.value = 0.5f;
  system.Settings().startDelay.Refresh();
  system.Play(true);
  const float delay = system.State().startDelayLeft;
  EXPECT_GT(delay, 0.0f);
  // Thirty frames are 1.5 seconds, enough to get past the delay and emit.
  for (int i = 0; i < 30; ++i) Frame(0.05f);
  const size_t count = system.Particles().Count();
  ASSERT_GT(count, 0u);
  system.Play(true);
  EXPECT_EQ(system.State().time, 0.0f);
  EXPECT_EQ(system.State().startDelayLeft, delay);
  // Restarting resets the cycle time and the delay but does not clear, so the living particles
  // carry over.
  EXPECT_EQ(system.Particles().Count(), count);
}

TEST_F(ParticleSystemRules, PrewarmStartsALoopingSystemFullAtCycleTimeZero) {
  ParticleSystem& system = Emitter(20.0f);
  system.Settings().lengthInSec = 5.0f;
  system.Settings().prewarm = true;
  system.Initial().startLifetime.scalar = 2.0f;
  system.Initial().startLifetime.Refresh();
  system.Play(true);
  EXPECT_EQ(system.State().time, 0.0f);
  EXPECT_TRUE(system.IsPlaying());
  // Two seconds of rate 20: about forty particles of every age.
  EXPECT_NEAR(static_cast<double>(system.Particles().Count()), 40.0, 2.0);
  float oldest = 0.0f;
  for (float age : system.Particles().lifetime) oldest = std::max(oldest, age);
  // The lifetime array holds age as a percentage, not seconds. Above 90 means older than 1.8 of
  // the 2 seconds, which shows that the prewarm simulated a whole lifetime.
  EXPECT_GT(oldest, 90.0f);
  // After the prewarm a second Play only resumes.
  const size_t count = system.Particles().Count();
  // Prewarm leaves the time at zero, so a frame must pass first. Otherwise a restart and a resume
  // would look the same.
  Frame(0.1f);
  const float time = system.State().time;
  system.Play(true);
  EXPECT_EQ(system.State().time, time);
  EXPECT_GE(system.Particles().Count(), count);

  // Prewarm applies only to looping systems. Without looping, Play leaves the system empty until
  // the first frame.
  ParticleSystem& once = Emitter(20.0f);
  once.Settings().prewarm = true;
  once.Settings().looping = false;
  once.Play(true);
  EXPECT_EQ(once.Particles().Count(), 0u);
}

TEST_F(ParticleSystemRules, AConeOfAngleZeroEmitsAlongZAndEqualSeedsPlaceAlike) {
  ParticleSystem& a = Emitter(100.0f, 99);
  ParticleSystem& b = Emitter(100.0f, 99);
  for (ParticleSystem* system : {&a, &b}) {
    system->m_Shape.angle = 0.0f;
    system->Play(true);
  }
  // One frame advances both systems by the same time, so equal seeds must give bit-identical
  // positions.
  Frame(0.1f);
  ASSERT_EQ(a.Particles().Count(), b.Particles().Count());
  ASSERT_GT(a.Particles().Count(), 0u);
  for (size_t i = 0; i < a.Particles().Count(); ++i) {
    EXPECT_EQ(a.Particles().position[i], b.Particles().position[i]);
    const Vector3f v = a.Particles().velocity[i];
    // With no opening angle the sideways parts must be exactly zero, not merely small.
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_GT(v.z, 0.0f);
  }
}

// A seed of 0 asks for a different sequence in each system. The generator keeps its seed in x, so
// the counter values can be read straight from there.
TEST_F(ParticleSystemRules, SeedZeroTakesConsecutiveCounterValues) {
  ParticleSystem& a = MakeSystem("a", nullptr, 0);
  ParticleSystem& b = MakeSystem("b", nullptr, 0);
  EXPECT_NE(a.Initial().random.x, b.Initial().random.x);
  // One counter for the four generators, drawn in the order initial, emission, shape, collision.
  EXPECT_EQ(a.m_Emission.random.x, a.Initial().random.x + 1);
  EXPECT_EQ(a.m_Shape.random.x, a.Initial().random.x + 2);
  EXPECT_EQ(a.m_Collision->random.x, a.Initial().random.x + 3);
}

TEST_F(ParticleSystemRules, SmartResetRestoresTheDefaults) {
  ParticleSystem& system = Emitter(33.0f);
  system.Initial().maxNumParticles = 5;
  system.Settings().lengthInSec = 9.0f;
  system.m_Shape.type = kShapeBox;
  system.SmartReset();
  EXPECT_EQ(system.m_Emission.rate.scalar, 1.0f);
  EXPECT_EQ(system.Initial().maxNumParticles, 1000);
  EXPECT_EQ(system.Settings().lengthInSec, 5.0f);
  EXPECT_EQ(system.m_Shape.type, kShapeCone);
  // Restoring the default values is not enough: the lifetime curve must also be left ready for
  // polynomial evaluation.
  EXPECT_TRUE(system.Initial().startLifetime.usePolynomials);
}

TEST_F(ParticleSystemRules, SmartResetAddsARendererWithAnEmptyMaterialSlotOnlyWhenThereIsNone) {
  ParticleSystem& system = Emitter(10.0f);
  GameObject& owner = system.GetGameObject();
  // The renderer is looked up afresh on each call, because the test destroys one and the earlier
  // pointer must not be used after that.
  auto rendererOf = [&] {
    return static_cast<ParticleSystemRenderer*>(owner.QueryComponentByExactClassID(kClassIDParticleSystemRenderer));
  };
  // Adding the system reset it, which brought its renderer.
  ParticleSystemRenderer* added = rendererOf();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetMaterialCount(), 1);
  EXPECT_EQ(added->GetMaterial(0), 0);
  // With a renderer in place a reset leaves it and its settings alone.
  added->Settings().renderMode = kParticleRenderStretched;
  system.SmartReset();
  EXPECT_EQ(rendererOf(), added);
  EXPECT_EQ(added->Settings().renderMode, kParticleRenderStretched);
  // Without one a reset adds a fresh one.
  DestroyObjectImmediate(added, true);
  ASSERT_EQ(rendererOf(), nullptr);
  system.SmartReset();
  ASSERT_NE(rendererOf(), nullptr);
  // Billboard instead of the earlier stretched mode shows that this renderer is new and took over
  // nothing from the destroyed one.
  EXPECT_EQ(rendererOf()->Settings().renderMode, kParticleRenderBillboard);
  EXPECT_EQ(rendererOf()->GetMaterial(0), 0);
}

TEST_F(ParticleSystemRules, GravityModifierAddsItsShareOfGravityEachStep) {
  ParticleSystem& system = Emitter(0.0f);
  system.Initial().gravityModifier = 0.5f;
  // In world space the gravity vector can be compared directly with world down, without the
  // emitter's rotation coming into it.
  system.Settings().moveWithTransform = false;
  ParticleArrays& set = system.Particles();
  set.Resize(1);
  set.velocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
  // The step is called directly on the one hand-made particle, without a frame, so no other module
  // touches its velocity. From rest it gains -9.81 × 0.5 × 0.02 = -0.0981 along y.
  system.Initial().BeginStep(system.Settings(), system.State(), set, 0, 1, false, 0.02f);
  const Vector3f g = system.Initial().GetGravity(system.Settings(), system.State());
  EXPECT_FLOAT_EQ(set.velocity[0].y, g.y * 0.02f);
  EXPECT_FLOAT_EQ(g.y, -9.81f * 0.5f);
}

TEST_F(ParticleSystemRules, AReparentedHierarchyFollowsItsTopSystemsPlayOnAwake) {
  ParticleSystem& top = MakeSystem("top");
  top.Settings().playOnAwake = true;
  ParticleSystem& middle = MakeSystem("middle");
  ParticleSystem& leaf = MakeSystem("leaf", &middle.GetGameObject());
  middle.Settings().playOnAwake = false;
  leaf.Settings().playOnAwake = false;
  // Changing the parent is the only trigger. The top system's flag must travel two levels down,
  // overwriting the false set on both the middle system and the leaf.
  middle.GetGameObject().GetTransform()->SetParent(top.GetGameObject().GetTransform(), true);
  EXPECT_TRUE(middle.Settings().playOnAwake);
  EXPECT_TRUE(leaf.Settings().playOnAwake);
  EXPECT_EQ(leaf.GetRootSystem(), &top);
}

TEST_F(ParticleSystemRules, ANonLoopingSystemStopsAndLeavesTheListWhenItsLastParticleDies) {
  ParticleSystem& system = Emitter(30.0f);
  system.Settings().looping = false;
  system.Settings().lengthInSec = 2.0f;
  system.Initial().startLifetime.scalar = 0.5f;
  system.Initial().startLifetime.Refresh();
  system.Play(true);
  // After 2.1 seconds the 2-second cycle has ended and emission has stopped, but the last
  // particles live 0.5 seconds. The system must stay in the manager's list so that they can
  // finish.
  for (int i = 0; i < 21; ++i) Frame(0.1f);
  EXPECT_TRUE(system.State().stopEmitting);
  EXPECT_GE(system.m_ManagerIndex, 0);
  // One more second passes the latest possible death at about 2.5 seconds. An index of -1 then
  // means the system is in no list.
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  EXPECT_EQ(system.Particles().Count(), 0u);
  EXPECT_FALSE(system.IsPlaying());
  EXPECT_EQ(system.m_ManagerIndex, -1);
}

TEST_F(ParticleSystemRules, ADeactivatedSystemIsClearedAndLeavesTheList) {
  ParticleSystem& system = Emitter(100.0f);
  system.Play(true);
  Frame(0.1f);
  ASSERT_GT(system.Particles().Count(), 0u);
  // Deactivation takes effect at once: no frame runs between this call and the checks.
  system.GetGameObject().SetActive(false);
  EXPECT_EQ(system.Particles().Count(), 0u);
  EXPECT_EQ(system.m_ManagerIndex, -1);
  EXPECT_FALSE(system.IsPlaying());
}

TEST_F(ParticleSystemRules, TheEstimateCountsTheRateOverALifetimeAndTheFullestRunOfBursts) {
  ParticleSystem& system = Emitter(10.0f);
  system.Initial().startLifetime.scalar = 2.0f;
  system.Initial().startLifetime.Refresh();
  system.m_Emission.m_BurstCount = 3;
  const float times[3] = {0.0f, 0.5f, 5.0f};
  const uint16_t counts[3] = {8, 10, 3};
  for (int i = 0; i < 3; ++i) {
    system.m_Emission.times[i] = times[i];
    // Equal bounds fix the size of each burst, so the estimate has a single right answer.
    system.m_Emission.counts[i] = system.m_Emission.maxCounts[i] = counts[i];
  }
  // ceil(10 × 2) and the bursts at 0 and 0.5, which fall within one lifetime.
  EXPECT_EQ(system.EstimateMaxParticles(), 20 + 18);
  // Play reserves storage for the estimate, so emission up to 38 particles does not reallocate.
  system.Play(true);
  EXPECT_GE(system.Particles().position.capacity(), 38u);
}

TEST_F(ParticleSystemRules, WorldSpaceBoundsHoldEveryParticleWithTheSizeMargin) {
  ParticleSystem& system = Emitter(200.0f);
  system.Settings().moveWithTransform = false;
  system.Initial().startSize.scalar = 2.0f;
  system.Initial().startSize.Refresh();
  system.Play(true);
  for (int i = 0; i < 5; ++i) Frame(0.05f);
  const ParticleArrays& p = system.Particles();
  ASSERT_GT(p.Count(), 0u);
  MinMaxAABB box;
  for (size_t i = 0; i < p.Count(); ++i) box.Encapsulate(p.position[i]);
  const AABB world = system.GetWorldBounds();
  for (int axis = 0; axis < 3; ++axis) {
    // The margin is 0.71 times the size of 2. That covers half the diagonal of a square with side
    // 2, about 1.414, so a quad turned to any angle in its plane stays inside.
    EXPECT_FLOAT_EQ(world.GetMin()[axis], box.m_Min[axis] - 1.42f) << axis;
    EXPECT_FLOAT_EQ(world.GetMax()[axis], box.m_Max[axis] + 1.42f) << axis;
  }
  // A local-space system with nothing else enabled keeps the closed form, which covers the cone's reach.
  ParticleSystem& local = Emitter(200.0f);
  local.Play(true);
  Frame(0.05f);
  EXPECT_TRUE(local.CanBeProcedural());
  const MinMaxAABB& bounds = local.State().bounds;
  // The closed form is worked out without looking at the particles, so the box may be larger than
  // they need. Only containment is checked.
  for (size_t i = 0; i < local.Particles().Count(); ++i)
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_LE(bounds.m_Min[axis], local.Particles().position[i][axis]);
      EXPECT_GE(bounds.m_Max[axis], local.Particles().position[i][axis]);
    }
}

TEST_F(ParticleSystemRules, ALoopingSystemSeenAgainIsFastForwardedByWholeCycles) {
  ParticleSystem& system = Emitter(20.0f);
  system.Settings().lengthInSec = 4.0f;
  system.Initial().startLifetime.scalar = 3.0f;
  system.Initial().startLifetime.Refresh();
  system.Play(true);
  // Half a second has passed, so the 2 seconds added later end at 2.5, inside the 4-second cycle,
  // and the expected time needs no wrapping.
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  const float time = system.State().time;
  ASSERT_TRUE(system.CanCull());
  system.Cull();
  EXPECT_TRUE(system.State().culled);
  // A culled system is out of the list, so frames no longer advance it. The time it missed is
  // worked out from cullTime when it is seen again.
  EXPECT_EQ(system.m_ManagerIndex, -1);
  // Ten seconds out of sight: fmod(10, 4) = 2 seconds are simulated.
  system.State().cullTime -= 10.0;
  system.OnBecameVisible();
  EXPECT_FALSE(system.State().culled);
  EXPECT_NEAR(system.State().time, time + 2.0f, 0.021f);
  EXPECT_GE(system.m_ManagerIndex, 0);
  EXPECT_GT(system.Particles().Count(), 0u);
}

TEST_F(ParticleSystemRules, ANonLoopingSystemSeenAfterItsParticlesDiedIsCleared) {
  ParticleSystem& system = Emitter(20.0f);
  system.Settings().looping = false;
  system.Settings().lengthInSec = 1.0f;
  system.Initial().startLifetime.scalar = 0.5f;
  system.Initial().startLifetime.Refresh();
  system.Play(true);
  Frame(0.1f);
  system.Cull();
  // Emission ends at 1 second and the last particle dies by 1.5. Five seconds away is past both,
  // so nothing is left to simulate and the system is cleared instead.
  system.State().cullTime -= 5.0;
  system.OnBecameVisible();
  EXPECT_EQ(system.Particles().Count(), 0u);
  EXPECT_FALSE(system.IsPlaying());
  // Without a renderer nothing culls a system (the one adding the system brought goes first).
  ParticleSystem& other = Emitter(20.0f);
  DestroyObjectImmediate(other.GetGameObject().QueryComponentByExactClassID(kClassIDParticleSystemRenderer), true);
  other.Play(true);
  other.OnBecameInvisible();
  EXPECT_FALSE(other.State().culled);
}

TEST_F(ParticleSystemRules, TheRenderersNoticesCullTheSystemUnlessItStretchesItsParticles) {
  for (uint16_t mode : {kParticleRenderBillboard, kParticleRenderStretched}) {
    ParticleSystem& system = Emitter(20.0f);
    system.Play(true);
    Frame(0.1f);
    // The renderer that adding the system brought.
    auto* renderer = static_cast<ParticleSystemRenderer*>(
        system.GetGameObject().QueryComponentByExactClassID(kClassIDParticleSystemRenderer));
    ASSERT_NE(renderer, nullptr);
    renderer->Settings().renderMode = mode;
    renderer->BecameInvisible();
    // Stretched particles keep their system running out of sight. The visible notice that follows
    // must leave both modes unculled, including the one that was never culled.
    EXPECT_EQ(system.State().culled, mode != kParticleRenderStretched) << "mode " << mode;
    renderer->BecameVisible();
    EXPECT_FALSE(system.State().culled) << "mode " << mode;
  }
}

}  // namespace
