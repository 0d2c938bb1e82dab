// Colour strings: a table of hand-picked texts, every colour name in several letter cases, and random
// "#" strings checked against a reference in Python built on int(..., 16).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/HtmlColor.h"
#include "Utilities/PythonReference.h"

namespace {

// Every rejected text in this file is expected to leave this value behind, and "#fff" gives the
// same bits, so the returned flag is what tells a rejected text from white.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Red goes in the lowest byte and alpha in the highest, as in the Python reference: (0x1a, 0x2b,
// 0x3c, 0x4d) packs to 0x4d3c2b1a. The channels are widened before the shift because a uint8_t
// promotes to signed int, where 0xff << 24 does not fit.
uint32_t Packed(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
         (static_cast<uint32_t>(a) << 24);
}

// Starts from a colour that is not white, so the reset to white on failure shows.
bool Parse(const char* text, uint32_t* packed) {
  ColorRGBA32 out(1, 2, 3, 4);
  // The colour is handed back on failure as well, so that callers can compare what a rejected text
  // left in it.
  const bool ok = ParseHtmlColor(text, out);
  *packed = out.GetPacked();
  return ok;
}

TEST(ParseHtmlColor, TableOfTexts) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t packed;
  };
  // Three, four, six or eight digits are accepted. The short forms double each digit, so "#F80"
  // becomes ff 88 00, and a text without alpha digits gets alpha 0xff. Names have to match as a
  // whole: "re", "redd" and "red " all fail.
  const Case cases[] = {
      {"#fff", true, kOpaqueWhite},
      {"#1a2b3c4d", true, Packed(0x1a, 0x2b, 0x3c, 0x4d)},
      {"#1A2B3C", true, Packed(0x1a, 0x2b, 0x3c, 0xff)},
      {"#F80", true, Packed(0xff, 0x88, 0x00, 0xff)},
      {"#f80c", true, Packed(0xff, 0x88, 0x00, 0xcc)},
      {"#0000", true, Packed(0, 0, 0, 0)},
      {"#00000000", true, 0},
      {"#1a2b3", false, kOpaqueWhite},
      {"#1a", false, kOpaqueWhite},
      {"#1a2b3c4", false, kOpaqueWhite},
      {"#gg0000", false, kOpaqueWhite},
      {"#12345g", false, kOpaqueWhite},
      {"#a1b2c3d4e5", false, kOpaqueWhite},
      {"#a1b2c3d4e", false, kOpaqueWhite},
      {"# fff", false, kOpaqueWhite},
      {"#fff ", false, kOpaqueWhite},
      {"##fff", false, kOpaqueWhite},
      {"#0x12", false, kOpaqueWhite},
      {"#+fff", false, kOpaqueWhite},
      {"fff", false, kOpaqueWhite},
      {"RED", true, Packed(255, 0, 0, 255)},
      {"Grey", true, Packed(128, 128, 128, 255)},
      {"gray", false, kOpaqueWhite},
      {"re", false, kOpaqueWhite},
      {"redd", false, kOpaqueWhite},
      {"red ", false, kOpaqueWhite},
      {" red", false, kOpaqueWhite},
      {"#red", false, kOpaqueWhite},
      {"", false, kOpaqueWhite},
      {"#", false, kOpaqueWhite},
      {nullptr, false, kOpaqueWhite},
  };
  for (const Case& c : cases) {
    uint32_t packed = 0;
    const bool ok = Parse(c.text, &packed);
    const char* label = c.text != nullptr ? c.text : "(null)";
    EXPECT_EQ(ok, c.ok) << label;
    // EXPECT_EQ prints both values in decimal. The hex copy lets the channels be read off two
    // digits at a time, alpha first.
    EXPECT_EQ(packed, c.packed) << label << std::hex << " got 0x" << packed;
  }
}

TEST(ParseHtmlColor, EveryNameInAnyLetterCase) {
  struct Named {
    const char* name;
    uint8_t r, g, b;
  };
  // Cyan and aqua share a colour, as do fuchsia and magenta, so a mix-up within such a pair would
  // go unnoticed here. Lime is the full green of 255, while green is 128.
  const Named names[] = {
      {"red", 255, 0, 0},         {"cyan", 0, 255, 255},      {"blue", 0, 0, 255},      {"darkblue", 0, 0, 160},
      {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128},  {"yellow", 255, 255, 0},  {"lime", 0, 255, 0},
      {"fuchsia", 255, 0, 255},   {"white", 255, 255, 255},   {"silver", 192, 192, 192}, {"grey", 128, 128, 128},
      {"black", 0, 0, 0},         {"orange", 255, 165, 0},    {"brown", 165, 42, 42},   {"maroon", 128, 0, 0},
      {"green", 0, 128, 0},       {"olive", 128, 128, 0},     {"navy", 0, 0, 128},      {"teal", 0, 128, 128},
      {"aqua", 0, 255, 255},      {"magenta", 255, 0, 255},
  };
  for (const Named& n : names) {
    std::string lower = n.name, upper = n.name, alternating = n.name;
    for (size_t i = 0; i < upper.size(); ++i) {
      // This offset holds for lower-case ASCII letters alone, so a name added to the table must
      // contain nothing else.
      upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
      // Odd positions take the capital, which turns "red" into "rEd".
      if (i % 2 == 1) alternating[i] = upper[i];
    }
    for (const std::string& text : {lower, upper, alternating}) {
      uint32_t packed = 0;
      EXPECT_TRUE(Parse(text.c_str(), &packed)) << text;
      EXPECT_EQ(packed, Packed(n.r, n.g, n.b, 255)) << text;
    }
  }
}

// Input lines: the text as hex bytes. Output: "1 rrggbbaa-packed" or "0 ffffffff" per line.
const char* kHexReferenceScript = R"PY(
import sys
HEX = b'0123456789abcdefABCDEF'
for line in sys.stdin:
    field = line.strip()
    text = b'' if field == '-' else bytes.fromhex(field)
    digits = text[1:]
    # int(..., 16) alone would also take signs, blanks, underscores and a 0x prefix.
    ok = text[:1] == b'#' and len(digits) in (3, 4, 6, 8) and all(c in HEX for c in digits)
    if not ok:
        print('0 ffffffff')
        continue
    d = digits.decode('ascii')
    if len(d) <= 4:
        d = ''.join(ch * 2 for ch in d)
    channels = [int(d[i:i + 2], 16) for i in range(0, len(d), 2)]
    if len(channels) == 3:
        channels.append(255)
    packed = channels[0] | (channels[1] << 8) | (channels[2] << 16) | (channels[3] << 24)
    print('1 %08x' % packed)
)PY";

TEST(ParseHtmlColor, RandomHashStringsMatchPythonReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(77u);
  const std::string hexDigits = "0123456789abcdefABCDEF";
  // The sign, blank, underscore and x characters are ones that Python's int(..., 16) can tolerate.
  // The last two bytes form one UTF-8 character, but a single byte is drawn, so the text then
  // holds half of it.
  const std::string intruders = "gGxX_ +-#z\xc3\xa9";
  std::vector<std::string> texts;
  for (int i = 0; i < 20000; ++i) {
    const size_t length = rng() % 11;
    std::string t = "#";
    for (size_t j = 0; j < length; ++j) t += hexDigits[rng() % hexDigits.size()];
    // A third of the strings get one character that is not a hex digit.
    if (length > 0 && rng() % 3 == 0) t[1 + rng() % length] = intruders[rng() % intruders.size()];
    texts.push_back(t);
  }
  // Sending the bytes as hex keeps blanks and invalid UTF-8 intact, since the script strips its
  // input lines.
  std::string input;
  for (const std::string& t : texts)
    input += python_reference::ToHex(reinterpret_cast<const unsigned char*>(t.data()), t.size()) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kHexReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), texts.size());
  int failures = 0, successes = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    uint32_t packed = 0;
    const bool ok = Parse(texts[i].c_str(), &packed);
    char expected[32];
    // The format has to equal the script's output to the character: "#f80" gives "1 ff0088ff".
    std::snprintf(expected, sizeof(expected), "%d %08" PRIx32, ok ? 1 : 0, packed);
    if (ok) ++successes;
    // The counter moves on each mismatch, but only the first ten are printed, so one systematic
    // error does not flood the log.
    if (lines[i] != expected && ++failures <= 10)
      ADD_FAILURE() << "'" << texts[i] << "': ours " << expected << ", reference " << lines[i];
  }
  EXPECT_EQ(failures, 0);
  // Guards against a run that compares almost nothing but rejections. Four of the eleven lengths
  // are valid and two thirds of the texts stay unspoiled, so about 20000 * 4/11 * 2/3 = 4800
  // successes are expected.
  EXPECT_GT(successes, 2000);
}

}  // namespace
