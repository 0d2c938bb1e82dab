// The lifetime modules' closed forms and bounds at the values their rules fix by hand; the step paths,
// spaces and seeds run against tests/Particles/particle_model.py in ParticleModelTests.cpp.
#include <gtest/gtest.h>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace {

// Lifetime counts in percent, so 50 is a normalised age of 0.5, and the inverse start lifetime of
// 0.5 means a life of 2 s. The curve is integrated over normalised age and then scaled by the
// life: 3 × 0.5 × 2 = 3 units on x, and -1 × 0.5 × 2 = -1 on z.
TEST(VelocityModule, TheClosedFormMovesByTheIntegralSinceBirth) {
  VelocityModule module;
  module.enabled = true;
  module.x.scalar = 3.0f;
  module.y.scalar = 0.0f;
  module.z.scalar = -1.0f;
  for (MinMaxCurve* c : {&module.x, &module.y, &module.z}) c->Refresh();
  ParticleMainSettings settings;
  settings.moveWithTransform = true;
  ParticleSystemRunState state;
  ParticleArrays particles;
  particles.Resize(1);
  particles.position[0] = Vector3f(1, 2, 3);
  particles.animatedVelocity[0] = Vector3f(0, 0, 0);
  particles.lifetime[0] = 50.0f;  // half of a life of 2 s
  particles.invStartLifetime[0] = 0.5f;
  particles.randomSeed[0] = 77;
  // The displacement since birth is added to the position already in the array, so the caller must
  // put the particle's starting point there first.
  module.UpdateClosedForm(settings, state, particles);
  EXPECT_NEAR(particles.position[0].x, 1.0f + 3.0f, 1e-5f) << "3 × 0.5 × 2";
  EXPECT_NEAR(particles.position[0].y, 2.0f, 1e-6f);
  EXPECT_NEAR(particles.position[0].z, 3.0f - 1.0f, 1e-5f);
  // Besides moving the particle, the closed form leaves the curve's present value in
  // animatedVelocity, in units per second and not scaled by age.
  EXPECT_EQ(particles.animatedVelocity[0], Vector3f(3.0f, 0.0f, -1.0f));
}

TEST(VelocityModule, ClosedFormBoundsCoverEveryDisplacement) {
  struct Case {
    const char* name;
    float x, y, z;
    bool inWorldSpace;
    Quaternionf worldToLocal;
    Vector3f min, max;
  };
  const Quaternionf none(0, 0, 0, 1), quarterAboutY(0.0f, 0.70710677f, 0.0f, 0.70710677f);
  // Each axis spans from 0, the displacement at birth, to speed × 5 s, so -1 gives -5 to 0 and 3
  // gives 0 to 15. The second row passes a turned matrix with inWorldSpace off, so the expected
  // box also shows that the matrix is then ignored.
  const Case cases[] = {
      {"a constant 2 for 5 s", 2, 2, 2, false, none, {0, 0, 0}, {10, 10, 10}},
      {"negative and zero axes", -1, 0, 3, false, quarterAboutY, {-5, 0, 0}, {0, 0, 15}},
      // World axes turned into the local simulation: (0..10, 0, 0) along world x lies along local -z.
      {"world axes turned", 2, 0, 0, true, quarterAboutY, {0, 0, -10}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VelocityModule module;
    module.x.scalar = c.x;
    module.y.scalar = c.y;
    module.z.scalar = c.z;
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z}) curve->Refresh();
    module.inWorldSpace = c.inWorldSpace;
    Matrix4x4f worldToLocal;
    worldToLocal.SetTR(Vector3f(7, 8, 9), c.worldToLocal);  // the translation must not move the box
    MinMaxAABB box;
    // The last argument is the longest life in seconds. The box holds displacements, not
    // positions, which is why only the rotation of the matrix may affect it.
    module.GetClosedFormBounds(box, worldToLocal, 5.0f);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(box.m_Min[axis], c.min[axis], 1e-4f) << axis;
      EXPECT_NEAR(box.m_Max[axis], c.max[axis], 1e-4f) << axis;
    }
  }
}

}  // namespace

namespace {

// The limit applies to the sum of velocity and animatedVelocity, and only velocity is changed to
// bring the sum down.
TEST(ClampVelocityModule, TheExcessShrinksByTheDampingOfTheStep) {
  struct Case {
    const char* name;
    bool separateAxis;
    float limit, dampen, step;
    Vector3f velocity, animated, expected;
  };
  // The part above the limit is multiplied by (1 - dampen) once per 1/30 s. From speed 10 with
  // limit 5 and dampen 0.5, one such period leaves 5 × 0.5 = 2.5, so 7.5, and two leave 5 × 0.25 =
  // 1.25, so 6.25. In the animated row the total of 14 is cut to 5, and taking off the animated 4
  // leaves 1.
  const Case cases[] = {
      {"dampen 1 cuts to the limit", false, 5, 1.0f, 1.0f / 30, {10, 0, 0}, {0, 0, 0}, {5, 0, 0}},
      {"dampen 0.5 over 1/30 s", false, 5, 0.5f, 1.0f / 30, {10, 0, 0}, {0, 0, 0}, {7.5f, 0, 0}},
      {"dampen 0.5 over 1/15 s", false, 5, 0.5f, 1.0f / 15, {10, 0, 0}, {0, 0, 0}, {6.25f, 0, 0}},
      {"the animated part counts, only velocity changes", false, 5, 1.0f, 0.02f, {0, 10, 0}, {0, 4, 0}, {0, 1, 0}},
      {"at rest the total becomes exactly zero", false, 5, 1.0f, 0.02f, {0, 0, 0}, {1e-6f, 0, 0}, {-1e-6f, 0, 0}},
      {"dampen 0 limits nothing", false, 1, 0.0f, 0.02f, {10, 0, 0}, {0, 0, 0}, {10, 0, 0}},
      {"separate axes keep their signs", true, 1, 1.0f, 0.02f, {-3, 0.5f, 2}, {0, 0, 0}, {-1, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClampVelocityModule module;
    module.enabled = true;
    module.separateAxis = c.separateAxis;
    module.dampen = c.dampen;
    // The limit goes into all four curves because separateAxis decides which are read: x, y and z
    // one by one, or magnitude for the length of the whole vector.
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z, &module.magnitude}) {
      curve->scalar = c.limit;
      curve->Refresh();
    }
    ParticleMainSettings settings;
    ParticleSystemRunState state;
    ParticleArrays particles;
    particles.Resize(1);
    particles.velocity[0] = c.velocity;
    particles.animatedVelocity[0] = c.animated;
    particles.lifetime[0] = 30.0f;
    particles.randomSeed[0] = 5;
    module.Update(settings, state, particles, 0, 1, c.step);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(particles.velocity[0][axis], c.expected[axis], 1e-5f) << axis;
    // The animated part is input only; changing it here would disturb what other modules put
    // there.
    EXPECT_EQ(particles.animatedVelocity[0], c.animated);
  }
}

}  // namespace

namespace {

// The life is 1 / 0.25 = 4 s and the age 0.25 of it, so 1 s. The first integral over normalised
// age is 2 × 0.25 = 0.5 and is scaled by the life: 4 × 0.5 = 2. The second is 2 × 0.25² / 2 =
// 0.0625 and is scaled by the life squared: 16 × 0.0625 = 1.
TEST(ForceModule, TheClosedFormIntegratesOnceIntoVelocityAndTwiceIntoPosition) {
  ForceModule module;
  module.x.scalar = 0.0f;
  module.y.scalar = 2.0f;
  module.z.scalar = 0.0f;
  for (MinMaxCurve* c : {&module.x, &module.y, &module.z}) c->Refresh();
  ParticleMainSettings settings;
  settings.moveWithTransform = true;
  ParticleArrays particles;
  particles.Resize(1);
  particles.position[0] = Vector3f(0, 0, 0);
  particles.velocity[0] = Vector3f(0, 0, 0);
  particles.lifetime[0] = 25.0f;  // t = 0.25 of a life of 4 s
  particles.invStartLifetime[0] = 0.25f;
  particles.randomSeed[0] = 9;
  module.UpdateClosedForm(settings, ParticleSystemRunState(), particles);
  EXPECT_NEAR(particles.velocity[0].y, 2.0f, 1e-5f) << "4 × 0.5";
  EXPECT_NEAR(particles.position[0].y, 1.0f, 1e-5f) << "16 × 0.0625";
  MinMaxAABB box;
  ForceModule constant;
  for (MinMaxCurve* c : {&constant.x, &constant.y, &constant.z}) {
    c->scalar = 2.0f;
    c->Refresh();
  }
  // A constant force of 2 over 3 s moves a particle 2 × 3² / 2 = 9 units. The lower bound is 0
  // because the displacement starts from nothing at birth.
  constant.GetClosedFormBounds(box, Matrix4x4f::identity, 3.0f);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(box.m_Min[axis], 0.0f, 1e-5f);
    EXPECT_NEAR(box.m_Max[axis], 9.0f, 1e-4f);
  }
}

// With randomizePerFrame on, the fractions come from a generator stored in the module, not from
// the particles' seeds, so the result depends on how many draws that module has made before.
TEST(ForceModule, PerFrameFractionsComeFromTheModulesOwnGeneratorFromSeedZero) {
  auto makeModule = [] {
    ForceModule module;
    for (MinMaxCurve* c : {&module.x, &module.y, &module.z}) {
      c->minMaxState = kMinMaxCurveRandomBetweenScalars;
      // Setting every key of the lower curve to -1 and of the upper to 1 makes both flat, so the
      // force depends on the drawn fraction alone and not on the particle's age.
      for (auto& key : c->minCurve.GetKeys()) key.value = -1.0f;
      for (auto& key : c->maxCurve.GetKeys()) key.value = 1.0f;
      c->Refresh();
    }
    module.randomizePerFrame = true;
    return module;
  };
  ForceModule a = makeModule(), b = makeModule();
  // These four words fix the state a new module starts from. Any other start would change the
  // sequence of every system that uses per-frame fractions.
  EXPECT_EQ(a.random.x, 0u);
  EXPECT_EQ(a.random.y, 1u);
  EXPECT_EQ(a.random.z, 0x6C078966u);
  EXPECT_EQ(a.random.w, 0x714ACB3Fu);
  ParticleMainSettings settings;
  ParticleArrays pa, pb;
  for (ParticleArrays* p : {&pa, &pb}) {
    p->Resize(2);
    for (size_t i = 0; i < 2; ++i) {
      p->velocity[i] = Vector3f(0, 0, 0);
      p->lifetime[i] = 10.0f;
      p->randomSeed[i] = 3;  // the same seed: only the module's generator tells them apart
    }
  }
  const ParticleSystemRunState state;
  Vector3f first[2];
  // The step is 1 s and the particles start at rest, so the velocity after this call equals the
  // force that was drawn.
  a.Update(settings, state, pa, 0, 2, 1.0f);
  b.Update(settings, state, pb, 0, 2, 1.0f);
  // The first result is copied out because the second Update adds to the same velocity array.
  for (size_t i = 0; i < 2; ++i) first[i] = pa.velocity[i];
  EXPECT_EQ(pa.velocity[0], pb.velocity[0]) << "identical systems draw the same sequence";
  EXPECT_NE(pa.velocity[0], pa.velocity[1]) << "particles of one seed still differ";
  a.randomizePerFrame = false;
  a.randomizePerFrame = true;  // switching it back does not reseed
  a.Update(settings, state, pa, 0, 2, 1.0f);
  // Taking off the first velocity leaves the force of the second step alone. If toggling the flag
  // had reseeded the generator, that force would equal the first one.
  EXPECT_NE(pa.velocity[0] - first[0], first[0]) << "the next step draws new fractions";
}

}  // namespace

namespace {

TEST(RotationModule, ThreeDSpinsEveryAxisWhileTheClosedFormTurnsOnlyZ) {
  RotationModule module;
  module.enabled = true;
  module.curve.scalar = 2.0f;
  module.curve.Refresh();
  ParticleArrays particles;
  // Both optional sets of arrays are switched on before Resize, so the rotation and speed elements
  // written below exist.
  particles.EnableRotationalSpeed();
  particles.Enable3DRotation();
  particles.Resize(1);
  particles.randomSeed[0] = 11;
  particles.lifetime[0] = 50.0f;  // half of a life of 3 s
  particles.invStartLifetime[0] = 1.0f / 3.0f;
  particles.rotationalSpeedX[0] = particles.rotationalSpeedY[0] = particles.rotationalSpeedZ[0] = 0.0f;
  particles.rotationX[0] = particles.rotationY[0] = particles.rotationZ[0] = 0.0f;
  // One curve drives all three axes here, so each speed becomes 2. The last argument is the share
  // of particles that turn backwards, and 0 means none do.
  module.Update(particles, 0, 1, 0.0f);
  EXPECT_EQ(Vector3f(particles.rotationalSpeedX[0], particles.rotationalSpeedY[0], particles.rotationalSpeedZ[0]),
            Vector3f(2, 2, 2));
  module.UpdateClosedForm(particles, 0.0f);
  EXPECT_NEAR(particles.rotationZ[0], 3.0f, 1e-5f) << "2 × 0.5 × 3";
  EXPECT_EQ(particles.rotationX[0], 0.0f);
  EXPECT_EQ(particles.rotationY[0], 0.0f);
  // The closed form adds to the angle already there. With a share of 1 the same turn of 2 × 0.5 ×
  // 3 = 3 is taken the other way, which brings z from 3 back to 0.
  module.UpdateClosedForm(particles, 1.0f);
  EXPECT_NEAR(particles.rotationZ[0], 0.0f, 1e-5f) << "every particle turns backwards with a share of 1";
}

TEST(RotationBySpeedModule, AParticleAtRestDoesNotTurnAndAFastOneTurnsAtTheCurvesEnd) {
  RotationBySpeedModule module;
  module.enabled = true;
  // Speeds from 0 to 10 map to curve positions from 0 to 1, so the curve is read by speed and not
  // by age.
  module.range = Vector2f(0.0f, 10.0f);
  module.curve.minMaxState = kMinMaxCurveCurve;
  auto& keys = module.curve.maxCurve.GetKeys();
  keys.resize_initialized(2);
  keys[0] = AnimationCurve::Key(0.0f, 0.0f);
  keys[1] = AnimationCurve::Key(1.0f, 4.0f);
  // Tangents equal to the slope between (0, 0) and (1, 4) make the segment a straight line from 0
  // to 4.
  keys[0].outSlope = keys[1].inSlope = 4.0f;
  // The keys were written directly through GetKeys, so whatever the curve cached from its earlier
  // keys must be dropped before Refresh and evaluation use it.
  module.curve.maxCurve.ClearCache();
  module.curve.Refresh();
  ParticleArrays particles;
  particles.EnableRotationalSpeed();
  particles.Resize(3);
  // The speeds are 0, 10 (the length of (0, 6, 8)) and 30. They map to curve positions 0, 1 and 3,
  // and the last is held at 1, so it reads 4 like the second.
  const Vector3f velocities[3] = {{0, 0, 0}, {0, 6, 8}, {30, 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    particles.velocity[i] = velocities[i];
    particles.animatedVelocity[i] = Vector3f(0, 0, 0);
    particles.randomSeed[i] = 21;
    particles.rotationalSpeedZ[i] = 0.0f;
  }
  module.Update(particles, 0, 3, 0.0f);
  EXPECT_NEAR(particles.rotationalSpeedZ[0], 0.0f, 1e-6f);
  EXPECT_NEAR(particles.rotationalSpeedZ[1], 4.0f, 1e-5f) << "speed 10 reaches the range's end";
  EXPECT_NEAR(particles.rotationalSpeedZ[2], 4.0f, 1e-5f) << "faster is clamped";
}

}  // namespace
