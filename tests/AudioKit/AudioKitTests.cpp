// The audio kit's mixer through its clocked outputs: groups and units mix what the graph says, the
// capture writes exactly the frames the clock reached, and mixing a block allocates nothing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"

namespace {

using namespace audiokit;
using audiokit_test::gClock;

// Two separate tallies: gHeapCalls counts calls of the global operator new replaced further down,
// gKitAllocations counts what the kit asks of the hooks below. They are atomic because a
// non-blocking open works on a thread of its own.
std::atomic<long> gHeapCalls{0};
std::atomic<long> gKitAllocations{0};

// Takes memory straight from malloc and not through operator new, so a kit allocation raises
// gKitAllocations and leaves gHeapCalls alone. The tests that compare the two rely on this.
void* CountingAllocate(unsigned size, uint32_t) {
  gKitAllocations.fetch_add(1);
  return std::malloc(size);
}
// Counts as an allocation even when the block shrinks or stays where it is, so a test that expects
// no change also rules out resizing.
void* CountingReallocate(void* pointer, unsigned size, uint32_t) {
  gKitAllocations.fetch_add(1);
  return std::realloc(pointer, size);
}
// Frees are not counted. It has to be free, because both hooks above hand out malloc memory.
void CountingFree(void* pointer, uint32_t) { std::free(pointer); }

// Gives each test a fresh system on a clock that stands still until the test moves gClock. Time
// passes for the mixer when gClock is raised and update or close is called, or when a test calls
// Mix itself.
class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks go in before the system is created, so that the system's own memory is taken and
    // given back through the same set.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, &CountingAllocate, &CountingReallocate, &CountingFree, kMemoryTypeAll), kOK);
    // gClock is a global and keeps the value the previous test left, so it goes back to zero
    // before the system can read it.
    gClock = 0.0;
    SetOutputClock(&audiokit_test::TestClock);
    ASSERT_EQ(System_Create(&m_System), kOK);
  }
  // Runs even when SetUp failed, hence the null check. The system goes first, while its clock and
  // memory hooks are still in place. Putting the hooks back before the release would free counted
  // memory through another set. The clock, capture path, injected failures and hooks are
  // process-wide and would otherwise reach the next test.
  void TearDown() override {
    if (m_System != nullptr) m_System->release();
    SetOutputClock(nullptr);
    SetCaptureOutput(nullptr);
    ClearInjectedFailures();
    Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, kMemoryTypeAll);
  }
  // Starts the system on a capture file at the given rate. The path and format are set before
  // init, which opens the output. It can be called again on the same system after close, as the
  // tests that loop over cases do. A failed ASSERT leaves this helper but not the test that called
  // it.
  void StartCapture(const std::string& path, int rate = 48000) {
    SetCaptureOutput(path.c_str());
    ASSERT_EQ(m_System->setSoftwareFormat(rate, kSoundFormatPCMFloat, 0, 6, kResamplerLinear), kOK);
    ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
    int32_t output = 0;
    // No test step chose an output here: having a capture path set is enough for init to pick the
    // capture.
    m_System->getOutput(&output);
    ASSERT_EQ(output, kOutputCapture);
  }
  // Feeds a sine into whatever unit is the group's head at the moment of the call. After addDSP
  // the head is the added unit, so a test that wants the tone under its effect calls Play first.
  // The unit reads and advances the caller's own Sine through a pointer, so that object must live
  // as long as blocks are mixed.
  DSP* Play(audiokit_test::Sine& sine, ChannelGroup& group) {
    const DSPDescription description = sine.Description();
    DSP* unit = nullptr;
    EXPECT_EQ(m_System->createDSP(&description, &unit), kOK);
    DSP* head = nullptr;
    EXPECT_EQ(group.getDSPHead(&head), kOK);
    EXPECT_EQ(head->addInput(unit, nullptr), kOK);
    return unit;
  }

  System* m_System = nullptr;
  audiokit_test::TempFolder m_Folder;
};

// Drives the capture by uneven clock steps and has the Python peer read the file twice, once while
// it is still open and once after close.
TEST_F(KitTest, TheCaptureHoldsExactlyTheFramesTheClockReached) {
  const std::string path = m_Folder.File("capture.wav");
  StartCapture(path);
  audiokit_test::Sine sine;
  ChannelGroup* master = nullptr;
  ASSERT_EQ(m_System->getMasterChannelGroup(&master), kOK);
  Play(sine, *master);
  // Steps that do not fall on block boundaries, and one that stands still.
  for (double t : {0.0, 0.01, 0.25, 0.25, 0.5}) {
    // At 48000 Hz the steps reach frames 0, 480, 12000, 12000 and 24000. The repeated 0.25 must
    // add nothing.
    gClock = t;
    ASSERT_EQ(m_System->update(), kOK);
    // The small addend keeps the cast, which cuts off fractions, from losing a frame when a
    // product such as 0.01 * 48000 lands just under its whole number.
    EXPECT_EQ(audiokit_test::DSPClock(*m_System), static_cast<uint64_t>(t * 48000 + 1e-6)) << t;
  }
  // The file is whole after every update, not only once closed.
  audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + path + "'");
  // 0.5 s at 48000 Hz, read before close, so the header must already state the right length.
  EXPECT_EQ(reading.frames, 24000);
  // The clock moves without an update, so the 12000 frames from 0.5 s to 0.75 s can come from
  // close alone.
  gClock = 0.75;
  ASSERT_EQ(m_System->close(), kOK);
  reading = audiokit_test::ReadWithPeer("wav '" + path + "'");
  EXPECT_EQ(reading.channels, 2);
  EXPECT_EQ(reading.rate, 48000);
  // The mixer was asked for float samples, yet the file holds two bytes per sample. One 16-bit
  // step is about 0.00003, well inside the peak's tolerance.
  EXPECT_EQ(reading.width, 2);
  EXPECT_EQ(reading.frames, 36000) << "closing renders what the clock reached since the last update";
  EXPECT_NEAR(reading.peak, 1.0, 1e-3);
  EXPECT_NEAR(reading.frequency, 440.0, 2.0);
}

// Chains a sine, a connection, an inner group and an outer group, and compares the captured peak
// with the product of the three factors. Each case closes the system and starts it again on a new
// file.
TEST_F(KitTest, GroupVolumesMultiplyDownTheChain) {
  struct Case {
    float outer, inner, connection;
    double peak;
  };
  // The fourth case, for example, gives 1.0 * 0.25 * 0.5 = 0.125. The last has a silent outer
  // group, which must mute everything below it.
  const Case cases[] = {{1.0f, 1.0f, 1.0f, 1.0}, {0.5f, 1.0f, 1.0f, 0.5}, {0.5f, 0.5f, 1.0f, 0.25},
                        {1.0f, 0.25f, 0.5f, 0.125}, {0.0f, 1.0f, 1.0f, 0.0}};
  int index = 0;
  for (const Case& c : cases) {
    const std::string path = m_Folder.File(("groups" + std::to_string(index++) + ".wav").c_str());
    // A capture counts its frames from the clock at init. Left at the previous case's 0.1, the
    // clock would not move before close and the file would hold no frames.
    gClock = 0.0;
    StartCapture(path);
    ChannelGroup* outer = nullptr;
    ChannelGroup* inner = nullptr;
    // Neither group is attached to the master here. The tone reaches the capture, so a new group
    // already feeds the output until it is added to another.
    ASSERT_EQ(m_System->createChannelGroup("outer", &outer), kOK);
    ASSERT_EQ(m_System->createChannelGroup("inner", &inner), kOK);
    ASSERT_EQ(outer->addGroup(inner), kOK);
    ChannelGroup* parent = nullptr;
    inner->getParentGroup(&parent);
    EXPECT_EQ(parent, outer);
    ASSERT_EQ(outer->setVolume(c.outer), kOK);
    ASSERT_EQ(inner->setVolume(c.inner), kOK);
    audiokit_test::Sine sine;
    DSP* unit = Play(sine, *inner);
    DSPConnection* connection = nullptr;
    DSP* output = nullptr;
    // Play passes no place for the connection, so it is fetched from the unit's side: output 0 is
    // the link into the inner group's head. The mix belongs to that link and not to the unit.
    ASSERT_EQ(unit->getOutput(0, &output, &connection), kOK);
    ASSERT_EQ(connection->setMix(c.connection), kOK);
    gClock = 0.1;
    m_System->update();
    m_System->close();
    const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + path + "'");
    EXPECT_EQ(reading.frames, 4800);
    EXPECT_NEAR(reading.peak, c.peak, 2e-4) << c.outer << " " << c.inner << " " << c.connection;
  }
}

// A unit added on top of a group reads what the group mixed; bypassed, the block passes unchanged.
TEST_F(KitTest, AUnitOnTopOfAGroupProcessesItsMixUnlessBypassed) {
  const std::string path = m_Folder.File("chain.wav");
  StartCapture(path);
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("fx", &group), kOK);
  group->setVolume(0.25f);
  audiokit_test::Sine sine;
  // This has to come before addDSP, so that the tone enters the group's own mix and not the
  // doubler directly.
  Play(sine, *group);
  // Value initialisation leaves the callbacks that are not set as null, so this unit has nothing
  // but a read function.
  DSPDescription doubler{};
  std::snprintf(doubler.name, sizeof(doubler.name), "%s", "Doubler");
  doubler.read = [](DSPState*, float* in, float* out, unsigned length, int, int outChannels) {
    for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = in[s] * 2.0f;
    return kOK;
  };
  DSP* unit = nullptr;
  ASSERT_EQ(m_System->createDSP(&doubler, &unit), kOK);
  // The new unit becomes the head and the former head becomes its input. The checks below walk
  // that order from the top down.
  ASSERT_EQ(group->addDSP(unit, nullptr), kOK);
  DSP* head = nullptr;
  group->getDSPHead(&head);
  EXPECT_EQ(head, unit);
  DSP* below = nullptr;
  ASSERT_EQ(unit->getInput(0, &below, nullptr), kOK);
  char name[32] = {};
  below->getInfo(name, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "ChannelGroup");

  // This update renders frames 0 to 4799 through the doubler, which gives 0.25 * 2 = 0.5. The
  // bypass is switched between two updates, so it takes effect from frame 4800 and leaves 0.25
  // after it.
  gClock = 0.1;
  m_System->update();
  unit->setBypass(true);
  gClock = 0.2;
  m_System->update();
  m_System->close();
  // The first half peaks at 0.5, the second at 0.25: the whole file's peak is the first half's.
  const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + path + "'");
  EXPECT_EQ(reading.frames, 9600);
  EXPECT_NEAR(reading.peak, 0.5, 2e-4);
}

// A user unit's output block holds its input when the callback starts: one that leaves it alone passes
// the block, one that fails passes it whatever it wrote, and the counts it is handed are equal.
TEST_F(KitTest, AUserUnitsOutputStartsAsItsInput) {
  struct Case {
    const char* name;
    DSPReadCallback read;
    float gain;
  };
  // The callbacks are plain function pointers, and a lambda converts to one only without captures,
  // so the counter must be static.
  static int s_Calls = 0;
  const Case cases[] = {
      {"untouched",
       [](DSPState*, float*, float*, unsigned, int inChannels, int outChannels) {
         ++s_Calls;
         return inChannels == outChannels ? kOK : kErrInvalidParam;
       },
       1.0f},
      {"fails after writing",
       [](DSPState*, float*, float* out, unsigned length, int, int outChannels) {
         ++s_Calls;
         // 7.0 lies far outside the tone's range of -1 to 1, so a block kept from the failed
         // callback could not pass for the input.
         for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = 7.0f;
         return kErrInvalidParam;
       },
       1.0f},
      {"halves in place",
       [](DSPState*, float*, float* out, unsigned length, int, int outChannels) {
         ++s_Calls;
         // Reads out before writing it, which gives half the tone only if the block already holds
         // the input when the callback starts.
         for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] *= 0.5f;
         return kOK;
       },
       0.5f},
  };
  SetCaptureOutput(nullptr);
  // With no sound device and no capture the test calls Mix itself and compares the floats, with no
  // file format in between.
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(8, 0, nullptr), kOK);
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("fx", &group), kOK);
  audiokit_test::Sine sine;
  Play(sine, *group);
  constexpr unsigned kFrames = 256;
  const int channels = m_System->GetOutputChannels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DSPDescription description{};
    description.read = c.read;
    DSP* unit = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &unit), kOK);
    ASSERT_EQ(group->addDSP(unit, nullptr), kOK);
    s_Calls = 0;
    // The sine runs on from case to case, so the expected block starts at the frame it has
    // reached: 0, then 256, then 512.
    const uint64_t first = sine.frame;
    std::vector<float> block(kFrames * static_cast<size_t>(channels));
    m_System->Mix(block.data(), kFrames);
    // A single call shows that the 256 frames were mixed as one block and that the unit ran once.
    EXPECT_EQ(s_Calls, 1);
    bool same = true;
    for (unsigned f = 0; f < kFrames; ++f) {
      const float value = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * double(first + f) / 48000.0));
      // Exact comparison works because the value above repeats the arithmetic of Sine::Read, the
      // gains on the way are 1, and halving a float of this size loses nothing.
      for (int ch = 0; ch < channels; ++ch) same = same && block[f * channels + ch] == value * c.gain;
    }
    EXPECT_TRUE(same);
    // Takes the unit off the group again. Left there, it would run along with the next case's unit
    // and raise s_Calls to 2.
    ASSERT_EQ(unit->release(), kOK);
  }
}

// Once b feeds a, three ways of closing a circle must fail: group into group, the same link made
// between their head units, and a unit reading itself.
TEST_F(KitTest, AConnectionThatWouldLoopIsRefused) {
  StartCapture(m_Folder.File("loop.wav"));
  ChannelGroup* a = nullptr;
  ChannelGroup* b = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("a", &a), kOK);
  ASSERT_EQ(m_System->createChannelGroup("b", &b), kOK);
  ASSERT_EQ(a->addGroup(b), kOK);
  EXPECT_EQ(b->addGroup(a), kErrInvalidParam);
  DSP* headA = nullptr;
  DSP* headB = nullptr;
  a->getDSPHead(&headA);
  b->getDSPHead(&headB);
  EXPECT_EQ(headB->addInput(headA, nullptr), kErrInvalidParam);
  EXPECT_EQ(headA->addInput(headA, nullptr), kErrInvalidParam);
}

// Builds a busy graph, lets it run once, then moves every voice and the clock a hundred times and
// requires both allocation counters to stand still.
TEST_F(KitTest, MixingABlockAllocatesNothing) {
  SetCaptureOutput(nullptr);
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  ChannelGroup* groups[4] = {};
  for (ChannelGroup*& group : groups) ASSERT_EQ(m_System->createChannelGroup("g", &group), kOK);
  audiokit_test::Sine sines[8];
  // Eight tones over four groups, so each group has two inputs to sum: sines 0 and 4 share the
  // first, 1 and 5 the second.
  for (int i = 0; i < 8; ++i) Play(sines[i], *groups[i % 4]);
  // Sounds read through the resampler, panned and placed in 3D, moving (so their Doppler factor and
  // gains change every block), mono and stereo, looping.
  const std::string mono = m_Folder.File("mono.wav"), stereo = m_Folder.File("stereo.wav");
  // Neither file is at 48000 Hz, so their voices need rate conversion. They last about 0.18 s and
  // 0.09 s at their own rates, so they must loop to sound through the two seconds below.
  ASSERT_TRUE(audiokit_test::WriteTone(mono, 4000, 1, 22050, "2", 440.0, 0.25));
  ASSERT_TRUE(audiokit_test::WriteTone(stereo, 4000, 2, 44100, "2", 440.0, 0.25));
  std::vector<Channel*> voices;
  for (const std::string& path : {mono, stereo}) {
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeLoopNormal | kMode3D, nullptr, &sound), kOK);
    for (int v = 0; v < 4; ++v) {
      Channel* channel = nullptr;
      ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
      float frequency = 0.0f;
      channel->getFrequency(&frequency);
      // The four voices of a sound play at 0.6, 1.1, 1.6 and 2.1 times its rate, which covers
      // reading both slower and faster than recorded.
      ASSERT_EQ(channel->setFrequency(frequency * (0.6f + 0.5f * v)), kOK);
      ASSERT_EQ(channel->setPan(-0.5f + 0.3f * v), kOK);
      ASSERT_EQ(channel->set3DPanLevel(0.3f * v), kOK);
      ASSERT_EQ(channel->set3DSpread(40.0f * v), kOK);
      voices.push_back(channel);
    }
  }
  // One update runs before the counters are read, so buffers set up on first use do not count
  // against the steady state.
  gClock = 0.05;
  m_System->update();
  const long kitBefore = gKitAllocations.load();
  const long heapBefore = gHeapCalls.load();
  for (int step = 1; step <= 100; ++step) {
    // The counters see the whole process, so this loop must not allocate either. A string built or
    // a vector grown in here would fail the test without the kit having done anything.
    for (size_t v = 0; v < voices.size(); ++v) {
      const float position[3] = {std::sin(0.1f * float(step + v)) * 10.0f, 0.0f, std::cos(0.1f * float(step)) * 10.0f};
      const float velocity[3] = {5.0f * float(v), 0.0f, -3.0f};
      ASSERT_EQ(voices[v]->set3DAttributes(position, velocity), kOK);
    }
    // A step of 0.0213 s is 1022.4 frames at 48000 Hz, so the frames due vary from update to
    // update and do not settle on one block length.
    gClock = 0.05 + step * 0.0213;
    m_System->update();
  }
  EXPECT_EQ(gKitAllocations.load(), kitBefore);
  EXPECT_EQ(gHeapCalls.load(), heapBefore);
  // Shows that the loop really mixed: the clock ends at 2.18 s, about 104640 frames. Without this,
  // a mixer that did nothing would pass the two checks above.
  EXPECT_GT(audiokit_test::DSPClock(*m_System), uint64_t{100000});
}

// Units feeding one group take turns in one block: whatever a sibling mixed before must not reach a
// unit without inputs whose callback leaves its block alone or fails, and a unit read by two outputs
// keeps its result for the second. Every value and mix is exact in floats, so the sum is exact in any
// order; block lengths off the vector width reach the loops' tails.
TEST_F(KitTest, UnitsSharingAGroupSumExactlyWhateverTheirCallbacksLeave) {
  // Mixes units that write, leave or fail side by side in one group and compares each sample with
  // a sum worked out by hand.
  SetCaptureOutput(nullptr);
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(8, 0, nullptr), kOK);
  ChannelGroup* master = nullptr;
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->getMasterChannelGroup(&master), kOK);
  ASSERT_EQ(m_System->createChannelGroup("g", &group), kOK);
  ASSERT_EQ(group->setVolume(0.5f), kOK);
  DSP* groupHead = nullptr;
  DSP* masterHead = nullptr;
  group->getDSPHead(&groupHead);
  master->getDSPHead(&masterHead);
  // A unit writes its base plus the sample's index modulo 8; the others leave the block or fail.
  auto pattern = [](DSPState* state, float*, float* out, unsigned length, int, int outChannels) {
    const float base = *static_cast<const float*>(state->pluginData);
    for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = base + float(s % 8);
    return kOK;
  };
  DSPReadCallback untouched = [](DSPState*, float*, float*, unsigned, int, int) { return kOK; };
  DSPReadCallback failing = [](DSPState*, float*, float* out, unsigned length, int, int outChannels) {
    for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = 7.0f;
    return kErrInvalidParam;
  };
  // Powers of two set far apart keep the sums exact and make a missing or doubled unit change the
  // result visibly.
  float bases[] = {16.0f, 64.0f, 256.0f};
  struct Unit {
    DSPReadCallback read;
    float* base;
    float mix;
  };
  // The silent units sit between and after the writing ones, so a sibling's block is there to be
  // picked up by mistake. Those with no base never read their pointer.
  const Unit units[] = {{pattern, &bases[0], 1.0f}, {untouched, nullptr, 1.0f}, {pattern, &bases[1], 0.25f},
                        {failing, nullptr, 1.0f}, {untouched, nullptr, 0.5f}};

  // Read by the group, first, and straight by the master, after the group: the group's later inputs
  // must not take its place.
  DSPDescription shared{};
  shared.read = pattern;
  shared.userData = &bases[2];
  DSP* sharedUnit = nullptr;
  ASSERT_EQ(m_System->createDSP(&shared, &sharedUnit), kOK);
  DSPConnection* toGroup = nullptr;
  DSPConnection* toMaster = nullptr;
  // The order of these calls matters: the shared unit becomes the group's first input, ahead of
  // the units added in the loop below, which then run while its result is still wanted by the
  // master.
  ASSERT_EQ(groupHead->addInput(sharedUnit, &toGroup), kOK);
  ASSERT_EQ(toGroup->setMix(0.5f), kOK);
  ASSERT_EQ(masterHead->addInput(sharedUnit, &toMaster), kOK);
  ASSERT_EQ(toMaster->setMix(0.125f), kOK);
  for (const Unit& u : units) {
    DSPDescription description{};
    description.read = u.read;
    description.userData = u.base;
    DSP* unit = nullptr;
    ASSERT_EQ(m_System->createDSP(&description, &unit), kOK);
    DSPConnection* connection = nullptr;
    ASSERT_EQ(groupHead->addInput(unit, &connection), kOK);
    ASSERT_EQ(connection->setMix(u.mix), kOK);
  }

  const int channels = m_System->GetOutputChannels();
  for (unsigned frames : {256u, 37u, 1u}) {
    SCOPED_TRACE(frames);
    // Filled with -1, so a sample that Mix skipped or merely added to would miss the expected
    // value, which is never below 112.
    std::vector<float> block(frames * static_cast<size_t>(channels), -1.0f);
    m_System->Mix(block.data(), frames);
    int wrong = 0;
    for (size_t s = 0; s < block.size(); ++s) {
      const float step = float(s % 8);
      // At step 0 this is 16 + 64 * 0.25 + 256 * 0.5 = 160. Halved by the group's volume it is 80,
      // and the master's own link adds 256 * 0.125 = 32, so 112. The untouched and failing units
      // must add zero; a leaked 7.0 would add to the group's sum.
      const float groupSum = (16.0f + step) + (64.0f + step) * 0.25f + (256.0f + step) * 0.5f;
      if (block[s] != groupSum * 0.5f + (256.0f + step) * 0.125f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A muted group passes silence on while its channels play; the gain a group is given is for its
// readers and changes nothing of the mix.
TEST_F(KitTest, AMutedGroupIsSilentAndItsGainIsOnlyKept) {
  SetCaptureOutput(nullptr);
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("g", &group), kOK);
  audiokit_test::Sine sine{440.0, 0.5};
  Play(sine, *group);
  // If the gain took part in the mix, the peak below would be 0.125 and not 0.5.
  ASSERT_EQ(group->setGain(0.25f), kOK);
  std::vector<float> block(256 * 2);
  // Each call mixes the next 256 frames. A 440 Hz cycle takes about 109 frames at 48000 Hz, so
  // every block holds at least two full cycles and its peak can be compared with the amplitude.
  auto peak = [&] {
    m_System->Mix(block.data(), 256);
    float loudest = 0.0f;
    for (float sample : block) loudest = std::max(loudest, std::abs(sample));
    return loudest;
  };
  EXPECT_NEAR(peak(), 0.5f, 1e-3f);
  ASSERT_EQ(group->setMute(true), kOK);
  // Compared exactly: a muted group must give true zeros and not a very quiet tone.
  EXPECT_EQ(peak(), 0.0f);
  bool mute = false;
  group->getMute(&mute);
  EXPECT_TRUE(mute);
  ASSERT_EQ(group->setMute(false), kOK);
  EXPECT_NEAR(peak(), 0.5f, 1e-3f);
  float gain = 0.0f;
  group->getGain(&gain);
  EXPECT_FLOAT_EQ(gain, 0.25f);
}

// A user unit's create runs when it is made (a failure makes none), its release when it goes, and its
// parameters go to its own callback within the count it declares.
TEST_F(KitTest, AUnitsOwnCallbacksRunOnCreateSetAndRelease) {
  // Follows one unit through create, parameter changes and release, then makes create fail for a
  // second one.
  SetCaptureOutput(nullptr);
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  struct Calls {
    int creates = 0, releases = 0;
    float last = 0.0f;
    Result createAnswer = kOK;
  };
  // Static so that the lambdas can reach it without captures. It is reset just below because a
  // static keeps its values if the test is run again in the same process.
  static Calls calls;
  calls = Calls{};
  DSPDescription description{};
  std::snprintf(description.name, sizeof(description.name), "%s", "Own");
  description.create = [](DSPState*) {
    ++calls.creates;
    return calls.createAnswer;
  };
  description.release = [](DSPState*) {
    ++calls.releases;
    return kOK;
  };
  description.setParameter = [](DSPState*, int, float value) {
    calls.last = value;
    return kOK;
  };
  // Nine parameters make 0 to 8 the valid indexes, so 8 is the last accepted and 9 the first
  // refused.
  description.numParameters = 9;
  DSP* unit = nullptr;
  ASSERT_EQ(m_System->createDSP(&description, &unit), kOK);
  EXPECT_EQ(calls.creates, 1);
  EXPECT_EQ(unit->setParameter(8, 0.5f), kOK);
  EXPECT_FLOAT_EQ(calls.last, 0.5f);
  EXPECT_EQ(unit->setParameter(9, 0.5f), kErrInvalidParam);
  // The index is valid here, so it is the NaN that is refused, with an error of its own.
  EXPECT_EQ(unit->setParameter(0, std::nanf("")), kErrInvalidFloat);
  EXPECT_EQ(unit->release(), kOK);
  EXPECT_EQ(calls.releases, 1);
  // From here on create answers with a failure. createDSP must hand that same error on and leave
  // the caller's pointer null.
  calls.createAnswer = kErrMemory;
  DSP* refused = nullptr;
  EXPECT_EQ(m_System->createDSP(&description, &refused), kErrMemory);
  EXPECT_EQ(refused, nullptr);
  // Still 1: a unit whose create failed never came to be, so its release callback must not run.
  EXPECT_EQ(calls.releases, 1);
}

TEST_F(KitTest, UnitsByTypeKeepTheirParametersAndPassTheirInput) {
  SetCaptureOutput(nullptr);
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  // Values around the range of known types must be refused without touching the result pointer.
  for (int32_t type : {0, -1, kMaxDSPType + 1}) {
    DSP* none = nullptr;
    EXPECT_EQ(m_System->createDSPByType(type, &none), kErrInvalidParam) << type;
    EXPECT_EQ(none, nullptr);
  }
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("g", &group), kOK);
  audiokit_test::Sine sine{440.0, 0.5};
  Play(sine, *group);
  DSP* unit = nullptr;
  ASSERT_EQ(m_System->createDSPByType(7, &unit), kOK);
  EXPECT_EQ(unit->m_Type, 7);
  EXPECT_EQ(unit->setParameter(3, 0.25f), kOK);
  // No callback was given for this unit, so the value is looked up in the unit itself, where
  // setParameter stored it.
  EXPECT_FLOAT_EQ(unit->m_Parameters[3], 0.25f);
  ASSERT_EQ(group->addDSP(unit, nullptr), kOK);
  std::vector<float> block(256 * 2);
  m_System->Mix(block.data(), 256);
  float loudest = 0.0f;
  for (float sample : block) loudest = std::max(loudest, std::abs(sample));
  // The sine's own amplitude comes out again, so the unit on top of the group let the block
  // through at its level.
  EXPECT_NEAR(loudest, 0.5f, 1e-3f);
}

// 95 is the last code with a text and 96 the first without one. The negative code checks the lower
// end, where a lookup without a range check would read before the table.
TEST_F(KitTest, ErrorTextsCoverTheTableAndNothingBeyond) {
  EXPECT_STREQ(ErrorString(kOK), "No errors.");
  EXPECT_STREQ(ErrorString(kErrInvalidParam), "An invalid parameter was passed to this function.");
  EXPECT_STRNE(ErrorString(95), "Unknown error.");
  EXPECT_STREQ(ErrorString(96), "Unknown error.");
  EXPECT_STREQ(ErrorString(-1), "Unknown error.");
}

// Checks both directions: starting the system and making a group raises the hook count, and making
// and releasing another group leaves the global heap untouched.
TEST_F(KitTest, EveryKitAllocationGoesThroughTheHooks) {
  const long before = gKitAllocations.load();
  StartCapture(m_Folder.File("hooks.wav"));
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("g", &group), kOK);
  EXPECT_GT(gKitAllocations.load(), before);
  // Read only now, because the path strings built for StartCapture can use the global heap
  // themselves.
  const long heapBefore = gHeapCalls.load();
  ChannelGroup* second = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("h", &second), kOK);
  ASSERT_EQ(second->release(), kOK);
  EXPECT_EQ(gHeapCalls.load(), heapBefore);
}

}  // namespace

// Counts the global heap's use by this process, to show the kit's own allocations all go through its hooks.
void* operator new(size_t size) {
  // Relaxed order is enough, since the tests compare the number and nothing else is published
  // through it. The standard array and nothrow forms end up here by default and are counted too.
  gHeapCalls.fetch_add(1, std::memory_order_relaxed);
  // operator new must return a usable pointer even for size zero, where malloc may return null, so
  // one byte is asked for instead.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Replacing operator new obliges this one to match: the memory came from malloc, so it must go
// back through free. The sized form below needs the same treatment, as the compiler may call
// either.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// A capture whose file cannot be made refuses init and leaves the system as it was: no output, nothing
// mixed into a file that is not there.
TEST_F(KitTest, ACaptureThatCannotOpenItsFileRefusesInit) {
  // The folder in this path does not exist, so the file cannot be created.
  SetCaptureOutput(m_Folder.File("missing-folder/capture.wav").c_str());
  gClock = 0.5;
  EXPECT_EQ(m_System->init(64, 0, nullptr), kErrOutputInit);
  EXPECT_FALSE(m_System->IsInitialized());
  ChannelGroup* master = nullptr;
  // The refused init must leave no half-built graph behind, so there is no master group to hand
  // out.
  EXPECT_EQ(m_System->getMasterChannelGroup(&master), kErrUninitialized);
  // The same system starts once the file can be made.
  SetCaptureOutput(m_Folder.File("capture.wav").c_str());
  // The clock stands at 0.5 s, and that moment becomes frame 0 of the capture. Closing at 0.75 s
  // therefore gives 0.25 * 48000 = 12000 frames and not 36000.
  ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  gClock = 0.75;
  ASSERT_EQ(m_System->close(), kOK);
  EXPECT_EQ(audiokit_test::ReadWithPeer("wav '" + m_Folder.File("capture.wav") + "'").frames, 12000);
}

}  // namespace

namespace {

// A constant level on every channel, so the first sounding frame is the first one played.
Result ReadLevel(DSPState* state, float*, float* out, unsigned length, int, int outChannels) {
  // Read through the pointer at every block, so the float the test passed must stay alive while
  // the unit plays.
  const float level = *static_cast<const float*>(state->pluginData);
  for (unsigned s = 0; s < length * static_cast<unsigned>(outChannels); ++s) out[s] = level;
  return kOK;
}

// Adds steady-level sources to the fixture. Its capturing tests must write to channel.wav, because
// Close reads that name.
class KitChannelTest : public KitTest {
 protected:
  DSP* LevelUnit(float* level) {
    DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Level");
    description.read = &ReadLevel;
    description.userData = level;
    DSP* unit = nullptr;
    EXPECT_EQ(m_System->createDSP(&description, &unit), kOK);
    return unit;
  }
  // Closes before reading: close renders up to the current clock, so a test can set gClock and
  // come here without a last update.
  audiokit_test::PeerReading Close() {
    m_System->close();
    return audiokit_test::ReadWithPeer("wav '" + m_Folder.File("channel.wav") + "'");
  }
};

TEST_F(KitChannelTest, APausedChannelIsSilentUntilUnpaused) {
  StartCapture(m_Folder.File("channel.wav"));
  float level = 0.5f;
  Channel* channel = nullptr;
  // Started paused, so the first 0.1 s is captured as silence. Unpausing after the update makes
  // frame 4800 the first with sound.
  ASSERT_EQ(m_System->playDSP(-1, LevelUnit(&level), true, &channel), kOK);
  gClock = 0.1;
  m_System->update();
  ASSERT_EQ(channel->setPaused(false), kOK);
  gClock = 0.2;
  const audiokit_test::PeerReading reading = Close();
  EXPECT_EQ(reading.frames, 9600);
  EXPECT_EQ(reading.first, 4800) << "silent while paused, sounding from the next block on";
  EXPECT_NEAR(reading.peak, 0.5, 1e-4);
}

// A start on the DSP clock begins on that very frame, inside a block.
TEST_F(KitChannelTest, ADelayedStartBeginsOnItsFrame) {
  for (uint64_t start : {uint64_t{1000}, uint64_t{1024}, uint64_t{3333}, uint64_t{0}}) {
    // Every case starts the system again, and its DSP clock has to begin at zero for the start
    // frame to equal the frame in the file.
    gClock = 0.0;
    StartCapture(m_Folder.File("channel.wav"));
    float level = 0.25f;
    Channel* channel = nullptr;
    // Played paused so that the delay is in place before a frame can be mixed; the unpause then
    // lets the clock decide.
    ASSERT_EQ(m_System->playDSP(-1, LevelUnit(&level), true, &channel), kOK);
    // The 64-bit frame is handed over as its upper and lower 32 bits, the halves DSPClock puts
    // together again. The starts used here all fit the lower half.
    ASSERT_EQ(channel->setDelay(kDelayTypeDSPClockStart, static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start)),
              kOK);
    ASSERT_EQ(channel->setPaused(false), kOK);
    gClock = 0.1;
    const audiokit_test::PeerReading reading = Close();
    EXPECT_EQ(reading.first, static_cast<long>(start)) << start;
    EXPECT_NEAR(reading.peak, 0.25, 1e-4) << start;
  }
}

TEST_F(KitChannelTest, AChannelPlaysThroughItsGroupAtItsVolume) {
  StartCapture(m_Folder.File("channel.wav"));
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("music", &group), kOK);
  group->setVolume(0.5f);
  float level = 0.8f;
  Channel* channel = nullptr;
  // The channel starts in the master group and is moved before anything is mixed, so its first
  // frame already passes through the music group.
  ASSERT_EQ(m_System->playDSP(-1, LevelUnit(&level), false, &channel), kOK);
  ASSERT_EQ(channel->setChannelGroup(group), kOK);
  ASSERT_EQ(channel->setVolume(0.5f), kOK);
  ChannelGroup* routed = nullptr;
  channel->getChannelGroup(&routed);
  EXPECT_EQ(routed, group);
  gClock = 0.05;
  m_System->update();
  // A released group hands its channels to the master group.
  ASSERT_EQ(group->release(), kOK);
  channel->getChannelGroup(&routed);
  ChannelGroup* master = nullptr;
  m_System->getMasterChannelGroup(&master);
  EXPECT_EQ(routed, master);
  gClock = 0.1;
  const audiokit_test::PeerReading reading = Close();
  EXPECT_EQ(reading.first, 0);
  EXPECT_NEAR(reading.peak, 0.4, 1e-4) << "0.8 x 0.5 once its group is gone";
}

// Globals, because the callback is a plain function. The channel is kept as well, to show that the
// end was reported for the one that was stopped.
int gEnded = 0;
Channel* gEndedChannel = nullptr;
Result CountEnd(Channel* channel, int32_t type, void*, void*) {
  if (type == kChannelCallbackEnd) {
    ++gEnded;
    gEndedChannel = channel;
  }
  return kOK;
}

TEST_F(KitChannelTest, StopDeliversTheEndBeforeReturningAndFreesTheChannel) {
  ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
  // Room for two channels, so the third play has nothing left to use and must fail without
  // touching the two that sound.
  ASSERT_EQ(m_System->init(2, 0, nullptr), kOK);
  float level = 0.5f;
  DSP* source = LevelUnit(&level);
  Channel* first = nullptr;
  Channel* second = nullptr;
  Channel* third = nullptr;
  ASSERT_EQ(m_System->playDSP(-1, source, false, &first), kOK);
  ASSERT_EQ(m_System->playDSP(-1, LevelUnit(&level), false, &second), kOK);
  EXPECT_EQ(m_System->playDSP(-1, LevelUnit(&level), false, &third), kErrChannelAlloc) << "init allowed two";
  EXPECT_EQ(third, nullptr);
  int marker = 0;
  first->setUserData(&marker);
  void* data = nullptr;
  first->getUserData(&data);
  EXPECT_EQ(data, &marker);
  first->setCallback(&CountEnd);
  gEnded = 0;
  // No update follows: the callback must have run by the time stop returns.
  ASSERT_EQ(first->stop(), kOK);
  EXPECT_EQ(gEnded, 1);
  EXPECT_EQ(gEndedChannel, first);
  bool playing = true;
  // A stopped channel answers with an invalid handle, but the result is still written, so a caller
  // that looks only at the flag sees false.
  EXPECT_EQ(first->isPlaying(&playing), kErrInvalidHandle);
  EXPECT_FALSE(playing);
  EXPECT_EQ(first->setVolume(0.5f), kErrInvalidHandle);
  // A second stop is refused and must not report the end again.
  EXPECT_EQ(first->stop(), kErrInvalidHandle);
  EXPECT_EQ(gEnded, 1);
  // The freed channel serves the next play; the source unit outlives the channel it played on.
  ASSERT_EQ(m_System->playDSP(-1, source, false, &third), kOK);
  // The same Channel object is handed out again. A pointer kept after its channel ended can
  // therefore come to stand for a later play.
  EXPECT_EQ(third, first);
  EXPECT_EQ(third->isPlaying(&playing), kOK);
  EXPECT_TRUE(playing);
}

}  // namespace

namespace {

using audiokit_test::WriteTone;

int gSoundEnds = 0;
Result CountSoundEnd(Channel*, int32_t type, void*, void*) {
  if (type == kChannelCallbackEnd) ++gSoundEnds;
  return kOK;
}

class KitSoundTest : public KitTest {};

// Plays a half-second tone in each sample width and compares length, peak and pitch. The files are
// already at the mixing rate, so the sample conversion is what is tested.
TEST_F(KitSoundTest, EverySampleFormatPlaysItsTone) {
  struct Case {
    const char* width;
    int channels;
    double tolerance;
  };
  // One step of an 8-bit sample is 1/128, so that case is allowed two steps. The finer formats
  // share a tolerance of a thousandth.
  const Case cases[] = {{"1", 1, 1.0 / 64}, {"2", 1, 1e-3}, {"2", 2, 1e-3}, {"3", 2, 1e-3}, {"4", 1, 1e-3}, {"float", 2, 1e-3}};
  int index = 0;
  for (const Case& c : cases) {
    const std::string source = m_Folder.File(("tone" + std::to_string(index) + ".wav").c_str());
    const std::string capture = m_Folder.File(("played" + std::to_string(index++) + ".wav").c_str());
    ASSERT_TRUE(WriteTone(source, 24000, c.channels, 48000, c.width, 440.0, 0.5));
    gClock = 0.0;
    StartCapture(capture);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(source.c_str(), kModeLoopOff, nullptr, &sound), kOK) << c.width;
    unsigned length = 0;
    ASSERT_EQ(sound->getLength(&length, kTimeUnitPCM), kOK);
    EXPECT_EQ(length, 24000u) << c.width;
    ASSERT_EQ(sound->getLength(&length, kTimeUnitMS), kOK);
    // 24000 frames at 48000 Hz are 500 ms.
    EXPECT_EQ(length, 500u) << c.width;
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    // Half of the tone is played, so the capture holds 12000 frames of sound with no silent tail.
    gClock = 0.25;
    m_System->update();
    m_System->close();
    const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + capture + "'");
    EXPECT_EQ(reading.frames, 12000) << c.width;
    // The same peak is expected of one and of two source channels: a mono sound must keep its
    // level in the two-channel capture.
    EXPECT_NEAR(reading.peak, 0.5, c.tolerance) << c.width << " x" << c.channels;
    EXPECT_NEAR(reading.frequency, 440.0, 4.0) << c.width;
    // The sound is still a valid object after the system was closed and has to be released on its
    // own.
    EXPECT_EQ(sound->release(), kOK);
  }
}

// A sound that runs out ends its channel in the next update, with the end callback; a looping one goes
// on from its loop start.
TEST_F(KitSoundTest, ASoundEndsItsChannelOrLoops) {
  const std::string source = m_Folder.File("short.wav");
  ASSERT_TRUE(WriteTone(source, 2400, 1, 48000, "2", 1000.0, 0.25));
  StartCapture(m_Folder.File("capture.wav"));
  Sound* once = nullptr;
  Sound* looped = nullptr;
  ASSERT_EQ(m_System->createSound(source.c_str(), kModeLoopOff, nullptr, &once), kOK);
  ASSERT_EQ(m_System->createSound(source.c_str(), kModeLoopNormal, nullptr, &looped), kOK);
  // The end point is inclusive: 2399 is the last of the 2400 frames, which is why 2400 is refused
  // next. The loop covers the second half, 1200 frames.
  ASSERT_EQ(looped->setLoopPoints(1200, kTimeUnitPCM, 2399, kTimeUnitPCM), kOK);
  EXPECT_EQ(looped->setLoopPoints(0, kTimeUnitPCM, 2400, kTimeUnitPCM), kErrInvalidParam);
  Channel* first = nullptr;
  Channel* second = nullptr;
  ASSERT_EQ(m_System->playSound(-1, once, false, &first), kOK);
  ASSERT_EQ(m_System->playSound(-1, looped, false, &second), kOK);
  first->setCallback(&CountSoundEnd);
  second->setCallback(&CountSoundEnd);
  gSoundEnds = 0;
  // 0.2 s is 9600 frames. The first channel runs out after 2400, while the looping one has 7200
  // left to fill and goes round its 1200 frames six times.
  gClock = 0.2;
  m_System->update();
  EXPECT_EQ(gSoundEnds, 1);
  bool playing = true;
  EXPECT_EQ(first->isPlaying(&playing), kErrInvalidHandle);
  EXPECT_EQ(second->isPlaying(&playing), kOK);
  EXPECT_TRUE(playing);
  // Releasing a sound stops what plays it.
  ASSERT_EQ(looped->release(), kOK);
  // The looping channel's end is reported during the release. The other sound has no channel left,
  // so releasing it adds nothing.
  EXPECT_EQ(gSoundEnds, 2);
  EXPECT_EQ(once->release(), kOK);
}

// Counts into the int that the channel's user data points to, so one function can serve several
// channels with separate counts.
Result CountVirtualChange(Channel* channel, int32_t type, void*, void*) {
  void* counter = nullptr;
  if (type == kChannelCallbackVirtualChange && channel->getUserData(&counter) == kOK && counter != nullptr)
    ++*static_cast<int*>(counter);
  return kOK;
}

// Past the software channel count a channel plays without a voice: silent, its position moving on as if
// heard, and real again, at that position, when a voice frees up; a lower priority number takes a voice
// from the latest of the least important. Each stretch of the capture equals the sum Python forms from
// the source files.
TEST_F(KitSoundTest, ChannelsPastTheVoiceCountPlayVirtuallyByPriority) {
  const char* names[] = {"a.wav", "b.wav", "c.wav", "d.wav"};
  const double frequencies[] = {300.0, 500.0, 700.0, 900.0};
  Sound* sounds[4] = {};
  std::string sources;
  // Two voices for up to four channels; set before StartCapture, which initialises the system.
  ASSERT_EQ(m_System->setSoftwareChannels(2), kOK);
  StartCapture(m_Folder.File("capture.wav"));
  for (int i = 0; i < 4; ++i) {
    const std::string path = m_Folder.File(names[i]);
    // Each file lasts 0.4 s, as long as the whole capture. At 0.2 each, two voices together stay
    // far from clipping, so the capture can be compared with a plain sum.
    ASSERT_TRUE(WriteTone(path, 19200, 1, 48000, "2", frequencies[i], 0.2));
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeLoopOff, nullptr, &sounds[i]), kOK);
    sources += " '" + path + "'";
  }
  Channel* a = nullptr;
  Channel* b = nullptr;
  Channel* c = nullptr;
  Channel* d = nullptr;
  ASSERT_EQ(m_System->playSound(-1, sounds[0], false, &a), kOK);
  ASSERT_EQ(m_System->playSound(-1, sounds[1], false, &b), kOK);
  ASSERT_EQ(m_System->playSound(-1, sounds[2], false, &c), kOK);
  int changes[3] = {};
  Channel* watched[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    watched[i]->setCallback(&CountVirtualChange);
    watched[i]->setUserData(&changes[i]);
  }
  auto virtualOf = [](Channel* channel) {
    bool isVirtual = false;
    EXPECT_EQ(channel->isVirtual(&isVirtual), kOK);
    return isVirtual;
  };
  EXPECT_FALSE(virtualOf(a));
  EXPECT_FALSE(virtualOf(b));
  // The voice is decided when the channel is played, before any update; the callback that tells of
  // it comes with the next one.
  EXPECT_TRUE(virtualOf(c)) << "the third of two voices";
  gClock = 0.1;
  m_System->update();
  EXPECT_EQ(changes[2], 1) << "the update tells the channel that went virtual";
  EXPECT_EQ(changes[0] + changes[1], 0);
  ASSERT_EQ(a->stop(), kOK);
  EXPECT_FALSE(virtualOf(c)) << "the freed voice goes to the waiting channel";
  gClock = 0.2;
  m_System->update();
  // One change for going virtual and one for coming back.
  EXPECT_EQ(changes[2], 2);
  ASSERT_EQ(m_System->playSound(-1, sounds[3], false, &d), kOK);
  EXPECT_TRUE(virtualOf(d));
  // b and c hold the voices at equal priority. Raising d above them takes the voice of c, which
  // started later than b.
  ASSERT_EQ(d->setPriority(0), kOK);
  EXPECT_FALSE(virtualOf(d));
  EXPECT_FALSE(virtualOf(b)) << "of two equals the earlier keeps its voice";
  EXPECT_TRUE(virtualOf(c));
  gClock = 0.3;
  m_System->update();
  ASSERT_EQ(b->stop(), kOK);
  EXPECT_FALSE(virtualOf(c));
  gClock = 0.4;
  m_System->update();
  m_System->close();
  // Each stretch gives its first and end frame, then pairs of a file's index and the capture frame
  // at which that file began. c appears as 2:0 although it is first heard at 4800, because its
  // position moved on while it was virtual; had it waited, it would be 2:4800.
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/AudioKit/voices_peer.py '" + m_Folder.File("capture.wav") + "'" + sources +
                           " -- 0 4800 0:0 1:0 -- 4800 9600 1:0 2:0 -- 9600 14400 1:0 3:9600 -- 14400 19200 2:0 3:9600";
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char text[256] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  // The exit status is checked before the text is used, so a peer that failed is reported with its
  // command line.
  ASSERT_EQ(pclose(pipe), 0) << line;
  ASSERT_TRUE(got);
  long frames = 0;
  double error = 1.0;
  ASSERT_EQ(std::sscanf(text, "%ld %lf", &frames, &error), 2) << text;
  EXPECT_EQ(frames, 19200);
  EXPECT_LT(error, 5e-4) << "each stretch is the sum of its real channels, each at its own frame";
}

TEST_F(KitSoundTest, DataThatIsNotASoundIsRefusedOrReportedByItsOpenState) {
  StartCapture(m_Folder.File("capture.wav"));
  const std::string junk = m_Folder.File("junk.wav");
  {
    std::FILE* file = std::fopen(junk.c_str(), "wb");
    std::fputs("RIFF\x04\x00\x00\x00WAVEnot a chunk", file);
    std::fclose(file);
  }
  Sound* sound = nullptr;
  EXPECT_EQ(m_System->createSound(junk.c_str(), 0, nullptr, &sound), kErrFormat);
  EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(m_System->createSound(m_Folder.File("absent.wav").c_str(), 0, nullptr, &sound), kErrFileNotFound);
  // A non-blocking open succeeds at once even for this file, and the failure shows up later in the
  // open state.
  ASSERT_EQ(m_System->createSound(junk.c_str(), kModeNonBlocking, nullptr, &sound), kOK);
  // The loading thread reports how the open went.
  int32_t state = kOpenStateLoading;
  while (sound->getOpenState(&state) == kOK && state == kOpenStateLoading) std::this_thread::yield();
  EXPECT_EQ(state, kOpenStateError);
  Channel* channel = nullptr;
  // A sound that failed to load is still an object: it cannot be played, but it has to be
  // released.
  EXPECT_EQ(m_System->playSound(-1, sound, false, &channel), kErrNotReady);
  EXPECT_EQ(sound->release(), kOK);
}

// Files named to the kit go through the hooks set before init; memory is read in place.
int gHookOpens = 0;
Result HookOpen(const char* name, int, unsigned* size, void** handle, void**) {
  ++gHookOpens;
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return kErrFileNotFound;
  // The size is found by going to the end of the file. Seeking back afterwards matters, since the
  // first read starts wherever the file stands.
  std::fseek(file, 0, SEEK_END);
  *size = static_cast<unsigned>(std::ftell(file));
  std::fseek(file, 0, SEEK_SET);
  *handle = file;
  return kOK;
}
Result HookClose(void* handle, void*) {
  std::fclose(static_cast<std::FILE*>(handle));
  return kOK;
}
Result HookRead(void* handle, void* buffer, unsigned size, unsigned* read, void*) {
  *read = static_cast<unsigned>(std::fread(buffer, 1, size, static_cast<std::FILE*>(handle)));
  // A short read is reported as end of file, with the count of bytes that did arrive already
  // stored.
  return *read < size ? kErrFileEOF : kOK;
}
Result HookSeek(void* handle, unsigned position, void*) {
  return std::fseek(static_cast<std::FILE*>(handle), position, SEEK_SET) == 0 ? kOK : kErrFileBad;
}

TEST_F(KitSoundTest, FilesGoThroughTheHooksAndMemoryIsReadInPlace) {
  const std::string source = m_Folder.File("hooked.wav");
  ASSERT_TRUE(WriteTone(source, 480, 2, 48000, "2", 440.0, 0.5));
  ASSERT_EQ(m_System->setFileSystem(&HookOpen, &HookClose, &HookRead, &HookSeek, -1), kOK);
  StartCapture(m_Folder.File("capture.wav"));
  // Zeroed after the capture has started, so only opens made for sounds are counted.
  gHookOpens = 0;
  Sound* sound = nullptr;
  ASSERT_EQ(m_System->createSound(source.c_str(), 0, nullptr, &sound), kOK);
  EXPECT_EQ(gHookOpens, 1);
  std::FILE* file = std::fopen(source.c_str(), "rb");
  std::vector<char> bytes(4096);
  // 480 stereo frames of two bytes are 1920 bytes plus the header, so the file fits the buffer,
  // which is then cut to the bytes really read.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  // Holds the size of the memory and the user data. The address of the counter serves merely as a
  // pointer that can be recognised again below.
  CreateSoundExInfo info{static_cast<unsigned>(bytes.size()), &gHookOpens};
  Sound* inMemory = nullptr;
  ASSERT_EQ(m_System->createSound(bytes.data(), kModeOpenMemory, &info, &inMemory), kOK);
  EXPECT_EQ(gHookOpens, 1);
  unsigned length = 0;
  inMemory->getLength(&length, kTimeUnitPCM);
  EXPECT_EQ(length, 480u);
  void* data = nullptr;
  inMemory->getUserData(&data);
  EXPECT_EQ(data, &gHookOpens);
  // Without the info there is nothing to say how long the memory is, so the call must be refused.
  EXPECT_EQ(m_System->createSound(bytes.data(), kModeOpenMemory, nullptr, &inMemory), kErrInvalidParam);
}

}  // namespace

namespace {

TEST_F(KitSoundTest, AChannelsPositionAndLoopModeAreItsOwn) {
  const std::string source = m_Folder.File("tone.wav");
  ASSERT_TRUE(WriteTone(source, 4800, 1, 48000, "2", 440.0, 0.5));
  StartCapture(m_Folder.File("capture.wav"));
  Sound* sound = nullptr;
  ASSERT_EQ(m_System->createSound(source.c_str(), kModeLoopNormal, nullptr, &sound), kOK);
  ChannelGroup* group = nullptr;
  ASSERT_EQ(m_System->createChannelGroup("sfx", &group), kOK);
  Channel* looping = nullptr;
  Channel* once = nullptr;
  ASSERT_EQ(m_System->playSound(-1, sound, false, &looping), kOK);
  ASSERT_EQ(m_System->playSound(-1, sound, false, &once), kOK);
  ASSERT_EQ(looping->setChannelGroup(group), kOK);
  ASSERT_EQ(once->setChannelGroup(group), kOK);
  int count = 0;
  group->getNumChannels(&count);
  EXPECT_EQ(count, 2);
  Channel* second = nullptr;
  // Channels are numbered from zero in the order they joined the group, so index 1 is the second
  // and index 2 is past the end.
  ASSERT_EQ(group->getChannel(1, &second), kOK);
  EXPECT_EQ(second, once);
  EXPECT_EQ(group->getChannel(2, &second), kErrInvalidParam);
  // The second channel plays its last 480 frames once: it ends within the first 0.05 s.
  ASSERT_EQ(once->setMode(kModeLoopOff), kOK);
  ASSERT_EQ(once->setPosition(4320, kTimeUnitPCM), kOK);
  // The sound has 4800 frames, so 4799 is the last valid position.
  EXPECT_EQ(once->setPosition(4800, kTimeUnitPCM), kErrInvalidParam);
  bool isVirtual = true;
  EXPECT_EQ(looping->isVirtual(&isVirtual), kOK);
  EXPECT_FALSE(isVirtual);
  gClock = 0.05;
  m_System->update();
  bool playing = false;
  EXPECT_EQ(once->isPlaying(&playing), kErrInvalidHandle);
  // 12000 frames in all, two and a half passes through the 4800-frame sound.
  gClock = 0.25;
  m_System->update();
  EXPECT_EQ(looping->isPlaying(&playing), kOK) << "its sound loops past its 0.1 s";
  group->getNumChannels(&count);
  // The channel that ended has left the group without being taken out by the test.
  EXPECT_EQ(count, 1);
}

}  // namespace
