#include "Classes/iPhone_Sensors.h"

#include <memory>

#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// Gyroscope and device-motion updates stay off in this program: nothing turns the feature on.
constexpr bool kGyroscopeFeature = false;
// Their interval: nothing sets one.
constexpr double kGyroUpdateInterval = 0.0;

MotionHardware s_Hardware;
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
  OrvexDidAccelerate(static_cast<float>(data.x), static_cast<float>(data.y), static_cast<float>(data.z),
                     data.timestamp);
}

void OrvexSampleMotionSensors() {
  OrvexSetGyroRotationRate(0.0f, 0.0f, 0.0f);
  OrvexSetGyroRotationRateUnbiased(0.0f, 0.0f, 0.0f);
  OrvexSetUserAcceleration(0.0f, 0.0f, 0.0f);
  OrvexSetGravity(0.0f, 0.0f, 0.0f);
  OrvexSetAttitude(0.0f, 0.0f, 0.0f, 1.0f);
}

const MotionManager* GetMotionManager() { return s_Manager.get(); }
const MotionOperationQueue* GetMotionQueue() { return s_Queue.get(); }
void SetMotionHardwareForTesting(const MotionHardware& hardware) { s_Hardware = hardware; }
