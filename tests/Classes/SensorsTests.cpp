// The motion sensors, the location service and the game controllers' names as the engine gets them:
// every vector and the attitude turned into the frame of the content orientation, headings offset by
// it, and no controllers without the controller framework.
#include <gtest/gtest.h>

#include <vector>

#include "Classes/iPhone_Sensors.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

std::vector<float> V(const float* values, size_t count) { return std::vector<float>(values, values + count); }

class SensorsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetSensorOrientationForTesting(0);
    SetMotionHardwareForTesting({});
    SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
    OrvexStopMotionUpdates();
    ResetTouchInput();
    ResetLocationServiceForTesting();
  }
};

TEST_F(SensorsTest, VectorsTurnWithTheContentOrientation) {
  struct Case {
    int orientation;
    float x, y;
  };
  // (1, 2) in each orientation; 0 and 5 read as portrait.
  const Case cases[] = {{1, 1, 2}, {2, -1, -2}, {3, -2, 1}, {4, 2, -1}, {0, 1, 2}, {5, 1, 2}};
  for (const Case& c : cases) {
    float x = 1.0f, y = 2.0f;
    RotateByOrientation(c.orientation, x, y);
    EXPECT_EQ((std::vector<float>{x, y}), (std::vector<float>{c.x, c.y})) << c.orientation;
  }
  const struct {
    int orientation;
    float heading;
    float expected;
  } headings[] = {{2, 10.0f, 190.0f}, {1, 10.0f, 10.0f}, {3, 10.0f, 100.0f}, {4, 100.0f, 10.0f}, {4, 80.0f, 350.0f}};
  for (const auto& h : headings)
    EXPECT_FLOAT_EQ(HeadingForOrientation(h.orientation, h.heading), h.expected) << h.orientation << " " << h.heading;
}

// An accelerometer sample is turned before it is queued; the per-frame sample turns every reading and
// multiplies the attitude by the orientation's quaternion on the right.
TEST_F(SensorsTest, SamplesAndTheAttitudeAreTurnedBeforeTheEngineGetsThem) {
  MotionHardware hardware;
  hardware.accelerometerAvailable = true;
  SetMotionHardwareForTesting(hardware);
  PlayerSettings settings(kMemBaseObject, CreationMode::Register);
  settings.accelerometerFrequency = 60;
  SetManagerInContext(kManagerSlotPlayerSettings, &settings);
  OrvexStartMotionUpdates();
  ASSERT_NE(GetMotionManager(), nullptr);
  const struct {
    int orientation;
    AccelerometerData sample;
    std::vector<float> queued;
  } samples[] = {{4, {1, 0, 0, 1.0}, {0, -1, 0}}, {2, {1, 2, 3, 1.5}, {-1, -2, 3}}};
  for (const auto& s : samples) {
    SetSensorOrientationForTesting(s.orientation);
    GetMotionManager()->accelerometerHandler(s.sample);
    const AccelerationSample latest = GetAcceleration();
    EXPECT_EQ((std::vector<float>{latest.x, latest.y, latest.z}), s.queued) << s.orientation;
  }

  MotionData data;
  data.hasGyroData = true;
  data.gyroRotationRate[0] = 1.0f;
  data.hasDeviceMotion = true;
  data.rotationRate[1] = 2.0f;
  data.userAcceleration[0] = 3.0f;
  data.gravity[1] = -1.0f;
  SetMotionDataForTesting(data);
  SetSensorOrientationForTesting(3);
  OrvexSampleMotionSensors();
  const MotionReadings& r = GetMotionReadings();
  EXPECT_EQ(V(r.rotationRate, 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(V(r.rotationRateUnbiased, 3), (std::vector<float>{-2, 0, 0}));
  EXPECT_EQ(V(r.userAcceleration, 3), (std::vector<float>{0, 3, 0}));
  EXPECT_EQ(V(r.gravity, 3), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(V(r.attitude, 4), (std::vector<float>{0, 0, 0.70710677f, -0.70710677f}));
  // A quarter turn about z followed by the landscape-left table entry: the product, q on the left.
  const float q[4] = {0, 0, 0.70710677f, 0.70710677f}, left[4] = {0, 0, -0.70710677f, -0.70710677f};
  float product[4];
  MultiplyQuaternions(q, left, product);
  EXPECT_NEAR(product[0], 0.0f, 1e-6f);
  EXPECT_NEAR(product[2], -1.0f, 1e-6f);
  EXPECT_NEAR(product[3], 0.0f, 1e-6f);

  // Without device motion or gyro data the readings are zero and the attitude the identity.
  SetMotionDataForTesting({});
  OrvexSampleMotionSensors();
  EXPECT_EQ(V(GetMotionReadings().gravity, 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(V(GetMotionReadings().attitude, 4), (std::vector<float>{0, 0, 0.70710677f, -0.70710677f}));
}

TEST_F(SensorsTest, TheLocationServiceStoresTurnedHeadingsAndItsStatuses) {
  EXPECT_EQ(GetLocationStatus(), 0);
  SetSensorOrientationForTesting(2);
  LocationServiceDidUpdateHeading({10.0, 20.0, 1.0, 2.0, 3.0, 1000.5});
  const HeadingReading& heading = GetLastHeading();
  EXPECT_FLOAT_EQ(heading.magneticHeading, 190.0f);
  EXPECT_FLOAT_EQ(heading.trueHeading, 200.0f);
  EXPECT_EQ(V(heading.raw, 3), (std::vector<float>{-1, -2, 3}));
  EXPECT_EQ(heading.timestamp, 1000.5);
  EXPECT_EQ(GetHeadingStatus(), 2);
  LocationServiceDidUpdateLocation({1234.0, 48.5, 2.25, 100.0, 5.0, 7.0});
  EXPECT_EQ(GetLocationStatus(), 2);
  EXPECT_EQ(GetLastLocation().latitude, 48.5f);
  EXPECT_EQ(GetLastLocation().timestamp, 1234.0);
  LocationServiceDidFail();
  EXPECT_EQ(GetLocationStatus(), 3);
  EXPECT_EQ(GetHeadingStatus(), 3);
  EXPECT_EQ(GetLastLocation().longitude, 2.25f);  // the last values remain
  EXPECT_FALSE(LocationServiceShouldDisplayHeadingCalibration());
}

TEST_F(SensorsTest, WithoutTheControllerFrameworkThereAreNoJoysticks) {
  ResetJoysticksForTesting();
  OrvexUpdateJoysticks();
  EXPECT_EQ(OrvexGetJoystickCount(), 0);
  char name[32];
  OrvexGetJoystickName(0, name, sizeof(name));
  EXPECT_STREQ(name, "unknown");
  std::vector<std::string> names{"stale"};
  GetJoystickNames(names);
  EXPECT_TRUE(names.empty());
  ResetJoysticksForTesting();
}

}  // namespace
