// The headless host's screen capture: a pending capture reads the frame back through the device and the
// PNG written by libpng holds exactly those pixels, top row first, as PIL reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Platform/Host/HeadlessScreenCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace {

// Reads back a pattern: red = x, green = row counted from the bottom, blue = 7, alpha = 255.
class PatternDevice : public NullGfxDevice {
 public:
  // Fills rows without padding, four bytes a pixel, the bottom row first. At width 5, the pixel x
  // = 2, y = 1 starts at byte (1 * 5 + 2) * 4 = 28 and holds 2, 1, 7, 255.
  bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba) override {
    ++reads;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
        p[0] = static_cast<uint8_t>(left + x);
        p[1] = static_cast<uint8_t>(bottom + y);
        p[2] = 7;
        p[3] = 255;
      }
    return true;
  }
  int reads = 0;
};

TEST(HeadlessScreenCapture, TheFileHoldsTheReadBackPixelsTopRowFirst) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Unequal sides make a swap of width and height show.
  camera_test::ScopedScreen screen(5, 3);
  PatternDevice device;
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(&device);
  SetScreenCaptureHooks(HeadlessScreenCaptureHooks());
  // The process ID keeps test processes running at once apart, and removing the path first means
  // an old file cannot pass for the new one.
  const std::string path = "/tmp/orvex_capture_" + std::to_string(getpid()) + ".png";
  std::remove(path.c_str());
  RequestScreenshot(path.c_str(), 1);
  CapturePendingScreenshot();
  // The write has to be finished before the hooks and the device are put back and the file is
  // opened.
  WaitForScreenshotWrites();
  SetScreenCaptureHooks(ScreenCaptureHooks{});
  SetGfxDevice(previous);
  EXPECT_EQ(device.reads, 1);

  std::vector<std::string> lines;
  const std::string script =
      "from PIL import Image\n"
      "im = Image.open('" + path + "')\n"
      "print(im.mode, im.size[0], im.size[1])\n"
      "for y in range(im.size[1]):\n"
      "    print(' '.join('%d,%d,%d' % im.getpixel((x, y))[:3] for x in range(im.size[0])))\n";
  ASSERT_TRUE(python_reference::Run(script, "", &lines));
  std::remove(path.c_str());
  // One line for the mode and size, then one for each of the three rows.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "RGB 5 3");
  for (int y = 0; y < 3; ++y) {
    std::string expected;
    // The file's top row is the device's last, so row 0 expects green 2: "0,2,7 1,2,7" and so on
    // up to x = 4.
    for (int x = 0; x < 5; ++x) expected += (x ? " " : "") + std::to_string(x) + "," + std::to_string(2 - y) + ",7";
    EXPECT_EQ(lines[1 + y], expected) << "row " << y;
  }
}

TEST(HeadlessScreenCapture, AnUnwritablePathOrAnEmptyImageIsRefused) {
  // Two by two pixels of three bytes each: 12.
  uint8_t pixels[12] = {};
  ScreenshotImage image;
  image.width = 2;
  image.height = 2;
  image.format = kScreenshotRGB24;
  image.pixels = pixels;
  EXPECT_FALSE(WriteScreenshotPNG("/nonexistent-folder/x.png", image));
  // This path's folder exists, so the refusal comes from the zero width.
  image.width = 0;
  EXPECT_FALSE(WriteScreenshotPNG("/tmp/never.png", image));
}

}  // namespace
