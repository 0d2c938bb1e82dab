// Text as scripts hand it to layout: UTF-8 with rich-text markup, laid out in a font of a few glyphs with
// the settings the first bytes pick. Input: four bytes of options (byte 0: bit 0 rich text, bit 1 pixel
// snap, bit 2 out-of-bounds lines kept, bit 3 alignment by geometry, bits 4-5 alignment; byte 1: wrap width
// in pixels, 0 none; byte 2: the height in pixels, 255 unbounded; byte 3: the tab size, signed), then the
// text. Whatever the text, every quad is finite and every triangle names a vertex written.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Foundation/Utilities/UnicodeConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace {

Font* gFont = nullptr;

// A static font: glyphs for the printable ASCII codes of varied widths and heights, a space, kerning.
Font* MakeFont() {
  auto* font = new Font(kMemBaseObject, CreationMode::Register);
  font->m_Tracking = 1;
  font->m_FontSize = 16;
  font->m_LineSpacing = 19;
  font->m_Ascent = 15;
  for (uint32_t code = 32; code < 127; ++code) {
    CharacterInfo glyph;
    glyph.index = code;
    glyph.advance = static_cast<float>(code % 11 + (code == 32 ? 0 : 3));
    glyph.vert = Rectf(static_cast<float>(code % 3) - 1, static_cast<float>(code % 13), glyph.advance, -static_cast<float>(code % 17));
    glyph.uv = Rectf(static_cast<float>(code) / 128.0f, 0, 1.0f / 128.0f, 1);
    glyph.flipped = code % 5 == 0;
    font->m_CharacterRects.push_back(glyph);
  }
  font->RebuildCharacterLookup();
  font->m_KerningValues[{'A', 'V'}] = -2;
  font->m_KerningValues[{'T', 'o'}] = -1.5f;
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  gFont = MakeFont();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t options = data[0];
  const char* utf8 = reinterpret_cast<const char*>(data + 4);
  const size_t utf8Length = size - 4;
  dynamic_array<uint16_t> text(kMemTempAlloc);
  text.resize_uninitialized(utf8Length);
  int length = 0;
  if (utf8Length > 0) ConvertUTF8toUTF16(utf8, utf8Length, text.data(), length);
  dynamic_array<UIVertex> vertices(kMemTempAlloc);
  vertices.resize_initialized(4 * static_cast<size_t>(length) + 4, UIVertex());
  TextLayoutSettings settings;
  settings.text = text.data();
  settings.length = length;
  settings.font = gFont;
  settings.richText = (options & 1) != 0;
  settings.pixelSnap = (options & 2) != 0;
  settings.generateOutOfBounds = (options & 4) != 0;
  settings.alignByGeometry = (options & 8) != 0;
  settings.alignment = (options >> 4) & 3;
  settings.extentsWidth = static_cast<float>(data[1]);
  settings.extentsHeight = data[2] == 255 ? std::numeric_limits<float>::max() : static_cast<float>(data[2]);
  settings.tabSize = static_cast<int8_t>(data[3]);
  TextLayout layout(settings, vertices);
  if (layout.Prepare()) layout.Run();
  const int32_t written = layout.GetPositionCount();
  FUZZ_CHECK(written >= 0 && written <= layout.GetCharacterCount() + 1);
  FUZZ_CHECK(layout.GetCharacters().size() <= static_cast<size_t>(layout.GetCharacterCount()) + 1);
  for (int32_t i = 0; i < 4 * written; ++i)
    FUZZ_CHECK(std::isfinite(vertices[i].position[0]) && std::isfinite(vertices[i].position[1]));
  FUZZ_CHECK(layout.GetMaterialCount() >= 1 && layout.GetMaterialCount() <= TextLayout::kMaxMaterials);
  for (int32_t m = 0; m < TextLayout::kMaxMaterials; ++m)
    for (uint16_t index : layout.GetIndices(m)) FUZZ_CHECK(index < 4 * written);
  const Rectf bounds = layout.GetBounds();
  FUZZ_CHECK(!std::isnan(bounds.width) && !std::isnan(bounds.height));
  return 0;
}
