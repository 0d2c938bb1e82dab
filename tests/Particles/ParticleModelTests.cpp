// A table of systems (every analytic shape, bursts, a start delay, the looping wrap, prewarm in local and
// world space, the three scaling modes, a moving emitter, the particle cap, the velocity module's paths,
// spaces and closed form, the limit module over the speed and per axis, both inherit modes, the force module's paths, per-frame fractions and closed form, both rotation modules, wind zones of both kinds in both spaces, collision planes) run frame by frame through the
// manager; every frame's particles are written out and tests/Particles/particle_model.py, a numpy model
// of the random generator, the sub-steps, emission, the initial module and the shapes written apart from
// the engine, runs the same systems from their settings and compares particle by particle within 1e-5.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <vector>

#include "Particles/ParticleModelSupport.h"
#include "Runtime/Camera/WindZones.h"
#include "Runtime/Settings/TimeManager.h"
#include "Particles/ParticleTestSupport.h"

namespace {

using namespace particles_test;

// Keys (time, value, in slope, out slope) of a keyframe curve.
void SetKeys(AnimationCurve& curve, std::initializer_list<std::array<float, 4>> keys) {
  // Replaces whatever keys the curve had. The tables give them in rising time order, from 0 to 1.
  auto& out = curve.GetKeys();
  out.resize_initialized(keys.size());
  size_t i = 0;
  for (const auto& k : keys) {
    // The constructor takes time and value; the slopes are set afterwards.
    out[i] = AnimationCurve::Key(k[0], k[1]);
    out[i].inSlope = k[2];
    out[i].outSlope = k[3];
    ++i;
  }
  // The keys were changed through a reference, so anything the curve cached from the old ones has
  // to go.
  curve.ClearCache();
}

// Leaves minMaxState at MinMaxCurve's default and sets the scalar alone.
MinMaxCurve Constant(float value) {
  MinMaxCurve c;
  c.scalar = value;
  c.Refresh();
  return c;
}

// With keys one unit apart the slope is simply v1 − v0, and giving it to both ends of the segment
// makes the curve straight: Line(1, −1) has slope −2 and passes 0 at 0.5. The outer slopes lie
// outside the segment and stay 0. The scalar is kept separate, not folded into the keys.
MinMaxCurve Line(float v0, float v1, float scalar = 1.0f) {
  MinMaxCurve c;
  c.minMaxState = kMinMaxCurveCurve;
  c.scalar = scalar;
  SetKeys(c.maxCurve, {{0.0f, v0, 0.0f, v1 - v0}, {1.0f, v1, v1 - v0, 0.0f}});
  c.Refresh();
  return c;
}

// The names tell which curve a list goes to, not which is larger: some rows let the two cross,
// such as 0 rising to 2 against 3 falling to −1.
MinMaxCurve Between(std::initializer_list<std::array<float, 4>> low, std::initializer_list<std::array<float, 4>> high) {
  MinMaxCurve c;
  c.minMaxState = kMinMaxCurveRandomBetweenCurves;
  SetKeys(c.minCurve, low);
  SetKeys(c.maxCurve, high);
  c.Refresh();
  return c;
}

// Builds the flat keys itself, unlike SetScalarOrRange, so it does not depend on the keys a new
// curve has.
MinMaxCurve BetweenScalars(float low, float high) {
  MinMaxCurve c;
  c.minMaxState = kMinMaxCurveRandomBetweenScalars;
  SetKeys(c.minCurve, {{0.0f, low, 0.0f, 0.0f}, {1.0f, low, 0.0f, 0.0f}});
  SetKeys(c.maxCurve, {{0.0f, high, 0.0f, 0.0f}, {1.0f, high, 0.0f, 0.0f}});
  c.Refresh();
  return c;
}

void AddVelocityCases(std::vector<ModelCase>& cases) {
  // A five-key curve: too many keys for two segments, so the step takes the keyframe path.
  MinMaxCurve wavy;
  wavy.minMaxState = kMinMaxCurveCurve;
  wavy.scalar = 2.0f;
  // The key at 0.5 has a slope of 1 coming in and −2 going out, so swapping the two slopes would
  // show.
  SetKeys(wavy.maxCurve, {{0.0f, 0.0f, 0.0f, 4.0f}, {0.25f, 1.0f, 0.0f, 0.0f}, {0.5f, -0.5f, 1.0f, -2.0f},
                          {0.75f, 0.5f, 0.0f, 0.0f}, {1.0f, 1.5f, 2.0f, 0.0f}});
  wavy.Refresh();
  struct VelocityCase {
    const char* name;
    MinMaxCurve x, y, z;
    bool inWorldSpace, moveWithTransform, prewarm;
  };
  // The flags are inWorldSpace, moveWithTransform and prewarm, in that order. World simulation in
  // a name means moveWithTransform is false. The two closed-form rows are the prewarmed ones.
  const VelocityCase table[] = {
      {"velocity-constant-local-axes-world-simulation", Constant(1.0f), Constant(-2.0f), Constant(0.5f), false, false, false},
      {"velocity-constant-world-axes-world-simulation", Constant(1.0f), Constant(-2.0f), Constant(0.5f), true, false, false},
      {"velocity-between-curves-world-axes-local-simulation",
       Between({{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 2, 0, 0}, {1, 2, 0, 0}}),
       Between({{0, -1, 0, 2}, {1, 1, 2, 0}}, {{0, 1, 0, 1}, {0.4f, 3, 0, 0}, {1, 0, -1, 0}}), BetweenScalars(-1.0f, 3.0f),
       true, true, false},
      {"velocity-mixed-modes-polynomials", Line(0.0f, 3.0f), BetweenScalars(-1.0f, 1.0f), Constant(2.0f), false, true, false},
      {"velocity-keyframes", wavy, Between({{0, 0, 0, 0}, {1, 1, 1, 0}}, {{0, 2, 0, 0}, {1, -2, 0, 0}}), Line(1.0f, -1.0f, 0.5f),
       false, false, false},
      {"velocity-closed-form-prewarm", Constant(3.0f), Line(-1.0f, 2.0f), Between({{0, 0, 0, 0}, {1, 1, 0, 0}}, {{0, 2, 0, 0}, {1, 4, 0, 0}}),
       false, true, true},
      {"velocity-closed-form-keyframes", wavy, BetweenScalars(0.5f, 1.5f), Line(2.0f, 0.0f), true, true, true},
  };
  for (const VelocityCase& v : table) {
    ModelCase c{.name = v.name};
    c.shape = kShapeSphere;
    c.speed[0] = 0.5f;
    c.speed[1] = 2.0f;
    c.lifetime[0] = 0.8f;
    c.lifetime[1] = 2.0f;
    c.gravityModifier = 0.3f;
    c.moveWithTransform = v.moveWithTransform;
    c.prewarm = v.prewarm;
    // Thirty frames of 0.1 s make 3 s, so a system of 2 s wraps once within the run.
    c.duration = 2.0f;
    c.position[0] = 1.0f;
    // A quarter turn puts local x along world y, and the uneven scale sets the axes further apart.
    // Without them, rows that differ in inWorldSpace alone would give the same particles.
    c.angleZ = 90.0f;
    c.scale[0] = 2.0f;
    c.scale[2] = 0.5f;
    c.velocity.enabled = true;
    c.velocity.x = v.x;
    c.velocity.y = v.y;
    c.velocity.z = v.z;
    c.velocity.inWorldSpace = v.inWorldSpace;
    c.frames = 30;
    cases.push_back(c);
  }
}

void AddLimitCases(std::vector<ModelCase>& cases) {
  struct LimitRow {
    const char* name;
    bool separateAxis, inWorldSpace, moveWithTransform;
    float dampen;
    MinMaxCurve x, y, z, magnitude;
  };
  // The speed rows fill the axis curves with Constant(1) and the axis rows do the same for
  // magnitude. Names give the space of the axes first, then that of the simulation.
  const LimitRow table[] = {
      {"limit-speed-constant", false, false, true, 0.3f, Constant(1), Constant(1), Constant(1), Constant(1.5f)},
      {"limit-speed-between-curves", false, false, false, 1.0f, Constant(1), Constant(1), Constant(1),
       Between({{0, 0.5f, 0, 0}, {1, 0.5f, 0, 0}}, {{0, 3, 0, -2}, {1, 1, -2, 0}})},
      {"limit-speed-keyframes", false, false, true, 0.6f, Constant(1), Constant(1), Constant(1), Line(4.0f, 0.5f)},
      {"limit-axes-local-in-world-simulation", true, false, false, 0.5f, Constant(0.5f), BetweenScalars(0.2f, 2.0f),
       Line(1.0f, 0.0f), Constant(1)},
      {"limit-axes-world-in-local-simulation", true, true, true, 0.8f, Line(0.0f, 2.0f), Constant(0.7f),
       Between({{0, 0, 0, 0}, {1, 1, 0, 0}}, {{0, 1, 0, 0}, {1, 3, 0, 0}}), Constant(1)},
  };
  for (const LimitRow& row : table) {
    ModelCase c{.name = row.name};
    c.shape = kShapeSphere;
    // Start speeds from 1 to 6 can fall on either side of a limit such as the first row's 1.5, so
    // both clamped and untouched particles turn up.
    c.speed[0] = 1.0f;
    c.speed[1] = 6.0f;
    c.lifetime[0] = 0.6f;
    c.lifetime[1] = 1.8f;
    c.gravityModifier = 0.5f;
    c.moveWithTransform = row.moveWithTransform;
    // Turned and stretched so that limiting along local axes differs from limiting along world
    // axes.
    c.angleZ = 60.0f;
    c.scale[1] = 2.0f;
    c.dt = 0.07f;  // sub-steps of 0.0233 s: a damping power of its own
    c.limit.enabled = true;
    c.limit.separateAxis = row.separateAxis;
    c.limit.inWorldSpace = row.inWorldSpace;
    c.limit.dampen = row.dampen;
    c.limit.x = row.x;
    c.limit.y = row.y;
    c.limit.z = row.z;
    c.limit.magnitude = row.magnitude;
    // With an extra velocity in the step, so that the limit sees the total and rewrites velocity alone.
    c.velocity.enabled = true;
    c.velocity.x = Constant(0.5f);
    c.velocity.y = Line(0.0f, -1.0f);
    c.velocity.z = Constant(0.0f);
    c.frames = 25;
    cases.push_back(c);
  }
}

void AddInheritCases(std::vector<ModelCase>& cases) {
  struct InheritRow {
    const char* name;
    int32_t mode;
    MinMaxCurve curve;
    bool moveWithTransform;
  };
  // Mode 0 is used by the birth rows and mode 1 by the others. The last row simulates in local
  // space, where its name says nothing is inherited.
  const InheritRow table[] = {
      {"inherit-birth-constant", 0, Constant(0.5f), false},
      {"inherit-birth-between-scalars", 0, BetweenScalars(0.2f, 1.2f), false},
      {"inherit-birth-fading-curve", 0, Line(1.0f, 0.0f), false},
      {"inherit-birth-between-curves", 0, Between({{0, 0, 0, 0}, {1, 1, 1, 0}}, {{0, 2, 0, 0}, {1, 0, -2, 0}}), false},
      {"inherit-current-constant", 1, Constant(1.0f), false},
      {"inherit-current-keyframes", 1, Line(0.5f, 2.0f, 0.75f), false},
      {"inherit-nothing-in-local-space", 1, Constant(1.0f), true},
  };
  for (const InheritRow& row : table) {
    ModelCase c{.name = row.name};
    c.speed[0] = 0.5f;
    c.speed[1] = 1.5f;
    c.lifetime[0] = 0.7f;
    c.lifetime[1] = 1.6f;
    c.moveWithTransform = row.moveWithTransform;
    // The emitter has to move, or there would be no velocity to inherit and the curves would make
    // no difference.
    c.move[0] = 0.25f;  // 2.5 units/s at 0.1 s frames
    c.move[2] = -0.1f;
    c.inherit.enabled = true;
    c.inherit.mode = row.mode;
    c.inherit.curve = row.curve;
    c.frames = 25;
    cases.push_back(c);
  }
}

void AddForceCases(std::vector<ModelCase>& cases) {
  MinMaxCurve wavy;
  wavy.minMaxState = kMinMaxCurveCurve;
  // Five keys again, this time changing sign along the way, and with the scalar left at its
  // default.
  SetKeys(wavy.maxCurve, {{0.0f, 1.0f, 0.0f, 0.0f}, {0.3f, -2.0f, 0.0f, 0.0f}, {0.6f, 0.5f, 1.0f, 1.0f},
                          {0.8f, 2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -3.0f, 0.0f}});
  wavy.Refresh();
  struct ForceRow {
    const char* name;
    MinMaxCurve x, y, z;
    bool inWorldSpace, randomizePerFrame, moveWithTransform, prewarm;
  };
  // The flags are inWorldSpace, randomizePerFrame, moveWithTransform and prewarm. In the
  // between-curves row, z pairs a three-key low curve with a two-key high one, so the two do not
  // share their segments.
  const ForceRow table[] = {
      {"force-constant-local-in-world", Constant(1.0f), Constant(-3.0f), Constant(0.5f), false, false, false, false},
      {"force-between-curves-world-in-local", Between({{0, -1, 0, 0}, {1, 1, 2, 0}}, {{0, 2, 0, 0}, {1, 2, 0, 0}}),
       BetweenScalars(-2.0f, 2.0f), Between({{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}}, {{0, 1, 0, 0}, {1, -1, 0, 0}}),
       true, false, true, false},
      {"force-keyframes", wavy, Line(0.0f, 2.0f), Constant(0.0f), false, false, true, false},
      {"force-randomised-per-frame", BetweenScalars(-1.0f, 1.0f), BetweenScalars(-1.0f, 1.0f), Line(1.0f, -1.0f), false,
       true, false, false},
      {"force-closed-form-prewarm", Constant(0.5f), Line(-1.0f, 2.0f), Between({{0, 0, 0, 0}, {1, 1, 0, 0}}, {{0, 2, 0, 0}, {1, 4, 0, 0}}),
       false, false, true, true},
      {"force-closed-form-keyframes-world-axes", wavy, BetweenScalars(0.5f, 1.5f), Constant(-1.0f), true, false, true, true},
  };
  for (const ForceRow& row : table) {
    ModelCase c{.name = row.name};
    c.shape = kShapeHemisphere;
    c.speed[0] = 0.5f;
    c.speed[1] = 2.0f;
    c.lifetime[0] = 0.8f;
    c.lifetime[1] = 2.0f;
    c.moveWithTransform = row.moveWithTransform;
    c.prewarm = row.prewarm;
    c.duration = 2.0f;
    // The turn and the stretch along x make local and world forces differ, as in the velocity
    // cases.
    c.angleZ = -45.0f;
    c.scale[0] = 1.5f;
    c.force.enabled = true;
    c.force.x = row.x;
    c.force.y = row.y;
    c.force.z = row.z;
    c.force.inWorldSpace = row.inWorldSpace;
    c.force.randomizePerFrame = row.randomizePerFrame;
    c.frames = 30;
    cases.push_back(c);
  }
}

void AddRotationCases(std::vector<ModelCase>& cases) {
  struct SpinRow {
    const char* name;
    bool overAge, bySpeed;
    MinMaxCurve curve, speedCurve;
    float backwards;
  };
  // The curve of a module that is off is a filler: AppendCase writes null in its place.
  const SpinRow table[] = {
      {"rotation-constant-forwards", true, false, Constant(1.0f), Constant(1.0f), 0.0f},
      {"rotation-constant-all-backwards", true, false, Constant(1.0f), Constant(1.0f), 1.0f},
      {"rotation-between-curves-half-backwards", true, false,
       Between({{0, 0, 0, 0}, {1, 2, 2, 0}}, {{0, 3, 0, 0}, {1, -1, -4, 0}}), Constant(1.0f), 0.5f},
      {"rotation-by-speed", false, true, Constant(1.0f), Line(0.0f, 4.0f), 0.3f},
      {"rotation-both-add-within-the-step", true, true, BetweenScalars(0.5f, 1.5f), Line(1.0f, 2.0f), 0.0f},
  };
  for (const SpinRow& row : table) {
    ModelCase c{.name = row.name};
    // Start speeds from 0.5 to 8 reach past both ends of the 1 to 6 range set below, so values
    // outside it are covered as well.
    c.speed[0] = 0.5f;
    c.speed[1] = 8.0f;
    c.lifetime[0] = 0.7f;
    c.lifetime[1] = 1.7f;
    // Gravity keeps changing each particle's speed, so the by-speed curve is read at different
    // points during one life.
    c.gravityModifier = 1.0f;
    c.spin.enabled = row.overAge;
    c.spin.bySpeedEnabled = row.bySpeed;
    c.spin.curve = row.curve;
    c.spin.bySpeed = row.speedCurve;
    c.spin.range = Vector2f(1.0f, 6.0f);
    c.spin.backwards = row.backwards;
    c.frames = 25;
    cases.push_back(c);
  }
}

void AddWindCases(std::vector<ModelCase>& cases) {
  WindZoneCase directional;  // scaled 3 along z: strength 2 pushes with 6 units/s², turned 30° about x
  directional.angleX = 30.0f;
  directional.scaleZ = 3.0f;
  directional.main = 2.0f;
  WindZoneCase sphere;  // pulse magnitude 1 at time 0: 1.999 times the main strength
  sphere.mode = 1;
  sphere.position[0] = 1.0f;
  sphere.position[1] = 2.0f;
  sphere.radius = 6.0f;
  sphere.main = 3.0f;
  sphere.pulseMagnitude = 1.0f;
  sphere.pulseFrequency = 0.5f;
  WindZoneCase far = sphere;  // never reaches the system's box
  // Covers x from 32 to 48, while a particle at the top start speed travels 2.5 × 2.5 = 6.25 units
  // in the longest life.
  far.position[0] = 40.0f;
  far.radius = 8.0f;
  // Reaches particles of an emitter at x = 5 from the first frame, but not the box stored before it (the
  // empty box at the origin), so it first pulls in the second frame.
  WindZoneCase nearby = sphere;
  // Spans x from 5.5 to 18.5: it overlaps an emitter of radius 1, stretched to 2 along x, at x =
  // 5, yet the origin lies 12 units off, well outside the radius of 6.5.
  nearby.position[0] = 12.0f;
  nearby.position[1] = 0.0f;
  nearby.radius = 6.5f;
  WindZoneCase other = directional;  // a mode that exerts no force
  other.mode = 2;
  struct WindRow {
    const char* name;
    std::vector<WindZoneCase> zones;
    float multiplier;
    bool moveWithTransform, withModules;
    float emitterX = 0.5f;
  };
  // The zones are linked in the order given here. The last row puts the zone that exerts no force
  // first and the one out of reach last, around the two that push.
  const WindRow table[] = {
      {"wind-directional-world-simulation", {directional}, 1.0f, false, false},
      {"wind-directional-turned-into-local-axes", {directional}, 0.5f, true, false},
      {"wind-spherical-world-simulation", {sphere}, 1.0f, false, false},
      {"wind-spherical-local-simulation", {sphere}, 2.0f, true, false},
      {"wind-spherical-out-of-reach", {far}, 1.0f, false, false},
      {"wind-spherical-gated-by-the-stored-box", {nearby}, 1.0f, false, false, 5.0f},
      {"wind-zones-in-list-order-with-the-other-modules", {other, sphere, directional, far}, 1.5f, false, true},
  };
  for (const WindRow& row : table) {
    ModelCase c{.name = row.name};
    c.shape = kShapeSphere;
    c.speed[0] = 0.5f;
    c.speed[1] = 2.5f;
    c.lifetime[0] = 1.0f;
    c.lifetime[1] = 2.5f;
    c.size[0] = 0.3f;
    c.size[1] = 1.2f;
    c.moveWithTransform = row.moveWithTransform;
    c.position[0] = row.emitterX;
    // The turn and uneven scale make a world-space push differ from its local-space form.
    c.angleZ = 40.0f;
    c.scale[0] = 2.0f;
    c.scale[1] = 0.5f;
    c.dt = 0.07f;  // several sub-steps: the box between them
    c.wind.enabled = true;
    c.wind.multiplier = row.multiplier;
    c.wind.zones = row.zones;
    if (row.withModules) {
      c.force.enabled = true;
      c.force.x = Constant(0.5f);
      c.force.y = Line(0.0f, -2.0f);
      c.force.z = Constant(0.0f);
      c.limit.enabled = true;
      c.limit.dampen = 0.4f;
      c.limit.magnitude = Constant(2.0f);
      // separateAxis stays false, so magnitude is the limit under test and the axis curves are
      // fillers.
      c.limit.x = c.limit.y = c.limit.z = Constant(1.0f);
    }
    // 40 × 0.07 = 2.8 s, longer than the longest life of 2.5 s, so particles also die within the
    // run.
    c.frames = 40;
    cases.push_back(c);
  }
}

void AddCollisionCases(std::vector<ModelCase>& cases) {
  // The floor's normal is (0, 1, 0) and the ceiling's (0, −1, 0), so the two face each other
  // across the emitter.
  const CollisionPlaneCase floor{{0.0f, -1.0f, 0.0f}, 0.0f};
  // At 70 degrees the normal is about (−0.94, 0.34, 0).
  const CollisionPlaneCase wall{{1.5f, 0.0f, 0.0f}, 70.0f};  // leaning, its normal mostly towards −x
  const CollisionPlaneCase ceiling{{0.0f, 2.0f, 0.0f}, 180.0f};
  struct CollisionRow {
    const char* name;
    std::vector<CollisionPlaneCase> planes;
    float bounce[2], energy[2], dampen[2];
    float minKillSpeed, radiusScale;
    bool moveWithTransform;
  };
  // The pairs are bounce, energy and dampen; equal ends become constants and unequal ones a random
  // draw. The last row lists the wall before the floor. No row has boxes, so Configure keeps
  // planes mode.
  const CollisionRow table[] = {
      {"collision-floor-elastic", {floor}, {1, 1}, {0, 0}, {0, 0}, 0.0f, 1.0f, false},
      {"collision-random-bounce-and-dampen-kill-speed", {floor}, {0.3f, 0.9f}, {0, 0}, {0.0f, 0.3f}, 1.5f, 1.0f, false},
      {"collision-energy-loss-ages-particles", {floor, ceiling}, {1, 1}, {0.5f, 0.5f}, {0.1f, 0.1f}, 0.0f, 1.0f, false},
      {"collision-planes-into-local-space", {floor, wall}, {0.8f, 0.8f}, {0.0f, 0.2f}, {0, 0}, 0.0f, 1.0f, true},
      {"collision-no-bounce-large-radius", {wall, floor}, {0, 0}, {0, 0}, {0, 0}, 0.0f, 2.0f, false},
  };
  for (const CollisionRow& row : table) {
    ModelCase c{.name = row.name};
    c.shape = kShapeSphere;
    c.radius = 0.5f;
    c.speed[0] = 1.0f;
    c.speed[1] = 4.0f;
    c.lifetime[0] = 1.5f;
    c.lifetime[1] = 3.0f;
    c.size[0] = 0.2f;
    c.size[1] = 1.0f;
    // Pulls particles back to the floor, so one can hit it more than once in its life.
    c.gravityModifier = 1.0f;
    c.moveWithTransform = row.moveWithTransform;
    c.angleZ = 30.0f;
    c.scale[0] = 1.5f;
    c.dt = 0.07f;
    c.collision.enabled = true;
    c.collision.planes = row.planes;
    // C arrays cannot be assigned whole, so the pairs are copied element by element.
    for (int k = 0; k < 2; ++k) {
      c.collision.bounce[k] = row.bounce[k];
      c.collision.energy[k] = row.energy[k];
      c.collision.dampen[k] = row.dampen[k];
    }
    c.collision.minKillSpeed = row.minKillSpeed;
    c.collision.radiusScale = row.radiusScale;
    // 45 × 0.07 = 3.15 s outlasts the longest life of 3 s.
    c.frames = 45;
    cases.push_back(c);
  }
}

// Names are labels, not keys: twelve cases are called "shape" and six "scaling-mode", told apart
// by their settings.
std::vector<ModelCase> Cases() {
  std::vector<ModelCase> cases;
  // Takes a copy, so the same record can be altered and added again, as the shape and scaling
  // loops do.
  auto add = [&](ModelCase c) { cases.push_back(c); };
  for (int32_t shape : {kShapeSphere, kShapeSphereShell, kShapeHemisphere, kShapeHemisphereShell, kShapeCone, kShapeBox,
                        kShapeConeShell, kShapeConeVolume, kShapeConeVolumeShell, kShapeCircle, kShapeCircleEdge,
                        kShapeSingleSidedEdge}) {
    // Sets every shape parameter for every shape; each shape reads the ones that concern it.
    ModelCase c{.name = "shape"};
    c.shape = shape;
    c.radius = 1.5f;
    c.angle = 30.0f;
    c.length = 2.0f;
    c.boxX = 2.0f;
    c.boxY = 0.5f;
    c.boxZ = 1.0f;
    // Less than a full circle, so a shape that uses the arc shows whether it keeps to it.
    c.arc = 270.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    c.speed[0] = 1.0f;
    c.speed[1] = 4.0f;
    c.size[0] = 0.2f;
    c.size[1] = 0.9f;
    c.colors[0] = 0xFF102030u;
    c.colors[1] = 0x80F0E0D0u;
    c.frames = 20;
    add(c);
    c.randomDirection = true;
    c.name = "shape-random-direction";
    c.frames = 8;
    add(c);
  }
  {
    ModelCase c{.name = "bursts"};
    // With no rate, every particle comes from a burst. The 4.5 s run wraps at 2 s and 4 s, so the
    // bursts come round again.
    c.rate = 0.0f;
    c.bursts = {{0.0f, 5, 8}, {0.5f, 3, 3}, {1.2f, 9, 4}};
    c.duration = 2.0f;
    c.frames = 45;
    c.gravityModifier = 0.5f;
    add(c);
  }
  {
    ModelCase c{.name = "start-delay"};
    c.startDelay = 1.0f;
    // 1 / 0.07 is about 14.3, so the delay runs out inside the fifteenth frame and not on a
    // frame's edge.
    c.dt = 0.07f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "looping-wrap"};
    c.duration = 1.0f;
    c.rate = 7.0f;
    c.bursts = {{0.0f, 2, 2}};
    c.lifetime[0] = 0.3f;
    c.lifetime[1] = 0.8f;
    // A cycle of 1 s is about 7.7 frames long, so the wrap falls inside a frame; 5.2 s of running
    // brings five wraps.
    c.dt = 0.13f;
    c.frames = 40;
    add(c);
  }
  {
    ModelCase c{.name = "not-looping"};
    // Emission ends after 1 s and particles live 1 s, so the later part of the 3 s run covers a
    // system that has emptied.
    c.looping = false;
    c.duration = 1.0f;
    c.rate = 20.0f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "prewarm-local"};
    c.prewarm = true;
    c.duration = 2.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    c.gravityModifier = 1.0f;
    c.frames = 10;
    add(c);
  }
  {
    ModelCase c{.name = "prewarm-world"};
    c.prewarm = true;
    c.moveWithTransform = false;
    c.duration = 2.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    // Away from the origin, so that world positions cannot be mistaken for local ones.
    c.position[0] = 3.0f;
    c.frames = 10;
    add(c);
  }
  for (int32_t mode : {0, 1, 2}) {
    ModelCase c{.name = "scaling-mode"};
    c.shape = kShapeBox;
    c.scalingMode = mode;
    // Together with the flip below, this runs each mode in both spaces: mode 1 starts in world
    // space, the other two in local space.
    c.moveWithTransform = mode != 1;
    // The parent's 2 and the system's own uneven scale differ, so modes that take different parts
    // of the hierarchy's scale give different results.
    c.parentScale = 2.0f;
    c.position[0] = 1.0f;
    c.position[1] = -2.0f;
    c.angleZ = 30.0f;
    c.scale[0] = 1.0f;
    c.scale[1] = 1.5f;
    c.scale[2] = 0.5f;
    c.frames = 12;
    add(c);
    c.moveWithTransform = !c.moveWithTransform;
    add(c);
  }
  {
    ModelCase c{.name = "moving-world"};
    c.moveWithTransform = false;
    // 0.3 units per 0.1 s frame is 3 units/s, which spreads the emission along the emitter's path.
    c.move[0] = 0.3f;
    c.move[2] = -0.1f;
    c.gravityModifier = 0.25f;
    c.frames = 25;
    add(c);
  }
  {
    ModelCase c{.name = "particle-cap"};
    // 200 × 0.05 = 10 particles a frame, so the cap of 37 cuts the fourth frame short. The
    // shortest life of 2 s outlasts the 1.5 s run, so no place is freed afterwards.
    c.rate = 200.0f;
    c.maxParticles = 37;
    c.lifetime[0] = 2.0f;
    c.lifetime[1] = 3.0f;
    c.dt = 0.05f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "half-speed-long-frames"};
    // Each 0.25 s frame advances the simulation by 0.125 s.
    c.simulationSpeed = 0.5f;
    c.dt = 0.25f;
    c.frames = 20;
    add(c);
  }
  AddVelocityCases(cases);
  AddLimitCases(cases);
  AddInheritCases(cases);
  AddForceCases(cases);
  AddRotationCases(cases);
  AddWindCases(cases);
  AddCollisionCases(cases);
  return cases;
}

// Adds nothing to its base; it gives the tests that need the Python model a suite of their own.
class ParticleModel : public ParticleSystemTest {};

// Builds each case as live objects, runs it and collects settings and frames in one JSON text,
// then starts Python once for all of them. The comparison happens in the model, so C++ sees just
// success or failure and the printed output.
TEST_F(ParticleModel, EmittedParticlesMatchTheNumpyModelFrameByFrame) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string json = "[";
  bool firstCase = true;
  for (const ModelCase& c : Cases()) {
    // Carries the case's parentScale, which Configure does not apply; the default of 1 changes
    // nothing.
    GameObject& parent = MakeObject("parent");
    parent.GetTransform()->SetLocalScale(Vector3f(c.parentScale, c.parentScale, c.parentScale));
    ParticleSystem& system = MakeSystem(c.name, &parent, c.seed);
    Transform& transform = *system.GetGameObject().GetTransform();
    Vector3f position(c.position[0], c.position[1], c.position[2]);
    // Dividing by 360 gives half the angle in radians, as a quaternion needs: 90 degrees becomes
    // about 0.785 and the rotation (0, 0, 0.707, 0.707).
    const float half = c.angleZ * 3.14159265358979f / 360.0f;
    transform.SetLocalPositionRotationScale(position, Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)),
                                            Vector3f(c.scale[0], c.scale[1], c.scale[2]));
    Configure(system, c);
    // The world's gravity as the initial module sees it (the physics module's, or its own default).
    InitialModule probe;
    // A modifier of 1 and world space give plain gravity. The case's own modifier is written among
    // the scalars, so a scaled gravity here would count it twice.
    probe.gravityModifier = 1.0f;
    ParticleMainSettings worldSpace;
    worldSpace.moveWithTransform = false;
    const Vector3f gravity = probe.GetGravity(worldSpace, ParticleSystemRunState());
    if (!firstCase) json += ",";
    firstCase = false;
    // Written before the first frame because it ends by opening the array that the frames go into.
    AppendCase(json, c, gravity);
    // The case's wind zones, in the global list for this case only.
    std::vector<WindZone> zones(c.wind.zones.size());
    // Both vectors get their full size up front and are not resized, because the global list
    // refers to their elements.
    std::vector<WindZoneListNode> nodes(c.wind.zones.size());
    for (size_t i = 0; i < zones.size(); ++i) {
      const WindZoneCase& z = c.wind.zones[i];
      GameObject& holder = MakeObject("wind zone");
      const float halfX = z.angleX * 3.14159265358979f / 360.0f;
      holder.GetTransform()->SetLocalPositionRotationScale(Vector3f(z.position[0], z.position[1], z.position[2]),
                                                           Quaternionf(std::sin(halfX), 0.0f, 0.0f, std::cos(halfX)),
                                                           Vector3f(1.0f, 1.0f, z.scaleZ));
      zones[i] = WindZone{&holder, z.mode, z.radius, z.main, 0.0f, z.pulseMagnitude, z.pulseFrequency};
      LinkWindZone(nodes[i], zones[i]);
    }
    // Fills the module's slots from the front, six at the most.
    for (size_t i = 0; i < c.collision.planes.size() && i < 6; ++i) {
      const CollisionPlaneCase& p = c.collision.planes[i];
      GameObject& holder = MakeObject("plane");
      const float halfZ = p.angleZ * 3.14159265358979f / 360.0f;
      holder.GetTransform()->SetLocalPositionRotationScale(Vector3f(p.position[0], p.position[1], p.position[2]),
                                                           Quaternionf(0.0f, 0.0f, std::sin(halfZ), std::cos(halfZ)),
                                                           Vector3f(1.0f, 1.0f, 1.0f));
      // The slot refers to the plane's transform, so it takes the transform's ID and not the game
      // object's.
      system.m_Collision->planes[i].SetInstanceID(holder.GetTransform()->GetInstanceID());
    }
    std::string times;
    // Started once the transform, modules, zones and planes are all in place, so nothing runs on
    // half a setup.
    system.Play(true);
    for (int frame = 0; frame < c.frames; ++frame) {
      // Moved before the frame, so the first frame already runs one step away from the start: at x
      // = 0.3 in the moving-world case.
      position = position + Vector3f(c.move[0], c.move[1], c.move[2]);
      transform.SetLocalPosition(position);
      TimeManager* clock = GetTimeManagerPtr();
      if (frame) times += ",";
      // Read before Frame advances anything, giving the model the level time at which each frame
      // begins; 0 without a time manager.
      AppendFloat(times, clock != nullptr ? static_cast<float>(clock->GetTimeSinceLevelLoad()) : 0.0f);
      Frame(c.dt);
      if (frame) json += ",";
      AppendParticles(json, system.Particles());
    }
    // The nodes and zones die at the end of this loop pass. Left linked, they would leave dangling
    // entries in the global list, and the next case would feel this one's wind.
    for (WindZoneListNode& node : nodes) UnlinkWindZone(node);
    // Closes the framesOut array and the case object that AppendCase opened.
    json += "],\"windTimes\":[" + times + "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("particle_model.py", path, &output);
  // Removed as soon as the model has run, whether or not the comparison passed.
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
  std::fprintf(stderr, "%s", output.c_str());
}

}  // namespace

namespace {

// Parents in world space with birth and death children of their own (world space too), frame by frame
// through the manager: the children's particles against the model's sub-emission as well as the parents'.
TEST_F(ParticleModel, SubEmittersMatchTheNumpyModelFrameByFrame) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // A burst of 0 means no burst at all; otherwise it is a fixed count at time 0.
  struct ChildRow {
    int32_t kind;  // 0 birth, 2 death
    float rate, startDelay, duration;
    bool looping;
    uint16_t burst;
  };
  struct Row {
    const char* name;
    float dt;
    std::vector<ChildRow> children;
  };
  // The last row gives one parent a child of each kind; the others test one kind alone.
  const Row rows[] = {
      {"sub-death-bursts-and-a-sliver-of-rate", 0.05f, {{2, 30.0f, 0.0f, 5.0f, true, 3}}},
      {"sub-birth-within-delay-and-duration", 0.07f, {{0, 40.0f, 0.2f, 0.5f, false, 0}}},
      {"sub-birth-looping-and-death", 0.05f, {{0, 25.0f, 0.0f, 2.0f, true, 2}, {2, 0.0f, 0.0f, 5.0f, true, 4}}},
  };
  std::string json = "[";
  for (const Row& row : rows) {
    ModelCase c{.name = row.name};
    c.shape = kShapeCone;
    c.rate = 12.0f;
    c.bursts = {{0.0f, 2, 6}};  // a random count each cycle: the count estimate's draws show
    c.duration = 0.5f;
    c.lifetime[0] = 0.3f;
    c.lifetime[1] = 0.9f;
    c.speed[0] = 1.0f;
    c.speed[1] = 3.0f;
    c.gravityModifier = 0.5f;
    c.moveWithTransform = false;
    // Must match the transform set by hand below: the record's position reaches the JSON only, and
    // the transform is what the system runs with.
    c.position[1] = 1.0f;
    c.angleZ = 30.0f;
    c.dt = row.dt;
    c.frames = 30;
    ParticleSystem& parent = MakeSystem(row.name, nullptr, c.seed);
    parent.GetGameObject().GetTransform()->SetLocalPositionRotationScale(
        Vector3f(0, 1, 0), Quaternionf(0.0f, 0.0f, std::sin(c.angleZ * 3.14159265358979f / 360.0f),
                                       std::cos(c.angleZ * 3.14159265358979f / 360.0f)),
        Vector3f(1, 1, 1));
    Configure(parent, c);
    parent.m_Sub->enabled = true;
    std::vector<ModelCase> childCases;
    std::vector<ParticleSystem*> children;
    // One text per child, because all systems are sampled in the same frame loop while the
    // children's frames are nested after the parent's.
    std::vector<std::string> childJson;
    // Indexed by kind, 0 or 2, so the middle entry stays unused.
    int slots[3] = {0, 0, 0};
    for (size_t k = 0; k < row.children.size(); ++k) {
      const ChildRow& cr = row.children[k];
      ModelCase child{.name = k == 0 ? "child-0" : "child-1"};
      child.shape = kShapeSphere;
      child.radius = 0.2f;
      child.rate = cr.rate;
      if (cr.burst > 0) child.bursts = {{0.0f, cr.burst, cr.burst}};
      child.startDelay = cr.startDelay;
      child.duration = cr.duration;
      child.looping = cr.looping;
      child.lifetime[0] = 0.2f;
      child.lifetime[1] = 0.6f;
      child.speed[0] = 0.5f;
      child.speed[1] = 1.5f;
      child.gravityModifier = 1.0f;
      child.moveWithTransform = false;
      // 777 and 778, so two children do not draw the same random numbers.
      child.seed = 777u + static_cast<uint32_t>(k);
      // Children advance in the parent's frames, so step and frame count must be the parent's.
      child.dt = row.dt;
      child.frames = c.frames;
      ParticleSystem& system = MakeSystem(child.name, nullptr, child.seed);
      Configure(system, child);
      // The first child of a kind takes the first slot and the next the second; a third would
      // overwrite the second, so a row may hold two of each kind.
      ParticleSystemRef* slot = cr.kind == 0 ? (slots[0] == 0 ? &parent.m_Sub->subEmitterBirth : &parent.m_Sub->subEmitterBirth1)
                                             : (slots[2] == 0 ? &parent.m_Sub->subEmitterDeath : &parent.m_Sub->subEmitterDeath1);
      ++slots[cr.kind];
      // This ID is the sole tie to the parent set here: the child is not placed under it in the
      // hierarchy.
      slot->SetInstanceID(system.GetInstanceID());
      childCases.push_back(child);
      children.push_back(&system);
      std::string text;
      AppendCase(text, child, Vector3f(0.0f, -9.81f, 0.0f));
      childJson.push_back(text);
    }
    InitialModule probe;
    probe.gravityModifier = 1.0f;
    ParticleMainSettings worldSpace;
    worldSpace.moveWithTransform = false;
    const Vector3f gravity = probe.GetGravity(worldSpace, ParticleSystemRunState());
    for (size_t k = 0; k < children.size(); ++k) {
      // Starts each child's text afresh with the probed gravity. It has to happen before the frame
      // loop, which appends to these texts.
      childJson[k].clear();
      AppendCase(childJson[k], childCases[k], gravity);
    }
    // Longer than the opening bracket means a row is already there.
    json += json.size() > 1 ? "," : "";
    AppendCase(json, c, gravity);
    // Only the parent is started by the test; emission from the children comes through the
    // sub-emitter module.
    parent.Play(true);
    size_t childParticles = 0;
    std::string times;
    for (int frame = 0; frame < c.frames; ++frame) {
      Frame(c.dt);
      if (frame) json += ",";
      AppendParticles(json, parent.Particles());
      // No row here has wind, but the list still gets one entry per frame.
      times += frame ? ",0" : "0";
      for (size_t k = 0; k < children.size(); ++k) {
        if (frame) childJson[k] += ",";
        // Sampled after the same Frame call as the parent, so the same index means the same moment
        // in both lists.
        AppendParticles(childJson[k], children[k]->Particles());
        childParticles += children[k]->Particles().Count();
      }
    }
    // Guards against a comparison that passes on empty children. It counts particles per frame, so
    // one alive for four frames adds four.
    EXPECT_GT(childParticles, 50u) << row.name;
    json += "],\"windTimes\":[" + times + "],\"children\":[";
    for (size_t k = 0; k < children.size(); ++k) {
      if (k) json += ",";
      // Closes what AppendCase opened for the child and adds its kind, which tells the model how
      // the parent triggers it.
      json += childJson[k] + "],\"windTimes\":[" + times + "],\"kind\":" + std::to_string(row.children[k].kind) + "}";
    }
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("particle_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

}  // namespace
