// The velocity-over-lifetime module: an extra velocity per axis over the particle's normalised age, added
// to animatedVelocity each step (never accumulated into velocity), its closed form and its bounds; the
// limit-velocity and inherit-velocity modules; and the space rule the velocity, limit and force modules share.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"

ParticleModuleSpace::ParticleModuleSpace(bool inWorldSpace, const ParticleMainSettings& settings,
                                         const ParticleSystemRunState& state) {
  const bool simulatesInWorld = !settings.moveWithTransform;
  if (inWorldSpace == simulatesInWorld) return;
  convert = true;
  const Matrix4x4f& m = simulatesInWorld ? state.localToWorld : state.worldToLocal;
  c0 = m.GetAxis(0);
  c1 = m.GetAxis(1);
  c2 = m.GetAxis(2);
}

namespace {

struct AxisFractions {
  float x, y, z;
};

AxisFractions FractionsOf(uint32_t seed) {
  ParticleRandom random(seed + kParticleAxisFractionSalt);
  AxisFractions f;
  f.x = random.NextFraction();
  f.y = random.NextFraction();
  f.z = random.NextFraction();
  return f;
}

bool RandomBetween(const MinMaxCurve& c) {
  return c.minMaxState == kMinMaxCurveRandomBetweenCurves || c.minMaxState == kMinMaxCurveRandomBetweenScalars;
}

// The keyframe path: maxCurve × scalar, blended with minCurve only between two curves.
float KeyframeValue(const MinMaxCurve& c, float t, float r) {
  const float high = c.maxCurve.EvaluateWithoutCache(t) * c.scalar;
  if (c.minMaxState != kMinMaxCurveRandomBetweenCurves) return high;
  return r * high + (1.0f - r) * c.minCurve.EvaluateWithoutCache(t) * c.scalar;
}

}  // namespace

void VelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                            ParticleArrays& particles, size_t first, size_t end) const {
  if (first >= end) return;
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  Vector3f* animated = particles.animatedVelocity.data();
  const MinMaxCurve* curves[3] = {&x, &y, &z};
  if (x.minMaxState == kMinMaxCurveScalar && y.minMaxState == kMinMaxCurveScalar && z.minMaxState == kMinMaxCurveScalar) {
    const Vector3f v = space.Apply(Vector3f(x.scalar, y.scalar, z.scalar));
    for (size_t i = first; i < end; ++i) animated[i] = animated[i] + v;
    return;
  }
  const bool polynomials = x.usePolynomials && y.usePolynomials && z.usePolynomials;
  const bool randomPair = polynomials && RandomBetween(x) && RandomBetween(y) && RandomBetween(z);
  for (size_t i = first; i < end; ++i) {
    const float t = particles.lifetime[i] * 0.01f;
    const AxisFractions f = FractionsOf(particles.randomSeed[i]);
    const float r[3] = {f.x, f.y, f.z};
    float value[3];
    for (int axis = 0; axis < 3; ++axis) {
      const MinMaxCurve& c = *curves[axis];
      if (randomPair)
        value[axis] = (1.0f - r[axis]) * c.polynomials[1].Evaluate(t) + r[axis] * c.polynomials[0].Evaluate(t);
      else if (polynomials)
        value[axis] = c.polynomials[0].Evaluate(t);
      else
        value[axis] = KeyframeValue(c, t, r[axis]);
    }
    animated[i] = animated[i] + space.Apply(Vector3f(value[0], value[1], value[2]));
  }
}

void VelocityModule::UpdateClosedForm(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                      ParticleArrays& particles) const {
  const ParticleModuleSpace space(inWorldSpace, settings, state);
  const MinMaxCurve* curves[3] = {&x, &y, &z};
  const bool twoSegments = x.usePolynomials && y.usePolynomials && z.usePolynomials;
  TwoSegmentPolynomial two[3][2];
  MultiSegmentPolynomial multi[3][2];
  for (int axis = 0; axis < 3; ++axis) {
    if (twoSegments) {
      for (int k = 0; k < 2; ++k) {
        two[axis][k] = curves[axis]->polynomials[k];
        two[axis][k].Integrate();
      }
    } else {
      curves[axis]->BuildMultiSegmentPair(multi[axis]);
      for (int k = 0; k < 2; ++k) multi[axis][k].Integrate();
    }
  }
  const size_t count = particles.Count();
  for (size_t i = 0; i < count; ++i) {
    const float t = particles.lifetime[i] * 0.01f;
    const float lifetime = 1.0f / particles.invStartLifetime[i];
    const AxisFractions f = FractionsOf(particles.randomSeed[i]);
    const float r[3] = {f.x, f.y, f.z};
    float displacement[3], velocity[3];
    for (int axis = 0; axis < 3; ++axis) {
      const float i0 = twoSegments ? two[axis][0].EvaluateIntegrated(t) : multi[axis][0].EvaluateIntegrated(t);
      const float i1 = twoSegments ? two[axis][1].EvaluateIntegrated(t) : multi[axis][1].EvaluateIntegrated(t);
      displacement[axis] = lifetime * ((1.0f - r[axis]) * i1 + r[axis] * i0);
      velocity[axis] = curves[axis]->Evaluate(t, r[axis]);
    }
    particles.position[i] = particles.position[i] + space.Apply(Vector3f(displacement[0], displacement[1], displacement[2]));
    particles.animatedVelocity[i] = particles.animatedVelocity[i] + space.Apply(Vector3f(velocity[0], velocity[1], velocity[2]));
  }
}

void VelocityModule::GetClosedFormBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const {
  const std::pair<float, float> rx = x.GetIntegratedRange(), ry = y.GetIntegratedRange(), rz = z.GetIntegratedRange();
  box = MinMaxAABB(Vector3f(rx.first, ry.first, rz.first) * maxLifetime, Vector3f(rx.second, ry.second, rz.second) * maxLifetime);
  if (!inWorldSpace) return;
  Matrix4x4f rotation = worldToLocal;
  rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
  MinMaxAABB turned;
  TransformAABBCorners(box, rotation, turned);
  box = turned;
}

namespace {

constexpr uint32_t kLimitFractionSalt = 0x13371337u;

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
  if (RandomBetween(m)) return (1.0f - r) * m.polynomials[1].Evaluate(t) + r * m.polynomials[0].Evaluate(t);
  return m.polynomials[0].Evaluate(t);
}

}  // namespace

void ClampVelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                 ParticleArrays& particles, size_t first, size_t end, float step) const {
  if (first >= end) return;
  const float d = 1.0f - std::pow(1.0f - dampen, step * 30.0f);
  Vector3f* velocity = particles.velocity.data();
  const Vector3f* animated = particles.animatedVelocity.data();
  if (separateAxis) {
    const ParticleModuleSpace space(inWorldSpace, settings, state);
    // Into the module's axes through the other of the two matrices.
    Vector3f back[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (space.convert) {
      const Matrix4x4f& m = settings.moveWithTransform ? state.localToWorld : state.worldToLocal;
      back[0] = m.GetAxis(0);
      back[1] = m.GetAxis(1);
      back[2] = m.GetAxis(2);
    }
    for (size_t i = first; i < end; ++i) {
      const Vector3f v = velocity[i] + animated[i];
      const Vector3f vm = space.convert ? back[0] * v.x + back[1] * v.y + back[2] * v.z : v;
      ParticleRandom random(particles.randomSeed[i] + kLimitFractionSalt);
      const float t = particles.lifetime[i] * 0.01f;
      const float limits[3] = {x.Evaluate(t, random.NextFraction()), y.Evaluate(t, random.NextFraction()),
                               z.Evaluate(t, random.NextFraction())};
      float c[3] = {vm.x, vm.y, vm.z};
      for (int axis = 0; axis < 3; ++axis) {
        const float sign = c[axis] < 0.0f ? -1.0f : 1.0f;  // a zero component counts as positive
        c[axis] = sign * Limit(std::fabs(c[axis]), limits[axis], d);
      }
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
    const Vector3f u = s > 1e-5f ? v / s : Vector3f(0, 0, 0);
    velocity[i] = u * Limit(s, limit, d) - animated[i];
  }
}

void InheritVelocityModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                   ParticleArrays& particles, size_t first, size_t end) const {
  if (settings.moveWithTransform || first >= end) return;
  const bool current = m_Mode == 1;
  const bool constantCurve = m_Curve.minMaxState == kMinMaxCurveScalar || m_Curve.minMaxState == kMinMaxCurveRandomBetweenScalars;
  if (!current && constantCurve) return;  // applied once at emission
  if (!current && !particles.UsesEmitterVelocity()) return;
  Vector3f* animated = particles.animatedVelocity.data();
  for (size_t i = first; i < end; ++i) {
    const float f = StepValue(m_Curve, particles.lifetime[i] * 0.01f,
                              ParticleSaltedFraction(particles.randomSeed[i], particle_salts::kInheritVelocity));
    animated[i] = animated[i] + (current ? state.emitterVelocity : particles.emitterVelocity[i]) * f;
  }
}
