// The invariant number grammar under its styles, float and integer text, the text builder, GUIDs,
// addresses and the dates with offsets the engine's JSON writer turns into text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ClassLibraryTestSupport.h"
#include "mscorlib.h"
#include "mscorlib/System/NumberParsing.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;
using classlib_test::Raised;
using classlib_test::Utf8;

// Checks how runtime values are read from text and written to it: numbers, string builders, GUIDs,
// URIs, dates and joined objects. Number parsing is called directly on UTF-16 units, while the
// rest goes through the managed methods on objects or structs made in the test. Most tests walk a
// table of inputs with the expected value or the full exception text, so a changed message fails
// as well. The fixture initialises the String class before each test and supplies the text
// helpers. Expected values are constants, so nothing outside the process is needed.
class TextValueTest : public ClassLibraryTest {
 protected:
  void SetUp() override {
    ClassLibraryTest::SetUp();
    travik::vm::Class::Init(Get("System", "String"));
  }
  // Passes a bare C string, so the text ends at the first zero character.
  static TravikString* Text(const std::string& text) { return travik::vm::String::New(text.c_str()); }
  // Makes one unit of each byte without decoding: a character outside ASCII, such as the currency
  // sign, turns into two units.
  static std::u16string Units(const std::string& text) { return std::u16string(text.begin(), text.end()); }
};

constexpr int32_t kAny = classlib::kNumberStyleAny;
// Narrower than kAny: the table below has "1e3" and "5-" fail under it, though both pass under
// kAny.
constexpr int32_t kInteger = 7;
constexpr int32_t kHex = classlib::kNumberStyleHex;

TEST_F(TextValueTest, Int64AndUInt32ReadTheInvariantGrammarOfTheirStyles) {
  struct Case {
    const char* text;
    int32_t styles;
    bool ok;
    int64_t value;
  };
  // An exponent or a fraction is fine as long as the result is whole: "1e3" is 1000 and "10.0" is
  // 10, but "10.5" fails. Parentheses mean a negative number, must be closed and exclude a sign.
  // Leading zeros don't count towards overflow. The limits of the 64-bit range are tried on both
  // sides, one inside and one past.
  const Case cases[] = {
      {"10", kAny, true, 10},
      {" \t10\n", kAny, true, 10},
      {"+5", kAny, true, 5},
      {"5-", kAny, true, -5},
      {"(5)", kAny, true, -5},
      {"(5", kAny, false, 0},
      {"-(5)", kAny, false, 0},
      {"1e3", kAny, true, 1000},
      {"10.0", kAny, true, 10},
      {"10.5", kAny, false, 0},
      {"1,000", kAny, true, 1000},
      {"\u00a47", kAny, false, 0},  // the narrow text below holds the sign as UTF-8, not one unit
      {"9223372036854775807", kAny, true, INT64_MAX},
      {"9223372036854775808", kAny, false, 0},
      {"-9223372036854775808", kAny, true, INT64_MIN},
      {"-9223372036854775809", kAny, false, 0},
      {"00000000000000000000000000001", kAny, true, 1},
      {"", kAny, false, 0},
      {" ", kAny, false, 0},
      {"-", kAny, false, 0},
      {"--5", kAny, false, 0},
      {"5 5", kAny, false, 0},
      {"1e", kAny, false, 0},
      {"1e3", kInteger, false, 0},
      {"5-", kInteger, false, 0},
      {" 7 ", 0, false, 0},
      {"ff", kHex, true, 255},
      {"0x10", kAny, false, 0},
  };
  for (const Case& c : cases) {
    const std::u16string units = Units(c.text);
    // Starts at -1 so that the zero expected on failure shows the parser wrote it.
    int64_t value = -1;
    EXPECT_EQ(c.ok, classlib::ParseInt64(units.data(), static_cast<int32_t>(units.size()), c.styles, &value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
  const std::u16string currency = u"\u00a47";
  int64_t value = 0;
  // Here the currency sign is a single unit, so the length is 2 and the same text is accepted.
  EXPECT_TRUE(classlib::ParseInt64(currency.data(), 2, kAny, &value));
  EXPECT_EQ(7, value);

  struct HexCase {
    const char16_t* text;
    bool ok;
    uint32_t value;
  };
  // Either case of digit and white space at both ends are accepted, a sign is not. FFFFFFFF fills
  // the 32 bits; 100000000 needs a 33rd and fails.
  const HexCase hexCases[] = {
      {u"00e9", true, 0xE9}, {u" d83D", true, 0xD83D}, {u"DC00 ", true, 0xDC00}, {u"FFFFFFFF", true, 0xFFFFFFFF},
      {u"100000000", false, 0}, {u"zz", false, 0},       {u"+1", false, 0},       {u"", false, 0},
  };
  for (const HexCase& c : hexCases) {
    uint32_t parsed = 1;
    const int32_t length = static_cast<int32_t>(std::u16string(c.text).size());
    EXPECT_EQ(c.ok, classlib::ParseUInt32(c.text, length, kHex, &parsed)) << Utf8(travik::vm::String::NewUtf16(c.text, length));
    EXPECT_EQ(c.value, parsed);
  }
  // The managed entry points: a null text is no number; hexadecimal with other flags is refused.
  int64_t result = 3;
  EXPECT_FALSE(System_Int64_TryParse_Style(nullptr, nullptr, kAny, nullptr, &result, nullptr));
  EXPECT_EQ(0, result);
  EXPECT_EQ("System.ArgumentException: With AllowHexSpecifier only AllowLeadingWhite and AllowTrailingWhite are permitted.",
            Raised([&] { System_Int64_TryParse_Style(nullptr, Text("1"), kHex | 4, nullptr, &result, nullptr); }));
}

TEST_F(TextValueTest, DoubleReadsWhatTheCParserReadsWithinTheGrammar) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // Too large and too small are treated differently: "1e309" fails, while "1e-400" succeeds as 0.
  // The longest text is the exact decimal value of the double nearest 0.1, so it must give that
  // same double. "NaN" and "Infinity" are matched by case, so "infinity" fails.
  const Case cases[] = {
      {"1.5", true, 1.5},
      {"-0.000123e+2", true, -0.0123},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"1E-3", true, 0.001},
      {"2.5-", true, -2.5},
      {"1e308", true, 1e308},
      {"1e309", false, 0},
      {"-1e400", false, 0},
      {"1e-400", true, 0},
      {"4.9406564584124654e-324", true, 4.9406564584124654e-324},
      {"0.1000000000000000055511151231257827021181583404541015625", true, 0.1},
      {"NaN", true, NAN},
      {" Infinity ", true, INFINITY},
      {"-Infinity", true, -INFINITY},
      {"infinity", false, 0},
      {"0x1p3", false, 0},
      {"1.2.3", false, 0},
      {"e5", false, 0},
  };
  for (const Case& c : cases) {
    const std::u16string units = Units(c.text);
    double value = -1;
    EXPECT_EQ(c.ok, classlib::ParseDouble(units.data(), static_cast<int32_t>(units.size()), kAny, &value)) << c.text;
    // NaN is unequal to itself, so EXPECT_EQ could never pass for it.
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << c.text;
    } else {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
  // Beyond the digits a double tells apart: a long run still rounds as the whole text does.
  const std::u16string longRun = Units("1." + std::string(2000, '0') + "1");
  double value = 0;
  EXPECT_TRUE(classlib::ParseDouble(longRun.data(), static_cast<int32_t>(longRun.size()), kAny, &value));
  EXPECT_EQ(1.0, value);
  // 9007199254740993 is 2^53 + 1, midway between two doubles, and the tie alone would round to the
  // even one, ...992. The 1 after 900 zeros lifts it above the tie, so ...994 is right. A parser
  // that dropped the far digits would fail here. The exponent -901 undoes the 901 digits added.
  const std::u16string halfway = Units("9007199254740993" + std::string(900, '0') + "1e-901");
  EXPECT_TRUE(classlib::ParseDouble(halfway.data(), static_cast<int32_t>(halfway.size()), kAny, &value));
  EXPECT_EQ(9007199254740994.0, value);
}

TEST_F(TextValueTest, NumbersWriteTheirInvariantText) {
  struct FloatCase {
    float value;
    const char* text;
  };
  // Floats are written with at most seven significant digits: 1234567 stays plain, 1e7 needs an
  // exponent, and the largest float is cut to 3.402823E+38.
  const FloatCase floats[] = {{1.1f, "1.1"},        {1234567.0f, "1234567"}, {1e7f, "1E+07"},  {0.0001f, "0.0001"},
                              {1e-5f, "1E-05"},     {-0.5f, "-0.5"},         {3.4028235e38f, "3.402823E+38"},
                              {NAN, "NaN"},         {-INFINITY, "-Infinity"}, {0.0f, "0"}};
  for (FloatCase c : floats) EXPECT_EQ(c.text, Utf8(System_Single_ToString(&c.value, nullptr))) << c.text;
  uint64_t big = UINT64_MAX;
  EXPECT_EQ("18446744073709551615", Utf8(System_UInt64_ToString(&big, nullptr)));
  uint32_t word = UINT32_MAX;
  EXPECT_EQ("4294967295", Utf8(System_UInt32_ToString(&word, nullptr)));
}

TEST_F(TextValueTest, StringBuilderGrowsAndCuts) {
  auto* builder = reinterpret_cast<System_Text_StringBuilder_o*>(travik::vm::Object::New(Get("System.Text", "StringBuilder")));
  // Starts at three characters so that the loop, which adds 690, must make the builder grow.
  System_Text_StringBuilder_ctor_Capacity(builder, 3, nullptr);
  EXPECT_EQ(3, System_Text_StringBuilder_get_Capacity(builder, nullptr));
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    System_Text_StringBuilder_Append_Char(builder, static_cast<char16_t>('a' + i % 26), nullptr);
    System_Text_StringBuilder_Append_String(builder, Text(std::to_string(i)), nullptr);
    expected += static_cast<char>('a' + i % 26) + std::to_string(i);
  }
  // Appending a null string adds nothing, so the expected text is left alone.
  System_Text_StringBuilder_Append_String(builder, nullptr, nullptr);
  System_Text_StringBuilder_Append_Object(builder, Text("!"), nullptr);
  expected += "!";
  EXPECT_EQ(expected, Utf8(System_Text_StringBuilder_ToString(builder, nullptr)));
  EXPECT_GE(System_Text_StringBuilder_get_Capacity(builder, nullptr), static_cast<int32_t>(expected.size()));
  System_Text_StringBuilder_set_Length(builder, 2, nullptr);
  EXPECT_EQ("a0", Utf8(System_Text_StringBuilder_ToString(builder, nullptr)));
  // Lengthening fills with zero characters and must not bring back the old text, which went on
  // with "b1".
  System_Text_StringBuilder_set_Length(builder, 4, nullptr);
  // The length 4 is given because the literal would otherwise end at its first zero.
  EXPECT_EQ(std::u16string(u"a0\0\0", 4), classlib_test::Chars(System_Text_StringBuilder_ToString(builder, nullptr)));
  EXPECT_EQ("System.ArgumentOutOfRangeException: Capacity must be positive. (capacity)",
            Raised([&] { System_Text_StringBuilder_ctor_Capacity(builder, -1, nullptr); }));
}

// Python's uuid module gives UUID(bytes_le=bytes(range(16))) as the first text.
TEST_F(TextValueTest, GuidsReadAndWriteTheirText) {
  TravikArray* bytes = travik::vm::Array::New(Get("System", "Byte"), 16);
  for (int i = 0; i < 16; ++i) static_cast<uint8_t*>(TravikArrayElements(bytes))[i] = static_cast<uint8_t>(i);
  System_Guid_t guid{};
  System_Guid_ctor_Bytes(&guid, bytes, nullptr);
  // The first three groups are little-endian numbers, so bytes 0 to 3 read 03020100, then 0504 and
  // 0706. The last eight bytes are written in order.
  EXPECT_EQ("03020100-0504-0706-0809-0a0b0c0d0e0f", Utf8(System_Guid_ToString(&guid, nullptr)));
  // Upper case, braces, parentheses, no dashes at all and outer white space all lead to the same
  // 16 bytes.
  const char* forms[] = {"03020100-0504-0706-0809-0A0B0C0D0E0F", "{03020100-0504-0706-0809-0a0b0c0d0e0f}",
                         "030201000504070608090a0b0c0d0e0f", " (03020100-0504-0706-0809-0a0b0c0d0e0f) "};
  for (const char* form : forms) {
    System_Guid_t parsed{};
    System_Guid_ctor(&parsed, Text(form), nullptr);
    EXPECT_EQ(0, memcmp(&guid, &parsed, sizeof(guid))) << form;
  }
  // In turn: one digit short, some of the dashes left out, a character that is no hex digit, and a
  // brace closed by a parenthesis.
  const char* bad[] = {"03020100-0504-0706-0809-0a0b0c0d0e0", "0302010005040706-0809-0a0b0c0d0e0f0",
                       "g3020100-0504-0706-0809-0a0b0c0d0e0f", "{03020100-0504-0706-0809-0a0b0c0d0e0f)"};
  for (const char* text : bad)
    EXPECT_EQ("System.FormatException: Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).",
              Raised([&] {
                System_Guid_t parsed{};
                System_Guid_ctor(&parsed, Text(text), nullptr);
              }))
        << text;
}

TEST_F(TextValueTest, UrisKeepTheirTextAndNeedAScheme) {
  struct Case {
    const char* text;
    bool ok;
  };
  // A scheme starts with a letter and may hold a plus sign, so "svn+ssh" passes and "1http" fails.
  // "mailto:x@y" shows that no slashes are needed after the colon.
  const Case cases[] = {{"https://example.invalid/a?b=c", true}, {"mailto:x@y", true}, {"svn+ssh://h/p", true},
                        {"relative/path", false},               {"1http://x", false}, {"", false},
                        {"://x", false}};
  for (const Case& c : cases) {
    auto* uri = reinterpret_cast<System_Uri_o*>(travik::vm::Object::New(Get("System", "Uri")));
    const std::string raised = Raised([&] { System_Uri_ctor(uri, Text(c.text), nullptr); });
    if (c.ok) {
      EXPECT_EQ("", raised) << c.text;
      // The text comes back exactly as given, with nothing normalised.
      EXPECT_EQ(c.text, Utf8(System_Uri_ToString(uri, nullptr)));
    } else {
      EXPECT_EQ("System.UriFormatException: Invalid URI: The format of the URI could not be determined.", raised) << c.text;
    }
  }
}

// Ticks and texts from Python's datetime (ticks of 100 ns since 0001-01-01).
TEST_F(TextValueTest, DatesWriteTheirCalendarInCustomPatterns) {
  struct Case {
    int64_t ticks;
    const char* text;
  };
  // The cases sit on calendar edges: the first and last tick, a leap day in 2000, the first of
  // March in 1900, which was no leap year, and day 366 of 2024. The last one also needs zeros
  // around its fraction: 900000 ticks are .0900000.
  const Case cases[] = {
      {0, "0001-01-01T00:00:00.0000000"},
      {621355968000000000, "1970-01-01T00:00:00.0000000"},
      {630874263091234560, "2000-02-29T13:05:09.1234560"},
      {599317919990000000, "1900-03-01T23:59:59.0000000"},
      {3155378975999999999, "9999-12-31T23:59:59.9999999"},
      {638712220280900000, "2024-12-31T06:07:08.0900000"},
  };
  for (const Case& c : cases) {
    System_DateTime_t date{};
    System_DateTime_ctor(&date, c.ticks, nullptr);
    EXPECT_EQ(c.text, Utf8(System_DateTime_ToString(&date, Text("yyyy-MM-dd'T'HH:mm:ss.fffffff"), nullptr, nullptr)));
  }
  System_DateTime_t date{630874263091234560, 0};
  // Three f's cut .1234560 to .123. The unquoted T and Z stand for themselves.
  EXPECT_EQ("2000-02-29T13:05:09.123Z", Utf8(System_DateTime_ToString(&date, Text("yyyy-MM-ddTHH:mm:ss.fffZ"), nullptr, nullptr)));
  EXPECT_EQ("02/29/2000 13:05:09", Utf8(System_DateTime_ToString(&date, nullptr, nullptr, nullptr)));
  EXPECT_EQ("02/29/2000 13:05:09", Utf8(System_DateTime_ToString_Default(&date, nullptr)));
  // A single y gives the year within its century without padding, so 2000 becomes 0. The backslash
  // makes the next character literal, and the brackets pass through.
  EXPECT_EQ("0-2-29 [1]", Utf8(System_DateTime_ToString(&date, Text("y-M-d [\\1]"), nullptr, nullptr)));
  // Not every letter passes through as T and Z do: Q raises an exception.
  EXPECT_EQ("System.FormatException: Input string was not in a correct format.",
            Raised([&] { System_DateTime_ToString(&date, Text("yyyy Q"), nullptr, nullptr); }));

  // An offset of +02:30: the universal time is the clock's reading less the offset.
  System_DateTimeOffset_t offset{};
  // A minute is 600000000 ticks, so this is 150 minutes, and 13:05:09 becomes 10:35:09 in
  // universal time.
  System_DateTimeOffset_ctor(&offset, 630874263091234560, System_TimeSpan_t{150 * 600000000LL}, nullptr);
  System_DateTime_t universal = System_DateTimeOffset_get_UtcDateTime(&offset, nullptr);
  EXPECT_EQ("2000-02-29T10:35:09", Utf8(System_DateTime_ToString(&universal, Text("s"), nullptr, nullptr)));
  // Ticks stay those of the local clock; the offset is not taken off.
  EXPECT_EQ(630874263091234560, System_DateTimeOffset_get_Ticks(&offset, nullptr));
  System_DateTimeOffset_t utc = System_DateTimeOffset_ToUniversalTime(&offset, nullptr);
  EXPECT_EQ("2000-02-29 10:35:09Z", Utf8(System_DateTimeOffset_ToString(&utc, Text("u"), nullptr, nullptr)));
  struct Bad {
    int64_t ticks, offsetTicks;
    const char* raised;
  };
  // One tick is no whole minute; 841 minutes is one past the limit of 14 * 60 = 840; and tick 0
  // less an hour falls before year 1.
  const Bad bad[] = {
      {630874263091234560, 1, "System.ArgumentException: Offset must be specified in whole minutes. (offset)"},
      {630874263091234560, 841 * 600000000LL, "System.ArgumentOutOfRangeException: Offset must be within plus or minus 14 hours. (offset)"},
      {0, 60 * 600000000LL,
       "System.ArgumentOutOfRangeException: The UTC time represented when the offset is applied must be between year 0 and 10,000. (offset)"},
  };
  for (const Bad& b : bad)
    EXPECT_EQ(b.raised, Raised([&] {
                System_DateTimeOffset_t made{};
                System_DateTimeOffset_ctor(&made, b.ticks, System_TimeSpan_t{b.offsetTicks}, nullptr);
              }));
}

// Each element by its own text form, through its class's override: null elements and texts add nothing.
TEST_F(TextValueTest, ConcatOfObjectsJoinsEachElementsTextForm) {
  // Takes the value as a parameter so that it has an address to box from, whatever its type.
  auto box = [&](const char* name, auto value) { return travik::vm::Object::Box(Get("System", name), &value); };
  TravikArray* args = travik::vm::Array::New(Get("System", "Object"), 6);
  auto** elements = static_cast<TravikObject**>(TravikArrayElements(args));
  elements[0] = reinterpret_cast<TravikObject*>(Text("a"));
  // Index 2 is never set, so it stays null and adds nothing to the joined text.
  elements[1] = box("Int32", int32_t{-12});
  elements[3] = box("Boolean", true);
  elements[4] = box("DayOfWeek", int32_t{5});
  elements[5] = box("DateTime", System_DateTime_t{630874263091234560, 0});
  // The enum value 5 is joined by its name, Friday, and the date in its default pattern.
  EXPECT_EQ("a-12TrueFriday02/29/2000 13:05:09", Utf8(System_String_Concat_Objects(nullptr, args, nullptr)));
  EXPECT_EQ(nullptr, elements[2]);  // the caller's array is left as it was
  EXPECT_EQ("", Utf8(System_String_Concat_Objects(nullptr, travik::vm::Array::New(Get("System", "Object"), 0), nullptr)));
  // A null array raises an exception, unlike a null element.
  EXPECT_EQ("System.ArgumentNullException (args)", Raised([&] { System_String_Concat_Objects(nullptr, nullptr, nullptr); }));
}

}  // namespace
