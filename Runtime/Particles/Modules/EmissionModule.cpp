/*
 * Turns elapsed time or distance travelled into a whole number of particles to emit, and clamps
 * the settings of several particle modules. The fraction left over is carried between steps in the
 * caller's emission state, with bursts added on top. Where a clamp changes a curve's scalar, the
 * curve is refreshed afterwards, so a new clamp needs the same.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystem.h"

EmissionModule::EmissionModule() : ParticleSystemModule(true) { rate.Refresh(); }

void EmissionModule::CheckConsistency() {
  rate.scalar = std::max(rate.scalar, 0.0f);
  rate.Refresh();
  for (int i = 0; i < BurstCount(); ++i) {
    times[i] = std::max(times[i], 0.0f);
    maxCounts[i] = std::max(counts[i], maxCounts[i]);
  }
}

void EmissionModule::ResetSeed(const ParticleMainSettings& settings) { random.SetSeed(ParticleSeedFor(settings.randomSeed)); }

// Returns the rate's particles plus the bursts, with the rate's share alone in timeCount. One
// random fraction serves all rate evaluations of the step.
int32_t EmissionModule::EmissionCount(ParticleEmissionState& emission, int32_t& timeCount, ParticleRandom& generator,
                                      const Vector3f& emitterVelocity, float t0, float t1, float dt,
                                      float duration) const {
  const float r = generator.NextFraction();
  float x;
  float a = 0.0f, b = 0.0f;
  if (m_Type != 0) {
    x = std::max(rate.Evaluate(t1 / duration, r), 0.0f) * dt * Magnitude(emitterVelocity);
  } else {
    a = std::max(t0, 0.0f);
    b = std::max(t1, 0.0f);
    float end;
    // The system looped during the step, so two spans are added. With duration 5, t0 4.8, t1 0.1
    // and rate 10, that is 1 + 2 = 3 particles.
    if (b < a) {
      x = b * std::max(rate.Evaluate(b / duration, r), 0.0f);
      end = duration;
    } else {
      x = 0.0f;
      end = b;
    }
    x += (end - a) * std::max(rate.Evaluate(end / duration, r), 0.0f);
  }
  emission.spacing = x >= 1e-4f ? 1.0f / x : 1.0f;
  // Steps worth 0.4 each add up to 0.4, 0.8, then 1.2, which emits one and keeps 0.2.
  const float total = x + emission.accumulator;
  const int32_t n = static_cast<int32_t>(total);
  emission.accumulator = total - static_cast<float>(n);
  timeCount = n;
  int32_t bursts = 0;
  if (m_Type == 0) {
    auto addBursts = [&](float from, float to) {
      for (int i = 0; i < BurstCount(); ++i) {
        // The range is half open, so a burst on the border of two steps fires only in the later
        // one.
        if (!(from <= times[i] && times[i] < to)) continue;
        const int32_t lo = counts[i];
        const int32_t hi = maxCounts[i];
        if (lo == hi) {
          bursts += lo;
        } else {
          // Drawn only when the counts differ, which also avoids a modulo by zero. The upper count
          // is excluded: 10 and 20 give 10 to 19.
          const uint32_t k = generator.Next();
          if (lo < hi)
            bursts += lo + static_cast<int32_t>(k % static_cast<uint32_t>(hi - lo));
          else
            bursts += lo - static_cast<int32_t>(k % static_cast<uint32_t>(lo - hi));
        }
      }
    };
    if (b < a) {
      addBursts(0.0f, b);
      // The small extra lets a burst set exactly at the duration fire before the loop restarts.
      b = duration + 1e-4f;
    }
    addBursts(a, b);
  }
  return n + bursts;
}

void UVModule::CheckConsistency() {
  animationType = std::clamp(animationType, 0, 1);
  tilesX = std::max(tilesX, 1);
  tilesY = std::max(tilesY, 1);
  const float whole = std::trunc(cycles);
  // Whole cycles, at least one: 2.7 becomes 2, and 0.5 becomes 1.
  cycles = whole < 2.0f ? 1.0f : whole;
  rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
  frameOverTime.scalar = std::clamp(frameOverTime.scalar, 0.0f, 1.0f);
  frameOverTime.Refresh();
}

void ClampVelocityModule::CheckConsistency() {
  dampen = std::clamp(dampen, 0.0f, 1.0f);
  for (MinMaxCurve* curve : {&x, &y, &z, &magnitude}) {
    curve->scalar = curve->scalar > 0.0f ? curve->scalar : 0.0f;  // NaN too
    curve->Refresh();
  }
}

void SizeBySpeedModule::CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
void RotationBySpeedModule::CheckConsistency() { range.y = std::max(range.y, range.x + 0.001f); }
void ColorBySpeedModule::CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }

CollisionModule::CollisionModule() : ParticleSystemModule(false) {
  m_Dampen.scalar = 0.0f;
  m_EnergyLossOnCollision.scalar = 0.0f;
  m_Dampen.Refresh();
  m_Bounce.Refresh();
  m_EnergyLossOnCollision.Refresh();
}

void CollisionModule::CheckConsistency() {
  m_Dampen.scalar = std::clamp(m_Dampen.scalar, 0.0f, 1.0f);
  m_Bounce.scalar = std::clamp(m_Bounce.scalar, 0.0f, 2.0f);
  m_EnergyLossOnCollision.scalar = std::clamp(m_EnergyLossOnCollision.scalar, 0.0f, 1.0f);
  m_Dampen.Refresh();
  m_Bounce.Refresh();
  m_EnergyLossOnCollision.Refresh();
  // Written as a negated test so that NaN also becomes 0.01.
  if (!(radiusScale >= 0.01f)) radiusScale = 0.01f;
}

void CollisionModule::ResetSeed(const ParticleMainSettings& settings) { random.SetSeed(ParticleSeedFor(settings.randomSeed)); }
