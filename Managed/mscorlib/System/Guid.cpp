// System.Guid: sixteen bytes as one 32-bit, two 16-bit and eight 8-bit fields; its text is their
// lowercase hexadecimal digits in groups of 8-4-4-4-12.
#include <cstdio>
#include <cstring>
#include <string>

#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace {

using Guid = System_Guid_t;

[[noreturn]] void RaiseBadText() {
  travik::vm::Exception::RaiseFormatException(
      "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
}

int HexValue(char16_t unit) {
  if (unit >= '0' && unit <= '9') return unit - '0';
  if (unit >= 'a' && unit <= 'f') return unit - 'a' + 10;
  if (unit >= 'A' && unit <= 'F') return unit - 'A' + 10;
  return -1;
}

void FromBytes(Guid* guid, const uint8_t bytes[16]) {
  guid->_a = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
  guid->_b = static_cast<int16_t>(bytes[4] | bytes[5] << 8);
  guid->_c = static_cast<int16_t>(bytes[6] | bytes[7] << 8);
  uint8_t* rest[] = {&guid->_d, &guid->_e, &guid->_f, &guid->_g, &guid->_h, &guid->_i, &guid->_j, &guid->_k};
  for (int i = 0; i < 8; ++i) *rest[i] = bytes[8 + i];
}

}  // namespace

// The 32 digits alone, with the dashes, and either of those in braces or parentheses (the dashed form);
// white space around the text is ignored.
void System_Guid_ctor(Guid* self, TravikString* g, const MethodInfo*) {
  if (g == nullptr) travik::vm::Exception::RaiseArgumentNullException("g");
  std::u16string text(TravikStringChars(g), static_cast<size_t>(g->length));
  const size_t first = text.find_first_not_of(u" \t\r\n");
  const size_t last = text.find_last_not_of(u" \t\r\n");
  text = first == std::u16string::npos ? u"" : text.substr(first, last - first + 1);
  if (text.size() == 38 && ((text.front() == '{' && text.back() == '}') || (text.front() == '(' && text.back() == ')')))
    text = text.substr(1, 36);
  std::u16string digits;
  if (text.size() == 36) {
    for (size_t i = 0; i < text.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (text[i] == '-')) RaiseBadText();
      if (!dash) digits += text[i];
    }
  } else if (text.size() == 32) {
    digits = text;
  } else {
    RaiseBadText();
  }
  uint8_t value[16];
  for (int i = 0; i < 16; ++i) {
    const int high = HexValue(digits[static_cast<size_t>(2 * i)]);
    const int low = HexValue(digits[static_cast<size_t>(2 * i + 1)]);
    if (high < 0 || low < 0) RaiseBadText();
    value[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // The text gives the first three fields most significant byte first.
  const uint8_t bytes[16] = {value[3], value[2], value[1], value[0], value[5],  value[4],  value[7],  value[6],
                             value[8], value[9], value[10], value[11], value[12], value[13], value[14], value[15]};
  FromBytes(self, bytes);
}

void System_Guid_ctor_Bytes(Guid* self, TravikArray* b, const MethodInfo*) {
  if (b == nullptr) travik::vm::Exception::RaiseArgumentNullException("b");
  if (b->length != 16) travik::vm::Exception::RaiseArgumentException(nullptr, "Byte array for GUID must be exactly 16 bytes long.");
  FromBytes(self, static_cast<const uint8_t*>(TravikArrayElements(b)));
}

TravikString* System_Guid_ToString(Guid* self, const MethodInfo*) {
  char text[37];
  snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", static_cast<uint32_t>(self->_a),
           static_cast<uint16_t>(self->_b), static_cast<uint16_t>(self->_c), self->_d, self->_e, self->_f, self->_g,
           self->_h, self->_i, self->_j, self->_k);
  return travik::vm::String::NewLen(text, 36);
}

bool System_Guid_Equals(Guid* self, TravikObject* o, const MethodInfo*) {
  System_Guid_Equals_ResolveUsages();
  if (o == nullptr || o->klass != System_Guid_Equals_use_guidClass) return false;
  const Guid* other = reinterpret_cast<const Guid*>(reinterpret_cast<const uint8_t*>(o) + sizeof(TravikObject));
  return memcmp(self, other, sizeof(Guid)) == 0;
}

int32_t System_Guid_GetHashCode(Guid* self, const MethodInfo*) {
  return self->_a ^ (static_cast<int32_t>(static_cast<uint16_t>(self->_b)) << 16 | static_cast<uint16_t>(self->_c)) ^
         (static_cast<int32_t>(self->_f) << 24 | self->_k);
}
