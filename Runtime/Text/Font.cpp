#include "Runtime/Text/Font.h"

#include <cmath>
#include <limits>

#include "Runtime/Text/FontEngine.h"

namespace {

// One glyph per 16-bit character code at most: a stored grid larger than that is not a font, and its
// cell count would otherwise decide an allocation.
constexpr int64_t kMaxGridCells = 65536;

}  // namespace

Font::Font(MemLabel label, CreationMode mode)
    : NamedObject(label, mode),
      m_CharacterRects(label),
      m_FontData(label),
      m_FontNames(label),
      m_FallbackFonts(label),
      m_Faces(label) {}

Font::~Font() { CloseFontFaces(*this); }

int32_t FontSizeFromStored(float storedSize) {
  if (std::isnan(storedSize)) return 0;
  if (storedSize >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (storedSize <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(storedSize);
}

void Font::AppendGridGlyphs(int32_t countX, int32_t countY, const dynamic_array<std::pair<int32_t, float>>& kerning) {
  // An empty or negative grid has no cells (and nothing to divide by).
  if (countX <= 0 || countY <= 0) return;
  const int64_t cells = static_cast<int64_t>(countX) * countY;
  if (cells > kMaxGridCells) return;
  const float cx = static_cast<float>(countX);
  const float cy = static_cast<float>(countY);
  const size_t first = m_CharacterRects.size();
  m_CharacterRects.reserve(first + static_cast<size_t>(cells));
  for (int32_t i = 0; i < static_cast<int32_t>(cells); ++i) {
    const float col = static_cast<float>(static_cast<int16_t>(i % countX));
    const float row = static_cast<float>(static_cast<int16_t>(i / countX));
    CharacterInfo glyph;
    glyph.index = static_cast<uint32_t>(i);
    glyph.uv.x = col / cx;
    glyph.uv.y = 1.0f - row / cy - 1.0f / cy;
    glyph.uv.width = (col / cx + 1.0f / cx) - col / cx;
    glyph.uv.height = (1.0f - row / cy) - glyph.uv.y;
    glyph.vert = Rectf(0, 0, 1, -1);
    glyph.advance = 1.0f;
    glyph.flipped = false;
    m_CharacterRects.push_back(glyph);
  }
  // Each kerning entry names its cell directly, so one pass in stored order applies them all and the
  // last entry for a cell wins; a scan of the whole list per cell made large grids quadratic.
  for (const std::pair<int32_t, float>& entry : kerning) {
    const int64_t cell = static_cast<int64_t>(entry.first) - m_AsciiStartOffset;
    if (cell >= 0 && cell < cells) m_CharacterRects[first + static_cast<size_t>(cell)].advance = entry.second;
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Font)
