#include "icalls/mscorlib/System/String.h"

#include "icalls/CoreClasses.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

const int32_t kRemoveEmptyEntries = 1;

bool IsSeparator(char16_t unit, const char16_t* separators, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (separators[i] == unit) return true;
  return false;
}

TravikArray* NewStringArray(int32_t length) { return vm::Array::New(StringClass(), length); }

void Store(TravikArray* array, int32_t index, TravikString* piece) {
  static_cast<TravikString**>(TravikArrayElements(array))[index] = piece;
}

}  // namespace

TravikString* String::InternalAllocateStr(int32_t length) { return vm::String::NewSize(length); }

TravikArray* String::InternalSplit(TravikString* self, TravikArray* separators, int32_t count, int32_t options) {
  const char16_t* units = TravikStringChars(self);
  const int32_t length = self->length;
  const char16_t* separatorUnits = static_cast<const char16_t*>(TravikArrayElements(separators));
  const uint32_t separatorCount = separators->length;
  const bool removeEmpty = (options & kRemoveEmptyEntries) != 0;

  int32_t pieces = 1;
  if (!removeEmpty) {
    for (int32_t i = 0; i < length && pieces < count; ++i)
      if (IsSeparator(units[i], separatorUnits, separatorCount)) ++pieces;
  } else if (count > 1) {
    if (length == 0) return NewStringArray(0);
    bool seenText = false;
    bool afterSeparator = false;
    for (int32_t i = 0; i < length && pieces < count; ++i) {
      if (IsSeparator(units[i], separatorUnits, separatorCount)) {
        afterSeparator = true;
      } else {
        if (afterSeparator && seenText) ++pieces;
        seenText = true;
        afterSeparator = false;
      }
    }
    if (!seenText) return NewStringArray(0);
  }

  if (pieces == 1) {
    TravikArray* result = NewStringArray(1);
    if (!removeEmpty || count == 1) {
      Store(result, 0, self);
      return result;
    }
    int32_t start = 0;
    int32_t end = length;
    while (start < end && IsSeparator(units[start], separatorUnits, separatorCount)) ++start;
    while (end > start && IsSeparator(units[end - 1], separatorUnits, separatorCount)) --end;
    Store(result, 0, vm::String::NewUtf16(units + start, end - start));
    return result;
  }

  TravikArray* result = NewStringArray(pieces);
  int32_t stored = 0;
  int32_t last = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (!IsSeparator(units[i], separatorUnits, separatorCount)) continue;
    if (i != last || !removeEmpty) {
      Store(result, stored++, vm::String::NewUtf16(units + last, i - last));
      if (stored == pieces - 1) {
        // The last slot takes the rest of the string.
        int32_t start = i + 1;
        int32_t end = length;
        if (removeEmpty) {
          while (start < end && IsSeparator(units[start], separatorUnits, separatorCount)) ++start;
          if (count > pieces)
            while (end > start && IsSeparator(units[end - 1], separatorUnits, separatorCount)) --end;
        }
        Store(result, stored++, vm::String::NewUtf16(units + start, end - start));
        break;
      }
    }
    last = i + 1;
  }
  return result;
}

void String::RedirectToCreateString() {
  vm::Exception::RaiseUnsupportedInternalCall(
      "libtravik/icalls/mscorlib/System/String", 24, "String::RedirectToCreateString",
      "\"All String constructors should be redirected to String.CreateString.\"");
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
