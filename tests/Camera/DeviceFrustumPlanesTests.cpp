// The device's frustum planes as the camera code sets them up: the six planes of the view and
// projection the device holds, with points known inside and outside, and put back with the device
// matrices by the records that save them.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace {

class DeviceFrustumPlanesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetGfxDevice(&device); }
  void TearDown() override { SetGfxDevice(nullptr); }

  // A camera at (0, 0, 5) looking down -z with a 90-degree square view from 1 to 10 units.
  void LookDownMinusZ() {
    Matrix4x4f projection, view;
    projection.SetPerspective(90, 1, 1, 10);
    view.SetTranslate(Vector3f(0, 0, -5));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
  }
  bool Inside(const Vector3f& point) const {
    for (int i = 0; i < GfxDevice::kFrustumPlaneCount; ++i)
      if (device.GetFrustumPlanes()[i].GetDistanceToPoint(point) < 0) return false;
    return true;
  }

  RecordingGfxDevice device;
};

TEST_F(DeviceFrustumPlanesTest, ThePlanesKeepThePointsTheViewSeesAndNoOthers) {
  LookDownMinusZ();
  SetupDeviceFrustumPlanes(device);
  for (int i = 0; i < GfxDevice::kFrustumPlaneCount; ++i)
    EXPECT_NEAR(Magnitude(device.GetFrustumPlanes()[i].normal), 1.0f, 1e-5f) << i;
  const struct {
    Vector3f point;
    bool inside;
  } cases[] = {
      // Five units away the view is five units to each side.
      {{0, 0, 0}, true},      {{0, 0, 3.5f}, true},    {{4.9f, 0, 0}, true},   {{0, -4.9f, 0}, true},
      {{5.1f, 0, 0}, false},  {{-5.1f, 0, 0}, false},  {{0, 5.1f, 0}, false},  {{0, 0, 4.5f}, false},
      {{0, 0, -5.5f}, false}, {{0, 0, 6}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Inside(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST_F(DeviceFrustumPlanesTest, TheMatrixRecordsPutThePlanesBackWithTheMatrices) {
  LookDownMinusZ();
  SetupDeviceFrustumPlanes(device);
  const Plane before = device.GetFrustumPlanes()[kPlaneNear];
  {
    DeviceMatricesState saved(device);
    LoadFullScreenOrthoMatrix(false, device, -1, 100);
    SetupDeviceFrustumPlanes(device);
    EXPECT_NE(device.GetFrustumPlanes()[kPlaneNear].distance, before.distance);
  }
  EXPECT_EQ(device.GetFrustumPlanes()[kPlaneNear].normal, before.normal);
  EXPECT_EQ(device.GetFrustumPlanes()[kPlaneNear].distance, before.distance);
  {
    DeviceViewProjectionState saved(device);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(100, 0, 0));
    device.SetViewMatrix(moved);
    SetupDeviceFrustumPlanes(device);
    EXPECT_FALSE(Inside(Vector3f(0, 0, 0)));
  }
  EXPECT_TRUE(Inside(Vector3f(0, 0, 0)));
}

}  // namespace
