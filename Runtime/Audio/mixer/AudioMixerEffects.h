#pragma once
// The mixer's own processing units, each made from a built-in effect definition through the effect
// host: the group gain ramp and level meters ("EmbeddedFader", "VUFader"), the side-chain routing
// ("Send", "Receive") and the side-chain compressor ("Duck Volume"); with them the fast base-2
// approximations every decibel conversion of the mixer uses instead of a power function.
//
// Threads: the callbacks run on the kit's mixing thread. What the main thread changes while units run
// (target gains, wet levels, the suspend countdown) is atomic and read once per block; the rest is set
// before a unit joins the graph.
#include <atomic>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioEffectPlugin.h"

// 2^x: x = max(x, -127), i = floor(x), f = x - i, (0.31772992 f^2 + 0.6822701 f + 1) 2^i, with 2^i put
// straight into the float's exponent bits.
float MixerFastExp2(float x);
// log2 of a positive normal value: exponent - 127 + m (1.4379071 + m (0.19438113 m - 0.6322882)) for the
// mantissa's fraction m.
float MixerFastLog2(float x);
// 10^(dB / 20), 0 at -80 dB and below.
float MixerDecibelToGain(float decibels);
// 10^(dB / 10): the power ratio the suspend threshold is compared in.
float MixerDecibelToPower(float decibels);

enum : uint32_t {
  kFaderApplyGain = 1u << 0,
  kFaderMetering = 1u << 1,
  kFaderLevelDetection = 1u << 2,
};
constexpr int kFaderMeterChannels = 8;

struct MixerMeter {
  float peak, peakHold, meanSquare, meanSquareHold;
  int holdCounter;
};

struct MixerFaderState {
  std::atomic<float> targetGain{0.0f};
  float currentGain = 0.0f;
  float attack = 0.0f;   // mean-square attack coefficient
  float release = 0.0f;  // peak release multiplier
  float decay = 0.0f;    // hold decay multiplier
  std::atomic<float> detectionLevel{0.0f};
  int holdLength = 0;
  uint32_t flags = 0;
  std::atomic<int> suspendCountdown{0};  // samples until the mixer may suspend; -1 suspended
  MixerMeter meters[kFaderMeterChannels] = {};
  float maxPeak = 0.0f, maxPeakHold = 0.0f, maxMeanSquare = 0.0f, maxMeanSquareHold = 0.0f;
};

// The runtime record of one effect of a mixer.
struct MixerEffectRuntime {
  audiokit::DSP* dsp = nullptr;
  audiokit::DSPConnection* wetConnection = nullptr;
  audiokit::DSPConnection* dryConnection = nullptr;
  std::atomic<float> wetLevel{0.0f};  // a Send's target send level
  float currentSendLevel = 0.0f;      // the mixing thread's
  float* sideChainBuffer = nullptr;
};

// The coefficients for the sample rate, through the fast approximations.
void InitFaderState(MixerFaderState& state, float sampleRate);

// The built-in definitions, filled once; their callbacks take the unit data the mixer gives them.
const AudioEffectDefinition& MixerFaderDefinition(bool embedded);  // "EmbeddedFader" or "VUFader"
const AudioEffectDefinition& MixerSendDefinition();
const AudioEffectDefinition& MixerReceiveDefinition();
const AudioEffectDefinition& MixerDuckDefinition();

constexpr int kDuckParameterCount = 7;
// What "Duck Volume"'s create callback makes: the detector, the gain it applied last and its parameters
// (threshold dB, ratio, attack s, release s, make-up dB, knee dB, side-chain mix).
struct MixerDuckState {
  float level;
  float gain;
  float parameters[kDuckParameterCount];
};
