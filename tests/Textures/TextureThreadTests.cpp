// The one-time state of the decoders and the blitter first reached from eight threads at once: the ASTC
// contexts and the luminance table. Each test runs in a process of its own, so these are the first uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Textures/ImageBlit.h"
#include "Runtime/Textures/TextureDecompression.h"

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

}  // namespace
