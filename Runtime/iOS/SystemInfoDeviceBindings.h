#pragma once
// The natives of the managed SystemInfo's device members over the platform interface's device facts,
// registered by SystemInfoDeviceBindings.inc. Texts the platform cannot tell are empty; the processor
// type is "UNKNOWN" then. Main thread.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// "<system name> <system version>".
ScriptingStringPtr SystemInfo_Get_Custom_PropOperatingSystem();
ScriptingStringPtr SystemInfo_Get_Custom_PropProcessorType();
// Physical memory in MiB, read once and kept.
int32_t SystemInfo_Get_Custom_PropSystemMemorySize();
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceUniqueIdentifier();
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceName();
ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceModel();
