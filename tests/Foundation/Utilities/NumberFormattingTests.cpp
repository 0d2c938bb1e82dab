#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/NumberFormatting.h"

namespace {

TEST(NumberFormatting, SimpleStringToFloatTable) {
  struct Case {
    const char* text;
    float value;
    int consumed;
  } cases[] = {
      {"-12.5x", -12.5f, 5}, {"3.", 3.0f, 2},     {"1e3", 1.0f, 1},   {"+7", 7.0f, 2},  {"0.25", 0.25f, 4},
      {".5", 0.5f, 2},       {"-0", -0.0f, 2},    {"12..3", 12.0f, 3}, {"1.2.3", 1.2f, 3}, {"42 ", 42.0f, 2},
      // No digit at all: nothing was read.
      {"", 0.0f, 0},         {"-", 0.0f, 0},      {".", 0.0f, 0},     {"+.", 0.0f, 0},  {"x1", 0.0f, 0},
      {" 1", 0.0f, 0},       {"--1", 0.0f, 0},
  };
  for (const Case& c : cases) {
    int consumed = -1;
    EXPECT_EQ(SimpleStringToFloat(c.text, &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
    EXPECT_EQ(SimpleStringToFloat(c.text), c.value) << c.text;  // the count is optional
  }
  EXPECT_TRUE(std::signbit(SimpleStringToFloat("-0.0")));
}

TEST(NumberFormatting, SimpleStringToFloatAgreesWithStrtod) {
  // strtod reads the same grammar once exponents, hex, white space and words are kept out of the input.
  std::mt19937 rng(77);
  const char alphabet[] = "+-.0123456789a";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 14);
    for (int i = 0; i < length; ++i) text.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
    char* end = nullptr;
    const double reference = std::strtod(text.c_str(), &end);
    int consumed = -1;
    const float value = SimpleStringToFloat(text.c_str(), &consumed);
    ASSERT_EQ(consumed, end - text.c_str()) << text;
    // Summing the digits in double can land one float step away from correctly rounded text.
    const float expected = static_cast<float>(reference);
    EXPECT_TRUE(value == expected || std::nextafter(value, expected) == expected) << text;
  }
}

TEST(NumberFormatting, IntToStringMatchesPrintf) {
  const int values[] = {0, 1, -1, 9, 10, -10, 123456789, INT_MAX, INT_MIN};
  for (int v : values) {
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%d", v);
    EXPECT_EQ(IntToString(v), expected);
  }
  EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
}

TEST(NumberFormatting, ParseLongIsAtol) {
  const char* texts[] = {"42", "  -17xyz", "abc", "+9", "9223372036854775807"};
  for (const char* t : texts) EXPECT_EQ(ParseLong(t), std::atol(t)) << t;
}

TEST(NumberFormatting, BytesToHexStringCoversEveryByte) {
  unsigned char bytes[256];
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    bytes[i] = static_cast<unsigned char>(i);
    char pair[3];
    std::snprintf(pair, sizeof(pair), "%02x", i);
    expected += pair;
  }
  EXPECT_EQ(BytesToHexString(bytes, 256), expected);
  EXPECT_EQ(BytesToHexString(bytes, 0), "");

  // The buffer variant writes exactly 2 * count characters and no terminator.
  char buffer[8];
  std::memset(buffer, '#', sizeof(buffer));
  const unsigned char two[] = {0xA5, 0x0F};
  BytesToHexString(two, 2, buffer);
  EXPECT_EQ(std::string(buffer, sizeof(buffer)), "a50f####");
}

TEST(NumberFormatting, HexStringToBytes) {
  unsigned char out[3] = {0x11, 0x22, 0x33};
  HexStringToBytes("0aFF", 2, out);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x33);  // only count bytes are written

  HexStringToBytes("DeadBEEF", 3, out);  // reads only the first 2 * count digits
  EXPECT_EQ(out[0], 0xDE);
  EXPECT_EQ(out[1], 0xAD);
  EXPECT_EQ(out[2], 0xBE);

  std::mt19937 rng(5);
  unsigned char original[64], decoded[64];
  for (unsigned char& b : original) b = static_cast<unsigned char>(rng());
  EngineString hex = BytesToHexString(original, sizeof(original));
  HexStringToBytes(hex.c_str(), sizeof(original), decoded);
  EXPECT_EQ(std::memcmp(original, decoded, sizeof(original)), 0);
}

TEST(NumberFormatting, VersionStringToNumberTable) {
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"", 0},
      {"5.3.5p7", 0x535A007},
      {"5.3.5z7", 0x535A007},  // the engine's own version: patch builds rank with 'p'
      {"5.3.5c7", 0x5350007},  // any other letter is type 0
      {"4.6", 0x4608000},
      {"5.3.5f", 0x5358000},
      {"10.1.2b4", 0x10126004},
      {"5.4.0a12", 0x5404012},
      {"5.4.0a123", 0x5404123},
      {"5.4.0a1234", 0x5404123},  // at most three release digits
      {"5.4.0d1", 0x5402001},
      {"5.4.0D1", 0x5402001},
      {"5.4.0r3", 0x5408003},
      {"5.4.0c3", 0x5400003},
      {"5.4.0e3", 0x5400003},
      {"5", 0x5008000},
      {"5.", 0x5008000},
      {"5.3.", 0x5308000},
      {"5.3b2", 0x5306002},
      {"19.1", 0x1000000},  // a 9 does not extend the major: major 1, then '9' is an unknown type
      {"88.8.8f888", 0x88888888},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VersionStringToNumber(c.text), c.expected) << c.text << " gives 0x" << std::hex
                                                         << VersionStringToNumber(c.text);
}

TEST(NumberFormatting, LaterVersionsGiveLargerNumbers) {
  const char* ordered[] = {"4.6.9f9", "5.0.0d1", "5.0.0a1", "5.0.0a12", "5.0.0b1",
                           "5.0.0f1", "5.0.0p1", "5.0.1f1", "5.1.0f1",  "10.0.0f1"};
  for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
    EXPECT_LT(VersionStringToNumber(ordered[i - 1]), VersionStringToNumber(ordered[i])) << ordered[i];
}

TEST(NumberFormatting, FormatStringCutsLongOutput) {
  // Output past the 10240-byte formatting buffer is cut, never overrun.
  std::string big(20000, 'q');
  EngineString formatted = FormatString("%s", big.c_str());
  EXPECT_EQ(formatted.size(), 10239u);
  EXPECT_EQ(formatted.view(), std::string_view(big).substr(0, 10239));
  EXPECT_EQ(FormatTempString("%d-%s", 7, "x"), "7-x");
}

}  // namespace
