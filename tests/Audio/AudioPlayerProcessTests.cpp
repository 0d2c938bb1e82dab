// The player on the headless host with its virtual clock: the audio kit's capture renders in step with
// the host's clock, so a run of N frames writes N frame times of samples.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "AudioKit/AudioKitTestSupport.h"

namespace {

int RunPlayer(const std::string& arguments, std::string* output) {
  FILE* pipe = popen((std::string(build_paths::kPlayerExecutable) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(AudioPlayerProcess, AHeadlessRunOfNFramesCapturesNFrameTimesOfSamples) {
  audiokit_test::TempFolder folder;
  for (int frames : {1, 12, 45}) {
    const std::string path = folder.File(("run" + std::to_string(frames) + ".wav").c_str());
    std::string output;
    const int status = RunPlayer(std::string("-data '") + build_paths::kSceneDataDir + "' -frames " +
                                     std::to_string(frames) + " -unpaced -virtual-clock -batchmode -audio-capture '" +
                                     path + "'",
                                 &output);
    ASSERT_EQ(status, 0) << output;
    const audiokit_test::PeerReading reading = audiokit_test::ReadWithPeer("wav '" + path + "'");
    EXPECT_EQ(reading.rate, 48000) << frames;
    EXPECT_EQ(reading.channels, 2) << frames;
    // The host's frames are 1/30 s apart when no script sets a frame rate.
    EXPECT_EQ(reading.frames, frames * 1600L) << frames;
  }
}

}  // namespace
