#pragma once
// The 8-byte time stamp of stored file times: the seconds since 1970 split into a high 16-bit and a low
// 32-bit part around a 16-bit fraction. All zero means that no time is known.
#include <cstdint>

struct DateTime {
  uint16_t highSeconds = 0;
  uint16_t fraction = 0;
  uint32_t lowSeconds = 0;

  bool IsZero() const { return highSeconds == 0 && fraction == 0 && lowSeconds == 0; }
  void Clear() { highSeconds = fraction = 0, lowSeconds = 0; }
  int64_t ToUnixSeconds() const {
    return static_cast<int64_t>((static_cast<uint64_t>(highSeconds) << 32) | lowSeconds);
  }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};
static_assert(sizeof(DateTime) == 8, "stored as 8 bytes");

inline DateTime DateTimeFromUnixSeconds(int64_t seconds) {
  const uint64_t bits = static_cast<uint64_t>(seconds);
  DateTime time;
  time.highSeconds = static_cast<uint16_t>(bits >> 32);
  time.lowSeconds = static_cast<uint32_t>(bits);
  return time;
}
