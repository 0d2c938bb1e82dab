// A dynamic font's texture: glyphs packed into cells at the recorded rectangles with the pixels the font
// engine renders, rotation of wide glyphs, refills that keep this frame's glyphs and growth up to the
// largest texture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

class FontTexture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeFontEngine();
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    savedMax = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 4096;
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_NE(texture, nullptr);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << "scripts/setup.sh installs fonts-dejavu-core";
    font.m_ConvertCase = Font::kDynamicFont;
    font.m_Tracking = 1;
    font.m_FontSize = 16;
    font.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font.m_Texture = decltype(font.m_Texture)(texture->GetInstanceID());
    LoadFontFromMemory(font);
    // As loading the font does.
    ASSERT_TRUE(font.RebuildDynamicTexture());
  }
  void TearDown() override {
    DestroySingleObject(texture);
    GetGraphicsCaps().maxTextureSize = savedMax;
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }

  bool Cache(const std::u16string& text, int32_t size = 0, uint32_t style = 0) {
    return font.CacheFontForText(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()),
                                 size, style, nullptr, 0, 1.0f);
  }

  // The texture's pixels under a glyph's texture rectangle, unrotated, against the font engine's bitmap.
  void ExpectGlyphPixels(uint32_t code, int32_t size = 0, uint32_t style = 0) {
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(font.GetCharacterInfo(code, size, style, vert, uv, flipped)) << code;
    GlyphBitmap glyph;
    ASSERT_TRUE(RenderGlyphBitmap(font, code, size, 1.0f, style, glyph));
    const int32_t p = font.m_CharacterPadding;
    const float w = static_cast<float>(font.GetTexWidth()), h = static_cast<float>(font.GetTexHeight());
    const int tx = static_cast<int>(std::lround(uv.x * w)) + p;
    const int ty = static_cast<int>(std::lround((uv.y + uv.height) * h)) + p;
    EXPECT_EQ(flipped, glyph.rows < glyph.width) << code;
    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(image, 0, 0));
    for (int32_t r = 0; r < glyph.rows; ++r)
      for (int32_t c = 0; c < glyph.width; ++c) {
        const int row = flipped ? glyph.width - 1 - c : r;
        const int column = flipped ? glyph.rows - 1 - r : c;
        ASSERT_EQ(image.GetRowPtr(ty + row)[tx + column], glyph.pixels[static_cast<size_t>(r) * glyph.pitch + c])
            << code << " at " << r << "," << c;
      }
  }

  RecordingGfxDevice device;
  GfxDevice* previous = nullptr;
  int savedMax = 0;
  Texture2D* texture = nullptr;
  Font font{kMemBaseObject, CreationMode::Register};
};

}  // namespace

TEST_F(FontTexture, AFirstRebuildMakesAnEmptyAlphaTextureWithCellsFromTheFontSize) {
  EXPECT_EQ(texture->GetDataWidth(), 256);
  EXPECT_EQ(texture->GetDataHeight(), 256);
  EXPECT_EQ(texture->GetTextureFormat(), 1);
  EXPECT_EQ(font.GetPackingCellSize(), 128);  // the power of two from 8 x 16
  ASSERT_TRUE(Cache(u"A"));
  Rectf vert, uv;
  bool flipped = true;
  ASSERT_TRUE(font.GetCharacterInfo('A', 0, 0, vert, uv, flipped));
  EXPECT_EQ(uv.x, 0.0f);
  EXPECT_FALSE(flipped);
  ExpectGlyphPixels('A');
}

TEST_F(FontTexture, GlyphsLieInTheTextureAtTheirRectangles) {
  font.m_CharacterPadding = 1;
  ASSERT_TRUE(Cache(u"Hello, dynamic W\u00e9rld -\u2014_"));
  ASSERT_TRUE(Cache(u"Sized", 30, kFontStyleBold));
  for (char16_t code : std::u16string(u"Helo,dynamicW\u00e9rd-\u2014_")) ExpectGlyphPixels(code);
  for (char16_t code : std::u16string(u"Sized")) ExpectGlyphPixels(code, 30, kFontStyleBold);
}

TEST_F(FontTexture, WideGlyphsAreStoredRotated) {
  ASSERT_TRUE(Cache(u"\u2014"));
  Rectf vert, uv;
  bool flipped = false;
  ASSERT_TRUE(font.GetCharacterInfo(0x2014, 0, 0, vert, uv, flipped));
  EXPECT_TRUE(flipped);
  ExpectGlyphPixels(0x2014);
}

TEST_F(FontTexture, ASpaceTakesOnePixelOfSpacing) {
  ASSERT_TRUE(Cache(u" "));
  Rectf vert, uv;
  bool flipped = false;
  ASSERT_TRUE(font.GetCharacterInfo(' ', 0, 0, vert, uv, flipped));
  EXPECT_EQ(uv.width, 0.0f);
  EXPECT_GT(font.GetCharacterAdvance(' ', 0, 0), 0.0f);
  // The next glyph takes the space's lower corner, the first in the corner order, just below its pixel.
  ASSERT_TRUE(Cache(u"i"));
  ASSERT_TRUE(font.GetCharacterInfo('i', 0, 0, vert, uv, flipped));
  EXPECT_EQ(std::lround(uv.x * 256), 0);
  EXPECT_EQ(std::lround((uv.y + uv.height) * 256), 1);
}

TEST_F(FontTexture, TextBeyondOneTextureGrowsItThenReportsTheLargestSize) {
  GetGraphicsCaps().maxTextureSize = 512;
  std::u16string text;
  for (char16_t c = 0x400; c < 0x460; ++c) text.push_back(c);
  // Large glyphs: the texture fills and grows, keeping what this text needs.
  ASSERT_TRUE(Cache(text, 40));
  EXPECT_EQ(font.GetTexWidth(), 256);
  EXPECT_EQ(font.GetTexHeight(), 512);
  for (char16_t code : text) ExpectGlyphPixels(code, 40);
  LogCapture log;
  font.SetName("Sample");
  for (char16_t c = 0x460; c < 0x4C0; ++c) text.push_back(c);
  EXPECT_FALSE(Cache(text, 60));
  EXPECT_TRUE(log.Contains("Failed to update dynamic font (Sample) texture; all the needed characters do not fit onto "
                           "a single texture (max size 512). Try using less text or a smaller font size."));
  EXPECT_EQ(font.GetTexWidth(), 512);
  EXPECT_EQ(font.GetTexHeight(), 512);
}

TEST_F(FontTexture, GrowthAlternatesSidesAndWidensCells) {
  const struct {
    int32_t width, height;
  } order[] = {{512, 1024}, {1024, 1024}, {1024, 2048}};
  // Cells never shrink: 4 x 10 asks for less than the 128 the font size gave.
  font.GrowTexture(10);
  EXPECT_EQ(font.GetPackingCellSize(), 128);
  EXPECT_EQ(font.GetTexHeight(), 512);
  font.GrowTexture(10);
  for (const auto& step : order) {
    font.GrowTexture(100);
    EXPECT_EQ(font.GetTexWidth(), step.width);
    EXPECT_EQ(font.GetTexHeight(), step.height);
  }
  EXPECT_EQ(font.GetPackingCellSize(), 512);  // the power of two from 4 x 100
}

TEST_F(FontTexture, LoadingADynamicFontPreparesItsTexture) {
  Font loaded(kMemBaseObject, CreationMode::Register);
  loaded.m_ConvertCase = Font::kDynamicFont;
  loaded.m_FontSize = 40;
  loaded.m_FontNames.push_back(EngineString("DejaVu Sans"));
  Texture2D* other = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_NE(other, nullptr);
  loaded.m_Texture = decltype(loaded.m_Texture)(other->GetInstanceID());
  loaded.AfterLoad(0);
  EXPECT_EQ(other->GetDataWidth(), 256);
  EXPECT_EQ(other->GetDataHeight(), 256);
  EXPECT_EQ(loaded.GetPackingCellSize(), 256);  // 8 x 40 rounds up to 512, capped by the width
  DestroySingleObject(other);
}

TEST_F(FontTexture, StaticFontsNeedNoTexture) {
  Font plain(kMemBaseObject, CreationMode::Register);
  EXPECT_TRUE(plain.CacheFontForText(nullptr, 0, 0, 0, nullptr, 0, 1.0f));
  EXPECT_TRUE(plain.RebuildDynamicTexture());
}

TEST_F(FontTexture, ADynamicFontWithoutTextureFails) {
  font.m_Texture = decltype(font.m_Texture)();
  EXPECT_FALSE(Cache(u"A"));
}

// A code the face has no glyph for (a C1 control, which the table of the first 256 codes holds) is cached
// as an empty glyph of advance 0: a second layout of the same text finds it and everything else where the
// first one put them, instead of packing another empty rectangle each time until the texture fills.
TEST_F(FontTexture, ASecondLayoutOfATextWithAMissingGlyphFindsTheSameRectangles) {
  const std::u16string text = u"a\u0085b";
  ASSERT_TRUE(Cache(text));
  const size_t cached = font.m_CharacterRects.size();
  std::vector<Rectf> first;
  for (char16_t code : text) {
    Rectf vert, uv;
    bool flipped = false;
    ASSERT_TRUE(font.GetCharacterInfo(code, 0, 0, vert, uv, flipped)) << int(code);
    first.push_back(uv);
  }
  EXPECT_EQ(font.GetCharacterAdvance(0x85, 0, 0), 0.0f);
  for (int again = 0; again < 3; ++again) {
    ASSERT_TRUE(Cache(text));
    EXPECT_EQ(font.m_CharacterRects.size(), cached);
    for (size_t i = 0; i < text.size(); ++i) {
      Rectf vert, uv;
      bool flipped = false;
      ASSERT_TRUE(font.GetCharacterInfo(text[i], 0, 0, vert, uv, flipped));
      EXPECT_EQ(uv, first[i]) << i;
    }
  }
}
