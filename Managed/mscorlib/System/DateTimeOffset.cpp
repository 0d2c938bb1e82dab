// Dates: DateTime's ticks on the proleptic Gregorian calendar from 0001-01-01, their custom-pattern text,
// TimeSpan, and DateTimeOffset (the universal date-time with the offset in whole minutes).
#include <cstdio>
#include <string>

#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace {

constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerDay = 864000000000;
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
  if (ticks < 0 || ticks > kMaxTicks)
    classlib::RaiseOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
  self->ticks = ticks;
}

System_DateTime_t System_DateTime_ToUniversalTime(System_DateTime_t* self, const MethodInfo*) { return *self; }

TravikString* System_DateTime_ToString(System_DateTime_t* self, TravikString* format, TravikObject*, const MethodInfo*) {
  return FormatTicks(self->ticks, format);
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
