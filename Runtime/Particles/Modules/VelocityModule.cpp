// The velocity-over-lifetime module: an extra velocity per axis over the particle's normalised age, added
// to animatedVelocity each step (never accumulated into velocity), its closed form and its bounds; the
// force, limit-velocity and inherit-velocity modules, the two rotation modules; and the space rule the velocity, limit and force modules share.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"

// Decides whether a module's vectors must be turned into the simulation's space. Particles that
// move with the transform are simulated locally, others in the world, and conversion is needed
// only when the module's own choice differs.
ParticleModuleSpace::ParticleModuleSpace(bool inWorldSpace, const ParticleMainSettings& settings,
                                         const ParticleSystemRunState& state) {
  const bool simulatesInWorld = !settings.moveWithTransform;
  if (inWorldSpace == simulatesInWorld) return;
  convert = true;
  // Leads from the module's space to the simulation's: a local module on world particles takes
  // localToWorld.
  const Matrix4x4f& m = simulatesInWorld ? state.localToWorld : state.worldToLocal;
  // Only the three axes are kept, without the translation, because velocities and forces are
  // directions and not points.
  c0 = m.GetAxis(0);
  c1 = m.GetAxis(1);
  c2 = m.GetAxis(2);
}

namespace {

struct AxisFractions {
  float r[3];
};

// Draws three fractions in the order x, y, z from a generator started afresh from the particle's
// seed. The result is the same at every step, which lets the stepped and closed forms agree as
// long as they pass the same salt.
AxisFractions FractionsOf(uint32_t seed, uint32_t salt) {
  // The unsigned sum may wrap around, which is harmless for a seed.
  ParticleRandom random(seed + salt);
  AxisFractions f;
  for (float& r : f.r) r = random.NextFraction();
  return f;
}

bool RandomBetween(const MinMaxCurve& c) {
  return c.minMaxState == kMinMaxCurveRandomBetweenCurves || c.minMaxState == kMinMaxCurveRandomBetweenScalars;
}

// The keyframe path: maxCurve × scalar, blended with minCurve only between two curves.
float KeyframeValue(const MinMaxCurve& c, float t, float r) {
  // r = 1 gives the upper curve and r = 0 the lower: with r = 0.25, values of 4 and 0 give 1.
  const float high = c.maxCurve.EvaluateWithoutCache(t) * c.scalar;
  if (c.minMaxState != kMinMaxCurveRandomBetweenCurves) return high;
  return r * high + (1.0f - r) * c.minCurve.EvaluateWithoutCache(t) * c.scalar;
}

// Three per-axis curves read per step, their path chosen once for all particles: the three constants; the
// polynomial pairs blended when all three pick at random; the first polynomial alone when all have
// polynomials otherwise; else the keyframes.
struct AxisCurves {
  // Points at the caller's curves, which must outlive this object.
  const MinMaxCurve* curves[3];
  bool constant, polynomials, randomPair;

  AxisCurves(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z) : curves{&x, &y, &z} {
    constant = x.minMaxState == kMinMaxCurveScalar && y.minMaxState == kMinMaxCurveScalar && z.minMaxState == kMinMaxCurveScalar;
    polynomials = x.usePolynomials && y.usePolynomials && z.usePolynomials;
    randomPair = polynomials && RandomBetween(x) && RandomBetween(y) && RandomBetween(z);
    // Only the blended paths read the particle's fractions.
    needsFractions = randomPair || (!polynomials && (x.minMaxState == kMinMaxCurveRandomBetweenCurves ||
                                                     y.minMaxState == kMinMaxCurveRandomBetweenCurves ||
                                                     z.minMaxState == kMinMaxCurveRandomBetweenCurves));
  }
  bool needsFractions;
  // Meaningful only when constant is set, since it reads nothing but the scalars.
  Vector3f Constant() const { return Vector3f(curves[0]->scalar, curves[1]->scalar, curves[2]->scalar); }
  // Follows the path chosen in the constructor, so all three axes are read the same way. The
  // fractions matter only when needsFractions is set; otherwise the caller may pass zeros.
  Vector3f Value(float t, const AxisFractions& f) const {
    float value[3];
    for (int axis = 0; axis < 3; ++axis) {
      const MinMaxCurve& c = *curves[axis];
      const float r = f.r[axis];
      if (randomPair)
        value[axis] = (1.0f - r) * c.polynomials[1].Evaluate(t) + r * c.polynomials[0].Evaluate(t);
      else if (polynomials)
        value[axis] = c.polynomials[0].Evaluate(t);
      else
        value[axis] = KeyframeValue(c, t, r);
    }
    return Vector3f(value[0], value[1], value[2]);
  }
  // Every curve's own value at (t, r), all four modes.
  Vector3f Evaluate(float t, const AxisFractions& f) const {
    return Vector3f(curves[0]->Evaluate(t, f.r[0]), curves[1]->Evaluate(t, f.r[1]), curves[2]->Evaluate(t, f.r[2]));
  }
};

// The pairs of three curves integrated once (and twice when asked), in the two-segment form when all three
// have it, else in the multi-segment form.
struct IntegratedAxes {
  // Selects which family of arrays is filled. The other one is left unbuilt and must not be read.
  bool twoSegments;
  TwoSegmentPolynomial two[3][2], twoTwice[3][2];
  MultiSegmentPolynomial multi[3][2], multiTwice[3][2];

  IntegratedAxes(const AxisCurves& axes, bool twice) : twoSegments(axes.polynomials) {
    for (int axis = 0; axis < 3; ++axis) {
      const MinMaxCurve& c = *axes.curves[axis];
      for (int k = 0; k < 2; ++k) {
        if (twoSegments) {
          // Integration works in place, so it is done on copies and the module's curves stay as
          // they were.
          two[axis][k] = twoTwice[axis][k] = c.polynomials[k];
          two[axis][k].Integrate();
          // Skipped unless asked for, so Blend with twice set needs an object built with twice
          // set.
          if (twice) twoTwice[axis][k].IntegrateTwice();
        }
      }
      if (!twoSegments) {
        // Curves without the two-segment form are rebuilt as longer polynomial pairs, so one axis
        // of that kind moves all three to this form.
        c.BuildMultiSegmentPair(multi[axis]);
        for (int k = 0; k < 2; ++k) {
          multiTwice[axis][k] = multi[axis][k];
          multi[axis][k].Integrate();
          if (twice) multiTwice[axis][k].IntegrateTwice();
        }
      }
    }
  }
  // Per axis (1 − r)·I1(t) + r·I0(t), of the once or twice integrated pair.
  Vector3f Blend(float t, const AxisFractions& f, bool twice) const {
    float out[3];
    for (int axis = 0; axis < 3; ++axis) {
      float i[2];
      for (int k = 0; k < 2; ++k) {
        if (twoSegments)
          i[k] = twice ? twoTwice[axis][k].EvaluateDoubleIntegrated(t) : two[axis][k].EvaluateIntegrated(t);
        else
          i[k] = twice ? multiTwice[axis][k].EvaluateDoubleIntegrated(t) : multi[axis][k].EvaluateIntegrated(t);
      }
      out[axis] = (1.0f - f.r[axis]) * i[1] + f.r[axis] * i[0];
    }
    return Vector3f(out[0], out[1], out[2]);
  }
};

// The box holds displacements, so the matrix's translation is cleared before turning it; otherwise
// the emitter's position would shift the box.
void TurnBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal) {
  Matrix4x4f rotation = worldToLocal;
  rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
  // A separate result keeps the corners being read from being overwritten.
  MinMaxAABB turned;
  TransformAABBCorners(box, rotation, turned);
  box = turned;
}

constexpr uint32_t kForceFractionSalt = 0x12460F3Bu;

}  // namespace

// Adds to whatever animatedVelocity already holds and does not clear it, so the array must be
// reset before the modules of a new step run.
void VelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                            ParticleArrays& particles, size_t first, size_t end) const {
  if (first >= end) return;
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  Vector3f* animated = particles.animatedVelocity.data();
  const AxisCurves axes(x, y, z);
  if (axes.constant) {
    // One value serves all particles, so the space conversion is done once outside the loop.
    const Vector3f v = space.Apply(axes.Constant());
    for (size_t i = first; i < end; ++i) animated[i] = animated[i] + v;
    return;
  }
  // A shorter loop for the case in which no random pick is read.
  if (axes.polynomials && !axes.randomPair) {
    const TwoSegmentPolynomial &px = x.polynomials[0], &py = y.polynomials[0], &pz = z.polynomials[0];
    for (size_t i = first; i < end; ++i) {
      const float t = particles.lifetime[i] * 0.01f;
      animated[i] = animated[i] + space.Apply(Vector3f(px.Evaluate(t), py.Evaluate(t), pz.Evaluate(t)));
    }
    return;
  }
  const AxisFractions none{{0.0f, 0.0f, 0.0f}};
  for (size_t i = first; i < end; ++i) {
    // The generator is started only when a blend will read its fractions.
    const AxisFractions f = axes.needsFractions ? FractionsOf(particles.randomSeed[i], kParticleAxisFractionSalt) : none;
    animated[i] = animated[i] + space.Apply(axes.Value(particles.lifetime[i] * 0.01f, f));
  }
}

// Adds the whole displacement since birth, not that of one step, so the position must hold its
// start value when this runs; a second call would count the path twice.
void VelocityModule::UpdateClosedForm(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                      ParticleArrays& particles) const {
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  const AxisCurves axes(x, y, z);
  const IntegratedAxes integrated(axes, false);
  const size_t count = particles.Count();
  for (size_t i = 0; i < count; ++i) {
    const float t = particles.lifetime[i] * 0.01f;
    // The stored value is a reciprocal and must be non-zero.
    const float lifetime = 1.0f / particles.invStartLifetime[i];
    // Drawn for every particle whatever the curve modes, because Blend weights its pair by them in
    // each case.
    const AxisFractions f = FractionsOf(particles.randomSeed[i], kParticleAxisFractionSalt);
    // The integral over normalised age times the lifetime gives the distance: a constant 3 at t =
    // 0.5 integrates to 1.5, and a lifetime of 4 makes it 6, the same as 3 for 2 seconds.
    particles.position[i] = particles.position[i] + space.Apply(integrated.Blend(t, f, false) * lifetime);
    particles.animatedVelocity[i] = particles.animatedVelocity[i] + space.Apply(axes.Evaluate(t, f));
  }
}

void VelocityModule::GetClosedFormBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const {
  const std::pair<float, float> rx = x.GetIntegratedRange(), ry = y.GetIntegratedRange(), rz = z.GetIntegratedRange();
  // Sized with the longest lifetime, as displacement grows in proportion to it.
  box = MinMaxAABB(Vector3f(rx.first, ry.first, rz.first) * maxLifetime, Vector3f(rx.second, ry.second, rz.second) * maxLifetime);
  // The result is wanted in local axes, so a box of world-space displacements is turned.
  if (inWorldSpace) TurnBounds(box, worldToLocal);
}

// Unlike the velocity module, this accumulates into velocity, scaled by the step: a force of 10
// over 0.02 seconds adds 0.2.
void ForceModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                         ParticleArrays& particles, size_t first, size_t end, float step) {
  if (first >= end) return;
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  Vector3f* velocity = particles.velocity.data();
  const AxisCurves axes(x, y, z);
  if (randomizePerFrame) {
    // Fresh fractions per particle and step from the module's own generator, in index order.
    for (size_t i = first; i < end; ++i) {
      AxisFractions f;
      // Three draws are taken per particle even for constant curves, so the generator's state
      // depends on how many particles came before. Ranges have to be handled one after another and
      // in the same order to repeat a result.
      for (float& r : f.r) r = random.NextFraction();
      velocity[i] = velocity[i] + space.Apply(axes.Evaluate(particles.lifetime[i] * 0.01f, f)) * step;
    }
    return;
  }
  if (axes.constant) {
    // Force, space and step are the same for all here, so the change in velocity is computed once.
    const Vector3f dv = space.Apply(axes.Constant()) * step;
    for (size_t i = first; i < end; ++i) velocity[i] = velocity[i] + dv;
    return;
  }
  const AxisFractions none{{0.0f, 0.0f, 0.0f}};
  for (size_t i = first; i < end; ++i) {
    // The fixed pick per particle; the closed form uses this salt too and must keep doing so.
    const AxisFractions f = axes.needsFractions ? FractionsOf(particles.randomSeed[i], kForceFractionSalt) : none;
    velocity[i] = velocity[i] + space.Apply(axes.Value(particles.lifetime[i] * 0.01f, f)) * step;
  }
}

// Adds the effect of the whole age at once to both position and velocity, so both must hold their
// start values.
void ForceModule::UpdateClosedForm(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                   ParticleArrays& particles) const {
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  const AxisCurves axes(x, y, z);
  // Position needs the double integral and velocity the single one, so both are built.
  const IntegratedAxes integrated(axes, true);
  const size_t count = particles.Count();
  for (size_t i = 0; i < count; ++i) {
    const float t = particles.lifetime[i] * 0.01f;
    const float lifetime = 1.0f / particles.invStartLifetime[i];
    const AxisFractions f = FractionsOf(particles.randomSeed[i], kForceFractionSalt);
    // Two integrations over normalised age bring in the lifetime twice. A constant 2 at t = 0.5
    // gives 0.25, and a lifetime of 4 makes it 4, which matches half of 2 times 2 seconds squared.
    particles.position[i] = particles.position[i] + space.Apply(integrated.Blend(t, f, true) * (lifetime * lifetime));
    particles.velocity[i] = particles.velocity[i] + space.Apply(integrated.Blend(t, f, false) * lifetime);
  }
}

void ForceModule::GetClosedFormBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const {
  const std::pair<float, float> rx = x.GetDoubleIntegratedRange(), ry = y.GetDoubleIntegratedRange(),
                                rz = z.GetDoubleIntegratedRange();
  // Displacement under a force grows with the square of the time, hence the squared lifetime.
  const float l2 = maxLifetime * maxLifetime;
  box = MinMaxAABB(Vector3f(rx.first, ry.first, rz.first) * l2, Vector3f(rx.second, ry.second, rz.second) * l2);
  if (inWorldSpace) TurnBounds(box, worldToLocal);
}

namespace {

constexpr uint32_t kLimitFractionSalt = 0x13371337u;

// Removes the share d of the excess over the limit: size 10, limit 4 and d = 0.25 give 8.5. Sizes
// at or below the limit pass unchanged, so nothing is sped up.
float Limit(float size, float limit, float d) { return limit < size ? d * limit + (1.0f - d) * size : size; }

// One curve per step, with its path chosen from its mode and form: the constant; the keyframes, blended
// only between two curves; or the polynomials, blended for either random mode.
float StepValue(const MinMaxCurve& m, float t, float r) {
  if (m.minMaxState == kMinMaxCurveScalar) return m.scalar;
  if (!m.usePolynomials) {
    const float high = m.maxCurve.EvaluateWithoutCache(t) * m.scalar;
    if (m.minMaxState != kMinMaxCurveRandomBetweenCurves) return high;
    return r * high + (1.0f - r) * m.minCurve.EvaluateWithoutCache(t) * m.scalar;
  }
  // Polynomial 0 is the end reached at r = 1 and polynomial 1 the end at r = 0.
  if (RandomBetween(m)) return (1.0f - r) * m.polynomials[1].Evaluate(t) + r * m.polynomials[0].Evaluate(t);
  return m.polynomials[0].Evaluate(t);
}

}  // namespace

void ClampVelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                 ParticleArrays& particles, size_t first, size_t end, float step) const {
  if (first >= end) return;
  // dampen is the share of the excess removed in a step of 1/30 second, and the power adapts it to
  // other step lengths. With dampen 0.5, a step of 1/30 gives 0.5 and one of 1/15 gives 0.75, the
  // same as two short steps. dampen must not exceed 1, or the power of a negative base can give
  // NaN.
  const float d = 1.0f - std::pow(1.0f - dampen, step * 30.0f);
  Vector3f* velocity = particles.velocity.data();
  const Vector3f* animated = particles.animatedVelocity.data();
  if (separateAxis) {
    const ParticleModuleSpace space(inWorldSpace, settings, state);
    // Into the module's axes through the other of the two matrices.
    Vector3f back[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (space.convert) {
      // The opposite choice to the one in ParticleModuleSpace: space.Apply leads from the module
      // to the simulation, while these axes lead back.
      const Matrix4x4f& m = settings.moveWithTransform ? state.localToWorld : state.worldToLocal;
      back[0] = m.GetAxis(0);
      back[1] = m.GetAxis(1);
      back[2] = m.GetAxis(2);
    }
    for (size_t i = first; i < end; ++i) {
      // The limit applies to the full motion, so the animated part is included before measuring.
      const Vector3f v = velocity[i] + animated[i];
      const Vector3f vm = space.convert ? back[0] * v.x + back[1] * v.y + back[2] * v.z : v;
      ParticleRandom random(particles.randomSeed[i] + kLimitFractionSalt);
      const float t = particles.lifetime[i] * 0.01f;
      // Elements in braces are evaluated from left to right, which fixes the draws to x, y, z. As
      // function arguments their order would be open.
      const float limits[3] = {x.Evaluate(t, random.NextFraction()), y.Evaluate(t, random.NextFraction()),
                               z.Evaluate(t, random.NextFraction())};
      float c[3] = {vm.x, vm.y, vm.z};
      for (int axis = 0; axis < 3; ++axis) {
        // Limit works on magnitudes, so the sign is set aside here and put back after.
        const float sign = c[axis] < 0.0f ? -1.0f : 1.0f;  // a zero component counts as positive
        c[axis] = sign * Limit(std::fabs(c[axis]), limits[axis], d);
      }
      // Only velocity is changed, so the animated part is taken out again: with velocity 8,
      // animated 4, a limit of 6 and d = 1, velocity becomes 2 and the sum is 6.
      velocity[i] = space.Apply(Vector3f(c[0], c[1], c[2])) - animated[i];
    }
    return;
  }
  const bool constant = magnitude.minMaxState == kMinMaxCurveScalar;
  for (size_t i = first; i < end; ++i) {
    const float limit = constant ? magnitude.scalar
                                 : StepValue(magnitude, particles.lifetime[i] * 0.01f,
                                             ParticleSaltedFraction(particles.randomSeed[i], kLimitFractionSalt));
    const Vector3f v = velocity[i] + animated[i];
    const float s = Magnitude(v);
    // With almost no motion there is no direction to keep. The zero vector makes velocity cancel
    // the animated part, so the sum is exactly at rest.
    const Vector3f u = s > 1e-5f ? v / s : Vector3f(0, 0, 0);
    velocity[i] = u * Limit(s, limit, d) - animated[i];
  }
}

void InheritVelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                   ParticleArrays& particles, size_t first, size_t end) const {
  // Particles simulated in local space already follow the emitter, so adding its velocity would
  // count the motion twice.
  if (settings.moveWithTransform || first >= end) return;
  // Mode 1 follows the emitter's velocity of this step; any other mode uses the velocity stored
  // with the particle.
  const bool current = m_Mode == 1;
  const bool constantCurve = m_Curve.minMaxState == kMinMaxCurveScalar || m_Curve.minMaxState == kMinMaxCurveRandomBetweenScalars;
  if (!current && constantCurve) return;  // applied once at emission
  // Without the stored per-particle array there is nothing to scale, and indexing it below would
  // be invalid.
  if (!current && !particles.UsesEmitterVelocity()) return;
  Vector3f* animated = particles.animatedVelocity.data();
  for (size_t i = first; i < end; ++i) {
    const float f = StepValue(m_Curve, particles.lifetime[i] * 0.01f,
                              ParticleSaltedFraction(particles.randomSeed[i], particle_salts::kInheritVelocity));
    animated[i] = animated[i] + (current ? state.emitterVelocity : particles.emitterVelocity[i]) * f;
  }
}

namespace {

constexpr uint32_t kRotationFractionSalt = 0x6AED452Eu;
constexpr uint32_t kRotationBySpeedFractionSalt = 0xDEC4AEA1u;

float TurningSign(uint32_t seed, float randomizeRotationDirection) {
  return randomizeRotationDirection < ParticleSaltedFraction(seed, particle_salts::kRotationSign) ? 1.0f : -1.0f;
}

// The driven axes' curves in the order X, Y, Z, and the speed arrays they add to.
template <class Time>
void AddSpin(ParticleArrays& particles, size_t first, size_t end, const MinMaxCurve& x, const MinMaxCurve& y,
             const MinMaxCurve& curve, bool separateAxes, uint32_t salt, float randomizeRotationDirection, Time time) {
  // The speed arrays exist only when rotational speed is in use, so this test comes before they
  // are touched.
  if (!particles.UsesRotationalSpeed() || first >= end) return;
  const bool three = particles.Uses3DRotation();
  // Without separate axes the single curve drives X and Y as well as Z.
  const MinMaxCurve* curves[3] = {separateAxes ? &x : &curve, separateAxes ? &y : &curve, &curve};
  // A null entry marks an axis that is not simulated; the loops below skip it.
  float* speeds[3] = {three ? particles.rotationalSpeedX.data() : nullptr, three ? particles.rotationalSpeedY.data() : nullptr,
                      particles.rotationalSpeedZ.data()};
  // The curve fraction only where a driven axis blends two values.
  bool blends = false;
  for (int axis = 0; axis < 3; ++axis) {
    const MinMaxCurve& c = *curves[axis];
    // Must mirror the cases in which StepValue reads r. If a blending case were left out here, r
    // would stay 0 and each particle would get the lower end.
    if (speeds[axis] != nullptr && (c.usePolynomials ? RandomBetween(c) : c.minMaxState == kMinMaxCurveRandomBetweenCurves))
      blends = true;
  }
  // The common case of one axis with a plain polynomial gets a loop without per-axis tests or a
  // random pick.
  if (!three && !blends && curve.usePolynomials && curve.minMaxState != kMinMaxCurveScalar) {
    const TwoSegmentPolynomial& p = curve.polynomials[0];
    float* z = particles.rotationalSpeedZ.data();
    for (size_t i = first; i < end; ++i)
      z[i] += TurningSign(particles.randomSeed[i], randomizeRotationDirection) * p.Evaluate(time(i));
    return;
  }
  for (size_t i = first; i < end; ++i) {
    const float sign = TurningSign(particles.randomSeed[i], randomizeRotationDirection);
    const float t = time(i);
    // One fraction serves all three axes, unlike the velocity curves, which draw one per axis.
    const float r = blends ? ParticleSaltedFraction(particles.randomSeed[i], salt) : 0.0f;
    for (int axis = 0; axis < 3; ++axis)
      if (speeds[axis] != nullptr) speeds[axis][i] += sign * StepValue(*curves[axis], t, r);
  }
}

}  // namespace

void RotationModule::Update(ParticleArrays& particles, size_t first, size_t end, float randomizeRotationDirection) const {
  // The curve is read at the particle's normalised age; speed plays no part here.
  AddSpin(particles, first, end, x, y, curve, separateAxes, kRotationFractionSalt, randomizeRotationDirection,
          [&](size_t i) { return particles.lifetime[i] * 0.01f; });
}

void RotationBySpeedModule::Update(ParticleArrays& particles, size_t first, size_t end,
                                   float randomizeRotationDirection) const {
  const std::pair<float, float> map = RangeToScaleOffset(range.x, range.y);
  // Adds spin like the module above but reads the curves at a time taken from speed. Its separate
  // salt keeps the two picks of a particle apart.
  AddSpin(particles, first, end, x, y, curve, separateAxes, kRotationBySpeedFractionSalt, randomizeRotationDirection,
          [&](size_t i) {
            const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
            // Speeds outside the range hold the value at the curve's nearest end.
            return std::clamp(speed * map.first + map.second, 0.0f, 1.0f);
          });
}

// Adds the angle turned since birth to the stored angles, which must therefore still be the start
// angles. It takes the sign and curve salts of the stepped form, so both turn a particle the same
// way.
void RotationModule::UpdateClosedForm(ParticleArrays& particles, float randomizeRotationDirection) const {
  const MinMaxCurve* curves[3] = {&x, &y, &curve};
  float* angles[3] = {nullptr, nullptr, particles.rotationZ.data()};
  if (separateAxes && particles.Uses3DRotation()) {
    angles[0] = particles.rotationX.data();
    angles[1] = particles.rotationY.data();
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (angles[axis] == nullptr) continue;
    const MinMaxCurve& c = *curves[axis];
    TwoSegmentPolynomial two[2];
    MultiSegmentPolynomial multi[2];
    // Chosen per axis here, so one axis may use its two-segment polynomials while another is
    // rebuilt from its keyframes.
    if (c.usePolynomials) {
      for (int k = 0; k < 2; ++k) {
        two[k] = c.polynomials[k];
        two[k].Integrate();
      }
    } else {
      c.BuildMultiSegmentPair(multi);
      for (MultiSegmentPolynomial& p : multi) p.Integrate();
    }
    const size_t count = particles.Count();
    for (size_t i = 0; i < count; ++i) {
      const float t = particles.lifetime[i] * 0.01f;
      const float r = ParticleSaltedFraction(particles.randomSeed[i], kRotationFractionSalt);
      const float i0 = c.usePolynomials ? two[0].EvaluateIntegrated(t) : multi[0].EvaluateIntegrated(t);
      const float i1 = c.usePolynomials ? two[1].EvaluateIntegrated(t) : multi[1].EvaluateIntegrated(t);
      // Dividing by the reciprocal multiplies by the lifetime: a constant speed of 2 at t = 0.5
      // integrates to 1, and a lifetime of 5 gives an angle of 5.
      angles[axis][i] += TurningSign(particles.randomSeed[i], randomizeRotationDirection) * ((1.0f - r) * i1 + r * i0) /
                         particles.invStartLifetime[i];
    }
  }
}
