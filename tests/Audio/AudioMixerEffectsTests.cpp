// The mixer's own units called as the kit calls them, block by block: the fader's ramp and copy, the
// level detector and suspend countdown, the send's share of its input, the receive's sum and the duck's
// gain at its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

namespace {

// A state as the host hands it to a built-in unit.
AudioEffectState BuiltInState(void* data, float* sideChain = nullptr) {
  // Value-initialisation zeroes every field that is not set below. The state only borrows both
  // pointers, so the caller's objects must outlive it.
  AudioEffectState state{};
  state.structSize = kAudioEffectStateSize;
  state.sampleRate = 48000;
  state.effectData = data;
  state.sideChainBuffer = sideChain;
  return state;
}

// Samples are interleaved, so sample c of frame f sits at f * channels + c in all the blocks
// below.
std::vector<float> Constant(unsigned frames, int channels, float value) {
  return std::vector<float>(static_cast<size_t>(frames) * static_cast<size_t>(channels), value);
}

// The gain moves by 0.5 / 512 per frame and steps before it is applied: frame 0 already gets one
// step and frame 511 gets the full 0.5. The output starts at -1 so that a sample left unwritten
// fails the check.
TEST(MixerFader, RampsFromTheCurrentGainToTheTargetAcrossTheBlock) {
  MixerFaderState fader;
  fader.flags = kFaderApplyGain;
  fader.currentGain = 0.0f;
  fader.targetGain = 0.5f;
  AudioEffectState state = BuiltInState(&fader);
  std::vector<float> in = Constant(512, 2, 1.0f), out(in.size(), -1.0f);
  ASSERT_EQ(MixerFaderDefinition(true).process(&state, in.data(), out.data(), 512, 2, 2), 0);
  for (unsigned f = 0; f < 512; ++f)
    for (int c = 0; c < 2; ++c) ASSERT_NEAR(out[f * 2 + c], 0.5f / 512.0f * static_cast<float>(f + 1), 1e-6f) << f;
  // The gain reached is stored, which lets the next block carry on from it without a jump.
  EXPECT_FLOAT_EQ(fader.currentGain, 0.5f);
}

TEST(MixerFader, ATargetWithinAThousandthOfOneCopiesAndKeepsTheGain) {
  // 1.0009 and 0.9991 are each 0.0009 away from 1. The current gain of 0.25 tells the paths apart,
  // since a ramp from it would scale the first samples to about a quarter.
  for (float target : {1.0f, 1.0009f, 0.9991f}) {
    MixerFaderState fader;
    fader.flags = kFaderApplyGain;
    fader.currentGain = 0.25f;
    fader.targetGain = target;
    AudioEffectState state = BuiltInState(&fader);
    std::vector<float> in = Constant(64, 2, 0.75f), out(in.size(), 0.0f);
    MixerFaderDefinition(false).process(&state, in.data(), out.data(), 64, 2, 2);
    EXPECT_EQ(out, in) << target;
    EXPECT_FLOAT_EQ(fader.currentGain, 0.25f) << target;
  }
  // Without its apply-gain bit a fader copies whatever its target.
  MixerFaderState meterOnly;
  // Applying this target would turn -0.5 into -0.05, so an exact copy shows that it was not used.
  meterOnly.targetGain = 0.1f;
  meterOnly.flags = kFaderMetering;
  InitFaderState(meterOnly, 48000.0f);
  AudioEffectState state = BuiltInState(&meterOnly);
  std::vector<float> in = Constant(64, 2, -0.5f), out(in.size(), 0.0f);
  MixerFaderDefinition(false).process(&state, in.data(), out.data(), 64, 2, 2);
  EXPECT_EQ(out, in);
  // Peaks are magnitudes: a steady -0.5 reads as 0.5.
  EXPECT_FLOAT_EQ(meterOnly.maxPeak, 0.5f);
  EXPECT_FLOAT_EQ(meterOnly.maxPeakHold, 0.5f);
  EXPECT_GT(meterOnly.maxMeanSquare, 0.0f);
}

TEST(MixerFader, TheCoefficientsFollowTheSampleRate) {
  MixerFaderState fader;
  InitFaderState(fader, 48000.0f);
  // The fast forms are coarse for exponents this close to 0 (their slope there is 0.68, not ln 2): a
  // coefficient of 1 - x for x near 1 is within a few per cent.
  const double attack = 1.0 - std::pow(0.01, 1.0 / (0.3 * 48000.0));
  // About 4.6 / 14400, or 0.00032: a step change is 99 per cent covered after 0.3 s.
  EXPECT_NEAR(fader.attack, attack, 0.06 * attack);
  // Release falls to a tenth in 1.7 s and decay by a factor of 10^0.5 in one second. Both lie
  // within 3e-5 of 1, so the tolerance has to be absolute and tiny to check anything.
  EXPECT_NEAR(fader.release, std::pow(0.1, 1.0 / (1.7 * 48000.0)), 2e-6);
  EXPECT_NEAR(fader.decay, std::pow(10.0, -0.5 / 48000.0), 2e-6);
  // Two seconds, counted in samples.
  EXPECT_EQ(fader.holdLength, 96000);
}

TEST(MixerFader, LevelDetectionFollowsTheLoudestSampleAndCountsDown) {
  MixerFaderState fader;
  InitFaderState(fader, 48000.0f);
  fader.flags = kFaderLevelDetection;
  fader.suspendCountdown = 1000;
  AudioEffectState state = BuiltInState(&fader);
  std::vector<float> in(512 * 2, 0.0f), out(in.size());
  for (unsigned f = 0; f < 512; ++f) in[f * 2 + 1] = -0.5f;  // the loudest channel decides
  MixerFaderDefinition(false).process(&state, in.data(), out.data(), 512, 2, 2);
  double level = 0.0;
  // The expected value is a one-pole follower run on the squared sample, (-0.5)^2 = 0.25. It uses
  // the fader's own coefficient, so the coarse approximation cancels out. After 512 frames it has
  // only climbed to roughly 0.037.
  for (int f = 0; f < 512; ++f) level += (0.25 - level) * fader.attack + 1e-16;
  EXPECT_NEAR(fader.detectionLevel.load(), level, 1e-7);
  EXPECT_EQ(fader.suspendCountdown.load(), 1000 - 512);
  MixerFaderDefinition(false).process(&state, in.data(), out.data(), 512, 2, 2);
  // 488 frames were left and the block has 512, so the count stops at 0 instead of reaching -24. A
  // negative count stands for a suspended mixer and must not be reached by counting.
  EXPECT_EQ(fader.suspendCountdown.load(), 0);
  // A suspended mixer's countdown stays where the main thread put it.
  fader.suspendCountdown = -1;
  MixerFaderDefinition(false).process(&state, in.data(), out.data(), 512, 2, 2);
  EXPECT_EQ(fader.suspendCountdown.load(), -1);
}

TEST(MixerSend, AddsItsShareToTheBufferAndPassesItsInput) {
  struct Case {
    float current, wet;
  };
  // A steady level, a rise from silence and a fall to silence.
  for (const Case& c : {Case{0.5f, 0.5f}, Case{0.0f, 1.0f}, Case{1.0f, 0.0f}}) {
    // The non-zero start value shows that the send adds to what is there and does not overwrite
    // it.
    std::vector<float> buffer = Constant(256, 2, 0.125f);
    MixerEffectRuntime runtime;
    // The send finds its target through its runtime; the side chain pointer in the state stays
    // null here. The receive below reads from the state instead.
    runtime.sideChainBuffer = buffer.data();
    runtime.currentSendLevel = c.current;
    runtime.wetLevel = c.wet;
    AudioEffectState state = BuiltInState(&runtime);
    std::vector<float> in(buffer.size()), out(buffer.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * static_cast<float>(i));
    MixerSendDefinition().process(&state, in.data(), out.data(), 256, 2, 2);
    EXPECT_EQ(out, in);
    for (unsigned f = 0; f < 256; ++f) {
      // Same stepping as the fader: going from 0 to 1, frame 0 gets 1/256 and frame 255 gets 1.
      const float level = c.current + (c.wet - c.current) / 256.0f * static_cast<float>(f + 1);
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_NEAR(buffer[f * 2 + ch], 0.125f + level * in[f * 2 + ch], 1e-6f) << c.current << " " << c.wet << " " << f;
    }
    EXPECT_FLOAT_EQ(runtime.currentSendLevel, c.wet);
  }
}

TEST(MixerReceive, AddsTheBufferToItsInput) {
  std::vector<float> buffer = Constant(128, 2, 0.25f), in = Constant(128, 2, 0.5f), out(in.size());
  AudioEffectState state = BuiltInState(nullptr, buffer.data());
  MixerReceiveDefinition().process(&state, in.data(), out.data(), 128, 2, 2);
  // These values and their sum are exact in binary, so the blocks can be compared without a
  // tolerance.
  EXPECT_EQ(out, Constant(128, 2, 0.75f));
  EXPECT_NE(MixerReceiveDefinition().flags & kAudioEffectFlagSideChainTarget, 0u);
}

class MixerDuck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Definition.create(&m_State), 0);
    m_Duck = static_cast<MixerDuckState*>(m_State.effectData);
    // In parameter index order. The tests below rely on threshold -10 dB at 0, ratio at 1, make-up
    // gain at 4 and knee 10 dB at 5.
    const float defaults[kDuckParameterCount] = {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};
    for (int i = 0; i < kDuckParameterCount; ++i) m_Definition.setFloatParameter(&m_State, i, defaults[i]);
  }
  void TearDown() override { m_Definition.release(&m_State); }
  // The gain the duck applies after a block of a steady input and side chain.
  float GainAfter(float input, float side) {
    // The input must not be 0, because the result is divided by it. The last sample is read so
    // that the gain has had 4096 frames to move. The duck's state carries over from one call to
    // the next within a test.
    std::vector<float> buffer = Constant(4096, 2, side), in = Constant(4096, 2, input), out(in.size());
    // This pointer is good only until the function returns, so every call sets it anew.
    m_State.sideChainBuffer = buffer.data();
    m_Definition.process(&m_State, in.data(), out.data(), 4096, 2, 2);
    return out.back() / input;
  }

  const AudioEffectDefinition& m_Definition = MixerDuckDefinition();
  AudioEffectState m_State = BuiltInState(nullptr);
  // A view into the state's effect data, valid from create to release and not owned here.
  MixerDuckState* m_Duck = nullptr;
};

TEST_F(MixerDuck, TheDefinitionCarriesItsSevenParameters) {
  ASSERT_EQ(m_Definition.parameterCount, 7u);
  EXPECT_STREQ(m_Definition.name, "Duck Volume");
  EXPECT_NE(m_Definition.flags & kAudioEffectFlagSideChainTarget, 0u);
  EXPECT_STREQ(m_Definition.parameters[0].name, "Threshold");
  EXPECT_STREQ(m_Definition.parameters[4].name, "Make-up Gain");
  EXPECT_STREQ(m_Definition.parameters[6].name, "Sidechain Mix");
  EXPECT_STREQ(m_Definition.parameters[6].unit, "%");
  // Values are stored as fractions: 0.25 is shown as 25 %.
  EXPECT_FLOAT_EQ(m_Definition.parameters[6].displayScale, 100.0f);
  EXPECT_FLOAT_EQ(m_Definition.parameters[3].defaultValue, 0.3f);
  EXPECT_FLOAT_EQ(m_Definition.parameters[2].displayExponent, 3.0f);
}

TEST_F(MixerDuck, IndicesPastTheSeventhAreIgnored) {
  MixerDuckState before = *m_Duck;
  EXPECT_EQ(m_Definition.setFloatParameter(&m_State, 7, 123.0f), 0);
  EXPECT_EQ(m_Definition.setFloatParameter(&m_State, -1, 123.0f), 0);
  // Comparing the whole struct also catches a write that lands in a field next to the parameters.
  EXPECT_EQ(std::memcmp(&before, m_Duck, sizeof(before)), 0);
  m_Definition.setFloatParameter(&m_State, 6, 0.25f);
  EXPECT_FLOAT_EQ(m_Duck->parameters[6], 0.25f);
}

TEST_F(MixerDuck, OnlyTheMakeUpGainWithRatioOneOrASideChainUnderTheKnee) {
  m_Definition.setFloatParameter(&m_State, 4, 6.0f);
  const float makeUp = MixerDecibelToGain(6.0f);
  // A side chain far under threshold - knee (-10 - 10 dB).
  EXPECT_NEAR(GainAfter(0.5f, 0.001f), makeUp, 1e-6f);
  // A loud side chain, but a ratio of 1.
  m_Definition.setFloatParameter(&m_State, 1, 1.0f);
  // 0.9 is about -0.9 dB, some 9 dB over the threshold, so only the ratio keeps the gain at the
  // make-up value.
  EXPECT_NEAR(GainAfter(0.5f, 0.9f), makeUp, 1e-6f);
  // With a ratio of 4 the same side chain ducks.
  m_Definition.setFloatParameter(&m_State, 1, 4.0f);
  EXPECT_LT(GainAfter(0.5f, 0.9f), makeUp * 0.9f);
  float readings[2] = {};
  ASSERT_EQ(m_Definition.getFloatBuffer(&m_State, "Metering", readings, 2), 0);
  // The gain is an amplitude and takes a factor of 20, while the level is converted as a power
  // with a factor of 10.
  EXPECT_NEAR(readings[1], 20.0f * std::log10(m_Duck->gain), 0.05f);
  EXPECT_NEAR(readings[0], 10.0f * std::log10(m_Duck->level), 0.05f);
}

}  // namespace
