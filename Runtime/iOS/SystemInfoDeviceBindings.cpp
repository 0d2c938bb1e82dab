/*
 * Answers the managed device properties by fetching each fact from the platform layer and handing
 * texts over as managed strings. The functions keep no state here; a static object registers them
 * as internal calls when the program starts.
 */
#include "Runtime/iOS/SystemInfoDeviceBindings.h"

#include "Runtime/Foundation/Jobs/PhysicalMemory.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/SystemInformation.h"

namespace {

ScriptingStringPtr Managed(const EngineString& text) { return ScriptingStringNew(text.c_str()); }

}  // namespace

ScriptingStringPtr SystemInfo_Get_Custom_PropOperatingSystem() { return Managed(GetOperatingSystemDescription()); }
ScriptingStringPtr SystemInfo_Get_Custom_PropProcessorType() { return Managed(GetProcessorArchitectureName()); }
int32_t SystemInfo_Get_Custom_PropSystemMemorySize() { return GetPhysicalMemoryMB(); }
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceUniqueIdentifier() { return Managed(GetDeviceUniqueIdentifier()); }
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceName() { return Managed(GetDeviceName()); }
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceModel() { return Managed(GetDeviceModel()); }

namespace {

// The included list supplies this array's initialisers, so a new native needs an entry there too.
const InternalCallEntry kSystemInfoDeviceCalls[] = {
#include "Runtime/iOS/SystemInfoDeviceBindings.inc"
};
// Must stay below the table, since it is built from it during static initialisation.
const InternalCallRegistrationUnit gSystemInfoDeviceCalls(kSystemInfoDeviceCalls);

}  // namespace
