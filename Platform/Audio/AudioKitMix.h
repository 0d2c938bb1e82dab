#pragma once
// What the mixer does to a channel playing a sound, apart from the graph: where its sound's channels go
// among the output's speakers (the stereo pan, the 3D position relative to the listener, the spread and
// the blend between the two), how the Doppler effect bends its rate, and the band-limited resampler that
// reads the sound at that rate.
//
// Panning keeps the power of a point constant as it moves: a point halfway between two speakers feeds
// both at cos(45 degrees) of what it gives a speaker it sits on. The scale is set so that a mono sound
// in the middle of a stereo pair plays at its own level on both sides (a point carries twice the power
// of one full-scale speaker); hard to one side it plays 3 dB louder there.
#include <cstddef>
#include <cstdint>

namespace audiokit {

// The speaker layouts of the output and of a sound's channels. Channel order: front left, front right,
// centre, low-frequency, rear left, rear right, side left, side right, as far as the layout has them
// (quad: front left, front right, rear left, rear right).
enum class SpeakerLayout { kMono, kStereo, kQuad, kSurround, kFivePointOne, kSevenPointOne, kRaw };
// The output's layout: its speaker mode when that mode has the channel count, else the count's usual
// layout; a count without one is raw (each channel of a sound goes to the output channel of its index).
SpeakerLayout OutputLayout(int32_t speakerMode, int channels);
// The layout a sound of this many channels is heard in.
SpeakerLayout SoundLayout(int channels);

// The speed of sound in units of the kit's distance factor (metres when the factor is 1).
constexpr float kSpeedOfSound = 340.0f;

// What a channel's gains depend on.
struct Placement {
  float pan = 0.0f;       // -1 left .. 1 right, the 2D part
  float panLevel = 0.0f;  // 0 plain 2D .. 1 fully placed in 3D
  float spread = 0.0f;    // degrees, 0 .. 360
  const float* position = nullptr;  // the source's 3 floats
  const float* listener = nullptr;  // 12 floats: position, velocity, forward, up
};

// Fills gains[in * outChannels + out] (inChannels x outChannels, each at most 8) for a sound of
// inChannels channels on an output of outChannels in layout.
void ComputeGains(const Placement& placement, int inChannels, SpeakerLayout layout, int outChannels, float* gains);

// The source's direction seen by the listener, in degrees: 0 ahead, 90 to the right (along the
// listener's up x forward), +-180 behind. Ahead when the source sits on the listener.
float SourceAzimuth(const float* position, const float* listener);

// The factor by which motion along the line between source and listener bends the pitch:
// (c - listener speed away from the source) / (c - source speed towards the listener), speeds scaled by
// scale (the kit's Doppler scale times the channel's Doppler level), c the speed of sound times the
// distance factor. Exactly 1 when nothing moves, when scale is 0 or when the two coincide.
float DopplerFactor(const float* position, const float* velocity, const float* listener, float scale,
                    float distanceFactor);

// The resampler: a Kaiser-windowed sinc read from tables, one table per cut-off, each table holding
// the filter at phases + 1 evenly spaced fractional positions (a position between two is interpolated).
// A step of at most 1 (the sound's rate up to the output's) uses a cut-off just below the sound's own
// Nyquist frequency over 32 taps; a larger step lowers the cut-off to the output's and widens the filter
// in proportion, up to a step of about 7.3 (beyond that the widest filter is used).
struct ResamplerLevel {
  int half = 0;    // taps on each side: the filter reads frames i - half + 1 .. i + half around frame i
  int phaseBits = 0;
  const float* table = nullptr;  // (2^phaseBits + 1) rows of 2 x half coefficients
};
// Builds the tables once per process (the first init of a system); they stay for the process's life.
void PrepareResampler();
// The level for a step of |step| sound frames per output frame.
const ResamplerLevel& ResamplerLevelFor(double step);

}  // namespace audiokit
