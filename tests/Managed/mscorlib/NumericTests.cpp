// Math functions and the number formatter's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TextReference.h"
#include "icalls/mscorlib/System/Math.h"
#include "icalls/mscorlib/System/NumberFormatter.h"

namespace {

using travik::icalls::mscorlib::System::Math;
using travik::icalls::mscorlib::System::NumberFormatter;

// Compares the stored bits, because == takes -0.0 for +0.0 and finds a NaN unequal even to itself.
uint64_t BitsOf(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

TEST(MathFunctions, RoundHalfToEvenLogAndPowEdges) {
  struct Case {
    double x;
    double rounded;
  };
  // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, while 2.4999 and 2.51 are no
  // ties. The comparison uses ==, under which -0.0 and +0.0 are the same.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2}, Case{2.51, 3},
                        Case{-0.4, -0.0}, Case{1e300, 1e300}})
    EXPECT_EQ(c.rounded, Math::Round(c.x)) << c.x;
  EXPECT_TRUE(std::isnan(Math::Round(NAN)));

  EXPECT_EQ(-HUGE_VAL, Math::Log(0));
  // A negative argument must yield exactly this NaN pattern; isnan would accept any NaN.
  EXPECT_EQ(0x7FF4000000000000ull, BitsOf(Math::Log(-1)));
  EXPECT_TRUE(std::isnan(Math::Log(NAN)));
  EXPECT_DOUBLE_EQ(1, Math::Log(std::exp(1.0)));

  // A NaN power stays NaN: it is not a plausible 1.0.
  EXPECT_TRUE(std::isnan(Math::Pow(-8, 1.0 / 3)));
  EXPECT_TRUE(std::isnan(Math::Pow(NAN, 2)));
  // A power of zero gives 1 whatever the base, even for NaN, as in C's pow.
  EXPECT_EQ(1, Math::Pow(NAN, 0));
  // A zero of either sign is +0.
  EXPECT_EQ(0u, BitsOf(Math::Pow(-0.0, 3)));
  // -1e-600 lies far below the smallest double, so the result underflows to zero, and its sign
  // must be dropped too.
  EXPECT_EQ(0u, BitsOf(Math::Pow(-1e-200, 3)));
  EXPECT_EQ(8, Math::Pow(2, 3));
}

TEST(NumberFormatterTables, FixedTablesHoldTheirDigitsAndPowers) {
  const uint64_t* mantissa;
  const int32_t* tens;
  const char16_t* lower;
  const char16_t* upper;
  const int64_t* tenPowers;
  const int32_t* decHex;
  NumberFormatter::GetFormatterTables(&mantissa, &tens, &lower, &upper, &tenPowers, &decHex);
  // One block, in the order the managed formatter walks it.
  EXPECT_EQ(reinterpret_cast<const char*>(mantissa) + 2048 * 8, reinterpret_cast<const char*>(tens));
  EXPECT_EQ(reinterpret_cast<const char*>(tens) + 2048 * 4, reinterpret_cast<const char*>(lower));
  // The length is given, so the digits need no terminator.
  EXPECT_EQ(std::u16string(u"0123456789abcdef"), std::u16string(lower, 16));
  EXPECT_EQ(std::u16string(u"0123456789ABCDEF"), std::u16string(upper, 16));
  EXPECT_EQ(1, tenPowers[0]);
  // 10^18 is the largest power of ten an int64_t can hold.
  EXPECT_EQ(1000000000000000000, tenPowers[18]);
  // Each entry packs two decimal digits into one byte: 45 is stored as 4 * 16 + 5 = 0x45.
  EXPECT_EQ(0x99, decHex[99]);
  EXPECT_EQ(0x45, decHex[45]);
}

TEST(NumberFormatterTables, MantissaAndTensExponentAgreeWithExactArithmetic) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const travik::icalls::mscorlib::System::NumberFormatterTables& tables = NumberFormatter::Tables();
  std::vector<std::string> lines;
  // Each line reads "index exponent mantissa"; the script recomputes both values for that index.
  for (int e = 0; e < 2048; ++e)
    lines.push_back(std::to_string(e) + " " + std::to_string(tables.tensExponent[e]) + " " +
                    std::to_string(tables.mantissaBits[e]));
  classlib_test::ExpectPythonVerdictsOk("formatter_tables_reference.py", lines);
}

}  // namespace
