// Dates: DateTime's ticks on the proleptic Gregorian calendar from 0001-01-01 with their kind, the local
// zone's rules and the conversion from local time to UTC, their custom-pattern text, TimeSpan,
// DateTimeOffset (the universal date-time with the offset in whole minutes), and the rounding
// conversion of a double to a 64-bit integer.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerDay = 864000000000;
constexpr int32_t kKindUnspecified = 0;
constexpr int32_t kKindUtc = 1;
constexpr int32_t kKindLocal = 2;
constexpr int64_t kMaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
constexpr int64_t kMaxOffsetMinutes = 14 * 60;

struct Civil {
  int64_t year, month, day, hour, minute, second, fraction;  // fraction in ticks
};

// Days since 0001-01-01 to the civil date (the era algorithm on March-based years).
Civil CivilOf(int64_t ticks) {
  const int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  Civil civil{};
  // Day 0 is 0001-01-01; the algorithm counts from 0000-03-01, 306 days earlier.
  const int64_t z = days + 306;
  const int64_t era = z / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  civil.day = dayOfYear - (153 * mp + 2) / 5 + 1;
  civil.month = mp < 10 ? mp + 3 : mp - 9;
  civil.year = yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0);
  civil.hour = rest / (60 * kTicksPerMinute);
  rest %= 60 * kTicksPerMinute;
  civil.minute = rest / kTicksPerMinute;
  rest %= kTicksPerMinute;
  civil.second = rest / 10000000;
  civil.fraction = rest % 10000000;
  return civil;
}

void AppendNumber(std::string& text, int64_t value, int digits) {
  char buffer[24];
  snprintf(buffer, sizeof(buffer), "%0*lld", digits, static_cast<long long>(value));
  text += buffer;
}

[[noreturn]] void RaiseBadFormat() { travik::vm::Exception::RaiseFormatException("Input string was not in a correct format."); }

// The custom pattern letters y, M, d, H, m, s and f; text in quotes and a character after a backslash
// stand for themselves, as does every other character that is not a letter.
std::u16string Format(int64_t ticks, const char16_t* pattern, int32_t length) {
  const Civil civil = CivilOf(ticks);
  std::string text;
  for (int32_t i = 0; i < length;) {
    const char16_t unit = pattern[i];
    int32_t run = 1;
    while (i + run < length && pattern[i + run] == unit) ++run;
    switch (unit) {
      case 'y':
        if (run == 1) AppendNumber(text, civil.year % 100, 1);
        else if (run == 2) AppendNumber(text, civil.year % 100, 2);
        else AppendNumber(text, civil.year, run);
        break;
      case 'M': if (run > 2) RaiseBadFormat(); AppendNumber(text, civil.month, run); break;
      case 'd': if (run > 2) RaiseBadFormat(); AppendNumber(text, civil.day, run); break;
      case 'H': if (run > 2) RaiseBadFormat(); AppendNumber(text, civil.hour, run); break;
      case 'm': if (run > 2) RaiseBadFormat(); AppendNumber(text, civil.minute, run); break;
      case 's': if (run > 2) RaiseBadFormat(); AppendNumber(text, civil.second, run); break;
      case 'f': {
        if (run > 7) RaiseBadFormat();
        int64_t fraction = civil.fraction;
        for (int k = run; k < 7; ++k) fraction /= 10;
        AppendNumber(text, fraction, run);
        break;
      }
      case '\'':
      case '"': {
        int32_t end = i + 1;
        while (end < length && pattern[end] != unit) ++end;
        if (end >= length) RaiseBadFormat();
        for (int32_t k = i + 1; k < end; ++k) {
          if (pattern[k] > 0x7F) RaiseBadFormat();
          text += static_cast<char>(pattern[k]);
        }
        run = end - i + 1;
        break;
      }
      case '\\':
        if (i + 1 >= length || pattern[i + 1] > 0x7F) RaiseBadFormat();
        text += static_cast<char>(pattern[i + 1]);
        run = 2;
        break;
      default:
        if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || unit > 0x7F) {
          // T and Z are the ISO forms' literals; the other letters name fields this library does not have.
          if (unit != 'T' && unit != 'Z') RaiseBadFormat();
        }
        text.append(static_cast<size_t>(run), static_cast<char>(unit));
        break;
    }
    i += run;
  }
  return std::u16string(text.begin(), text.end());
}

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

int32_t YearOfTicks(int64_t ticks) { return static_cast<int32_t>(CivilOf(ticks).year); }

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

bool AskedRules(int32_t year, ZoneRules& rules) {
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

// The zone's description of a year is kept once asked, per thread and for the zone the environment
// names: asking the system makes new arrays, and the local time is read often (the GUI's repeating
// controls read it on every repaint). A zone named anew is asked about again.
bool DescribedRules(int32_t year, ZoneRules& rules) {
  struct Kept {
    int32_t year = 0;
    bool named = false;
    std::string zone;
    bool described = false;
    ZoneRules rules{};
  };
  thread_local Kept kept;
  const char* zone = std::getenv("TZ");
  const bool sameZone = (zone != nullptr) == kept.named && (zone == nullptr || kept.zone == zone);
  if (kept.year != year || !sameZone) {
    ZoneRules asked{};
    kept.described = AskedRules(year, asked);
    kept.rules = asked;
    kept.year = year;
    kept.named = zone != nullptr;
    kept.zone = zone != nullptr ? zone : "";
  }
  if (kept.described) rules = kept.rules;
  return kept.described;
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
TravikString* FormatTicks(int64_t ticks, TravikString* format) {

  std::u16string pattern = u"MM/dd/yyyy HH:mm:ss";
  if (format != nullptr && format->length > 0) pattern.assign(TravikStringChars(format), static_cast<size_t>(format->length));
  if (pattern == u"s") pattern = u"yyyy'-'MM'-'dd'T'HH':'mm':'ss";
  else if (pattern == u"u") pattern = u"yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
  else if (pattern.size() == 1) RaiseBadFormat();
  const std::u16string text = Format(ticks, pattern.data(), static_cast<int32_t>(pattern.size()));
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

void System_DateTime_ctor(System_DateTime_t* self, int64_t ticks, const MethodInfo*) {
  System_DateTime_ctor_Ticks(self, ticks, kKindUnspecified, nullptr);
}


void System_DateTime_ctor_Ticks(System_DateTime_t* self, int64_t ticks, int32_t kind, const MethodInfo*) {
  if (ticks < 0 || ticks > kMaxTicks)
    classlib::RaiseOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  if (kind < 0 || kind > 2) travik::vm::Exception::RaiseArgumentException("kind", "Invalid DateTimeKind value.");
  *self = Make(ticks, kind);
}

void System_DateTime_ctor_Parts(System_DateTime_t* self, int32_t year, int32_t month, int32_t day, int32_t hour,
                          int32_t minute, int32_t second, int32_t kind, const MethodInfo*) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    classlib::RaiseOutOfRange(nullptr, "Year, Month, and Day parameters describe an un-representable DateTime.");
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
  if (self->kind == kKindUtc) return *self;
  const ZoneRules rules = RulesOfYear(YearOfTicks(self->ticks));
  const int64_t offset = rules.standardOffset + (IsLocalDaylight(rules, self->ticks) ? rules.daylightDelta : 0);
  int64_t utc = self->ticks - offset;
  if (utc < 0) utc = 0;
  if (utc > kMaxTicks) utc = kMaxTicks;
  return Make(utc, kKindUtc);
}

System_TimeSpan_t System_DateTime_op_Subtraction(TravikObject*, System_DateTime_t d1, System_DateTime_t d2,
                                                 const MethodInfo*) {
  System_TimeSpan_t span;
  span._ticks = d1.ticks - d2.ticks;
  return span;
}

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

TravikString* System_DateTime_ToString(System_DateTime_t* self, TravikString* format, TravikObject*, const MethodInfo*) {
  return FormatTicks(self->ticks, format);
}

TravikString* System_DateTime_ToString_Default(System_DateTime_t* self, const MethodInfo*) {
  return FormatTicks(self->ticks, nullptr);
}

void System_TimeSpan_ctor(System_TimeSpan_t* self, int64_t ticks, const MethodInfo*) { self->_ticks = ticks; }
int64_t System_TimeSpan_get_Ticks(System_TimeSpan_t* self, const MethodInfo*) { return self->_ticks; }

// `ticks` is the clock's own reading; the universal time is that less the offset.
void System_DateTimeOffset_ctor(System_DateTimeOffset_t* self, int64_t ticks, System_TimeSpan_t offset, const MethodInfo*) {
  if (offset._ticks % kTicksPerMinute != 0)
    travik::vm::Exception::RaiseArgumentException("offset", "Offset must be specified in whole minutes.");
  const int64_t minutes = offset._ticks / kTicksPerMinute;
  if (minutes < -kMaxOffsetMinutes || minutes > kMaxOffsetMinutes)
    classlib::RaiseOutOfRange("offset", "Offset must be within plus or minus 14 hours.");
  if (ticks < 0 || ticks > kMaxTicks)
    classlib::RaiseOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  const int64_t universal = ticks - offset._ticks;
  if (universal < 0 || universal > kMaxTicks)
    classlib::RaiseOutOfRange("offset", "The UTC time represented when the offset is applied must be between year 0 and 10,000.");
  self->m_dateTime.ticks = universal;
  self->m_dateTime.kind = kKindUtc;
  self->m_offsetMinutes = static_cast<int16_t>(minutes);
}

void System_DateTimeOffset_ctor_DateTime(System_DateTimeOffset_t* self, System_DateTime_t dateTime, const MethodInfo*) {
  self->m_dateTime = dateTime;
  self->m_offsetMinutes = 0;
}

System_DateTime_t System_DateTimeOffset_get_UtcDateTime(System_DateTimeOffset_t* self, const MethodInfo*) {
  return self->m_dateTime;
}

System_TimeSpan_t System_DateTimeOffset_get_Offset(System_DateTimeOffset_t* self, const MethodInfo*) {
  return System_TimeSpan_t{self->m_offsetMinutes * kTicksPerMinute};
}

int64_t System_DateTimeOffset_get_Ticks(System_DateTimeOffset_t* self, const MethodInfo*) {
  return self->m_dateTime.ticks + self->m_offsetMinutes * kTicksPerMinute;
}

System_DateTimeOffset_t System_DateTimeOffset_ToUniversalTime(System_DateTimeOffset_t* self, const MethodInfo*) {
  return System_DateTimeOffset_t{self->m_dateTime, 0};
}

// The clock's own reading in the pattern.
TravikString* System_DateTimeOffset_ToString(System_DateTimeOffset_t* self, TravikString* format, TravikObject*,
                                             const MethodInfo*) {
  return FormatTicks(System_DateTimeOffset_get_Ticks(self, nullptr), format);
}

namespace {

System_DateTime_t LocalOfUtc(int64_t utc) {
  const ZoneRules rules = RulesOfYear(YearOfTicks(utc));
  int64_t local = utc + rules.standardOffset + (IsUtcDaylight(rules, utc) ? rules.daylightDelta : 0);
  if (local < 0) local = 0;
  if (local > kMaxTicks) local = kMaxTicks;
  return Make(local, kKindLocal);
}

[[noreturn]] void RaiseUnparsable() {
  travik::vm::Exception::RaiseFormatException("String was not recognized as a valid DateTime.");
}

// Reads exactly `digits` decimal digits at `at`.
bool Digits(const std::u16string& text, size_t& at, int digits, int64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i, ++at) {
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return false;
    value = value * 10 + (text[at] - u'0');
  }
  return true;
}

bool Accept(const std::u16string& text, size_t& at, char16_t c) {
  if (at < text.size() && text[at] == c) {
    ++at;
    return true;
  }
  return false;
}

}  // namespace

System_DateTime_t System_DateTime_ToLocalTime(System_DateTime_t* self, const MethodInfo*) {
  if (self->kind == kKindLocal) return *self;
  return LocalOfUtc(self->ticks);
}

System_DateTime_t System_DateTime_Parse(TravikObject*, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  std::u16string text(TravikStringChars(s), static_cast<size_t>(s->length));
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  const size_t start = at;
  if (Digits(text, at, 4, year) && Accept(text, at, u'-')) {
    if (!Digits(text, at, 2, month) || !Accept(text, at, u'-') || !Digits(text, at, 2, day)) RaiseUnparsable();
  } else {
    at = start;
    if (!Digits(text, at, 2, month) || !Accept(text, at, u'/') || !Digits(text, at, 2, day) || !Accept(text, at, u'/') ||
        !Digits(text, at, 4, year))
      RaiseUnparsable();
  }
  bool zoned = false;
  int64_t offsetMinutes = 0;
  if (at < text.size()) {
    if (!Accept(text, at, u'T') && !Accept(text, at, u' ')) RaiseUnparsable();
    if (!Digits(text, at, 2, hour) || !Accept(text, at, u':') || !Digits(text, at, 2, minute)) RaiseUnparsable();
    if (Accept(text, at, u':')) {
      if (!Digits(text, at, 2, second)) RaiseUnparsable();
      if (Accept(text, at, u'.')) {
        int places = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
          if (places < 7) fraction = fraction * 10 + (text[at] - u'0');
          ++places;
          ++at;
        }
        if (places == 0) RaiseUnparsable();
        for (int i = places; i < 7; ++i) fraction *= 10;
      }
    }
    if (Accept(text, at, u'Z')) {
      zoned = true;
    } else if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
      const bool negative = text[at] == u'-';
      ++at;
      int64_t hours = 0, minutes = 0;
      if (!Digits(text, at, 2, hours)) RaiseUnparsable();
      Accept(text, at, u':');
      if (!Digits(text, at, 2, minutes) || hours > 14 || minutes > 59) RaiseUnparsable();
      offsetMinutes = (negative ? -1 : 1) * (hours * 60 + minutes);
      zoned = true;
    }
    if (at != text.size()) RaiseUnparsable();
  }
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(static_cast<int32_t>(year), static_cast<int32_t>(month)) ||
      hour > 23 || minute > 59 || second > 59)
    RaiseUnparsable();
  const int64_t ticks = DaysFromCivil(year, month, day) * kTicksPerDay + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + fraction;
  if (!zoned) return Make(ticks, kKindUnspecified);
  const int64_t utc = ticks - offsetMinutes * kTicksPerMinute;
  if (utc < 0 || utc > kMaxTicks) RaiseUnparsable();
  return LocalOfUtc(utc);
}
