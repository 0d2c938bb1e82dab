/*
 * Checks the string helpers in two ways: against fixed expected values, and against a Python
 * script that does the same work independently. The Python-backed tests turn a corpus into one hex
 * line per case, run the script over it, and compare its output line by line with the C++ result.
 * Hex keeps NUL bytes and ill-formed sequences intact in the line-based exchange, and "-" stands
 * for an empty text. Each of these tests asserts that the line count matches the corpus before it
 * indexes the output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"

using travik::utils::Memory;
using travik::utils::StringUtils;
using travik::utils::UTF16String;

namespace {

// Writes each unit low byte first, which is the layout of Python's utf-16-le: U+20AC becomes the
// bytes AC 20. The codec tests compare this result with "-" for empty texts, so they depend on
// ToHex giving "-" for zero bytes.
std::string Utf16Hex(const UTF16String& units) {
  std::string bytes;
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string BytesHex(const std::string& bytes) {
  return python_reference::ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Expects an even number of hex digits: a single digit left at the end is dropped, and std::stoi
// throws on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(StringUtilsTest, HashIsDjb2OverTheBytes) {
  EXPECT_EQ(5381u, StringUtils::Hash(""));
  // One step is hash * 33 + byte, so "a" gives 177573 + 97 = 177670. With a signed char, 0xE9
  // would count as -23 instead of 233.
  EXPECT_EQ(5381u * 33 + 'a', StringUtils::Hash("a"));
  // Bytes above 0x7F count as unsigned.
  EXPECT_EQ(5381u * 33 + 0xE9, StringUtils::Hash("\xE9"));
}

TEST(StringUtilsTest, HashAgreesWithPythonOnLongTexts) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The 200-character text overflows 64 bits many times, so it checks that the hash wraps exactly
  // as the script's modulo 2^64 does.
  const std::vector<std::string> texts = {"System.Object", "mscorlib", std::string(200, 'x'), "\xC3\xA9t\xC3\xA9"};
  std::string input;
  for (const std::string& text : texts) input += BytesHex(text) + "\n";
  const char* script =
      "import sys\n"
      "for line in sys.stdin:\n"
      "    h = 5381\n"
      "    for b in bytes.fromhex(line.strip()):\n"
      "        h = (h * 33 + b) % (1 << 64)\n"
      "    print(h)\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(texts.size(), lines.size());
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(lines[i], std::to_string(StringUtils::Hash(texts[i].c_str()))) << texts[i];
}

TEST(StringUtilsTest, PrintfFormatsTextsOfAnyLength) {
  EXPECT_EQ("Worker Pool Thread #3", StringUtils::Printf("%s Thread #%i", "Worker Pool", 3));
  EXPECT_EQ("", StringUtils::Printf("%s", ""));
  // The long argument is followed by more output, so a result cut at some fixed buffer size would
  // lose the "!7".
  const std::string longText(5000, 'q');
  EXPECT_EQ(longText + "!7", StringUtils::Printf("%s!%d", longText.c_str(), 7));
}

TEST(StringUtilsTest, DuplicatesLiveInRuntimeMemory) {
  EXPECT_EQ(nullptr, StringUtils::StringDuplicate(nullptr));
  // The caller owns the duplicate and gives it back through Memory::Free, not free() or delete.
  char* copy = StringUtils::StringDuplicate("mscorlib.dll");
  ASSERT_NE(nullptr, copy);
  EXPECT_STREQ("mscorlib.dll", copy);
  Memory::Free(copy);

  const char16_t units[] = u"ab\u00E9";
  // The count of 3 leaves out the terminator, yet the copy must have one: sizeof(units) covers
  // four units, 8 bytes.
  char16_t* unitsCopy = StringUtils::Utf16Duplicate(units, 3);
  ASSERT_NE(nullptr, unitsCopy);
  EXPECT_EQ(0, memcmp(units, unitsCopy, sizeof(units)));  // terminator included
  Memory::Free(unitsCopy);
}

TEST(StringUtilsTest, EqualsAndEndsWith) {
  EXPECT_TRUE(StringUtils::Equals("abc", "abc"));
  EXPECT_FALSE(StringUtils::Equals("abc", "ABC"));
  EXPECT_FALSE(StringUtils::Equals("abc", "abcd"));

  EXPECT_TRUE(StringUtils::EndsWith("mscorlib.dll", ".dll"));
  EXPECT_TRUE(StringUtils::EndsWith("dll", "dll"));
  EXPECT_TRUE(StringUtils::EndsWith("dll", ""));
  EXPECT_FALSE(StringUtils::EndsWith("a.dll.bak", ".dll"));  // only in the middle
  // A suffix longer than the text must give false; subtracting the lengths without a check would
  // start the comparison before the text.
  EXPECT_FALSE(StringUtils::EndsWith("ll", "dll"));
}

TEST(StringUtilsTest, ToLowerUsesBothTablesAndLeavesTheGapAlone) {
  struct Case {
    char16_t unit;
    char16_t lower;
  };
  // The cases sit on the edges of the tables: 0x24CF and 0xFF21 are mapped, while 0x2C00 and
  // 0xFF20 lie between them and come back as they are. 0xFFFF is the highest value a unit can
  // have, so it also checks the upper end of the second table.
  const Case cases[] = {
      {u'A', u'a'},         {u'z', u'z'},         {u'@', u'@'},
      {0x00C9, 0x00E9},     {0x03A3, 0x03C3},     {0x0130, 0x0069},  // dotted capital I: simple mapping
      {0x0410, 0x0430},     {0x24B6, 0x24D0},     {0x24CF, 0x24E9},  // last unit of the low table
      {0x2C00, 0x2C00},     {0xFF20, 0xFF20},                        // between the tables: unchanged
      {0xFF21, 0xFF41},     {0xFF3A, 0xFF5A},     {0xFFFF, 0xFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lower, StringUtils::ToLower(c.unit)) << std::hex << int(c.unit);
}

TEST(StringUtilsTest, EqualsIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Case is folded per UTF-16 unit. U+10400 and U+10428 are a case pair, but they become D801 DC00
  // and D801 DC28, and since surrogates are not folded the texts differ. The pairs of unequal
  // length check that a text which is a prefix of the other does not count as equal.
  const Case cases[] = {
      {"Hello", "hELLO", true},
      {"", "", true},
      {"", "a", false},
      {"ab", "a", false},
      {"a", "ab", false},
      {"\xC3\x84\xC3\x96", "\xC3\xA4\xC3\xB6", true},          // umlauts
      {"\xEF\xBC\xA1", "\xEF\xBD\x81", true},                  // full-width A and a
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false},         // surrogates are not lower-cased
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\x80", true},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\x81", false},         // differ in the low unit only
  };
  for (const Case& c : cases) EXPECT_EQ(c.equal, StringUtils::EqualsIgnoringCase(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(StringUtilsTest, EqualsIgnoringCaseStopsAtTheTerminatorOfACutSequence) {
  // Exactly sized buffers: a decoder that takes the terminator as a continuation byte reads past them.
  const char text[] = {'a', '\xE0', 0};
  // Each heap block holds just the three bytes, so a memory checker can report any read at offset
  // 3.
  std::unique_ptr<char[]> left(new char[sizeof(text)]);
  std::unique_ptr<char[]> right(new char[sizeof(text)]);
  memcpy(left.get(), text, sizeof(text));
  memcpy(right.get(), text, sizeof(text));
  EXPECT_TRUE(StringUtils::EqualsIgnoringCase(left.get(), right.get()));
  // The cut lead byte must still count as content; if it were skipped or taken as the end, the
  // text would equal "a".
  EXPECT_FALSE(StringUtils::EqualsIgnoringCase(left.get(), "a"));
}

// Ill-formed and well-formed UTF-8 with Python's strict codec as the peer.
std::vector<std::string> Utf8Corpus() {
  std::vector<std::string> corpus = {
      "", "41", "c3a9", "e282ac", "f09f9880", "f48fbfbf", "efbfbf", "eda080edb080",
      "c080", "c1bf", "e08080", "e09fbf", "f0808080", "f08fbfbf",  // over-long forms
      "eda080", "edbfbf", "edb080",                                // surrogates
      "f4908080", "f5808080", "f8888080", "fc8480808080", "fe", "ff",  // beyond U+10FFFF
      "80", "bf", "c3", "e282", "f09f98", "41c3", "c341", "e28241", "f09f9841",  // stray and cut off
      "c3a9c3", "c0", "c2", "df", "e0", "ef", "f0", "f4", "f7",
      "c3a9" "00" "41",  // embedded NUL is a well-formed byte
  };
  // Every lead byte against continuation bytes around the valid ranges.
  const int seconds[] = {0x00, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xff};
  // 0x80 and 0xBF are the ends of the continuation range; 0x41 and 0xC0 lie outside it.
  const int thirds[] = {0x41, 0x80, 0xbf, 0xc0};
  char hex[16];
  // Yields 128 * 10 * 4 * 2 = 10,240 entries. The variant with a trailing 80 completes four-byte
  // sequences such as f0908080, while after a complete three-byte sequence the same byte is a
  // stray and makes the whole input invalid.
  for (int lead = 0x80; lead <= 0xff; ++lead) {
    for (int second : seconds) {
      for (int third : thirds) {
        snprintf(hex, sizeof(hex), "%02x%02x%02x", lead, second, third);
        corpus.push_back(hex);
        snprintf(hex, sizeof(hex), "%02x%02x%02x80", lead, second, third);
        corpus.push_back(hex);
      }
    }
  }
  return corpus;
}

TEST(StringUtilsTest, Utf8ToUtf16AgreesWithPythonsStrictCodec) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> corpus = Utf8Corpus();
  std::string input;
  for (const std::string& hex : corpus) input += (hex.empty() ? "-" : hex) + "\n";
  // An invalid input converts to an empty text, printed as "-".
  const char* script =
      "import sys\n"
      "for line in sys.stdin:\n"
      "    h = line.strip()\n"
      "    data = b'' if h == '-' else bytes.fromhex(h)\n"
      "    try:\n"
      "        out = data.decode('utf-8', 'strict').encode('utf-16-le')\n"
      "    except UnicodeDecodeError:\n"
      "        out = b''\n"
      "    print(out.hex() or '-')\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(corpus.size(), lines.size());
  size_t rejected = 0;
  for (size_t i = 0; i < corpus.size(); ++i) {
    // The length is passed along because the corpus has an embedded NUL: c3a90041 must give the
    // three units E9, 0 and 41, not stop after the first.
    const std::string bytes = FromHex(corpus[i]);
    const UTF16String units = StringUtils::Utf8ToUtf16(bytes.data(), bytes.size());
    EXPECT_EQ(lines[i], Utf16Hex(units)) << "UTF-8 bytes " << corpus[i];
    // The valid empty entry also prints "-" and is counted here, which is one case among thousands
    // and does not affect the check below.
    if (lines[i] == "-") ++rejected;
  }
  // The corpus must really exercise the rejection path.
  EXPECT_GT(rejected, corpus.size() / 2);
}

TEST(StringUtilsTest, OverLongNulConvertsToAnEmptyText) {
  EXPECT_TRUE(StringUtils::Utf8ToUtf16("\xC0\x80", 2).empty());
  // U+1F600 lies above U+FFFF and becomes the pair D83D DE00, so the result has three units. This
  // call gives no length and relies on the terminator.
  EXPECT_EQ(u"A\U0001F600", StringUtils::Utf8ToUtf16("A\xF0\x9F\x98\x80"));
}

TEST(StringUtilsTest, Utf16ToUtf8AgreesWithPythonIncludingLoneSurrogates) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // In the case of a high surrogate before a pair, D83D D83D DE00, the first unit stands alone and
  // the other two combine, giving eda0bd followed by f09f9880. A converter that consumed two units
  // after any high surrogate would lose that pair.
  const std::vector<UTF16String> corpus = {
      u"", u"A", u"\u00E9t\u00E9", u"\u20AC", u"\U0001F600x", u"\uFFFF",
      UTF16String(1, char16_t(0xDC00)),                                // lone low
      UTF16String{char16_t(0xD83D)},                                   // lone high before the terminator
      UTF16String{char16_t(0xD83D), u'A'},                             // high before a non-surrogate
      UTF16String{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},  // high before a pair
      UTF16String{char16_t(0xDE00), char16_t(0xD83D)},                 // reversed pair
  };
  std::string input;
  for (const UTF16String& units : corpus) input += Utf16Hex(units) + "\n";
  // surrogatepass keeps every unpaired surrogate as its own three-byte form and pairs the rest.
  const char* script =
      "import sys\n"
      "for line in sys.stdin:\n"
      "    h = line.strip()\n"
      "    data = b'' if h == '-' else bytes.fromhex(h)\n"
      "    text = data.decode('utf-16-le', 'surrogatepass')\n"
      "    print(text.encode('utf-8', 'surrogatepass').hex() or '-')\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(corpus.size(), lines.size());
  // Only a pointer is passed, so the text ends at its first zero unit; no corpus entry contains
  // one.
  for (size_t i = 0; i < corpus.size(); ++i)
    EXPECT_EQ(lines[i], BytesHex(StringUtils::Utf16ToUtf8(corpus[i].c_str()))) << "case " << i;
}

}  // namespace
