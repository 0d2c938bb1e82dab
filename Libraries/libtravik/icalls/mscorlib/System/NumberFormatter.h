#pragma once
#include <cstdint>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

// The read-only tables the managed number formatter reads, one block in this order.
struct NumberFormatterTables {
  // For each biased double exponent e: floor(2^(e - 1011) / 10^tensExponent[e]).
  uint64_t mantissaBits[2048];
  int32_t tensExponent[2048];
  char16_t digitLower[16];
  char16_t digitUpper[16];
  int64_t tenPowers[19];
  // Entry i holds the two decimal digits of i as hexadecimal nibbles.
  int32_t decHexDigits[100];
};

class NumberFormatter {
 public:
  static const NumberFormatterTables& Tables();
  static void GetFormatterTables(const uint64_t** mantissaBits, const int32_t** tensExponent,
                                 const char16_t** digitLower, const char16_t** digitUpper, const int64_t** tenPowers,
                                 const int32_t** decHexDigits);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
