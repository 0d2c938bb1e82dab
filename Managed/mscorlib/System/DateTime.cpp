// System.DateTime's calendar arithmetic and its conversion from local time to UTC, System.TimeSpan, and
// the rounding conversion of a double to a 64-bit integer.
#include <cmath>

#include "mscorlib.h"
#include "vm/Exception.h"

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// 9999-12-31 23:59:59.9999999, the last representable instant.
constexpr int64_t kMaxTicks = 3652059 * kTicksPerDay - 1;

// Days from 0001-01-01 of a proleptic Gregorian date (month 1 to 12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The March-based era count starts at 0000-03-01, 306 days before 0001-01-01.
  return era * 146097 + dayOfEra - 306;
}

int32_t YearOfTicks(int64_t ticks) {
  const int64_t days = ticks / kTicksPerDay + 306;
  const int64_t era = days / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  return static_cast<int32_t>(yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0));
}

int DaysInMonth(int32_t year, int32_t month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

struct ZoneRules {
  int64_t daylightStart = 0, daylightEnd = 0;  // local ticks: the start in standard time, the end in daylight time
  int64_t standardOffset = 0, daylightDelta = 0;
};

constexpr int32_t kFirstDescribedYear = 1970;
constexpr int32_t kLastDescribedYear = 2037;
// Calendars repeat their weekdays every 28 years between 1901 and 2099, so a later year's changes fall on
// the same weekdays as those of a described year that many years earlier.
constexpr int32_t kCalendarCycle = 28;

bool DescribedRules(int32_t year, ZoneRules& rules) {
  TravikArray* data = nullptr;
  TravikArray* names = nullptr;
  if (!System_CurrentSystemTimeZone_GetTimeZoneData(nullptr, year, &data, &names, nullptr) || data == nullptr ||
      data->length < 4)
    return false;
  const int64_t* values = static_cast<const int64_t*>(TravikArrayElements(data));
  rules.daylightStart = values[0];
  rules.daylightEnd = values[1];
  rules.standardOffset = values[2];
  rules.daylightDelta = values[3];
  return true;
}

// The zone's rules of the year. The system describes the years 1970 to 2037: a later year takes the
// rules of the described year with its calendar, moved to its own dates (the zone's current rules going
// on), an earlier one the standard offset of 1970 without daylight time; a zone the system cannot
// describe at all counts as UTC.
ZoneRules RulesOfYear(int32_t year) {
  ZoneRules rules;
  if (year >= kFirstDescribedYear && year <= kLastDescribedYear) {
    DescribedRules(year, rules);
    return rules;
  }
  if (year < kFirstDescribedYear) {
    if (DescribedRules(kFirstDescribedYear, rules)) rules.daylightStart = rules.daylightEnd = rules.daylightDelta = 0;
    return rules;
  }
  const int32_t cycles = (year - kLastDescribedYear + kCalendarCycle - 1) / kCalendarCycle;
  const int32_t described = year - cycles * kCalendarCycle;
  if (!DescribedRules(described, rules)) return rules;
  const int64_t shift = (DaysFromCivil(year, 1, 1) - DaysFromCivil(described, 1, 1)) * kTicksPerDay;
  if (rules.daylightStart != rules.daylightEnd) {
    rules.daylightStart += shift;
    rules.daylightEnd += shift;
  }
  return rules;
}

// Whether a local time falls in daylight time. A local time the change into daylight time skips counts
// as daylight time; one that the change back repeats counts as its first, daylight, occurrence.
bool IsLocalDaylight(const ZoneRules& rules, int64_t localTicks) {
  if (rules.daylightDelta == 0 || rules.daylightStart == rules.daylightEnd) return false;
  if (rules.daylightStart < rules.daylightEnd) return localTicks >= rules.daylightStart && localTicks < rules.daylightEnd;
  return localTicks >= rules.daylightStart || localTicks < rules.daylightEnd;
}

// Whether daylight time is in force at a UTC instant.
bool IsUtcDaylight(const ZoneRules& rules, int64_t utcTicks) {
  if (rules.daylightDelta == 0 || rules.daylightStart == rules.daylightEnd) return false;
  const int64_t standard = utcTicks + rules.standardOffset;
  const bool afterStart = standard >= rules.daylightStart;
  const bool beforeEnd = standard + rules.daylightDelta < rules.daylightEnd;
  return rules.daylightStart < rules.daylightEnd ? afterStart && beforeEnd : afterStart || beforeEnd;
}

System_DateTime_t Make(int64_t ticks, int32_t kind) {
  System_DateTime_t value;
  value.ticks = ticks;
  value.kind = kind;
  return value;
}

}  // namespace

void System_DateTime_ctor_Ticks(System_DateTime_t* self, int64_t ticks, int32_t kind, const MethodInfo*) {
  if (ticks < 0 || ticks > kMaxTicks) travik::vm::Exception::RaiseArgumentOutOfRangeException("ticks");
  if (kind < 0 || kind > 2) travik::vm::Exception::RaiseArgumentException("kind", "Invalid DateTimeKind value.");
  *self = Make(ticks, kind);
}

void System_DateTime_ctor(System_DateTime_t* self, int32_t year, int32_t month, int32_t day, int32_t hour,
                          int32_t minute, int32_t second, int32_t kind, const MethodInfo*) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    travik::vm::Exception::RaiseArgumentOutOfRangeException(nullptr);
  const int64_t ticks = DaysFromCivil(year, month, day) * kTicksPerDay +
                        ((hour * 60 + minute) * 60 + static_cast<int64_t>(second)) * kTicksPerSecond;
  System_DateTime_ctor_Ticks(self, ticks, kind, nullptr);
}

System_DateTime_t System_DateTime_get_Now(TravikObject*, const MethodInfo*) {
  const int64_t utc = System_DateTime_get_UtcNow(nullptr, nullptr).ticks;
  const ZoneRules rules = RulesOfYear(YearOfTicks(utc));
  const int64_t offset = rules.standardOffset + (IsUtcDaylight(rules, utc) ? rules.daylightDelta : 0);
  return Make(utc + offset, 2);
}

int32_t System_DateTime_get_Kind(System_DateTime_t* self, const MethodInfo*) { return self->kind; }

// A time of unspecified kind is taken as local, as the class library does.
System_DateTime_t System_DateTime_ToUniversalTime(System_DateTime_t* self, const MethodInfo*) {
  if (self->kind == 1) return *self;
  const ZoneRules rules = RulesOfYear(YearOfTicks(self->ticks));
  const int64_t offset = rules.standardOffset + (IsLocalDaylight(rules, self->ticks) ? rules.daylightDelta : 0);
  int64_t utc = self->ticks - offset;
  if (utc < 0) utc = 0;
  if (utc > kMaxTicks) utc = kMaxTicks;
  return Make(utc, 1);
}

System_TimeSpan_t System_DateTime_op_Subtraction(TravikObject*, System_DateTime_t d1, System_DateTime_t d2,
                                                 const MethodInfo*) {
  System_TimeSpan_t span;
  span._ticks = d1.ticks - d2.ticks;
  return span;
}

void System_TimeSpan_ctor(System_TimeSpan_t* self, int64_t ticks, const MethodInfo*) { self->_ticks = ticks; }

int64_t System_TimeSpan_get_Ticks(System_TimeSpan_t* self, const MethodInfo*) { return self->_ticks; }

double System_TimeSpan_get_TotalMilliseconds(System_TimeSpan_t* self, const MethodInfo*) {
  return static_cast<double>(self->_ticks) / static_cast<double>(kTicksPerMillisecond);
}

// Nearest, ties to even; NaN and values outside the 64-bit range overflow.
int64_t System_Convert_ToInt64(TravikObject*, double value, const MethodInfo*) {
  const double rounded = std::nearbyint(value);
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
    travik::vm::Exception::RaiseOverflowException("Value was either too large or too small for an Int64.");
  return static_cast<int64_t>(rounded);
}
