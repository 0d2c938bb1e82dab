// The modules that act only on what a particle looks like when drawn: colour and size over age and over
// speed, and the texture-sheet frame. They run in the geometry job on the job's own copies of the colours
// and sizes; the stored particle never changes. Each particle's random values come from its own seed, so
// a particle keeps its pick for its whole life.
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"

namespace {

// Every module mixes its own salt into the particle's seed, so a particle's colour pick does not
// decide its size, frame or row pick. Changing a salt reshuffles the looks of existing effects.
constexpr uint32_t kColorSalt = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedSalt = 0x40EB95E4u;
constexpr uint32_t kSizeSalt = 0x8D2C8431u;
constexpr uint32_t kSizeBySpeedSalt = 0xF3857F6Fu;
constexpr uint32_t kFrameSalt = 326370691u;
constexpr uint32_t kRowSalt = static_cast<uint32_t>(-1353703356);

// Takes bits 15 to 22 of the salted word, a blend weight from 0 to 255.
uint32_t RandomByte(uint32_t seed, uint32_t salt) { return (ParticleSaltedWord(seed, salt) >> 15) & 0xFFu; }

// The gradient's colour at t from its table: one search over the merged keys, integer interpolation.
uint32_t EvaluateTable(const OptimizedGradient& table, float t) {
  // Key times are whole numbers from 0 to 65535, so t is brought to that scale with rounding: 0.5
  // becomes 32768.
  int32_t h;
  // The self-comparison catches NaN, whose conversion to an integer would be undefined.
  if (t < 0.0f || !(t == t))
    h = 0;
  else if (t > 1.0f)
    h = 65535;
  else
    h = static_cast<int32_t>(t * 65535.0f + 0.5f);
  // With fewer than two keys there is no segment to interpolate. White is returned, which Tint
  // leaves without effect.
  if (table.count < 2) return 0xFFFFFFFFu;
  // Times outside the keys hold the nearest end colour. The clamp also keeps h - times[i] from
  // going negative before it is cast to unsigned below.
  h = std::clamp(h, table.times[0], table.times[table.count - 1]);
  // Stopping at count - 2 keeps key i + 1 inside the table. A time equal to a key stays in the
  // segment that ends there.
  int i = 0;
  while (i < table.count - 2 && table.times[i + 1] < h) ++i;
  // The table keeps the reciprocal of segment i's span with the segment's end key.
  const uint32_t f = static_cast<uint32_t>((static_cast<uint64_t>(table.steps[i + 1]) *
                                            static_cast<uint64_t>(h - table.times[i])) >> 16);
  // The cap keeps a reciprocal that was rounded up from pushing the weight past the end key.
  return LerpPackedColors(table.colors[i], table.colors[i + 1], std::min<uint32_t>(f, 256));
}

// Multiplies channel by channel, with red in the tint's lowest byte. Adding 1 makes 255 the
// identity without a division: 200 * 256 >> 8 is 200, while a tint of 127 gives 100 and a tint of
// 0 gives 0.
inline ColorRGBA32 Tint(ColorRGBA32 c, uint32_t g) {
  auto channel = [](uint8_t value, uint32_t tint) {
    return static_cast<uint8_t>((static_cast<uint32_t>(value) * ((tint & 0xFFu) + 1)) >> 8);
  };
  return ColorRGBA32(channel(c.r, g), channel(c.g, g >> 8), channel(c.b, g >> 16), channel(c.a, g >> 24));
}

// Shared by both colour modules, which differ only in salt and in timeOf, the function that turns
// a particle index into a gradient time. Works on [first, end).
template <class TimeOf>
void TintColors(const MinMaxGradient& gradient, const ParticleArrays& particles, ColorRGBA32* colors, size_t first,
                size_t end, uint32_t salt, TimeOf timeOf) {
  if (gradient.minMaxState == kMinMaxGradientColor) {
    // One tint for all: nothing to evaluate per particle.
    const uint32_t g = gradient.maxColor.GetPacked();
    for (size_t i = first; i < end; ++i) colors[i] = Tint(colors[i], g);
    return;
  }
  // Tables on the stack: the module keeps no derived state between calls.
  OptimizedGradient maxTable, minTable;
  BuildOptimizedGradient(gradient.maxGradient, maxTable);
  // minTable is left unbuilt in the other modes, so only the case for two random gradients may
  // read it.
  if (gradient.minMaxState == kMinMaxGradientRandomBetweenGradients) BuildOptimizedGradient(gradient.minGradient, minTable);
  const uint32_t minColor = gradient.minColor.GetPacked(), maxColor = gradient.maxColor.GetPacked();
  for (size_t i = first; i < end; ++i) {
    const float t = timeOf(i);
    uint32_t g;
    switch (gradient.minMaxState) {
      case kMinMaxGradientRandomBetweenGradients:
        // Both gradients are read at the same time and mixed by the particle's fixed weight, so a
        // particle follows one steady path between them.
        g = LerpPackedColors(EvaluateTable(minTable, t), EvaluateTable(maxTable, t),
                             RandomByte(particles.randomSeed[i], salt));
        break;
      case kMinMaxGradientGradient:
        g = EvaluateTable(maxTable, t);
        break;
      case kMinMaxGradientColor:
        g = maxColor;
        break;
      case kMinMaxGradientRandomBetweenColors:
        g = LerpPackedColors(minColor, maxColor, RandomByte(particles.randomSeed[i], salt));
        break;
      default:
        g = LerpPackedColors(EvaluateGradientPacked(gradient.minGradient, t), EvaluateGradientPacked(gradient.maxGradient, t),
                             RandomByte(particles.randomSeed[i], salt));
        break;
    }
    colors[i] = Tint(colors[i], g);
  }
}

template <class TimeOf>
void ScaleSizes(const MinMaxCurve& curve, const ParticleArrays& particles, float* sizes, size_t first, size_t end,
                uint32_t salt, TimeOf timeOf) {
  // Negative factors become 0, so a size never flips sign through the curve.
  auto apply = [&](size_t i, float factor) { sizes[i] *= factor > 0.0f ? factor : 0.0f; };  // NaN gives 0 too
  const bool random = curve.minMaxState == kMinMaxCurveRandomBetweenCurves ||
                      curve.minMaxState == kMinMaxCurveRandomBetweenScalars;
  if (curve.minMaxState == kMinMaxCurveScalar) {
    for (size_t i = first; i < end; ++i) apply(i, curve.scalar);
  } else if (!curve.usePolynomials) {
    for (size_t i = first; i < end; ++i) {
      const float t = timeOf(i);
      float factor = curve.maxCurve.EvaluateWithoutCache(t) * curve.scalar;
      if (curve.minMaxState == kMinMaxCurveRandomBetweenCurves) {
        const float r = ParticleSaltedFraction(particles.randomSeed[i], salt);
        // The pick weights the upper curve: with r = 0.25, an upper value of 2 and a lower one of
        // 1 the factor is 1.25. The scalar multiplies both ends.
        factor = r * factor + (1.0f - r) * curve.minCurve.EvaluateWithoutCache(t) * curve.scalar;
      }
      apply(i, factor);
    }
  } else if (random) {
    for (size_t i = first; i < end; ++i) {
      const float t = timeOf(i);
      const float r = ParticleSaltedFraction(particles.randomSeed[i], salt);
      // Polynomial 0 is weighted by r and 1 by the rest, the same order as maxCurve and minCurve
      // above. Unlike the keyframe path, curve.scalar is not applied here.
      apply(i, (1.0f - r) * curve.polynomials[1].Evaluate(t) + r * curve.polynomials[0].Evaluate(t));
    }
  } else {
    for (size_t i = first; i < end; ++i) apply(i, curve.polynomials[0].Evaluate(timeOf(i)));
  }
}

// The speed within range as a time in [0, 1].
struct SpeedTime {
  // Held by reference, so the functor must not outlive the arrays it reads.
  const ParticleArrays& particles;
  float scale, offset;
  SpeedTime(const ParticleArrays& p, const Vector2f& range) : particles(p) {
    // Worked out once for all particles. For a range of 2 to 6, scale 0.25 and offset -0.5 take a
    // speed of 3 to 0.25.
    const std::pair<float, float> so = RangeToScaleOffset(range.x, range.y);
    scale = so.first;
    offset = so.second;
  }
  float operator()(size_t i) const {
    // The animated part counts too, so the result depends on the velocity modules having filled it
    // beforehand.
    const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
    return std::clamp(speed * scale + offset, 0.0f, 1.0f);
  }
};

}  // namespace

void ColorModule::Update(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const {
  // lifetime holds the age as a percentage, so 25 becomes a gradient time of 0.25.
  TintColors(gradient, particles, colors, first, end, kColorSalt,
             [&](size_t i) { return particles.lifetime[i] * 0.01f; });
}

void ColorBySpeedModule::Update(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const {
  TintColors(gradient, particles, colors, first, end, kColorBySpeedSalt, SpeedTime(particles, range));
}

void SizeModule::Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const {
  ScaleSizes(curve, particles, sizes, first, end, kSizeSalt, [&](size_t i) { return particles.lifetime[i] * 0.01f; });
}

void SizeBySpeedModule::Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const {
  ScaleSizes(curve, particles, sizes, first, end, kSizeBySpeedSalt, SpeedTime(particles, range));
}

void UVModule::UpdateFrames(const ParticleArrays& particles, float* frames, size_t first, size_t end) const {
  // The product cancels to 1 / tilesY, the share of the sheet one row covers: 0.25 for four rows.
  // Both tile counts must be non-zero.
  const float rowHeight = static_cast<float>(tilesX) / static_cast<float>(tilesX * tilesY);
  // Start of the chosen row as a fraction of the sheet: row 2 of 4 gives 0.25 * floor(4 * 0.5) =
  // 0.5.
  const float fixedRow = rowHeight * std::floor(static_cast<float>(tilesY) * (rowHeight * static_cast<float>(rowIndex)));
  for (size_t i = first; i < end; ++i) {
    const uint32_t seed = particles.randomSeed[i];
    const float f = frameOverTime.Evaluate(particles.lifetime[i] * 0.01f, ParticleSaltedFraction(seed, kFrameSalt));
    const float turns = cycles * f;
    // Keeps only the part within the current cycle: 3 cycles at f = 0.5 make 1.5 turns, so u is
    // 0.5. Taking the floor keeps u from going negative.
    const float u = turns - std::floor(turns);
    // Any type but 1 runs through the whole sheet; type 1 stays inside a single row.
    if (animationType != 1) {
      frames[i] = u;
      continue;
    }
    const float start =
        randomRow ? rowHeight * std::floor(static_cast<float>(tilesY) * ParticleSaltedFraction(seed, kRowSalt)) : fixedRow;
    // Moves from the row's start to its end: start 0.5, height 0.25 and u = 0.5 give 0.625.
    frames[i] = (1.0f - u) * start + u * (start + rowHeight);
  }
}
