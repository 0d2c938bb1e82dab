/*
 * Keeps at most one pending screenshot request and carries it out on demand. The capture reads the
 * frame through the hook table into a buffer, once or as a grid of jittered tiles, and wraps it
 * with the path in a job. The job runs on the screenshot thread when one exists, otherwise on the
 * caller, and it converts, stores and frees the pixels. Hooks have to be set before a capture can
 * succeed, and the request is cleared whatever the outcome.
 */
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

// The job owns the pixel buffer, but ScreenshotImage has no destructor, so deleting the job does
// not release the pixels; FreeImage has to run first.
struct ScreenshotStoreJob {
  EngineString path;
  ScreenshotImage image;
};

namespace {

constexpr MemLabel kScreenshotLabel = kMemTexture;

// The pending request: a path the request owns (released with free) and the factor.
char* gRequestPath = nullptr;
int32_t gRequestSuperSize = 0;
ScreenCaptureHooks gHooks = {};
Thread* gScreenshotThread = nullptr;

// The image records address their pixels with 32-bit sizes, so no image may need more bytes than that.
bool FitsImage(int64_t width, int64_t height) {
  // The bound is 2,147,483,647 bytes: 16384 x 16384 needs 1,073,741,824 and fits, 32768 x 16384
  // needs 2,147,483,648 and is refused by one byte.
  return width > 0 && height > 0 && width * height * 4 <= std::numeric_limits<int32_t>::max();
}

bool MakeImage(ScreenshotImage& image, int32_t width, int32_t height) {
  image.width = width;
  image.height = height;
  image.format = kScreenshotRGBA32;
  image.pixels = static_cast<uint8_t*>(
      AllocateWithLabel(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 16, kScreenshotLabel, 0, __FILE__, __LINE__));
  return image.pixels != nullptr;
}

// Does nothing on a null buffer and nulls the pointer, so failure paths can call it for an image
// that was never allocated.
void FreeImage(ScreenshotImage& image) {
  if (image.pixels != nullptr) FreeWithLabel(image.pixels, kScreenshotLabel);
  image.pixels = nullptr;
}

bool CaptureOnce(ScreenshotImage& image) {
  return gHooks.captureScreenshot != nullptr &&
         gHooks.captureScreenshot(0, 0, image.width, image.height, image.pixels);
}

// n x n frames, each rendered with a sub-pixel jitter; tile (i, j) fills every pixel (x n + j, y n + i).
bool CaptureSuperSampled(ScreenshotImage& result, int32_t width, int32_t height, int32_t n) {
  ScreenshotImage tile;
  if (!MakeImage(result, width * n, height * n) || !MakeImage(tile, width, height)) {
    FreeImage(result);
    FreeImage(tile);
    return false;
  }
  // Reached only once both buffers exist, and no exit lies between this and the matching end call.
  if (gHooks.beginSuperSampling != nullptr) gHooks.beginSuperSampling(n);
  const size_t resultRow = result.RowBytes();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (gHooks.renderTile != nullptr) gHooks.renderTile(i, j, n);
      // A failed read leaves this tile's pixels as they were, like the device's own answer does.
      CaptureOnce(tile);
      for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = tile.pixels + static_cast<size_t>(y) * tile.RowBytes();
        // With n = 2, tile (1, 0) puts its pixel x = 3, y = 5 at x = 6, y = 11; across the n x n
        // tiles every result pixel is written exactly once.
        uint8_t* target = result.pixels + static_cast<size_t>(y * n + i) * resultRow + static_cast<size_t>(j) * 4;
        for (int32_t x = 0; x < width; ++x, source += 4, target += static_cast<size_t>(n) * 4) std::memcpy(target, source, 4);
      }
    }
  }
  if (gHooks.endSuperSampling != nullptr) gHooks.endSuperSampling();
  FreeImage(tile);
  return true;
}

void ClearRequest() {
  std::free(gRequestPath);
  gRequestPath = nullptr;
  gRequestSuperSize = 0;
}

// In place: each pixel loses its alpha byte.
void ConvertToRGB24(ScreenshotImage& image) {
  if (image.format == kScreenshotRGB24) return;
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  // Ascending order matters: the write at p * 3 never passes the read at p * 4, so pixels still to
  // come stay intact. Pixel 1 reads bytes 4 to 6 and writes 3 to 5, an overlap that memcpy does
  // not allow.
  for (size_t p = 0; p < count; ++p) std::memmove(image.pixels + p * 3, image.pixels + p * 4, 3);
  image.format = kScreenshotRGB24;
}

}  // namespace

void SetScreenCaptureHooks(const ScreenCaptureHooks& hooks) { gHooks = hooks; }

void RequestScreenshot(const char* path, int32_t superSize) {
  // Clearing first means a null path cancels whatever was pending.
  ClearRequest();
  if (path == nullptr) return;
  gRequestPath = strdup(path);
  gRequestSuperSize = superSize;
}

bool IsScreenshotRequested() { return gRequestPath != nullptr; }

void CapturePendingScreenshot() {
  if (gRequestPath == nullptr) return;
  int32_t width = 0;
  int32_t height = 0;
  if (gHooks.getScreenSize != nullptr) gHooks.getScreenSize(width, height);
  int32_t n = gRequestSuperSize;
  if (n > kMaxScreenshotSuperSize) {
    char message[128];
    std::snprintf(message, sizeof(message), "Screen shot super-size factor %d is too large; capturing at %d", n,
                  kMaxScreenshotSuperSize);
    ORVEX_LOG_WARNING(message);
    n = kMaxScreenshotSuperSize;
  }
  const int32_t scale = n < 2 ? 1 : n;

  ScreenshotImage image;
  bool captured = false;
  // Both sides are widened to 64 bits before scaling, so the product cannot wrap ahead of the
  // check.
  if (!FitsImage(static_cast<int64_t>(width) * scale, static_cast<int64_t>(height) * scale)) {
    if (width > 0 && height > 0) {
      char message[160];
      std::snprintf(message, sizeof(message), "Screen shot of %d x %d at super-size %d is too large to capture", width,
                    height, scale);
      ORVEX_LOG_ERROR(message);
    }
  } else if (scale == 1) {
    captured = MakeImage(image, width, height) && CaptureOnce(image);
    if (!captured) FreeImage(image);
  } else {
    captured = CaptureSuperSampled(image, width, height, scale);
  }

  if (captured) {
    // The job takes over the pixel pointer, so this method frees the buffer only when no job could
    // be made.
    auto* job = new (std::nothrow) ScreenshotStoreJob{EngineString(gRequestPath), image};
    if (job == nullptr) {
      FreeImage(image);
      ORVEX_LOG_ERROR("Failed to store screen shot");
    } else if (gScreenshotThread != nullptr) {
      // The thread is given one job at a time: a capture made while the previous file is still
      // being written blocks here until it is done.
      gScreenshotThread->WaitForExit(true);
      gScreenshotThread->Run(&StoreScreenshotJob, job);
    } else {
      StoreScreenshotJob(job);
    }
  } else {
    ORVEX_LOG_ERROR("Failed to capture screen shot");
  }
  ClearRequest();
}

void* StoreScreenshotJob(void* userData) {
  auto* job = static_cast<ScreenshotStoreJob*>(userData);
  ConvertToRGB24(job->image);
  if (gHooks.storePNG == nullptr || !gHooks.storePNG(job->path.c_str(), job->image))
    ORVEX_LOG_ERROR("Failed to store screen shot");
  FreeImage(job->image);
  delete job;
  return nullptr;
}

void WaitForScreenshotWrites() {
  if (gScreenshotThread != nullptr) gScreenshotThread->WaitForExit(true);
}

void CreateScreenshotThread(void*) {
  void* memory = AllocateWithLabel(sizeof(Thread), alignof(Thread), kMemThread, 0, __FILE__, __LINE__);
  gScreenshotThread = new (memory) Thread();
  gScreenshotThread->SetName("Screenshot");
}

void DestroyScreenshotThread(void*) {
  if (gScreenshotThread == nullptr) return;
  // The running job must finish before the thread object goes away; the explicit destructor and
  // labelled free mirror the placement new in CreateScreenshotThread.
  gScreenshotThread->WaitForExit(true);
  gScreenshotThread->~Thread();
  FreeWithLabel(gScreenshotThread, kMemThread);
  gScreenshotThread = nullptr;
}
