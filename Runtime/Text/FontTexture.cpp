// A dynamic font's texture: glyphs rendered on demand, packed into square cells of the texture and
// recorded as the font's glyph list; when one does not fit, the texture is emptied and refilled with the
// glyphs of this frame, growing first when those are many. The graphics device has no sub-image upload,
// so glyphs are written into the texture's own image, which is applied once per text.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/RichTextTags.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

constexpr int32_t kMaxFontTextureSide = 4096;

int32_t MaxTextureSide() { return std::min(GetGraphicsCaps().maxTextureSize, kMaxFontTextureSide); }

// Counts in 64 bits so that doubling cannot overflow, and caps the result at 2 to the 30th so that
// it fits the return type. Zero, negative values and 1 all give 1; 120 gives 128, and 128 stays
// 128.
int32_t NextPowerOfTwoAtLeast(int64_t value) {
  int64_t side = 1;
  while (side < value) side *= 2;
  return static_cast<int32_t>(std::min<int64_t>(side, 1 << 30));
}

// Resolved anew at each use, so a texture that is gone or an object of another class comes back as
// null, and every caller has to check for it.
Texture2D* FontTexture2D(const Font& font) {
  Object* object = PPtr<Object>(font.m_Texture.GetInstanceID()).Resolve();
  if (object == nullptr || !IsDerivedFrom(object->GetClassID(), kClassIDTexture2D)) return nullptr;
  return static_cast<Texture2D*>(object);
}

FontTextureRebuiltHandler gRebuiltHandler = nullptr;
// Refreshes under way: the outermost refill alone notifies scripts.
int32_t gRebuildNesting = 0;

}  // namespace

// Starts an empty cell whose one free corner is its origin. It leaves m_CellCounter alone, so the
// caller decides whether this is the next cell or the first.
void Font::ResetPacking() {
  m_PlacedRects.clear();
  m_Corners.clear();
  m_Corners.insert({0, 0});
  m_Cursor = {0, 0};
  m_CursorAtEnd = false;
}

// Changes only the numbers; the image follows in RebuildDynamicTexture, which also checks the size
// limit. The smaller side doubles, the height when both are equal: 256x256 becomes 256x512, then
// 512x512.
void Font::GrowTexture(int32_t largestSize) {
  if (m_TexWidth < m_TexHeight) m_TexWidth *= 2;
  else m_TexHeight *= 2;
  // The cell holds at least four times the largest size asked for, but is never wider than the
  // texture. For a largest size of 30 that is 120, rounded up to 128.
  m_PackingCellSize = std::min(m_TexWidth, std::max(m_PackingCellSize, NextPowerOfTwoAtLeast(int64_t{4} * largestSize)));
}

// The glyph list is emptied before anything can fail, so a false return also leaves the font
// without recorded glyphs.
bool Font::RebuildDynamicTexture() {
  if (!IsDynamic()) return true;
  m_CharacterRects.clear();
  RebuildCharacterLookup();
  const int32_t maxSide = MaxTextureSide();
  // GrowTexture may have passed the limit. At a limit of 4096, growing 4096x4096 gives 4096x8192,
  // which ends here; both sides return to the limit, and the false result stops the retry loop in
  // CacheFontForText.
  if (m_TexWidth > maxSide || m_TexHeight > maxSide) {
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                  "texture (max size %i). Try using less text or a smaller font size.",
                  GetName(), maxSide);
    ORVEX_LOG_ERROR_OBJECT(message, GetInstanceID());
    m_TexWidth = m_TexHeight = maxSide;
    return false;
  }
  Texture2D* texture = FontTexture2D(*this);
  if (texture == nullptr) return false;
  // The storage is made again only when size or format differ; a refill at the same size reuses
  // it.
  if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight ||
      texture->GetTextureFormat() != kTexFormatAlpha8) {
    if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1, 1, nullptr)) return false;
  }
  ImageReference image;
  if (!texture->GetWriteImageReference(image, 0, 0)) return false;
  // Alpha8 has one byte per pixel, so the width is also the row's byte count. Clearing keeps the
  // old glyphs from showing in the padding and gaps around the new ones.
  for (int32_t row = 0; row < image.GetHeight(); ++row) std::memset(image.GetRowPtr(row), 0, static_cast<size_t>(image.GetWidth()));
  texture->Apply(false, false);
  ResetPacking();
  m_CellCounter = 0;
  // Based on eight times the font's own size, so size 16 asks for 128. A larger cell from
  // GrowTexture is kept.
  m_PackingCellSize = std::min(m_TexWidth, std::max(m_PackingCellSize, NextPowerOfTwoAtLeast(int64_t{8} * m_FontSize)));
  return true;
}

// Positions are relative to the current cell. Rectangles may share an edge but not overlap, and
// the sums are 64-bit so that a large size cannot wrap past the bounds check.
bool Font::IsFreeInCell(int32_t x, int32_t y, int32_t rw, int32_t rh) const {
  const int32_t s = m_PackingCellSize;
  if (x < 0 || y < 0 || int64_t{x} + rw > s || int64_t{y} + rh > s) return false;
  for (const PackedRect& r : m_PlacedRects)
    if (x < r.x + r.width && r.x < x + rw && y < r.y + r.height && r.y < y + rh) return false;
  return true;
}

// Tries the free corners from the one after the last used, then once more from the first. On
// success the rectangle is recorded and its corner replaced by two new ones; on failure nothing
// changes.
bool Font::PlaceInCell(int32_t rw, int32_t rh, int32_t& outX, int32_t& outY) {
  auto start = m_CursorAtEnd ? m_Corners.end() : m_Corners.lower_bound(m_Cursor);
  // When the search already begins at the first corner, one pass sees them all and the second is
  // skipped.
  const bool fromFirst = start == m_Corners.begin();
  for (int pass = 0; pass < 2; ++pass) {
    for (auto it = start; it != m_Corners.end(); ++it) {
      // The rectangle slides from its corner towards smaller x, then smaller y, as long as it
      // stays free, so the final position may differ from the corner.
      int32_t x = it->first;
      int32_t y = it->second;
      if (!IsFreeInCell(x, y, rw, rh)) continue;
      while (x - 1 > 0 && IsFreeInCell(x - 1, y, rw, rh)) --x;
      while (y - 1 > 0 && IsFreeInCell(x, y - 1, rw, rh)) --y;
      m_PlacedRects.push_back({x, y, rw, rh});
      // The successor is read before the erase, which invalidates the iterator. The cursor is kept
      // as a value, with a flag for the end, so later inserts and erases cannot leave it dangling.
      auto next = std::next(it);
      m_CursorAtEnd = next == m_Corners.end();
      if (!m_CursorAtEnd) m_Cursor = *next;
      m_Corners.erase(it);
      // The new corners lie beside and below the rectangle: 10 by 12 placed at (0, 0) leaves (10,
      // 0) and (0, 12).
      m_Corners.insert({x + rw, y});
      m_Corners.insert({x, y + rh});
      outX = x;
      outY = y;
      return true;
    }
    if (fromFirst || pass == 1) break;
    start = m_Corners.begin();
  }
  return false;
}

// False means there is no texture or no room, which the caller answers with a refill. A glyph that
// cannot be rendered is no failure: it gets an entry with no pixels and zero advance.
bool Font::AddCharacterToTexture(uint32_t code, int32_t size, uint32_t style, float renderScale) {
  Texture2D* texture = FontTexture2D(*this);
  if (texture == nullptr) return false;
  GlyphBitmap glyph;
  int32_t w = 0, h = 0;
  if (RenderGlyphBitmap(*this, code, size, renderScale, style | m_DefaultStyle, glyph)) {
    w = glyph.width;
    h = glyph.rows;
  } else {
    glyph = GlyphBitmap();
  }
  if (glyph.pixels == nullptr) w = h = 0;
  // Tight rows, rotated when wider than tall so that rows of dashes pack as well as letters.
  dynamic_array<uint8_t> pixels(kMemTempAlloc);
  bool flipped = false;
  if (w > 0 && h > 0) {
    pixels.resize_uninitialized(static_cast<size_t>(w) * h);
    const int32_t pitch = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
    if (h < w) {
      flipped = true;
      // The pixel at row r, column c moves to row w-1-c, column h-1-r of an image h wide. With w 3
      // and h 2, the first source pixel lands at index 2*2+1 = 5, the last. From the swap on, w
      // and h are the stored size.
      for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
          pixels[static_cast<size_t>(w - 1 - c) * h + (h - 1 - r)] = glyph.pixels[static_cast<size_t>(r) * pitch + c];
      std::swap(w, h);
    } else {
      for (int32_t r = 0; r < h; ++r)
        std::memcpy(&pixels[static_cast<size_t>(r) * w], glyph.pixels + static_cast<size_t>(r) * pitch, static_cast<size_t>(w));
    }
  }
  const int32_t p = m_CharacterPadding;
  // The quad grows by the padding on each side, and the height is negative, hence the minus.
  // Padding 1 turns (1, 9, 6, -8) into (0, 10, 8, -10). It keeps the upright size even when the
  // pixels are flipped.
  Rectf vert(glyph.rect[0] - p, glyph.rect[1] + p, glyph.rect[2] + 2 * p, glyph.rect[3] - 2 * p);
  // The spacing counts only for packing, as a gap to the next glyph; the uv rectangle leaves it
  // out.
  const int64_t rw64 = int64_t{w} + m_CharacterSpacing + 2 * int64_t{p};
  const int64_t rh64 = int64_t{h} + m_CharacterSpacing + 2 * int64_t{p};
  // What exceeds a whole cell would fail in each further cell too. Past this check an empty cell
  // always has room, so the loop below moves on by one cell at most.
  if (rw64 < 0 || rh64 < 0 || rw64 > m_PackingCellSize || rh64 > m_PackingCellSize) return false;
  const int32_t rw = static_cast<int32_t>(rw64), rh = static_cast<int32_t>(rh64);
  int32_t x = 0, y = 0;
  while (!PlaceInCell(rw, rh, x, y)) {
    const int64_t cells = int64_t{m_TexHeight / m_PackingCellSize} * (m_TexWidth / m_PackingCellSize);
    // Cells are used in order and not revisited before a refill. A 256x256 texture with cells of
    // 128 has four, so the counter stops at 3.
    if (m_CellCounter + 1 >= cells) return false;
    ++m_CellCounter;
    ResetPacking();
  }
  // Cells run along the width, then down, which needs the width to be a whole number of cells.
  // Cell 3 of size 128 in a width of 256 starts at 384, giving x 128 and y 128.
  const int64_t cellStart = int64_t{m_CellCounter} * m_PackingCellSize;
  const int32_t tx = x + static_cast<int32_t>(cellStart % m_TexWidth);
  const int32_t ty = y + m_PackingCellSize * static_cast<int32_t>(cellStart / m_TexWidth);
  if (w > 0 && h > 0) {
    ImageReference image;
    if (texture->GetWriteImageReference(image, 0, 0) && tx + p + w <= image.GetWidth() && ty + p + h <= image.GetHeight())
      for (int32_t r = 0; r < h; ++r)
        std::memcpy(image.GetRowPtr(ty + p + r) + tx + p, &pixels[static_cast<size_t>(r) * w], static_cast<size_t>(w));
  }
  CharacterInfo info;
  info.index = static_cast<uint32_t>(static_cast<int64_t>(code) - m_AsciiStartOffset);
  const float texW = static_cast<float>(m_TexWidth), texH = static_cast<float>(m_TexHeight);
  // Starts at the far edge in y with a negative height, like vert. In a 256x256 texture, a 10x14
  // glyph with padding 1 at (128, 0) gets (0.5, 0.0625, 0.046875, -0.0625).
  info.uv = Rectf(tx / texW, (ty + h + 2 * p) / texH, (w + 2 * p) / texW, -(h + 2 * p) / texH);
  info.vert = vert;
  info.advance = glyph.advance;
  info.size = size == m_FontSize ? 0 : size;
  // The requested style, without the default style mixed in for rendering, so that a search by the
  // requested style finds it.
  info.style = style;
  info.lastUsedFrame = CurrentTextFrame();
  info.flipped = flipped;
  m_CharacterRects.push_back(info);
  EnterInLookup(info);
  return true;
}

// Stops at the first glyph that does not fit; largest then covers the sizes up to and including
// that one. Glyphs added before it stay recorded.
bool Font::CacheCharacters(const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                           const RichTextTag* tags, int32_t tagCount, float renderScale, const int32_t* sizeOverrides,
                           const uint32_t* styleOverrides, int32_t& largest, bool& wrote) {
  largest = 0;
  dynamic_array<TextFormat> formats(kMemTempAlloc);
  formats.push_back(TextFormat{style, ColorRGBA32(255, 255, 255, 255), size, 0});
  int32_t nextTag = 0;
  for (int32_t e = 0; e < count; ++e) {
    // A tag's characters are no glyphs. Its end rather than its length moves on, so that a tag lying
    // inside an earlier one's value (a '<' there) skips no text after both.
    while (nextTag < tagCount && tags[nextTag].start <= e) {
      PushFormat(formats, tags[nextTag]);
      e = static_cast<int32_t>(std::clamp<int64_t>(int64_t{tags[nextTag].start} + tags[nextTag].length, e, count));
      ++nextTag;
    }
    if (e >= count) break;
    int32_t glyphSize = formats.back().size;
    uint32_t glyphStyle = formats.back().style;
    // Only -1 means no override, so a kept size of 0, the font's own, still counts as one.
    if (sizeOverrides != nullptr && sizeOverrides[e] != -1) {
      glyphSize = sizeOverrides[e];
      glyphStyle = styleOverrides[e];
    }
    // The font's own size is stored as 0, so asking for it by number or by 0 shares one entry.
    if (glyphSize == m_FontSize) glyphSize = 0;
    glyphSize = std::min(glyphSize, kMaxOverrideSize);
    largest = std::max(largest, glyphSize);
    const uint32_t code = characters[e];
    if (code < 32) continue;
    if (HasCharacterInLists(code, glyphSize, glyphStyle)) continue;
    if (!AddCharacterToTexture(code, glyphSize, glyphStyle, renderScale)) return false;
    wrote = true;
  }
  return true;
}

bool Font::CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, uint32_t style,
                            const RichTextTag* tags, int32_t tagCount, float renderScale) {
  if (!IsDynamic()) return true;
  if (FontTexture2D(*this) == nullptr && !RebuildDynamicTexture()) return false;
  int32_t largest = 0;
  dynamic_array<uint16_t> list(kMemTempAlloc);
  dynamic_array<int32_t> sizes(kMemTempAlloc);
  dynamic_array<uint32_t> styles(kMemTempAlloc);
  const uint16_t* current = characters;
  int32_t currentCount = count;
  bool refilled = false;
  bool wrote = false;
  // Ends with success or with a failed rebuild. Each failure after the first refill doubles one
  // side, so the size limit is reached in the end.
  for (;;) {
    if (CacheCharacters(current, currentCount, size, style, tags, tagCount, renderScale,
                        refilled ? sizes.data() : nullptr, refilled ? styles.data() : nullptr, largest, wrote))
      break;
    if (refilled) {
      GrowTexture(largest);
    } else {
      // This frame's glyphs stay: the text asked for now, then every glyph used this frame.
      const int32_t frame = CurrentTextFrame();
      // The text goes first and unchanged, so that the tags' positions still hold in the longer
      // list. The style 0 is a filler, not read while the size is -1.
      for (int32_t i = 0; i < count; ++i) {
        list.push_back(characters[i]);
        sizes.push_back(-1);
        styles.push_back(0);
      }
      // The lookups hold the frame stamps; an entry's index stands for its code.
      const auto keep = [&](const CharacterInfo& glyph) {
        if (static_cast<int32_t>(glyph.index) == -1 || glyph.lastUsedFrame != frame) return;
        list.push_back(static_cast<uint16_t>(glyph.index));
        sizes.push_back(glyph.size);
        styles.push_back(glyph.style);
      };
      for (const CharacterInfo& glyph : m_CharacterTable) keep(glyph);
      for (const CharacterInfo& glyph : m_SortedCharacters) keep(glyph);
      // The list has to be complete by now, as the rebuild empties the lookups it came from. With
      // 100 recorded glyphs, 81 entries grow the texture first and 80 refill it at its present
      // size; repeated characters of the text count each time.
      if (static_cast<double>(list.size()) > 0.8 * static_cast<double>(m_CharacterRects.size())) GrowTexture(largest);
      current = list.data();
      currentCount = static_cast<int32_t>(list.size());
      refilled = true;
    }
    if (!RebuildDynamicTexture()) return false;
  }
  if (wrote)
    if (Texture2D* texture = FontTexture2D(*this)) texture->Apply(false, false);
  // A refill moves glyphs, so text laid out earlier holds outdated uv rectangles. Refreshing it
  // may come back here and refill again, which the nesting count allows for.
  if (refilled) {
    ++gRebuildNesting;
    RefreshTextAfterFontChange();
    --gRebuildNesting;
    if (gRebuildNesting == 0) NotifyTextureRebuilt();
  }
  return true;
}

void Font::NotifyTextureRebuilt() {
  if (gRebuiltHandler != nullptr) gRebuiltHandler(*this);
}

// Hands back the previous handler so that the caller can restore it; null turns the notification
// off.
FontTextureRebuiltHandler SetFontTextureRebuiltHandler(FontTextureRebuiltHandler handler) {
  const FontTextureRebuiltHandler previous = gRebuiltHandler;
  gRebuiltHandler = handler;
  return previous;
}

void RefreshTextAfterFontChange() {
  TextGeneratorCacheFlush();
  ReapplyAllTextMeshes();
}

// Fonts that are not dynamic pass through untouched. The text is refreshed once, after all the
// textures are emptied, and its glyphs are rendered again as they are asked for.
void RebuildAllDynamicFontTextures() {
  dynamic_array<Object*> fonts(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDFont, fonts, false);
  for (Object* font : fonts) static_cast<Font*>(font)->RebuildDynamicTexture();
  RefreshTextAfterFontChange();
}
