// The player loop's calls into the graphics device, in their order within a frame, and frames run on the
// null device as the headless player runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Player/PlayerLoop.h"

namespace {

// The frame-level calls only (the null device's own nested calls are left out).
std::vector<std::string> FrameCalls(const RecordingGfxDevice& device) {
  static const char* const kFrameCalls[] = {
      "AsyncResourceUpload", "IsRenderingAllowed", "ResetFrameStats", "IsValidState",  "BeginFrame",
      "BeginDisplay",        "EndAllGeometryJobs", "EndFrame",        "SetInvertProjectionMatrix",
      "PresentFrameWithTarget", "BeginDynamicVBOFrame"};
  std::vector<std::string> calls;
  for (const std::string& name : device.GetCallNames())
    if (std::find(std::begin(kFrameCalls), std::end(kFrameCalls), name) != std::end(kFrameCalls)) calls.push_back(name);
  return calls;
}

// The behaviour managers are the only managers a frame needs.
class PlayerLoopDevice : public ::testing::Test {
 protected:
  void SetUp() override { CreateBehaviourManagers(); }
  void TearDown() override {
    SetGfxDevice(nullptr);
    DestroyBehaviourManagers();
  }
};

class LaterPresentingDevice : public RecordingGfxDevice {
 public:
  bool IsRenderingAllowed() const override {
    RecordingGfxDevice::IsRenderingAllowed();
    return false;
  }
};

TEST_F(PlayerLoopDevice, AFrameDrivesTheDeviceInItsFiveSteps) {
  RecordingGfxDevice device;
  SetGfxDevice(&device);
  PlayerLoop();
  SetGfxDevice(nullptr);
  EXPECT_EQ(FrameCalls(device),
            (std::vector<std::string>{"AsyncResourceUpload", "IsRenderingAllowed", "IsValidState", "BeginFrame",
                                      "BeginDisplay", "EndAllGeometryJobs", "EndFrame", "SetInvertProjectionMatrix",
                                      "PresentFrameWithTarget", "BeginDynamicVBOFrame", "ResetFrameStats"}));
  EXPECT_EQ(device.GetPresentedFrameCount(), 1);
  EXPECT_FALSE(IsFramePendingPresent());
}

// A device that writes sRGB when asked to (the null device never does).
class SRGBDevice : public RecordingGfxDevice {
 public:
  void SetSRGBWrite(bool enable) override {
    RecordingGfxDevice::SetSRGBWrite(enable);
    m_On = enable;
  }
  bool GetSRGBWrite() const override { return m_On; }

 private:
  bool m_On = false;
};

int gSRGBWriteAtRepaint = -1;

TEST_F(PlayerLoopDevice, TheGUIRepaintsWithTheSRGBWriteOffWhichIsPutBackAfter) {
  PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
  const PlayerLoopCallbacks saved = callbacks;
  callbacks.guiRepaint = [](int) { gSRGBWriteAtRepaint = GetGfxDevice().GetSRGBWrite() ? 1 : 0; };
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    SRGBDevice device;
    SetGfxDevice(&device);
    device.SetSRGBWrite(on);
    gSRGBWriteAtRepaint = -1;
    PlayerLoop();
    SetGfxDevice(nullptr);
    EXPECT_EQ(gSRGBWriteAtRepaint, 0);
    EXPECT_EQ(device.GetSRGBWrite(), on);
  }
  callbacks = saved;
}

TEST_F(PlayerLoopDevice, ADeviceThatPresentsLaterShowsItsFrameAtTheNextStep) {
  LaterPresentingDevice device;
  SetGfxDevice(&device);
  // Once a first frame has been presented, a rendered frame stays pending to the next step.
  PlayerLoop();
  PlayerLoop();
  const bool pendingAfterSecond = IsFramePendingPresent();
  const int presentedBefore = device.GetPresentedFrameCount();
  device.ClearCalls();
  PlayerLoop();
  SetGfxDevice(nullptr);
  EXPECT_TRUE(pendingAfterSecond);
  const std::vector<std::string> calls = FrameCalls(device);
  ASSERT_GE(calls.size(), 5u);
  // The frame left pending by the step before goes out first, then the statistics are reset.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
            (std::vector<std::string>{"AsyncResourceUpload", "IsRenderingAllowed", "SetInvertProjectionMatrix",
                                      "PresentFrameWithTarget", "ResetFrameStats"}));
  EXPECT_EQ(device.GetPresentedFrameCount(), presentedBefore + 1);
  EXPECT_TRUE(IsFramePendingPresent());
  EXPECT_EQ(calls.back(), "BeginDynamicVBOFrame");  // no reset at the end: the frame is still pending
}

TEST_F(PlayerLoopDevice, TheHeadlessPlayerRunsFramesOnTheNullDevice) {
  GfxDevice* device = InitializeNullGfxDevice();
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(&GetGfxDevice(), device);
  EXPECT_EQ(device->GetRenderer(), 4);
  for (int frame = 0; frame < 3; ++frame) PlayerLoop();
  EXPECT_EQ(static_cast<NullGfxDevice*>(device)->GetPresentedFrameCount(), 3);
  EXPECT_FALSE(device->IsInsideFrame());
  DestroyGfxDevice();
  EXPECT_FALSE(HasGfxDevice());
}

}  // namespace
