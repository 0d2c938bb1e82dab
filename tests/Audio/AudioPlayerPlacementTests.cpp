// The player on the headless host, its audio captured (-audio-capture) and measured with numpy
// (AudioKit/placement_peer.py): a scene of a listener and a source that plays a 440 Hz clip on awake,
// baked from text by the data builder for each case, at the pitch, clip rate, output rate, pan and
// position the case gives; and a source falling past the listener, heard at the Doppler-shifted pitch.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AudioKit/AudioKitTestSupport.h"

namespace audio_player_placement {
namespace {

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::vector<double>> Numbers(const std::string& text) {
  std::vector<std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<double> values;
    for (double v; words >> v;) values.push_back(v);
    if (!values.empty()) lines.push_back(values);
  }
  return lines;
}

std::string Peer(const std::string& arguments) {
  std::string output;
  const int status = RunCommand(std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                             "/AudioKit/placement_peer.py " + arguments,
                         &output);
  if (status != 0) ADD_FAILURE() << "the peer failed: " << arguments << " -> " << output;
  return output;
}

struct PlacedScene {
  int outputRate = 48000;
  int clipRate = 48000;
  float pitch = 1.0f;
  float pan = 0.0f;
  float spatialBlend = 0.0f;
  float position[3] = {0, 0, 0};
  float volume = 1.0f;
  // A falling source: a rigid body under gravity along -y with linear drag.
  bool falls = false;
  // A clip of a sweep from 20 Hz up to this frequency over eight seconds, instead of the tone.
  double sweepTo = 0.0;
  float gravity = 0.0f, drag = 0.0f;
};

class AudioPlayerPlacement : public ::testing::Test {
 protected:
  // Bakes the scene, plays it for the frames (1/30 s each) and answers the capture's path.
  std::string Play(const PlacedScene& scene, int frames, const std::string& name) {
    const std::string content = m_Folder.File((name + "-content").c_str());
    const std::string data = m_Folder.File((name + "-data").c_str());
    std::filesystem::create_directories(content);
    const double seconds = scene.sweepTo > 0.0 ? 8.0 : 2.0;
    const std::string tone = data + "/tone.wav";
    std::ostringstream desc;
    desc << "file globalgamemanagers\n"
            "object 1 PlayerSettings\n"
            "object 2 InputManager\n"
            "object 4 AudioManager\n"
            "  m_SampleRate "
         << scene.outputRate
         << "\n"
            "object 6 MonoManager\n"
            "  assembly OrvexEngine.dll\n"
            "  assembly System.dll\n"
            "object 7 GraphicsSettings\n"
            "object 8 TimeManager\n"
            "object 10 PhysicsManager\n"
            "  gravity 0 "
         << -scene.gravity
         << " 0\n"
            "object 11 BuildSettings\n"
            "  scene Assets/Scenes/Audio.scene\n"
            "object 12 QualitySettings\n"
            "object 20 RuntimeInitializeOnLoadManager\n\n"
            "file globalgamemanagers.assets\n"
            "object 1 PreloadData\n\n"
            "file clip.assets\n"
            "object 1 AudioClip\n"
            "  name Tone\n"
            "  m_LoadType 0\n"
            "  m_CompressionFormat 0\n"
            "  m_Channels 1\n"
            "  m_Frequency "
         << scene.clipRate << "\n  m_BitsPerSample 16\n  m_Length " << seconds
         << "\n"
            "  m_PreloadAudioData 1\n"
            "  m_Resource tone.wav 0 "
         << 44 + 2 * static_cast<long>(seconds * scene.clipRate)
         << "\n\n"
            "file level0\n"
            "object 1 SceneSettings\n"
            "object 2 RenderSettings\n"
            "object 3 LightmapSettings\n"
            "object 10 GameObject\n"
            "  name Ears\n"
            "  active 1\n"
            "object 11 Transform\n"
            "  gameObject level0 10\n"
            "object 12 AudioListener\n"
            "  gameObject level0 10\n"
            "object 20 GameObject\n"
            "  name Speaker\n"
            "  active 1\n"
            "object 21 Transform\n"
            "  gameObject level0 20\n"
            "  position "
         << scene.position[0] << " " << scene.position[1] << " " << scene.position[2]
         << "\n"
            "object 22 AudioSource\n"
            "  gameObject level0 20\n"
            "  clip clip.assets 1\n"
            "  m_PlayOnAwake 1\n"
            "  m_Volume "
         << scene.volume << "\n  m_Pitch " << scene.pitch << "\n  Pan2D " << scene.pan << "\n  spatialBlend "
         << scene.spatialBlend << "\n  Loop 1\n  MinDistance 1\n";
    if (scene.falls)
      desc << "object 23 Rigidbody\n  gameObject level0 20\n  mass 1\n  drag " << scene.drag << "\n  useGravity 1\n";
    std::ofstream(content + "/audio.desc") << desc.str();
    std::string output;
    int status = RunCommand(std::string(build_paths::kDataBuilderExecutable) + " -builtins '" + build_paths::kBuiltinContentDir +
                         "' '" + content + "' '" + data + "'",
                     &output);
    EXPECT_EQ(status, 0) << output;
    std::filesystem::create_directories(data + "/Managed/Metadata");
    std::filesystem::copy_file(std::string(build_paths::kSceneDataDir) + "/Managed/Metadata/global-metadata.dat",
                               data + "/Managed/Metadata/global-metadata.dat");
    // Two seconds whose amplitude rises, so that a reversed play is told by its falling level.
    if (scene.sweepTo > 0.0)
      Peer("sweep '" + tone + "' " + std::to_string(scene.clipRate) + " " + std::to_string(seconds) + " 20 " +
           std::to_string(scene.sweepTo) + " 0.5");
    else
      Peer("tone '" + tone + "' " + std::to_string(scene.clipRate) + " " + std::to_string(seconds) + " 440 0.5 1");
    const std::string capture = m_Folder.File((name + ".wav").c_str());
    output.clear();
    status = RunCommand(std::string(build_paths::kPlayerExecutable) + " -data '" + data + "' -frames " + std::to_string(frames) +
                     " -unpaced -virtual-clock -batchmode -audio-capture '" + capture + "'",
                 &output);
    EXPECT_EQ(status, 0) << output;
    return capture;
  }
  // RMS per channel, frequency and level trend of the capture between the two times (seconds).
  std::vector<double> Measure(const std::string& capture, int rate, double from, double to) {
    const auto lines = Numbers(Peer("levels '" + capture + "' " + std::to_string(static_cast<long>(from * rate)) + " " +
                                    std::to_string(static_cast<long>(to * rate))));
    EXPECT_EQ(lines.size(), 1u) << capture;
    return lines.empty() ? std::vector<double>{} : lines[0];
  }

  audiokit_test::TempFolder m_Folder;
};

TEST_F(AudioPlayerPlacement, PitchAndRatesGiveTheClipsToneAtTheirRatio) {
  struct Case {
    const char* name;
    int clipRate, outputRate;
    float pitch;
    double expected;
  };
  const Case cases[] = {
      {"pitch 2", 48000, 48000, 2.0f, 880.0},
      {"pitch 0.5", 48000, 48000, 0.5f, 220.0},
      {"pitch -1", 48000, 48000, -1.0f, 440.0},
      {"48 kHz on 44.1 kHz", 48000, 44100, 1.0f, 440.0},
      {"22.05 kHz on 44.1 kHz", 22050, 44100, 1.0f, 440.0},
      {"48 kHz on 48 kHz", 48000, 48000, 1.0f, 440.0},
      {"22.05 kHz on 48 kHz", 22050, 48000, 1.0f, 440.0},
  };
  int index = 0;
  for (const Case& c : cases) {
    PlacedScene scene;
    scene.clipRate = c.clipRate;
    scene.outputRate = c.outputRate;
    scene.pitch = c.pitch;
    // 0.8 s: within the first play of the clip at every pitch (a pitch of 2 ends it at 1 s).
    const std::string capture = Play(scene, 27, "pitch" + std::to_string(index++));
    const std::vector<double> m = Measure(capture, c.outputRate, 0.2, 0.8);
    ASSERT_EQ(m.size(), 4u) << c.name;
    EXPECT_NEAR(m[2], c.expected, c.expected * 1e-3) << c.name;
    if (c.pitch < 0)
      EXPECT_LT(m[3], 0.9) << c.name << ": played backwards, the rising clip falls";
    else
      EXPECT_GT(m[3], 1.1) << c.name;
  }
}

// A 48 kHz clip sweeping up to 0.45 of a 44.1 kHz output: its images past the output's Nyquist
// frequency must not fold back into what is heard.
TEST_F(AudioPlayerPlacement, TheResampledSweepKeepsItsAliasingBelowSixtyDecibels) {
  PlacedScene scene;
  scene.clipRate = 48000;
  scene.outputRate = 44100;
  scene.sweepTo = 0.45 * 44100;
  const std::string capture = Play(scene, 240, "sweep");
  const auto lines = Numbers(Peer("alias '" + capture + "' 20 " + std::to_string(scene.sweepTo) + " 8 1"));
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_LT(lines[0][0], -60.0);
  // The sweep came through at its level (0.5 of full scale: -12 dB of the window's peak).
  EXPECT_NEAR(lines[0][1], -12.0, 1.5);
}

TEST_F(AudioPlayerPlacement, PanAndPositionSetEachChannelsLevel) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char* name;
    float pan, blend, position[3];
    double left, right;  // gains; for 3D the ratio between them is what counts
  };
  const Case cases[] = {
      {"pan -1", -1.0f, 0.0f, {0, 0, 0}, r2, 0.0},
      {"pan 0", 0.0f, 0.0f, {0, 0, 0}, 1.0, 1.0},
      {"pan +1", 1.0f, 0.0f, {0, 0, 0}, 0.0, r2},
      {"3D right", 0.0f, 1.0f, {5, 0, 0}, 0.0, r2},
      {"3D left", 0.0f, 1.0f, {-5, 0, 0}, r2, 0.0},
      {"3D ahead", 0.0f, 1.0f, {0, 0, 5}, 1.0, 1.0},
      {"3D behind", 0.0f, 1.0f, {0, 0, -5}, 1.0, 1.0},
  };
  int index = 0;
  for (const Case& c : cases) {
    PlacedScene scene;
    scene.pan = c.pan;
    scene.spatialBlend = c.blend;
    for (int i = 0; i < 3; ++i) scene.position[i] = c.position[i];
    const std::string capture = Play(scene, 27, "pan" + std::to_string(index++));
    // A steady tone for the levels: the clip's rise over one window is the same on both sides.
    const std::vector<double> m = Measure(capture, 48000, 0.3, 0.8);
    ASSERT_EQ(m.size(), 4u) << c.name;
    const double left = m[0], right = m[1];
    if (c.blend == 0.0f) {
      // The clip's RMS over the window, from its rising amplitude: 0.5 x t / 2 at time t.
      const double rms = 0.5 / 2.0 * std::sqrt((std::pow(0.8, 3) - std::pow(0.3, 3)) / (3.0 * 0.5)) / std::sqrt(2.0);
      for (const auto& [got, gain, side] : {std::tuple{left, c.left, "left"}, std::tuple{right, c.right, "right"}}) {
        if (gain == 0.0)
          EXPECT_LT(got, 1e-3) << c.name << " " << side;
        else
          EXPECT_NEAR(20.0 * std::log10(got / (gain * rms)), 0.0, 0.5) << c.name << " " << side;
      }
    } else if (c.left == 0.0 || c.right == 0.0) {
      const double loud = c.left == 0.0 ? right : left, quiet = c.left == 0.0 ? left : right;
      EXPECT_GT(loud, 1e-2) << c.name;
      EXPECT_LT(quiet, loud * 1e-3) << c.name;
    } else {
      EXPECT_NEAR(20.0 * std::log10(left / right), 0.0, 0.5) << c.name;
    }
  }
}

// The source falls from 40 m above a point 1 m in front of the listener, under gravity with linear drag
// that has brought it to its terminal speed (about 20 m/s) long before it passes, 2.2 s in. Before it passes it comes towards the listener
// at v cos a, after it goes away at v cos a: f = 440 c / (c -+ v cos a). The speed is read from the pitch
// before the pass, and the pitch after it must follow from that speed by the same formula.
TEST_F(AudioPlayerPlacement, ASourceFallingPastTheListenerIsHeardAtTheDopplerShiftedPitch) {
  PlacedScene scene;
  scene.spatialBlend = 1.0f;
  scene.position[1] = 40.0f;
  scene.position[2] = 1.0f;
  scene.falls = true;
  scene.drag = 5.0f;
  scene.gravity = 100.0f;  // terminal speed near gravity / drag = 20 m/s
  const std::string capture = Play(scene, 120, "falling");
  // The windows lie where it is well above (1.2 .. 1.4 s, about 18 m up) and well below (3.2 .. 3.4 s,
  // about 22 m down); the drag's time constant is 0.2 s.
  const std::vector<double> before = Measure(capture, 48000, 1.2, 1.4);
  const std::vector<double> after = Measure(capture, 48000, 3.2, 3.4);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  const double c = 340.0;
  // Far from the pass the line to the listener is nearly the path: cos a above 0.998 at 18 m away.
  const double approach = c * (1.0 - 440.0 / before[2]);
  const double recede = c * (440.0 / after[2] - 1.0);
  // The speed itself is the physics' (its drag is applied per step), near the 20 m/s of gravity / drag.
  EXPECT_GT(approach, 15.0) << before[2];
  EXPECT_LT(approach, 25.0) << before[2];
  EXPECT_NEAR(recede, approach, 0.01 * approach) << before[2] << " then " << after[2];
  EXPECT_GT(before[2], 460.0);
  EXPECT_LT(after[2], 420.0);
}

}  // namespace
}  // namespace audio_player_placement
