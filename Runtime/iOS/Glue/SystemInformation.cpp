#include "Runtime/iOS/Glue/SystemInformation.h"

#include <sys/utsname.h>

#include "Runtime/iOS/Glue/PlatformInterface.h"

EngineString GetProcessorArchitectureName() {
  utsname names{};
  if (uname(&names) != 0 || names.machine[0] == '\0') return EngineString("UNKNOWN");
  return EngineString(names.machine);
}

EngineString GetOperatingSystemDescription() {
  EngineString text = GetOperatingSystemName();
  text += " ";
  text += GetOperatingSystemVersion().view();
  return text;
}

int32_t GetProcessorFrequency() { return 0; }
