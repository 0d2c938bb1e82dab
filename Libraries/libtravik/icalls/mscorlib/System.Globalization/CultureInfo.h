#pragma once
// Cultures filled from the culture tables, and ordinal string comparison for CompareInfo. The object
// records below are the managed classes' instance fields in declaration order; the class library's
// bodies pin them against the generated layouts.
#include <cstdint>
#include <string>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Globalization {

struct CultureInfoObject : TravikObject {
  bool isReadOnly;
  int32_t cultureID;
  int32_t parentLcid;
  int32_t specificLcid;
  int32_t dateTimeIndex;
  int32_t numberIndex;
  bool useUserOverride;
  TravikObject* numberFormat;
  TravikObject* dateTimeFormat;
  TravikObject* textInfo;
  TravikString* name;
  TravikString* displayName;
  TravikString* englishName;
  TravikString* nativeName;
  TravikString* iso3Language;
  TravikString* iso2Language;
  TravikString* nativeLibraryName;
  TravikString* windowsLanguage;
  TravikString* territory;
  TravikObject* compareInfo;
  const int32_t* calendarData;
  const void* textInfoData;
};

struct DateTimeFormatInfoObject : TravikObject {
  bool isReadOnly;
  TravikString* amDesignator;
  TravikString* pmDesignator;
  TravikString* dateSeparator;
  TravikString* timeSeparator;
  TravikString* shortDatePattern;
  TravikString* longDatePattern;
  TravikString* shortTimePattern;
  TravikString* longTimePattern;
  TravikString* monthDayPattern;
  TravikString* yearMonthPattern;
  TravikString* fullDateTimePattern;
  TravikArray* abbreviatedDayNames;
  TravikArray* dayNames;
  TravikArray* monthNames;
  TravikArray* abbreviatedMonthNames;
  TravikArray* allShortDatePatterns;
  TravikArray* allLongDatePatterns;
  TravikArray* allShortTimePatterns;
  TravikArray* allLongTimePatterns;
  int32_t firstDayOfWeek;
  int32_t calendarWeekRule;
};

struct NumberFormatInfoObject : TravikObject {
  bool isReadOnly;
  int32_t currencyDecimalDigits;
  int32_t currencyNegativePattern;
  int32_t currencyPositivePattern;
  int32_t numberDecimalDigits;
  int32_t numberNegativePattern;
  int32_t percentDecimalDigits;
  int32_t percentNegativePattern;
  int32_t percentPositivePattern;
  TravikString* currencyDecimalSeparator;
  TravikString* currencyGroupSeparator;
  TravikString* currencySymbol;
  TravikString* nanSymbol;
  TravikString* negativeInfinitySymbol;
  TravikString* negativeSign;
  TravikString* numberDecimalSeparator;
  TravikString* numberGroupSeparator;
  TravikString* percentDecimalSeparator;
  TravikString* percentGroupSeparator;
  TravikString* percentSymbol;
  TravikString* perMilleSymbol;
  TravikString* positiveInfinitySymbol;
  TravikString* positiveSign;
  TravikArray* currencyGroupSizes;
  TravikArray* numberGroupSizes;
  TravikArray* percentGroupSizes;
};

struct SortKeyObject : TravikObject {
  TravikString* source;
  TravikArray* key;
  int32_t options;
  int32_t lcid;
};

class CultureInfo {
 public:
  static bool construct_internal_locale_from_lcid(CultureInfoObject* self, int32_t lcid);
  // The name as given, compared byte-wise: the caller passes it in lower case.
  static bool construct_internal_locale_from_name(CultureInfoObject* self, TravikString* name);
  // From the process's locale name; read-only and user-override are set whenever a name was found.
  static bool construct_internal_locale_from_current_locale(CultureInfoObject* self);
  // Each fills the culture's format object (made when it has none) from its record; a negative index
  // does nothing.
  static void construct_datetime_format(CultureInfoObject* self);
  static void construct_number_format(CultureInfoObject* self);
  // The name a locale name reduces to ("de_DE.UTF-8" to "de-de"), as the current-locale lookup uses it.
  static std::string ReduceLocaleName(const std::string& locale);
};

class CompareInfo {
 public:
  static constexpr int32_t kIgnoreCase = 0x00000001;
  static constexpr int32_t kOrdinalIgnoreCase = 0x10000000;
  static constexpr int32_t kOrdinal = 0x40000000;

  static int32_t internal_compare(TravikString* string1, int32_t offset1, int32_t length1, TravikString* string2,
                                  int32_t offset2, int32_t length2, int32_t options);
  // Ordinal; -1 when value does not occur in the searched range.
  static int32_t internal_index(TravikString* source, int32_t startIndex, int32_t count, TravikString* value,
                                int32_t options, bool first);
  static void assign_sortkey(SortKeyObject* key, TravikString* source, int32_t options);
  // The same comparison over raw units, for callers that hold no managed strings.
  static int32_t CompareUnits(const char16_t* units1, int32_t length1, const char16_t* units2, int32_t length2,
                              int32_t options);
};

}  // namespace Globalization
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
