// The one UTF-8/UTF-16 converter: each of its settings, and the named conversions built on them, against
// Python's own codecs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/UnicodeConversion.h"
#include "Utilities/PythonReference.h"

namespace {

// The count starts at a wrong value on purpose. The converter has to set it on failure too, or the
// result would have 99 units and match no case.
std::vector<uint16_t> ToUnits(const std::string& utf8, bool* ok) {
  std::vector<uint16_t> units(utf8.size() + 1);
  size_t count = 99;
  *ok = ConvertUTF8ToUTF16(utf8.data(), utf8.size(), units.data(), count);
  units.resize(count);
  return units;
}

// The script splits each request line at blanks, so an empty text needs a visible "-" to remain a
// field.
std::string Hex(const void* data, size_t bytes) {
  return bytes == 0 ? std::string("-") : python_reference::ToHex(static_cast<const unsigned char*>(data), bytes);
}

TEST(UnicodeConversion, UTF8ToUnits) {
  struct Case {
    const char* what;
    std::string utf8;
    bool ok;
    std::vector<uint16_t> units;
  };
  // There are three outcomes. Well-formed text converts in full. A character cut off at the end is
  // dropped and the call still succeeds, so "ab" with E2 82 gives 0x61 and 0x62. Ill-formed bytes
  // fail the call and leave no units, even those of good text before them. A final C0 counts as
  // ill-formed and not as cut, because no valid sequence starts with it.
  const Case cases[] = {
      {"ascii", "Ab", true, {0x41, 0x62}},
      {"beyond the basic plane", "A\xF0\x9F\x98\x80", true, {0x41, 0xFFFD}},
      {"two and three bytes", "\xC3\x9C\xE2\x82\xAC", true, {0xDC, 0x20AC}},
      {"cut last character", "ab\xE2\x82", true, {0x61, 0x62}},
      {"cut four-byte character", "a\xF0\x9F\x98", true, {0x61}},
      {"C0 in the middle", "a\xC0\x80z", false, {}},
      {"C0 at the end", "ab\xC0", false, {}},
      {"overlong three bytes", "\xE0\x80\xAF", false, {}},
      // Not well formed after 0xED: the surrogate range cannot be encoded at all.
      {"encoded surrogate", "a\xED\xA0\x80", false, {}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, {}},
      {"stray continuation", "a\x80", false, {}},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", false, {}},
      {"empty", "", true, {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(ToUnits(c.utf8, &ok), c.units) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
  }
}

TEST(UnicodeConversion, TheResultCodesAndStopping) {
  // 'a' and a three-byte character: four bytes that become two units.
  const uint8_t text[] = {'a', 0xE2, 0x82, 0xAC};
  uint16_t out[4];
  size_t written = 0;
  const auto stop = IllFormedUTF8::kStop;
  const auto one = BeyondBasicPlane::kReplacementCharacter;
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 4, out, 4, written, stop, one), kConversionOK);
  // With three bytes the lead E2 asks for three but finds two, so only the 'a' has been written.
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 3, out, 4, written, stop, one), kConversionSourceExhausted);
  EXPECT_EQ(written, 1u);
  // One unit of room is used up by the 'a', and the second character no longer fits.
  EXPECT_EQ(ConvertUTF8ToUTF16Units(text, 4, out, 1, written, stop, one), kConversionTargetExhausted);
  // A pair is written whole or not at all.
  const uint8_t emoji[] = {0xF0, 0x9F, 0x98, 0x80};
  EXPECT_EQ(ConvertUTF8ToUTF16Units(emoji, 4, out, 1, written, IllFormedUTF8::kReplace,
                                    BeyondBasicPlane::kSurrogatePair),
            kConversionTargetExhausted);
  EXPECT_EQ(written, 0u);
  // The same four bytes fit into one unit here, because this setting writes a single U+FFFD in
  // place of a pair.
  EXPECT_EQ(ConvertUTF8ToUTF16Units(emoji, 4, out, 1, written, stop, one), kConversionOK);
  EXPECT_EQ(out[0], 0xFFFD);
  // A low surrogate with no high one before it.
  const uint16_t lone[] = {0xDC00, 0x41};
  uint8_t bytes[8];
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(lone, 2, bytes, 8, written, LoneSurrogate::kStop), kConversionSourceIllegal);
  // A high surrogate followed by something that is not a low one stops the conversion as well.
  const uint16_t highThenLetter[] = {0xD83D, 0x41};
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(highThenLetter, 2, bytes, 8, written, LoneSurrogate::kStop),
            kConversionSourceIllegal);
  // 0xD83D encoded as it stands takes three bytes, ED A0 BD. They fill the buffer, so the letter
  // after it has no room.
  EXPECT_EQ(ConvertUTF16ToUTF8Bytes(highThenLetter, 2, bytes, 3, written, LoneSurrogate::kEncodeAsIs),
            kConversionTargetExhausted);
}

TEST(UnicodeConversion, UnitsToUTF8MatchPythonsEncoder) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Pairs, lone surrogates (encoded as they are, as Python's surrogatepass does) and every length.
  const std::vector<uint16_t> units = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0xD83D, 0xDE00, 0xDBFF, 0xDFFF,
                                       0xD800, 0x42, 0xDC00, 0xE000, 0xD800};
  // Four bytes per unit are more than enough: a single unit takes at most three, and a pair takes
  // four for its two units.
  std::vector<char> out(units.size() * 4);
  size_t count = 0;
  ASSERT_TRUE(ConvertUTF16ToUTF8(units.data(), units.size(), out.data(), count));
  const std::string engine = python_reference::ToHex(reinterpret_cast<const unsigned char*>(out.data()), count);
  std::string input;
  // The units travel as decimal numbers, one per line, and the script packs them back into
  // little-endian 16-bit values.
  for (uint16_t u : units) input += std::to_string(u) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(R"PY(
import struct, sys
units = [int(line) for line in sys.stdin if line.strip()]
text = struct.pack('<%dH' % len(units), *units).decode('utf-16-le', 'surrogatepass')
print(text.encode('utf-8', 'surrogatepass').hex())
)PY",
                                    input, &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(engine, lines[0]);
  // A surrogate pair must come out as one four-byte character, not as two three-byte surrogates.
  EXPECT_EQ(engine.substr(engine.find("f09f9880"), 8), "f09f9880");
}

// Every setting of both directions over one table of inputs (hand-picked edges, then random text biased
// towards lead, continuation and surrogate values), each against the codec's own answer: the units or
// bytes written and the result code. Where the codec stops, the text before the stop is its decoding of
// the bytes before it; the code for a stop is the lead byte's rule (exhausted when it asks for more bytes
// than are left), which is written out in the reference because the codec words it differently.
TEST(UnicodeConversion, EverySettingAgreesWithPythonsCodecs) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Each reply has four fields: the text and code of the lenient setting, then those of the
  // stopping one. The codes are compared as numbers, with 0 for success, 1 for an exhausted source
  // and 3 for ill-formed input, so the script must change if the ConversionResult values do. For
  // E2 41 the stop code is 1: the lead asks for three bytes and two are left, which counts before
  // the 41 is judged. UTF-16 input has no such case; a high surrogate at the very end gives 3.
  const char* script = R"PY(
import sys
def lead_length(b):
    return 0 if b < 0xC0 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4 if b < 0xF8 else 0
def hexed(b):
    return b.hex() if b else '-'
for line in sys.stdin:
    kind, h = line.split()
    data = b'' if h == '-' else bytes.fromhex(h)
    if kind == 'u8':
        replaced = data.decode('utf-8', 'replace').encode('utf-16-le')
        try:
            data.decode('utf-8')
            replace_code, text, stop_code = 0, data.decode('utf-8'), 0
        except UnicodeDecodeError as e:
            replace_code, text = 3, data[:e.start].decode('utf-8')
            lead, n = data[e.start], lead_length(data[e.start])
            stop_code = 3 if n == 0 or lead < 0xC2 or lead > 0xF4 else 1 if n > len(data) - e.start else 3
        one = ''.join(c if ord(c) <= 0xFFFF else '\ufffd' for c in text).encode('utf-16-le')
        print(hexed(replaced), replace_code, hexed(one), stop_code)
    else:
        passed = data.decode('utf-16-le', 'surrogatepass').encode('utf-8', 'surrogatepass')
        try:
            stopped, stop_code = data.decode('utf-16-le').encode('utf-8'), 0
        except UnicodeDecodeError as e:
            stopped, stop_code = data[:e.start].decode('utf-16-le').encode('utf-8'), 3
        print(hexed(passed), 0, hexed(stopped), stop_code)
)PY";
  std::vector<std::string> utf8 = {
      "", "Ab", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "a\x80z", "\x80\x80", "a\xE2\x82",
      "\xE2\x82z", "\xE2\x41", "\xF0\x9F\x98", "\xC0\xAFz", "\xC0", "\xE0\x80\xAF", "x\xED\xA0\x80y",
      "\xED\x9F\xBF", "\xF4\x90\x80\x80", "\xF5\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xE2\x82\xC3\xA9",
      "\xF0\x80\x80\x41\xED\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80"};
  std::vector<std::vector<uint16_t>> utf16 = {
      {},       {0x41},           {0xD83D, 0xDE00}, {0xDBFF, 0xDFFF}, {0xD800}, {0xDC00, 0x41}, {0xD83D, 0x41},
      {0xD83D, 0xD83D, 0xDE00}, {0xDE00, 0xD83D}, {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, {0xE000, 0xD800}};
  std::mt19937 rng(38);
  const unsigned char bytes[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  // Values at the limits between one, two and three encoded bytes, and at both ends of each
  // surrogate half.
  const uint16_t units[] = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    std::vector<uint16_t> sixteen;
    const int count = static_cast<int>(rng() % 10);
    for (int i = 0; i < count; ++i) {
      text.push_back(rng() % 2 ? char(bytes[rng() % sizeof(bytes)]) : char(rng() & 0xFF));
      // Both inputs grow by one element per step, so each round adds a UTF-8 and a UTF-16 text of
      // the same element count.
      sixteen.push_back(rng() % 2 ? units[rng() % (sizeof(units) / sizeof(units[0]))] : uint16_t(rng()));
    }
    utf8.push_back(text);
    utf16.push_back(sixteen);
  }
  std::string request;
  // All UTF-8 lines go first. The replies keep this order, so the answer for UTF-16 input i is at
  // utf8.size() + i.
  for (const std::string& text : utf8) request += "u8 " + Hex(text.data(), text.size()) + "\n";
  // Two bytes per unit, dumped as they lie in memory. The script reads them as little-endian, so
  // this relies on a little-endian machine.
  for (const auto& text : utf16) request += "u16 " + Hex(text.data(), text.size() * 2) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, request, &lines));
  ASSERT_EQ(lines.size(), utf8.size() + utf16.size());

  // Builds the same line the script prints, so that both texts and both codes are compared in one
  // step.
  auto answer = [](const std::string& first, ConversionResult firstCode, const std::string& second,
                   ConversionResult secondCode) {
    return first + " " + std::to_string(firstCode) + " " + second + " " + std::to_string(secondCode);
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    const std::string& text = utf8[i];
    const auto* source = reinterpret_cast<const uint8_t*>(text.data());
    // The converter is told of text.size() units only. The extra one keeps its 0xAAAA unless
    // something writes past the limit, and it gives empty input a real buffer.
    std::vector<UTF16> replaced(text.size() + 1, 0xAAAA), one(text.size() + 1, 0xAAAA);
    size_t replacedCount = 0, oneCount = 0;
    // Units never outnumber the bytes, so the target cannot run out here and the code depends on
    // the input alone.
    const ConversionResult replaceCode =
        ConvertUTF8ToUTF16Units(source, text.size(), replaced.data(), text.size(), replacedCount,
                                IllFormedUTF8::kReplace, BeyondBasicPlane::kSurrogatePair);
    const ConversionResult stopCode = ConvertUTF8ToUTF16Units(source, text.size(), one.data(), text.size(), oneCount,
                                                              IllFormedUTF8::kStop,
                                                              BeyondBasicPlane::kReplacementCharacter);
    EXPECT_EQ(replaced[text.size()], 0xAAAA);
    EXPECT_EQ(answer(Hex(replaced.data(), replacedCount * 2), replaceCode, Hex(one.data(), oneCount * 2), stopCode),
              lines[i])
        << "UTF-8 input " << Hex(text.data(), text.size());

    // The named conversions are these settings with their callers' answers.
    int length = -1;
    std::vector<UTF16> named(text.size() + 1);
    // This name returns true only when nothing had to be replaced, although the converted text is
    // delivered either way.
    EXPECT_EQ(ConvertUTF8toUTF16(text.data(), text.size(), named.data(), length), replaceCode == kConversionOK);
    EXPECT_EQ(Hex(named.data(), static_cast<size_t>(length) * 2), Hex(replaced.data(), replacedCount * 2));
    size_t unitCount = 99;
    // Here a character cut off at the end still counts as success; only ill-formed bytes make it
    // false.
    EXPECT_EQ(ConvertUTF8ToUTF16(text.data(), text.size(), named.data(), unitCount),
              stopCode != kConversionSourceIllegal);
    // On ill-formed input the named conversion reports zero units, while the direct call keeps
    // what came before the stop. For "a\x80z" the direct count is 1 and this one is 0.
    EXPECT_EQ(unitCount, stopCode == kConversionSourceIllegal ? 0 : oneCount);
  }
  for (size_t i = 0; i < utf16.size(); ++i) {
    const std::vector<uint16_t>& text = utf16[i];
    // Four bytes per unit cannot run out, as a single unit takes at most three. The extra byte
    // keeps the buffer real for empty input.
    std::vector<uint8_t> passed(text.size() * 4 + 1), stopped(text.size() * 4 + 1);
    size_t passedCount = 0, stoppedCount = 0;
    const ConversionResult passCode = ConvertUTF16ToUTF8Bytes(text.data(), text.size(), passed.data(),
                                                              text.size() * 4, passedCount, LoneSurrogate::kEncodeAsIs);
    // This setting stops at the first unpaired surrogate and keeps the bytes before it: 0xD83D,
    // 0x41 gives no bytes, and 0xE000, 0xD800 gives the three bytes of the first unit.
    const ConversionResult stopCode = ConvertUTF16ToUTF8Bytes(text.data(), text.size(), stopped.data(),
                                                              text.size() * 4, stoppedCount, LoneSurrogate::kStop);
    EXPECT_EQ(answer(Hex(passed.data(), passedCount), passCode, Hex(stopped.data(), stoppedCount), stopCode),
              lines[utf8.size() + i])
        << "UTF-16 input " << Hex(text.data(), text.size() * 2);
    std::vector<char> named(text.size() * 4 + 1);
    size_t byteCount = 99;
    // Lone surrogates are passed through by this name, so no input in the table makes it fail.
    EXPECT_TRUE(ConvertUTF16ToUTF8(text.data(), text.size(), named.data(), byteCount));
    EXPECT_EQ(Hex(named.data(), byteCount), Hex(passed.data(), passedCount));
  }
}

}  // namespace
