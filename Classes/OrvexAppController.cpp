#include "Classes/OrvexAppController.h"

#include <cstdio>
#include <cstdlib>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/iPhone_Sensors.h"
#include "Runtime/iOS/Entry/PlayerEntry.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

bool s_Inactive = false;
QuitHandler s_QuitHandler = nullptr;

}  // namespace

bool IsApplicationInactive() { return s_Inactive; }
void SetApplicationInactive(bool inactive) { s_Inactive = inactive; }
void SetQuitHandler(QuitHandler handler) { s_QuitHandler = handler; }

void OrvexRunQuitHandler() {
  s_Inactive = true;
  if (s_QuitHandler == nullptr) {
    std::fflush(stdout);
    std::exit(0);
  }
  s_QuitHandler();
}

void InstallPlatformLayerHooks(bool rendering) {
  PlatformStartupHooks startup;
  if (rendering) startup.gfxInited = &CallbackGfxInited;
  startup.startMotionUpdates = &OrvexStartMotionUpdates;
  startup.runQuitHandler = &OrvexRunQuitHandler;
  SetPlatformStartupHooks(startup);
  PlatformInputHooks input;
  input.sampleMotionSensors = &OrvexSampleMotionSensors;
  SetPlatformInputHooks(input);
  PlatformDeviceHooks device;
  device.deviceModel = &OrvexDeviceModel;
  device.uniqueIdentifier = &OrvexDeviceUniqueIdentifier;
  device.deviceName = &OrvexDeviceName;
  device.systemName = &OrvexSystemName;
  device.systemVersion = &OrvexSystemVersion;
  SetPlatformDeviceHooks(device);
}

void RemovePlatformLayerHooks() {
  SetPlatformStartupHooks({});
  SetPlatformInputHooks({});
  SetPlatformDeviceHooks({});
}
