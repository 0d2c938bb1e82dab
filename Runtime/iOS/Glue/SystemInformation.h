#pragma once
// The platform's answers to the engine's system-information questions that the device's facts do not
// hold: the processor's architecture, the system's description and the processor's frequency. Each
// answers a neutral value when the system cannot tell.
//
// Any thread.
#include "Runtime/Foundation/Containers/EngineString.h"

// The machine's architecture name, "UNKNOWN" when the system gives none.
EngineString GetProcessorArchitectureName();
// "<system name> <system version>" from the device's facts.
EngineString GetOperatingSystemDescription();
// Not known here: always 0.
int32_t GetProcessorFrequency();
