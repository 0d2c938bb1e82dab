// Text the class library reads and writes: Base64, doubles and UTF-8, checked on fixed cases and against
// Python's base64, float, repr and codecs on random input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "TextReference.h"
#include "icalls/CoreClasses.h"
#include "icalls/mscorlib/System/Convert.h"
#include "icalls/mscorlib/System/Double.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;

// Checks three text conversions through the managed entry points: Base64, doubles and UTF-8. Small
// helpers turn C++ strings into runtime strings and byte arrays and turn the results back, so a
// test can compare plain C++ values. Fixed cases pin down exact results and error texts. The
// random tests write each input and its result in hex on one line, gather all the lines, and hand
// them to a single Python run at the end. Seeds are constant, so a failing line comes up again on
// the next run.
TravikString* Managed(const std::u16string& text) {
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// Widens each char to one UTF-16 unit without decoding, so the text must be ASCII.
TravikString* Managed(const std::string& ascii) { return Managed(std::u16string(ascii.begin(), ascii.end())); }

TravikArray* Bytes(const std::string& bytes) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
  memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

// Takes the size from the array, not from a terminator, so zero bytes in the data survive. This
// holds for one-byte elements, where the length is also the byte count.
std::string Contents(TravikArray* array) {
  return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length);
}

std::string Hex(const std::string& bytes) {
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Gives the units in memory order, two bytes each: on a little-endian machine u"a" is the byte 61
// and then 00. The checking script has to read them the same way.
std::string Hex(const std::u16string& units) {
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(units.data()), units.size() * 2);
}

// The %a form is exact, so Python sees the very same double, and it keeps the sign of zero. NaN
// gets one fixed word because the C library may print it with a sign.
std::string Bits(double value) {
  if (std::isnan(value)) return "nan";
  char text[64];
  snprintf(text, sizeof(text), "%a", value);
  return text;
}

TravikArray* FromBase64(const std::string& text) {
  return System_Convert_FromBase64String(nullptr, Managed(text), nullptr);
}

class Base64Test : public ClassLibraryTest {};

TEST_F(Base64Test, DecodesPaddingAndWhiteSpaceAndRejectsBadText) {
  struct Case {
    const char* text;
    const char* bytesOrError;
  };
  // "QQ==" carries 010000 010000, whose first eight bits are 0x41, "A". White space is dropped
  // before counting, so "Q Q = =" is the same text. "QQ" leaves two characters, not a multiple of
  // four. "QQ==\x7f" has a wrong length too, yet the bad character is what gets reported.
  const Case cases[] = {
      {"QQ==", "A"},
      {"Q Q = =", "A"},
      {"QUI=", "AB"},
      {"\tQUJD\r\n", "ABC"},
      {"QQ", "System.FormatException: Invalid length."},
      {"", "System.FormatException: Invalid length."},
      {"Q===", "System.FormatException: Invalid format."},
      {"QQ{}", "System.FormatException: Invalid character found."},
      {"QQ==\x7f", "System.FormatException: Invalid character found."},
      {"QQ#=", "System.FormatException: Invalid character found."},
  };
  for (const Case& c : cases) {
    std::string decoded;
    // An empty result from Raised means nothing was thrown; the decoded bytes are compared just in
    // that case.
    const std::string error = Raised([&] { decoded = Contents(FromBase64(c.text)); });
    EXPECT_EQ(c.bytesOrError, error.empty() ? decoded : error) << c.text;
  }
  // White space alone is an empty array only when the caller allows it.
  EXPECT_EQ(0u, travik::icalls::mscorlib::System::Convert::InternalFromBase64String(Managed(" \n"), true)->length);
  EXPECT_EQ("System.FormatException: Invalid length.",
            Raised([] { travik::icalls::mscorlib::System::Convert::InternalFromBase64String(Managed(" \n"), false); }));
}

TEST_F(Base64Test, RandomBytesAgreeWithPythonBase64BothWays) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(1216);
  std::vector<std::string> lines;
  const char kSpaces[] = " \t\r\n\v\f";
  for (int i = 0; i < 600; ++i) {
    // Lengths run from 0 to 39, which covers every padding case.
    std::string data(rng() % 40, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    TravikString* encoded = System_Convert_ToBase64String(nullptr, Bytes(data), nullptr);
    std::string text = classlib_test::Utf8(encoded);
    lines.push_back("tobase64 " + Hex(data) + " " + Hex(text));
    // Puts in up to three white-space characters anywhere, between the padding signs too. The
    // modulus 6 leaves out the array's closing zero.
    for (int k = rng() % 4; k > 0 && !text.empty(); --k) text.insert(rng() % (text.size() + 1), 1, kSpaces[rng() % 6]);
    // Empty data encodes to an empty text, which FromBase64String refuses with an exception, so
    // there is no decoding to compare.
    if (text.find_first_not_of(kSpaces) == std::string::npos) continue;
    lines.push_back("base64 " + Hex(text) + " " + Hex(Contents(FromBase64(text))));
  }
  classlib_test::ExpectPythonVerdictsOk("text_reference.py", lines);
}

class DoubleTextTest : public ClassLibraryTest {};

double Parse(const std::string& text) { return System_Double_Parse(nullptr, Managed(text), nullptr); }

// The number is passed by address, as an instance method on a value type expects; the parameter is
// a local copy.
std::string RoundTrip(double value) {
  return classlib_test::Utf8(System_Double_ToString_Format(&value, Managed(std::string("R")), nullptr));
}

TEST_F(DoubleTextTest, ParsesInvariantTextOnlyAndPrintsTheClassLibraryLayout) {
  EXPECT_EQ(1.5, Parse(" 1.5 "));
  EXPECT_EQ(-2.5e-3, Parse("-2.5E-3"));
  EXPECT_TRUE(std::isinf(Parse("Infinity")));
  EXPECT_TRUE(std::isnan(Parse("NaN")));
  // "0x10" and "inf" are forms that C's strtod takes, but they are refused here. "1,5" is refused
  // as well, neither read as 15 nor as 1.5.
  for (const char* bad : {"", "abc", "1.5x", "0x10", "inf", "1e", ".", "1,5"})
    EXPECT_EQ("System.FormatException: Input string was not in a correct format.", Raised([&] { Parse(bad); })) << bad;
  // Starts at 7 so that the zero checked below proves the failed call wrote to it.
  double result = 7;
  EXPECT_FALSE(System_Double_TryParse(nullptr, Managed(std::string("nan")), &result, nullptr));
  EXPECT_EQ(0, result);
  EXPECT_FALSE(travik::icalls::mscorlib::System::Double::ParseImpl("", &result));
  // ParseImpl is stricter than Parse: a trailing space fails here, while " 1.5 " passes above.
  EXPECT_FALSE(travik::icalls::mscorlib::System::Double::ParseImpl("12 ", &result));
  EXPECT_TRUE(travik::icalls::mscorlib::System::Double::ParseImpl("12", &result));
  EXPECT_EQ(12, result);

  struct Case {
    double value;
    const char* roundTrip;
    const char* general;
  };
  // The general form keeps 15 significant digits and the round-trip form as many as are needed:
  // 0.1 + 0.2 gives 0.3 in one and 0.30000000000000004 in the other. Small values turn to an
  // exponent between 0.0001 and 0.00001, and the exponent has at least two digits.
  const Case cases[] = {
      {1e16, "1E+16", "1E+16"},
      {123456789012345.0, "123456789012345", "123456789012345"},
      {0.0001, "0.0001", "0.0001"},
      {0.00001, "1E-05", "1E-05"},
      {0.1 + 0.2, "0.30000000000000004", "0.3"},
      {-1.5, "-1.5", "-1.5"},
      {5e-324, "5E-324", "4.94065645841247E-324"},
      {1.0 / 0.0, "Infinity", "Infinity"},
      // The round-trip text keeps the sign of zero; the general one does not.
      {-0.0, "-0", "0"},
      {0.0, "0", "0"},
  };
  for (const Case& c : cases) {
    double value = c.value;
    EXPECT_EQ(c.roundTrip, RoundTrip(value));
    EXPECT_EQ(c.general, classlib_test::Utf8(System_Double_ToString(&value, nullptr)));
    const double again = Parse(RoundTrip(value));
    // Compares bytes because == holds 0.0 and -0.0 equal and would miss a lost sign.
    EXPECT_EQ(0, memcmp(&value, &again, sizeof(value))) << c.roundTrip << " reads back as other bits";
  }
}

TEST_F(DoubleTextTest, ParsingAndRoundTripTextAgreeWithPythonFloatAndRepr) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937_64 rng(20261216);
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    std::string text = rng() % 2 ? "-" : "";
    for (int d = 1 + rng() % 20; d > 0; --d) text += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) {
      text += ".";
      // The fraction may have no digits at all, so texts such as "12." are tried too.
      for (int d = rng() % 20; d > 0; --d) text += static_cast<char>('0' + rng() % 10);
    }
    // Exponents from -350 to 349 pass both ends of the double range, about 5e-324 and 1.8e308.
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
    lines.push_back("parse " + Hex(text) + " " + Bits(Parse(text)));

    // Any finite bit pattern, and values that come from decimal text, whose shortest form is short.
    uint64_t bits = rng();
    double value;
    memcpy(&value, &bits, sizeof(value));
    // Infinities, NaNs and zeros are replaced by a value from 1 to 100.999.
    if (!std::isfinite(value) || value == 0) value = static_cast<double>(rng() % 100000) / 1000.0 + 1;
    if (rng() % 3 == 0) value = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / std::pow(10.0, rng() % 12);
    // The line above can draw 1000000 - 1000000 and so bring zero back, hence the second check.
    if (value == 0) value = 0.5;
    lines.push_back("roundtrip " + Bits(value) + " " + Hex(RoundTrip(value)));
  }
  classlib_test::ExpectPythonVerdictsOk("text_reference.py", lines);
}

class Utf8Test : public ClassLibraryTest {};

System_Text_UTF8Encoding_o* Utf8Encoding() {
  return reinterpret_cast<System_Text_UTF8Encoding_o*>(System_Text_Encoding_get_UTF8(nullptr, nullptr));
}

TEST_F(Utf8Test, TheSharedEncodingWritesLoneSurrogatesAsReplacements) {
  EXPECT_EQ(Utf8Encoding(), Utf8Encoding());
  const std::u16string text = {u'a', 0xD800, u'b', 0xD83D, 0xDE00};
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of \xBD. The lone 0xD800 becomes EF BF BD; the pair after "b" becomes one four-byte sequence.
  EXPECT_EQ("a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80", Contents(System_Text_UTF8Encoding_GetBytes(Utf8Encoding(), Managed(text), nullptr)));
  EXPECT_EQ("System.ArgumentNullException (bytes)",
            Raised([] { System_Text_UTF8Encoding_GetString(Utf8Encoding(), nullptr, nullptr); }));
}

TEST_F(Utf8Test, RandomBytesAndTextAgreeWithPythonCodecs) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(77);
  std::vector<std::string> lines;
  // Lead and continuation bytes are drawn often, so that cut and overlong sequences come up.
  const uint8_t kInteresting[] = {0x41, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xA0, 0xED, 0x9F, 0xA0,
                                  0xEF, 0xF0, 0x90, 0xF4, 0x8F, 0xF5, 0xFF};
  for (int i = 0; i < 1500; ++i) {
    // At most 11 bytes, so many sequences are cut off by the end of the data.
    std::string data(rng() % 12, '\0');
    for (char& c : data) c = static_cast<char>(rng() % 2 ? kInteresting[rng() % sizeof(kInteresting)] : rng());
    TravikString* decoded = System_Text_UTF8Encoding_GetString(Utf8Encoding(), Bytes(data), nullptr);
    lines.push_back("utf8decode " + Hex(data) + " " + Hex(classlib_test::Chars(decoded)));

    std::u16string text;
    for (int k = rng() % 8; k > 0; --k) {
      // Draws no code point from the surrogate range, so the text is always well formed; the fixed
      // test above covers lone surrogates.
      const uint32_t c = rng() % 4 == 0 ? 0x10000 + rng() % 0x100000 : rng() % 0xD800;
      if (c >= 0x10000) {
        // For 0x1F600 the rest is 0xF600: its upper part 0x3D gives 0xD83D and its low ten bits
        // 0x200 give 0xDE00.
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        text += static_cast<char16_t>(c);
      }
    }
    lines.push_back("utf8encode " + Hex(text) + " " +
                    Hex(Contents(System_Text_UTF8Encoding_GetBytes(Utf8Encoding(), Managed(text), nullptr))));
  }
  classlib_test::ExpectPythonVerdictsOk("text_reference.py", lines);
}

}  // namespace
