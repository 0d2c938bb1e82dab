#pragma once
// A compact count of seconds since 1 January 1970: 48 bits split into an upper 16 and a lower 32, with
// a 16-bit field between them that is always 0.
#include <cstdint>

struct TimeStamp {
  uint16_t secondsHigh = 0;
  uint16_t reserved = 0;
  uint32_t secondsLow = 0;

  static TimeStamp Zero() { return TimeStamp(); }
  static TimeStamp Now();
  // A system time value such as a file modification time; bits above the 48th are dropped.
  static TimeStamp FromSystemTime(int64_t seconds);

  int64_t GetSeconds() const { return (static_cast<int64_t>(secondsHigh) << 32) | secondsLow; }
  friend bool operator==(const TimeStamp&, const TimeStamp&) = default;
};
static_assert(sizeof(TimeStamp) == 8);
