// The audio manager on SDL2's audio device, with SDL's disk driver standing in for a sound card: SDL's
// mixing thread moves the shared DSP tick through the master unit while the main thread reloads the
// audio system again and again (a changed buffer length each time) and reads the tick and the clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Runtime/Audio/AudioManager.h"

namespace {

// Before any test, so before SDL's audio starts: the disk driver, writing into this run's own folder
// without pausing between blocks.
std::string MakeDiskFolder() {
  char name[] = "/tmp/orvex_audio_device_XXXXXX";
  if (mkdtemp(name) == nullptr) return "";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (std::string(name) + "/disk.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  return name;
}
const std::string gDiskFolder = MakeDiskFolder();
struct RemoveDiskFolder {
  ~RemoveDiskFolder() {
    std::error_code ignored;
    if (!gDiskFolder.empty()) std::filesystem::remove_all(gDiskFolder, ignored);
  }
} gRemoveDiskFolder;

template <class Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(AudioManagerDevice, TheMixingThreadMovesTheTickWhileTheMainThreadReloads) {
  ASSERT_FALSE(gDiskFolder.empty());
  AudioManager manager(kMemBaseObject, CreationMode::Register);
  manager.Reset();
  SetManagerInContext(kManagerSlotAudioManager, &manager);
  manager.AfterLoad(0);
  ASSERT_NE(manager.GetKitSystem(), nullptr);
  int32_t output = -1;
  manager.GetKitSystem()->getOutput(&output);
  ASSERT_EQ(output, audiokit::kOutputSDL);
  AudioHostClock& clock = GetAudioHostClock();
  for (int round = 0; round < 8; ++round) {
    const uint64_t before = clock.dspTick.load();
    ASSERT_TRUE(WaitFor([&] {
      manager.SetVolume(round % 2 ? 0.5f : 1.0f);
      return clock.dspTick.load() > before + 2048 && manager.GetDSPClock() > 0;
    })) << round;
    manager.m_DSPBufferSize = round % 2 ? 256 : 512;
    manager.AfterLoad(0);
    ASSERT_NE(manager.GetKitSystem(), nullptr) << round;
    ASSERT_NE(manager.GetChannelGroup_FX_UseVolume(), nullptr) << round;
    EXPECT_EQ(clock.dspBufferLength, static_cast<uint32_t>(manager.m_DSPBufferSize)) << round;
  }
  manager.ReleaseBeforeDestroy();
  SetManagerInContext(kManagerSlotAudioManager, nullptr);
}

}  // namespace
