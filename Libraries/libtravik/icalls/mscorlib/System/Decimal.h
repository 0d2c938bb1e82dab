#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// The 16-byte managed decimal: (-1)^sign * integer / 10^scale with a 96-bit unsigned integer.
struct DecimalValue {
  uint32_t flags;  // scale in bits 16-23, sign in bit 31; other bits are carried through
  uint32_t hi;     // bits 64-95 of the integer
  uint64_t lo;     // bits 0-63 (low word first, then the middle word)
};
static_assert(sizeof(DecimalValue) == 16, "the managed decimal is 16 bytes");

// Result codes the managed caller turns into its exceptions. A non-zero code leaves the destination
// unchanged.
enum DecimalResult : int32_t {
  kDecimalOk = 0,
  kDecimalZeroDividend = 1,
  kDecimalOverflow = 2,  // also an invalid character in a digit string
  kDecimalScaleOutOfRange = 3,
  kDecimalDivideByZero = 5,
};

class Decimal {
 public:
  static int32_t decimalIncr(DecimalValue* a, const DecimalValue* b);
  static int32_t decimalCompare(const DecimalValue* a, const DecimalValue* b);
  static int32_t decimalMult(DecimalValue* a, const DecimalValue* b);
  static int32_t decimalDiv(DecimalValue* c, const DecimalValue* a, const DecimalValue* b);
  static void decimalFloorAndTrunc(DecimalValue* d, int32_t floorFlag);
  static int32_t decimal2UInt64(const DecimalValue* d, uint64_t* result);
  static int32_t decimal2Int64(const DecimalValue* d, int64_t* result);
  static double decimal2double(const DecimalValue* d);
  static int32_t decimalSetExponent(DecimalValue* d, int32_t exponent);
  // `digits` holds "0"-"9" only; `decimalPosition` counts the digits before the decimal point.
  static int32_t string2decimal(DecimalValue* d, TravikString* digits, uint32_t decimalPosition, int32_t sign);
  // The same on UTF-16 units, for callers that hold no managed string.
  static int32_t Utf16ToDecimal(DecimalValue* d, const char16_t* digits, int32_t length, uint32_t decimalPosition,
                                int32_t sign);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
