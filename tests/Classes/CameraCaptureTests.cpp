// Camera capture on the capture kit's synthetic camera: the preset and frame-rate choices, the refusals,
// and frames reaching a web-cam texture record whose texture ID the OpenGL ES device then draws (a quad
// read back on llvmpipe, checked by numpy against the camera's known pattern).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Classes/Orvex/CameraCapture.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Audio/WebCamTextureEntry.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"

namespace {

// Builds a setup with a single colour target. Clearing the structure first leaves unused colour
// slots and unnamed fields at zero, so the assignments must stay after it.
RenderTargetSetup Targets(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr) {
  RenderTargetSetup setup;
  std::memset(static_cast<void*>(&setup), 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  return setup;
}

// Builds a device with one format per size, each carrying the full list of rates. An empty list
// gives formats without any range, which the refusal test uses.
KitCaptureDevice MakeDevice(std::vector<std::pair<int, int>> sizes, std::vector<std::pair<int, int>> rates) {
  std::vector<KitCaptureFormat> formats;
  for (const auto& size : sizes) {
    KitCaptureFormat format{size.first, size.second, {}};
    // A pair is the lowest and highest rate in frames per second; {2, 30} therefore allows frame
    // durations from 1/30 to 1/2 s.
    for (const auto& rate : rates) format.frameRateRanges.push_back(KitMakeFrameRateRange(rate.first, rate.second));
    formats.push_back(format);
  }
  return KitCaptureDevice(formats);
}

// Each row checks two separate choices: the offered preset nearest in width, and the rate range
// that holds the requested rate or else comes nearest to it.
TEST(CameraCaptureTest, PresetsAndFrameRateRangesNearestTheRequest) {
  struct Case {
    int width;
    float fps;
    const char* preset;
    int32_t minDurationScale;  // the chosen range's minimum frame duration is 1 / this
  };
  const Case cases[] = {
      {1000, 60, kKitCaptureSessionPreset1280x720, 60},  // 280 against 360; 2-60 holds 60
      {960, 15, kKitCaptureSessionPreset640x480, 30},    // a tie at 320 keeps the smaller; both hold 15, the first wins
      {100, 90, kKitCaptureSessionPreset352x288, 60},    // above every range: the nearer maximum
      {5000, 1, kKitCaptureSessionPreset1280x720, 30},   // 1920 is not offered; below both minimums, the first
  };
  for (const Case& c : cases) {
    // A new device for each row, because initCapture writes the chosen frame durations into it.
    KitCaptureDevice device = MakeDevice({{352, 288}, {640, 480}, {1280, 720}}, {{2, 30}, {2, 60}});
    CameraCaptureController controller;
    // The height is passed as 0 and the expected preset is still found, so these choices rest on
    // the width alone.
    ASSERT_TRUE(controller.initCapture(&device, c.width, 0, c.fps)) << c.width;
    EXPECT_EQ(controller.captureSession()->SessionPreset(), c.preset) << c.width;
    // The shortest frame duration is the inverse of the range's highest rate: 1/60 s for 2-60,
    // 1/30 s for 2-30. This is what tells the two ranges apart.
    EXPECT_EQ(KitTimeCompare(device.ActiveMinFrameDuration(), KitTimeMake(1, c.minDurationScale)), 0) << c.fps;
    // Both ranges begin at 2 frames per second, so the longest duration is half a second whichever
    // was chosen.
    EXPECT_EQ(KitTimeCompare(device.ActiveMaxFrameDuration(), KitTimeMake(1, 2)), 0) << c.fps;
    EXPECT_TRUE(controller.captureOutputObject()->AlwaysDiscardsLateVideoFrames());
    EXPECT_EQ(controller.captureOutputObject()->PixelFormat(), kKitPixelFormat32BGRA);
  }
}

// Sets apart the refusals that return false, the locked device that still starts, and the formats
// that end the process. The blocks share one device and a global permission, so each puts back
// what it changed.
TEST(CameraCaptureTest, RefusalsAndAssertions) {
  KitCaptureDevice device = MakeDevice({{640, 480}}, {{2, 30}});
  {
    KitSetCaptureAuthorizationStatus(2);
    CameraCaptureController controller;
    EXPECT_FALSE(controller.initCapture(&device, 640, 480, 30));
    // The status is global to the process; left at 2 it would make the initialisations below fail
    // as well.
    KitSetCaptureAuthorizationStatus(3);
  }
  {
    // A device held elsewhere keeps its own frame durations.
    device.SetLockable(false);
    CameraCaptureController controller;
    // Failing to lock the device is no error: capture is set up all the same, only without a
    // chosen rate. The two checks below find the valid flag still clear on the device and on the
    // output.
    ASSERT_TRUE(controller.initCapture(&device, 640, 480, 30));
    EXPECT_EQ(device.ActiveMinFrameDuration().flags & kKitTimeFlagValid, 0u);
    EXPECT_EQ(controller.captureOutputObject()->MinFrameDuration().flags & kKitTimeFlagValid, 0u);
    device.SetLockable(true);
  }
  {
    // Without ranges in its active format the device's rate cannot be chosen.
    KitCaptureDevice noRanges = MakeDevice({{640, 480}}, {});
    CameraCaptureController controller;
    // The death check runs the call in a child process, so the abort does not end the test run.
    EXPECT_DEATH(controller.initCapture(&noRanges, 640, 480, 30), "Cannot pick frame rate range");
  }
  {
    // 100 by 100 matches none of the presets, so there is nothing to pick from, however near the
    // requested width is.
    KitCaptureDevice odd = MakeDevice({{100, 100}}, {{2, 30}});
    CameraCaptureController controller;
    EXPECT_DEATH(controller.initCapture(&odd, 640, 480, 30), "Cannot pick capture preset");
  }
}

// Follows a frame along its whole path: the camera is polled, the controller stores the new
// texture in the record, the record's texture ID is drawn into a target, and the pixels read back
// go to a Python check.
TEST(CameraCaptureTest, EachFrameReachesTheWebCamRecordAndItsTextureIDDrawsIt) {
  gles_test::DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  SetOrvexSelectedRenderingAPI(apiOpenGLES3);
  HostConfig config;
  // Virtual time moves only as the host ends frames, and unpaced means without waiting, so the
  // number of camera frames does not depend on the machine's speed.
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HeadlessHost host(config);
  host.SetTargetFrameRate(60);
  // The camera takes its time from the host's clock, so ending a host frame is what brings the
  // next camera frame nearer.
  KitSetMediaClock(&HeadlessHost::CurrentHostTime);

  WebCamTextureRecord record;
  // This ID stays the same for the whole test, while the native texture behind it may change with
  // each camera frame.
  record.m_TextureID = device.CreateTextureID();
  // Set beforehand, so that finding it false later proves that a frame's arrival cleared it.
  record.m_FrameFlag2 = true;
  CameraCaptureController controller;
  // The controller reaches the record through this pointer, so it is set before capture starts and
  // the record must outlive the capture.
  controller._userData = &record;
  ASSERT_TRUE(controller.initCapture(KitCaptureDevice::SyntheticCamera(), 352, 288, 15));
  KitCaptureSession::PollAll();
  EXPECT_EQ(record.m_NativeFrameTexture, nullptr);  // not running yet
  controller.start();

  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  void* previous = nullptr;
  int64_t frames = 0;
  for (int tick = 0; tick < 6; ++tick) {
    // Cleared on each tick, so a true value can only come from the poll that follows.
    record.m_FrameUpdated = false;
    KitCaptureSession::PollAll();
    const int64_t delivered = controller.captureSession()->FramesDelivered();
    // No new frame on this tick. The host frame must still be ended, or the clock would stand
    // still and no further frame would come due.
    if (delivered == frames) {
      EXPECT_FALSE(record.m_FrameUpdated) << tick;  // 30 frames a second (the 2-30 range) on a 60 Hz clock
      host.EndFrame();
      continue;
    }
    frames = delivered;
    ASSERT_TRUE(record.m_FrameUpdated) << tick;
    EXPECT_FALSE(record.m_FrameFlag2);
    ASSERT_NE(record.m_NativeFrameTexture, nullptr);
    EXPECT_EQ(controller.width(), 352u);
    EXPECT_EQ(controller.height(), 288u);
    // The texture ID stands for the newest frame's texture.
    const auto* registered = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(record.m_TextureID));
    ASSERT_NE(registered, nullptr);
    // The native pointer is no address here: it carries the OpenGL texture name as an integer,
    // hence the casts back to 32 bits.
    EXPECT_EQ(registered->name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record.m_NativeFrameTexture)));
    previous = record.m_NativeFrameTexture;

    device.BeginFrame();
    // The target has the camera's own 352 by 288 pixels, so the quad draws texel for pixel and the
    // pattern is not rescaled.
    RenderSurfaceBase* target = device.CreateRenderColorSurface(device.CreateTextureID(), 352, 288, 1, 1, 2, 0, 0);
    device.SetRenderTargets(Targets(target));
    GetBlitHelperGLES(device).DrawFull(device, record.m_TextureID);
    Image image(352, 288, kTexFormatRGBA32);
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 352, 288, 0, 0));
    // The back buffer is bound again only after the readback, which reads the current target, and
    // before the surface is destroyed, so no destroyed surface stays bound.
    device.SetRenderTargets(Targets(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.DestroyRenderSurface(target);
    device.EndFrame();

    const std::string dumpPath = folder / ("frame" + std::to_string(frames) + ".bin");
    std::ofstream dump(dumpPath, std::ios::binary);
    // The camera's pattern is checked by a frame number counted from 0, while the delivered count
    // is already 1 at the first frame.
    const int64_t n = frames - 1;
    const int32_t size[2] = {352, 288};
    // The dump is the frame number in 8 bytes, width and height in 4 bytes each, then 352 * 288 *
    // 4 = 405504 bytes of RGBA. The script has to read the same layout.
    dump.write(reinterpret_cast<const char*>(&n), sizeof(n));
    dump.write(reinterpret_cast<const char*>(size), sizeof(size));
    dump.write(reinterpret_cast<const char*>(image.GetImageData()), 352 * 288 * 4);
    // Closed before the script starts, so that buffered bytes are in the file when it reads.
    dump.close();
    int exitCode = -1;
    // The -B switch keeps Python from writing bytecode files into the source tree.
    const std::string verdict = command_run::RunCommand(std::string(build_paths::kPython) + " -B " +
                                                            build_paths::kTestsSourceDir + "/Classes/camera_pattern.py check " +
                                                            dumpPath,
                                                        &exitCode);
    EXPECT_EQ(verdict, "ok\n") << "frame " << n;
    host.EndFrame();
  }
  // Six ticks of 1/60 s cover a tenth of a second, which holds three frames at 30 a second. It
  // also shows that the checks in the loop did run.
  EXPECT_EQ(frames, 3);
  EXPECT_NE(previous, nullptr);
  controller.stop();
  EXPECT_EQ(controller.captureSession(), nullptr);
  // The clock function and the selected API are global, and the host is local to this test, so
  // both are reset before it goes away.
  KitSetMediaClock(nullptr);
  SetOrvexSelectedRenderingAPI(apiNone);
  // The ID was registered for the camera's texture, so its entry is taken out of the map once
  // capture has stopped and nothing draws with it any more.
  device.UnregisterNativeTexture(record.m_TextureID);
}

}  // namespace
