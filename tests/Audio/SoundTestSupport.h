#pragma once
// The sound manager over the audio kit's capture output, with a short tone file to open: the fixture of
// the sound manager's and the clips' tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "AudioKit/AudioKitTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundManager.h"

namespace sound_manager_test {

using audiokit_test::gClock;
using physics_test::ReportRecorder;

inline const bool kNoSDLAudio = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gClock = 0.0;
    audiokit::SetOutputClock(&audiokit_test::TestClock);
    audiokit::SetCaptureOutput(m_Folder.File("capture.wav").c_str());
    m_Manager.Reset();
    m_Manager.m_SampleRate = 48000;
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
    m_Manager.AfterLoad(0);
    ASSERT_NE(GetSoundManager(), nullptr);
    ASSERT_TRUE(audiokit_test::WriteTone(m_Tone, 4800, 1, 48000, "2", 440.0, 0.5));
    m_Resource.m_Source = m_Tone.c_str();
    m_Resource.m_Size = std::filesystem::file_size(m_Tone);
  }
  void TearDown() override {
    m_Manager.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    audiokit::ClearInjectedFailures();
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  SoundManager& Sounds() { return *GetSoundManager(); }
  // Runs updates until the handle's sound leaves the opening states.
  void UpdateUntilOpened(const SoundHandle& handle) {
    while (handle.GetLoadState() == SoundHandleAPI::kLoadStateOpeningFSB ||
           handle.GetLoadState() == SoundHandleAPI::kLoadStateOpeningSubSound) {
      Sounds().Update();
      std::this_thread::yield();
    }
  }

  audiokit_test::TempFolder m_Folder;
  std::string m_Tone = m_Folder.File("tone.wav");
  StreamedResource m_Resource;
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
};

}  // namespace sound_manager_test
