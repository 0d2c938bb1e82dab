/*
 * Gives new particles their starting state and opens a simulation step by adding gravity and
 * clearing the per-step velocities. Particles are born in two ways: Start fills slots already
 * present in the arrays, while StartBatch appends them one by one, already aged, and leaves out
 * those that would be dead. Both take their values from the module's random stream in the same
 * order, so adding, removing or moving a draw changes what a given seed produces.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace {

uint32_t gSeedCounter = 0;
// Set by the first update that finds no physics module; updates run on several job threads at once.
std::atomic<bool> gWarnedAboutGravity{false};

// Stepped-out draws of one new particle: the colour byte and the size, lifetime and rotation fractions.
struct StartDraws {
  uint32_t colorByte;
  float size;
  float life;
  float rotation;
};

// Makes four draws in a fixed order. Keeping them in separate statements matters, since the order
// of evaluation inside one call's arguments is not fixed in C++.
StartDraws DrawStartValues(ParticleRandom& random) {
  StartDraws draws;
  draws.colorByte = (random.Next() >> 15) & 0xFFu;
  draws.size = ParticleRandom::Fraction(random.Next());
  draws.life = ParticleRandom::Fraction(random.Next());
  draws.rotation = ParticleRandom::Fraction(random.Next());
  return draws;
}

// Returns the unit direction, or zero when the vector is too short to divide by its length.
Vector3f DirectionOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

}  // namespace

// Counts up before returning, so the first seed handed out is 1.
uint32_t NextParticleSeed() { return ++gSeedCounter; }

InitialModule::InitialModule() : ParticleSystemModule(true) {
  startLifetime.Refresh();
  startSpeed.Refresh();
  startSize.Refresh();
  startRotationX.Refresh();
  startRotationY.Refresh();
  startRotation.Refresh();
}

void InitialModule::CheckConsistency() {
  // The floor keeps the constant lifetime well above zero, as its reciprocal is stored per
  // particle.
  startLifetime.scalar = std::clamp(startLifetime.scalar, 0.05f, 100000.0f);
  startLifetime.Refresh();
  // The negated test turns NaN into 0 as well as negative sizes.
  if (!(startSize.scalar > 0.0f)) startSize.scalar = 0.0f;
  startSize.Refresh();
  if (maxNumParticles < 0) maxNumParticles = 0;
  randomizeRotationDirection = std::clamp(randomizeRotationDirection, 0.0f, 1.0f);
}

void InitialModule::ResetSeed(const ParticleMainSettings& settings) { random.SetSeed(ParticleSeedFor(settings.randomSeed)); }

// Gives the scaled gravity in the space the particles are simulated in. A modifier of 0 returns
// early, so systems without gravity never cause the warning below.
Vector3f InitialModule::GetGravity(const ParticleMainSettings& settings, const ParticleSystemRunState& state) const {
  if (gravityModifier == 0.0f) return Vector3f(0.0f, 0.0f, 0.0f);
  Vector3f g(0.0f, -9.81f, 0.0f);
  if (IPhysics* physics = GetIPhysics()) {
    g = physics->GetGravity();
  } else if (!gWarnedAboutGravity.exchange(true, std::memory_order_relaxed)) {
    ORVEX_LOG_WARNING(
        "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value for "
        "gravity. Disable stripping in Player Settings to fix this.");
  }
  g = g * gravityModifier;
  if (settings.moveWithTransform) g = state.worldToLocal.MultiplyVector3(g);
  return g;
}

// Gravity builds up in velocity from step to step, whereas animatedVelocity restarts at zero. The
// rotational speeds are cleared only if the caller asks and the arrays are in use.
void InitialModule::BeginStep(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                              ParticleArrays& particles, size_t first, size_t end, bool clearRotationalSpeed,
                              float dt) const {
  const Vector3f dv = GetGravity(settings, state) * dt;
  // Compares squared lengths, so changes shorter than about 0.0001 are skipped. Normal gravity
  // over 0.02 seconds changes the velocity by 0.196 and passes easily.
  if (SqrMagnitude(dv) > 9.999999e-9f)
    for (size_t i = first; i < end; ++i) particles.velocity[i] = particles.velocity[i] + dv;
  for (size_t i = first; i < end; ++i) particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
  if (particles.UsesRotationalSpeed() && clearRotationalSpeed) {
    for (size_t i = first; i < end; ++i) particles.rotationalSpeedZ[i] = 0.0f;
    if (particles.Uses3DRotation())
      for (size_t i = first; i < end; ++i) particles.rotationalSpeedX[i] = particles.rotationalSpeedY[i] = 0.0f;
  }
}

// Fills the slots from first to the end of the arrays, which the caller must have added already.
// Velocity receives only the emission's direction; startSpeed is not applied here.
void InitialModule::Start(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                          ParticleArrays& particles, const Matrix4x4f& emission, size_t first, float systemTime) {
  // Curves and gradients are evaluated at the system's time as a fraction of its length: 2 seconds
  // into 5 is 0.4.
  const float t = systemTime / settings.lengthInSec;
  const Vector3f origin = emission.GetPosition();
  const Vector3f direction = DirectionOrZero(emission.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
  const size_t end = particles.Count();
  for (size_t i = first; i < end; ++i) {
    const StartDraws draws = DrawStartValues(random);
    const uint32_t color = startColor.Evaluate(t, draws.colorByte);
    float size = startSize.Evaluate(t, draws.size);
    if (!(size > 0.0f)) size = 0.0f;
    const float life = startLifetime.Evaluate(t, draws.life);
    const uint32_t seed = random.Next();
    // The sign comes from the particle's own seed, not from another draw on the stream. A
    // randomizeRotationDirection of 0.25 turns about a quarter of the particles the other way.
    const float sign =
        ParticleSaltedFraction(seed, particle_salts::kRotationSign) > randomizeRotationDirection ? 1.0f : -1.0f;
    particles.position[i] = origin;
    particles.velocity[i] = direction;
    particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    // Lifetime counts up as a percentage of the particle's life, so a newborn starts at 0 and
    // expires past 100.
    particles.lifetime[i] = 0.0f;
    // A life of 4 seconds gives 0.25. Very short or zero lives get a fixed large value in place of
    // a division by zero.
    particles.invStartLifetime[i] = life > 1e-5f ? 1.0f / life : 100000.0f;
    particles.size[i] = size;
    particles.randomSeed[i] = seed;
    // All axes share one random fraction and one sign, so a particle's angles vary together.
    particles.rotationZ[i] = sign * startRotation.Evaluate(t, draws.rotation);
    if (particles.Uses3DRotation()) {
      particles.rotationX[i] = rotation3D ? sign * startRotationX.Evaluate(t, draws.rotation) : 0.0f;
      particles.rotationY[i] = rotation3D ? sign * startRotationY.Evaluate(t, draws.rotation) : 0.0f;
    }
    if (particles.UsesRotationalSpeed()) {
      particles.rotationalSpeedZ[i] = 0.0f;
      if (particles.Uses3DRotation()) particles.rotationalSpeedX[i] = particles.rotationalSpeedY[i] = 0.0f;
    }
    if (particles.UsesEmitterVelocity()) particles.emitterVelocity[i] = state.emitterVelocity;
    particles.color[i] = ColorRGBA32::FromPacked(color);
    if (particles.UsesAxisOfRotation()) particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int k = 0; k < particles.SubEmitterBirthCount(); ++k) particles.emitAccumulator[k][i] = 0.0f;
  }
}

// Appends the particles of one emission batch, working out how old each already is. One entry goes
// into ages for each particle added, in the same order, so skipped particles must not push one.
void InitialModule::StartBatch(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                               ParticleArrays& particles, const ParticleEmissionBatch& batch, dynamic_array<float>& ages) {
  const float t = batch.time / settings.lengthInSec;
  Matrix4x4f matrix;
  // Locally simulated particles start at the origin of their own space; the others are placed by
  // the system's world matrix.
  if (settings.moveWithTransform)
    matrix.SetIdentity();
  else
    matrix = state.localToWorld;
  const size_t wanted = particles.Count() + static_cast<size_t>(batch.count);
  // Reserves for the whole batch up front, rounded up to a multiple of 64 (100 becomes 128), since
  // the loop below grows the arrays by one each time.
  particles.Reserve((wanted + 63) / 64 * 64);
  const Vector3f origin = matrix.GetPosition();
  const Vector3f direction = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
  for (int32_t j = 0; j < batch.count; ++j) {
    const StartDraws draws = DrawStartValues(random);
    const uint32_t color = startColor.Evaluate(t, draws.colorByte);
    float size = startSize.Evaluate(t, draws.size);
    if (!(size > 0.0f)) size = 0.0f;
    const float life = std::max(startLifetime.Evaluate(t, draws.life), 0.0f);
    // Particles from the rate are spread over the step; those after timeCount, the bursts, share
    // one moment. With accumulator 0.2 and spacingStep 0.1, particle 3 is 0.32 older than the
    // batch's age.
    const float e = j < batch.timeCount ? (batch.accumulator + static_cast<float>(j)) * batch.spacingStep : 0.0f;
    const float remaining = life - batch.age - e;
    // A particle that would already have died is not added, and its seed is not drawn. This also
    // shields the divisions by life below when life is 0.
    if (remaining <= 0.0f) continue;
    const size_t i = particles.Count();
    particles.Resize(i + 1);
    ages.push_back(batch.age + e);
    const uint32_t seed = random.Next();
    const float sign =
        ParticleSaltedFraction(seed, particle_salts::kRotationSign) > randomizeRotationDirection ? 1.0f : -1.0f;
    particles.position[i] = origin;
    particles.velocity[i] = direction;
    particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    // With a life of 4 seconds and 3 remaining, the particle starts at 25 percent.
    particles.lifetime[i] = (1.0f - remaining / life) * 100.0f;
    particles.invStartLifetime[i] = 1.0f / life;
    particles.size[i] = size;
    particles.randomSeed[i] = seed;
    particles.rotationZ[i] = sign * startRotation.Evaluate(t, draws.rotation);
    if (particles.Uses3DRotation()) {
      particles.rotationX[i] = sign * startRotationX.Evaluate(t, draws.rotation);
      particles.rotationY[i] = sign * startRotationY.Evaluate(t, draws.rotation);
    }
    if (particles.UsesRotationalSpeed()) {
      particles.rotationalSpeedZ[i] = 0.0f;
      if (particles.Uses3DRotation()) particles.rotationalSpeedX[i] = particles.rotationalSpeedY[i] = 0.0f;
    }
    if (particles.UsesEmitterVelocity()) particles.emitterVelocity[i] = state.emitterVelocity;
    particles.color[i] = ColorRGBA32::FromPacked(color);
    if (particles.UsesAxisOfRotation()) particles.axisOfRotation[i] = Vector3f(0.0f, 0.0f, 1.0f);
    // Each birth sub-emitter keeps its own leftover per particle, and a slot may hold old data, so
    // all start at zero.
    for (int k = 0; k < particles.SubEmitterBirthCount(); ++k) particles.emitAccumulator[k][i] = 0.0f;
  }
}
