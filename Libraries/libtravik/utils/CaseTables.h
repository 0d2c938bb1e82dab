#pragma once
#include <cstdint>

namespace travik {
namespace utils {

// Simple lower-case mapping of UTF-16 units U+0000..U+24CF and U+FF21..U+FFFF; the class library's
// character data hands out the same tables.
extern const uint16_t kToLowerLow[0x24D0];
extern const uint16_t kToLowerHigh[0x10000 - 0xFF21];
const uint16_t kToLowerLowLast = 0x24CF;
const uint16_t kToLowerHighFirst = 0xFF21;

}  // namespace utils
}  // namespace travik
