// The audio mixer's runtime over constants from the independent Python writer: snapshot transitions and
// group gains, the fader ramps, sends, receive and duck of a mixed block against a numpy model, mute and
// solo, effects by type, suspension along the output chain, and damaged blocks refused whole.
#include <cmath>
#include <cstring>
#include <limits>

#include "Audio/Mixer/MixerTestSupport.h"
#include "Foundation/LogCapture.h"

namespace {

using mixer_test::GroupOf;
using mixer_test::kBlock;
using mixer_test::MixerTest;
using mixer_test::TestMixer;
using physics_test::ReportRecorder;

constexpr float kMixerTestNotSet = -std::numeric_limits<float>::infinity();

// What a test plug-in's set-parameter callback was given.
struct MixerParameterSets {
  static int Set(AudioEffectState*, int index, float value) {
    sets.push_back({index, value});
    return 0;
  }
  static inline std::vector<std::pair<int, float>> sets;
};

// Starts the transition the asset side would start: from the values now to the snapshot.
void BeginMixerTransition(AudioMixerMemory& memory, uint32_t snapshot, float duration) {
  for (uint32_t p = 0; p < memory.parameterCount; ++p) memory.startValues[p] = memory.currentValues[p];
  memory.targetSnapshot = snapshot;
  memory.duration = duration;
  memory.progress = 0.0f;
  memory.blend = false;
}

TEST(MixerGain, DecibelsBecomeGainsByTheFastBase2Form) {
  struct Case {
    float decibels, gain, tolerance;
  };
  const Case cases[] = {{-80.0f, 0.0f, 0.0f}, {-120.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {-6.0f, 0.501f, 0.001f},
                        {-20.0f, 0.1f, 0.002f}, {6.0f, 1.995f, 0.01f}, {-79.9f, 1.0116e-4f, 2e-6f}};
  for (const Case& c : cases) EXPECT_NEAR(MixerDecibelToGain(c.decibels), c.gain, c.tolerance) << c.decibels;
  // The approximation is continuous where the exponent's whole part steps.
  EXPECT_NEAR(MixerFastExp2(-1.0f - 1e-6f), MixerFastExp2(-1.0f), 1e-6f);
  EXPECT_NEAR(MixerDecibelToPower(-80.0f), 1e-8f, 1e-9f);
}

TEST_F(MixerTest, TransitionsOfEveryTypeAndTheirGroupGainsMatchTheModel) {
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "transitions"));
  ASSERT_FALSE(mixer.m_Constant.empty());
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  EXPECT_EQ(mixer.m_Created, 1);
  AudioMixerMemory& memory = *mixer.m_Runtime;
  ASSERT_EQ(memory.parameterCount, 10u);
  // The update at creation applied snapshot 0.
  EXPECT_FLOAT_EQ(memory.currentValues[1], -20.0f);
  EXPECT_FLOAT_EQ(memory.vuStates[0].targetGain.load(), 1.0f);

  BeginMixerTransition(memory, 1, 0.5f);
  const float deltas[] = {0.0f, 0.125f, 0.125f, 0.125f, 0.0625f, 0.0625f, 0.25f};
  std::vector<float> recorded;
  std::string arguments = "transitions '" + m_Folder.File("transitions.f32") + "'";
  for (float delta : deltas) {
    UpdateAudioMixerMemory(memory, delta, 0.0f);
    for (uint32_t p = 0; p < memory.parameterCount; ++p) recorded.push_back(memory.currentValues[p]);
    for (uint32_t g = 0; g < memory.groupCount; ++g) recorded.push_back(memory.vuStates[g].targetGain.load());
    arguments += " " + std::to_string(delta);
  }
  mixer_test::WriteFloats(m_Folder.File("transitions.f32"), recorded);
  const double error = mixer_test::ModelError(arguments);
  EXPECT_GE(error, 0.0);
  EXPECT_LT(error, 1e-5);


  // The edges, read directly: row r holds the values after update r.
  const size_t row = memory.parameterCount + memory.groupCount;
  auto at = [&](size_t update, size_t parameter) { return recorded[update * row + parameter]; };
  EXPECT_FLOAT_EQ(at(0, 4), 5.0f);     // jump at start: not at progress 0 ...
  EXPECT_FLOAT_EQ(at(1, 4), -15.0f);   // ... but at the first positive progress
  EXPECT_FLOAT_EQ(at(4, 5), -10.0f);   // jump at end: still the start at 0.875 ...
  EXPECT_FLOAT_EQ(at(5, 5), 12.0f);    // ... the target at 1
  EXPECT_FLOAT_EQ(at(3, 6), 3.0f);     // no such type: the start value stays
  EXPECT_FLOAT_EQ(at(6, 10 + 9), 0.0f);  // -90 dB on group 9: silent
}

// A blend runs every parameter linearly to its own target, whatever the snapshot's types.
TEST_F(MixerTest, ABlendMovesEveryValueLinearlyToItsTarget) {
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "transitions"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  AudioMixerMemory& memory = *mixer.m_Runtime;
  std::vector<float> start(memory.currentValues, memory.currentValues + memory.parameterCount);
  for (uint32_t p = 0; p < memory.parameterCount; ++p) {
    memory.startValues[p] = start[p];
    memory.blendTargets[p] = p == 3 ? start[p] : static_cast<float>(p) - 5.0f;
  }
  memory.blend = true;
  memory.duration = 1.0f;
  memory.progress = 0.0f;
  for (float t : {0.25f, 0.5f, 1.0f}) {
    UpdateAudioMixerMemory(memory, 0.25f * (t == 1.0f ? 2.0f : 1.0f), 0.0f);
    ASSERT_FLOAT_EQ(memory.progress, t);
    for (uint32_t p = 0; p < memory.parameterCount; ++p)
      EXPECT_NEAR(memory.currentValues[p], start[p] + t * (memory.blendTargets[p] - start[p]), 1e-5f) << p << " " << t;
  }
}

TEST_F(MixerTest, OnlyChangedValuesReachTheUnits) {
  MixerParameterSets::sets.clear();
  AudioEffectDefinition gain{};
  gain.structSize = sizeof(AudioEffectDefinition);
  std::strcpy(gain.name, "Test Gain");
  gain.parameterCount = 1;
  gain.setFloatParameter = &MixerParameterSets::Set;
  static AudioEffectDefinition* list[] = {&gain};
  SetNativeAudioEffectSource({[]() -> size_t { return 1; }, [](size_t, AudioEffectDefinition*** out) {
                                *out = list;
                                return 1;
                              }});
  ReportRecorder reports;
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "solo"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  AudioMixerMemory& memory = *mixer.m_Runtime;
  ASSERT_EQ(MixerParameterSets::sets.size(), 1u);  // the creation's update: every value is new
  UpdateMixer(mixer, 0.02f);
  UpdateMixer(mixer, 0.02f);
  EXPECT_EQ(MixerParameterSets::sets.size(), 1u);
  for (uint32_t p = 0; p < memory.parameterCount; ++p) EXPECT_EQ(memory.changed[p], 0) << p;
  // A script's exposed value wins over the snapshot's and is sent once.
  memory.exposedValues[0] = -3.0f;
  UpdateMixer(mixer, 0.02f);
  UpdateMixer(mixer, 0.02f);
  ASSERT_EQ(MixerParameterSets::sets.size(), 2u);
  EXPECT_EQ(MixerParameterSets::sets[1].first, 0);
  EXPECT_FLOAT_EQ(MixerParameterSets::sets[1].second, -3.0f);
  memory.exposedValues[0] = kMixerTestNotSet;
  UpdateMixer(mixer, 0.02f);
  ASSERT_EQ(MixerParameterSets::sets.size(), 3u);
  EXPECT_FLOAT_EQ(MixerParameterSets::sets[2].second, 0.0f);
}

// Voice sends into the duck on Music and into the receive on Bus; halfway the mixer moves to a snapshot
// that closes the duck's send, loosens the duck and lowers every fader. The mixed block equals the model.
TEST_F(MixerTest, FadersSendsReceiveAndDuckMatchTheModel) {
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "routing"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  ReconnectOutput(mixer);
  AudioMixerMemory& memory = *mixer.m_Runtime;
  for (uint32_t e = 0; e < memory.effectCount; ++e) ASSERT_NE(memory.effects[e].dsp, nullptr) << e;
  // Both sends share their targets' buffers.
  EXPECT_EQ(memory.effects[0].sideChainBuffer, memory.effects[1].sideChainBuffer);
  EXPECT_EQ(memory.effects[3].sideChainBuffer, memory.effects[2].sideChainBuffer);
  EXPECT_NE(memory.effects[1].sideChainBuffer, memory.effects[2].sideChainBuffer);

  audiokit_test::Sine voice{440.0, 0.5};
  audiokit_test::Sine music{220.0, 0.8};
  AudioMixerGroupObject voiceGroup = GroupOf(mixer, 1), musicGroup = GroupOf(mixer, 2);
  Play(voice, GetGroupChannelGroup(mixer, voiceGroup.identifier));
  Play(music, GetGroupChannelGroup(mixer, musicGroup.identifier));
  GetAudioHostClock().dspTick.store(0);
  const int blocks = 40, start = 10;
  const float duration = 0.1f;
  const int channels = Kit().GetOutputChannels();
  std::vector<float> output(static_cast<size_t>(blocks) * kBlock * static_cast<size_t>(channels));
  for (int b = 0; b < blocks; ++b) {
    if (b == start) BeginMixerTransition(memory, 1, duration);
    UpdateMixer(mixer, static_cast<float>(kBlock) / 48000.0f);
    Kit().Mix(output.data() + static_cast<size_t>(b) * kBlock * static_cast<size_t>(channels), kBlock);
  }
  ASSERT_EQ(channels, 2);
  mixer_test::WriteFloats(m_Folder.File("routing.f32"), output);
  const double error = mixer_test::ModelError("routing '" + m_Folder.File("routing.f32") + "' " + std::to_string(blocks) +
                                              " " + std::to_string(start) + " " + std::to_string(duration));
  EXPECT_GE(error, 0.0);
  EXPECT_LT(error, 1e-5);

  // The closed send is bypassed; the receive and duck never are.
  bool bypass = false;
  memory.effects[0].dsp->getBypass(&bypass);
  EXPECT_TRUE(bypass);
  memory.effects[1].dsp->getBypass(&bypass);
  EXPECT_FALSE(bypass);
}

TEST_F(MixerTest, SoloMutesAllButTheSoloedBranchAndItsPluginsKnowIt) {
  AudioEffectDefinition gain{};
  gain.structSize = sizeof(AudioEffectDefinition);
  std::strcpy(gain.name, "Test Gain");
  gain.parameterCount = 1;
  static AudioEffectDefinition* list[] = {&gain};
  SetNativeAudioEffectSource({[]() -> size_t { return 1; }, [](size_t, AudioEffectDefinition*** out) {
                                *out = list;
                                return 1;
                              }});
  ReportRecorder reports;
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "solo"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  AudioMixerMemory& memory = *mixer.m_Runtime;
  // Master > A > A1 and Master > B (soloed) > B1 (muted, but inside the solo).
  const bool muted[] = {true, true, true, false, false};
  for (uint32_t g = 0; g < 5; ++g) {
    EXPECT_EQ(memory.groupMuted[g] != 0, muted[g]) << g;
    AudioMixerGroupObject group = GroupOf(mixer, g);
    EXPECT_EQ(GetGroupChannelGroup(mixer, group.identifier), muted[g] ? memory.muteGroup : memory.groups[g]) << g;
    bool kitMute = true;
    memory.groups[g]->getMute(&kitMute);
    EXPECT_FALSE(kitMute) << "the group's own channel group keeps passing audio";
  }
  bool muteGroupMuted = false;
  memory.muteGroup->getMute(&muteGroupMuted);
  EXPECT_TRUE(muteGroupMuted);
  // The plug-in on A1 is told it is muted; the kit effect on B is no plug-in.
  AudioEffectState* state = GetEffectState(memory.effects[0].dsp);
  ASSERT_NE(state, nullptr);
  EXPECT_NE(state->flags & kAudioEffectStateFlagMuted, 0u);
  EXPECT_EQ(GetEffectState(memory.effects[1].dsp), nullptr);
  // The kit effect at 0 dB wet: its own path at full level, the dry path beside it closed.
  ASSERT_NE(memory.effects[1].dsp, nullptr);
  ASSERT_NE(memory.effects[1].dryConnection, nullptr);
  ASSERT_NE(memory.effects[1].wetConnection, nullptr);
  float mix = -1.0f;
  memory.effects[1].wetConnection->getMix(&mix);
  EXPECT_FLOAT_EQ(mix, 1.0f);
  memory.effects[1].dryConnection->getMix(&mix);
  EXPECT_FLOAT_EQ(mix, 0.0f);
  EXPECT_EQ(memory.effects[1].dryConnection->input, memory.groups[3]->m_Mix);
  // The unknown plug-in is reported once; the sends with nowhere to go make nothing and say nothing.
  EXPECT_EQ(reports.Count("Audio effect Nowhere could not be found. Check that the project contains the correct "
                          "native audio plugin libraries and that the importer settings are set up correctly."),
            1);
  EXPECT_EQ(memory.effects[3].dsp, nullptr);
  EXPECT_EQ(memory.effects[4].dsp, nullptr);
  int instantiation = 0;
  for (const auto& report : reports.Reports())
    instantiation += report.message.find("AudioMixer: Instantiation") == 0 ? 1 : 0;
  EXPECT_EQ(instantiation, 0);
  // An identifier of no group answers null.
  const uint32_t nowhere[4] = {1, 2, 3, 4};
  EXPECT_EQ(GetGroupChannelGroup(mixer, nowhere), nullptr);
}

TEST_F(MixerTest, AnEffectTheKitRefusesIsLeftOutWithItsType) {
  audiokit::InjectFailure("System::createDSPByType", audiokit::kErrMemory);
  ReportRecorder reports;
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "solo"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  EXPECT_EQ(mixer.m_Runtime->effects[1].dsp, nullptr);
  EXPECT_EQ(reports.Count("Could not initialise internal audio effect"), 1);
  EXPECT_EQ(reports.Count("AudioMixer: Instantiation of DSP effect of type 7 failed. The target platform does not "
                          "seem to support it.\n"),
            1);
  // Without its plug-in registered, "Test Gain" is not found either, and printed as type 0 by nobody: a
  // missing plug-in goes on with the next effect.
  EXPECT_EQ(reports.Count("AudioMixer: Instantiation of DSP effect of type 0 failed. The target platform does not "
                          "seem to support it.\n"),
            0);
}

TEST_F(MixerTest, ASuspendedMixerWakesAlongItsOutputChain) {
  TestMixer below(mixer_test::WriteConstant(m_Folder, "routing"), "Below");
  TestMixer above(mixer_test::WriteConstant(m_Folder, "transitions"), "Above");
  below.m_EnableSuspend = above.m_EnableSuspend = true;
  const AudioMixerGroupObject into = GroupOf(below, 3);
  above.m_Output = &into;
  ASSERT_TRUE(EnsureMixerInitialized(above));
  ASSERT_TRUE(EnsureMixerInitialized(below));
  ReconnectOutput(below);
  ReconnectOutput(above);
  auto active = [](TestMixer& mixer) {
    audiokit::DSP* head = nullptr;
    mixer.m_Runtime->groups[0]->getDSPHead(&head);
    bool on = false;
    head->getActive(&on);
    return on;
  };
  EXPECT_FALSE(active(above));
  EXPECT_FALSE(active(below));
  UnsuspendProcessing(above);
  EXPECT_TRUE(active(above));
  EXPECT_TRUE(active(below));
  // Something playing keeps it awake and restarts the second before the next suspension.
  audiokit_test::Sine tone;
  AudioMixerGroupObject group = GroupOf(above, 2);
  audiokit::Channel* channel = Play(tone, GetGroupChannelGroup(above, group.identifier));
  UpdateMixer(above, 0.02f);
  EXPECT_TRUE(active(above));
  EXPECT_EQ(above.m_Runtime->vuStates[0].suspendCountdown.load(), 48000);
  // Once nothing plays, the countdown has run out and the level fell below the threshold, it sleeps.
  channel->stop();
  above.m_Runtime->vuStates[0].suspendCountdown.store(0);
  above.m_Runtime->vuStates[0].detectionLevel.store(0.0f);
  UpdateMixer(above, 0.02f);
  EXPECT_FALSE(active(above));
  EXPECT_EQ(above.m_Runtime->vuStates[0].suspendCountdown.load(), -1);
  EXPECT_TRUE(active(below));
}

TEST_F(MixerTest, AnOutputIntoAMixerThatCannotRunGoesToTheDeviceGroup) {
  ReportRecorder reports;
  TestMixer broken(std::vector<uint8_t>{}, "Broken");
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "transitions"), "Routed");
  const AudioMixerGroupObject into = GroupOf(broken, 0);
  mixer.m_Output = &into;
  ReconnectOutput(mixer);
  EXPECT_EQ(reports.Count("Invalid AudioMixerGroup output for mixer: Routed, routing directly to device output."), 1);
  EXPECT_EQ(reports.Count("Mixer is not initialized"), 1);
  audiokit::ChannelGroup* parent = nullptr;
  mixer.m_Runtime->groups[0]->getParentGroup(&parent);
  EXPECT_EQ(parent, m_Manager.GetChannelGroup_FX_UseVolume());
}

// A damaged block is refused whole: the mixer stays uninitialised and says so, and nothing of the block
// is read past its end.
TEST_F(MixerTest, ADamagedBlockLeavesTheMixerUninitialised) {
  const char* damages[] = {"groups-count",    "groups-offset",       "groups-negative",     "effects-count",
                           "effects-offset",  "snapshots-count",     "no-snapshot",         "snapshot-values",
                           "snapshot-values-offset", "override-count", "override-negative", "override-index",
                           "volume-index",    "parent-loop",         "parent-out",          "effect-group",
                           "send-target",     "wet-index",           "effect-params",       "effect-param-index",
                           "effect-type-zero", "plugin-name-missing", "send-buffers",       "group-name-unended",
                           "exposed-count",   "exposed-index",       "cut-header"};
  for (const char* damage : damages) {
    ReportRecorder reports;
    TestMixer mixer(mixer_test::WriteConstant(m_Folder, "routing", damage));
    ASSERT_FALSE(mixer.m_Constant.empty()) << damage;
    AudioMixerGroupObject group = GroupOf(mixer, 1);
    EXPECT_EQ(GetGroupChannelGroup(mixer, group.identifier), nullptr) << damage;
    UpdateMixer(mixer, 0.02f);
    UnsuspendProcessing(mixer);
    EXPECT_EQ(mixer.m_Runtime, nullptr) << damage;
    // Said once for the mixer, not at each of the three requests.
    EXPECT_EQ(reports.Count("Mixer is not initialized"), 1) << damage;
    EXPECT_EQ(mixer.m_Live, 0) << damage;
  }
  // The same block undamaged runs, and gives back all it took.
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "routing"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  ReleaseMixerMemory(mixer);
  EXPECT_EQ(mixer.m_Live, 0);
}

TEST_F(MixerTest, NothingHappensWhileAudioIsDisabled) {
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "transitions"));
  m_Manager.m_DisableAudio = true;
  EXPECT_FALSE(EnsureMixerInitialized(mixer));
  AudioMixerGroupObject group = GroupOf(mixer, 0);
  EXPECT_EQ(GetGroupChannelGroup(mixer, group.identifier), nullptr);
  UpdateMixer(mixer, 0.1f);
  EXPECT_EQ(mixer.m_Runtime, nullptr);
  m_Manager.m_DisableAudio = false;
}

TEST_F(MixerTest, KitFailuresArePrintedToTheConsoleWithTheirLine) {
  audiokit::InjectFailure("ChannelGroup::setGain", audiokit::kErrInvalidHandle);
  LogCapture console;
  TestMixer mixer(mixer_test::WriteConstant(m_Folder, "transitions"));
  ASSERT_TRUE(EnsureMixerInitialized(mixer));
  EXPECT_TRUE(console.Contains("FMOD error in Runtime/Audio/mixer/audiomixerruntime line 728: code=" +
                               std::string(audiokit::ErrorString(audiokit::kErrInvalidHandle)) + " (36)\n"))
      << console.All();
}

}  // namespace
