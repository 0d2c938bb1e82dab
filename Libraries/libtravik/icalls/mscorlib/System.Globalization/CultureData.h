#pragma once
// The culture tables: one pool of NUL-terminated UTF-8 strings referred to by 16-bit byte offsets (0 is the
// empty string), the culture records sorted by identifier, the name index sorted byte-wise by lower-case
// name, and the date-time and number format records. The build generates them from the C library's
// locale database (Tools/classlibdata).
#include <cstdint>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Globalization {

const uint32_t kCultureRecordCount = 167;

struct CultureRecord {
  int16_t lcid;
  int16_t parentLcid;
  // The specific culture that stands for a neutral one; the identifier itself for a specific culture.
  int16_t specificLcid;
  uint16_t padding;
  // name, native-library name, English name, display name, native name, Windows three-letter name,
  // ISO 639-2 name, ISO 639-1 name, territory.
  uint16_t strings[9];
  uint16_t unused;
  int32_t calendarData[5];
  int16_t dateTimeIndex;
  int16_t numberIndex;
  // ANSI, EBCDIC, Mac and OEM code pages, list separator.
  int32_t textInfo[5];
};
static_assert(sizeof(CultureRecord) == 72, "the culture record's layout");

enum CultureString {
  kCultureName,
  kCultureNativeLibraryName,
  kCultureEnglishName,
  kCultureDisplayName,
  kCultureNativeName,
  kCultureWindowsName,
  kCultureIso3Name,
  kCultureIso2Name,
  kCultureTerritory,
};

struct CultureNameEntry {
  uint16_t lowerCaseName;
  uint16_t recordIndex;
};

struct DateTimeFormatRecord {
  // full date-time, long date, short date, long time, short time, year-month and month-day patterns, AM
  // and PM designators; then 7 day names (Sunday first), 7 abbreviated ones, 13 month names and 13
  // abbreviated ones (the 13th empty for Gregorian calendars).
  uint16_t strings[49];
  uint8_t calendarWeekRule;
  uint8_t firstDayOfWeek;
  uint16_t dateSeparator;
  uint16_t timeSeparator;
  // Each list ends at its first empty entry.
  uint16_t shortDatePatterns[14];
  uint16_t longDatePatterns[8];
  uint16_t shortTimePatterns[11];
  uint16_t longTimePatterns[10];
};
static_assert(sizeof(DateTimeFormatRecord) == 190, "the date-time format record's layout");

enum DateTimeString {
  kFullDateTimePattern,
  kLongDatePattern,
  kShortDatePattern,
  kLongTimePattern,
  kShortTimePattern,
  kYearMonthPattern,
  kMonthDayPattern,
  kAMDesignator,
  kPMDesignator,
  kDayNames,
  kAbbreviatedDayNames = kDayNames + 7,
  kMonthNames = kAbbreviatedDayNames + 7,
  kAbbreviatedMonthNames = kMonthNames + 13,
};

struct NumberFormatRecord {
  // currency decimal and group separators, percent decimal and group separators, number decimal and group
  // separators, currency, percent, NaN and per-mille symbols, negative and positive infinity, negative and
  // positive signs.
  uint16_t strings[14];
  // currency negative and positive patterns, percent negative and positive patterns, number negative
  // pattern, currency, percent and number decimal digits.
  uint8_t patterns[8];
  // Each list ends at its first -1.
  int32_t currencyGroupSizes[5];
  int32_t percentGroupSizes[5];
  int32_t numberGroupSizes[5];
};
static_assert(sizeof(NumberFormatRecord) == 96, "the number format record's layout");

extern const uint32_t kCulturePoolSize;
extern const char kCulturePool[];
extern const CultureRecord kCultureRecords[kCultureRecordCount];
extern const CultureNameEntry kCultureNameIndex[kCultureRecordCount];
extern const uint32_t kDateTimeFormatCount;
extern const DateTimeFormatRecord kDateTimeFormatRecords[];
extern const uint32_t kNumberFormatCount;
extern const NumberFormatRecord kNumberFormatRecords[];

inline const char* PoolString(uint16_t offset) { return kCulturePool + offset; }

}  // namespace Globalization
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
