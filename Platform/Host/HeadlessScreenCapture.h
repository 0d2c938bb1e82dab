#pragma once
// The headless host's screen capture: the screen size from the screen manager, the pixels read back
// through the graphics device, the file written as PNG by libpng. The player fills the capture hooks
// with these at start-up and performs a pending capture in its present step.
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"

ScreenCaptureHooks HeadlessScreenCaptureHooks();
// Encodes the image (rows bottom-up, RGB or RGBA) as a PNG file at path; false when it cannot be written.
bool WriteScreenshotPNG(const char* path, const ScreenshotImage& image);
