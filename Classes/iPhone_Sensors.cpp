#include "Classes/iPhone_Sensors.h"

#include "Runtime/iOS/Glue/PlatformInterface.h"

void OrvexSampleMotionSensors() {
  OrvexSetGyroRotationRate(0.0f, 0.0f, 0.0f);
  OrvexSetGyroRotationRateUnbiased(0.0f, 0.0f, 0.0f);
  OrvexSetUserAcceleration(0.0f, 0.0f, 0.0f);
  OrvexSetGravity(0.0f, 0.0f, 0.0f);
  OrvexSetAttitude(0.0f, 0.0f, 0.0f, 1.0f);
}
