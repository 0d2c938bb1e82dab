// Where the kit's mixer puts a sound and at what rate it reads it: the gains of the pan law, the 3D
// position, the spread and the blend between them on every speaker layout, the Doppler factor, and
// captures of played sounds measured with numpy (placement_peer.py): pitch and sample rate, aliasing of
// the resampler, channel levels by pan and position, a source passing the listener, and the RF64 form
// of a capture.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"
#include "Platform/Audio/AudioKitMix.h"

namespace {

using namespace audiokit;
using audiokit_test::gClock;

const float kRoot2 = std::sqrt(2.0f);
// Listener 0 at the origin facing +z with +y up.
const float kListener[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};

struct GainCase {
  const char* name;
  SpeakerLayout layout;
  int outChannels;
  int inChannels;
  float pan, panLevel, spread;
  float position[3];
  std::vector<float> expected;  // inChannels rows of outChannels
};

void ExpectGains(const GainCase& c, const float* listener = kListener) {
  Placement placement;
  placement.pan = c.pan;
  placement.panLevel = c.panLevel;
  placement.spread = c.spread;
  placement.position = c.position;
  placement.listener = listener;
  float gains[64];
  ComputeGains(placement, c.inChannels, c.layout, c.outChannels, gains);
  ASSERT_EQ(c.expected.size(), static_cast<size_t>(c.inChannels * c.outChannels)) << c.name;
  for (size_t g = 0; g < c.expected.size(); ++g) EXPECT_NEAR(gains[g], c.expected[g], 1e-4) << c.name << " gain " << g;
}

const float kCos225 = 0.9238795f, kSin225 = 0.3826834f;

TEST(KitPlacement, EachSpeakerLayoutGivesAPointItsConstantPowerGains) {
  using L = SpeakerLayout;
  const GainCase cases[] = {
      // The stereo pan of a mono sound: the middle at its own level, a side at the whole power.
      {"mono pan -1", L::kStereo, 2, 1, -1.0f, 0, 0, {0, 0, 1}, {kRoot2, 0}},
      {"mono pan 0", L::kStereo, 2, 1, 0.0f, 0, 0, {0, 0, 1}, {1, 1}},
      {"mono pan +1", L::kStereo, 2, 1, 1.0f, 0, 0, {0, 0, 1}, {0, kRoot2}},
      {"mono pan 0.5", L::kStereo, 2, 1, 0.5f, 0, 0, {0, 0, 1}, {kRoot2 * kSin225, kRoot2 * kCos225}},
      // A stereo sound's pan is a balance: the far side fades, the near one stays.
      {"stereo pan 0", L::kStereo, 2, 2, 0.0f, 0, 0, {0, 0, 1}, {1, 0, 0, 1}},
      {"stereo pan -0.5", L::kStereo, 2, 2, -0.5f, 0, 0, {0, 0, 1}, {1, 0, 0, kRoot2 * kSin225}},
      {"stereo pan +1", L::kStereo, 2, 2, 1.0f, 0, 0, {0, 0, 1}, {0, 0, 0, 1}},
      // Fully placed mono points around a stereo listener; behind folds onto both sides.
      {"3D ahead", L::kStereo, 2, 1, 0.0f, 1, 0, {0, 0, 5}, {1, 1}},
      {"3D right", L::kStereo, 2, 1, 0.0f, 1, 0, {5, 0, 0}, {0, kRoot2}},
      {"3D left", L::kStereo, 2, 1, 0.0f, 1, 0, {-5, 0, 0}, {kRoot2, 0}},
      {"3D behind", L::kStereo, 2, 1, 0.0f, 1, 0, {0, 0, -5}, {1, 1}},
      {"3D above is ahead", L::kStereo, 2, 1, 0.0f, 1, 0, {0, 5, 0}, {1, 1}},
      // Quad: the front pair, the rear pair, a side pair.
      {"quad 2D pan 0", L::kQuad, 4, 1, 0.0f, 0, 0, {0, 0, 1}, {1, 1, 0, 0}},
      {"quad 2D pan -1", L::kQuad, 4, 1, -1.0f, 0, 0, {0, 0, 1}, {kRoot2, 0, 0, 0}},
      {"quad 3D ahead", L::kQuad, 4, 1, 0.0f, 1, 0, {0, 0, 5}, {1, 1, 0, 0}},
      {"quad 3D behind", L::kQuad, 4, 1, 0.0f, 1, 0, {0, 0, -5}, {0, 0, 1, 1}},
      {"quad 3D right", L::kQuad, 4, 1, 0.0f, 1, 0, {5, 0, 0}, {0, 1, 0, 1}},
      {"quad 3D left", L::kQuad, 4, 1, 0.0f, 1, 0, {-5, 0, 0}, {1, 0, 1, 0}},
      // 5.1: ahead is the centre speaker; right lies between the front right (30) and rear right (110).
      {"5.1 3D ahead", L::kFivePointOne, 6, 1, 0.0f, 1, 0, {0, 0, 5}, {0, 0, kRoot2, 0, 0, 0}},
      {"5.1 3D right", L::kFivePointOne, 6, 1, 0.0f, 1, 0, {5, 0, 0},
       {0, kRoot2 * kSin225, 0, 0, 0, kRoot2 * kCos225}},
      {"5.1 2D pan 0", L::kFivePointOne, 6, 1, 0.0f, 0, 0, {0, 0, 1}, {1, 1, 0, 0, 0, 0}},
      // A 5.1 sound on a 5.1 output keeps its channels, the low-frequency one included.
      {"5.1 sound 2D", L::kFivePointOne, 6, 6, 0.0f, 0, 0, {0, 0, 1},
       {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      // A mono output hears a point whole and a stereo sound at the power of one.
      {"mono out 3D right", L::kMono, 1, 1, 0.0f, 1, 0, {5, 0, 0}, {1}},
      {"mono out stereo sound", L::kMono, 1, 2, 0.0f, 0, 0, {0, 0, 1}, {0.7071068f, 0.7071068f}},
      // Raw channels are not placed.
      {"raw", L::kRaw, 8, 1, 1.0f, 1, 0, {5, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const GainCase& c : cases) ExpectGains(c);
}

TEST(KitPlacement, TheListenersOrientationAndPositionDecideLeftAndRight) {
  // At (5, 0, 0) facing +x with +y up, the listener's right is -z: a source at +z of it is on its left.
  const float turned[12] = {5, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  ExpectGains({"left of a turned listener", SpeakerLayout::kStereo, 2, 1, 0, 1, 0, {5, 0, 1}, {kRoot2, 0}}, turned);
  ExpectGains({"ahead of a turned listener", SpeakerLayout::kStereo, 2, 1, 0, 1, 0, {9, 0, 0}, {1, 1}}, turned);
  // Upside down, left and right trade places.
  const float flipped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, -1, 0};
  ExpectGains({"right of a flipped listener", SpeakerLayout::kStereo, 2, 1, 0, 1, 0, {5, 0, 0}, {kRoot2, 0}}, flipped);
  EXPECT_NEAR(SourceAzimuth(std::vector<float>{0, 0, -1}.data(), kListener), 180.0f, 1e-3f);
  EXPECT_NEAR(SourceAzimuth(std::vector<float>{1, 0, 1}.data(), kListener), 45.0f, 1e-3f);
}

TEST(KitPlacement, SpreadWidensTheImageAndThePanLevelBlendsTwoDIntoThreeD) {
  using L = SpeakerLayout;
  const GainCase cases[] = {
      // A stereo sound in 3D is two points: together at spread 0, its own image at 180, swapped at 360.
      {"stereo spread 0", L::kStereo, 2, 2, 0, 1, 0, {0, 0, 5}, {0.7071068f, 0.7071068f, 0.7071068f, 0.7071068f}},
      {"stereo spread 90", L::kStereo, 2, 2, 0, 1, 90, {0, 0, 5}, {kCos225, kSin225, kSin225, kCos225}},
      {"stereo spread 180", L::kStereo, 2, 2, 0, 1, 180, {0, 0, 5}, {1, 0, 0, 1}},
      {"stereo spread 270", L::kStereo, 2, 2, 0, 1, 270, {0, 0, 5}, {0.7071068f, 0.7071068f, 0.7071068f, 0.7071068f}},
      {"stereo spread 360", L::kStereo, 2, 2, 0, 1, 360, {0, 0, 5}, {0, 1, 1, 0}},
      // To the right at spread 180 the left channel is ahead and the right one behind: both centred.
      {"stereo right spread 180", L::kStereo, 2, 2, 0, 1, 180, {5, 0, 0},
       {0.7071068f, 0.7071068f, 0.7071068f, 0.7071068f}},
      // A mono sound spreads as two halves at the power of one point.
      {"mono ahead spread 90", L::kStereo, 2, 1, 0, 1, 90, {0, 0, 5}, {1, 1}},
      {"mono right spread 90", L::kStereo, 2, 1, 0, 1, 90, {5, 0, 0}, {kRoot2 * kSin225, kRoot2 * kCos225}},
      {"mono right spread 180", L::kStereo, 2, 1, 0, 1, 180, {5, 0, 0}, {1, 1}},
      {"quad mono ahead spread 180", L::kQuad, 4, 1, 0, 1, 180, {0, 0, 5}, {0.7071068f, 0.7071068f, 0.7071068f, 0.7071068f}},
      // The pan level weighs the 2D gains against the 3D ones.
      {"blend 0.5 of pan +1 and 3D left", L::kStereo, 2, 1, 1.0f, 0.5f, 0, {-5, 0, 0}, {0.7071068f, 0.7071068f}},
      {"blend 0.25 of pan 0 and 3D right", L::kStereo, 2, 1, 0.0f, 0.25f, 0, {5, 0, 0}, {0.75f, 0.75f + 0.25f * kRoot2}},
      {"blend 0 ignores the position", L::kStereo, 2, 1, -1.0f, 0.0f, 0, {5, 0, 0}, {kRoot2, 0}},
      {"blend 1 ignores the pan", L::kStereo, 2, 1, -1.0f, 1.0f, 0, {5, 0, 0}, {0, kRoot2}},
      {"blend 0.5 of a stereo sound", L::kStereo, 2, 2, 0.0f, 0.5f, 0, {0, 0, 5},
       {0.5f + 0.5f * 0.7071068f, 0.5f * 0.7071068f, 0.5f * 0.7071068f, 0.5f + 0.5f * 0.7071068f}},
  };
  for (const GainCase& c : cases) ExpectGains(c);
}

TEST(KitPlacement, TheDopplerFactorFollowsTheSpeedsAlongTheLine) {
  struct Case {
    const char* name;
    float source[3], velocity[3], ears[3], earsVelocity[3];
    float scale, distanceFactor, expected;
  };
  const Case cases[] = {
      {"at rest beside the listener", {3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 1.0f},
      {"source approaching", {-10, 0, 0}, {20, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 340.0f / 320.0f},
      {"source receding", {-10, 0, 0}, {-20, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 340.0f / 360.0f},
      {"listener approaching", {-10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-20, 0, 0}, 1, 1, 360.0f / 340.0f},
      {"listener receding", {-10, 0, 0}, {0, 0, 0}, {0, 0, 0}, {20, 0, 0}, 1, 1, 320.0f / 340.0f},
      {"crossing the line", {-10, 0, 0}, {0, 0, 20}, {0, 0, 0}, {0, 20, 0}, 1, 1, 1.0f},
      {"half the scale", {-10, 0, 0}, {20, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.5f, 1, 340.0f / 330.0f},
      {"no scale", {-10, 0, 0}, {20, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 1, 1.0f},
      {"units of half a metre", {-10, 0, 0}, {20, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 2, 680.0f / 660.0f},
      {"on the listener", {1, 1, 1}, {20, 0, 0}, {1, 1, 1}, {0, 0, 0}, 1, 1, 1.0f},
      // Nothing outruns its sound: the speed stays at nine tenths of it.
      {"faster than sound", {-10, 0, 0}, {1000, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 10.0f},
  };
  for (const Case& c : cases) {
    const float listener[12] = {c.ears[0], c.ears[1], c.ears[2], c.earsVelocity[0], c.earsVelocity[1],
                                c.earsVelocity[2], 0, 0, 1, 0, 1, 0};
    const float factor = DopplerFactor(c.source, c.velocity, listener, c.scale, c.distanceFactor);
    if (c.expected == 1.0f)
      EXPECT_EQ(factor, 1.0f) << c.name;
    else
      EXPECT_NEAR(factor, c.expected, 1e-5f) << c.name;
  }
}

// ---- captures ------------------------------------------------------------------------------------

std::string Peer(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/AudioKit/placement_peer.py " + arguments;
  std::string output;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) ADD_FAILURE() << "the peer failed: " << line << " -> " << output;
  return output;
}

// The peer's lines of numbers.
std::vector<std::vector<double>> Numbers(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> values;
    double v = 0.0;
    while (words >> v) values.push_back(v);
    lines.push_back(values);
  }
  return lines;
}

class KitPlacementCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    gClock = 0.0;
    SetOutputClock(&audiokit_test::TestClock);
  }
  void TearDown() override {
    Close();
    SetOutputClock(nullptr);
    SetCaptureOutput(nullptr);
    SetCaptureRF64Threshold(0);
  }
  void Start(const std::string& path, int rate, int32_t speakerMode = kSpeakerModeStereo) {
    Close();
    gClock = 0.0;
    SetCaptureOutput(path.c_str(), speakerMode);
    ASSERT_EQ(System_Create(&m_System), kOK);
    ASSERT_EQ(m_System->setSpeakerMode(speakerMode), kOK);
    ASSERT_EQ(m_System->setSoftwareFormat(rate, kSoundFormatPCMFloat, 0, 6, kResamplerLinear), kOK);
    ASSERT_EQ(m_System->init(64, 0, nullptr), kOK);
  }
  Sound* Open(const std::string& path, uint32_t mode = kModeLoopOff) {
    Sound* sound = nullptr;
    EXPECT_EQ(m_System->createSound(path.c_str(), mode, nullptr, &sound), kOK) << path;
    return sound;
  }
  void RunTo(double seconds, double step = 0.02) {
    while (gClock + 1e-9 < seconds) {
      gClock = std::min(seconds, gClock + step);
      m_System->update();
    }
  }
  void Close() {
    if (m_System == nullptr) return;
    m_System->release();
    m_System = nullptr;
  }

  System* m_System = nullptr;
  audiokit_test::TempFolder m_Folder;
};

TEST_F(KitPlacementCapture, PitchAndTheSoundsOwnRateGiveTheToneAtTheirRatio) {
  struct Case {
    int soundRate, outputRate;
    float pitch;
    double expected;
  };
  const Case cases[] = {
      {48000, 48000, 2.0f, 880.0}, {48000, 48000, 0.5f, 220.0}, {48000, 48000, -1.0f, 440.0},
      {48000, 44100, 1.0f, 440.0}, {22050, 44100, 1.0f, 440.0}, {22050, 48000, 1.0f, 440.0},
      {48000, 44100, 1.5f, 660.0},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string tone = m_Folder.File(("tone" + std::to_string(index) + ".wav").c_str());
    const std::string capture = m_Folder.File(("pitch" + std::to_string(index++) + ".wav").c_str());
    // Two seconds whose amplitude rises: played backwards it falls.
    Peer("tone '" + tone + "' " + std::to_string(c.soundRate) + " 2 440 0.5 1");
    Start(capture, c.outputRate);
    Sound* sound = Open(tone);
    ASSERT_NE(sound, nullptr);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
    float base = 0.0f;
    ASSERT_EQ(channel->getFrequency(&base), kOK);
    EXPECT_EQ(base, static_cast<float>(c.soundRate));
    ASSERT_EQ(channel->setFrequency(base * c.pitch), kOK);
    ASSERT_EQ(channel->setPaused(false), kOK);
    const double played = 2.0 / std::fabs(c.pitch);
    RunTo(played * 0.9);
    Close();
    // The middle of the play, clear of its ends.
    const long from = static_cast<long>(played * 0.1 * c.outputRate), to = static_cast<long>(played * 0.8 * c.outputRate);
    const auto lines = Numbers(Peer("levels '" + capture + "' " + std::to_string(from) + " " + std::to_string(to)));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 4u);
    EXPECT_NEAR(lines[0][2], c.expected, c.expected * 1e-3) << c.soundRate << " on " << c.outputRate << " x" << c.pitch;
    if (c.pitch < 0)
      EXPECT_LT(lines[0][3], 0.8) << "played backwards, the rising tone falls";
    else
      EXPECT_GT(lines[0][3], 1.2) << c.soundRate << " on " << c.outputRate << " x" << c.pitch;
  }
}

TEST_F(KitPlacementCapture, TheResamplerKeepsAliasingOfASweepBelowSixtyDecibels) {
  struct Case {
    const char* name;
    int soundRate, outputRate;
    float pitch;
    double f1;  // the sweep's end in the sound
  };
  const Case cases[] = {
      // Down to a lower rate, the sweep reaching 0.45 of the output's rate.
      {"48 kHz on 44.1 kHz", 48000, 44100, 1.0f, 0.45 * 44100},
      // Up to a higher rate: the images above the sound's band must go.
      {"22.05 kHz on 48 kHz", 22050, 48000, 1.0f, 0.45 * 22050},
      // Twice as fast: the upper half of the sweep lies past the output's Nyquist frequency and must
      // not fold back.
      {"pitch 2 at the output's rate", 44100, 44100, 2.0f, 0.45 * 44100},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string sweep = m_Folder.File(("sweep" + std::to_string(index) + ".wav").c_str());
    const std::string capture = m_Folder.File(("aliases" + std::to_string(index++) + ".wav").c_str());
    const double seconds = 8.0;
    Peer("sweep '" + sweep + "' " + std::to_string(c.soundRate) + " " + std::to_string(seconds) + " 20 " +
         std::to_string(c.f1) + " 0.5");
    Start(capture, c.outputRate);
    Sound* sound = Open(sweep);
    ASSERT_NE(sound, nullptr);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, true, &channel), kOK);
    ASSERT_EQ(channel->setFrequency(static_cast<float>(c.soundRate) * c.pitch), kOK);
    ASSERT_EQ(channel->setPaused(false), kOK);
    RunTo(seconds / c.pitch, 0.1);
    Close();
    // The output hears the sweep pitch times faster and higher, whatever the sound's own rate.
    const auto lines = Numbers(Peer("alias '" + capture + "' 20 " + std::to_string(c.f1) + " " + std::to_string(seconds) +
                                    " " + std::to_string(c.pitch)));
    ASSERT_EQ(lines.size(), 1u) << c.name;
    ASSERT_EQ(lines[0].size(), 2u) << c.name;
    EXPECT_LT(lines[0][0], -60.0) << c.name;
    // The sweep itself came through: 0.5 of full scale is -12 dB of the window's peak, a little less
    // where the sweep moves across several bins of one window.
    EXPECT_GT(lines[0][1], -18.0) << c.name;
    EXPECT_LT(lines[0][1], -11.0) << c.name;
  }
}

// One looping tone moved between places, each held for half a second; the levels of every channel are
// read in the middle of each stretch, clear of the glide between blocks.
TEST_F(KitPlacementCapture, PanAndPositionGiveEachSpeakerItsLevel) {
  struct Place {
    float pan, panLevel, position[3];
    std::vector<double> gains;  // per output channel
  };
  struct Mode {
    const char* name;
    int32_t speakerMode;
    std::vector<Place> places;
  };
  const double r2 = std::sqrt(2.0);
  const Mode modes[] = {
      {"stereo",
       kSpeakerModeStereo,
       {{-1, 0, {0, 0, 1}, {r2, 0}},
        {0, 0, {0, 0, 1}, {1, 1}},
        {1, 0, {0, 0, 1}, {0, r2}},
        {0, 1, {4, 0, 0}, {0, r2}},
        {0, 1, {-4, 0, 0}, {r2, 0}},
        {0, 1, {0, 0, 4}, {1, 1}},
        {0, 1, {0, 0, -4}, {1, 1}}}},
      {"quad", 3, {{0, 1, {0, 0, 4}, {1, 1, 0, 0}}, {0, 1, {0, 0, -4}, {0, 0, 1, 1}}, {0, 1, {4, 0, 0}, {0, 1, 0, 1}}}},
      {"5.1", 5, {{0, 1, {0, 0, 4}, {0, 0, r2, 0, 0, 0}}, {-1, 0, {0, 0, 1}, {r2, 0, 0, 0, 0, 0}}}},
      {"mono", 1, {{0, 1, {4, 0, 0}, {1}}, {1, 0, {0, 0, 1}, {1}}}},
  };
  int index = 0;
  for (const Mode& mode : modes) {
    const std::string tone = m_Folder.File(("place" + std::to_string(index) + ".wav").c_str());
    const std::string capture = m_Folder.File(("placed" + std::to_string(index++) + ".wav").c_str());
    const double amplitude = 0.5;
    Peer("tone '" + tone + "' 48000 1 440 " + std::to_string(amplitude) + " 0");
    Start(capture, 48000, mode.speakerMode);
    Sound* sound = Open(tone, kModeLoopNormal | kMode3D);
    ASSERT_NE(sound, nullptr);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    std::string windows;
    double at = 0.0;
    for (const Place& place : mode.places) {
      ASSERT_EQ(channel->setPan(place.pan), kOK);
      ASSERT_EQ(channel->set3DPanLevel(place.panLevel), kOK);
      ASSERT_EQ(channel->set3DAttributes(place.position, nullptr), kOK);
      at += 0.5;
      RunTo(at);
      windows += " " + std::to_string(static_cast<long>((at - 0.4) * 48000)) + " " +
                 std::to_string(static_cast<long>((at - 0.1) * 48000));
    }
    Close();
    const auto lines = Numbers(Peer("levels '" + capture + "'" + windows));
    ASSERT_EQ(lines.size(), mode.places.size()) << mode.name;
    for (size_t p = 0; p < mode.places.size(); ++p) {
      const Place& place = mode.places[p];
      ASSERT_EQ(lines[p].size(), place.gains.size() + 2) << mode.name << " " << p;
      for (size_t o = 0; o < place.gains.size(); ++o) {
        const double rms = lines[p][o];
        const double expected = place.gains[o] * amplitude / std::sqrt(2.0);
        if (place.gains[o] == 0.0) {
          // Silent speakers are silent, far below the others.
          EXPECT_LT(rms, 1e-3) << mode.name << " place " << p << " channel " << o;
        } else {
          EXPECT_NEAR(20.0 * std::log10(rms / expected), 0.0, 0.5) << mode.name << " place " << p << " channel " << o;
        }
      }
    }
  }
}

// A source moving at 20 m/s along a line 5 m in front of the listener: well before it passes it is
// heard at c / (c - 20 cos a), well after at c / (c + 20 cos a), a the angle between its path and the line
// to the listener.
TEST_F(KitPlacementCapture, ASourcePassingTheListenerIsHeardAtTheDopplerShiftedPitch) {
  const std::string tone = m_Folder.File("doppler.wav");
  const std::string capture = m_Folder.File("passing.wav");
  Peer("tone '" + tone + "' 48000 1 440 0.5 0");
  Start(capture, 48000);
  ASSERT_EQ(m_System->set3DSettings(1.0f, 1.0f, 1.0f), kOK);
  Sound* sound = Open(tone, kModeLoopNormal | kMode3D);
  ASSERT_NE(sound, nullptr);
  Channel* channel = nullptr;
  ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
  const float speed = 20.0f, side = 5.0f, start = -60.0f;
  const float velocity[3] = {speed, 0, 0};
  const double step = 0.01;
  for (double t = 0.0; t < 6.0 - 1e-9; t += step) {
    // Placed at the middle of the step it is about to be heard for.
    const float position[3] = {start + speed * static_cast<float>(t + step / 2), 0, side};
    ASSERT_EQ(channel->set3DAttributes(position, velocity), kOK);
    RunTo(t + step, step);
  }
  Close();
  struct Window {
    double from, to;
  };
  const Window windows[] = {{0.5, 1.0}, {5.0, 5.5}};
  std::string ranges;
  for (const Window& w : windows)
    ranges += " " + std::to_string(static_cast<long>(w.from * 48000)) + " " + std::to_string(static_cast<long>(w.to * 48000));
  const auto lines = Numbers(Peer("levels '" + capture + "'" + ranges));
  ASSERT_EQ(lines.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const double middle = 0.5 * (windows[i].from + windows[i].to);
    const double x = start + speed * middle;
    // The source's speed towards the listener: along its path, times the cosine to the line.
    const double towards = -speed * x / std::sqrt(x * x + side * side);
    const double expected = 440.0 * 340.0 / (340.0 - towards);
    EXPECT_NEAR(lines[i][2], expected, expected * 1e-3) << (i == 0 ? "approaching" : "receding");
  }
  EXPECT_GT(lines[0][2], 460.0);
  EXPECT_LT(lines[1][2], 420.0);
}

// Past the size a plain header's 32-bit fields hold the capture becomes RF64, its sizes in a ds64 chunk
// (the threshold moved down by the test control, so that a second of sound crosses it).
TEST_F(KitPlacementCapture, ACaptureGrowingPastThePlainHeadersLimitBecomesRF64) {
  const std::string plain = m_Folder.File("plain.wav");
  const std::string wide = m_Folder.File("wide.wav");
  const std::string tone = m_Folder.File("rf64tone.wav");
  Peer("tone '" + tone + "' 48000 1 440 0.5 0");
  for (const std::string& path : {plain, wide}) {
    SetCaptureRF64Threshold(path == wide ? 100000 : 0);
    Start(path, 48000);
    Sound* sound = Open(tone, kModeLoopNormal);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(-1, sound, false, &channel), kOK);
    RunTo(1.0);
    Close();
  }
  // The plain one reads as any WAVE file, its size chunk skipped.
  EXPECT_EQ(audiokit_test::ReadWithPeer("wav '" + plain + "'").frames, 48000);
  const std::string parsed = Peer("rf64 '" + wide + "'");
  char form[8] = {};
  int channels = 0, rate = 0;
  long declared = 0, present = 0;
  double frequency = 0.0;
  ASSERT_EQ(std::sscanf(parsed.c_str(), "%4s %d %d %ld %ld %lf", form, &channels, &rate, &declared, &present, &frequency),
            6)
      << parsed;
  EXPECT_STREQ(form, "RF64");
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(declared, 48000);
  EXPECT_EQ(present, 48000);
  EXPECT_NEAR(frequency, 440.0, 0.5);
  EXPECT_EQ(std::string(Peer("rf64 '" + plain + "'"), 0, 4), "RIFF");
}

}  // namespace
