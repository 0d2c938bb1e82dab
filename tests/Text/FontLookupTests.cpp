// A font's glyph lookups: case folding, the table for the common glyphs and the sorted list for the
// rest, size and style overrides, and what loading does to stored data.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Foundation/LogCapture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"

namespace {

// Fills fonts by hand with glyph records whose advance doubles as an identity: a test reads an
// advance back and knows from the number which record the lookup chose. SetGlyphs stores the
// records in the given order and rebuilds the lookup before a test queries it. m_ConvertCase
// decides how a code becomes an index and, when it is kDynamicFont, lets size and style take part
// in the match. The last two tests call AfterLoad instead and check what it changes in the stored
// data.
CharacterInfo Glyph(int32_t index, float advance, int32_t size = 0, uint32_t style = 0) {
  CharacterInfo glyph;
  // A negative index wraps to its unsigned pattern, so -23 is stored as 4294967273; the lookup has
  // to read it back as signed to match.
  glyph.index = static_cast<uint32_t>(index);
  glyph.advance = advance;
  glyph.vert = Rectf(0, 0, advance, -advance);
  glyph.size = size;
  glyph.style = style;
  return glyph;
}

void SetGlyphs(Font& font, std::initializer_list<CharacterInfo> glyphs) {
  // Advances are multiplied by the tracking, so a factor of 1 makes lookups return the stored
  // numbers unchanged.
  font.m_Tracking = 1;  // as the reset step of a new font leaves it
  for (const CharacterInfo& glyph : glyphs) font.m_CharacterRects.push_back(glyph);
  font.RebuildCharacterLookup();
}

}  // namespace

TEST(FontLookup, ConstructionAndResetDefaults) {
  Font font(kMemBaseObject, CreationMode::Register);
  EXPECT_EQ(font.m_CharacterSpacing, 1);
  EXPECT_EQ(font.m_CharacterPadding, 0);
  EXPECT_FLOAT_EQ(font.m_PixelScale, 0.1f);
  // Values other than the expected ones, so the checks below pass only if Reset writes these
  // fields.
  font.m_ConvertCase = 2;
  font.m_AsciiStartOffset = 5;
  font.Reset();
  EXPECT_EQ(font.m_Tracking, 1.0f);
  EXPECT_FLOAT_EQ(font.m_LineSpacing, 0.1f);
  EXPECT_EQ(font.m_AsciiStartOffset, 0);
  EXPECT_EQ(font.m_ConvertCase, 0);
}

// With mode 0 the start offset is subtracted from the whole code: 'A' is 65, and 65 - 32 gives 33.
// Modes 1 and 2 fold the low byte to upper or lower case. That byte is signed, so 0xE9, which is
// 233, becomes 233 - 256 = -23. No row combines folding with an offset.
TEST(FontLookup, CodesConvertThroughCaseAndStartOffset) {
  const struct {
    int32_t convertCase;
    int32_t offset;
    uint32_t code;
    int32_t index;
  } cases[] = {
      {0, 0, 'A', 'A'},     {0, 32, 'A', 'A' - 32},   {2, 0, 'A', 'a'},   {1, 0, 'a', 'A'},
      {1, 0, 'A', 'A'},     {2, 0, 0x141, 'a'},       // the low byte only, then folded
      {1, 0, 0xE9, -23},    {2, 0, 0xFF, -1},         // the low byte read signed
      {0, 0, 0x20AC, 0x20AC},
  };
  for (const auto& c : cases) {
    Font font(kMemBaseObject, CreationMode::Register);
    font.m_ConvertCase = c.convertCase;
    font.m_AsciiStartOffset = c.offset;
    EXPECT_EQ(font.ConvertCharacter(c.code), c.index) << c.convertCase << " " << c.code;
  }
}

TEST(FontLookup, FoldedCodeFindsTheGlyphOfTheOtherCase) {
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = 1;
  // Only the capital is stored: 'a' folds to 'A' and is found, while 'b' folds to 'B' and is
  // missed.
  SetGlyphs(font, {Glyph('A', 7)});
  EXPECT_EQ(font.GetCharacterAdvance('a', 0, 0), 7.0f);
  EXPECT_TRUE(font.HasCharacter('a', 0, 0));
  EXPECT_FALSE(font.HasCharacter('b', 0, 0));
}

TEST(FontLookup, IndicesBelowZeroAreLookedUpInTheSortedList) {
  // Case-folded codes from 128 on read their low byte signed; a glyph stored at such an index is found
  // there, and one that is missing reads nothing before the table.
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = 1;
  // The glyph at 255 is a decoy: if the folded 0xFF were read unsigned, it would be found there
  // instead of missed at -1.
  SetGlyphs(font, {Glyph(-23, 9), Glyph(255, 4)});
  EXPECT_EQ(font.GetCharacterAdvance(0xE9, 0, 0), 9.0f);
  Rectf vert, uv;
  bool flipped = true;
  EXPECT_TRUE(font.GetCharacterInfo(0xE9, 0, 0, vert, uv, flipped));
  EXPECT_EQ(vert.width, 9.0f);
  EXPECT_TRUE(font.HasCharacter(0xE9, 0, 0));
  EXPECT_FALSE(font.HasCharacter(0xFF, 0, 0));  // -1, not entry 255
  EXPECT_FALSE(font.GetCharacterInfo(0xFE, 0, 0, vert, uv, flipped));
  // The rectangle still held width 9 from the successful lookup above, so 0 shows that a miss
  // clears the output.
  EXPECT_EQ(vert.width, 0.0f);
  EXPECT_FALSE(flipped);
}

TEST(FontLookup, TrackingScalesTheAdvance) {
  Font font(kMemBaseObject, CreationMode::Register);
  SetGlyphs(font, {Glyph('x', 4)});
  // Set after SetGlyphs, which puts the tracking back to 1. No rebuild follows, because the factor
  // is applied when the advance is read: 4 x 1.5 = 6.
  font.m_Tracking = 1.5f;
  EXPECT_EQ(font.GetCharacterAdvance('x', 0, 0), 6.0f);
  EXPECT_EQ(font.GetCharacterAdvance('y', 0, 0), 0.0f);
}

TEST(FontLookup, DuplicateKeysKeepTheLaterTableEntryAndTheFirstListEntry) {
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = Font::kDynamicFont;
  // Plain 'a' lives in the table, where the second record overwrites the first, giving 2. Code
  // 0x400 and the sized 'a' go to the sorted list, where the search returns the first of equal
  // keys, giving 3 and 5. The font is dynamic so that size 30 counts as part of the key.
  SetGlyphs(font, {Glyph('a', 1), Glyph('a', 2), Glyph(0x400, 3), Glyph(0x400, 4), Glyph('a', 5, 30), Glyph('a', 6, 30)});
  EXPECT_EQ(font.GetCharacterAdvance('a', 0, 0), 2.0f);
  EXPECT_EQ(font.GetCharacterAdvance(0x400, 0, 0), 3.0f);
  EXPECT_EQ(font.GetCharacterAdvance('a', 30, 0), 5.0f);
}

TEST(FontLookup, StoredIndexMinusOneTakesTheEntrysPosition) {
  Font font(kMemBaseObject, CreationMode::Register);
  // Neither record names a code, so position 0 answers code 0 and position 1 answers code 1.
  SetGlyphs(font, {Glyph(-1, 3), Glyph(-1, 5)});
  EXPECT_EQ(font.GetCharacterAdvance(0, 0, 0), 3.0f);
  EXPECT_EQ(font.GetCharacterAdvance(1, 0, 0), 5.0f);
}

TEST(FontLookup, OverridesOnStaticAndDynamicFonts) {
  {
    LogCapture log;
    Font font(kMemBaseObject, CreationMode::Register);
    font.m_FontSize = 12;
    SetGlyphs(font, {Glyph('a', 2)});
    EXPECT_EQ(font.GetCharacterAdvance('a', 12, 0), 2.0f);  // its own size is no override
    EXPECT_FALSE(log.Contains("overrides"));
    // A static font logs the message, ignores the requested size and style, and still returns its
    // one plain glyph.
    EXPECT_EQ(font.GetCharacterAdvance('a', 20, 1), 2.0f);
    EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
  }
  {
    LogCapture log;
    Font font(kMemBaseObject, CreationMode::Register);
    font.m_ConvertCase = Font::kDynamicFont;
    font.m_FontSize = 12;
    SetGlyphs(font, {Glyph('a', 2), Glyph('a', 8, 500), Glyph('a', 9, 20, kFontStyleBold)});
    // The size is capped before the search, so a request for 600 finds the record stored at 500.
    EXPECT_EQ(font.GetCharacterAdvance('a', 600, 0), 8.0f);
    EXPECT_EQ(font.GetCharacterAdvance('a', 20, kFontStyleBold), 9.0f);
    // Style is part of the key: the bold record at size 20 does not stand in for a plain one, and
    // a miss has advance 0.
    EXPECT_EQ(font.GetCharacterAdvance('a', 20, 0), 0.0f);
    EXPECT_FALSE(log.Contains("overrides"));
  }
}

TEST(FontLookup, DynamicFontsHaveEveryCodeFromSpaceOn) {
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = Font::kDynamicFont;
  EXPECT_TRUE(font.HasCharacter(' ', 0, 0));
  EXPECT_TRUE(font.HasCharacter(0xF8FF, 0, 0));
  EXPECT_FALSE(font.HasCharacter(31, 0, 0));
  // The font holds no glyph records. HasCharacter answers a dynamic font from the code alone,
  // while this call looks at the stored records and so misses the same space.
  EXPECT_FALSE(font.HasCharacterInLists(' ', 0, 0));
}

TEST(FontLookup, LoadingADynamicFontWithoutNamesAsksForArial) {
  InitializeFontEngine();
  LogCapture log;
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = Font::kDynamicFont;
  font.AfterLoad(0);
  EXPECT_TRUE(log.Contains("Font does not contain font names!"));
  ASSERT_EQ(font.m_FontNames.size(), 1u);
  EXPECT_EQ(font.m_FontNames[0].view(), "Arial");
}

TEST(FontLookup, AGridFontWithoutTextureKeepsItsCellsAsUnits) {
  Font font(kMemBaseObject, CreationMode::Register);
  // A negative scale marks a grid font. With no texture to measure cells against, loading sets the
  // scale to 1 and leaves the line spacing and the 1 by -1 cell as they are.
  font.m_PixelScale = -16;
  font.m_LineSpacing = 2;
  font.m_CharacterRects.push_back(Glyph(0, 1));
  font.AfterLoad(0);
  EXPECT_EQ(font.m_PixelScale, 1.0f);
  EXPECT_EQ(font.m_LineSpacing, 2.0f);
  Rectf vert, uv;
  bool flipped = false;
  ASSERT_TRUE(font.GetCharacterInfo(0, 0, 0, vert, uv, flipped));
  EXPECT_EQ(vert.width, 1.0f);
  EXPECT_EQ(vert.height, -1.0f);
}
