#pragma once
// The one generator behind every random value of the particle module: xorshift128 on four words. A
// particle's own values are never stored: each is the first output of a generator seeded with the
// particle's seed plus a constant of its purpose, so the particle draws the same value in every step.
#include <cstdint>

struct ParticleRandom {
  uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;

  ParticleRandom() = default;
  explicit ParticleRandom(uint32_t seed) { SetSeed(seed); }

  void SetSeed(uint32_t seed) {
    x = seed;
    y = x * 1812433253u + 1u;
    z = y * 1812433253u + 1u;
    w = z * 1812433253u + 1u;
  }
  uint32_t Next() {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
  }
  float NextFraction() { return Fraction(Next()); }

  // A value in [0, 1]: both ends occur.
  static float Fraction(uint32_t word) { return static_cast<float>(word & 0x7FFFFFu) * 1.1920930e-7f; }
};

// The first fraction of a generator seeded with seed + salt (modulo 2^32).
inline float ParticleSaltedFraction(uint32_t seed, uint32_t salt) {
  ParticleRandom random(seed + salt);
  return random.NextFraction();
}
inline uint32_t ParticleSaltedWord(uint32_t seed, uint32_t salt) {
  ParticleRandom random(seed + salt);
  return random.Next();
}

// The salts of the per-particle values that this module draws.
namespace particle_salts {
constexpr uint32_t kStartSpeed = static_cast<uint32_t>(-1767223837);
constexpr uint32_t kInheritVelocity = 3401255u;
constexpr uint32_t kRotationSign = static_cast<uint32_t>(-13913692);
}  // namespace particle_salts

// The process-wide seed counter shared by the modules that seed from "randomSeed" 0 (initial, shape,
// emission, collision): each request returns the next value (1, 2, 3, ...). Main thread only.
uint32_t NextParticleSeed();
// The seed of a module's generator: randomSeed, or the next counter value when that is 0.
inline uint32_t ParticleSeedFor(uint32_t randomSeed) { return randomSeed != 0 ? randomSeed : NextParticleSeed(); }
