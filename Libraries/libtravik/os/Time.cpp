#include "os/Time.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <vector>

namespace travik {
namespace os {

namespace {

const int64_t kNoBase = INT64_MIN;
std::atomic<int64_t> g_TickBase{kNoBase};

// Seconds since the epoch at which the system booted, from the kernel's "btime" line.
bool ReadBootTime(int64_t* bootSeconds) {
  FILE* file = fopen("/proc/stat", "r");
  if (file == nullptr) return false;
  char line[256];
  bool found = false;
  long long value = 0;
  while (!found && fgets(line, sizeof(line), file) != nullptr) found = sscanf(line, "btime %lld", &value) == 1;
  fclose(file);
  if (found) *bootSeconds = value;
  return found;
}

int64_t TickBase() {
  int64_t base = g_TickBase.load(std::memory_order_acquire);
  if (base != kNoBase) return base;
  int64_t bootSeconds = 0;
  if (ReadBootTime(&bootSeconds))
    base = (static_cast<int64_t>(time(nullptr)) - bootSeconds) * Time::kTicksPerSecond;
  else
    base = 3000000000LL;
  // Every racing first reader computes nearly the same value; the first one stored is kept by all.
  int64_t expected = kNoBase;
  if (!g_TickBase.compare_exchange_strong(expected, base, std::memory_order_acq_rel)) base = expected;
  return base;
}

}  // namespace

uint32_t Time::GetTickCountMs() {
  const int64_t base = TickBase();
  return static_cast<uint32_t>((GetUnixTicks() - base) / kTicksPerMillisecond);
}

int64_t Time::GetUnixTicks() {
  timeval now;
  if (gettimeofday(&now, nullptr) != 0) return 0;
  return static_cast<int64_t>(now.tv_sec) * kTicksPerSecond + static_cast<int64_t>(now.tv_usec) * 10;
}

int64_t Time::GetUtcNowTicks() { return GetUnixTicks() + kUnixEpochDateTimeTicks; }

namespace {

std::string Abbreviation(time_t t) {
  tm local;
  char buffer[64];
  if (localtime_r(&t, &local) == nullptr || strftime(buffer, sizeof(buffer), "%Z", &local) == 0) return std::string();
  return buffer;
}

long OffsetAt(time_t t) {
  tm local;
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

struct Transition {
  time_t instant;  // the first second of the new offset, UTC
  long before;
  long after;
};

// The first second in (from, to] whose offset differs from the one at from; the offset is constant
// before it and changes exactly there.
time_t FirstChange(time_t from, time_t to) {
  const long before = OffsetAt(from);
  while (to - from > 1) {
    const time_t middle = from + (to - from) / 2;
    if (OffsetAt(middle) == before)
      from = middle;
    else
      to = middle;
  }
  return to;
}

}  // namespace

bool TimeZone::GetTimeZoneData(int32_t year, int64_t data[4], std::string names[2]) {
  tm start = {};
  start.tm_year = year - 1900;
  start.tm_mday = 1;
  start.tm_isdst = -1;
  tm end = start;
  end.tm_year += 1;
  const time_t first = year >= 1970 && year <= 2037 ? mktime(&start) : static_cast<time_t>(-1);
  const time_t last = first != static_cast<time_t>(-1) ? mktime(&end) : static_cast<time_t>(-1);
  if (first == static_cast<time_t>(-1) || last == static_cast<time_t>(-1)) {
    names[0] = names[1] = Abbreviation(time(nullptr));
    return false;
  }

  // Hourly steps: every zone keeps an offset for hours at least, so no change is stepped over.
  std::vector<Transition> transitions;
  long offset = OffsetAt(first);
  const time_t yearEnd = last - 1;
  for (time_t t = first; t < yearEnd;) {
    const time_t next = t + 3600 < yearEnd ? t + 3600 : yearEnd;
    if (OffsetAt(next) != offset) {
      const time_t instant = FirstChange(t, next);
      const long after = OffsetAt(instant);
      transitions.push_back({instant, offset, after});
      offset = after;
      t = instant;
      continue;
    }
    t = next;
  }

  if (transitions.empty()) {
    names[0] = names[1] = Abbreviation(first);
    data[0] = 0;
    data[1] = 0;
    data[2] = static_cast<int64_t>(offset) * Time::kTicksPerSecond;
    data[3] = 0;
    return true;
  }

  // One daylight period: two offsets, one change into the larger and one out of it. The order of the two
  // says nothing: a southern zone starts the year in daylight time.
  const bool oneDaylightPeriod = transitions.size() == 2 && transitions[0].before == transitions[1].after &&
                                 transitions[0].after == transitions[1].before;
  if (!oneDaylightPeriod) {
    names[0] = names[1] = Abbreviation(time(nullptr));
    return false;
  }
  const bool northern = transitions[0].after > transitions[0].before;
  const Transition* into = northern ? &transitions[0] : &transitions[1];
  const Transition* outOf = northern ? &transitions[1] : &transitions[0];

  const long standard = into->before;
  const long daylight = into->after;
  names[0] = Abbreviation(outOf->instant);
  names[1] = Abbreviation(into->instant);
  // Each change is given in the local time that was in force until it.
  data[0] = (static_cast<int64_t>(into->instant) + standard) * Time::kTicksPerSecond + Time::kUnixEpochDateTimeTicks;
  data[1] = (static_cast<int64_t>(outOf->instant) + daylight) * Time::kTicksPerSecond + Time::kUnixEpochDateTimeTicks;
  data[2] = static_cast<int64_t>(standard) * Time::kTicksPerSecond;
  data[3] = static_cast<int64_t>(daylight - standard) * Time::kTicksPerSecond;
  return true;
}

}  // namespace os
}  // namespace travik
