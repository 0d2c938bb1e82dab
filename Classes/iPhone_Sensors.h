#pragma once
// The motion sensors: the motion manager with its accelerometer queue, started with graphics and stopped
// at termination, and the per-frame sample of its readings.
//
// The manager is our own record of what the device's motion framework keeps: which sensors the hardware
// has, which updates run and at what interval, and where accelerometer samples go. This host has no
// motion hardware, so every sensor answers "not available" and no update ever runs; no readings are
// ever delivered either, so the sample leaves every reading zero and the attitude the identity, with a
// manager as without one. There is no interface orientation on this host (always portrait), so nothing
// is turned into another frame. Main thread only, but for the accelerometer handler, which runs on the
// queue's thread.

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

struct MotionManager {
  MotionHardware hardware;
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

// Every reading zero, the attitude the identity (see above).
void OrvexSampleMotionSensors();

// The process's manager and queue, null before the first start and after a stop.
const MotionManager* GetMotionManager();
const MotionOperationQueue* GetMotionQueue();
// What a manager made from now on reports as the hardware: none on this host, so only tests that drive
// the start's branches set it.
void SetMotionHardwareForTesting(const MotionHardware& hardware);
