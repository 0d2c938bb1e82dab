#pragma once
// Process and platform facts for System.Environment, from the OS layer.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Environment {
 public:
  static TravikString* get_NewLine();
  static bool get_HasShutdownStarted() { return false; }
  // System.PlatformID's Unix value.
  static int32_t get_Platform() { return 4; }
  static TravikString* GetOSVersionString();
  static int32_t get_TickCount();
  static TravikString* internalGetHome();
  static TravikString* GetWindowsFolderPath(int32_t folder);
  static TravikString* GetMachineConfigPath();
  // Null for an unset variable and for one set to an empty value.
  static TravikString* internalGetEnvironmentVariable(TravikString* name);
};

class DateTime {
 public:
  // UTC now as date-time ticks (100 ns since 0001-01-01); 0 when the clock cannot be read.
  static int64_t GetNow();
  // The same clock as 100 ns units since 1970-01-01.
  static int64_t GetTimeMonotonic();
};

class CurrentSystemTimeZone {
 public:
  // data becomes {daylight start, daylight end, standard offset, daylight delta} and names {standard,
  // daylight}, both allocated before the query; false (zeros and nulls) when the OS layer cannot tell.
  static bool GetTimeZoneData(int32_t year, TravikArray** data, TravikArray** names);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
