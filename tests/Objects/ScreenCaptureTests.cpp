// Screen capture through a fake device: one read at screen size, super-sampled tiles interleaved into
// the result, failures reported and the request cleared, oversized factors bounded and oversized images
// refused before anything is allocated, and one file written at a time on the screenshot thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"

namespace {

// A screen whose pixel (x, y) in tile (i, j) reads (x, y, 16 i + j, 255).
struct FakeScreen {
  static inline int32_t width = 3, height = 2;
  // The tile last rendered: renderTile sets it and captureScreenshot puts it in the blue byte.
  // Both stay 0 when no tile is rendered.
  static inline int32_t row = 0, column = 0;
  static inline bool readFails = false;
  static inline bool storeFails = false;
  static inline int reads = 0, renders = 0, begins = 0, ends = 0;
  // Held by storePNG while it adds to events, stored and storedPixels, since that hook runs on the
  // screenshot thread.
  static inline std::mutex mutex;
  static inline std::vector<std::string> events;
  static inline std::vector<ScreenshotImage> stored;  // copies of what reached the writer
  // The bytes are copied out inside the hook, so later checks do not depend on how long the
  // writer's own buffer lives.
  static inline std::vector<std::vector<uint8_t>> storedPixels;
  // Atomic because the test thread sets it and the screenshot thread reads it.
  static inline std::atomic<int> storeDelayMs{0};

  // Takes no lock, so it may run only when no write is in progress; SetUp calls it before any
  // request, the loops after Capture has waited.
  static void Reset() {
    width = 3;
    height = 2;
    row = column = 0;
    readFails = storeFails = false;
    reads = renders = begins = ends = 0;
    events.clear();
    stored.clear();
    storedPixels.clear();
    storeDelayMs = 0;
  }
  static ScreenCaptureHooks Hooks() {
    ScreenCaptureHooks hooks{};
    hooks.getScreenSize = [](int32_t& w, int32_t& h) {
      w = width;
      h = height;
    };
    hooks.captureScreenshot = [](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* rgba) {
      EXPECT_EQ(x, 0);
      EXPECT_EQ(y, 0);
      // Counted before the failure check, so a failed read shows up as a read too.
      ++reads;
      if (readFails) return false;
      for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
          // Rows are packed w pixels wide, 4 bytes each: pixel (2, 1) at width 3 starts at (1 * 3
          // + 2) * 4 = 20.
          uint8_t* p = rgba + (static_cast<size_t>(py) * w + px) * 4;
          p[0] = static_cast<uint8_t>(px);
          p[1] = static_cast<uint8_t>(py);
          // Distinct for each tile up to factor 16, where the last one, (15, 15), gives 255 and
          // still fits the byte.
          p[2] = static_cast<uint8_t>(16 * row + column);
          p[3] = 255;
        }
      return true;
    };
    hooks.beginSuperSampling = [](int32_t) { ++begins; };
    hooks.renderTile = [](int32_t i, int32_t j, int32_t) {
      row = i;
      column = j;
      ++renders;
    };
    hooks.endSuperSampling = [] { ++ends; };
    hooks.storePNG = [](const char* path, const ScreenshotImage& image) {
      {
        // Released before the sleep: were it held throughout, a second write running at the same
        // time could not log its "enter" in between, and the overlap would go unseen.
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::string("enter ") + path);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(storeDelayMs.load()));
      std::lock_guard<std::mutex> lock(mutex);
      stored.push_back(image);
      storedPixels.emplace_back(image.pixels, image.pixels + image.RowBytes() * static_cast<size_t>(image.height));
      events.push_back(std::string("exit ") + path);
      // The image is recorded even when the store is made to fail.
      return !storeFails;
    };
    return hooks;
  }
};

class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeScreen::Reset();
    SetScreenCaptureHooks(FakeScreen::Hooks());
  }
  void TearDown() override {
    // A test that stopped early may have left a write running, which must end before the hooks are
    // replaced and the next test resets the shared state.
    WaitForScreenshotWrites();
    SetScreenCaptureHooks(ScreenCaptureHooks{});
  }
  // Runs one request to its end. The request must be cleared as soon as the capture returns,
  // before the wait for the file; after the wait, the caller can read the stored images without
  // the lock.
  static void Capture(const char* path, int32_t factor) {
    RequestScreenshot(path, factor);
    ASSERT_TRUE(IsScreenshotRequested());
    CapturePendingScreenshot();
    EXPECT_FALSE(IsScreenshotRequested());
    WaitForScreenshotWrites();
  }
};

TEST_F(ScreenCaptureTest, FactorsBelowTwoReadTheFrameOnceAtScreenSizeAndWriteRGB) {
  for (int32_t factor : {0, 1}) {
    SCOPED_TRACE(factor);
    FakeScreen::Reset();
    Capture("shot.png", factor);
    EXPECT_EQ(FakeScreen::reads, 1);
    EXPECT_EQ(FakeScreen::renders, 0);
    ASSERT_EQ(FakeScreen::stored.size(), 1u);
    const ScreenshotImage& image = FakeScreen::stored[0];
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.format, kScreenshotRGB24);
    // The alpha byte is gone: pixel (2, 1) is the last three bytes.
    EXPECT_EQ(FakeScreen::storedPixels[0], (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}));
  }
}

TEST_F(ScreenCaptureTest, FactorTwoRendersFourTilesAndInterleavesThem) {
  Capture("big.png", 2);
  EXPECT_EQ(FakeScreen::renders, 4);
  EXPECT_EQ(FakeScreen::reads, 4);
  EXPECT_EQ(FakeScreen::begins, 1);
  EXPECT_EQ(FakeScreen::ends, 1);
  ASSERT_EQ(FakeScreen::stored.size(), 1u);
  const ScreenshotImage& image = FakeScreen::stored[0];
  ASSERT_EQ(image.width, 6);
  ASSERT_EQ(image.height, 4);
  const std::vector<uint8_t>& pixels = FakeScreen::storedPixels[0];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          // Pixel (x, y) of tile (i, j) lands at (2x + j, 2y + i) in an image 6 wide. For x = 1, y
          // = 1, i = 1, j = 0 that is (3 * 6 + 2) * 3 = 60, where the bytes read 1, 1, 16.
          const size_t at = (static_cast<size_t>(2 * y + i) * 6 + (2 * x + j)) * 3;
          EXPECT_EQ(pixels[at], x);
          EXPECT_EQ(pixels[at + 1], y);
          EXPECT_EQ(pixels[at + 2], 16 * i + j) << x << "," << y << " tile " << i << "," << j;
        }
}

TEST_F(ScreenCaptureTest, AFailedReadIsReportedAndClearsTheRequest) {
  FakeScreen::readFails = true;
  LogCapture log;
  Capture("never.png", 1);
  EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
  EXPECT_TRUE(FakeScreen::stored.empty());
  // Without a request the capture does nothing at all.
  CapturePendingScreenshot();
  // Still the one read from the failed capture.
  EXPECT_EQ(FakeScreen::reads, 1);
}

TEST_F(ScreenCaptureTest, AFailedWriteIsReportedFromTheScreenshotThread) {
  FakeScreen::storeFails = true;
  LogCapture log;
  Capture("readonly.png", 1);
  EXPECT_TRUE(log.Contains("Failed to store screen shot"));
}

TEST_F(ScreenCaptureTest, AnOversizedFactorIsBoundedAndAnImageBeyondThirtyTwoBitsIsRefused) {
  // 8 x 8 at 1000 would be 8000 x 8000: bounded to 16, 256 tiles.
  FakeScreen::width = 8;
  FakeScreen::height = 8;
  {
    LogCapture log;
    Capture("bounded.png", 1000);
    EXPECT_TRUE(log.Contains("is too large; capturing at 16"));
  }
  EXPECT_EQ(FakeScreen::renders, 256);
  ASSERT_EQ(FakeScreen::stored.size(), 1u);
  EXPECT_EQ(FakeScreen::stored[0].width, 128);

  // (w n)(h n) 4 past 2^31: nothing is rendered, read or allocated, the request still clears.
  struct Case {
    // The sizes sit at different limits: 2048 x 1536 at 16 needs 3 * 2^30 bytes, which an unsigned
    // 32-bit count would still hold; 65536 x 65536 has 2^32 pixels, which wraps to 0 in 32 bits;
    // 46341 squared is just past 2^31 - 1.
    int32_t width, height, factor;
  } refused[] = {{4096, 4096, 16}, {2048, 1536, 16}, {65536, 65536, 1}, {46341, 46341, 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.width);
    FakeScreen::Reset();
    // Set after Reset, which puts the size back to 3 x 2.
    FakeScreen::width = c.width;
    FakeScreen::height = c.height;
    LogCapture log;
    Capture("huge.png", c.factor);
    EXPECT_TRUE(log.Contains("is too large to capture"));
    EXPECT_TRUE(log.Contains("Failed to capture screen shot"));
    EXPECT_EQ(FakeScreen::reads, 0);
    EXPECT_EQ(FakeScreen::renders, 0);
    EXPECT_TRUE(FakeScreen::stored.empty());
  }
}

TEST_F(ScreenCaptureTest, ASecondRequestWaitsForThePreviousFileToBeWritten) {
  // Keeps the first write busy long enough for the second request to arrive during it.
  FakeScreen::storeDelayMs = 30;
  RequestScreenshot("first.png", 1);
  CapturePendingScreenshot();
  RequestScreenshot("second.png", 1);
  CapturePendingScreenshot();
  WaitForScreenshotWrites();
  std::lock_guard<std::mutex> lock(FakeScreen::mutex);
  EXPECT_EQ(FakeScreen::events,
            (std::vector<std::string>{"enter first.png", "exit first.png", "enter second.png", "exit second.png"}));
}

}  // namespace
