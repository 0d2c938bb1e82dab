#pragma once
// Writing the current frame to a PNG file, optionally at a multiple of the screen resolution. The
// platform's present step asks once per frame whether a capture is pending and, when one is, has it
// performed after the frame was rendered and before it is presented. Reading the pixels and re-rendering
// for a larger factor happen on the main thread; encoding and writing happen on the screenshot thread,
// one file at a time.
#include <cstddef>
#include <cstdint>

// Pixels as captured (4: 8-bit RGBA) and as written (3: 8-bit RGB), rows bottom-up as the device reads
// them.
enum ScreenshotFormat : int32_t {
  kScreenshotRGB24 = 3,
  kScreenshotRGBA32 = 4,
};

struct ScreenshotImage {
  int32_t width = 0;
  int32_t height = 0;
  ScreenshotFormat format = kScreenshotRGBA32;
  uint8_t* pixels = nullptr;  // under the screenshot's memory label

  static size_t BytesPerPixel(ScreenshotFormat format) { return format == kScreenshotRGB24 ? 3 : 4; }
  size_t RowBytes() const { return static_cast<size_t>(width) * BytesPerPixel(format); }
};

// Super-sampling re-renders the frame n x n times; beyond this it would take longer than any frame is
// worth, and the image could no longer be addressed.
constexpr int32_t kMaxScreenshotSuperSize = 16;

// What a capture needs of the subsystems above the object model. The device read-back, the camera and
// texture set-up around the re-rendered tiles and the PNG writer all come later; until they fill the
// table a capture finds nothing to read and fails the way a failed read does.
struct ScreenCaptureHooks {
  // The screen manager's width and height in pixels.
  void (*getScreenSize)(int32_t& width, int32_t& height);
  // The graphics device's read-back of the rectangle into RGBA pixels, width x height; false on failure.
  bool (*captureScreenshot)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);
  // Around the n x n tiles: remembering and jittering the cameras, biasing texture mip levels, raising
  // anisotropy, sRGB writes, and putting all of it back afterwards.
  void (*beginSuperSampling)(int32_t factor);
  // Renders the frame for tile row i, column j: jittered projections, the canvas and GUI hooks, every
  // camera of display 0.
  void (*renderTile)(int32_t row, int32_t column, int32_t factor);
  void (*endSuperSampling)();
  // Encodes the RGB pixels as PNG and writes them to the path; false on failure. Runs on the screenshot
  // thread.
  bool (*storePNG)(const char* path, const ScreenshotImage& image);
};
void SetScreenCaptureHooks(const ScreenCaptureHooks& hooks);

// Stores the request the script API's capture call makes; a request still pending is replaced. Factors
// below 2 capture once at screen size.
void RequestScreenshot(const char* path, int32_t superSize);
bool IsScreenshotRequested();
// Performs and clears the pending request, whether or not the capture succeeds.
void CapturePendingScreenshot();
// Blocks until the screenshot thread has written the last file it was given.
void WaitForScreenshotWrites();

// The screenshot thread's body: converts to RGB, writes the file, frees the job.
struct ScreenshotStoreJob;
void* StoreScreenshotJob(void* job);

// The static-initialiser pair of the screenshot thread.
void CreateScreenshotThread(void* userData);
void DestroyScreenshotThread(void* userData);
