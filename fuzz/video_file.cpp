// Movie bytes as the media kit opens and reads a file: the open ends refused or with tracks of sane
// sizes, and the reader of the first video track gives frames of the track's pixel format, each with
// its own pixels and a valid time, until it ends; nothing the bytes say makes it hang or overrun.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Platform/Kit/Media.h"

namespace {
// A file of the bytes, unique to this process and input, removed afterwards.
struct InputFile {
  std::string path;
  InputFile(const uint8_t* data, size_t size) {
    const char* folder = getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/orvex_video_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    size_t written = 0;
    while (written < size) {
      const ssize_t n = write(fd, data + written, size - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    close(fd);
    path = pattern;
  }
  ~InputFile() {
    if (!path.empty()) unlink(path.c_str());
  }
};
constexpr int kMaxFrames = 48;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputFile file(data, size);
  FUZZ_CHECK(!file.path.empty());
  std::shared_ptr<KitAsset> asset = KitAsset::Create(KitFileURL(file.path));
  FUZZ_CHECK(asset != nullptr);
  asset->LoadValuesNow();
  KitError error;
  if (asset->StatusOfValue("tracks", &error) != KitKeyStatus::kLoaded) {
    FUZZ_CHECK(!error.description.empty());
    return 0;
  }
  const std::vector<KitVideoTrack> tracks = asset->VideoTracks();
  if (tracks.empty()) return 0;
  FUZZ_CHECK(tracks[0].naturalWidth >= 0 && tracks[0].naturalHeight >= 0);
  std::unique_ptr<KitAssetReader> reader = KitAssetReader::Create(asset, &error);
  FUZZ_CHECK(reader != nullptr);
  reader->SetTimeRange(KitTimeZero(), asset->Duration());
  KitAssetReaderTrackOutput output(tracks[0], kKitPixelFormat32BGRA);
  FUZZ_CHECK(reader->CanAddOutput(output));
  reader->AddOutput(&output);
  if (!reader->StartReading()) {
    FUZZ_CHECK(reader->Status() == KitAssetReaderStatus::kFailed);
    return 0;
  }
  for (int i = 0; i < kMaxFrames; ++i) {
    std::unique_ptr<KitSampleBuffer> sample = output.CopyNextSampleBuffer();
    if (sample == nullptr) {
      FUZZ_CHECK(reader->Status() == KitAssetReaderStatus::kCompleted ||
                 reader->Status() == KitAssetReaderStatus::kFailed);
      break;
    }
    FUZZ_CHECK(sample->imageBuffer != nullptr);
    FUZZ_CHECK((sample->presentationTime.flags & kKitTimeFlagValid) != 0);
    const KitPixelBuffer& image = *sample->imageBuffer;
    FUZZ_CHECK(image.PixelFormat() == kKitPixelFormat32BGRA);
    FUZZ_CHECK(image.Width() > 0 && image.Height() > 0);
    FUZZ_CHECK(image.BytesPerRow() == static_cast<size_t>(image.Width()) * 4);
    // Every pixel is there to be read.
    volatile uint8_t last = image.BaseAddress()[image.BytesPerRow() * static_cast<size_t>(image.Height()) - 1];
    (void)last;
  }
  // Stopping early, with the decoder perhaps waiting for room, ends cleanly.
  reader->CancelReading();
  return 0;
}
