#include "icalls/mscorlib/System/Convert.h"

#include <cctype>

#include "icalls/CoreClasses.h"
#include "vm/Array.h"
#include "vm/Exception.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

// The six-bit value of a Base64 unit (RFC 4648 alphabet; "=" counts as 0), -1 for any other unit.
int Sextet(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return unit - u'A';
  if (unit >= u'a' && unit <= u'z') return unit - u'a' + 26;
  if (unit >= u'0' && unit <= u'9') return unit - u'0' + 52;
  if (unit == u'+') return 62;
  if (unit == u'/') return 63;
  if (unit == u'=') return 0;
  return -1;
}

// Units above 122 were rejected before, so the C classification sees only ASCII.
bool IsWhiteSpace(char16_t unit) { return isspace(static_cast<unsigned char>(unit)) != 0; }

}  // namespace

TravikArray* Convert::InternalFromBase64String(TravikString* text, bool allowWhitespaceOnly) {
  const char16_t* units = TravikStringChars(text);
  const int32_t length = text->length;
  int32_t whiteSpace = 0;
  char16_t last[3] = {0, 0, 0};  // last[0] the last significant unit, last[2] the third-last
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    if (unit > 122) vm::Exception::RaiseFormatException("Invalid character found.");
    if (IsWhiteSpace(unit)) {
      ++whiteSpace;
      continue;
    }
    last[2] = last[1];
    last[1] = last[0];
    last[0] = unit;
  }
  if (whiteSpace == length && allowWhitespaceOnly) return vm::Array::New(ByteClass(), 0);
  const int32_t significant = length - whiteSpace;
  if (significant <= 0 || significant % 4 != 0) vm::Exception::RaiseFormatException("Invalid length.");
  if (last[2] == u'=') vm::Exception::RaiseFormatException("Invalid format.");

  int32_t outputLength = significant / 4 * 3;
  if (last[0] == u'=') --outputLength;
  if (last[1] == u'=') --outputLength;
  TravikArray* bytes = vm::Array::New(ByteClass(), outputLength);
  uint8_t* out = static_cast<uint8_t*>(TravikArrayElements(bytes));
  int32_t written = 0;
  int values[4];
  char16_t group[4];
  int filled = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    if (IsWhiteSpace(unit)) continue;
    const int value = Sextet(unit);
    if (value < 0) vm::Exception::RaiseFormatException("Invalid character found.");
    group[filled] = unit;
    values[filled] = value;
    if (++filled < 4) continue;
    filled = 0;
    // An "=" inside an earlier group yields fewer bytes; the output never grows past its computed length.
    const uint8_t decoded[3] = {static_cast<uint8_t>(values[0] << 2 | values[1] >> 4),
                                static_cast<uint8_t>(values[1] << 4 | values[2] >> 2),
                                static_cast<uint8_t>(values[2] << 6 | values[3])};
    const bool emit[3] = {true, group[2] != u'=', group[3] != u'='};
    for (int k = 0; k < 3; ++k)
      if (emit[k] && written < outputLength) out[written++] = decoded[k];
  }
  return bytes;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
