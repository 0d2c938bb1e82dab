/*
 * Turns a text into vertex quads, triangle indices per material, and character and line records.
 * Prepare has to run first: it resolves tag sizes, caches the glyphs and sizes the arrays. Run
 * then walks the text with one pen, y growing downwards, and writes a quad for each position,
 * including tags and spaces, so text index i is found at vertex 4 * i. Glyphs are placed as if the
 * line top were the baseline; when WrapLine or EndLine closes a line, its quads are moved down to
 * the real baseline and aligned about x = 0.
 */
#include "Runtime/Text/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"

// Converting NaN or an out-of-range double to int is undefined, so those are settled before the
// cast: -0.5 gives -1, and 3e9 gives 2147483647.
int32_t FloorToInt(double value) {
  if (std::isnan(value)) return 0;
  const double floored = std::floor(value);
  if (floored >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (floored <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(floored);
}

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kNewline = 10;
constexpr uint16_t kSpace = 32;

// The same glyph sizes as the font's own lookups: at most 500.
int32_t CappedSize(int32_t size) { return std::min(size, Font::kMaxOverrideSize); }

}  // namespace

TextLayout::TextLayout(const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices)
    : m_Settings(settings),
      m_Vertices(vertices),
      m_Tags(kMemTempAlloc),
      m_Formats(kMemTempAlloc),
      m_Characters(kMemTempAlloc),
      m_CharacterLineHeights(kMemTempAlloc),
      m_Lines(kMemTempAlloc) {
  for (dynamic_array<uint16_t>& list : m_Indices) list = dynamic_array<uint16_t>(kMemTempAlloc);
}

// Rounds to the nearest device pixel, halves upwards: at a render scale of 2, 3.3 becomes
// floor(7.1) / 2 = 3.5. The scale must not be 0 while snapping is on.
float TextLayout::Snap(float value) const {
  if (!m_Settings.pixelSnap) return value;
  const float scale = m_Settings.renderScale;
  return std::floor(value * scale + 0.5f) / scale;
}

// Scales the font's line spacing from the font's own size: a spacing of 20 at size 16 gives 40 at
// size 32. A size of 0 stands for the font's own, and a font size of 0 leaves the spacing
// unscaled, which also avoids the division.
float TextLayout::LineHeightOfSize(int32_t size) const {
  const Font& font = *m_Settings.font;
  if (size == 0 || font.m_FontSize == 0) return font.m_LineSpacing;
  return font.m_LineSpacing * static_cast<float>(CappedSize(size)) / static_cast<float>(font.m_FontSize);
}

bool TextLayout::Prepare() {
  Font& font = *m_Settings.font;
  const int32_t base = m_Settings.baseSize != 0 ? m_Settings.baseSize : font.m_FontSize;
  // The added 0.5 rounds to nearest, so a base of 14 with a ratio of 17 / 14 comes back as 17 even
  // if the float ratio falls slightly short.
  m_PixelSize = FloorToInt(static_cast<double>(base) * m_Settings.sizeRatio + 0.5);

  if (m_Settings.richText) m_Tags = ParseRichTextTags(m_Settings.text, m_Settings.length);
  m_MaterialCount = 1;
  for (RichTextTag& tag : m_Tags) {
    if (tag.kind & kTagClosing) continue;
    // A size written in a tag follows both the scale factor and the best-fit ratio: 20 at scale 2
    // and ratio 0.5 stays 20. A size of 0 falls back on m_PixelSize, which already contains the
    // ratio.
    if (tag.kind & kTagSize) {
      // Tag sizes come from text: held in the int range rather than overflowing the conversion.
      tag.size = tag.size != 0 ? FloorToInt(static_cast<double>(tag.size) * m_Settings.scaleFactor * m_Settings.sizeRatio)
                               : FloorToInt(static_cast<double>(m_PixelSize) * m_Settings.scaleFactor);
      tag.size = std::max(tag.size, 0);
    }
    if (tag.kind & (kTagMaterial | kTagQuad)) {
      // The digits reader gives no negative index; a stray one still counts as out of range.
      if (static_cast<uint32_t>(tag.material) >= static_cast<uint32_t>(kMaxMaterials)) {
        char message[64];
        std::snprintf(message, sizeof(message), "Only %d materials are allowed per TextMesh.", kMaxMaterials);
        ORVEX_LOG_WARNING(message);
        tag.material = 0;
      }
      // The count covers index 0 through the highest one used, so a lone tag with material 3 gives
      // 4.
      m_MaterialCount = std::max(m_MaterialCount, tag.material + 1);
    }
  }
  m_Formats.clear();
  m_Formats.push_back(TextFormat{m_Settings.style, m_Settings.color, m_PixelSize, 0});

  const bool forbidden = IsImmediateDestroyForbidden();
  // This layout holds a plain font pointer, so immediate destruction is forbidden while glyphs are
  // cached. The earlier state is restored afterwards instead of simply cleared, so a ban set by a
  // caller survives.
  SetImmediateDestroyForbidden(true);
  const uint16_t space = kSpace;
  // The space is cached by itself because the tab width needs its advance even when the text has
  // none.
  font.CacheFontForText(&space, 1, m_PixelSize, m_Settings.style, nullptr, 0, m_Settings.renderScale);
  font.CacheFontForText(m_Settings.text, m_Settings.length, m_PixelSize, m_Settings.style, m_Tags.data(),
                        static_cast<int32_t>(m_Tags.size()), m_Settings.renderScale);
  SetImmediateDestroyForbidden(forbidden);

  float spaceAdvance = font.GetCharacterAdvance(kSpace, m_PixelSize, m_Settings.style);
  // A font that reports no advance for the space still gets tab stops: a tab size of 4 then gives
  // 16.
  if (spaceAdvance == 0) spaceAdvance = 4;
  m_TabWidth = FloorToInt(static_cast<double>(m_Settings.tabSize) * spaceAdvance);

  m_BaseLineHeight = LineHeightOfSize(m_PixelSize);
  m_LineHeight = m_BaseLineHeight;
  // Added between lines on top of their height: a spacing of 1.5 on a height of 20 gives 10. Below
  // 1 it is negative and draws the lines together.
  m_ExtraSpacing = m_BaseLineHeight * (m_Settings.lineSpacing - 1);

  // One quad of the caller's vertices is held back for the end position, so 44 vertices carry 10
  // characters.
  const int64_t room = (static_cast<int64_t>(m_Vertices.size()) - 4) / 4;
  int64_t count = std::max<int64_t>(0, std::min<int64_t>(room, m_Settings.length));
  // Indices are 16 bits wide and a character takes four vertices, so 16384 quads are the most they
  // can address; the count has to stay bounded.
  if (count > kMaxCharacters) {
    ORVEX_LOG_ERROR("String too long for TextMeshGenerator. Cutting off characters.");
    count = kMaxCharacters;
  }
  m_Count = static_cast<int32_t>(count);
  // The extra entry belongs to the position after the last character, which Run visits too.
  m_Characters.resize_initialized(static_cast<size_t>(m_Count) + 1);
  m_CharacterLineHeights.resize_initialized(static_cast<size_t>(m_Count) + 1, 0.0f);
  for (dynamic_array<uint16_t>& list : m_Indices) list.clear();
  m_Indices[0].reserve(static_cast<size_t>(m_Count) * 6);
  m_Written = 0;
  m_Fits = Snap(m_BaseLineHeight) <= m_Settings.extentsHeight;
  return m_Fits;
}

// Corners run top left, top right, bottom right, bottom left; AddIndices and AlignLine rely on
// that order. The colour is that of the format on top of the stack at the time of the call.
void TextLayout::WriteQuad(int32_t i, float left, float top, float right, float bottom, const float* uv,
                           bool flipped) {
  UIVertex* q = Quad(i);
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  // Texture corners of the same vertices: top left is the rectangle's far v edge.
  float uvs[4][2] = {{uv[0], uv[1] + uv[3]}, {uv[0] + uv[2], uv[1] + uv[3]}, {uv[0] + uv[2], uv[1]}, {uv[0], uv[1]}};
  // Swapping these two while the other corners keep theirs exchanges the glyph's u and v axes.
  if (flipped) std::swap(uvs[0], uvs[2]);
  for (int k = 0; k < 4; ++k) {
    q[k].position[0] = corners[k][0];
    q[k].position[1] = corners[k][1];
    q[k].position[2] = 0;
    q[k].color = Top().color;
    q[k].uv0[0] = uvs[k][0];
    q[k].uv0[1] = uvs[k][1];
  }
  m_Written = std::max(m_Written, i + 1);
}

// Gives a position that draws nothing a quad of no height, so later quads keep their place at 4 *
// i and AlignLine can still read its x edges. No indices are added for it.
void TextLayout::WriteDegenerate(int32_t i, float x0, float x1) {
  static constexpr float kNoTexture[4] = {0, 0, 0, 0};
  WriteQuad(i, x0, m_LineTop, x1, m_LineTop, kNoTexture, false);
}

// For i = 2 the quad starts at vertex 8 and the triangles are 9, 10, 8 and 10, 11, 8.
void TextLayout::AddIndices(int32_t i, int32_t material) {
  dynamic_array<uint16_t>& list = m_Indices[material];
  const uint16_t v = static_cast<uint16_t>(4 * i);
  for (uint16_t index : {uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3), v}) list.push_back(index);
}

// Both ends are included; a last below first moves nothing, which WrapLine uses for a line without
// characters.
void TextLayout::MoveVertices(int32_t first, int32_t last, float dx, float dy) {
  for (int32_t i = first; i <= last; ++i) {
    UIVertex* q = Quad(i);
    for (int k = 0; k < 4; ++k) {
      q[k].position[0] += dx;
      q[k].position[1] += dy;
    }
  }
}

void TextLayout::CutBack(int32_t position) {
  m_Written = std::min(m_Written, position);
  m_Characters.resize_initialized(static_cast<size_t>(position));
  m_CharacterLineHeights.resize_initialized(static_cast<size_t>(position));
  // Triangles of dropped positions would name vertices past the ones kept.
  const uint16_t end = static_cast<uint16_t>(4 * position);
  // Indices are appended in text order, so the ones to drop are at the tail of each list. Cutting
  // at position 5 removes those from 20 upwards.
  for (dynamic_array<uint16_t>& list : m_Indices)
    while (!list.empty() && list.back() >= end) list.pop_back();
}

bool TextLayout::Run() {
  for (int32_t i = 0; i <= m_Count; ++i) {
    if (!ApplyTags(i)) return false;
    m_Characters[i].cursorPosition[0] = m_PenX;
    m_Characters[i].cursorPosition[1] = m_LineTop;
    bool ok = true;
    // Tested after ApplyTags, which moves i past tags: a text ending in a tag reaches the end
    // position within this same pass.
    if (i == m_Count) {
      ok = EndLine(i);
    } else {
      const uint16_t c = m_Settings.text[i];
      if (c == kTab) {
        if (!AddTab(i)) return false;
      } else if (c == kSpace) {
        AddSpace(i);
      } else if (c == kNewline) {
        ok = EndLine(i);
      } else if (!AddGlyph(i, c)) {
        return false;
      }
    }
    if (!ok) {
      // A line that does not fit is dropped, and the text then does not fit, whether or not it was the
      // last one: best fit relies on that to shrink until every line shows.
      m_Fits = false;
      if (!m_Settings.generateOutOfBounds) return m_Fits;
    }
  }
  return m_Fits;
}

// Applies the tags starting at i and moves i to the first character after them. In "<b><i>x" the
// first tag takes i from 0 to 3, where the second one starts, so the same call goes on to 6. False
// means that an image quad wrapped past the bottom and the layout was cut back.
bool TextLayout::ApplyTags(int32_t& i) {
  while (m_NextTag < m_Tags.size() && m_Tags[m_NextTag].start <= i) {
    const RichTextTag& tag = m_Tags[m_NextTag++];
    PushFormat(m_Formats, tag);
    // Held at m_Count, since the text may have been cut in the middle of a tag and the arrays end
    // there.
    const int64_t end = std::min<int64_t>(int64_t{tag.start} + tag.length, m_Count);
    // The image takes the tag's first position; the loop below gives the remaining characters of
    // the tag no width.
    if ((tag.kind & kTagQuad) && !(tag.kind & kTagClosing) && i < end) {
      m_Characters[i].cursorPosition[0] = m_PenX;
      m_Characters[i].cursorPosition[1] = m_LineTop;
      if (!AddImageQuad(i, tag)) return false;
      ++i;
    }
    for (; i < end; ++i) {
      m_Characters[i].cursorPosition[0] = m_PenX;
      m_Characters[i].cursorPosition[1] = m_LineTop;
      m_Characters[i].charWidth = 0;
      m_CharacterLineHeights[i] = 0;
      WriteDegenerate(i, m_PenX, m_PenX);
    }
  }
  // Set for the position i has arrived at, with the format the tags left on top.
  m_CharacterLineHeights[i] = LineHeightOfSize(Top().size);
  return true;
}

bool TextLayout::AddImageQuad(int32_t i, const RichTextTag& tag) {
  const Font& font = *m_Settings.font;
  int32_t stackSize = Top().size;
  float size = static_cast<float>(stackSize);
  if (stackSize == 0) size = font.m_FontSize != 0 ? static_cast<float>(font.m_FontSize) : font.m_Ascent;
  size = Snap(size);
  const float descent = Snap(static_cast<float>(font.m_FontSize) - font.m_Ascent);
  // Quad values are read from text: a height of 0, or a ratio beyond the float range, gives a quad of no
  // width rather than positions that are no numbers.
  float width = Snap(size * (tag.width / tag.height));
  if (!std::isfinite(width)) width = 0;
  const float uv[4] = {tag.x, tag.y, tag.width, tag.height};
  // The line top still acts as the baseline here. With a font size of 16, an ascent of 13 and a
  // quad size of 16, the image reaches from 13 above it to 3 below.
  WriteQuad(i, m_PenX, m_LineTop + descent - size, m_PenX + width, m_LineTop + descent, uv, false);
  AddIndices(i, Top().material);
  float quadLineHeight = font.m_LineSpacing;
  if (font.m_FontSize != 0 && size != 0)
    quadLineHeight = std::min(size, static_cast<float>(Font::kMaxOverrideSize)) * font.m_LineSpacing /
                     static_cast<float>(font.m_FontSize);
  m_CharacterLineHeights[i] = quadLineHeight;
  m_LineHeight = std::max(m_LineHeight, quadLineHeight);
  m_Characters[i].charWidth = width;
  if (!AdvanceVisible(i, width)) return false;
  // The next glyph looks for kerning against character 0, not against the glyph before the image.
  m_Previous = 0;
  return true;
}

// Moves the pen past a visible character, wrapping first if it would cross the width; 0 or less
// means no limit. The quad of i must be written already, because a wrap moves all quads through i.
// The advance is added after the wrap, so it counts on the new line.
bool TextLayout::AdvanceVisible(int32_t i, float advance) {
  // The first visible character after whitespace starts a word, and its index and pen position are
  // where a wrap will break.
  if (m_Whitespace >= 1) {
    m_Whitespace = 0;
    m_WordStart = i;
    m_WordStartX = m_PenX;
  }
  if (m_Settings.extentsWidth > 0 && m_PenX + advance > m_Settings.extentsWidth)
    if (!WrapLine(i)) return false;
  m_PenX += advance;
  m_WordWidth += advance;
  m_LineWidth += advance;
  return true;
}

bool TextLayout::AddGlyph(int32_t i, uint16_t c) {
  Font& font = *m_Settings.font;
  const TextFormat& format = Top();
  Rectf vert, uv;
  bool flipped = false;
  font.GetCharacterInfo(c, format.size, format.style, vert, uv, flipped);
  const float advance = Snap(font.GetCharacterAdvance(c, format.size, format.style));
  m_Characters[i].charWidth = advance;
  // A glyph without a width of its own takes its advance as width and no height, so alignment by
  // geometry still sees its extent.
  if (vert.width == 0) vert = Rectf(vert.x, vert.y, advance, 0);
  const float left = Snap(vert.x);
  const float right = Snap(vert.x + vert.width);
  const float top = Snap(-vert.y);
  const float bottom = Snap(-(vert.y + vert.height));
  if (!font.m_KerningValues.empty() && m_Previous != -1) {
    const auto found = font.m_KerningValues.find({static_cast<uint16_t>(m_Previous), c});
    if (found != font.m_KerningValues.end()) {
      float k = found->second;
      if (m_PixelSize != 0) k *= font.m_FontSize != 0 ? static_cast<float>(format.size / font.m_FontSize) : 0.0f;
      k = Snap(k);
      // Kerning is applied before the quad is written, so it shifts this glyph; adding it to all
      // three keeps the pen and both widths in step.
      m_PenX += k;
      m_LineWidth += k;
      m_WordWidth += k;
    }
  }
  const float uvRect[4] = {uv.x, uv.y, uv.width, uv.height};
  WriteQuad(i, m_PenX + left, m_LineTop + top, m_PenX + right, m_LineTop + bottom, uvRect, flipped);
  AddIndices(i, format.material);
  // Raised before the advance, since a wrap there replaces it with the height of the new line.
  m_LineHeight = std::max(m_LineHeight, m_CharacterLineHeights[i]);
  if (!AdvanceVisible(i, advance)) return false;
  m_Previous = c;
  return true;
}

// A space does not wrap, so spaces may run past the width at the end of a line. The first of a run
// notes the character before it as the last visible one, which lets a wrapped line be aligned
// without its trailing spaces.
void TextLayout::AddSpace(int32_t i) {
  const TextFormat& format = Top();
  const float advance = Snap(m_Settings.font->GetCharacterAdvance(kSpace, format.size, format.style));
  WriteDegenerate(i, m_PenX, m_PenX + advance);
  m_Characters[i].charWidth = advance;
  if (m_Whitespace == 0) m_LastVisible = i - 1;
  ++m_Whitespace;
  m_LineWidth += advance;
  m_WordWidth = 0;
  m_PenX += advance;
}

bool TextLayout::AddTab(int32_t i) {
  if (m_Whitespace == 0) m_LastVisible = i;
  ++m_Whitespace;
  // A tab width that truncated to 0 (or less) has no stops to advance to, so such a tab advances nothing.
  float stop = m_PenX;
  if (m_TabWidth > 0) {
    const float width = static_cast<float>(m_TabWidth);
    // Goes to the next multiple of the tab width: at width 16, a pen at 20 moves to 32, and one
    // exactly at 32 moves to 48.
    stop = Snap(width * (std::floor(m_PenX / width) + 1));
  }
  m_Characters[i].charWidth = stop - m_PenX;
  m_PenX = stop;
  m_LineWidth = stop;
  m_WordWidth = 0;
  WriteDegenerate(i, m_PenX, m_PenX);
  if (m_Settings.extentsWidth > 0 && stop > m_Settings.extentsWidth) return WrapLine(i);
  return true;
}

// Closes the line before the current word and carries the word, through i, to a new line. If "ab
// cd" overflows at the d, positions 0-2 are closed, aligned by the b, and 3-4 are carried. False
// means that the new line did not fit and was cut off.
bool TextLayout::WrapLine(int32_t i) {
  if (m_WordStart == m_LineStart) {
    // One word fills the line: it breaks before this character.
    m_WordStart = i;
    m_WordWidth = 0;
    m_WordStartX = m_PenX;
    m_LastVisible = i - 1;
    // Breaking inside a word counts as not fitting although the layout goes on, so best fit looks
    // for a size that keeps words whole.
    m_Fits = false;
  }
  // Both heights are taken anew from their own positions: m_LineHeight may have been raised by a
  // tall glyph in the word that leaves this line.
  float h = 0;
  for (int32_t k = m_LineStart; k < m_WordStart; ++k) h = std::max(h, m_CharacterLineHeights[k]);
  float next = m_BaseLineHeight;
  for (int32_t k = m_WordStart; k <= i; ++k) next = std::max(next, m_CharacterLineHeights[k]);
  const Font& font = *m_Settings.font;
  // The ascent grows with the line: a spacing of 20 and an ascent of 16 give a line of height 40 a
  // baseline at 32.
  const float baseline = Snap(h / font.m_LineSpacing * font.m_Ascent);
  MoveVertices(m_LineStart, m_WordStart - 1, 0, baseline);
  m_Lines.push_back(UILineInfo{m_LineStart, static_cast<int32_t>(h), m_LineTop});
  AlignLine(m_LineStart, m_LastVisible, m_WordStart - 1);
  m_WidestLine = std::max(m_WidestLine, m_WordStartX);
  const float step = Snap(h) + Snap(m_ExtraSpacing);
  m_LineTop += step;
  m_LineHeight = next;
  if (m_LineTop + Snap(next) > m_Settings.extentsHeight) {
    m_Fits = false;
    if (!m_Settings.generateOutOfBounds) {
      // The line just closed stays; the carried word is what gets dropped.
      CutBack(m_WordStart);
      return false;
    }
  }
  // Brings the word to x = 0 on the new line: with a word start of 60, a pen at 85 becomes 25.
  // m_WordStartX is needed by all these steps, so it is reset last.
  MoveVertices(m_WordStart, i, -m_WordStartX, step);
  for (int32_t k = m_WordStart; k <= i; ++k) {
    m_Characters[k].cursorPosition[0] -= m_WordStartX;
    m_Characters[k].cursorPosition[1] += step;
  }
  m_PenX -= m_WordStartX;
  m_LineWidth = m_WordWidth;
  m_LineStart = m_WordStart;
  m_LastVisible = m_WordStart;
  m_WordStartX = 0;
  return true;
}

// Closes a line at a newline or at the end of the text; position i itself gets an empty quad and
// belongs to the line it ends.
bool TextLayout::EndLine(int32_t i) {
  WriteDegenerate(i, m_PenX, m_PenX);
  m_Characters[i].charWidth = 0;
  // Measured through i - 1, so trailing spaces count here, unlike in a wrapped line.
  AlignLine(m_LineStart, i - 1, i);
  const Font& font = *m_Settings.font;
  MoveVertices(m_LineStart, i, 0, Snap(m_LineHeight / font.m_LineSpacing * font.m_Ascent));
  m_Lines.push_back(UILineInfo{m_LineStart, static_cast<int32_t>(m_LineHeight), m_LineTop});
  m_WidestLine = std::max(m_WidestLine, m_LineWidth);
  // The height is checked again at the end, since larger glyphs may have raised it after the line
  // began. The cut then takes the whole line.
  if (m_LineTop + Snap(m_LineHeight) > m_Settings.extentsHeight && !m_Settings.generateOutOfBounds) {
    CutBack(m_LineStart);
    return false;
  }
  m_PenX = 0;
  m_LineWidth = 0;
  m_Whitespace = 0;
  m_LineTop += Snap(m_LineHeight) + Snap(m_ExtraSpacing);
  m_LineHeight = m_BaseLineHeight;
  m_LineStart = m_WordStart = m_LastVisible = i + 1;
  return true;
}

// Measures first through last but moves first through through, so trailing whitespace follows
// without counting. A line from 0 to 40 shifts by 0 for left, -20 for centre and -40 for right
// alignment.
void TextLayout::AlignLine(int32_t first, int32_t last, int32_t through) {
  // An empty line has nothing to measure and stays where it is.
  if (last < first) return;
  float begin, end;
  // Quad edges leave out the space a glyph's advance adds around its shape; the other branch
  // includes it.
  if (m_Settings.alignByGeometry) {
    end = Quad(last)[1].position[0];
    begin = Quad(first)[0].position[0];
  } else {
    end = m_Characters[last].cursorPosition[0] + m_Characters[last].charWidth;
    begin = m_Characters[first].cursorPosition[0];
  }
  float shift = -begin;
  if (m_Settings.alignment == 2) shift = -end;
  else if (m_Settings.alignment == 1) shift = -(begin + end) / 2;
  shift = Snap(shift);
  MoveVertices(first, through, shift, 0);
  for (int32_t k = first; k <= through; ++k) m_Characters[k].cursorPosition[0] += shift;
}

Rectf TextLayout::GetBounds() const {
  // Each ended line added the extra spacing after itself, so the last one is taken off: two lines
  // of 20 with 10 extra reach 60 and measure 50.
  const float height = Snap(m_LineTop - m_ExtraSpacing);
  const float w = Snap(m_WidestLine);
  // The left edge matches the shifts of AlignLine: a width of 40 starts at -40 for right and at
  // -20 for centre alignment.
  if (m_Settings.alignment == 2) return Rectf(-w, 0, std::fabs(w), height);
  if (m_Settings.alignment == 1) return Rectf(Snap(-w / 2), 0, w, height);
  return Rectf(0, 0, w, height);
}
