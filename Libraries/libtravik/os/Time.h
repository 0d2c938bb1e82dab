#pragma once
#include <cstdint>
#include <string>

namespace travik {
namespace os {

// Ticks are 100-nanosecond units.
class Time {
 public:
  static constexpr int64_t kTicksPerSecond = 10000000LL;
  static constexpr int64_t kTicksPerMillisecond = 10000LL;
  // Date-time ticks (from 0001-01-01) of the Unix epoch.
  static constexpr int64_t kUnixEpochDateTimeTicks = 621355968000000000LL;

  // A wrapping 32-bit millisecond count: only the difference of two readings means anything.
  static uint32_t GetTickCountMs();
  // Wall clock since 1970-01-01 UTC; 0 when the clock cannot be read.
  static int64_t GetUnixTicks();
  // Wall clock as date-time ticks.
  static int64_t GetUtcNowTicks();
};

class TimeZone {
 public:
  // The daylight rules of the process's time zone in one year: data[0] daylight start and data[1]
  // daylight end (date-time ticks of the local time in force just before each change), data[2] the
  // standard offset from UTC and data[3] the daylight delta (ticks); names[0] the standard and names[1]
  // the daylight abbreviation. Standard time is the smaller of the year's two offsets whichever comes
  // first, so in the southern hemisphere data[0] falls after data[1]. A zone without changes gives equal
  // names and {0, 0, offset, 0}.
  // False, with data untouched and both names the current abbreviation, for a year outside 1970..2037
  // and for a year whose changes are no single daylight period (a zone moving its standard offset).
  static bool GetTimeZoneData(int32_t year, int64_t data[4], std::string names[2]);
};

}  // namespace os
}  // namespace travik
