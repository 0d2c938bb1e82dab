#include "Classes/iPhone_Sensors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Classes/OrvexView.h"
#include "Platform/Host/GameControllers.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// Gyroscope and device-motion updates stay off in this program: nothing turns the feature on.
constexpr bool kGyroscopeFeature = false;
// Their interval: nothing sets one.
constexpr double kGyroUpdateInterval = 0.0;

MotionHardware s_Hardware;
int s_TestOrientation = 0;

int SensorOrientation() { return s_TestOrientation != 0 ? s_TestOrientation : OrvexViewContentOrientation(); }
std::unique_ptr<MotionManager> s_Manager;
std::unique_ptr<MotionOperationQueue> s_Queue;

}  // namespace

void OrvexStartMotionUpdates() {
  if (s_Queue == nullptr) s_Queue = std::make_unique<MotionOperationQueue>();
  const bool managerExisted = s_Manager != nullptr;
  if (!managerExisted) {
    s_Manager = std::make_unique<MotionManager>();
    s_Manager->hardware = s_Hardware;
  }
  MotionManager& manager = *s_Manager;
  if (kGyroscopeFeature) {
    if (manager.hardware.gyroAvailable) {
      manager.gyroActive = true;
      manager.gyroUpdateInterval = kGyroUpdateInterval;
    }
    if (manager.hardware.deviceMotionAvailable) {
      manager.deviceMotionActive = true;
      manager.deviceMotionUpdateInterval = kGyroUpdateInterval;
    }
  }
  if (managerExisted) return;
  const int frequency = OrvexAccelerometerFrequency();
  if (!manager.hardware.accelerometerAvailable || frequency <= 0) return;
  manager.accelerometerActive = true;
  manager.accelerometerQueue = s_Queue.get();
  manager.accelerometerHandler = &HandleAccelerometerData;
  manager.accelerometerUpdateInterval = 1.0 / frequency;
}

// The manager's record holds every update's state, so releasing it stops them all.
void OrvexStopMotionUpdates() {
  s_Manager.reset();
  s_Queue.reset();
}

void HandleAccelerometerData(const AccelerometerData& data) {
  float x = static_cast<float>(data.x);
  float y = static_cast<float>(data.y);
  RotateByOrientation(SensorOrientation(), x, y);
  OrvexDidAccelerate(x, y, static_cast<float>(data.z), data.timestamp);
}

void OrvexSampleMotionSensors() {
  const MotionData none;
  const MotionData& data = s_Manager != nullptr ? s_Manager->data : none;
  const int orientation = SensorOrientation();
  float gyro[3] = {0.0f, 0.0f, 0.0f};
  if (data.hasGyroData) std::memcpy(gyro, data.gyroRotationRate, sizeof(gyro));
  const bool motion = data.hasDeviceMotion;
  float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float rate[3] = {0.0f, 0.0f, 0.0f}, user[3] = {0.0f, 0.0f, 0.0f}, gravity[3] = {0.0f, 0.0f, 0.0f};
  if (motion) {
    std::memcpy(attitude, data.attitude, sizeof(attitude));
    std::memcpy(rate, data.rotationRate, sizeof(rate));
    std::memcpy(user, data.userAcceleration, sizeof(user));
    std::memcpy(gravity, data.gravity, sizeof(gravity));
  }
  // Without a manager nothing is turned: all zero and the identity, whatever the orientation.
  if (s_Manager != nullptr) {
    for (float* v : {gyro, rate, user, gravity}) RotateByOrientation(orientation, v[0], v[1]);
    float r[4], turned[4];
    OrientationQuaternion(orientation, r);
    MultiplyQuaternions(attitude, r, turned);
    std::memcpy(attitude, turned, sizeof(attitude));
  }
  OrvexSetGyroRotationRate(gyro[0], gyro[1], gyro[2]);
  OrvexSetGyroRotationRateUnbiased(rate[0], rate[1], rate[2]);
  OrvexSetUserAcceleration(user[0], user[1], user[2]);
  OrvexSetGravity(gravity[0], gravity[1], gravity[2]);
  OrvexSetAttitude(attitude[0], attitude[1], attitude[2], attitude[3]);
}

void RotateByOrientation(int orientation, float& x, float& y) {
  const float ox = x, oy = y;
  switch (orientation) {
    case 2: x = -ox; y = -oy; break;
    case 3: x = -oy; y = ox; break;
    case 4: x = oy; y = -ox; break;
    default: break;
  }
}

void OrientationQuaternion(int orientation, float out[4]) {
  constexpr float kHalf = 0.70710677f;
  const float table[5][4] = {
      {0.0f, 0.0f, 0.0f, 1.0f},       // portrait and any other value
      {0.0f, 0.0f, 0.0f, 1.0f},       // 1 portrait
      {0.0f, 0.0f, 1.0f, 0.0f},       // 2 portrait upside down
      {0.0f, 0.0f, kHalf, -kHalf},    // 3 landscape right
      {0.0f, 0.0f, -kHalf, -kHalf},   // 4 landscape left
  };
  const int row = orientation >= 1 && orientation <= 4 ? orientation : 0;
  std::memcpy(out, table[row], sizeof(table[row]));
}

void MultiplyQuaternions(const float q[4], const float r[4], float out[4]) {
  // (x, y, z, w) order: the vector part first.
  out[0] = q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1];
  out[1] = q[3] * r[1] - q[0] * r[2] + q[1] * r[3] + q[2] * r[0];
  out[2] = q[3] * r[2] + q[0] * r[1] - q[1] * r[0] + q[2] * r[3];
  out[3] = q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2];
}

float HeadingForOrientation(int orientation, float heading) {
  const float offset = orientation == 2 ? -180.0f : orientation == 3 ? -270.0f : orientation == 4 ? -90.0f : 0.0f;
  return std::fmod(heading + 360.0f + offset, 360.0f);
}

namespace {

constexpr int kButtonCount = 17;  // BTN_COUNT
constexpr int kPauseFlagCount = 4;
// Joysticks with key names of their own: 1..11.
constexpr int kNamedJoysticks = 11;

struct Joysticks {
  bool initialised = false;
  bool hasClass = false;
  int anyKey[kButtonCount] = {};
  bool anyPressed[kButtonCount] = {};
  int key[kNamedJoysticks + 1][kButtonCount] = {};
  bool pauseFlag[kPauseFlagCount] = {};
  // The descriptions handed to scripts, refreshed when they change.
  char names[kNamedJoysticks + 1][128] = {};
  int nameCount = -1;
};
Joysticks s_Joysticks;

void HandleControllerPause(size_t index) {
  if (index < kPauseFlagCount) s_Joysticks.pauseFlag[index] = !s_Joysticks.pauseFlag[index];
}

void ReportJoystickButtonElement(int controller, int button, const HostControllerButton& element) {
  ReportAggregatedJoystickButton(controller + 1, button, element.pressed);
  OrvexSetJoystickAxis(controller + 1, button, element.value != 0.0f ? 1.0f : 0.0f);
}

void RefreshJoystickNames() {
  const int count = OrvexGetJoystickCount();
  bool changed = count != s_Joysticks.nameCount;
  char buffer[128];
  for (int i = 0; i < count && i <= kNamedJoysticks; ++i) {
    std::memset(buffer, 0, sizeof(buffer));
    OrvexGetJoystickName(i, buffer, sizeof(buffer));
    if (std::strcmp(buffer, s_Joysticks.names[i]) == 0) continue;
    std::memcpy(s_Joysticks.names[i], buffer, sizeof(buffer));
    changed = true;
  }
  if (!changed) return;
  s_Joysticks.nameCount = count;
  std::vector<std::string> names;
  GetJoystickDescriptions(names);
  SetJoystickNames(names);
}

}  // namespace

void InitJoysticks() {
  if (s_Joysticks.initialised) return;
  s_Joysticks.initialised = true;
  // The framework is there when the host's controllers run.
  s_Joysticks.hasClass = HostGameControllers::Instance().IsEnabled();
  char name[64];
  for (int b = 0; b < kButtonCount; ++b) {
    std::snprintf(name, sizeof(name), "joystick button %d", b);
    s_Joysticks.anyKey[b] = OrvexStringToKey(name);
    s_Joysticks.anyPressed[b] = false;
    for (int n = 1; n <= kNamedJoysticks; ++n) {
      std::snprintf(name, sizeof(name), "joystick %d button %d", n, b);
      s_Joysticks.key[n][b] = OrvexStringToKey(name);
    }
  }
}

void ReportAggregatedJoystickButton(int joystick, int button, bool pressed) {
  if (button >= kButtonCount) {
    std::fprintf(stderr, "buttonNum < BTN_COUNT\n");
    std::fflush(stderr);
    std::abort();
  }
  // Joysticks past the named ones have no key of their own; their buttons still count for any joystick.
  if (joystick >= 1 && joystick <= kNamedJoysticks && s_Joysticks.key[joystick][button] != 0)
    OrvexSetKeyState(s_Joysticks.key[joystick][button], pressed);
  s_Joysticks.anyPressed[button] = s_Joysticks.anyPressed[button] || pressed;
}

void OrvexUpdateJoysticks() {
  InitJoysticks();
  for (bool& pressed : s_Joysticks.anyPressed) pressed = false;
  HostGameControllers& controllers = HostGameControllers::Instance();
  if (s_Joysticks.hasClass) controllers.Update();
  const int count = OrvexGetJoystickCount();
  for (int m = 0; m < count; ++m) {
    const int n = m + 1;
    if (!controllers.HasPauseHandler(static_cast<size_t>(m))) controllers.SetPauseHandler(static_cast<size_t>(m), &HandleControllerPause);
    // Every controller of the host presents the extended profile.
    const HostGamepad& pad = controllers.Gamepad(static_cast<size_t>(m));
    OrvexSetJoystickAxis(n, 0, pad.leftX);
    OrvexSetJoystickAxis(n, 1, -pad.leftY);
    OrvexSetJoystickAxis(n, 2, pad.rightX);
    OrvexSetJoystickAxis(n, 3, -pad.rightY);
    const struct {
      int button;
      const HostControllerButton& element;
    } buttons[] = {{4, pad.dpadUp},        {5, pad.dpadRight},     {6, pad.dpadDown},     {7, pad.dpadLeft},
                   {14, pad.a},            {13, pad.b},            {12, pad.y},           {15, pad.x},
                   {8, pad.leftShoulder},  {9, pad.rightShoulder}, {10, pad.leftTrigger}, {11, pad.rightTrigger}};
    for (const auto& entry : buttons) ReportJoystickButtonElement(m, entry.button, entry.element);
    // No controller of the host reports motion.
    const bool paused = m < kPauseFlagCount && s_Joysticks.pauseFlag[m];
    ReportAggregatedJoystickButton(n, 0, paused);
    if (m < kPauseFlagCount) s_Joysticks.pauseFlag[m] = false;
  }
  for (int b = 0; b < kButtonCount; ++b)
    if (s_Joysticks.anyKey[b] != 0) OrvexSetKeyState(s_Joysticks.anyKey[b], s_Joysticks.anyPressed[b]);
  RefreshJoystickNames();
}

int OrvexGetJoystickCount() {
  if (!s_Joysticks.hasClass) return 0;
  return static_cast<int>(HostGameControllers::Instance().Count());
}

void OrvexGetJoystickName(int index, char* buffer, size_t size) {
  if (size == 0) return;
  if (index < 0 || index >= OrvexGetJoystickCount()) {
    std::snprintf(buffer, size, "unknown");
    return;
  }
  const HostGameControllers& controllers = HostGameControllers::Instance();
  const std::string& vendor = controllers.VendorName(static_cast<size_t>(index));
  const char* attachment = vendor.find("Forwarded") != std::string::npos                 ? "unknown"
                           : controllers.IsAttachedToDevice(static_cast<size_t>(index)) ? "wired"
                                                                                          : "wireless";
  std::snprintf(buffer, size, "[%s,%s] joystick %d by %s", "extended", attachment, index + 1, vendor.c_str());
}

void GetJoystickDescriptions(std::vector<std::string>& names) {
  names.clear();
  const int count = OrvexGetJoystickCount();
  for (int i = 0; i < count; ++i) {
    char buffer[128] = {};
    OrvexGetJoystickName(i, buffer, sizeof(buffer));
    names.emplace_back(buffer);
  }
}

void ResetJoysticksForTesting() { s_Joysticks = Joysticks{}; }

namespace {

int s_LocationStatus = 0;
int s_HeadingStatus = 0;

}  // namespace

void LocationServiceDidUpdateLocation(const LocationUpdate& location) {
  s_LocationStatus = 2;
  OrvexSetLastLocation(location.timestamp, static_cast<float>(location.latitude), static_cast<float>(location.longitude),
                       static_cast<float>(location.altitude), static_cast<float>(location.horizontalAccuracy),
                       static_cast<float>(location.verticalAccuracy));
}

void LocationServiceDidUpdateHeading(const HeadingUpdate& heading) {
  s_HeadingStatus = 2;
  const int orientation = SensorOrientation();
  float x = static_cast<float>(heading.x), y = static_cast<float>(heading.y);
  RotateByOrientation(orientation, x, y);
  OrvexSetLastHeading(HeadingForOrientation(orientation, static_cast<float>(heading.magneticHeading)),
                      HeadingForOrientation(orientation, static_cast<float>(heading.trueHeading)), x, y,
                      static_cast<float>(heading.z), heading.timestamp);
}

void LocationServiceDidFail() { s_LocationStatus = s_HeadingStatus = 3; }
bool LocationServiceShouldDisplayHeadingCalibration() { return false; }
int GetLocationStatus() { return s_LocationStatus; }
int GetHeadingStatus() { return s_HeadingStatus; }
void ResetLocationServiceForTesting() { s_LocationStatus = s_HeadingStatus = 0; }

const MotionManager* GetMotionManager() { return s_Manager.get(); }
const MotionOperationQueue* GetMotionQueue() { return s_Queue.get(); }
void SetMotionHardwareForTesting(const MotionHardware& hardware) { s_Hardware = hardware; }
void SetMotionDataForTesting(const MotionData& data) {
  if (s_Manager != nullptr) s_Manager->data = data;
}
void SetSensorOrientationForTesting(int orientation) { s_TestOrientation = orientation; }
