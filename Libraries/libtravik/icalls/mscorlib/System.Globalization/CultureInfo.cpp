/*
 * Fills managed culture objects from the constant culture tables, and compares, searches and
 * encodes UTF-16 text. A constructor finds a record by identifier, by name or from the process's
 * locale, and Fill puts its identifiers, texts and format indexes into the object. The two format
 * builders later use those indexes, so a constructor must have succeeded before they run. They
 * also copy the culture's read-only flag, which has to be set by then. The comparison half works
 * on single UTF-16 units and shares no state with the cultures.
 */
#include "icalls/mscorlib/System.Globalization/CultureInfo.h"

#include <wctype.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cctype>
#include <cstring>
#include <string>

#include "icalls/CoreClasses.h"
#include "icalls/mscorlib/System.Globalization/CultureData.h"
#include "os/Locale.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Globalization {

namespace {

TravikString* PoolText(uint16_t offset) { return vm::String::New(PoolString(offset)); }

// A lower-bound search that relies on the records being sorted by identifier. The loop ends at the
// first record not below lcid, which may be a different one or the end of the table, hence the
// check after it. The comparison is done in 32 bits, so a value outside the 16-bit range finds
// nothing instead of matching a truncated identifier.
const CultureRecord* RecordByLcid(int32_t lcid) {
  size_t low = 0;
  size_t high = kCultureRecordCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (kCultureRecords[middle].lcid < lcid) low = middle + 1;
    else high = middle;
  }
  return low < kCultureRecordCount && kCultureRecords[low].lcid == lcid ? &kCultureRecords[low] : nullptr;
}

// The same search over the name index, whose order must agree with strcmp. The index holds just
// names and positions; recordIndex leads to the record, as the records themselves are in
// identifier order.
const CultureRecord* RecordByName(const std::string& name) {
  size_t low = 0;
  size_t high = kCultureRecordCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (strcmp(PoolString(kCultureNameIndex[middle].lowerCaseName), name.c_str()) < 0) low = middle + 1;
    else high = middle;
  }
  if (low < kCultureRecordCount && name == PoolString(kCultureNameIndex[low].lowerCaseName))
    return &kCultureRecords[kCultureNameIndex[low].recordIndex];
  return nullptr;
}

void Fill(CultureInfoObject* self, const CultureRecord& record) {
  self->cultureID = record.lcid;
  self->parentLcid = record.parentLcid;
  self->specificLcid = record.specificLcid;
  self->name = PoolText(record.strings[kCultureName]);
  self->displayName = PoolText(record.strings[kCultureDisplayName]);
  self->englishName = PoolText(record.strings[kCultureEnglishName]);
  self->nativeName = PoolText(record.strings[kCultureNativeName]);
  self->iso3Language = PoolText(record.strings[kCultureIso3Name]);
  self->iso2Language = PoolText(record.strings[kCultureIso2Name]);
  self->windowsLanguage = PoolText(record.strings[kCultureWindowsName]);
  self->territory = PoolText(record.strings[kCultureTerritory]);
  self->nativeLibraryName = PoolText(record.strings[kCultureNativeLibraryName]);
  self->dateTimeIndex = record.dateTimeIndex;
  self->numberIndex = record.numberIndex;
  // These two pointers refer into the record itself and copy nothing, so the record passed in has
  // to be one of the constant table's and not a temporary.
  self->calendarData = record.calendarData;
  self->textInfoData = record.textInfo;
}

// The entries up to the first empty one, as a new string array.
TravikArray* Names(const uint16_t* offsets, int count) {
  // Offset 0 is the empty string and serves as the terminator. A list that uses all its slots has
  // none, so count bounds the scan.
  int used = 0;
  while (used < count && offsets[used] != 0) ++used;
  TravikArray* names = vm::Array::New(StringClass(), used);
  TravikString** slots = static_cast<TravikString**>(TravikArrayElements(names));
  for (int i = 0; i < used; ++i) slots[i] = PoolText(offsets[i]);
  return names;
}

// Copies a group-size list up to its -1, or all five entries when there is none. A 0 is an
// ordinary entry: 3, 0, -1 gives an array of 3 and 0.
TravikArray* Sizes(const int32_t* sizes) {
  static TravikClass* const int32Class = vm::Image::ClassFromName(vm::Image::GetCorlib(), "System", "Int32");
  int used = 0;
  while (used < 5 && sizes[used] != -1) ++used;
  TravikArray* array = vm::Array::New(int32Class, used);
  memcpy(TravikArrayElements(array), sizes, sizeof(int32_t) * static_cast<size_t>(used));
  return array;
}

// An object already in the slot is reused, so references to it see the refilled fields; a new one
// is stored in the culture as well as returned.
TravikObject* FormatObject(TravikObject** slot, const char* className) {
  if (*slot == nullptr)
    *slot = vm::Object::New(vm::Image::ClassFromName(vm::Image::GetCorlib(), "System.Globalization", className));
  return *slot;
}

}  // namespace

bool CultureInfo::construct_internal_locale_from_lcid(CultureInfoObject* self, int32_t lcid) {
  const CultureRecord* record = RecordByLcid(lcid);
  // An unknown identifier leaves the object untouched.
  if (record == nullptr) return false;
  Fill(self, *record);
  return true;
}

bool CultureInfo::construct_internal_locale_from_name(CultureInfoObject* self, TravikString* name) {
  if (name == nullptr) return false;
  const CultureRecord* record = RecordByName(utils::StringUtils::Utf16ToUtf8(TravikStringChars(name)));
  if (record == nullptr) return false;
  Fill(self, *record);
  return true;
}

// Cuts the encoding and modifier, then brings the rest to the form of the name index.
// "de_DE.UTF-8@euro" loses everything from the dot, "de_DE@euro" everything from the last at sign;
// both end as "de-de".
std::string CultureInfo::ReduceLocaleName(const std::string& locale) {
  std::string name = locale;
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    name.erase(dot);
    const size_t at = name.find('@');
    if (at != std::string::npos) name.erase(at);
  } else {
    const size_t at = name.rfind('@');
    if (at != std::string::npos) name.erase(at);
  }
  const size_t underscore = name.find('_');
  if (underscore != std::string::npos) name[underscore] = '-';
  // tolower is undefined for negative values other than EOF, so a char that may be signed goes
  // through unsigned char first.
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return name;
}

bool CultureInfo::construct_internal_locale_from_current_locale(CultureInfoObject* self) {
  const std::string locale = os::Locale::CurrentName();
  if (locale.empty()) return false;
  const CultureRecord* record = RecordByName(ReduceLocaleName(locale));
  // A neutral culture is swapped for the specific one that stands for it. This second lookup can
  // also come back null, so the record is tested again below.
  if (record != nullptr && record->lcid != record->specificLcid) record = RecordByLcid(record->specificLcid);
  if (record != nullptr) Fill(self, *record);
  // Both flags are set even when no record matched; only an empty locale name returns before this
  // point.
  self->isReadOnly = true;
  self->useUserOverride = true;
  return record != nullptr;
}

void CultureInfo::construct_datetime_format(CultureInfoObject* self) {
  // The sign is tested first because the cast would turn a negative index into a large unsigned
  // one. An index outside the table leaves the culture without a new format object.
  if (self->dateTimeIndex < 0 || static_cast<uint32_t>(self->dateTimeIndex) >= kDateTimeFormatCount) return;
  const DateTimeFormatRecord& record = kDateTimeFormatRecords[self->dateTimeIndex];
  auto* format = static_cast<DateTimeFormatInfoObject*>(FormatObject(&self->dateTimeFormat, "DateTimeFormatInfo"));
  format->isReadOnly = self->isReadOnly;
  format->fullDateTimePattern = PoolText(record.strings[kFullDateTimePattern]);
  format->longDatePattern = PoolText(record.strings[kLongDatePattern]);
  format->shortDatePattern = PoolText(record.strings[kShortDatePattern]);
  format->longTimePattern = PoolText(record.strings[kLongTimePattern]);
  format->shortTimePattern = PoolText(record.strings[kShortTimePattern]);
  format->yearMonthPattern = PoolText(record.strings[kYearMonthPattern]);
  format->monthDayPattern = PoolText(record.strings[kMonthDayPattern]);
  format->amDesignator = PoolText(record.strings[kAMDesignator]);
  format->pmDesignator = PoolText(record.strings[kPMDesignator]);
  // The name lists lie back to back in strings after the nine single texts: day names from 9,
  // abbreviated ones from 16, month names from 23 and abbreviated ones from 36, ending at 49. Each
  // count passed here must match the spacing in DateTimeString.
  format->dayNames = Names(record.strings + kDayNames, 7);
  format->abbreviatedDayNames = Names(record.strings + kAbbreviatedDayNames, 7);
  format->monthNames = Names(record.strings + kMonthNames, 13);
  format->abbreviatedMonthNames = Names(record.strings + kAbbreviatedMonthNames, 13);
  format->calendarWeekRule = record.calendarWeekRule;
  format->firstDayOfWeek = record.firstDayOfWeek;
  format->dateSeparator = PoolText(record.dateSeparator);
  format->timeSeparator = PoolText(record.timeSeparator);
  format->allShortDatePatterns = Names(record.shortDatePatterns, 14);
  format->allLongDatePatterns = Names(record.longDatePatterns, 8);
  format->allShortTimePatterns = Names(record.shortTimePatterns, 11);
  format->allLongTimePatterns = Names(record.longTimePatterns, 10);
}

void CultureInfo::construct_number_format(CultureInfoObject* self) {
  if (self->numberIndex < 0 || static_cast<uint32_t>(self->numberIndex) >= kNumberFormatCount) return;
  const NumberFormatRecord& record = kNumberFormatRecords[self->numberIndex];
  auto* format = static_cast<NumberFormatInfoObject*>(FormatObject(&self->numberFormat, "NumberFormatInfo"));
  format->isReadOnly = self->isReadOnly;
  // The order of these targets is the order of NumberFormatRecord::strings, not that of the
  // managed fields. Moving an entry would put a text into the wrong field without any compile
  // error.
  TravikString** strings[] = {&format->currencyDecimalSeparator, &format->currencyGroupSeparator,
                              &format->percentDecimalSeparator,  &format->percentGroupSeparator,
                              &format->numberDecimalSeparator,   &format->numberGroupSeparator,
                              &format->currencySymbol,           &format->percentSymbol,
                              &format->nanSymbol,                &format->perMilleSymbol,
                              &format->negativeInfinitySymbol,   &format->positiveInfinitySymbol,
                              &format->negativeSign,             &format->positiveSign};
  for (int i = 0; i < 14; ++i) *strings[i] = PoolText(record.strings[i]);
  format->currencyNegativePattern = record.patterns[0];
  format->currencyPositivePattern = record.patterns[1];
  format->percentNegativePattern = record.patterns[2];
  format->percentPositivePattern = record.patterns[3];
  format->numberNegativePattern = record.patterns[4];
  format->currencyDecimalDigits = record.patterns[5];
  format->percentDecimalDigits = record.patterns[6];
  format->numberDecimalDigits = record.patterns[7];
  format->currencyGroupSizes = Sizes(record.currencyGroupSizes);
  format->percentGroupSizes = Sizes(record.percentGroupSizes);
  format->numberGroupSizes = Sizes(record.numberGroupSizes);
}

namespace {

// The index of the first unit where the two runs differ, or count when they do not. Equal blocks go by
// at memcmp's speed (the C library's widest lanes); the block that differs is scanned sixteen units at a
// time where the processor has 128-bit integer lanes.
int32_t FirstDifference(const char16_t* a, const char16_t* b, int32_t count) {
  // Counted in units, so each memcmp covers 256 bytes. Only its equality result is used: its sign
  // would follow byte order, not the order of the 16-bit units.
  const int32_t kBlock = 128;
  int32_t i = 0;
  while (i + kBlock <= count && memcmp(a + i, b + i, sizeof(char16_t) * kBlock) == 0) i += kBlock;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const __m128i* left = reinterpret_cast<const __m128i*>(a + i);
    const __m128i* right = reinterpret_cast<const __m128i*>(b + i);
    const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(left), _mm_loadu_si128(right));
    const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(left + 1), _mm_loadu_si128(right + 1));
    // The combined mask is all ones only if all sixteen units agree. On a mismatch i stays at the
    // start of the group, and the next loop finds the exact unit.
    if (_mm_movemask_epi8(_mm_and_si128(low, high)) != 0xFFFF) break;
  }
  for (; i + 8 <= count; i += 8) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(left, right)));
    // The mask has two bits per unit, hence the halving. If the third unit is the first to differ,
    // equal could be 0xFFCF; its complement is 0x30, with four trailing zeros, which gives unit 2.
    if (equal != 0xFFFF) return i + __builtin_ctz(~equal & 0xFFFF) / 2;
  }
#endif
  // Handles the last units that fill no vector, or everything from the first unequal block on
  // where SSE2 is not available.
  for (; i < count; ++i)
    if (a[i] != b[i]) return i;
  return count;
}

}  // namespace

// Orders by the first differing unit, and by length when one run is a prefix of the other.
// kOrdinal takes precedence over kIgnoreCase and returns the difference of the units, so callers
// may rely on the sign only: "ab" against "ad" gives -2 with kOrdinal and -1 with no options.
int32_t CompareInfo::CompareUnits(const char16_t* units1, int32_t length1, const char16_t* units2, int32_t length2,
                                  int32_t options) {
  const int32_t shorter = length1 < length2 ? length1 : length2;
  if ((options & kOrdinal) != 0) {
    const int32_t i = FirstDifference(units1, units2, shorter);
    if (i < shorter) return static_cast<int32_t>(units1[i]) - static_cast<int32_t>(units2[i]);
  } else if ((options & kIgnoreCase) != 0) {
    for (int32_t i = 0; i < shorter; ++i) {
      // Case is folded one unit at a time by the C library, so the result follows the process's
      // current C locale, and surrogate halves are not joined.
      const wint_t a = towlower(units1[i]);
      const wint_t b = towlower(units2[i]);
      if (a != b) return a < b ? -1 : 1;
    }
  } else {
    const int32_t i = FirstDifference(units1, units2, shorter);
    if (i < shorter) return units1[i] < units2[i] ? -1 : 1;
  }
  if (length1 == length2) return 0;
  return length1 > length2 ? 1 : -1;
}

// The offsets and lengths are used as given, so the caller must keep both ranges inside their
// strings.
int32_t CompareInfo::internal_compare(TravikString* string1, int32_t offset1, int32_t length1, TravikString* string2,
                                      int32_t offset2, int32_t length2, int32_t options) {
  return CompareUnits(TravikStringChars(string1) + offset1, length1, TravikStringChars(string2) + offset2, length2,
                      options);
}

// Searching forward, startIndex is the first unit of the range; searching backward it is the last,
// and the range extends down to startIndex - count + 1. A match must lie wholly inside the range.
// For "bc" in "abcabc", forward from 0 over 6 units gives 1; backward from 5 over 6 units begins
// at start 4 and matches there.
int32_t CompareInfo::internal_index(TravikString* source, int32_t startIndex, int32_t count, TravikString* value,
                                    int32_t, bool first) {
  const char16_t* haystack = TravikStringChars(source);
  const char16_t* needle = TravikStringChars(value);
  const int32_t n = value->length;
  // An empty value is reported as not found.
  if (n <= 0) return -1;
  // Starts that would put the match outside the source are never tried, whatever the range says.
  const int32_t lastStart = source->length - n;
  const size_t bytes = sizeof(char16_t) * static_cast<size_t>(n);
  if (first) {
    for (int32_t at = startIndex < 0 ? 0 : startIndex; at <= startIndex + count - n && at <= lastStart; ++at)
      if (memcmp(haystack + at, needle, bytes) == 0) return at;
  } else {
    for (int32_t at = startIndex - n + 1 > lastStart ? lastStart : startIndex - n + 1;
         at >= startIndex - count + 1 && at >= 0; --at)
      if (memcmp(haystack + at, needle, bytes) == 0) return at;
  }
  return -1;
}

// Builds the key from the units themselves, two bytes each with the low byte first: "A" becomes
// 0x41, 0x00, or 0x61, 0x00 when case is ignored. Only the key field is written; source, options
// and lcid of the object are left alone.
void CompareInfo::assign_sortkey(SortKeyObject* key, TravikString* source, int32_t options) {
  const int32_t length = source->length;
  TravikArray* bytes = vm::Array::New(ByteClass(), length * 2);
  uint8_t* out = static_cast<uint8_t*>(TravikArrayElements(bytes));
  const char16_t* units = TravikStringChars(source);
  // Either of the two case flags is enough to fold the units.
  const bool lower = (options & (kIgnoreCase | kOrdinalIgnoreCase)) != 0;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = lower ? utils::StringUtils::ToLower(units[i]) : units[i];
    out[2 * i] = static_cast<uint8_t>(unit);
    out[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  key->key = bytes;
}

}  // namespace Globalization
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
