// Sound segments rendered to samples: sine sweeps and filtered noise under linear envelopes.
#include "Tools/databuilder/Classes/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace databuilder {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// The envelope's gain at time t of a segment of `length` seconds.
double Envelope(const SoundSegment& s, double t, double length) {
  // Times are in seconds from the segment's start. With attack 0.1, decay 0.2 and sustain 0.5, t =
  // 0.2 gives 1 - 0.5 * 0.1 / 0.2 = 0.75. An attack or decay of 0 never enters its branch, so
  // there is no division by zero.
  const double releaseStart = length - s.release;
  double gain = s.sustain;
  if (t < s.attack) {
    gain = t / s.attack;
  } else if (t < s.attack + s.decay) {
    gain = 1.0 - (1.0 - s.sustain) * (t - s.attack) / s.decay;
  }
  // The release scales whatever gain was reached, so it may overlap the attack or decay without a
  // jump.
  if (s.release > 0 && t >= releaseStart) gain *= std::max(0.0, (length - t) / s.release);
  return gain;
}

// Writes the lowest byte first, whatever the host's byte order: 44100 (0xAC44) in two bytes
// becomes 44 AC.
void PutLE(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::vector<int16_t> RenderSound(const std::vector<SoundSegment>& segments, int rate) {
  std::vector<int16_t> samples;
  // A fixed generator, so that a description always bakes the same bytes.
  uint32_t noise = 0x2545F491u;
  for (const SoundSegment& s : segments) {
    const size_t count = static_cast<size_t>(std::llround(static_cast<double>(s.seconds) * rate));
    // Phase and filter state restart with each segment, but the noise generator runs on, so two
    // equal noise segments differ.
    double phase = 0, filtered = 0;
    // With no cutoff alpha is 1, and the filter passes the white noise through unchanged.
    const double alpha = s.cutoffHz > 0 ? 1.0 - std::exp(-kTwoPi * s.cutoffHz / rate) : 1.0;
    for (size_t i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / rate;
      double value = 0;
      if (s.kind == SoundSegment::kTone) {
        // Dividing by count - 1 makes the last sample reach endHz exactly; a single sample uses
        // startHz.
        const double f = s.startHz + (s.endHz - s.startHz) * (count > 1 ? static_cast<double>(i) / (count - 1) : 0.0);
        value = std::sin(phase);
        // Adding up the phase step by step keeps the wave continuous while the frequency changes.
        phase += kTwoPi * f / rate;
      } else if (s.kind == SoundSegment::kNoise) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Maps the 32-bit state to the range from -1 up to just below 1.
        const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
        filtered += alpha * (white - filtered);
        value = filtered;
      }
      // Silence keeps value at 0 but still emits its samples, which holds later segments at their
      // time.
      value *= s.amplitude * Envelope(s, t, s.seconds);
      const double scaled = std::clamp(value, -1.0, 1.0) * 32767.0;
      samples.push_back(static_cast<int16_t>(std::lround(scaled)));
    }
  }
  return samples;
}

std::string WaveFile(const std::vector<int16_t>& samples, int rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. 100 samples give
  // 236.
  PutLE(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);  // PCM
  PutLE(out, 1, 2);  // mono
  PutLE(out, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per sample frame and bits per sample; all three follow from mono
  // 16-bit and must change together.
  PutLE(out, static_cast<uint32_t>(rate) * 2, 4);
  PutLE(out, 2, 2);
  PutLE(out, 16, 2);
  out += "data";
  PutLE(out, dataBytes, 4);
  for (int16_t sample : samples) PutLE(out, static_cast<uint16_t>(sample), 2);
  return out;
}

}  // namespace databuilder
