#pragma once
// The motion sensors: the motion manager with its accelerometer queue, started with graphics and stopped
// at termination, and the per-frame sample of its readings.
//
// The manager is our own record of what the device's motion framework keeps: which sensors the hardware
// has, which updates run and at what interval, where accelerometer samples go, and the readings the
// hardware last gave. This host has no motion hardware, so every sensor answers "not available" unless
// a test says otherwise, and readings arrive only when injected (tests). Every vector and the attitude are
// turned into the frame of the engine view's content orientation, so that "up" for the game matches the
// screen as the player holds it.
//
// Beside them the game controllers, polled once per frame and reported to the input manager as joystick
// axes and buttons, and the location service's delegate. Main thread only, but for the accelerometer
// handler, which runs on the queue's thread.
#include <cstddef>
#include <string>
#include <vector>

// The queue the accelerometer's samples are delivered on.
struct MotionOperationQueue {
  const char* name = "MotionQueue";
};

// One accelerometer reading: the acceleration (x, y, z in g) and its timestamp (seconds).
struct AccelerometerData {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double timestamp = 0.0;
};
using AccelerometerHandler = void (*)(const AccelerometerData& data);

// What the hardware has: each sensor's availability answer.
struct MotionHardware {
  bool gyroAvailable = false;
  bool deviceMotionAvailable = false;
  bool accelerometerAvailable = false;
};

// The readings the framework holds for the per-frame sample: gyroscope data and device motion, each
// possibly absent.
struct MotionData {
  bool hasGyroData = false;
  float gyroRotationRate[3] = {0.0f, 0.0f, 0.0f};
  bool hasDeviceMotion = false;
  float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // quaternion x, y, z, w
  float rotationRate[3] = {0.0f, 0.0f, 0.0f};
  float userAcceleration[3] = {0.0f, 0.0f, 0.0f};
  float gravity[3] = {0.0f, 0.0f, 0.0f};
};

struct MotionManager {
  MotionHardware hardware;
  MotionData data;
  bool gyroActive = false;
  bool deviceMotionActive = false;
  bool accelerometerActive = false;
  // Seconds between updates; 0 until set.
  double gyroUpdateInterval = 0.0;
  double deviceMotionUpdateInterval = 0.0;
  double accelerometerUpdateInterval = 0.0;
  // Where and to whom accelerometer samples go while its updates run.
  MotionOperationQueue* accelerometerQueue = nullptr;
  AccelerometerHandler accelerometerHandler = nullptr;
};

// Makes the queue and the manager when missing. Gyroscope and device-motion updates are gated by the
// gyroscope feature, off in this program, so only the accelerometer can run: it starts, on the queue
// with HandleAccelerometerData at 1 / frequency seconds, only when this call made the manager, the
// accelerometer is available and the accelerometer frequency setting is above 0. A later start makes
// nothing and starts no accelerometer.
void OrvexStartMotionUpdates();
// Stops every update and releases the manager and the queue (nothing without them).
void OrvexStopMotionUpdates();
// The accelerometer sample, queued for the engine with its timestamp.
void HandleAccelerometerData(const AccelerometerData& data);

// Without a manager every reading zero and the attitude the identity; otherwise the manager's readings
// turned by the content orientation (absent ones zero, the attitude the identity), stored in the order
// gyroscope rate, device-motion rate, user acceleration, gravity, then the attitude.
void OrvexSampleMotionSensors();

// The orientation frame, by UIKit's interface orientation (1 portrait, 2 upside down, 3 landscape right,
// 4 landscape left; any other value as portrait): a vector's x and y turned, the attitude multiplied on
// the right by the orientation's quaternion, and a heading's offset in degrees.
void RotateByOrientation(int orientation, float& x, float& y);
void OrientationQuaternion(int orientation, float out[4]);
void MultiplyQuaternions(const float q[4], const float r[4], float out[4]);
float HeadingForOrientation(int orientation, float heading);

// Game controllers: once, the controller class (the host's controllers when enabled) and the aggregated
// button table; per frame, every controller's axes and buttons as joystick m + 1, its pause button as
// button 0 for one frame, and the any-joystick keys of the buttons any controller pressed.
void InitJoysticks();
void OrvexUpdateJoysticks();
int OrvexGetJoystickCount();
// "[%s,%s] joystick %d by %s" with the profile, the attachment, index + 1 and the vendor name, cut to the
// buffer; "unknown" without a controller at the index.
void OrvexGetJoystickName(int index, char* buffer, size_t size);
void GetJoystickDescriptions(std::vector<std::string>& names);
// Joystick n's (1-based) button: its key set and the aggregated any-joystick entry raised.
void ReportAggregatedJoystickButton(int joystick, int button, bool pressed);
// Forgets the controller class, the table and the pause flags (tests).
void ResetJoysticksForTesting();

// The location service's delegate: statuses 0 stopped, 2 running, 3 failed.
struct LocationUpdate {
  double timestamp = 0.0;
  double latitude = 0.0, longitude = 0.0, altitude = 0.0;
  double horizontalAccuracy = 0.0, verticalAccuracy = 0.0;
};
struct HeadingUpdate {
  double magneticHeading = 0.0, trueHeading = 0.0;
  double x = 0.0, y = 0.0, z = 0.0;
  double timestamp = 0.0;
};
void LocationServiceDidUpdateLocation(const LocationUpdate& location);
void LocationServiceDidUpdateHeading(const HeadingUpdate& heading);
void LocationServiceDidFail();
bool LocationServiceShouldDisplayHeadingCalibration();
int GetLocationStatus();
int GetHeadingStatus();
void ResetLocationServiceForTesting();

// The process's manager and queue, null before the first start and after a stop.
const MotionManager* GetMotionManager();
const MotionOperationQueue* GetMotionQueue();
// What a manager made from now on reports as the hardware: none on this host, so only tests that drive
// the start's branches set it.
void SetMotionHardwareForTesting(const MotionHardware& hardware);
// The readings the current manager holds (no manager: nothing), as the hardware would deliver them.
void SetMotionDataForTesting(const MotionData& data);
// The content orientation the sensors turn by; 0 follows the engine view's (tests).
void SetSensorOrientationForTesting(int orientation);
