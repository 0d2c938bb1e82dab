// The system information the platform answers beside the device's facts: the architecture against
// Python's reading of the same system, the description from the device's name and version, and the
// physical memory against the system's own count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Jobs/PhysicalMemory.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"
#include "Runtime/iOS/Glue/SystemInformation.h"

namespace {

std::string PythonSays(const char* expression) {
  std::string command = std::string(python_reference::kInterpreter) + " -c 'import os,platform\nprint(" + expression + ")'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(no python)";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
  if (pclose(pipe) != 0) return "(python failed)";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(SystemInformation, TheArchitectureIsTheMachines) {
  EXPECT_EQ(std::string(GetProcessorArchitectureName().c_str()), PythonSays("platform.machine() or \"UNKNOWN\""));
  EXPECT_EQ(GetProcessorFrequency(), 0);
}

TEST(SystemInformation, ThePhysicalMemoryIsTheSystemsInMegabytes) {
  EXPECT_EQ(std::to_string(GetPhysicalMemoryMB()),
            PythonSays("os.sysconf(\"SC_PHYS_PAGES\")*os.sysconf(\"SC_PAGE_SIZE\")>>20"));
  EXPECT_GT(GetPhysicalMemoryMB(), 0);
}

TEST(SystemInformation, TheDescriptionJoinsTheSystemsNameAndVersion) {
  PlatformDeviceHooks hooks;
  hooks.systemName = [] { return "iPhone OS"; };
  hooks.systemVersion = [] { return "9.3.5"; };
  SetPlatformDeviceHooks(hooks);
  EXPECT_EQ(std::string(GetOperatingSystemDescription().c_str()), "iPhone OS 9.3.5");
  SetPlatformDeviceHooks({});
  // Without the device's facts: two empty parts.
  EXPECT_EQ(std::string(GetOperatingSystemDescription().c_str()), " ");
}

}  // namespace
