/*
 * Checks the conversion of UTF-8 into 16-bit units and the buffer ownership of UTF16String. Most
 * conversion tests go through one helper that also checks the output bound, and compare its result
 * with literals or with the answers of a Python script. For Python, the inputs are sent as one hex
 * line each in a single batch, and the reply lines are matched by index. The remaining tests
 * build, copy and assign strings and look at the data, length and owns fields.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UTF16String.h"
#include "Utilities/PythonReference.h"

namespace {

// An empty UTF16String has a null data pointer, so it is turned into an empty string without
// touching the pointer.
std::u16string Units(const UTF16String& s) {
  return s.data == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(s.data), s.length);
}

// The output needs no more units than there are input bytes: one to three bytes give one unit,
// four bytes give a pair, and a replacement uses up at least one byte. The buffer has one unit
// more, filled with 0xAAAA, to catch a write past that bound.
std::u16string Convert(const std::string& utf8, bool* clean = nullptr) {
  std::vector<UTF16> out(utf8.size() + 1, 0xAAAA);
  // If the converter left this at -1, the cast below would give a huge number and the length check
  // would fail.
  int length = -1;
  const bool ok = ConvertUTF8toUTF16(utf8.data(), utf8.size(), out.data(), length);
  if (clean) *clean = ok;
  EXPECT_LE(static_cast<size_t>(length), utf8.size());
  EXPECT_EQ(out[utf8.size()], 0xAAAA);  // never writes past utf8Length units
  return std::u16string(reinterpret_cast<const char16_t*>(out.data()), static_cast<size_t>(length));
}

TEST(UTF16String, ConvertsEveryEncodingLength) {
  bool clean = false;
  EXPECT_EQ(Convert("A\x7f", &clean), u"A\x7f");
  EXPECT_TRUE(clean);
  // 2 + 3 + 4 + 4 bytes become 1 + 1 + 2 + 2 units, the last two characters being surrogate pairs.
  EXPECT_EQ(Convert("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", &clean), u"\u00e9\u20ac\U0001F600\U0010FFFF");
  EXPECT_TRUE(clean);
  EXPECT_EQ(Convert("", &clean), u"");
  EXPECT_TRUE(clean);
}

// One U+FFFD per maximal invalid subpart: the longest start of a well-formed sequence, or a single byte
// that starts none. The byte that ends a subpart is read again, so it can start text of its own.
TEST(UTF16String, MalformedInputBecomesReplacementCharacters) {
  // E2 82 is the start of a valid three-byte sequence, so together they give one U+FFFD. C0 starts
  // no valid sequence, so C0 AF gives two. After E0 the byte 80 is not allowed, so E0 80 AF gives
  // three.
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  } cases[] = {
      {"stray continuation", "a\x80z", u"a\uFFFDz"},
      {"run of continuations", "\x80\x80", u"\uFFFD\uFFFD"},
      {"truncated at end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
      {"truncated four bytes", "\xF0\x9F\x98", u"\uFFFD"},
      {"overlong slash", "\xC0\xAFz", u"\uFFFD\uFFFDz"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "x\xED\xA0\x80y", u"x\uFFFD\uFFFD\uFFFDy"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bad second byte after four-byte lead", "\xF0\x80\x80\x41\xED\xA0\x80",
       u"\uFFFD\uFFFD\uFFFD\u0041\uFFFD\uFFFD\uFFFD"},
      {"truncated before a valid sequence", "\xE2\x82\xC3\xA9", u"\uFFFD\u00e9"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"two broken sequences", "\xFF\xE2\x82\xC3\xA9", u"\uFFFD\uFFFD\u00e9"},
  };
  for (const Case& c : cases) {
    bool clean = true;
    EXPECT_EQ(Convert(c.utf8, &clean), c.expected) << c.name;
    // The return value reports that something was replaced; the converted text is complete all the
    // same.
    EXPECT_FALSE(clean) << c.name;
  }
}

// Python's "replace" error handler substitutes per maximal invalid subpart too; random bytes biased
// towards lead and continuation bytes reach every branch of the lead table.
TEST(UTF16String, ReplacementAgreesWithPythonOnRandomBytes) {
  ASSERT_TRUE(python_reference::InterpreterAvailable()) << python_reference::kInterpreter << " is missing";
  // Both sides write "-" for an empty text. The script answers in little-endian order, while the
  // test dumps its units as they lie in memory, so the comparison expects a little-endian machine.
  const char* script = R"PY(
import sys
for line in sys.stdin:
    h = line.strip()
    data = b'' if h == '-' else bytes.fromhex(h)
    out = data.decode('utf-8', 'replace').encode('utf-16-le')
    print(out.hex() if out else '-')
)PY";
  // Mostly the values on both sides of a limit. For example, 8F and 90 divide the second bytes
  // allowed after F0 and F4, and 9F and A0 those allowed after E0 and ED.
  const unsigned char interesting[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                       0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(41);
  std::vector<std::string> inputs;
  std::string request;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 10);
    for (int i = 0; i < count; ++i) {
      // Half of the bytes come from the table and half from the full range.
      text.push_back(rng() % 2 ? char(interesting[rng() % sizeof(interesting)]) : char(rng() & 0xFF));
    }
    inputs.push_back(text);
    request += python_reference::ToHex(reinterpret_cast<const unsigned char*>(text.data()), text.size()) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, request, &lines));
  // This must stop the test on a mismatch, because the loop below indexes the reply lines by
  // input.
  ASSERT_EQ(lines.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::u16string units = Convert(inputs[i]);
    const std::string hex = python_reference::ToHex(reinterpret_cast<const unsigned char*>(units.data()),
                                                    units.size() * sizeof(char16_t));
    EXPECT_EQ(hex, lines[i]) << "input " << python_reference::ToHex(
                                              reinterpret_cast<const unsigned char*>(inputs[i].data()),
                                              inputs[i].size());
  }
}

TEST(UTF16String, ConversionAgreesWithPython) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Valid text of every encoding length, surrogate pairs included, against Python's own codecs.
  const char* script = R"PY(
import sys
for line in sys.stdin:
    h = line.strip()
    data = b'' if h == '-' else bytes.fromhex(h)
    out = data.decode('utf-8').encode('utf-16-le')
    print(out.hex() if out else '-')
)PY";
  std::mt19937 rng(99);
  // Written out here so that the input does not come from the code under test. It expects a code
  // point that is no surrogate and at most 0x10FFFF; the script decodes strictly, so bad input
  // would end it with an error and make Run return false.
  auto encode = [](uint32_t cp, std::string& text) {
    if (cp < 0x80) {
      text.push_back(char(cp));
    } else if (cp < 0x800) {
      text.push_back(char(0xC0 | (cp >> 6)));
      text.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // 0x20AC gives E0 | 2 = E2, 80 | 2 = 82 and 80 | 2C = AC.
      text.push_back(char(0xE0 | (cp >> 12)));
      text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      text.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      // 0x1F600 gives F0, then 80 | 1F = 9F, 80 | 18 = 98 and 80.
      text.push_back(char(0xF0 | (cp >> 18)));
      text.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      text.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      text.push_back(char(0x80 | (cp & 0x3F)));
    }
  };
  // One range per encoded length, with the three-byte one split to leave out the surrogates D800
  // to DFFF. Choosing the range first keeps the large last one from crowding out the short
  // encodings.
  const uint32_t ranges[][2] = {{0x1, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
  std::vector<std::string> inputs;
  std::string request;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) {
      const auto& r = ranges[rng() % 5];
      // Both ends are included, hence the + 1: the first range has 0x7F values, 1 to 0x7F.
      encode(r[0] + rng() % (r[1] - r[0] + 1), text);
    }
    inputs.push_back(text);
    request += python_reference::ToHex(reinterpret_cast<const unsigned char*>(text.data()), text.size()) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, request, &lines));
  ASSERT_EQ(lines.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    bool clean = false;
    const std::u16string units = Convert(inputs[i], &clean);
    EXPECT_TRUE(clean);
    const std::string hex = python_reference::ToHex(reinterpret_cast<const unsigned char*>(units.data()),
                                                    units.size() * sizeof(char16_t));
    EXPECT_EQ(hex, lines[i]) << "input " << python_reference::ToHex(
                                              reinterpret_cast<const unsigned char*>(inputs[i].data()),
                                              inputs[i].size());
  }
}

TEST(UTF16String, RandomBytesNeverOverrunAndKeepTheirValidParts) {
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 12);
    // About half of the bytes are 'k', so broken sequences often stand right before plain text.
    for (int i = 0; i < count; ++i) text.push_back(rng() % 2 ? char(rng() & 0xFF) : 'k');
    const std::u16string units = Convert(text);  // checks the bound and the untouched unit after it
    // ASCII survives wherever it stands: a broken sequence never swallows a byte below 0x80.
    size_t asciiIn = 0, asciiOut = 0;
    // char may be signed, and then bytes from 0x80 up would be negative and count as ASCII without
    // the cast.
    for (char c : text) asciiIn += static_cast<unsigned char>(c) < 0x80;
    for (char16_t u : units) asciiOut += u < 0x80;
    // The counts must be equal, not just close: U+FFFD is above 0x80 and overlong forms are
    // rejected, so no extra ASCII can appear either.
    EXPECT_EQ(asciiOut, asciiIn);
  }
}

TEST(UTF16String, ConstructFromUTF8) {
  UTF16String s("h\xC3\xA9llo \xF0\x9F\x98\x80");
  EXPECT_TRUE(s.owns);
  EXPECT_EQ(s.length, 8);
  EXPECT_EQ(Units(s), u"h\u00e9llo \U0001F600");

  // Empty text gives no buffer at all, and so nothing to own.
  UTF16String empty("");
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0);
  EXPECT_FALSE(empty.owns);
}

TEST(UTF16String, CopiesOwnTheirBuffers) {
  UTF16String original("copy me");
  UTF16String copy(original);
  EXPECT_TRUE(copy.owns);
  EXPECT_NE(copy.data, original.data);
  EXPECT_EQ(Units(copy), u"copy me");

  // The target already owns a longer text, so the assignment has to replace a buffer and its
  // length.
  UTF16String assigned("something else that is longer");
  assigned = original;
  EXPECT_TRUE(assigned.owns);
  EXPECT_NE(assigned.data, original.data);
  EXPECT_EQ(Units(assigned), u"copy me");

  // An assignment that released the old buffer before copying would lose the text here.
  assigned = assigned;  // self-assignment keeps the text
  EXPECT_EQ(Units(assigned), u"copy me");

  UTF16String blank;
  assigned = blank;  // an empty source gives a null, non-owning string
  EXPECT_EQ(assigned.data, nullptr);
  EXPECT_EQ(assigned.length, 0);
  EXPECT_FALSE(assigned.owns);
  UTF16String blankCopy(blank);
  EXPECT_EQ(blankCopy.data, nullptr);
  EXPECT_FALSE(blankCopy.owns);
}

TEST(UTF16String, CopyOfBorrowedTextOwnsIt) {
  // There is no closing zero, so only the length says where the text ends.
  static UTF16 external[] = {'h', 'i'};
  UTF16String borrowed;
  borrowed.data = external;
  borrowed.length = 2;
  borrowed.owns = false;
  UTF16String copy(borrowed);
  EXPECT_TRUE(copy.owns);
  EXPECT_NE(copy.data, external);
  EXPECT_EQ(Units(copy), u"hi");
  // Destroying the borrower must leave the external text alone (the allocator would catch a bad free).
}

}  // namespace
