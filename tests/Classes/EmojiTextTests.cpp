// The emoji test the on-screen keyboard refuses text with, over composed character sequences: pairs in
// U+1D000..U+1F9FF, sequences ending in a keycap or starting with the raised hands, single units in the
// symbol blocks, and nothing else.
#include <gtest/gtest.h>

#include <cstring>

#include "Classes/OrvexAppController+Rendering.h"

namespace {

TEST(EmojiText, ComposedSequencesAreTestedByTheirFirstTwoUnits) {
  struct Case {
    const char* text;
    bool emoji;
  };
  const Case cases[] = {
      {"", false},
      {"hello", false},
      {"\xF0\x9F\x98\x80", true},              // U+1F600, a pair
      {"a\xF0\x9F\x98\x80" "b", true},         // anywhere in the text
      {"\xF0\x9D\x84\x9E", true},              // U+1D11E, the start of the pairs' range
      {"\xF0\x9F\xA7\x80", true},              // U+1F9C0
      {"\xF0\x9F\xA9\xB0", false},             // U+1FA70, past the range
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true},  // a thumb with a skin tone: one sequence
      {"\xE2\x82\xAC", false},                 // U+20AC, below the symbols
      {"\xE2\x84\xA2", true},                  // U+2122, a single unit in U+2100..U+27FF
      {"\xE2\x9C\x8A", true},                  // U+270A alone
      {"\xE2\x9C\x8A\xEF\xB8\x8F", true},      // U+270A with a variation selector: u in U+270A..U+270D
      {"1\xE2\x83\xA3", true},                 // 1 and the enclosing keycap
      {"1\xEF\xB8\x8F\xE2\x83\xA3", false},    // the selector comes second, so the keycap is not v
      {"e\xCC\x81", false},                    // e and a combining acute accent
      {"\xE2\xAC\x85", true},                  // U+2B05
      {"\xE2\xA4\x80", true},                  // U+2900
      {"\xE2\xA6\x80", false},                 // U+2980, between the blocks
      {"\xFF", false},                         // ill-formed: U+FFFD
      {"\xED\xA0\x80", false},                 // an encoded lone surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(OrvexStringContainsEmoji(c.text, std::strlen(c.text)), c.emoji) << c.text;
  EXPECT_FALSE(OrvexStringContainsEmoji(nullptr, 4));
}

}  // namespace
