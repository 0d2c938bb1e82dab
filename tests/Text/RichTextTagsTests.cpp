// Rich-text markup: which texts make which tags, their values, and unbalanced markup dropped whole.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Text/RichTextTags.h"

namespace {

// Feeds UTF-16 texts to the tag parser and compares the records that come back: first start,
// length and a kind made of bit flags, then the values read from the attributes. Parse hands over
// a pointer and a length, so nothing depends on a terminator. In paired markup the opening and
// closing tags are separate records in text order, which is why the value checks read the even
// positions.
dynamic_array<RichTextTag> Parse(const std::u16string& text) {
  return ParseRichTextTags(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()));
}

// Packs the channels as red, green, blue, alpha from the top byte down, so one comparison covers
// all four and opaque red reads 0xFF0000FF. Each channel is widened before its shift, because a
// byte promoted to int could overflow when moved up by 24.
uint32_t Rgba(const ColorRGBA32& c) {
  return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}

}  // namespace

TEST(RichTextTags, KindsStartsAndLengths) {
  const struct {
    // Lengths include the brackets: in a<b>c</b> the opening tag starts at 1 with length 3, and
    // the closing one starts at 5 with length 4.
    std::u16string text;
    std::vector<std::pair<int32_t, int32_t>> startAndLength;
    std::vector<int32_t> kinds;
  } cases[] = {
      {u"a<b>c</b>", {{1, 3}, {5, 4}}, {kTagBold, kTagBold | kTagClosing}},
      {u"<I>x</i>", {{0, 3}, {4, 4}}, {kTagItalic, kTagItalic | kTagClosing}},
      {u"<color=red>r</color>", {{0, 11}, {12, 8}}, {kTagColor, kTagColor | kTagClosing}},
      {u"<SIZE=20>s</size>", {{0, 9}, {10, 7}}, {kTagSize, kTagSize | kTagClosing}},
      {u"<material=2>m</material>", {{0, 12}, {13, 11}}, {kTagMaterial, kTagMaterial | kTagClosing}},
      // A quad closes itself with a record of no characters.
      {u"<quad size=12 x=0.5>", {{0, 20}, {0, 0}}, {kTagQuad | kTagSize, kTagQuad | kTagSize | kTagClosing}},
      // Not tags: no word, a word running on, a lone '<' at the end.
      {u"<bold>x</bold> <c> a<", {}, {}},
      // Unbalanced or crossed markup is dropped whole.
      {u"<b>x", {}, {}},
      {u"<b><i>x</b></i>", {}, {}},
      {u"x</b>", {}, {}},
  };
  for (const auto& c : cases) {
    const dynamic_array<RichTextTag> tags = Parse(c.text);
    // Fatal, because the loop below indexes the expected lists by the parsed count.
    ASSERT_EQ(tags.size(), c.kinds.size()) << std::string(c.text.begin(), c.text.end());
    for (size_t t = 0; t < tags.size(); ++t) {
      EXPECT_EQ(tags[t].start, c.startAndLength[t].first);
      EXPECT_EQ(tags[t].length, c.startAndLength[t].second);
      EXPECT_EQ(tags[t].kind, c.kinds[t]);
    }
  }
}

TEST(RichTextTags, ValuesOfColourSizeMaterialAndQuads) {
  dynamic_array<RichTextTag> tags = Parse(u"<color=#f00>a</color><color=\"#00ff0080\">b</color><color=#12345>c</color>");
  ASSERT_EQ(tags.size(), 6u);
  // Three digits are doubled, so f00 means ff0000, and a missing alpha becomes ff. Eight digits
  // carry their own alpha, as in the next check, where the quotes are dropped too.
  EXPECT_EQ(Rgba(tags[0].color), 0xFF0000FFu);
  EXPECT_EQ(Rgba(tags[2].color), 0x00FF0080u);
  EXPECT_EQ(Rgba(tags[4].color), 0xFFFFFFFFu);  // five digits: white
  tags = Parse(u"<quad material=3 size='40' x=0.25 y=.5 width=0.5 height=2 color=blue>");
  ASSERT_EQ(tags.size(), 2u);
  // Material, size and colour each set a flag in the kind; position, width and height set none.
  EXPECT_EQ(tags[0].kind, kTagQuad | kTagMaterial | kTagSize | kTagColor);
  EXPECT_EQ(tags[0].material, 3);
  EXPECT_EQ(tags[0].size, 40);
  EXPECT_EQ(tags[0].x, 0.25f);
  EXPECT_EQ(tags[0].y, 0.5f);
  EXPECT_EQ(tags[0].width, 0.5f);
  EXPECT_EQ(tags[0].height, 2.0f);
  EXPECT_EQ(Rgba(tags[0].color), 0x0000FFFFu);
}

TEST(RichTextTags, NumbersAreDigitsOnlyAndSaturate) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"12", 12}, {"12px", 12}, {"", 0}, {"-5", 0}, {"+5", 0}, {" 5", 0},
               {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(ParseTagDigits(c.text), c.value) << c.text;
  // Through the tags: a signed or overflowing value cannot turn negative.
  dynamic_array<RichTextTag> tags = Parse(u"<size=-30>a</size><material=4294967297>b</material>");
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0].size, 0);
  // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits; saturating gives the largest int32_t
  // instead.
  EXPECT_EQ(tags[2].material, 2147483647);
}
