#include "vm/String.h"

#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <limits>

#include "utils/StringUtils.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/Profiler.h"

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
  if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(string, string->klass);
  return string;
}

// Eight bytes at a time: most texts from native code are plain ASCII, which needs no validation.
bool IsAscii(const char* bytes, uint32_t length) {
  uint64_t seen = 0;
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    memcpy(&word, bytes + i, sizeof(word));
    seen |= word;
  }
  for (; i < length; ++i) seen |= static_cast<uint8_t>(bytes[i]);
  return (seen & 0x8080808080808080ull) == 0;
}

// ASCII bytes to UTF-16 units, sixteen at a time where the vector unit allows: the compiler does not
// vectorise the plain loop, as the byte source may alias the destination.
void WidenAscii(const char* bytes, uint32_t length, char16_t* units) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif
  for (; i < length; ++i) units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]));
}

}  // namespace

TravikString* String::New(const char* utf8) { return NewLen(utf8, static_cast<uint32_t>(strlen(utf8))); }

TravikString* String::NewUtf8(const char* utf8) { return New(utf8); }

TravikString* String::NewLen(const char* utf8, uint32_t length) {
  if (IsAscii(utf8, length)) {
    TravikString* string = Allocate(length);
    WidenAscii(utf8, length, TravikStringChars(string));
    return string;
  }
  // Native callers hand over text nobody checked and rely on getting a string back: bad input (an
  // encoded surrogate too) becomes the empty string, as the runtime's UTF-8 conversion gives it.
  if (!utils::StringUtils::IsValidUtf8(utf8, length)) return Allocate(0);
  // Well-formed input: one unit per sequence, two for a 4-byte one. Counted first, so the characters are
  // converted straight into the string.
  int64_t units = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t byte = static_cast<uint8_t>(utf8[i]);
    units += (byte & 0xC0) != 0x80;
    units += byte >= 0xF0;
  }
  TravikString* string = Allocate(units);
  utf8::unchecked::utf8to16(utf8, utf8 + length, TravikStringChars(string));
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
