/*
 * Connects the engine's capture hooks to this host through three functions that share no state,
 * joined only in the table HeadlessScreenCaptureHooks returns. Each one handles its own missing
 * input: without a screen manager the size is 0 x 0, without a graphics device the read-back is
 * false, and an image with no path, pixels or area is refused before libpng is called.
 */
#include "Platform/Host/HeadlessScreenCapture.h"

#include <png.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Settings/ScreenManager.h"

namespace {

void ScreenSize(int32_t& width, int32_t& height) {
  const ScreenManager* screen = GetScreenManagerPtr();
  width = screen != nullptr ? screen->GetWidth() : 0;
  height = screen != nullptr ? screen->GetHeight() : 0;
}

bool ReadBack(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba) {
  return HasGfxDevice() && GetGfxDevice().CaptureScreenshot(x, y, width, height, rgba);
}

}  // namespace

bool WriteScreenshotPNG(const char* path, const ScreenshotImage& image) {
  if (path == nullptr || image.pixels == nullptr || image.width <= 0 || image.height <= 0) return false;
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = image.format == kScreenshotRGB24 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  // A negative stride tells libpng the first row in memory is the bottom one.
  const png_int_32 stride = -static_cast<png_int_32>(image.RowBytes());
  // The 0 means no conversion to 8 bits, and the last argument is null because neither format uses
  // a colour map.
  const int written = png_image_write_to_file(&png, path, 0, image.pixels, stride, nullptr);
  png_image_free(&png);
  return written != 0;
}

ScreenCaptureHooks HeadlessScreenCaptureHooks() {
  ScreenCaptureHooks hooks = {};
  hooks.getScreenSize = &ScreenSize;
  hooks.captureScreenshot = &ReadBack;
  hooks.storePNG = &WriteScreenshotPNG;
  return hooks;
}
