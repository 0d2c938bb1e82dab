#include "Runtime/Foundation/Utilities/TimeStamp.h"

#include <ctime>

TimeStamp TimeStamp::Now() { return FromSystemTime(static_cast<int64_t>(time(nullptr))); }

TimeStamp TimeStamp::FromSystemTime(int64_t seconds) {
  const uint64_t bits = static_cast<uint64_t>(seconds);
  TimeStamp stamp;
  stamp.secondsHigh = static_cast<uint16_t>(bits >> 32);
  stamp.secondsLow = static_cast<uint32_t>(bits);
  return stamp;
}
