// The kit on SDL2's audio device, with SDL's disk driver standing in for a sound card: what the device
// thread mixed lands in the driver's file (after the silence the device writes until its first block),
// sample for sample as the DSP clock counts it, while the main thread changes the graph and restarts the
// system under the mixing thread's feet.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"

namespace {

using namespace audiokit;

audiokit_test::TempFolder* gFolder = nullptr;

// Heap use off the main thread: the kit's own allocations and this program's operator new.
std::thread::id gMainThread;
std::atomic<long> gOffMainAllocations{0};
void CountOffMain() {
  // Counted from main on, once the main thread is known.
  if (gMainThread != std::thread::id() && std::this_thread::get_id() != gMainThread)
    gOffMainAllocations.fetch_add(1, std::memory_order_relaxed);
}
void* CountingAllocate(unsigned size, uint32_t) {
  CountOffMain();
  return std::malloc(size);
}
void* CountingReallocate(void* pointer, unsigned size, uint32_t) {
  CountOffMain();
  return std::realloc(pointer, size);
}
void CountingFree(void* pointer, uint32_t) { std::free(pointer); }

std::atomic<uint64_t> gHostTick{0};

// What the engine's master unit does: passes the block on and counts it.
Result CountingRead(DSPState*, float* in, float* out, unsigned length, int, int outChannels) {
  for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = in[s];
  gHostTick.fetch_add(length, std::memory_order_relaxed);
  return kOK;
}

// Waits for the condition, polling; false after the deadline.
template <class Condition>
bool WaitFor(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Cuts the stereo float file after its last frame that is not silent; false when it cannot be read or cut.
bool CutTrailingSilence(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<float> samples;
  float block[4096];
  size_t got = 0;
  while ((got = std::fread(block, sizeof(float), 4096, file)) > 0) samples.insert(samples.end(), block, block + got);
  std::fclose(file);
  size_t frames = samples.size() / 2;
  while (frames > 0 && samples[2 * frames - 2] == 0.0f && samples[2 * frames - 1] == 0.0f) --frames;
  std::error_code error;
  std::filesystem::resize_file(path, frames * 2 * sizeof(float), error);
  return !error;
}

TEST(KitDevice, TheDiskDriverWritesWhatTheDeviceThreadMixed) {
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), kOK);
  int drivers = 0;
  ASSERT_EQ(system->getNumDrivers(&drivers), kOK);
  ASSERT_GE(drivers, 1) << "SDL's disk driver offers its device";
  int32_t output = 0;
  ASSERT_EQ(system->setOutput(kOutputSDL), kOK);
  ASSERT_EQ(system->setSoftwareFormat(44100, kSoundFormatPCMFloat, 0, 6, kResamplerLinear), kOK);
  ASSERT_EQ(system->setDSPBufferSize(512, 4), kOK);
  ASSERT_EQ(system->init(64, 0, nullptr), kOK);
  system->getOutput(&output);
  EXPECT_EQ(output, kOutputSDL);
  audiokit_test::Sine sine;
  sine.rate = 44100;
  sine.frequency = 1000;
  sine.amplitude = 0.5;
  const DSPDescription description = sine.Description();
  DSP* unit = nullptr;
  ASSERT_EQ(system->createDSP(&description, &unit), kOK);
  ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  DSP* head = nullptr;
  master->getDSPHead(&head);
  ASSERT_EQ(head->addInput(unit, nullptr), kOK);
  const uint64_t silentBeforeTheTone = audiokit_test::DSPClock(*system) + 512;
  ASSERT_TRUE(WaitFor([&] { return audiokit_test::DSPClock(*system) >= 44100; }));
  ASSERT_EQ(system->close(), kOK);
  EXPECT_EQ(gOffMainAllocations.load(), 0) << "the device thread mixed without allocating";
  const uint64_t mixed = system->GetFramesMixed();
  system->release();
  // SDL may write a block of silence of its own as the device closes, after the last block mixed: the
  // file's trailing silent frames are cut before the peer reads the tone.
  ASSERT_TRUE(CutTrailingSilence(gFolder->File("disk.raw")));
  const audiokit_test::PeerReading reading =
      audiokit_test::ReadWithPeer("raw '" + gFolder->File("disk.raw") + "' 2 44100 1000 0.5");
  // The tone's first frame is silent too (a sine from phase 0), so it goes with the device's silence, and
  // so does every block mixed before the unit joined (as many as this thread took to get there: many on a
  // loaded machine), the one being mixed as it joined perhaps too. SDL may leave the block it mixed as the
  // device closed unwritten; every frame after the silence is the tone's.
  EXPECT_LE(static_cast<uint64_t>(reading.frames), mixed - 1);
  EXPECT_GE(static_cast<uint64_t>(reading.frames) + 512 + silentBeforeTheTone, mixed - 1);
  EXPECT_LT(reading.error, 1e-6);
  EXPECT_NEAR(reading.peak, 0.5, 1e-4);
  EXPECT_NEAR(reading.frequency, 1000.0, 5.0);
}

// A small mono 16-bit WAVE image: a ramp of frames.
std::vector<uint8_t> RampWave(uint32_t frames) {
  std::vector<uint8_t> bytes;
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
  put(36 + frames * 2, 4);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  put(frames * 2, 4);
  for (uint32_t f = 0; f < frames; ++f) put(static_cast<uint16_t>(f * 7), 2);
  return bytes;
}

// The main thread restarts the system, rebuilds its graph and plays, stops and releases sounds while
// SDL's thread mixes; the counting unit on the master group moves the shared tick from the mixing
// thread all the while.
TEST(KitDevice, RestartsAndGraphChangesWhileTheDeviceMixes) {
  System* system = nullptr;
  ASSERT_EQ(System_Create(&system), kOK);
  ASSERT_EQ(system->setOutput(kOutputSDL), kOK);
  ASSERT_EQ(system->setDSPBufferSize(256, 4), kOK);
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(system->init(64, 0, nullptr), kOK);
    DSPDescription counting{};
    std::snprintf(counting.name, sizeof(counting.name), "%s", "Counting");
    counting.read = &CountingRead;
    DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&counting, &unit), kOK);
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(unit, nullptr), kOK);
    const uint64_t before = gHostTick.load();
    const std::vector<uint8_t> wave = RampWave(3000);
    CreateSoundExInfo info{static_cast<unsigned>(wave.size()), nullptr};
    Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wave.data()), kModeOpenMemory | kModeLoopNormal, &info,
                                  &sound),
              kOK);
    for (int i = 0; i < 20; ++i) {
      Channel* channel = nullptr;
      ASSERT_EQ(system->playSound(-1, sound, false, &channel), kOK);
      ASSERT_EQ(channel->setVolume(0.5f), kOK);
      if (i % 2 == 0) {
        ASSERT_EQ(channel->stop(), kOK);
      }
      ChannelGroup* group = nullptr;
      ASSERT_EQ(system->createChannelGroup("g", &group), kOK);
      audiokit_test::Sine sine;
      ASSERT_EQ(group->setVolume(0.5f), kOK);
      ASSERT_EQ(group->release(), kOK);
      uint32_t high = 0, low = 0;
      system->getDSPClock(&high, &low);
    }
    ASSERT_TRUE(WaitFor([&] { return gHostTick.load() > before + 1024; }));
    ASSERT_EQ(sound->release(), kOK);
    ASSERT_EQ(system->close(), kOK);
  }
  system->release();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gMainThread = std::this_thread::get_id();
  Memory_Initialize(nullptr, 0, &CountingAllocate, &CountingReallocate, &CountingFree, kMemoryTypeAll);
  audiokit_test::TempFolder folder;
  gFolder = &folder;
  // Before SDL's audio starts: the disk driver, writing into this run's own folder without pausing.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", folder.File("disk.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  const int result = RUN_ALL_TESTS();
  gFolder = nullptr;
  return result;
}

void* operator new(size_t size) {
  CountOffMain();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
