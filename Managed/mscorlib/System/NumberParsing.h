#pragma once
// Invariant-culture number parsing under the NumberStyles flags, over UTF-16 text: what Int64, UInt32 and
// Double's TryParse run, and what the engine's readers call directly on a span of their text.
#include <cstdint>

namespace classlib {

// The NumberStyles flags.
constexpr int32_t kAllowLeadingWhite = 1;
constexpr int32_t kAllowTrailingWhite = 2;
constexpr int32_t kAllowLeadingSign = 4;
constexpr int32_t kAllowTrailingSign = 8;
constexpr int32_t kAllowParentheses = 16;
constexpr int32_t kAllowDecimalPoint = 32;
constexpr int32_t kAllowThousands = 64;
constexpr int32_t kAllowExponent = 128;
constexpr int32_t kAllowCurrencySymbol = 256;
constexpr int32_t kAllowHexSpecifier = 512;
constexpr int32_t kNumberStyleAny = 511;
constexpr int32_t kNumberStyleHex = 515;

// False when the text is no number under the styles or does not fit; the result is 0 then. A decimal
// point or an exponent is accepted for an integer when the styles allow it and the value is whole.
bool ParseInt64(const char16_t* units, int32_t length, int32_t styles, int64_t* result);
bool ParseUInt32(const char16_t* units, int32_t length, int32_t styles, uint32_t* result);
// Also the invariant symbols "NaN", "Infinity" and "-Infinity"; a finite text beyond the double range fails.
bool ParseDouble(const char16_t* units, int32_t length, int32_t styles, double* result);

}  // namespace classlib
