// The one-time state of the decoders and the blitter first reached from eight threads at once: the ASTC
// contexts and the luminance table; and PNG and JPEG decodes run side by side on job workers. Each test
// runs in a process of its own, so these are the first uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/Textures/ImageCoding.h"

namespace {

constexpr int kThreads = 8;

template <class Work>
void RunTogether(Work work) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      work(t);
    });
  for (std::thread& thread : threads) thread.join();
}

TEST(TextureThreads, AstcContextsArePreparedOnceForConcurrentDecodes) {
  // A constant-colour block, decoded by every thread in two block sizes.
  const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0xFF, 0xFF};
  std::vector<std::vector<uint8_t>> results(kThreads);
  RunTogether([&](int t) {
    const int format = t % 2 == 0 ? kTexFormatASTC_RGBA_4x4 : kTexFormatASTC_RGB_8x8;
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (int round = 0; round < 20; ++round)
      EXPECT_TRUE(DecompressTextureImage(format, 4, 4, block, sizeof(block), 4, 4, pixels.data()));
    results[t] = pixels;
  });
  for (const std::vector<uint8_t>& pixels : results)
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const uint8_t expected[4] = {0x10, 0x20, 0x30, 0xFF};
      EXPECT_EQ(std::memcmp(&pixels[i], expected, 4), 0);
    }
}

TEST(TextureThreads, LuminanceTableIsBuiltOnceForConcurrentBlits) {
  std::vector<int> results(kThreads, -1);
  RunTogether([&](int t) {
    Image source(16, 16, kTexFormatRGB24), destination(16, 16, kTexFormatRGB565);
    std::memset(source.GetImageData(), 0xFF, 16 * 16 * 3);
    // Every conversion between integer formats takes the table first.
    BlitImage(destination, source, kBlitModeCopy);
    results[t] = LuminanceOf(255, 255, 255);
  });
  for (int value : results) EXPECT_EQ(value, 254);
}

struct DecodeJob {
  const dynamic_array<uint8_t>* file;
  bool png;
  int width, height;
  std::vector<uint8_t> pixels;
  bool ok;
};

void RunDecodeJob(void* data) {
  DecodeJob& job = *static_cast<DecodeJob*>(data);
  job.pixels.assign(static_cast<size_t>(job.width) * job.height * 4, 0);
  PngDecoder png;
  JpegDecoder jpeg;
  ImageDecoder& decoder = job.png ? static_cast<ImageDecoder&>(png) : jpeg;
  SetSourceMemory(decoder, job.file->data(), job.file->size());
  decoder.Decode(job.pixels.data(), job.width * 4, kImageDecodeFlipVertically, kTexFormatRGBA32);
  job.ok = !decoder.HasError() && decoder.GetWidth() == job.width;
}

TEST(TextureThreads, EightDecodesOnFourJobWorkersAtOnce) {
  const bool ownJobSystem = !IsJobSystemCreated();
  if (ownJobSystem) CreateJobSystem(5);  // four workers
  Image source(64, 48, kTexFormatRGBA32);
  for (int i = 0; i < 64 * 48 * 4; ++i) source.GetImageData()[i] = static_cast<uint8_t>(i * 13 + i / 256);
  dynamic_array<uint8_t> png, jpeg;
  ASSERT_TRUE(EncodeToPNG(source, png));
  ASSERT_TRUE(EncodeToJPG(source, jpeg, 90));

  std::vector<DecodeJob> jobs(8);
  for (int i = 0; i < 8; ++i) jobs[i] = {i % 2 == 0 ? &png : &jpeg, i % 2 == 0, 64, 48, {}, false};
  std::vector<JobFunctionAndData> work;
  for (DecodeJob& job : jobs) work.push_back({&RunDecodeJob, &job});
  JobFence fence;
  ScheduleMultipleJobsNoDepends(fence, work.data(), static_cast<int32_t>(work.size()), kJobScheduleKickNow);
  SyncFence(fence);

  // Each decode equals the same decode made alone on this thread.
  DecodeJob alonePng{&png, true, 64, 48, {}, false}, aloneJpeg{&jpeg, false, 64, 48, {}, false};
  RunDecodeJob(&alonePng);
  RunDecodeJob(&aloneJpeg);
  EXPECT_EQ(alonePng.pixels, std::vector<uint8_t>(source.GetImageData(), source.GetImageData() + 64 * 48 * 4));
  for (const DecodeJob& job : jobs) {
    EXPECT_TRUE(job.ok);
    EXPECT_EQ(job.pixels, job.png ? alonePng.pixels : aloneJpeg.pixels);
  }
  if (ownJobSystem) DestroyJobSystem();
}

}  // namespace
