// System.Convert: Base64 in both directions (decoding is native).
#include "icalls/mscorlib/System/Convert.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

using travik::icalls::mscorlib::System::Convert;

// Encodes bytes as Base64 here and leaves decoding to the runtime. The encoder works out the exact
// text length, allocates the string once and writes its characters in place. FromBase64String adds
// a null check and fixes `allowWhitespaceOnly` to false, while InternalFromBase64String takes both
// arguments as given.
TravikArray* System_Convert_FromBase64String(TravikObject*, TravikString* s, const MethodInfo*) {
  if (s == nullptr) travik::vm::Exception::RaiseArgumentNullException("s");
  return Convert::InternalFromBase64String(s, false);
}

TravikString* System_Convert_ToBase64String(TravikObject*, TravikArray* inArray, const MethodInfo*) {
  if (inArray == nullptr) travik::vm::Exception::RaiseArgumentNullException("inArray");
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const uint8_t* bytes = static_cast<const uint8_t*>(TravikArrayElements(inArray));
  const uint32_t length = inArray->length;
  // Rounds up to whole groups of three bytes, four characters each: 4 bytes give 8 characters and
  // 0 give none. The 64-bit type keeps large lengths from wrapping before the test below.
  const uint64_t units = (static_cast<uint64_t>(length) + 2) / 3 * 4;
  if (units > INT32_MAX) travik::vm::Exception::RaiseOverflowException();
  TravikString* text = travik::vm::String::NewSize(static_cast<int32_t>(units));
  char16_t* out = TravikStringChars(text);
  // The size test above keeps `length` under about 1.61 billion, so `i` cannot wrap when it steps
  // past the end.
  for (uint32_t i = 0; i < length; i += 3) {
    const uint32_t remaining = length - i;
    // Bytes missing from the last group count as 0, and '=' then fills their places: the single
    // byte 0x4D gives indexes 19 and 16, so "TQ==".
    const uint32_t group = bytes[i] << 16 | (remaining > 1 ? bytes[i + 1] << 8 : 0) | (remaining > 2 ? bytes[i + 2] : 0);
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = remaining > 1 ? kAlphabet[(group >> 6) & 63] : u'=';
    *out++ = remaining > 2 ? kAlphabet[group & 63] : u'=';
  }
  return text;
}

TravikArray* System_Convert_InternalFromBase64String(TravikObject*, TravikString* str, bool allowWhitespaceOnly,
                                                     const MethodInfo*) {
  return Convert::InternalFromBase64String(str, allowWhitespaceOnly);
}
