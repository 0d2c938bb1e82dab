// The media kit on its own threads: an asset's values load on the worker while the main loop runs, and
// a reader's decoder runs ahead of the reads, stops at its time range and can be cancelled while it
// waits for room. The clips are ffmpeg's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/Media.h"

namespace {

constexpr int kFrames = 12;
constexpr int kFps = 10;

class MediaKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.IsValid());
    clip = folder / "clip.mkv";
    int exitCode = -1;
    const std::string output = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                           build_paths::kTestsSourceDir + "/Classes/video_clip.py make " +
                                                           clip + " 16 8 " + std::to_string(kFrames) + " " +
                                                           std::to_string(kFps),
                                                       &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
  }
  void TearDown() override { KitApplication::RunMainLoop(); }

  // Loads on the worker and runs the main loop until the completion ran there.
  std::shared_ptr<KitAsset> Load(const std::string& path) {
    std::shared_ptr<KitAsset> asset = KitAsset::Create(KitFileURL(path));
    EXPECT_NE(asset, nullptr);
    if (asset == nullptr) return nullptr;
    bool done = false;
    const std::thread::id main = std::this_thread::get_id();
    EXPECT_TRUE(asset->LoadValuesAsynchronously({"tracks", "playable"}, [&] {
      EXPECT_EQ(std::this_thread::get_id(), main);
      done = true;
    }));
    EXPECT_FALSE(asset->LoadValuesAsynchronously({"tracks"}, nullptr));  // one load at a time
    while (!done) {
      if (KitApplication::RunMainLoop() == 0) std::this_thread::yield();
    }
    return asset;
  }

  TemporaryFolder folder;
  std::string clip;
};

// Decoded frames, and uncompressed ones handed out from the file's mapping, alike.
TEST_F(MediaKitTest, FramesComeInOrderAtTheirTimesUntilTheRangeEnds) {
  const std::string raw = folder / "raw.avi";
  int exitCode = -1;
  const std::string made = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                       build_paths::kTestsSourceDir + "/Classes/video_clip.py make " +
                                                       raw + " 16 8 " + std::to_string(kFrames) + " " +
                                                       std::to_string(kFps) + " raw",
                                                   &exitCode);
  ASSERT_EQ(exitCode, 0) << made;
  for (const std::string& path : {clip, raw}) {
    SCOPED_TRACE(path);
    std::shared_ptr<KitAsset> asset = Load(path);
    ASSERT_EQ(asset->StatusOfValue("tracks", nullptr), KitKeyStatus::kLoaded);
    ASSERT_TRUE(asset->IsPlayable());
    ASSERT_EQ(asset->VideoTracks().size(), 1u);
    struct Case {
      KitTime start;
      KitTime duration;
      int first;
      int count;
    };
    const Case cases[] = {
        {KitTimeZero(), asset->Duration(), 0, kFrames},
        {KitTimeMake(3, 10), KitTimeMake(1, 2), 3, 5},  // 0.3 up to, not including, 0.8
        {KitTimeZero(), KitTime{}, 0, kFrames},          // no end
    };
    for (const Case& c : cases) {
      std::unique_ptr<KitAssetReader> reader = KitAssetReader::Create(asset, nullptr);
      ASSERT_NE(reader, nullptr);
      reader->SetTimeRange(c.start, c.duration);
      KitAssetReaderTrackOutput output(asset->VideoTracks()[0], kKitPixelFormat32BGRA);
      EXPECT_FALSE(reader->CanAddOutput(KitAssetReaderTrackOutput(asset->VideoTracks()[0], 0x34323076)));
      ASSERT_TRUE(reader->CanAddOutput(output));
      reader->AddOutput(&output);
      ASSERT_TRUE(reader->StartReading());
      int index = c.first;
      while (std::unique_ptr<KitSampleBuffer> sample = output.CopyNextSampleBuffer()) {
        EXPECT_EQ(KitTimeCompare(sample->presentationTime, KitTimeMake(index, kFps)), 0) << index;
        EXPECT_EQ(sample->imageBuffer->Width(), 16);
        EXPECT_EQ(sample->imageBuffer->Height(), 8);
        // Frame k's red, written by the clip's writer as (20k + 10) mod 256, is the third byte of BGRA.
        EXPECT_EQ(sample->imageBuffer->BaseAddress()[2], (index * 20 + 10) % 256) << index;
        ++index;
      }
      EXPECT_EQ(index - c.first, c.count);
      EXPECT_EQ(reader->Status(), KitAssetReaderStatus::kCompleted);
      EXPECT_EQ(output.CopyNextSampleBuffer(), nullptr);
    }
  }
}

// A frame already in the reader's format is handed out without a copy, sharing the decoder's memory:
// every frame held past the reads of the later ones, and past the reader itself, keeps its own pixels.
TEST_F(MediaKitTest, HeldFramesKeepTheirPixelsAfterTheReaderMovesOnAndGoes) {
  const std::string raw = folder / "raw.avi";
  int exitCode = -1;
  const std::string made = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                       build_paths::kTestsSourceDir + "/Classes/video_clip.py make " +
                                                       raw + " 16 8 " + std::to_string(kFrames) + " " +
                                                       std::to_string(kFps) + " raw",
                                                   &exitCode);
  ASSERT_EQ(exitCode, 0) << made;
  for (const std::string& path : {clip, raw}) {
    SCOPED_TRACE(path);
    std::shared_ptr<KitAsset> asset = Load(path);
    ASSERT_EQ(asset->VideoTracks().size(), 1u);
    std::vector<std::unique_ptr<KitSampleBuffer>> held;
    {
      std::unique_ptr<KitAssetReader> reader = KitAssetReader::Create(asset, nullptr);
      ASSERT_NE(reader, nullptr);
      KitAssetReaderTrackOutput output(asset->VideoTracks()[0], kKitPixelFormat32BGRA);
      reader->AddOutput(&output);
      ASSERT_TRUE(reader->StartReading());
      while (std::unique_ptr<KitSampleBuffer> sample = output.CopyNextSampleBuffer()) held.push_back(std::move(sample));
      EXPECT_EQ(reader->Status(), KitAssetReaderStatus::kCompleted);
    }
    ASSERT_EQ(held.size(), static_cast<size_t>(kFrames));
    for (int k = 0; k < kFrames; ++k) {
      const KitPixelBuffer& image = *held[k]->imageBuffer;
      ASSERT_EQ(image.Width(), 16);
      ASSERT_EQ(image.Height(), 8);
      ASSERT_EQ(image.BytesPerRow(), 64u);
      // The clip writer's colour of frame k, as BGRA.
      const uint8_t expected[4] = {static_cast<uint8_t>((k * 53 + 7) % 256), static_cast<uint8_t>((255 - k * 20) % 256),
                                   static_cast<uint8_t>((k * 20 + 10) % 256), 255};
      int wrong = 0;
      for (size_t i = 0; i < image.BytesPerRow() * 8; ++i) wrong += image.BaseAddress()[i] != expected[i % 4];
      EXPECT_EQ(wrong, 0) << "frame " << k;
    }
  }
}

// Uncompressed frames are handed out from a mapping of the file, without a read: a file cut by someone
// else while its frames are held and queued reads zeros past the cut (never a crash), and the reader
// then fails with its read error.
TEST_F(MediaKitTest, AFileCutWhileItsFramesAreHeldReadsZerosPastTheCutAndFailsTheReader) {
  constexpr int kWidth = 256;
  constexpr int kHeight = 64;
  constexpr size_t kFrameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
  const std::string raw = folder / "cut.avi";
  int exitCode = -1;
  const std::string made = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                       build_paths::kTestsSourceDir + "/Classes/video_clip.py make " +
                                                       raw + " " + std::to_string(kWidth) + " " +
                                                       std::to_string(kHeight) + " " + std::to_string(kFrames) +
                                                       " " + std::to_string(kFps) + " raw",
                                                   &exitCode);
  ASSERT_EQ(exitCode, 0) << made;
  // Where frame 1's bytes start in the file, by ffprobe.
  const std::string places = command_run::RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 " + raw, &exitCode);
  ASSERT_EQ(exitCode, 0) << places;
  std::vector<long long> positions;
  for (size_t at = 0; at < places.size();) {
    const size_t end = places.find('\n', at);
    positions.push_back(std::stoll(places.substr(at, end - at)));
    at = end == std::string::npos ? places.size() : end + 1;
  }
  ASSERT_EQ(positions.size(), static_cast<size_t>(kFrames));

  std::shared_ptr<KitAsset> asset = Load(raw);
  ASSERT_EQ(asset->VideoTracks().size(), 1u);
  std::unique_ptr<KitAssetReader> reader = KitAssetReader::Create(asset, nullptr);
  KitAssetReaderTrackOutput output(asset->VideoTracks()[0], kKitPixelFormat32BGRA);
  reader->AddOutput(&output);
  ASSERT_TRUE(reader->StartReading());
  std::vector<std::unique_ptr<KitSampleBuffer>> held;
  for (int k = 0; k < 2; ++k) {
    held.push_back(output.CopyNextSampleBuffer());
    ASSERT_NE(held.back(), nullptr);
  }
  const size_t half = kFrameBytes / 2;
  ASSERT_EQ(truncate(raw.c_str(), static_cast<off_t>(positions[1] + static_cast<long long>(half))), 0);
  while (std::unique_ptr<KitSampleBuffer> sample = output.CopyNextSampleBuffer()) held.push_back(std::move(sample));
  EXPECT_EQ(reader->Status(), KitAssetReaderStatus::kFailed);
  EXPECT_EQ(reader->Error().description, "The movie's data could not be read.");
  ASSERT_LT(held.size(), static_cast<size_t>(kFrames));
  for (size_t k = 0; k < held.size(); ++k) {
    const KitPixelBuffer& image = *held[k]->imageBuffer;
    ASSERT_EQ(image.BytesPerRow() * static_cast<size_t>(image.Height()), kFrameBytes);
    const uint8_t colour[4] = {static_cast<uint8_t>((k * 53 + 7) % 256), static_cast<uint8_t>((255 - k * 20) % 256),
                               static_cast<uint8_t>((k * 20 + 10) % 256), 255};
    // Frame 0 lies before the cut, frame 1 across it, the later ones past it.
    const size_t kept = k == 0 ? kFrameBytes : k == 1 ? half : 0;
    size_t wrong = 0;
    for (size_t i = 0; i < kFrameBytes; ++i) wrong += image.BaseAddress()[i] != (i < kept ? colour[i % 4] : 0);
    EXPECT_EQ(wrong, 0u) << "frame " << k;
  }
}

TEST_F(MediaKitTest, CancellingStopsADecoderWaitingForRoom) {
  std::shared_ptr<KitAsset> asset = Load(clip);
  for (int reads = 0; reads < 4; ++reads) {
    std::unique_ptr<KitAssetReader> reader = KitAssetReader::Create(asset, nullptr);
    KitAssetReaderTrackOutput output(asset->VideoTracks()[0], kKitPixelFormat32BGRA);
    reader->AddOutput(&output);
    ASSERT_TRUE(reader->StartReading());
    for (int i = 0; i < reads; ++i) EXPECT_NE(output.CopyNextSampleBuffer(), nullptr);
    if (reads % 2 == 0) {
      reader->CancelReading();
      EXPECT_EQ(reader->Status(), KitAssetReaderStatus::kCancelled);
      EXPECT_EQ(output.CopyNextSampleBuffer(), nullptr);
    }
    // Odd rounds: the reader's destruction cancels it.
  }
}

TEST_F(MediaKitTest, AddressesAndTimes) {
  EXPECT_EQ(KitURLFilePath(KitFileURL("/a b/c%d?#.mkv")), "/a b/c%d?#.mkv");
  EXPECT_EQ(KitURLFilePath("file://localhost/x"), "/x");
  EXPECT_EQ(KitURLFilePath("file://other/x"), "");  // another machine's file
  EXPECT_EQ(KitURLFilePath("file:///x%00y"), "");
  EXPECT_EQ(KitURLFilePath("http://a/x"), "");
  EXPECT_TRUE(KitURLIsFile("FILE:///x"));
  EXPECT_EQ(KitTimeCompare(KitTimeMake(1, 3), KitTimeMake(333333, 1000000)), 1);
  EXPECT_EQ(KitTimeCompare(KitTimeMake(2, 4), KitTimeMake(1, 2)), 0);
  EXPECT_EQ(KitTimeCompare(KitTime{}, KitTimeZero()), -1);
}

}  // namespace
