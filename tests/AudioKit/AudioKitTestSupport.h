#pragma once
// What the audio kit's tests share: a sine unit, a clock the test moves, a folder of its own and the
// Python peer that reads what the kit wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Platform/Audio/AudioKit.h"

namespace audiokit_test {

// A tone of the given frequency and amplitude on every channel; it ignores its input.
struct Sine {
  double frequency = 440.0;
  double amplitude = 1.0;
  double rate = 48000.0;
  uint64_t frame = 0;

  static audiokit::Result Read(audiokit::DSPState* state, float*, float* out, unsigned length, int,
                               int outChannels) {
    auto& sine = *static_cast<Sine*>(state->pluginData);
    for (unsigned f = 0; f < length; ++f, ++sine.frame) {
      const float value =
          static_cast<float>(sine.amplitude * std::sin(2.0 * M_PI * sine.frequency * double(sine.frame) / sine.rate));
      for (int c = 0; c < outChannels; ++c) out[f * outChannels + c] = value;
    }
    return audiokit::kOK;
  }
  audiokit::DSPDescription Description() {
    audiokit::DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Test Sine");
    description.read = &Read;
    description.userData = this;
    return description;
  }
};

inline double gClock = 0.0;
inline double TestClock() { return gClock; }

class TempFolder : public TemporaryFolder {
 public:
  TempFolder() : TemporaryFolder("orvex_audio_") {}
  std::string File(const char* name) const { return *this / name; }
};

struct PeerReading {
  int channels = 0, rate = 0, width = 0;
  long frames = -1;
  double peak = -1.0, frequency = -1.0;
  double error = -1.0;  // from the tone asked for, -1 without one
  long first = -2;      // the first frame that is not silent, -1 when none is
};

// The peer's reading of a file ("wav FILE" or "raw FILE CHANNELS RATE [FREQUENCY AMPLITUDE]"); frames -1
// when it failed.
inline PeerReading ReadWithPeer(const std::string& arguments) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/AudioKit/wav_peer.py " + arguments;
  PeerReading reading;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return reading;
  char text[512] = {};
  const bool got = std::fgets(text, sizeof(text), pipe) != nullptr;
  const int status = pclose(pipe);
  if (!got || status != 0 ||
      std::sscanf(text, "%d %d %d %ld %lf %lf %lf %ld", &reading.channels, &reading.rate, &reading.width,
                  &reading.frames, &reading.peak, &reading.frequency, &reading.error, &reading.first) != 8) {
    ADD_FAILURE() << "the peer failed: " << line << " -> " << text;
    reading.frames = -1;
  }
  return reading;
}

inline uint64_t DSPClock(audiokit::System& system) {
  uint32_t high = 0, low = 0;
  EXPECT_EQ(system.getDSPClock(&high, &low), audiokit::kOK);
  return (uint64_t{high} << 32) | low;
}

// Writes a tone with the independent WAVE writer; false when it failed.
inline bool WriteTone(const std::string& path, int frames, int channels, int rate, const char* width, double frequency,
                      double amplitude) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/AudioKit/wav_writer.py '" + path + "' " + std::to_string(frames) + " " +
                           std::to_string(channels) + " " + std::to_string(rate) + " " + width + " " +
                           std::to_string(frequency) + " " + std::to_string(amplitude);
  return std::system(line.c_str()) == 0;
}

}  // namespace audiokit_test
