// System.Globalization: cultures from the runtime's culture tables and ordinal comparison.
#include <cstddef>

#include "icalls/mscorlib/System.Globalization/CultureInfo.h"
#include "mscorlib.h"

using travik::icalls::mscorlib::System::Globalization::CompareInfo;
using travik::icalls::mscorlib::System::Globalization::CultureInfo;
using travik::icalls::mscorlib::System::Globalization::CultureInfoObject;
using travik::icalls::mscorlib::System::Globalization::DateTimeFormatInfoObject;
using travik::icalls::mscorlib::System::Globalization::NumberFormatInfoObject;
using travik::icalls::mscorlib::System::Globalization::SortKeyObject;

// The runtime writes these objects through its own records of them. Both sides derive from the object
// header, so offsetof works on them as it does on the generated layouts.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CultureInfoObject) == sizeof(System_Globalization_CultureInfo_o), "");
// Equal sizes alone would not notice two fields of the same width changing places, so chosen
// offsets are compared as well. A change to either layout that moves one of these fields stops the
// build instead of letting the runtime write into the wrong field.
static_assert(offsetof(CultureInfoObject, useUserOverride) == offsetof(System_Globalization_CultureInfo_o, useUserOverride), "");
// The two records name this field differently; only its position has to agree.
static_assert(offsetof(CultureInfoObject, nativeLibraryName) == offsetof(System_Globalization_CultureInfo_o, localeName), "");
static_assert(offsetof(CultureInfoObject, textInfoData) == offsetof(System_Globalization_CultureInfo_o, textInfoData), "");
static_assert(sizeof(DateTimeFormatInfoObject) == sizeof(System_Globalization_DateTimeFormatInfo_o), "");
static_assert(offsetof(DateTimeFormatInfoObject, allLongTimePatterns) == offsetof(System_Globalization_DateTimeFormatInfo_o, allLongTimePatterns), "");
static_assert(offsetof(DateTimeFormatInfoObject, calendarWeekRule) == offsetof(System_Globalization_DateTimeFormatInfo_o, calendarWeekRule), "");
static_assert(sizeof(NumberFormatInfoObject) == sizeof(System_Globalization_NumberFormatInfo_o), "");
static_assert(offsetof(NumberFormatInfoObject, currencyDecimalSeparator) == offsetof(System_Globalization_NumberFormatInfo_o, currencyDecimalSeparator), "");
static_assert(offsetof(NumberFormatInfoObject, percentGroupSizes) == offsetof(System_Globalization_NumberFormatInfo_o, percentGroupSizes), "");
// For the sort key only this offset is compared, not the size. It matters because get_KeyData
// reads key through the generated layout, while assign_sortkey hands the same object to the
// runtime as a SortKeyObject.
static_assert(offsetof(SortKeyObject, key) == offsetof(System_Globalization_SortKey_o, key), "");

namespace {

// Gives the runtime's view of the same object, with no copy made, so what the runtime writes shows
// up in the generated fields. The cast relies on the layout asserts above.
CultureInfoObject* Culture(System_Globalization_CultureInfo_o* self) { return reinterpret_cast<CultureInfoObject*>(self); }

}  // namespace

// The three locale constructors fill an existing object and report through the bool, which is
// returned as it comes. Nothing here raises on false, so the caller has to test it.
bool System_Globalization_CultureInfo_construct_internal_locale_from_lcid(System_Globalization_CultureInfo_o* self,
                                                                          int32_t lcid, const MethodInfo*) {
  return CultureInfo::construct_internal_locale_from_lcid(Culture(self), lcid);
}
// The name is not checked for null or empty before it goes to the runtime.
bool System_Globalization_CultureInfo_construct_internal_locale_from_name(System_Globalization_CultureInfo_o* self,
                                                                          TravikString* name, const MethodInfo*) {
  return CultureInfo::construct_internal_locale_from_name(Culture(self), name);
}
bool System_Globalization_CultureInfo_construct_internal_locale_from_current_locale(System_Globalization_CultureInfo_o* self,
                                                                                    const MethodInfo*) {
  return CultureInfo::construct_internal_locale_from_current_locale(Culture(self));
}
// This and the number variant return nothing: the culture object passed in is the only channel for
// their result.
void System_Globalization_CultureInfo_construct_datetime_format(System_Globalization_CultureInfo_o* self, const MethodInfo*) {
  CultureInfo::construct_datetime_format(Culture(self));
}
void System_Globalization_CultureInfo_construct_number_format(System_Globalization_CultureInfo_o* self, const MethodInfo*) {
  CultureInfo::construct_number_format(Culture(self));
}
// Reads the stored field with no lookup, so it gives whatever was last put there, null included.
TravikString* System_Globalization_CultureInfo_get_Name(System_Globalization_CultureInfo_o* self, const MethodInfo*) {
  return self->m_name;
}
int32_t System_Globalization_CultureInfo_get_LCID(System_Globalization_CultureInfo_o* self, const MethodInfo*) {
  return self->cultureID;
}
// Hands out the key's own array rather than a copy, so a caller that writes to it changes the key.
TravikArray* System_Globalization_SortKey_get_KeyData(System_Globalization_SortKey_o* self, const MethodInfo*) {
  return self->key;
}

// Both calls are empty: no collator is set up for a CompareInfo, so there is none to free. The
// comparison calls below ignore their instance as well.
void System_Globalization_CompareInfo_construct_compareinfo(System_Globalization_CompareInfo_o*, TravikString*, const MethodInfo*) {}
void System_Globalization_CompareInfo_free_internal_collator(System_Globalization_CompareInfo_o*, const MethodInfo*) {}

// The result depends on the two ranges and the options alone. Offsets and lengths are not checked
// here, so callers must pass ranges that lie within their strings.
int32_t System_Globalization_CompareInfo_internal_compare(System_Globalization_CompareInfo_o*, TravikString* str1,
                                                          int32_t offset1, int32_t length1, TravikString* str2,
                                                          int32_t offset2, int32_t length2, int32_t options,
                                                          const MethodInfo*) {
  return CompareInfo::internal_compare(str1, offset1, length1, str2, offset2, length2, options);
}
// The runtime's index is returned without adjustment, and sindex and count are forwarded
// unchecked.
int32_t System_Globalization_CompareInfo_internal_index(System_Globalization_CompareInfo_o*, TravikString* source,
                                                        int32_t sindex, int32_t count, TravikString* value, int32_t options,
                                                        bool first, const MethodInfo*) {
  return CompareInfo::internal_index(source, sindex, count, value, options, first);
}
// The key arrives as a plain object and is cast without a type check, so it must be a SortKey;
// another type would be accessed through the wrong layout. The result is left in that object.
void System_Globalization_CompareInfo_assign_sortkey(System_Globalization_CompareInfo_o*, TravikObject* key,
                                                     TravikString* source, int32_t options, const MethodInfo*) {
  CompareInfo::assign_sortkey(reinterpret_cast<SortKeyObject*>(key), source, options);
}
