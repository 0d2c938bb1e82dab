#pragma once
// What the mixer's tests share: the audio manager over the kit's capture output with 512-frame blocks,
// a test mixer object over a constant from the independent Python writer, and the numpy model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

namespace mixer_test {

inline const bool kNoSDLAudio = setenv("SDL_AUDIODRIVER", "orvex-absent", 1) == 0;
constexpr unsigned kBlock = 512;

inline std::string Python(const std::string& script) {
  return std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Audio/Mixer/" + script;
}

// The constant the writer makes for the scenario, with one damage or none; empty when it failed.
inline std::vector<uint8_t> WriteConstant(const audiokit_test::TempFolder& folder, const std::string& scenario,
                                          const std::string& damage = "") {
  const std::string path = folder.File((scenario + "-" + damage + ".bin").c_str());
  const std::string line = Python("mixer_writer.py") + " " + scenario + " '" + path + "' " + damage;
  if (std::system(line.c_str()) != 0) return {};
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The model's largest difference from what the engine recorded; a negative value when it failed.
inline double ModelError(const std::string& arguments) {
  const std::string line = Python("mixer_model.py") + " " + arguments;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return -1.0;
  char text[256] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  const int status = pclose(pipe);
  double error = -1.0;
  if (!got || status != 0 || std::sscanf(text, "max_error %lf", &error) != 1) {
    ADD_FAILURE() << "the model failed: " << line << " -> " << text;
    return -1.0;
  }
  return error;
}

template <class T>
void WriteFloats(const std::string& path, const std::vector<T>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
}

// A mixer object as the asset side would answer it, over a block the test holds; it counts what it
// allocates so a test sees the runtime give everything back.
class TestMixer : public AudioMixerObject {
 public:
  explicit TestMixer(std::vector<uint8_t> constant, const char* name = "Test Mixer")
      : m_Constant(std::move(constant)), m_Name(name) {}
  ~TestMixer() override { ReleaseMixerMemory(*this); }

  const char* GetMixerName() const override { return m_Name; }
  const void* GetMixerConstant(size_t* size) override {
    *size = m_Constant.size();
    return m_Constant.empty() ? nullptr : m_Constant.data();
  }
  uint32_t GetStartSnapshotIndex() const override { return m_StartSnapshot; }
  void OnMixerRuntimeCreated() override { ++m_Created; }
  void* AllocateMixerMemory(size_t size, size_t alignment) override {
    ++m_Live;
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  }
  void FreeMixerMemory(void* memory) override {
    --m_Live;
    std::free(memory);
  }
  bool GetEnableSuspend() const override { return m_EnableSuspend; }
  float GetSuspendThresholdDecibels() const override { return m_ThresholdDecibels; }
  bool GetUpdatesWithUnscaledTime() const override { return false; }
  const AudioMixerGroupObject* GetOutputGroup() const override { return m_Output; }

  std::vector<uint8_t> m_Constant;
  const char* m_Name;
  uint32_t m_StartSnapshot = 0;
  bool m_EnableSuspend = false;
  float m_ThresholdDecibels = -80.0f;
  const AudioMixerGroupObject* m_Output = nullptr;
  int m_Created = 0;
  int m_Live = 0;
};

// The identifier the writer gives group i.
inline AudioMixerGroupObject GroupOf(TestMixer& mixer, uint32_t index) {
  AudioMixerGroupObject group;
  group.mixer = &mixer;
  group.identifier[0] = 0x1000 + index;
  group.identifier[1] = 0x2000 + index;
  group.identifier[2] = 0x3000 + index;
  group.identifier[3] = 0x4000 + index;
  return group;
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audiokit_test::gClock = 0.0;
    audiokit::SetOutputClock(&audiokit_test::TestClock);
    audiokit::SetCaptureOutput(m_Folder.File("capture.wav").c_str());
    m_Manager.Reset();
    m_Manager.m_SampleRate = 48000;
    m_Manager.m_DSPBufferSize = static_cast<int32_t>(kBlock);
    SetManagerInContext(kManagerSlotAudioManager, &m_Manager);
    m_Manager.AfterLoad(0);
    ASSERT_NE(m_Manager.GetKitSystem(), nullptr);
    unsigned length = 0;
    int count = 0;
    m_Manager.GetKitSystem()->getDSPBufferSize(&length, &count);
    ASSERT_EQ(length, kBlock);
  }
  void TearDown() override {
    ReleaseEffectPluginList();
    SetNativeAudioEffectSource({});
    m_Manager.ReleaseBeforeDestroy();
    SetManagerInContext(kManagerSlotAudioManager, nullptr);
    audiokit::ClearInjectedFailures();
    audiokit::SetCaptureOutput(nullptr);
    audiokit::SetOutputClock(nullptr);
  }
  audiokit::System& Kit() { return *m_Manager.GetKitSystem(); }
  // Plays the tone into the group on a channel of its own.
  audiokit::Channel* Play(audiokit_test::Sine& sine, audiokit::ChannelGroup* group) {
    const audiokit::DSPDescription description = sine.Description();
    audiokit::DSP* unit = nullptr;
    EXPECT_EQ(Kit().createDSP(&description, &unit), audiokit::kOK);
    audiokit::Channel* channel = nullptr;
    EXPECT_EQ(Kit().playDSP(-1, unit, false, &channel), audiokit::kOK);
    EXPECT_EQ(channel->setChannelGroup(group), audiokit::kOK);
    m_Units.push_back(unit);
    return channel;
  }

  audiokit_test::TempFolder m_Folder;
  AudioManager m_Manager{kMemBaseObject, CreationMode::Register};
  std::vector<audiokit::DSP*> m_Units;
};

}  // namespace mixer_test
