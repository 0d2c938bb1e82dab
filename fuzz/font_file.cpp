// Font file bytes as a dynamic font embeds them: its faces opened from memory, then a few glyphs
// rendered from them in every rendering mode, plain and with synthetic styles. Input: a byte of options
// (bits 0-1: rendering mode, bits 2-3: style), then the font file. Whatever FreeType makes of the bytes,
// a rendered bitmap must lie within what its size says; a text cached in the font's texture (a code the
// face lacks among it) is found whole by a second caching, which packs nothing more.
#include <cstdint>
#include <cstring>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/SystemFonts.h"
#include "Runtime/Textures/Texture2D.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  InitializeFontEngine();
  // The system's font list is loaded once and kept for the process; the font library keeps some of what
  // it loads where no pointer of ours reaches it. Loaded before the inputs, so the leak check of each
  // input sees only what that input leaves behind.
  FindSystemFontFile("DejaVu Sans", false, false);
  // The font's texture takes its glyphs through a device that records, as the text tests' does.
  Texture::InitializeClass();
  static RecordingGfxDevice device;
  SetGfxDevice(&device);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Font font(kMemBaseObject, CreationMode::Register);
  font.m_ConvertCase = Font::kDynamicFont;
  font.m_FontSize = 16;
  font.m_FontRenderingMode = data[0] & 3;
  const uint32_t style = (data[0] >> 2) & 3;
  font.m_FontData.resize_uninitialized(size - 1);
  if (size > 1) std::memcpy(font.m_FontData.data(), data + 1, size - 1);
  LoadFontFromMemory(font);
  // Only the font's own faces: the device's fonts are not what is being read.
  if (font.m_Faces.empty()) return 0;
  for (uint32_t code : {0x41u, 0x67u, 0x20u, 0xE9u}) {
    GlyphBitmap glyph;
    if (!RenderGlyphBitmap(font, code, 0, 1.0f, style, glyph) || glyph.pixels == nullptr) continue;
    FUZZ_CHECK(glyph.width > 0 && glyph.rows > 0);
    const int32_t pitch = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
    FUZZ_CHECK(pitch >= glyph.width);
    // Every byte of the bitmap is readable.
    unsigned sum = 0;
    for (int32_t row = 0; row < glyph.rows; ++row)
      for (int32_t x = 0; x < glyph.width; ++x) sum += glyph.pixels[static_cast<size_t>(row) * pitch + x];
    (void)sum;
  }
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  FUZZ_CHECK(texture != nullptr);
  font.m_Texture = decltype(font.m_Texture)(texture->GetInstanceID());
  if (font.RebuildDynamicTexture()) {
    // U+0085 is a control code no face draws: it is cached as an empty glyph.
    const uint16_t text[] = {0x41, 0x67, 0x85, 0x20, 0xE9};
    if (font.CacheFontForText(text, 5, 0, style, nullptr, 0, 1.0f)) {
      const size_t cached = font.m_CharacterRects.size();
      FUZZ_CHECK(font.CacheFontForText(text, 5, 0, style, nullptr, 0, 1.0f));
      FUZZ_CHECK(font.m_CharacterRects.size() == cached);
    }
  }
  font.m_Texture = decltype(font.m_Texture)();
  DestroySingleObject(texture);
  return 0;
}
