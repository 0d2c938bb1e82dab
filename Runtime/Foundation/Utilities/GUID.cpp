/*
 * Makes random identifiers with libuuid and writes identifiers as hex text.
 */
#include "Runtime/Foundation/Utilities/GUID.h"

#include <uuid/uuid.h>

#include <cstring>

GUID GenerateGUID() {
  uuid_t bytes;
  uuid_generate_random(bytes);
  GUID guid;
  static_assert(sizeof(bytes) == sizeof(guid.data));
  std::memcpy(guid.data, bytes, sizeof(bytes));
  return guid;
}

EngineString GUIDToString(const GUID& guid) {
  static const char kDigits[] = "0123456789abcdef";
  EngineString text(32, '0');
  // The shift runs from 28 down to 0, so the word 0x1234ABCD gives "1234abcd" whatever the
  // machine's byte order.
  for (int word = 0; word < 4; ++word)
    for (int nibble = 0; nibble < 8; ++nibble)
      text[word * 8 + nibble] = kDigits[(guid.data[word] >> (28 - 4 * nibble)) & 15];
  return text;
}
