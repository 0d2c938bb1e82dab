// The mixer's units and a plug-in effect run on a mixing thread while the main thread moves the mixer
// between snapshots, sets exposed values, mutes and solos its groups, suspends and wakes it. Run under
// the thread sanitizer; the mixed output must stay finite throughout.
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "Audio/Mixer/MixerTestSupport.h"

namespace {

using mixer_test::GroupOf;
using mixer_test::kBlock;
using mixer_test::MixerTest;
using mixer_test::TestMixer;

// Called from the mixing thread while the main thread may change the mute flag. The buffers hold
// length times channels samples, so 2 channels at length 4 loop over 8; each is halved, or zeroed
// when muted.
int ThreadedGain(AudioEffectState* state, float* in, float* out, unsigned length, int, int channels) {
  const float gain = (state->flags & kAudioEffectStateFlagMuted) != 0 ? 0.0f : 0.5f;
  for (size_t s = 0; s < length * static_cast<size_t>(channels); ++s) out[s] = in[s] * gain;
  return 0;
}

TEST_F(MixerTest, UnitsOnTheMixingThreadFollowTheMainThreadsChanges) {
  AudioEffectDefinition gain{};
  gain.structSize = sizeof(AudioEffectDefinition);
  std::strcpy(gain.name, "Test Gain");
  gain.parameterCount = 1;
  gain.process = &ThreadedGain;
  // Static so that the captureless lambda below can name it.
  static AudioEffectDefinition* list[] = {&gain};
  SetNativeAudioEffectSource({[]() -> size_t { return 1; }, [](size_t, AudioEffectDefinition*** out) {
                                *out = list;
                                return 1;
                              }});
  TestMixer routing(mixer_test::WriteConstant(m_Folder, "routing"), "Routing");
  TestMixer solo(mixer_test::WriteConstant(m_Folder, "solo"), "Solo");
  routing.m_EnableSuspend = true;
  ASSERT_TRUE(EnsureMixerInitialized(routing));
  ASSERT_TRUE(EnsureMixerInitialized(solo));
  ReconnectOutput(routing);
  ReconnectOutput(solo);
  audiokit_test::Sine voice{440.0, 0.5}, music{220.0, 0.8}, other{330.0, 0.4};
  // Group 3 of the solo mixer is its soloed branch, so this tone is heard.
  AudioMixerGroupObject voiceGroup = GroupOf(routing, 1), musicGroup = GroupOf(routing, 2), soloGroup = GroupOf(solo, 3);
  Play(voice, GetGroupChannelGroup(routing, voiceGroup.identifier));
  Play(music, GetGroupChannelGroup(routing, musicGroup.identifier));
  Play(other, GetGroupChannelGroup(solo, soloGroup.identifier));

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> finite{true};
  std::thread mixing([&] {
    // Room for up to eight channels per frame; samples the mix leaves unwritten stay zero and pass
    // the finite check.
    std::vector<float> out(kBlock * 8);
    while (!stop.load(std::memory_order_acquire)) {
      Kit().Mix(out.data(), kBlock);
      for (float sample : out)
        if (!std::isfinite(sample)) finite.store(false);
      blocks.fetch_add(1, std::memory_order_release);
    }
  });
  AudioMixerMemory& memory = *routing.m_Runtime;
  for (int step = 0; step < 200; ++step) {
    // Every 20 steps of 5 ms the target flips, starting with snapshot 1. A transition lasts 0.05
    // s, or about 10 updates, so the mixer both moves and rests before the next. Starting from the
    // current values avoids a jump.
    if (step % 20 == 0) {
      for (uint32_t p = 0; p < memory.parameterCount; ++p) memory.startValues[p] = memory.currentValues[p];
      memory.targetSnapshot = (step / 20) % 2 == 0 ? 1 : 0;
      memory.duration = 0.05f;
      memory.progress = 0.0f;
    }
    // Negative infinity marks the value as not set, handing it back to the snapshot on two of
    // every three steps.
    memory.exposedValues[0] = step % 3 == 0 ? -6.0f : -std::numeric_limits<float>::infinity();
    UpdateMixer(routing, 0.005f);
    UpdateMixer(solo, 0.005f);
    // Group 2 carries the plug-in, so this flips the flag ThreadedGain reads.
    SetGroupMuted(*solo.m_Runtime, 2, step % 2 == 0);
    // Suspends at steps 25, 75, 125 and 175, with the wake five steps later.
    if (step % 50 == 25) SetProcessingSuspended(memory, true);
    if (step % 50 == 30) UnsuspendProcessing(routing);
    ApplyEffectBypass(routing);
    // Let the mixing thread through a block now and then, so both sides overlap throughout.
    const int seen = blocks.load(std::memory_order_acquire);
    while (step % 10 == 0 && blocks.load(std::memory_order_acquire) == seen) std::this_thread::yield();
  }
  // The thread uses locals by reference, so it must be joined before they go out of scope.
  stop.store(true, std::memory_order_release);
  mixing.join();
  EXPECT_TRUE(finite.load());
  EXPECT_GT(blocks.load(), 20);
}

}  // namespace
