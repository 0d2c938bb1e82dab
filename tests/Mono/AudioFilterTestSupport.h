#pragma once
// Script audio filters over an audio manager on the kit's capture output at 48 kHz, with the audio
// module installed and script components on game objects: a sine unit of the kit's test support plays
// into "FX_UseVol" so that a test can mix blocks itself and compare them with the sine it computes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AudioFilterScriptState.h"
#include "AudioKit/AudioKitTestSupport.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptBuffers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "ScriptComponentSupport.h"

namespace audio_filter_test {

inline const bool kNoSDLAudio = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;

constexpr unsigned kBlock = 1024;
constexpr int kChannels = 2;

inline audiokit::DSP* AsDSP(DSPHandle* handle) { return reinterpret_cast<audiokit::DSP*>(handle); }

class AudioFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_World.emplace();
    bridge_test::TakeFilterBlocks();
    audiokit_test::gClock = 0.0;
    audiokit::SetOutputClock(&audiokit_test::TestClock);
    audiokit::SetCaptureOutput(m_Folder.File("capture.wav").c_str());
    InitializeAudioModule(nullptr);
    m_Manager.Reset();
    m_Manager.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
    m_Manager.AfterLoad(0);
    ASSERT_NE(System(), nullptr);
    ASSERT_EQ(System()->GetOutputChannels(), kChannels);
  }
  void TearDown() override {
    // The manager goes first, while the scripting manager that made its arrays still runs; the objects
    // then go without a kit.
    m_Manager.ReleaseBeforeDestroy();
    m_World.reset();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    CleanupAudioModule(nullptr);
    audiokit::ClearInjectedFailures();
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }

  audiokit::System* System() const { return m_Manager.GetKitSystem(); }
  bridge_test::ScriptWorld& World() { return *m_World; }

  // An active game object with a listener and the script's component, in that order.
  MonoBehaviour& ListenerWithScript(const char* className, bool enabled = true) {
    GameObject& object = World().Object("ears");
    m_Listener = static_cast<AudioListener*>(AddComponent(object, kClassIDAudioListener, nullptr, nullptr));
    MonoBehaviour& behaviour = World().Attach(object, World().Script("Bridge.Scripts", className));
    behaviour.SetEnabled(enabled);
    object.Activate();
    return behaviour;
  }

  // The sine the mixing reads, half scale, playing into "FX_UseVol" (the listener's filters process it).
  void PlaySine() {
    m_Sine.amplitude = 0.5;
    const audiokit::DSPDescription description = m_Sine.Description();
    ASSERT_EQ(System()->createDSP(&description, &m_SineDSP), audiokit::kOK);
    audiokit::Channel* channel = nullptr;
    ASSERT_EQ(System()->playDSP(-1, m_SineDSP, false, &channel), audiokit::kOK);
    ASSERT_EQ(channel->setChannelGroup(m_Manager.GetChannelGroup_FX_UseVolume()), audiokit::kOK);
  }
  // The sine's frames from first on, interleaved over both channels, times sign.
  static std::vector<float> ExpectedSine(uint64_t first, float sign) {
    std::vector<float> expected(kBlock * kChannels);
    for (unsigned f = 0; f < kBlock; ++f) {
      const float value = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * double(first + f) / 48000.0));
      for (int c = 0; c < kChannels; ++c) expected[f * kChannels + c] = sign * value;
    }
    return expected;
  }
  // One block mixed on the calling thread; false when it is not the sine times sign, sample for sample.
  bool MixMatches(float sign, std::vector<float>& block) {
    block.assign(kBlock * kChannels, 0.0f);
    const uint64_t first = m_Sine.frame;
    System()->Mix(block.data(), kBlock);
    return block == ExpectedSine(first, sign);
  }

  audiokit_test::TempFolder m_Folder;
  std::optional<bridge_test::ScriptWorld> m_World;
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
  AudioListener* m_Listener = nullptr;
  audiokit_test::Sine m_Sine;
  audiokit::DSP* m_SineDSP = nullptr;
};

}  // namespace audio_filter_test
