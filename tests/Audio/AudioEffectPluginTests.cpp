// The host of native audio effects over the running kit: definitions listed once per name and dropped
// when their plug-in stops offering them, the state a plug-in sees, its callbacks' results as the kit
// gets them, the side-chain buffer's clearing, and the spatializer's choice and data.
#include <cstring>
#include <vector>

#include "Audio/Mixer/MixerTestSupport.h"

namespace {

using mixer_test::kBlock;
using mixer_test::MixerTest;

// What the test plug-ins saw.
struct EffectPluginLog {
  // The counters are static because the host calls plug-ins through plain function pointers, which
  // cannot carry an object. They count from the last Clear.
  static inline int creates = 0, releases = 0, processes = 0;
  // A copy of the state from the latest Create or Doubler call, so its fields can be read after
  // the call has returned.
  static inline AudioEffectState seen{};
  // What Create and Doubler return. 0 means success; a test sets another value to make the plug-in
  // fail.
  static inline int answer = 0;
  static void Clear() { creates = releases = processes = answer = 0, seen = {}; }
  // Counts and records before it answers, so a refused creation is counted too.
  static int Create(AudioEffectState* state) {
    ++creates;
    seen = *state;
    return answer;
  }
  static int Release(AudioEffectState*) {
    ++releases;
    return 0;
  }
  // Samples are interleaved, so the loop covers length * channels values. It uses the output
  // channel count for both buffers, which needs equal counts; the fixture's Read passes 2 and 2.
  static int Doubler(AudioEffectState* state, float* in, float* out, unsigned length, int, int channels) {
    ++processes;
    seen = *state;
    for (size_t s = 0; s < length * static_cast<size_t>(channels); ++s) out[s] = 2.0f * in[s];
    return answer;
  }
  // Serves as a second address for a create callback, so a test can tell which of two definitions
  // with one name was kept.
  static int Other(AudioEffectState*) { return 0; }
};

// Everything not set here stays zero: no callbacks and no parameters. Tests add just the functions
// they need.
AudioEffectDefinition NamedEffect(const char* name, uint32_t flags = 0) {
  AudioEffectDefinition definition{};
  definition.structSize = sizeof(AudioEffectDefinition);
  definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
  definition.flags = flags;
  // Copies at most one character less than the array holds. The array was zeroed, so even a name
  // that fills it stays terminated.
  std::strncpy(definition.name, name, sizeof(definition.name) - 1);
  return definition;
}

// Two plug-ins whose lists the test changes.
struct EffectRegistry {
  // Holds pointers to definitions that are locals of the tests. The lists are static and outlast
  // them, so they have to be emptied between tests.
  static inline std::vector<AudioEffectDefinition*> lists[2];
  static size_t Count() { return 2; }
  // Hands out the vector's own storage, so the answer is good only until the test changes that
  // list.
  static int Definitions(size_t plugin, AudioEffectDefinition*** out) {
    *out = lists[plugin].data();
    return static_cast<int>(lists[plugin].size());
  }
  static void Install() { SetNativeAudioEffectSource({&Count, &Definitions}); }
};

class EffectPluginTest : public MixerTest {
 protected:
  void SetUp() override {
    MixerTest::SetUp();
    EffectPluginLog::Clear();
    // Both lists are emptied before the source is installed, so the host cannot reach definitions
    // of an earlier test through it.
    EffectRegistry::lists[0].clear();
    EffectRegistry::lists[1].clear();
    EffectRegistry::Install();
  }
  // Runs the unit's read as the kit's mixer does, and answers its result.
  audiokit::Result Read(audiokit::DSP* dsp, std::vector<float>& in, std::vector<float>& out, unsigned length) {
    audiokit::DSPState state{dsp, dsp->m_UserData};
    return dsp->m_Description.read(&state, in.data(), out.data(), length, 2, 2);
  }
};

TEST_F(EffectPluginTest, OneEntryPerNameAndDefinitionsThatGoAreDropped) {
  AudioEffectDefinition first = NamedEffect("Echo"), second = NamedEffect("Echo"), other = NamedEffect("Chorus");
  first.create = &EffectPluginLog::Create;
  second.create = &EffectPluginLog::Other;
  EffectRegistry::lists[0] = {&first, &other};
  EffectRegistry::lists[1] = {&second};
  size_t count = 0;
  EffectPluginHandle** list = GetEffectPluginList(&count);
  ASSERT_EQ(count, 2u);
  // The order of the list is not assumed; the echo is looked up by name.
  EffectPluginHandle* echo = std::strcmp(list[0]->plugin->definition.name, "Echo") == 0 ? list[0] : list[1];
  EXPECT_EQ(echo->plugin->definition.create, &EffectPluginLog::Create) << "the first made is kept";
  // The same request again makes nothing new.
  GetEffectPluginList(&count);
  EXPECT_EQ(count, 2u);
  // The first plug-in stops offering its echo. The second one's definition of the same name,
  // passed over until now, takes the free place, so the count stays 2.
  EffectRegistry::lists[0] = {&other};
  list = GetEffectPluginList(&count);
  ASSERT_EQ(count, 2u) << "the second plug-in still offers an echo";
  EffectRegistry::lists[1].clear();
  list = GetEffectPluginList(&count);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(list[0]->plugin->definition.name, "Chorus");
  EffectRegistry::lists[0].clear();
  // An empty list is answered with null and a count of 0, so callers must not index the result
  // before looking at the count.
  EXPECT_EQ(GetEffectPluginList(&count), nullptr);
  EXPECT_EQ(count, 0u);
  // Nothing is listed while audio is disabled.
  EffectRegistry::lists[0] = {&other};
  m_Manager.m_DisableAudio = true;
  EXPECT_EQ(GetEffectPluginList(&count), nullptr);
  EXPECT_EQ(count, 0u);
  m_Manager.m_DisableAudio = false;
}

TEST_F(EffectPluginTest, ThePluginSeesItsStateAndTheHostClock) {
  AudioEffectDefinition definition = NamedEffect("Doubler", kAudioEffectFlagSideChainTarget);
  definition.create = &EffectPluginLog::Create;
  definition.release = &EffectPluginLog::Release;
  definition.process = &EffectPluginLog::Doubler;
  EffectPluginHandle* handle = MakeEffectPlugin(definition);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->keep);
  // Set before the unit is made, because the state that create sees already carries the clock's
  // flags.
  GetAudioHostClock().flags = 3u;
  std::vector<float> sideChain(kBlock * 2, 1.0f);
  int data = 0;
  audiokit::DSP* dsp = CreateEffectDSP(*handle, Kit(), &data, sideChain.data());
  ASSERT_NE(dsp, nullptr);
  ReleaseEffectPlugin(handle);  // the unit keeps the definition alive
  ASSERT_EQ(EffectPluginLog::creates, 1);
  const AudioEffectState& seen = EffectPluginLog::seen;
  EXPECT_EQ(seen.structSize, 80u);
  EXPECT_EQ(seen.hostVersion, 0x10300u);
  EXPECT_EQ(seen.sampleRate, 48000u);
  EXPECT_EQ(seen.dspBufferLength, kBlock);
  // The clock's two bits are joined by the side-chain bit, which comes from the definition's flag.
  // A definition without that flag does not get the bit, as the next test shows.
  EXPECT_EQ(seen.flags, 3u | kAudioEffectStateFlagSideChainTarget);
  EXPECT_EQ(seen.effectData, &data);
  EXPECT_EQ(seen.sideChainBuffer, sideChain.data());
  EXPECT_EQ(seen.hostClock, &GetAudioHostClock());
  EXPECT_EQ(seen.spatializerData, nullptr);

  // The clock has not moved by a block since the last call: the stale side chain goes before the call.
  GetAudioHostClock().dspTick.store(0);
  std::vector<float> in(kBlock * 2, 0.25f), out(in.size());
  EXPECT_EQ(Read(dsp, in, out, kBlock), audiokit::kOK);
  // The plug-in doubles 0.25 to 0.5, which shows that the read went through its process callback.
  EXPECT_EQ(out, std::vector<float>(in.size(), 0.5f));
  EXPECT_EQ(sideChain, std::vector<float>(sideChain.size(), 0.0f));
  // One block later it is kept for the call and cleared after it.
  GetAudioHostClock().dspTick.store(kBlock);
  std::fill(sideChain.begin(), sideChain.end(), 1.0f);
  // From here process answers 7. The kit must see 80 whatever the plug-in's own number is.
  EffectPluginLog::answer = 7;
  EXPECT_EQ(Read(dsp, in, out, kBlock), 80) << "a plug-in's failure reaches the kit as 80";
  EXPECT_EQ(EffectPluginLog::seen.currentDSPTick, kBlock);
  // The previous tick is the 0 of the first read, so the distance is exactly one block, the case
  // in which the side chain counts as fresh.
  EXPECT_EQ(EffectPluginLog::seen.previousDSPTick, 0u);
  EXPECT_EQ(sideChain, std::vector<float>(sideChain.size(), 0.0f));
  // A unit without its state answers 36.
  void* state = nullptr;
  // The state pointer is kept so that it can be put back. The unit needs it at release, where the
  // plug-in's own release is called with it.
  dsp->getUserData(&state);
  dsp->setUserData(nullptr);
  EXPECT_EQ(Read(dsp, in, out, kBlock), audiokit::kErrInvalidHandle);
  dsp->setUserData(state);
  EXPECT_EQ(dsp->release(), audiokit::kOK);
  EXPECT_EQ(EffectPluginLog::releases, 1);
  // The host clock is shared by the whole process, so flags left set would show up in later tests.
  GetAudioHostClock().flags = 0;
}

TEST_F(EffectPluginTest, NullFunctionsSucceedAndPassTheBlock) {
  EffectPluginHandle* handle = MakeEffectPlugin(NamedEffect("Nothing"));
  audiokit::DSP* dsp = CreateEffectDSP(*handle, Kit(), nullptr, nullptr);
  ReleaseEffectPlugin(handle);
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(GetEffectState(dsp)->flags & kAudioEffectStateFlagSideChainTarget, 0u);
  // The output starts at 9, so finding the input there proves a copy and not an untouched buffer.
  std::vector<float> in(kBlock * 2, -0.5f), out(in.size(), 9.0f);
  EXPECT_EQ(Read(dsp, in, out, kBlock), audiokit::kOK);
  EXPECT_EQ(out, in);
  EXPECT_EQ(dsp->setParameter(0, 1.0f), audiokit::kErrInvalidParam) << "no parameters";
  EXPECT_EQ(dsp->release(), audiokit::kOK);
}

TEST_F(EffectPluginTest, AFailingCreateLeavesNoUnit) {
  AudioEffectDefinition definition = NamedEffect("Refuser");
  definition.create = &EffectPluginLog::Create;
  definition.release = &EffectPluginLog::Release;
  EffectPluginLog::answer = 1;
  EffectPluginHandle* handle = MakeEffectPlugin(definition);
  EXPECT_EQ(CreateEffectDSP(*handle, Kit(), nullptr, nullptr), nullptr);
  ReleaseEffectPlugin(handle);
  EXPECT_EQ(EffectPluginLog::creates, 1);
  // Release pairs with a successful create. A plug-in that refused has nothing to release, so its
  // callback must not run.
  EXPECT_EQ(EffectPluginLog::releases, 0);
}

TEST_F(EffectPluginTest, ParametersReachThePluginWithTheirDescriptions) {
  // Static because the callback below has to be a lambda without captures to become a plain
  // function pointer. It is cleared first in case the test runs more than once in a process.
  static std::vector<std::pair<int, float>> sets;
  sets.clear();
  AudioEffectParameterDefinition parameters[2] = {};
  std::strcpy(parameters[0].name, "Depth");
  std::strcpy(parameters[0].unit, "%");
  parameters[0].description = "How deep";
  parameters[0].minimum = 0.0f;
  parameters[0].maximum = 1.0f;
  parameters[0].defaultValue = 0.5f;
  std::strcpy(parameters[1].name, "Rate");
  AudioEffectDefinition definition = NamedEffect("Wobble");
  definition.parameterCount = 2;
  definition.parameters = parameters;
  definition.setFloatParameter = [](AudioEffectState*, int index, float value) {
    sets.push_back({index, value});
    // Index 1 is recorded and then refused, so a failing set can be told from one that never
    // reached the plug-in.
    return index == 1 ? 1 : 0;
  };
  EffectPluginHandle* handle = MakeEffectPlugin(definition);
  parameters[0].description = "changed after";  // the wrapper owns copies
  const audiokit::DSPParameterDescription& kit = handle->plugin->description.parameters[0];
  EXPECT_STREQ(kit.name, "Depth");
  EXPECT_STREQ(kit.label, "%");
  EXPECT_STREQ(kit.description, "How deep");
  EXPECT_FLOAT_EQ(kit.defaultValue, 0.5f);
  EXPECT_EQ(handle->plugin->description.numParameters, 2);
  audiokit::DSP* dsp = CreateEffectDSP(*handle, Kit(), nullptr, nullptr);
  ReleaseEffectPlugin(handle);
  ASSERT_NE(dsp, nullptr);
  EXPECT_EQ(dsp->setParameter(0, 0.75f), audiokit::kOK);
  // The plug-in's own 1 becomes 80, the same translation as for a failing process.
  EXPECT_EQ(dsp->setParameter(1, 2.0f), 80);
  EXPECT_EQ(dsp->setParameter(2, 2.0f), audiokit::kErrInvalidParam);
  // Three values were set but two arrived: index 2 is outside the two parameters and is refused
  // before the plug-in is called.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0], std::make_pair(0, 0.75f));
  dsp->release();
}

TEST_F(EffectPluginTest, TheSpatializerIsChosenByNameAmongSpatializersOnly) {
  AudioEffectDefinition plain = NamedEffect("Room"), spatial = NamedEffect("Spatial", kAudioEffectFlagSpatializer);
  EffectRegistry::lists[0] = {&plain, &spatial};
  struct Case {
    const char* setting;
    const char* found;
  };
  // "Room" is listed but lacks the spatializer flag, and "Spatia" is only the start of a name;
  // neither is found. An empty setting finds nothing either.
  const Case cases[] = {{"Spatial", "Spatial"}, {"Room", nullptr}, {"", nullptr}, {"Spatia", nullptr}};
  for (const Case& c : cases) {
    m_Manager.m_SpatializerPlugin = c.setting;
    EffectPluginHandle* handle = FindSpatializerPlugin();
    if (c.found == nullptr) {
      EXPECT_EQ(handle, nullptr) << c.setting;
    } else {
      ASSERT_NE(handle, nullptr) << c.setting;
      EXPECT_STREQ(handle->plugin->definition.name, c.found);
    }
  }
  EffectPluginHandle* found[4] = {};
  // There is room for four handles, but only the definition with the flag is counted.
  ASSERT_EQ(GetSpatializerPlugins(found, 4), 1u);
  void* data = nullptr;
  audiokit::DSP* dsp = CreateEffectDSP(*found[0], Kit(), nullptr, nullptr, &data);
  ASSERT_NE(dsp, nullptr);
  ASSERT_NE(data, nullptr);
  const auto& spatializer = *static_cast<AudioSpatializerData*>(data);
  // Both matrices start as the identity: in a 4 by 4 array the indices 0, 5, 10 and 15 are the
  // diagonal, which i % 5 == 0 picks out.
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(spatializer.listenerMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_FLOAT_EQ(spatializer.sourceMatrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  }
  dsp->release();
  m_Manager.m_SpatializerPlugin.clear();
}

// The engine's own master unit is made through the host: its state follows the clock's flags (bit 0 once
// an audio update ran, bit 1 while the player is paused), and its process moves the tick.
TEST_F(EffectPluginTest, TheMasterUnitsStateFollowsTheUpdateAndThePause) {
  AudioEffectState* master = GetEffectState(m_Manager.GetMasterDSP());
  ASSERT_NE(master, nullptr);
  GetAudioHostClock().flags = 0;
  std::vector<float> block(kBlock * 2);
  // The tick is shared and goes on across tests, so only the difference is compared.
  const uint64_t tick = GetAudioHostClock().dspTick.load();
  Kit().Mix(block.data(), kBlock);
  EXPECT_EQ(GetAudioHostClock().dspTick.load(), tick + kBlock);
  // The state takes its flags from the clock when the unit runs, so each check of them follows a
  // Mix.
  EXPECT_EQ(master->flags & 3u, 0u);
  m_Manager.Update();
  Kit().Mix(block.data(), kBlock);
  EXPECT_EQ(master->flags & 3u, 1u);
  // The manager sets bit 1 while the player is paused; the unit copies what the clock holds.
  GetAudioHostClock().flags = 3u;
  Kit().Mix(block.data(), kBlock);
  EXPECT_EQ(master->flags & 3u, 3u);
  // The player is not paused, so the update takes bit 1 away again and leaves bit 0: 3 becomes 1.
  m_Manager.Update();
  Kit().Mix(block.data(), kBlock);
  EXPECT_EQ(master->flags & 3u, 1u);
}

}  // namespace
