#include "vm/String.h"

#include <utf8.h>

#include <cstring>
#include <limits>

#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"

namespace travik {
namespace vm {

namespace {

TravikClass* StringClass() {
  static TravikClass* const klass = Image::ClassFromName(Image::GetCorlib(), "System", "String");
  return klass;
}

// Header, length, `length` units and the terminator; an unrepresentable size is an out-of-memory failure.
TravikString* Allocate(int64_t length) {
  const int64_t bytes = static_cast<int64_t>(kTravikStringCharsOffset) + (length + 1) * 2;
  if (length < 0 || length > std::numeric_limits<int32_t>::max() || bytes > std::numeric_limits<int32_t>::max())
    Exception::RaiseOutOfMemoryException();
  TravikString* string =
      static_cast<TravikString*>(Object::AllocatePtrFree(static_cast<size_t>(bytes), StringClass()));
  string->length = static_cast<int32_t>(length);
  TravikStringChars(string)[length] = 0;
  return string;
}

}  // namespace

TravikString* String::New(const char* utf8) { return NewLen(utf8, static_cast<uint32_t>(strlen(utf8))); }

TravikString* String::NewUtf8(const char* utf8) { return New(utf8); }

TravikString* String::NewLen(const char* utf8, uint32_t length) {
  // The converter gives the empty text for bad input, which would pass unnoticed as a real empty string.
  if (!utf8::is_valid(utf8, utf8 + length)) Exception::RaiseArgumentException("The text is not valid UTF-8.");
  const utils::UTF16String units = utils::StringUtils::Utf8ToUtf16(utf8, length);
  TravikString* string = Allocate(static_cast<int64_t>(units.size()));
  if (!units.empty()) memcpy(TravikStringChars(string), units.data(), units.size() * sizeof(char16_t));
  return string;
}

TravikString* String::NewSize(int32_t length) {
  TravikString* string = Allocate(length);
  // Pointer-free memory comes uncleared from the collector.
  memset(TravikStringChars(string), 0, static_cast<size_t>(length) * sizeof(char16_t));
  return string;
}

TravikString* String::NewUtf16(const char16_t* units, int32_t length) {
  TravikString* string = Allocate(length);
  if (length > 0) memcpy(TravikStringChars(string), units, static_cast<size_t>(length) * sizeof(char16_t));
  return string;
}

uint32_t String::GetHash(TravikString* string) {
  uint32_t hash = 0;
  const char16_t* chars = TravikStringChars(string);
  for (int32_t i = 0; i < string->length; ++i) hash = hash * 31u + chars[i];
  return hash;
}

}  // namespace vm
}  // namespace travik

TravikString* travik_codegen_string_new(const char* utf8, uint32_t length) {
  return travik::vm::String::NewLen(utf8, length);
}
