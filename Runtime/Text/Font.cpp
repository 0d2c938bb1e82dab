/*
 * Answers glyph queries for a font from two lookup structures built out of its stored glyph
 * records. After loading, old grid glyphs are rescaled first, then RebuildCharacterLookup copies
 * the records into a direct table for plain glyphs and a sorted list for the rest. Queries first
 * normalize size and style, then turn the character code into an index, then search. A dynamic
 * font also opens its faces and rebuilds its texture at load.
 */
#include "Runtime/Text/Font.h"

#include <cmath>
#include <limits>

#include <algorithm>
#include <tuple>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Textures/Texture.h"

namespace {

// One glyph per 16-bit character code at most: a stored grid larger than that is not a font, and its
// cell count would otherwise decide an allocation.
constexpr int64_t kMaxGridCells = 65536;

// Reads the index as signed, so that a stored 0xFFFFFFFF becomes -1, the mark of an entry without
// a glyph.
int32_t GlyphIndex(const CharacterInfo& glyph) { return static_cast<int32_t>(glyph.index); }

// Must give the same order as the sort in RebuildCharacterLookup, or the binary searches miss
// entries.
bool GlyphKeyLess(const CharacterInfo& glyph, const std::tuple<int32_t, int32_t, uint32_t>& key) {
  return std::make_tuple(GlyphIndex(glyph), glyph.size, glyph.style) < key;
}

// The advance stays 0 here, so both tests for a free slot, index -1 and advance 0, hold for it.
CharacterInfo EmptyTableEntry() {
  CharacterInfo empty;
  empty.index = static_cast<uint32_t>(-1);
  empty.lastUsedFrame = 0;
  return empty;
}

int32_t MainTexID() {
  static constinit const CachedPropertyID id("_MainTex");
  return id.Get();
}

}  // namespace

Font::Font(MemLabel label, CreationMode mode)
    : NamedObject(label, mode),
      m_CharacterRects(label),
      m_FontData(label),
      m_FontNames(label),
      m_FallbackFonts(label),
      m_Faces(label),
      m_CharacterTable(kCharacterTableSize, EmptyTableEntry(), label),
      m_SortedCharacters(label) {}

// Faces opened from memory read m_FontData in place, so they must close before the members are
// destroyed.
Font::~Font() { CloseFontFaces(*this); }

int32_t CurrentTextFrame() {
  TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetFrameCount() : 0;
}

int32_t FontSizeFromStored(float storedSize) {
  if (std::isnan(storedSize)) return 0;
  // The limit is 2^31 because a float cannot hold 2147483647; the largest float below 2^31 still
  // converts.
  if (storedSize >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (storedSize <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(storedSize);
}

// Cells run row by row from the top, while v is measured from the bottom. In a 4 by 2 grid, cell 5
// is column 1 of row 1: x is 0.25, y is 1 - 0.5 - 0.5 = 0, and the cell is 0.25 wide and 0.5 high.
void Font::AppendGridGlyphs(int32_t countX, int32_t countY, const dynamic_array<std::pair<int32_t, float>>& kerning) {
  // An empty or negative grid has no cells (and nothing to divide by).
  if (countX <= 0 || countY <= 0) return;
  // Multiplied in 64 bits so that two large stored counts cannot overflow before the limit is
  // checked.
  const int64_t cells = static_cast<int64_t>(countX) * countY;
  if (cells > kMaxGridCells) return;
  const float cx = static_cast<float>(countX);
  const float cy = static_cast<float>(countY);
  // Records may already be present, so kerning has to address the new cells relative to this
  // position.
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
    // One unit per cell for now; AfterLoad scales quad and advance to pixels once the texture can
    // be asked for its width.
    glyph.vert = Rectf(0, 0, 1, -1);
    glyph.advance = 1.0f;
    glyph.flipped = false;
    m_CharacterRects.push_back(glyph);
  }
  // Each kerning entry names its cell directly, so one pass in stored order applies them all and the
  // last entry for a cell wins; a scan of the whole list per cell made large grids quadratic.
  for (const std::pair<int32_t, float>& entry : kerning) {
    // The entry names a character code, not a cell: with a start offset of 32, code 65 changes
    // cell 33. Codes outside the grid are ignored.
    const int64_t cell = static_cast<int64_t>(entry.first) - m_AsciiStartOffset;
    if (cell >= 0 && cell < cells) m_CharacterRects[first + static_cast<size_t>(cell)].advance = entry.second;
  }
}

void Font::Reset() {
  Super::Reset();
  m_Tracking = 1;
  m_LineSpacing = 0.1f;
  m_AsciiStartOffset = 0;
  m_ConvertCase = 0;
}

void Font::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Transfer leaves minus the column count here as a signal. With 16 columns and a texture 256
  // wide the scale becomes 16 / 256 = 0.0625, so a quad is 16 by -16 and an advance of 1 becomes
  // 16. The scale is positive afterwards, so a second call does not rescale the glyphs again.
  if (m_PixelScale < 0) {
    // A grid font read from an old layout: its cells become pixels of the texture.
    const Texture* texture = GetTexture();
    const int width = texture != nullptr ? texture->GetDataWidth() : 0;
    m_PixelScale = width > 0 ? -m_PixelScale / static_cast<float>(width) : 1.0f;
    for (CharacterInfo& glyph : m_CharacterRects) {
      glyph.vert = Rectf(0, 0, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
      glyph.advance /= m_PixelScale;
    }
    m_LineSpacing /= m_PixelScale;
  }
  // Has to follow the rescaling, because the lookup holds copies of the glyph records.
  RebuildCharacterLookup();
  if (IsDynamic()) {
    if (m_FontNames.empty()) {
      ORVEX_LOG_ERROR_OBJECT("Font does not contain font names!", GetInstanceID());
      m_FontNames.push_back(EngineString("Arial"));
    }
    LoadFontFromMemory(*this);
    RebuildDynamicTexture();
  }
}

Texture* Font::GetTexture() const {
  // Resolved as a plain Object and checked by class before the cast, so a reference that leads to
  // another class falls through to the material instead of being misread.
  Object* object = PPtr<Object>(m_Texture.GetInstanceID()).Resolve();
  if (object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDTexture)) return static_cast<Texture*>(object);
  object = PPtr<Object>(m_DefaultMaterial.GetInstanceID()).Resolve();
  if (object != nullptr && IsDerivedFrom(object->GetClassID(), kClassIDMaterial))
    return static_cast<Material*>(object)->GetTexture(MainTexID());
  return nullptr;
}

// With mode 2 and a start offset of 32, code 321 keeps its low byte 65, folds from 'A' to 'a' (97)
// and gives 65. Code 200 becomes -56 as a signed byte, so its index is negative with any offset
// from 0 up. Other modes, the dynamic one included, use the code unfolded.
int32_t Font::ConvertCharacter(uint32_t code) const {
  int32_t index = static_cast<int32_t>(code);
  if (m_ConvertCase == 1 || m_ConvertCase == 2) {
    index = static_cast<int8_t>(code & 0xFF);
    if (m_ConvertCase == 2 && index >= 'A' && index <= 'Z') index += 'a' - 'A';
    if (m_ConvertCase == 1 && index >= 'a' && index <= 'z') index -= 'a' - 'A';
  }
  // Subtracted in 64 bits, since an extreme stored offset could overflow an int.
  return static_cast<int32_t>(static_cast<int64_t>(index) - m_AsciiStartOffset);
}

void Font::NormalizeOverrides(int32_t& size, uint32_t& style) const {
  // Comes before the static-font check, so asking a static font for its own size raises no error.
  // Size 0 also lets such requests reach the direct table.
  if (size == m_FontSize) size = 0;
  if (size > kMaxOverrideSize) size = kMaxOverrideSize;
  if (!IsDynamic() && (size != 0 || style != 0)) {
    ORVEX_LOG_ERROR_OBJECT("Font size and style overrides are only supported for dynamic fonts.", GetInstanceID());
    size = 0;
    style = 0;
  }
}

CharacterInfo* Font::FindInSortedList(int32_t index, int32_t size, uint32_t style) {
  const auto key = std::make_tuple(index, size, style);
  // lower_bound gives the first entry not below the key, which may be a different glyph or the
  // end, hence the equality test that follows.
  CharacterInfo* at = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), key, &GlyphKeyLess);
  if (at == m_SortedCharacters.end() || GlyphIndex(*at) != index || at->size != size || at->style != style)
    return nullptr;
  return at;
}

const CharacterInfo* Font::FindCharacter(int32_t index, int32_t size, uint32_t style) const {
  // Indices below 0 (stored data, or case-folded codes from 128 on) have no table entry.
  if (index >= 0 && index < static_cast<int32_t>(kCharacterTableSize) && size == 0 && style == 0) {
    const CharacterInfo& entry = m_CharacterTable[static_cast<size_t>(index)];
    return GlyphIndex(entry) == -1 ? nullptr : &entry;
  }
  // The cast only reaches the shared search; nothing is written through the result here.
  return const_cast<Font*>(this)->FindInSortedList(index, size, style);
}

// Size and style are copies, so normalizing them does not touch the caller's values. The glyph's
// last-used frame is left alone.
bool Font::GetCharacterInfo(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped) const {
  NormalizeOverrides(size, style);
  const CharacterInfo* glyph = FindCharacter(ConvertCharacter(code), size, style);
  if (glyph == nullptr) {
    vert = Rectf(0, 0, 0, 0);
    uv = Rectf(0, 0, 0, 0);
    flipped = false;
    return false;
  }
  vert = glyph->vert;
  uv = glyph->uv;
  flipped = glyph->flipped;
  return true;
}

float Font::GetCharacterAdvance(uint32_t code, int32_t size, uint32_t style) const {
  NormalizeOverrides(size, style);
  const CharacterInfo* glyph = FindCharacter(ConvertCharacter(code), size, style);
  return glyph != nullptr ? glyph->advance * m_Tracking : 0.0f;
}

bool Font::HasCharacter(uint32_t code, int32_t size, uint32_t style) {
  NormalizeOverrides(size, style);
  // For a dynamic font the code alone decides: no list is searched and no frame is stamped.
  if (IsDynamic()) return code >= 32;
  return HasCharacterInLists(code, size, style);
}

bool Font::HasCharacterInLists(uint32_t code, int32_t size, uint32_t style) {
  const int32_t index = ConvertCharacter(code);
  CharacterInfo* glyph = nullptr;
  // A dynamic font caches a code its face lacks as an empty glyph of advance 0: it counts as cached, or
  // every layout of a text holding it would pack another empty rectangle until the texture is rebuilt.
  const auto inTable = [&](const CharacterInfo& entry) {
    return entry.advance != 0 || (IsDynamic() && GlyphIndex(entry) != -1);
  };
  if (index >= 0 && index < static_cast<int32_t>(kCharacterTableSize) && size == 0 && style == 0 &&
      inTable(m_CharacterTable[static_cast<size_t>(index)]))
    glyph = &m_CharacterTable[static_cast<size_t>(index)];
  else
    glyph = FindInSortedList(index, size, style);
  if (glyph == nullptr) return false;
  // The stamp goes on the lookup copy, not on the record in m_CharacterRects, so a rebuild of the
  // lookup loses it.
  glyph->lastUsedFrame = CurrentTextFrame();
  return true;
}

// Adds a single glyph without rebuilding. A table slot is overwritten, while the sorted list keeps
// what it has for a key.
void Font::EnterInLookup(const CharacterInfo& glyph) {
  const int32_t index = GlyphIndex(glyph);
  if (index >= 0 && index < static_cast<int32_t>(kCharacterTableSize) && glyph.size == 0 && glyph.style == 0) {
    m_CharacterTable[static_cast<size_t>(index)] = glyph;
    return;
  }
  const auto key = std::make_tuple(index, glyph.size, glyph.style);
  CharacterInfo* at = std::lower_bound(m_SortedCharacters.begin(), m_SortedCharacters.end(), key, &GlyphKeyLess);
  if (at != m_SortedCharacters.end() && GlyphIndex(*at) == index && at->size == glyph.size && at->style == glyph.style)
    return;  // the first entry of a key stays
  // Kept as an offset because push_back may move the array and leave the pointer dangling. The
  // rotation then brings the new last element to this place and shifts the others up by one.
  const size_t position = static_cast<size_t>(at - m_SortedCharacters.begin());
  m_SortedCharacters.push_back(glyph);
  std::rotate(m_SortedCharacters.begin() + position, m_SortedCharacters.end() - 1, m_SortedCharacters.end());
}

void Font::RebuildCharacterLookup() {
  const CharacterInfo empty = EmptyTableEntry();
  for (CharacterInfo& entry : m_CharacterTable) entry = empty;
  m_SortedCharacters.clear();
  for (size_t i = 0; i < m_CharacterRects.size(); ++i) {
    CharacterInfo& glyph = m_CharacterRects[i];
    // A record without a code takes its position as index, and this is written back into
    // m_CharacterRects.
    if (GlyphIndex(glyph) == -1) glyph.index = static_cast<uint32_t>(i);
    const int32_t index = GlyphIndex(glyph);
    // Later table entries overwrite earlier ones.
    if (index >= 0 && index < static_cast<int32_t>(kCharacterTableSize) && glyph.size == 0 && glyph.style == 0)
      m_CharacterTable[static_cast<size_t>(index)] = glyph;
    else
      m_SortedCharacters.push_back(glyph);
  }
  // One sort rather than an insertion per glyph, which large stored lists would make quadratic; the
  // stable order keeps the first entry of each key.
  const auto key = [](const CharacterInfo& glyph) { return std::make_tuple(GlyphIndex(glyph), glyph.size, glyph.style); };
  std::stable_sort(m_SortedCharacters.begin(), m_SortedCharacters.end(),
                   [&](const CharacterInfo& a, const CharacterInfo& b) { return key(a) < key(b); });
  // unique compares neighbours only, so it relies on the sort above; the leftover tail is then
  // erased.
  CharacterInfo* last = std::unique(m_SortedCharacters.begin(), m_SortedCharacters.end(),
                                    [&](const CharacterInfo& a, const CharacterInfo& b) { return key(a) == key(b); });
  m_SortedCharacters.erase(last, m_SortedCharacters.end());
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Font)
