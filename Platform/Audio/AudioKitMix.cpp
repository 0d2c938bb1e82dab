#include "Platform/Audio/AudioKitMix.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace audiokit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegrees = static_cast<float>(180.0 / kPi);
constexpr float kRadians = static_cast<float>(kPi / 180.0);
// A point's gains are scaled so that the middle of a stereo pair plays at its own level on both sides.
const float kPointScale = std::sqrt(2.0f);
constexpr float kLFE = 1000.0f;  // the angle that marks the low-frequency channel

struct Layout {
  int count;
  float angles[8];
};

// The speakers' directions in degrees, in channel order.
const Layout& LayoutOf(SpeakerLayout layout) {
  static const Layout kMono = {1, {0}};
  static const Layout kStereo = {2, {-90, 90}};
  static const Layout kQuad = {4, {-45, 45, -135, 135}};
  static const Layout kSurround = {5, {-30, 30, 0, -110, 110}};
  static const Layout kFivePointOne = {6, {-30, 30, 0, kLFE, -110, 110}};
  static const Layout kSevenPointOne = {8, {-30, 30, 0, kLFE, -150, 150, -90, 90}};
  static const Layout kRaw = {0, {}};
  switch (layout) {
    case SpeakerLayout::kMono: return kMono;
    case SpeakerLayout::kStereo: return kStereo;
    case SpeakerLayout::kQuad: return kQuad;
    case SpeakerLayout::kSurround: return kSurround;
    case SpeakerLayout::kFivePointOne: return kFivePointOne;
    case SpeakerLayout::kSevenPointOne: return kSevenPointOne;
    case SpeakerLayout::kRaw: break;
  }
  return kRaw;
}

int LFEChannel(const Layout& layout) {
  for (int s = 0; s < layout.count; ++s)
    if (layout.angles[s] == kLFE) return s;
  return -1;
}

// An angle brought into [-180, 180).
float Wrap(float angle) {
  angle = std::fmod(angle + 180.0f, 360.0f);
  if (angle < 0.0f) angle += 360.0f;
  return angle - 180.0f;
}

// Adds weight times the gains of a point at angle onto the output's speakers: the two speakers on
// either side of it share it by the constant-power law (cos and sin of how far along the arc between
// them it lies), one full-scale unit of gain for a point on a speaker. A mono output hears everything.
void AddPoint(float angle, float weight, const Layout& layout, float* gains) {
  if (layout.count == 1) {
    gains[0] += weight;
    return;
  }
  angle = Wrap(angle);
  int best = -1, next = -1;
  // The nearest speaker at or counter-clockwise (to the left) of the angle, and the nearest clockwise.
  float leftGap = 1e9f, rightGap = 1e9f;
  for (int s = 0; s < layout.count; ++s) {
    if (layout.angles[s] == kLFE) continue;
    float left = angle - layout.angles[s];
    if (left < 0.0f) left += 360.0f;
    float right = layout.angles[s] - angle;
    if (right <= 0.0f) right += 360.0f;
    if (left < leftGap) {
      leftGap = left;
      best = s;
    }
    if (right < rightGap) {
      rightGap = right;
      next = s;
    }
  }
  if (best < 0) return;
  if (leftGap == 0.0f || best == next) {
    gains[best] += weight;
    return;
  }
  const float t = leftGap / (leftGap + rightGap) * static_cast<float>(kPi / 2.0);
  gains[best] += weight * std::cos(t);
  gains[next] += weight * std::sin(t);
}

// How far a stereo sound's channels turn away from the source's direction at a spread: a quarter turn
// each at 180 degrees (the sound's own image), and on through the back beyond it, so that at 360 degrees
// the left channel is heard on the right and the right on the left.
float SpreadTurn(float spread) { return spread <= 180.0f ? spread * 0.5f : spread - 90.0f; }

void Normalize3(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 1e-12f)
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// The 2D gains of one input channel: a mono sound panned between the front pair, a stereo sound's
// channels balanced on it; the channels of a wider sound go to their speakers' directions.
void Add2D(const Placement& placement, int channel, int inChannels, const Layout& in, const Layout& out,
           float* gains) {
  if (out.count == 1) {
    gains[0] += inChannels == 1 ? 1.0f : 1.0f / std::sqrt(static_cast<float>(inChannels));
    return;
  }
  const float theta = (placement.pan + 1.0f) * static_cast<float>(kPi / 4.0);
  if (inChannels == 1) {
    gains[0] += kPointScale * std::cos(theta);
    gains[1] += kPointScale * std::sin(theta);
    return;
  }
  if (inChannels == 2) {
    const float left = kPointScale * std::cos(theta), right = kPointScale * std::sin(theta);
    gains[channel] += channel == 0 ? (left < 1.0f ? left : 1.0f) : (right < 1.0f ? right : 1.0f);
    return;
  }
  if (in.angles[channel] == kLFE) {
    const int lfe = LFEChannel(out);
    if (lfe >= 0) gains[lfe] += 1.0f;
    return;
  }
  AddPoint(in.angles[channel], 1.0f, out, gains);
}

}  // namespace

SpeakerLayout OutputLayout(int32_t speakerMode, int channels) {
  switch (speakerMode) {
    case 1: if (channels == 1) return SpeakerLayout::kMono; break;
    case 2: if (channels == 2) return SpeakerLayout::kStereo; break;
    case 3: if (channels == 4) return SpeakerLayout::kQuad; break;
    case 4: if (channels == 5) return SpeakerLayout::kSurround; break;
    case 5: if (channels == 6) return SpeakerLayout::kFivePointOne; break;
    case 6: if (channels == 8) return SpeakerLayout::kSevenPointOne; break;
    case 7: return SpeakerLayout::kRaw;
    default: break;
  }
  return SoundLayout(channels);
}

SpeakerLayout SoundLayout(int channels) {
  switch (channels) {
    case 1: return SpeakerLayout::kMono;
    case 2: return SpeakerLayout::kStereo;
    case 4: return SpeakerLayout::kQuad;
    case 5: return SpeakerLayout::kSurround;
    case 6: return SpeakerLayout::kFivePointOne;
    case 8: return SpeakerLayout::kSevenPointOne;
    default: return SpeakerLayout::kRaw;
  }
}

float SourceAzimuth(const float* position, const float* listener) {
  float forward[3] = {listener[6], listener[7], listener[8]};
  float up[3] = {listener[9], listener[10], listener[11]};
  Normalize3(forward);
  Normalize3(up);
  // The listener's right is up x forward; a listener without an orientation faces +z with +y up.
  float right[3] = {up[1] * forward[2] - up[2] * forward[1], up[2] * forward[0] - up[0] * forward[2],
                    up[0] * forward[1] - up[1] * forward[0]};
  if (right[0] * right[0] + right[1] * right[1] + right[2] * right[2] < 1e-12f) {
    const float z[3] = {0, 0, 1};
    const float x[3] = {1, 0, 0};
    std::memcpy(forward, z, sizeof(forward));
    std::memcpy(right, x, sizeof(right));
  }
  Normalize3(right);
  const float r[3] = {position[0] - listener[0], position[1] - listener[1], position[2] - listener[2]};
  const float x = r[0] * right[0] + r[1] * right[1] + r[2] * right[2];
  const float z = r[0] * forward[0] + r[1] * forward[1] + r[2] * forward[2];
  if (std::fabs(x) + std::fabs(z) < 1e-9f) return 0.0f;
  return std::atan2(x, z) * kDegrees;
}

void ComputeGains(const Placement& placement, int inChannels, SpeakerLayout layout, int outChannels, float* gains) {
  std::memset(gains, 0, sizeof(float) * static_cast<size_t>(inChannels) * static_cast<size_t>(outChannels));
  const SpeakerLayout soundLayout = SoundLayout(inChannels);
  const Layout& out = LayoutOf(layout);
  const Layout& in = LayoutOf(soundLayout);
  // Without a known layout on either side each channel keeps its index, unplaced.
  if (layout == SpeakerLayout::kRaw || out.count != outChannels || soundLayout == SpeakerLayout::kRaw) {
    for (int c = 0; c < inChannels && c < outChannels; ++c) gains[c * outChannels + c] = 1.0f;
    return;
  }
  const float level = placement.panLevel < 0.0f ? 0.0f : (placement.panLevel > 1.0f ? 1.0f : placement.panLevel);
  float flat[8] = {}, placed[8] = {};
  const float azimuth = level > 0.0f ? SourceAzimuth(placement.position, placement.listener) : 0.0f;
  const float spread = placement.spread < 0.0f ? 0.0f : (placement.spread > 360.0f ? 360.0f : placement.spread);
  const float turn = SpreadTurn(spread);
  const float pointScale = out.count == 1 ? 1.0f : kPointScale;
  for (int c = 0; c < inChannels; ++c) {
    float* row = gains + c * outChannels;
    std::memset(flat, 0, sizeof(flat));
    std::memset(placed, 0, sizeof(placed));
    if (level < 1.0f) Add2D(placement, c, inChannels, in, out, flat);
    if (level > 0.0f) {
      if (inChannels == 1) {
        // A mono sound spreads as two halves turned either way, scaled back to the power of one point.
        if (turn == 0.0f) {
          AddPoint(azimuth, pointScale, out, placed);
        } else {
          AddPoint(azimuth - turn, 0.5f, out, placed);
          AddPoint(azimuth + turn, 0.5f, out, placed);
          float power = 0.0f;
          for (int o = 0; o < outChannels; ++o) power += placed[o] * placed[o];
          const float scale = power > 0.0f ? pointScale / std::sqrt(power) : 0.0f;
          for (int o = 0; o < outChannels; ++o) placed[o] *= scale;
        }
      } else if (in.angles[c] == kLFE) {
        const int lfe = LFEChannel(out);
        if (lfe >= 0) placed[lfe] = 1.0f;
      } else {
        // Each channel is a point of its own, turned from the source's direction by its speaker's
        // direction scaled by the spread; together they carry the power of one point.
        const int points = inChannels - (LFEChannel(in) >= 0 ? 1 : 0);
        AddPoint(azimuth + in.angles[c] * (turn / 90.0f), pointScale / std::sqrt(static_cast<float>(points)), out,
                 placed);
      }
    }
    for (int o = 0; o < outChannels; ++o) row[o] = (1.0f - level) * flat[o] + level * placed[o];
  }
}

float DopplerFactor(const float* position, const float* velocity, const float* listener, float scale,
                    float distanceFactor) {
  if (!(scale > 0.0f)) return 1.0f;
  const float d[3] = {listener[0] - position[0], listener[1] - position[1], listener[2] - position[2]};
  const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(distance > 1e-6f)) return 1.0f;
  const float c = kSpeedOfSound * (distanceFactor > 0.0f ? distanceFactor : 1.0f);
  // Speeds along the line from the source to the listener.
  float source = (velocity[0] * d[0] + velocity[1] * d[1] + velocity[2] * d[2]) / distance * scale;
  float ears = (listener[3] * d[0] + listener[4] * d[1] + listener[5] * d[2]) / distance * scale;
  // Nothing outruns its own sound: the speeds stay within nine tenths of it.
  const float limit = 0.9f * c;
  source = source > limit ? limit : (source < -limit ? -limit : source);
  ears = ears > limit ? limit : (ears < -limit ? -limit : ears);
  if (source == 0.0f && ears == 0.0f) return 1.0f;
  return (c - ears) / (c - source);
}

// ---- the resampler -------------------------------------------------------------------------------

namespace {

constexpr int kLevels = 24;
// Taps on each side per level: 16 at full band, then 16 / 2^(-j/8) rounded up to even.
constexpr int kHalf[kLevels] = {16, 18, 20, 22, 24, 26, 28, 30, 32, 36, 40, 42,
                                46, 50, 54, 60, 64, 70, 78, 84, 92, 100, 108, 118};
constexpr int PhaseBits(int level) { return level < 8 ? 8 : (level < 16 ? 7 : 6); }
constexpr size_t TableFloats() {
  size_t total = 0;
  for (int j = 0; j < kLevels; ++j) total += ((size_t{1} << PhaseBits(j)) + 1) * 2 * static_cast<size_t>(kHalf[j]);
  return total;
}
// The cut-off sits below the band's edge by this factor, so that the filter's transition (about an
// eighth of the band on either side) has fallen past -70 dB where images of the band would fold back.
constexpr double kCutoff = 0.92;
constexpr double kBeta = 7.5;

float gTables[TableFloats()];
ResamplerLevel gLevels[kLevels];
std::once_flag gPrepared;

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

void Build() {
  float* at = gTables;
  const double windowScale = 1.0 / BesselI0(kBeta);
  for (int j = 0; j < kLevels; ++j) {
    const int half = kHalf[j];
    const int phases = 1 << PhaseBits(j);
    const double band = std::pow(2.0, -j / 8.0);
    const double cutoff = kCutoff * band;
    const double support = 16.0 / band;
    gLevels[j] = ResamplerLevel{half, PhaseBits(j), at};
    for (int p = 0; p <= phases; ++p) {
      float* row = at + static_cast<size_t>(p) * 2 * half;
      const double fraction = static_cast<double>(p) / phases;
      double sum = 0.0;
      double values[2 * 118];
      for (int k = 0; k < 2 * half; ++k) {
        const double x = (k - half + 1) - fraction;
        const double u = x / support;
        double value = 0.0;
        if (std::fabs(u) < 1.0) {
          const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * cutoff * x) / (kPi * cutoff * x);
          value = cutoff * sinc * BesselI0(kBeta * std::sqrt(1.0 - u * u)) * windowScale;
        }
        values[k] = value;
        sum += value;
      }
      // Each row passes a constant at exactly its level.
      for (int k = 0; k < 2 * half; ++k) row[k] = static_cast<float>(values[k] / sum);
    }
    at += static_cast<size_t>(phases + 1) * 2 * half;
  }
}

}  // namespace

void PrepareResampler() { std::call_once(gPrepared, &Build); }

const ResamplerLevel& ResamplerLevelFor(double step) {
  step = std::fabs(step);
  if (!(step > 1.0)) return gLevels[0];
  // The first level whose band, 2^(-j/8) of the sound's, fits under the output's Nyquist frequency.
  const int level = static_cast<int>(std::ceil(8.0 * std::log2(step) - 1e-9));
  return gLevels[level < kLevels ? level : kLevels - 1];
}

}  // namespace audiokit
