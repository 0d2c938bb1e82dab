// Decimal arithmetic of the class library's native side, checked on fixed cases and against exact
// rational arithmetic and Python's decimal module on random operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TextReference.h"
#include "icalls/mscorlib/System/Decimal.h"
#include "mscorlib/System/DecimalText.h"

using travik::icalls::mscorlib::System::Decimal;
using travik::icalls::mscorlib::System::DecimalValue;

namespace {

// A decimal's integer part is 96 bits wide, so it fits here with 32 bits to spare.
typedef unsigned __int128 U128;

// Packs sign, integer and scale into the layout the native code reads: sign in bit 31 of flags,
// scale from bit 16, the integer's upper 32 bits in hi and its lower 64 in lo. Make(true, 25, 1)
// is -2.5, with flags 0x80010000. Neither argument is checked: the integer must stay below 2^96,
// or the cast to hi drops its top bits.
DecimalValue Make(bool negative, U128 integer, int scale) {
  return DecimalValue{(negative ? 0x80000000u : 0u) | (static_cast<uint32_t>(scale) << 16),
                      static_cast<uint32_t>(integer >> 64), static_cast<uint64_t>(integer)};
}

// Builds operands through Utf16ToDecimal itself, so a fault there also shows in the arithmetic
// tests. The point is taken out and passed as a count of the digits before it: "-2.5" becomes
// digits "25", position 1, negative set.
DecimalValue Parse(const char* text) {
  std::string digits;
  uint32_t position = 0;
  bool negative = text[0] == '-';
  bool point = false;
  for (const char* p = text + (negative ? 1 : 0); *p; ++p) {
    if (*p == '.') {
      point = true;
      continue;
    }
    digits.push_back(*p);
    if (!point) ++position;
  }
  std::u16string units(digits.begin(), digits.end());
  DecimalValue d;
  EXPECT_EQ(0, Decimal::Utf16ToDecimal(&d, units.data(), static_cast<int32_t>(units.size()), position, negative))
      << text;
  return d;
}

std::string ToText(const DecimalValue& d) {
  std::u16string text = mscorlib::FormatDecimal(d);
  return std::string(text.begin(), text.end());
}

// The standard library's to_string has no overload for 128-bit integers. Zero is handled first
// because the loop would leave its text empty.
std::string Integer(U128 v) {
  if (v == 0) return "0";
  std::string text;
  while (v != 0) {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return text;
}

// Writes sign:integer:scale, so -2.5 gives "1:25:1". Unlike a comparison by value, this tells 1
// from 1.0 and zero from negative zero.
std::string Field(const DecimalValue& d) {
  const U128 integer = (static_cast<U128>(d.hi) << 64) | d.lo;
  return std::to_string(d.flags >> 31) + ":" + Integer(integer) + ":" + std::to_string((d.flags >> 16) & 0xFF);
}

TEST(DecimalArithmetic, FixedCasesGiveTheExpectedText) {
  struct Case {
    const char* op;
    const char* a;
    const char* b;
    const char* expected;
  };
  // The text pins the scale as well as the value. Multiplying adds the scales, so -1.5 times 2
  // stays "-3.0", while 2.5 / 2.50 comes out as plain "1". The quotient 2/3 ends in 7 because its
  // last kept digit is rounded.
  const Case cases[] = {
      {"add", "1", "0.1", "1.1"},
      {"add", "1.10", "2.205", "3.305"},
      {"add", "-5", "2.5", "-2.5"},
      {"mul", "0.5", "0.5", "0.25"},
      {"mul", "-1.5", "2", "-3.0"},
      {"div", "1", "3", "0.3333333333333333333333333333"},
      {"div", "2", "3", "0.6666666666666666666666666667"},
      {"div", "1", "4", "0.25"},
      {"div", "-7", "7", "-1"},
      {"div", "2.5", "2.50", "1"},
  };
  for (const Case& c : cases) {
    // Not const: addition and multiplication write their result over the first operand, while
    // division takes a separate destination.
    DecimalValue a = Parse(c.a);
    const DecimalValue b = Parse(c.b);
    int32_t code;
    if (std::string(c.op) == "add") {
      code = Decimal::decimalIncr(&a, &b);
    } else if (std::string(c.op) == "mul") {
      code = Decimal::decimalMult(&a, &b);
    } else {
      DecimalValue quotient{};
      code = Decimal::decimalDiv(&quotient, &a, &b);
      a = quotient;
    }
    EXPECT_EQ(0, code) << c.op << " " << c.a << " " << c.b;
    EXPECT_EQ(c.expected, ToText(a)) << c.op << " " << c.a << " " << c.b;
  }
}

TEST(DecimalArithmetic, OverflowReturnsTwoAndLeavesTheDestination) {
  // 2^96 - 1 at scale 0: one more needs a 97th bit, and there are no fraction digits to give up.
  const U128 largest = (static_cast<U128>(1) << 96) - 1;
  DecimalValue a = Make(false, largest, 0);
  const DecimalValue one = Make(false, 1, 0);
  EXPECT_EQ(2, Decimal::decimalIncr(&a, &one));
  EXPECT_EQ(largest, (static_cast<U128>(a.hi) << 64) | a.lo);

  // The product is 10^29, above the largest integer of about 7.9 * 10^28.
  DecimalValue big = Parse("100000000000000");
  const DecimalValue bigger = Parse("1000000000000000");
  EXPECT_EQ(2, Decimal::decimalMult(&big, &bigger));
  EXPECT_EQ("100000000000000", ToText(big));

  // Starts at 7 so that a write to the destination would show. A zero divisor has its own code, 5,
  // distinct from overflow's 2.
  DecimalValue quotient = Make(false, 7, 0);
  const DecimalValue zero = Make(false, 0, 0);
  EXPECT_EQ(5, Decimal::decimalDiv(&quotient, &one, &zero));
  EXPECT_EQ("7", ToText(quotient));
}

TEST(DecimalArithmetic, CompareTreatsSignedZerosAndScalesAsEqual) {
  const DecimalValue negativeZero = Make(true, 0, 0);
  const DecimalValue positiveZero = Make(false, 0, 3);
  EXPECT_EQ(0, Decimal::decimalCompare(&negativeZero, &positiveZero));
  const DecimalValue oneTen = Make(false, 10, 1);
  const DecimalValue one = Make(false, 1, 0);
  EXPECT_EQ(0, Decimal::decimalCompare(&oneTen, &one));
  const DecimalValue minusTwo = Make(true, 2, 0);
  EXPECT_EQ(-1, Decimal::decimalCompare(&minusTwo, &one));
  EXPECT_EQ(1, Decimal::decimalCompare(&one, &minusTwo));
}

TEST(DecimalConversions, FloorTruncateAndIntegerLimits) {
  // The last argument picks floor (1) or truncation (0). The operand is negative because the two
  // agree on positive values.
  DecimalValue d = Parse("-2.5");
  Decimal::decimalFloorAndTrunc(&d, 1);
  EXPECT_EQ("-3", ToText(d));
  d = Parse("-2.5");
  Decimal::decimalFloorAndTrunc(&d, 0);
  EXPECT_EQ("-2", ToText(d));

  int64_t l = 0;
  DecimalValue lowest = Parse("-9223372036854775808");
  EXPECT_EQ(0, Decimal::decimal2Int64(&lowest, &l));
  EXPECT_EQ(INT64_MIN, l);
  DecimalValue past = Parse("9223372036854775808");
  EXPECT_EQ(2, Decimal::decimal2Int64(&past, &l));
  // A tie that tells the rounding rules apart: truncation or half-to-even would give 2.
  DecimalValue half = Parse("2.5");
  EXPECT_EQ(0, Decimal::decimal2Int64(&half, &l));
  EXPECT_EQ(3, l);
  uint64_t u = 0;
  DecimalValue negative = Parse("-1");
  EXPECT_EQ(2, Decimal::decimal2UInt64(&negative, &u));
}

TEST(DecimalConversions, DigitStringsRoundHalfToEvenAndRejectOtherCharacters) {
  DecimalValue d;
  const std::u16string digits = u"123";
  EXPECT_EQ(0, Decimal::Utf16ToDecimal(&d, digits.data(), 3, 1, 0));
  EXPECT_EQ("1.23", ToText(d));
  // Thirty digits: the 29th is odd and the 30th a 5 with nothing after it, so the last kept digit rises.
  const std::u16string thirty = u"111111111111111111111111111115";
  EXPECT_EQ(0, Decimal::Utf16ToDecimal(&d, thirty.data(), 30, 1, 0));
  EXPECT_EQ("1.1111111111111111111111111112", ToText(d));
  // The 29th digit is now an even 2, so the same tie leaves it alone and the text matches the
  // previous case.
  const std::u16string even = u"111111111111111111111111111125";
  EXPECT_EQ(0, Decimal::Utf16ToDecimal(&d, even.data(), 30, 1, 0));
  EXPECT_EQ("1.1111111111111111111111111112", ToText(d));
  const std::u16string bad = u"12a";
  EXPECT_EQ(2, Decimal::Utf16ToDecimal(&d, bad.data(), 3, 3, 0));
}

// An exponent of -3 is stored as scale 3. A positive exponent has no scale to stand for it, so it
// goes into the integer and 1 becomes 10.
TEST(DecimalConversions, SetExponentMovesTheScale) {
  DecimalValue d = Parse("1");
  EXPECT_EQ(0, Decimal::decimalSetExponent(&d, -3));
  EXPECT_EQ(3u, (d.flags >> 16) & 0xFF);
  d = Parse("1");
  EXPECT_EQ(0, Decimal::decimalSetExponent(&d, 1));
  EXPECT_EQ("10", ToText(d));
}

// Returns an integer exactly that many bits wide, since the top bit is forced on: 3 bits give 4 to
// 7. Zero bits must return early, as a shift by 128 is undefined.
U128 RandomInteger(std::mt19937_64& rng, int bits) {
  if (bits == 0) return 0;
  U128 v = (static_cast<U128>(rng()) << 64) | rng();
  v >>= 128 - bits;
  return v | (static_cast<U128>(1) << (bits - 1));
}

DecimalValue RandomDecimal(std::mt19937_64& rng) {
  // Short integers and small scales are common in scripts; the full range finds the carries.
  const int bits = static_cast<int>(rng() % 4 == 0 ? rng() % 20 : rng() % 97);
  return Make(rng() % 2 == 0, RandomInteger(rng, bits), static_cast<int>(rng() % 29));
}

// Hexadecimal floating point shows the double exactly, so no decimal rounding can hide a
// difference in the last bit.
std::string Hex(double value) {
  char text[64];
  snprintf(text, sizeof(text), "%a", value);
  return text;
}

TEST(DecimalReference, RandomOperationsAgreeWithExactArithmeticAndPythonDecimal) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The fixed seed repeats the same operands on each run; adding or removing a draw in the loop
  // changes the ones after it.
  std::mt19937_64 rng(20261216);
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    const DecimalValue a = RandomDecimal(rng);
    DecimalValue b = RandomDecimal(rng);
    const std::string operands = Field(a) + " " + Field(b);
    DecimalValue r = a;
    int32_t code = Decimal::decimalIncr(&r, &b);
    lines.push_back("add " + operands + " -> " + std::to_string(code) + " " + Field(r));
    r = a;
    code = Decimal::decimalMult(&r, &b);
    lines.push_back("mul " + operands + " -> " + std::to_string(code) + " " + Field(r));
    lines.push_back("cmp " + operands + " -> " + std::to_string(Decimal::decimalCompare(&a, &b)));
    // Keeps division off the zero divisor, which has its own fixed case. This changes b, so the
    // operand text is built again for the division line.
    if (b.lo == 0 && b.hi == 0) b.lo = 1;
    const std::string divOperands = Field(a) + " " + Field(b);
    DecimalValue q{};
    code = Decimal::decimalDiv(&q, &a, &b);
    if (code != 1) lines.push_back("div " + divOperands + " -> " + std::to_string(code) + " " + Field(q));
    r = a;
    Decimal::decimalFloorAndTrunc(&r, 1);
    lines.push_back("floor " + Field(a) + " -> 0 " + Field(r));
    r = a;
    Decimal::decimalFloorAndTrunc(&r, 0);
    lines.push_back("trunc " + Field(a) + " -> 0 " + Field(r));
    // Reset each round, so a conversion that leaves it alone prints 0 and not the previous round's
    // value.
    int64_t l = 0;
    code = Decimal::decimal2Int64(&a, &l);
    lines.push_back("int64 " + Field(a) + " -> " + std::to_string(code) + " " + std::to_string(l));
    uint64_t u = 0;
    code = Decimal::decimal2UInt64(&a, &u);
    lines.push_back("uint64 " + Field(a) + " -> " + std::to_string(code) + " " + std::to_string(u));
    if (a.lo != 0 || a.hi != 0) {
      lines.push_back("double " + Field(a) + " -> 0 " + Hex(Decimal::decimal2double(&a)));
      lines.push_back("format " + Field(a) + " -> 0 " + ToText(a));
    }
    // From -30 to 30, which reaches past the largest scale of 28 in both directions.
    const int exponent = static_cast<int>(rng() % 61) - 30;
    r = a;
    code = Decimal::decimalSetExponent(&r, exponent);
    lines.push_back("exp " + Field(a) + " " + std::to_string(exponent) + " -> " + std::to_string(code) + " " + Field(r));

    // Up to 40 digits, more than a decimal can hold, so many strings must be rounded; forcing a
    // final 5 on about a third makes exact ties likelier.
    std::string digits(1 + rng() % 40, '0');
    for (char& c : digits) c = static_cast<char>('0' + rng() % 10);
    if (rng() % 3 == 0) digits[digits.size() - 1] = '5';
    // Both ends are possible: 0 makes the digits all fraction, the full length makes them all
    // integer.
    const uint32_t position = static_cast<uint32_t>(rng() % (digits.size() + 1));
    const int sign = static_cast<int>(rng() % 2);
    std::u16string units(digits.begin(), digits.end());
    DecimalValue parsed;
    code = Decimal::Utf16ToDecimal(&parsed, units.data(), static_cast<int32_t>(units.size()), position, sign);
    lines.push_back("parse " + digits + " " + std::to_string(position) + " " + std::to_string(sign) + " -> " +
                    std::to_string(code) + " " + Field(parsed));
  }
  classlib_test::ExpectPythonVerdictsOk("decimal_reference.py", lines);
}

}  // namespace
