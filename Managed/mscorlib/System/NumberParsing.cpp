// The invariant culture's number grammar: white space, a sign before or after (or parentheses), the
// currency sign, digits with group commas, a decimal point and an exponent, each where the styles allow.
#include "mscorlib/System/NumberParsing.h"

#include <cmath>
#include <string>

#include "icalls/mscorlib/System/Double.h"
#include "mscorlib.h"
#include "vm/Exception.h"

namespace classlib {

namespace {

constexpr char16_t kCurrencySign = u'\u00A4';
// Exponents are kept within this bound while they are read: any number beyond it is out of every range.
constexpr int64_t kExponentBound = 1000000;

bool IsWhite(char16_t unit) { return unit == ' ' || (unit >= 0x09 && unit <= 0x0D); }
bool IsDigit(char16_t unit) { return unit >= '0' && unit <= '9'; }

// The parts of a decimal number text.
struct Decimal {
  bool negative = false;
  std::string digits;     // significant digits, leading zeros dropped
  int64_t exponent = 0;   // value = digits * 10^exponent
};

bool Scan(const char16_t* units, int32_t length, int32_t styles, Decimal* number) {
  int32_t i = 0;
  if (styles & kAllowLeadingWhite)
    while (i < length && IsWhite(units[i])) ++i;
  bool signSeen = false, parentheses = false, currencySeen = false;
  for (;;) {
    if (i >= length) return false;
    const char16_t unit = units[i];
    if ((styles & kAllowLeadingSign) && !signSeen && !parentheses && (unit == '+' || unit == '-')) {
      signSeen = true;
      number->negative = unit == '-';
    } else if ((styles & kAllowParentheses) && !signSeen && !parentheses && unit == '(') {
      parentheses = true;
      number->negative = true;
    } else if ((styles & kAllowCurrencySymbol) && !currencySeen && unit == kCurrencySign) {
      currencySeen = true;
    } else {
      break;
    }
    ++i;
  }
  bool anyDigit = false;
  for (; i < length; ++i) {
    const char16_t unit = units[i];
    if (IsDigit(unit)) {
      anyDigit = true;
      if (unit != '0' || !number->digits.empty()) number->digits += static_cast<char>(unit);
    } else if (unit == ',' && (styles & kAllowThousands) && anyDigit) {
      continue;
    } else {
      break;
    }
  }
  if (i < length && units[i] == '.' && (styles & kAllowDecimalPoint)) {
    for (++i; i < length && IsDigit(units[i]); ++i) {
      anyDigit = true;
      if (units[i] != '0' || !number->digits.empty()) number->digits += static_cast<char>(units[i]);
      --number->exponent;
    }
  }
  if (!anyDigit) return false;
  if (i < length && (units[i] == 'e' || units[i] == 'E') && (styles & kAllowExponent)) {
    int32_t j = i + 1;
    bool negativeExponent = false;
    if (j < length && (units[j] == '+' || units[j] == '-')) negativeExponent = units[j++] == '-';
    if (j >= length || !IsDigit(units[j])) return false;
    int64_t exponent = 0;
    for (; j < length && IsDigit(units[j]); ++j)
      if (exponent < kExponentBound) exponent = exponent * 10 + (units[j] - '0');
    number->exponent += negativeExponent ? -exponent : exponent;
    i = j;
  }
  for (;;) {
    if (i >= length) break;
    const char16_t unit = units[i];
    if ((styles & kAllowTrailingSign) && !signSeen && !parentheses && (unit == '+' || unit == '-')) {
      signSeen = true;
      number->negative = unit == '-';
    } else if (parentheses && unit == ')') {
      parentheses = false;
    } else if ((styles & kAllowCurrencySymbol) && !currencySeen && unit == kCurrencySign) {
      currencySeen = true;
    } else if ((styles & kAllowTrailingWhite) && IsWhite(unit)) {
      // only white space may follow
      while (i < length && IsWhite(units[i])) ++i;
      break;
    } else {
      return false;
    }
    ++i;
  }
  return i == length && !parentheses;
}

// The whole value of the digits, when it has no fraction and its magnitude is at most `limit`.
bool WholeValue(const Decimal& number, uint64_t limit, uint64_t* magnitude) {
  *magnitude = 0;
  if (number.digits.empty()) return true;
  const int64_t count = static_cast<int64_t>(number.digits.size());
  if (number.exponent < 0) {
    if (-number.exponent > count) return false;
    for (int64_t k = count + number.exponent; k < count; ++k)
      if (number.digits[static_cast<size_t>(k)] != '0') return false;
  }
  const int64_t whole = count + number.exponent;
  if (whole > 20) return false;
  uint64_t value = 0;
  for (int64_t k = 0; k < whole; ++k) {
    const uint64_t digit = k < count ? static_cast<uint64_t>(number.digits[static_cast<size_t>(k)] - '0') : 0;
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *magnitude = value;
  return true;
}

bool ParseHex(const char16_t* units, int32_t length, int32_t styles, uint64_t limit, uint64_t* result) {
  int32_t i = 0, end = length;
  if (styles & kAllowLeadingWhite)
    while (i < end && IsWhite(units[i])) ++i;
  if (styles & kAllowTrailingWhite)
    while (end > i && IsWhite(units[end - 1])) --end;
  if (i >= end) return false;
  uint64_t value = 0;
  for (; i < end; ++i) {
    const char16_t unit = units[i];
    uint64_t digit;
    if (IsDigit(unit)) digit = unit - '0';
    else if (unit >= 'a' && unit <= 'f') digit = unit - 'a' + 10;
    else if (unit >= 'A' && unit <= 'F') digit = unit - 'A' + 10;
    else return false;
    if (value > (limit - digit) / 16) return false;
    value = value * 16 + digit;
  }
  *result = value;
  return true;
}

// Hexadecimal allows only white space beside it; the other flags are refused with it, as the class
// library's NumberStyles check does.
void CheckStyles(int32_t styles) {
  if ((styles & ~kNumberStyleHex) != 0 && (styles & kAllowHexSpecifier) != 0)
    travik::vm::Exception::RaiseArgumentException(nullptr, "With AllowHexSpecifier only AllowLeadingWhite and AllowTrailingWhite are permitted.");
  if ((styles & ~(kNumberStyleAny | kAllowHexSpecifier)) != 0)
    travik::vm::Exception::RaiseArgumentException("style", "An undefined NumberStyles value is being used.");
}

bool Symbol(const char16_t* units, int32_t length, int32_t styles, const char16_t* symbol) {
  int32_t i = 0, end = length;
  if (styles & kAllowLeadingWhite)
    while (i < end && IsWhite(units[i])) ++i;
  if (styles & kAllowTrailingWhite)
    while (end > i && IsWhite(units[end - 1])) --end;
  const std::u16string_view text(units + i, static_cast<size_t>(end - i));
  return text == symbol;
}

}  // namespace

bool ParseInt64(const char16_t* units, int32_t length, int32_t styles, int64_t* result) {
  CheckStyles(styles);
  *result = 0;
  if (styles & kAllowHexSpecifier) {
    uint64_t value;
    if (!ParseHex(units, length, styles, UINT64_MAX, &value)) return false;
    *result = static_cast<int64_t>(value);
    return true;
  }
  Decimal number;
  uint64_t magnitude;
  if (!Scan(units, length, styles, &number)) return false;
  if (!WholeValue(number, number.negative ? uint64_t{1} << 63 : INT64_MAX, &magnitude)) return false;
  *result = number.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

bool ParseUInt32(const char16_t* units, int32_t length, int32_t styles, uint32_t* result) {
  CheckStyles(styles);
  *result = 0;
  uint64_t value;
  if (styles & kAllowHexSpecifier) {
    if (!ParseHex(units, length, styles, UINT32_MAX, &value)) return false;
  } else {
    Decimal number;
    if (!Scan(units, length, styles, &number) || !WholeValue(number, UINT32_MAX, &value)) return false;
    if (number.negative && value != 0) return false;
  }
  *result = static_cast<uint32_t>(value);
  return true;
}

bool ParseDouble(const char16_t* units, int32_t length, int32_t styles, double* result) {
  CheckStyles(styles);
  *result = 0;
  if (styles & kAllowHexSpecifier)
    travik::vm::Exception::RaiseArgumentException(nullptr, "The number style AllowHexSpecifier is not supported on floating point data types.");
  if (Symbol(units, length, styles, u"NaN")) return *result = NAN, true;
  if (Symbol(units, length, styles, u"Infinity")) return *result = INFINITY, true;
  if (Symbol(units, length, styles, u"-Infinity")) return *result = -INFINITY, true;
  Decimal number;
  if (!Scan(units, length, styles, &number)) return false;
  if (number.digits.empty()) {
    *result = number.negative ? -0.0 : 0.0;
    return true;
  }
  // Digits beyond what a double can tell apart only move the exponent: the C parser sees at most this
  // many, and the remainder as a non-zero digit so that rounding stays correct.
  constexpr size_t kKeptDigits = 800;
  std::string text = number.negative ? "-" : "";
  int64_t exponent = number.exponent;
  if (number.digits.size() > kKeptDigits) {
    exponent += static_cast<int64_t>(number.digits.size() - kKeptDigits);
    const bool rest = number.digits.find_first_not_of('0', kKeptDigits) != std::string::npos;
    text.append(number.digits, 0, kKeptDigits);
    if (rest) {
      text += '1';
      --exponent;
    }
  } else {
    text += number.digits;
  }
  const int64_t magnitude = exponent + static_cast<int64_t>(text.size()) - (number.negative ? 1 : 0);
  if (magnitude > 400) return false;
  if (magnitude < -400) {
    *result = number.negative ? -0.0 : 0.0;
    return true;
  }
  text += "e" + std::to_string(exponent);
  double value;
  if (!travik::icalls::mscorlib::System::Double::ParseImpl(text.c_str(), &value) || std::isinf(value)) return false;
  *result = value;
  return true;
}

}  // namespace classlib

namespace {

// A null text is no number; the styles are checked all the same.
template <typename Value>
bool TryParseText(TravikString* s, int32_t style, Value* result, bool (*parse)(const char16_t*, int32_t, int32_t, Value*)) {
  *result = 0;
  if (s == nullptr) {
    parse(u"", 0, style, result);
    return false;
  }
  return parse(TravikStringChars(s), s->length, style, result);
}

}  // namespace

bool System_Int64_TryParse_Style(TravikObject*, TravikString* s, int32_t style, TravikObject*, int64_t* result,
                                 const MethodInfo*) {
  return TryParseText(s, style, result, classlib::ParseInt64);
}

bool System_UInt32_TryParse_Style(TravikObject*, TravikString* s, int32_t style, TravikObject*, uint32_t* result,
                                  const MethodInfo*) {
  return TryParseText(s, style, result, classlib::ParseUInt32);
}

bool System_Double_TryParse_Style(TravikObject*, TravikString* s, int32_t style, TravikObject*, double* result,
                                  const MethodInfo*) {
  return TryParseText(s, style, result, classlib::ParseDouble);
}
