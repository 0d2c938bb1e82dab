/*
 * Provides the audio callbacks that run inside the mixer's processing units, and the fast power
 * and logarithm arithmetic behind its decibel conversions. The fader ramps a group's gain, then
 * meters the result and tracks a level for suspension. A send adds its input into a side-chain
 * buffer, which a receive adds to its own signal and the duck volume uses to drive its detector.
 * Each callback finds its state behind the unit's effect data and carries gains and levels there
 * from block to block, so a state belongs to one unit. The definition functions at the end bind
 * the callbacks to names, flags and parameters.
 */
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// Equals what MixerFastLog2 returns for 10, not the exact logarithm 3.321928: 10 is 1.25 * 2^3,
// and the polynomial gives 0.322996 for the fraction 0.25. A power ratio of 10 therefore reads as
// 10 dB with no error from the approximation.
constexpr float kMixerLog2Of10 = 3.322996f;  // the mixer's one constant for base-10 conversions
constexpr float kMixerTiny = 1e-16f;         // keeps the detectors out of denormals

// x^y for x > 0 through the fast forms.
float MixerFastPower(float x, float y) { return MixerFastExp2(y * MixerFastLog2(x)); }

// 1 - (1 - fraction)^(1 / samples): the one-pole coefficient that covers the fraction in that many
// samples; 1 for no samples.
float MixerOnePole(float remaining, float samples) { return samples <= 0.0f ? 1.0f : 1.0f - MixerFastPower(remaining, 1.0f / samples); }

// ---- fader and meter -----------------------------------------------------------------------------

// Each reading keeps its hold for the hold length, then lets it decay; the two readings share the
// channel's counter.
void MeterHold(float value, float& hold, int& counter, int holdLength, float decay) {
  if (value > hold) {
    hold = value;
    counter = holdLength;
  } else if (--counter < 1) {
    // The counter stays at 0 during long quiet stretches instead of running down towards integer
    // overflow; the hold then decays on each call until a larger value arrives.
    counter = 0;
    hold = hold * decay + kMixerTiny;
  }
}

// The mean square follows the squared sample by a one-pole filter, while the peak jumps to a
// louder sample at once and falls by the release factor otherwise. Both holds use one counter, so
// with no new maximum it drops by 2 a sample: 96000 runs out after 48000 samples.
void MeterSample(float x, float attack, float decay, float release, int holdLength, MixerMeter& meter) {
  meter.meanSquare += (x * x - meter.meanSquare) * attack + kMixerTiny;
  MeterHold(meter.meanSquare, meter.meanSquareHold, meter.holdCounter, holdLength, decay);
  const float magnitude = std::fabs(x);
  meter.peak = magnitude >= meter.peak ? magnitude : meter.peak * release + kMixerTiny;
  MeterHold(meter.peak, meter.peakHold, meter.holdCounter, holdLength, decay);
}

// The three flags switch independent stages. Metering and detection read the output buffer, so
// they must come after the gain or copy stage and see the level with the group gain applied.
int FaderProcess(AudioEffectState* effect, float* in, float* out, unsigned length, int, int channels) {
  MixerFaderState& state = *static_cast<MixerFaderState*>(effect->effectData);
  const size_t count = static_cast<size_t>(channels);
  const float target = state.targetGain.load(std::memory_order_relaxed);
  // An empty block must not reach the division by length below.
  if ((state.flags & kFaderApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && length > 0) {
    const float start = state.currentGain;
    const float step = (target - start) / static_cast<float>(length);
    float gain = start;
    for (unsigned f = 0; f < length; ++f) {
      // The gain is computed from the start value, not accumulated, so rounding does not build up,
      // and f + 1 makes the last frame land on the target: from 0 to 1 over 4 frames gives 0.25,
      // 0.5, 0.75, 1.
      gain = start + step * static_cast<float>(f + 1);
      for (size_t c = 0; c < count; ++c) out[f * count + c] = in[f * count + c] * gain;
    }
    state.currentGain = gain;
  } else if (out != in) {
    std::memcpy(out, in, sizeof(float) * length * count);
  }
  if ((state.flags & kFaderMetering) != 0) {
    // There are meters for 8 channels; further channels still get the gain but are not metered.
    const size_t metered = count < kFaderMeterChannels ? count : kFaderMeterChannels;
    for (unsigned f = 0; f < length; ++f)
      for (size_t c = 0; c < metered; ++c)
        MeterSample(out[f * count + c], state.attack, state.decay, state.release, state.holdLength, state.meters[c]);
    // The maxima are rebuilt from the channel meters for each block, so they fall when the meters
    // fall.
    state.maxPeak = state.maxPeakHold = state.maxMeanSquare = state.maxMeanSquareHold = 0.0f;
    for (size_t c = 0; c < metered; ++c) {
      const MixerMeter& meter = state.meters[c];
      state.maxPeak = std::fmax(state.maxPeak, meter.peak);
      state.maxPeakHold = std::fmax(state.maxPeakHold, meter.peakHold);
      state.maxMeanSquare = std::fmax(state.maxMeanSquare, meter.meanSquare);
      state.maxMeanSquareHold = std::fmax(state.maxMeanSquareHold, meter.meanSquareHold);
    }
  }
  // Takes the loudest channel of each frame and smooths its square. The result is a power, which
  // is why the suspend threshold it is compared with comes from MixerDecibelToPower.
  if ((state.flags & kFaderLevelDetection) != 0) {
    float level = state.detectionLevel.load(std::memory_order_relaxed);
    for (unsigned f = 0; f < length; ++f) {
      float loudest = 0.0f;
      for (size_t c = 0; c < count; ++c) loudest = std::fmax(loudest, std::fabs(out[f * count + c]));
      level += (loudest * loudest - level) * state.attack + kMixerTiny;
    }
    state.detectionLevel.store(level, std::memory_order_relaxed);
    // The main thread may set the countdown meanwhile (a wake-up); its value wins.
    int countdown = state.suspendCountdown.load(std::memory_order_relaxed);
    if (countdown > 0) {
      // Stops at exactly 0, the value the suspend test looks for; a negative count has another
      // meaning. From 48000 with blocks of 1024, 46 blocks leave 896 and the next one gives 0, not
      // -128.
      const int lowered = countdown > static_cast<int>(length) ? countdown - static_cast<int>(length) : 0;
      state.suspendCountdown.compare_exchange_strong(countdown, lowered, std::memory_order_relaxed);
    }
  }
  return 0;
}

// ---- send and receive ----------------------------------------------------------------------------

int SendProcess(AudioEffectState* effect, float* in, float* out, unsigned length, int, int channels) {
  MixerEffectRuntime& runtime = *static_cast<MixerEffectRuntime*>(effect->effectData);
  const size_t count = static_cast<size_t>(channels);
  std::memcpy(out, in, sizeof(float) * length * count);
  // This is the buffer of the effect being sent to, lent to the send when the mixer was built.
  // Without one the send is a plain copy.
  float* buffer = runtime.sideChainBuffer;
  if (buffer == nullptr || length == 0) return 0;
  const float start = runtime.currentSendLevel;
  const float step = (runtime.wetLevel.load(std::memory_order_relaxed) - start) / static_cast<float>(length);
  float level = start;
  for (unsigned f = 0; f < length; ++f) {
    level = start + step * static_cast<float>(f + 1);
    // Adding instead of assigning lets several sends feed the same target. The ramp starts from
    // the level the previous block ended on, so a changed send level does not click.
    for (size_t c = 0; c < count; ++c) buffer[f * count + c] += level * in[f * count + c];
  }
  runtime.currentSendLevel = level;
  return 0;
}

int ReceiveProcess(AudioEffectState* effect, float* in, float* out, unsigned length, int, int channels) {
  const float* buffer = effect->sideChainBuffer;
  const size_t samples = length * static_cast<size_t>(channels);
  // A receive that got no side-chain buffer passes its input through.
  if (buffer == nullptr) {
    std::memcpy(out, in, sizeof(float) * samples);
    return 0;
  }
  for (size_t s = 0; s < samples; ++s) out[s] = in[s] + buffer[s];
  return 0;
}

// ---- duck volume ---------------------------------------------------------------------------------

enum DuckParameter { kThreshold, kRatio, kAttack, kRelease, kMakeUp, kKnee, kSideChainMix };

// The state replaces the mixer's runtime record as the unit's effect data: the duck needs nothing of it.
int DuckCreate(AudioEffectState* effect) {
  void* memory = NewWithLabel(sizeof(MixerDuckState), kMemAudio, 16, __FILE__, __LINE__);
  // A non-zero result reports the failure; the effect data is then left as it was.
  if (memory == nullptr) return 1;
  std::memset(memory, 0, sizeof(MixerDuckState));
  effect->effectData = memory;
  return 0;
}

int DuckRelease(AudioEffectState* effect) {
  if (effect->effectData != nullptr) FreeWithLabel(effect->effectData, kMemAudio);
  effect->effectData = nullptr;
  return 0;
}

int DuckSetParameter(AudioEffectState* effect, int index, float value) {
  // An index outside the parameter array is ignored and still reported as success.
  if (index < 0 || index >= kDuckParameterCount) return 0;
  static_cast<MixerDuckState*>(effect->effectData)->parameters[index] = value;
  return 0;
}

int DuckGetBuffer(AudioEffectState* effect, const char*, float* buffer, int count) {
  const MixerDuckState& state = *static_cast<const MixerDuckState*>(effect->effectData);
  // The level is a power and the gain an amplitude, hence the factors 10 and 20. Before the first
  // sample both are 0, for which MixerFastLog2 gives -127, so the level reads about -382 dB and
  // not minus infinity.
  if (count >= 1) buffer[0] = 10.0f * MixerFastLog2(state.level) / kMixerLog2Of10;
  if (count >= 2) buffer[1] = 20.0f * MixerFastLog2(state.gain) / kMixerLog2Of10;
  return 0;
}

int DuckProcess(AudioEffectState* effect, float* in, float* out, unsigned length, int, int channels) {
  MixerDuckState& state = *static_cast<MixerDuckState*>(effect->effectData);
  const float* p = state.parameters;
  const float rate = static_cast<float>(effect->sampleRate);
  // The loop below steps through interleaved samples with one detector for all channels, so the
  // time is multiplied by the channel count: 0.1 s at 48000 Hz in stereo is 9600 steps to cover
  // 99% of a change. A time of 0 gives the coefficient 1, which follows at once.
  const float attack = MixerOnePole(0.00999999f, static_cast<float>(channels) * p[kAttack] * rate);
  const float release = MixerOnePole(0.00999999f, static_cast<float>(channels) * p[kRelease] * rate);
  const float makeUp = MixerFastExp2(p[kMakeUp] * 0.05f * kMixerLog2Of10);
  // The inverse of the threshold as a power, so that low * level is 1 exactly at the threshold:
  // -10 dB gives about 10.
  const float low = MixerFastExp2(p[kThreshold] * -0.1f * kMixerLog2Of10);
  // The knee reaches its full width to either side of the threshold: 10 dB gives limits of about
  // 0.1 and 10.
  const float kneeLow = MixerFastExp2(p[kKnee] * -0.1f * kMixerLog2Of10);
  const float kneeHigh = 1.0f / kneeLow;
  // The exponent that turns a power ratio into an amplitude gain, hence the half. Ratio 2 gives
  // -0.25: 10 dB over the threshold, the gain is 10^-0.25, or -5 dB.
  const float slope = (1.0f / p[kRatio] - 1.0f) * 0.5f;
  // Avoids a division by zero. With a knee of 0 both limits are 1, so the curved branch is not
  // taken anyway.
  const float kneeWidth = p[kKnee] > 0.0f ? p[kKnee] : 1.0f;
  const float mix = p[kSideChainMix];
  const float* sideChain = effect->sideChainBuffer;
  const size_t samples = length * static_cast<size_t>(channels);
  float level = state.level;
  float gain = state.gain;
  for (size_t s = 0; s < samples; ++s) {
    const float x = in[s];
    const float c = sideChain != nullptr ? sideChain[s] : 0.0f;
    // A mix of 0 listens to the input alone, 1 to the side chain alone. With no side-chain buffer
    // and a mix of 1 the detector hears silence and the signal gets just the make-up gain.
    const float detected = x + (c - x) * mix;
    // The small offset keeps the level above zero, so the logarithms below get a positive value.
    const float d = detected * detected + 1e-11f;
    level += (d - level) * (level < d ? attack : release) + kMixerTiny;
    const float e = low * level;
    if (e < kneeLow) {
      gain = makeUp;
    } else if (e >= kneeHigh) {
      gain = makeUp * MixerFastPower(e, slope);
    } else {
      // w counts the decibels above the lower edge of the knee, from 0 to twice the knee.
      const float w = 10.0f * MixerFastLog2(e) / kMixerLog2Of10 + p[kKnee];
      // The quadratic meets both neighbouring branches. With a knee of 10 dB and ratio 2, w = 0
      // gives no reduction, w = 10 (the threshold) -1.25 dB, and w = 20 gives -5 dB, the same as
      // the straight branch at that point.
      gain = makeUp * MixerFastExp2(slope * 0.025f * w * w / kneeWidth * kMixerLog2Of10);
    }
    out[s] = x * gain;
  }
  state.level = level;
  state.gain = gain;
  return 0;
}

// The structure starts zeroed and the copies stop one short of the array size, so longer names are
// cut but stay terminated. The description is kept as a pointer and must outlive the definition.
AudioEffectParameterDefinition MakeDuckParameter(const char* name, const char* unit, float minimum, float maximum,
                                             float defaultValue, float scale, float exponent, const char* text) {
  AudioEffectParameterDefinition parameter{};
  std::strncpy(parameter.name, name, sizeof(parameter.name) - 1);
  std::strncpy(parameter.unit, unit, sizeof(parameter.unit) - 1);
  parameter.description = text;
  parameter.minimum = minimum;
  parameter.maximum = maximum;
  parameter.defaultValue = defaultValue;
  parameter.displayScale = scale;
  parameter.displayExponent = exponent;
  return parameter;
}

// Callbacks not set here stay null; the duck's definition adds its own afterwards.
AudioEffectDefinition BuiltInDefinition(const char* name, uint32_t flags, AudioEffectProcessCallback process) {
  AudioEffectDefinition definition{};
  definition.structSize = sizeof(AudioEffectDefinition);
  definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
  definition.flags = flags;
  std::strncpy(definition.name, name, sizeof(definition.name) - 1);
  definition.process = process;
  return definition;
}

}  // namespace

// Below -126 the exponent bits come out as 0 and so does the result; at 128 and above they encode
// infinity. In between, 3.5 splits into 3 and 0.5 and gives 1.42057 * 8 = 11.36, against an exact
// 11.31.
float MixerFastExp2(float x) {
  if (x < -127.0f) x = -127.0f;
  if (x > 128.0f) x = 128.0f;
  // Rounding down keeps f within 0 to 1 for negative input too: -0.5 becomes -1 and 0.5.
  const float whole = std::floor(x);
  const float f = x - whole;
  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(whole) + 127) << 23;
  float power;
  std::memcpy(&power, &bits, sizeof(power));
  return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

// The sign bit is ignored. The coefficients sum to 1, so the curve joins up where one power of two
// ends and the next begins.
float MixerFastLog2(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
  const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float mantissa;
  std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
  const float m = mantissa - 1.0f;
  return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

// The cut at -80 dB yields an exact 0, which the bypass test in the mixer's runtime compares
// against. -20 dB gives about 0.1.
float MixerDecibelToGain(float decibels) {
  return decibels <= -80.0f ? 0.0f : MixerFastExp2(decibels * 0.05f * kMixerLog2Of10);
}

float MixerDecibelToPower(float decibels) { return MixerFastExp2(decibels * 0.1f * kMixerLog2Of10); }

// Attack covers 99% of a change in 0.3 s, and release lets a peak fall to a tenth in 1.7 s. Decay
// multiplies a hold by 10^-0.5 over a second, which is 10 dB for a peak but 5 dB for a mean
// square. The rate must be above zero; flags and gains are left alone.
void InitFaderState(MixerFaderState& state, float sampleRate) {
  state.attack = MixerOnePole(0.01f, 0.3f * sampleRate);
  state.release = MixerFastPower(0.1f, 1.0f / (1.7f * sampleRate));
  state.decay = MixerFastExp2(-0.5f / sampleRate * kMixerLog2Of10);
  state.holdLength = static_cast<int>(2.0f * sampleRate);
}

// Both definitions share one callback and differ in name alone; the state's flags decide what a
// unit does. The statics are filled on first use, so the returned references stay valid.
const AudioEffectDefinition& MixerFaderDefinition(bool embedded) {
  static const AudioEffectDefinition kEmbedded = BuiltInDefinition("EmbeddedFader", 0, &FaderProcess);
  static const AudioEffectDefinition kMeter = BuiltInDefinition("VUFader", 0, &FaderProcess);
  return embedded ? kEmbedded : kMeter;
}

const AudioEffectDefinition& MixerSendDefinition() {
  static const AudioEffectDefinition kSend = BuiltInDefinition("Send", 0, &SendProcess);
  return kSend;
}

const AudioEffectDefinition& MixerReceiveDefinition() {
  static const AudioEffectDefinition kReceive = BuiltInDefinition("Receive", kAudioEffectFlagSideChainTarget, &ReceiveProcess);
  return kReceive;
}

const AudioEffectDefinition& MixerDuckDefinition() {
  // The order must match the DuckParameter enumeration, since DuckSetParameter stores by index and
  // DuckProcess reads by those names. The array is static because the definition keeps a pointer
  // to it.
  static AudioEffectParameterDefinition kParameters[kDuckParameterCount] = {
      MakeDuckParameter("Threshold", "dB", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f,
                    "Sidechain threshold above which ducking is applied"),
      MakeDuckParameter("Ratio", "%", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f, "Ducking ratio"),
      MakeDuckParameter("Attack Time", "s", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f, "Attack time for sidechain level detector"),
      MakeDuckParameter("Release Time", "s", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f, "Release time for sidechain level detector"),
      MakeDuckParameter("Make-up Gain", "dB", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f, "Make-up gain"),
      MakeDuckParameter("Knee", "dB", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f, "Sharpness of compression curve knee"),
      MakeDuckParameter("Sidechain Mix", "%", 0.0f, 1.0f, 1.0f, 100.0f, 1.0f,
                    "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain "
                    "signal."),
  };
  static const AudioEffectDefinition kDuck = [] {
    AudioEffectDefinition definition = BuiltInDefinition("Duck Volume", kAudioEffectFlagSideChainTarget, &DuckProcess);
    definition.parameterCount = kDuckParameterCount;
    definition.parameters = kParameters;
    definition.create = &DuckCreate;
    definition.release = &DuckRelease;
    definition.setFloatParameter = &DuckSetParameter;
    definition.getFloatBuffer = &DuckGetBuffer;
    return definition;
  }();
  return kDuck;
}
