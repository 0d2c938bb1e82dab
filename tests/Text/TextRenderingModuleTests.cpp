// The text rendering module: its slot, the generator cache (sharing, expiry after five frames, flushes),
// the generated meshes, the cursor operations, the width fit, and the refresh and script notice that a
// dynamic font's refill sets off.
#include <gtest/gtest.h>

#include <string>

#include "DynamicFontFixture.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/TextLayout.h"

class TextRenderingModuleTest : public text_test::DynamicFontTest {
 protected:
  TextMeshGenerator* Request(const std::u16string& text, int32_t anchor = 0, int32_t alignment = 0,
                             ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int32_t size = 0,
                             float wrap = 0, Font* which = nullptr, uint32_t style = 0) {
    return module->GetTextMeshGenerator(reinterpret_cast<const uint16_t*>(text.data()),
                                        static_cast<int32_t>(text.size()), which != nullptr ? which : font, anchor,
                                        alignment, true, true, color, size, wrap, 4, 1, 1, style);
  }
};

TEST_F(TextRenderingModuleTest, TheModuleFillsItsSlotAndItsShutDownEmptiesItAndTheCache) {
  Request(u"kept");
  EXPECT_EQ(Cached(), 1u);
  ShutdownTextRenderingModule(nullptr);
  EXPECT_EQ(GetITextRendering(), nullptr);
  InitializeTextRenderingModule(nullptr);
  module = GetITextRendering();
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(Cached(), 0u);
}

TEST_F(TextRenderingModuleTest, EqualRequestsShareOneGenerator) {
  TextMeshGenerator* first = Request(u"Same text", 2, 2);
  EXPECT_EQ(Request(u"Same text", 2, 2), first);
  EXPECT_EQ(Cached(), 1u);
  // Any setting that differs makes an entry of its own.
  EXPECT_NE(Request(u"Same text", 2, 2, ColorRGBA32(255, 255, 255, 254)), first);
  EXPECT_NE(Request(u"Same texts", 2, 2), first);
  EXPECT_NE(Request(u"Same text", 2, 2, ColorRGBA32(255, 255, 255, 255), 20), first);
  EXPECT_NE(Request(u"Same text", 2, 2, ColorRGBA32(255, 255, 255, 255), 0, 50), first);
  EXPECT_EQ(Cached(), 5u);
  // Anchor 9 takes any anchor and alignment; alignment 3 is the anchor's column.
  EXPECT_EQ(Request(u"Same text", 9, 0), first);
  EXPECT_EQ(Request(u"Same text", 2, 3), first);
  TextMeshGenerator* fresh = Request(u"New one", 9, 1);
  EXPECT_EQ(fresh->GetTextOffset(Rectf(10, 20, 100, 50)).x, 10.0f);  // anchor 0: the left edge
}

TEST_F(TextRenderingModuleTest, AnEntryLastUsedOnFrame10IsGoneAtFrame16) {
  AdvanceFrames(10 - time.GetFrameCount());
  ASSERT_EQ(time.GetFrameCount(), 10);
  Request(u"old");
  AdvanceFrames(2);
  Request(u"newer");
  AdvanceFrames(3);
  ASSERT_EQ(time.GetFrameCount(), 15);
  TextGeneratorCacheCleanupHook();
  EXPECT_EQ(Cached(), 2u);
  AdvanceFrames(1);
  TextGeneratorCacheCleanupHook();
  ASSERT_EQ(Cached(), 1u);
  EXPECT_EQ(GetTextGeneratorCache()[0]->GetTextLength(), 5);
  // A request stamps the entry again.
  AdvanceFrames(1);
  Request(u"newer");
  AdvanceFrames(5);
  TextGeneratorCacheCleanupHook();
  EXPECT_EQ(Cached(), 1u);
}

TEST_F(TextRenderingModuleTest, TheMeshHoldsTheLaidOutQuadsPerMaterial) {
  const std::u16string text = u"a<material=2>b</material>\nc";
  TextMeshGenerator* generator = Request(text, 0, 0, ColorRGBA32(10, 20, 30, 40));
  Mesh* mesh = generator->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetHideFlags(), 61);
  EXPECT_EQ(mesh->GetVertexCount(), 4 * text.size() + 4);
  EXPECT_EQ(mesh->GetSubMeshCount(), 3u);
  dynamic_array<uint32_t> indices(kMemTempAlloc);
  mesh->GetIndices(2, indices);
  const uint32_t b = 4 * 13;  // 'b' follows the 13 characters of its tag
  EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.end()),
            (std::vector<uint32_t>{b + 1, b + 2, b, b + 2, b + 3, b}));
  mesh->GetIndices(0, indices);
  EXPECT_EQ(indices.size(), 12u);  // 'a' and 'c'
  mesh->GetIndices(1, indices);
  EXPECT_TRUE(indices.empty());
  dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
  colors.resize_uninitialized(mesh->GetVertexCount());
  mesh->GetColors32(colors.data());
  EXPECT_EQ(colors[0], ColorRGBA32(10, 20, 30, 40));
  // The bounds are the layout's: two lines of the font's line height, as wide as the wider one.
  const Rectf& bounds = generator->GetBounds();
  EXPECT_EQ(bounds.height, 2 * std::floor(font->m_LineSpacing + 0.5f));  // each line snapped
  EXPECT_EQ(mesh->GetLocalAABB().m_Extent.y, bounds.height / 2);
  ASSERT_EQ(generator->GetCursorPositions().size(), text.size() + 1);
  EXPECT_GT(generator->GetCursorPositions()[text.size()].y, 0.0f);  // the last line lies below, y down
}

TEST_F(TextRenderingModuleTest, CursorPositionsClampTheirIndexAndFollowTheAnchor) {
  TextMeshGenerator* generator = Request(u"ab\ncd", 4);
  const Rectf rect(10, 20, 100, 50);
  const Vector2f offset = generator->GetTextOffset(rect);
  EXPECT_EQ(offset.x, 60.0f);
  EXPECT_EQ(offset.y, std::floor(20 + (50 - generator->GetBounds().height) / 2 + 0.5f));
  const auto& positions = generator->GetCursorPositions();
  const Vector2f first = module->GetCursorPosition(*generator, rect, -3);
  EXPECT_EQ(first.x, positions[0].x + offset.x);
  EXPECT_EQ(first.y, positions[0].y + offset.y);
  const Vector2f last = module->GetCursorPosition(*generator, rect, 99);
  EXPECT_EQ(last.x, positions[5].x + offset.x);
  EXPECT_EQ(last.y, positions[5].y + offset.y);
}

TEST_F(TextRenderingModuleTest, PointsFindTheNearestCursorOfTheirLine) {
  TextMeshGenerator* generator = Request(u"abc\ndef");
  const Rectf rect(0, 0, 200, 100);
  const auto& p = generator->GetCursorPositions();
  const struct {
    Vector2f point;
    int32_t index;
  } cases[] = {
      {Vector2f(5, -20), 0},                           // above the first line
      {Vector2f(p[1].x - 0.5f, p[1].y + 2), 1},        // just left of the second character
      {Vector2f(150, p[0].y + 2), 3},                  // right of the first line: its last position
      {Vector2f(p[5].x + 0.5f, p[4].y + 2), 5},        // on the second line
      {Vector2f(150, p[4].y + 2), 7},                  // right of the last line
  };
  for (const auto& c : cases)
    EXPECT_EQ(module->GetCursorIndexAtPosition(*generator, rect, c.point), c.index) << c.point.x << "," << c.point.y;
}

TEST_F(TextRenderingModuleTest, CharactersThatFitAddTheirAdvances) {
  Font* plain = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  plain->m_Tracking = 1;
  for (uint32_t code : {'a', 'b', 'c', 'z'}) {
    CharacterInfo glyph;
    glyph.index = code;
    glyph.advance = code == 'z' ? 0 : 4;
    plain->m_CharacterRects.push_back(glyph);
  }
  plain->RebuildCharacterLookup();
  const struct {
    const char16_t* text;
    float width;
    int32_t fit;
  } cases[] = {{u"abc", 10, 2}, {u"abc", 12, 3}, {u"abzc", 100, -1}, {u"", 5, 0}, {u"aaa", 3, 0}};
  for (const auto& c : cases) {
    const std::u16string text(c.text);
    EXPECT_EQ(module->GetCharactersThatFit(*plain, reinterpret_cast<const uint16_t*>(text.data()),
                                           static_cast<int32_t>(text.size()), 0, 0, c.width),
              c.fit)
        << c.width;
  }
  DestroySingleObject(plain);
}

TEST_F(TextRenderingModuleTest, StaticFontsWarnOfOverridesOnlyWhenAnEntryIsMade) {
  Font* plain = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemBaseObject, CreationMode::Register));
  plain->m_Tracking = 1;
  plain->m_LineSpacing = 10;
  LogCapture log;
  TextMeshGenerator* first = Request(u"x", 0, 0, ColorRGBA32(255, 255, 255, 255), 30, 0, plain, 1);
  EXPECT_EQ(log.LevelOf("Font size and style overrides are only supported for dynamic fonts."), kConsoleLevelWarning);
  LogCapture again;
  // The overrides are dropped, so the plain request is the same entry.
  EXPECT_EQ(Request(u"x", 0, 0, ColorRGBA32(255, 255, 255, 255), 0, 0, plain, 0), first);
  EXPECT_EQ(Request(u"x", 0, 0, ColorRGBA32(255, 255, 255, 255), 30, 0, plain, 1), first);
  EXPECT_FALSE(again.Contains("overrides"));
  TextGeneratorCacheFlush();
  DestroySingleObject(plain);
}

TEST_F(TextRenderingModuleTest, ARefillFlushesGeneratedTextAndTellsScriptsOnce) {
  SetFontTextureRebuiltHandler(&text_test::CountNotice);
  Request(u"cached");
  ASSERT_EQ(Cached(), 1u);
  // Large glyphs beyond one 256 x 256 texture: the font refills (and grows) once.
  std::u16string text;
  for (char16_t c = 0x400; c < 0x460; ++c) text.push_back(c);
  ASSERT_TRUE(Cache(text, 40));
  EXPECT_EQ(text_test::gNotices, 1);
  EXPECT_EQ(text_test::gNoticed, font);
  EXPECT_EQ(Cached(), 0u);
  // Text that fits refills nothing.
  Request(u"cached");
  ASSERT_TRUE(Cache(u"abc", 0));
  EXPECT_EQ(text_test::gNotices, 1);
  EXPECT_EQ(Cached(), 1u);
}

TEST_F(TextRenderingModuleTest, RebuildingEveryFontEmptiesTheirGlyphsAndFlushesText) {
  Request(u"glyphs");
  ASSERT_TRUE(font->HasCharacterInLists('g', 0, 0));
  RebuildAllDynamicFontTextures();
  EXPECT_FALSE(font->HasCharacterInLists('g', 0, 0));
  EXPECT_EQ(Cached(), 0u);
}
