/*
 * Lays out a text with TextLayout and converts the result into the lists of a generator. With best
 * fit, the layout is repeated in a binary search over the font size, and the last pass is the one
 * kept. The layout works with y down and lines aligned about x = 0; the closing steps add the
 * anchor and pivot offset and flip y for vertices, characters and lines alike.
 */
#include "Runtime/Text/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Utilities/UnicodeConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace {

constexpr int32_t kMaxSize = Font::kMaxOverrideSize;

}  // namespace

bool PopulateTextGenerator(NativeTextGenerator& generator, const char* utf8, size_t utf8Length, Font* font,
                           const ColorRGBAf& color, int32_t fontSize, float scaleFactor, float lineSpacing,
                           uint32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                           int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                           float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                           bool alignByGeometry) {
  // Cleared first, so the return for a missing font leaves the record invalid even if its lists
  // hold an earlier result.
  generator.valid = false;
  if (font == nullptr) return false;

  dynamic_array<uint16_t> text(kMemTempAlloc);
  // One unit per byte is always enough: a 3-byte sequence becomes one UTF-16 unit and a 4-byte one
  // becomes two.
  text.resize_uninitialized(utf8Length);
  int length = 0;
  if (utf8Length > 0) ConvertUTF8toUTF16(utf8, utf8Length, text.data(), length);

  // Anchor 5 gives column 5 % 3 = 2 (right) and, further down, row 5 / 3 = 1 (middle). A value
  // outside 0-8 is laid out as column 0 and gets no offset.
  const int32_t column = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;
  // The small margin keeps text that fills the extents exactly from being rejected over float
  // rounding.
  float width = extentsX * scaleFactor + 0.0001f;
  float height = extentsY * scaleFactor + 0.0001f;
  if (verticalOverflow == 1) height = std::numeric_limits<float>::max();
  if (horizontalOverflow == 1) width = std::numeric_limits<float>::max();

  // When both directions overflow there is no limit to fit to, so the search is skipped.
  const bool fitting = bestFit && !(verticalOverflow == 1 && horizontalOverflow == 1);
  int32_t low = std::min(FloorToInt(double{static_cast<float>(minSize) * scaleFactor}), kMaxSize);
  int32_t high =
      std::min(FloorToInt(double{static_cast<float>(std::max(minSize, maxSize)) * scaleFactor}), kMaxSize);
  const int32_t start = std::min(FloorToInt(double{static_cast<float>(fontSize) * scaleFactor}), kMaxSize);
  int32_t size = fitting ? std::max(low, std::min(start, high)) : start;

  TextLayoutSettings settings;
  settings.text = text.data();
  settings.length = length;
  settings.font = font;
  settings.color = ColorRGBA32::FromPacked(ConvertColorToRGBA32(color));
  settings.baseSize = start;
  settings.extentsWidth = width;
  settings.extentsHeight = height;
  settings.richText = richText;
  settings.pixelSnap = true;
  settings.style = style;
  settings.scaleFactor = scaleFactor;
  settings.lineSpacing = lineSpacing;
  settings.renderScale = 1;
  settings.alignment = column;
  settings.tabSize = 4;
  settings.generateOutOfBounds = generateOutOfBounds;
  settings.alignByGeometry = alignByGeometry;

  dynamic_array<UIVertex>& vertices = generator.vertices;
  // Room for four vertices per possible character and four for the end position; Prepare works its
  // character count back from this size.
  const size_t vertexRoom = 4 * utf8Length + 4;
  // Each pass lays out in a layout of its own; the kept one is the last.
  std::optional<TextLayout> layout;
  bool result = false;
  for (;;) {
    vertices.resize_initialized(vertexRoom, UIVertex());
    settings.sizeRatio = start != 0 ? static_cast<float>(size) / static_cast<float>(start) : 1.0f;
    layout.emplace(settings, vertices);
    result = layout->Prepare() && layout->Run();
    if (!fitting || low >= high) break;
    // Between 10 and 20 with a start of 14: 14 fits, so 17 is tried; it fails, so 15 and then 16
    // are tried. Once low and high meet, one more pass at that size ends the loop. Rounding the
    // middle up makes the range shrink even when high is low + 1.
    if (result) low = size;
    else high = size - 1;
    size = low + (high - low + 1) / 2;
  }

  int32_t row = anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
  // A rectangle lower than the current line is anchored at the top, whatever row was asked.
  if (height < layout->GetCurrentLineHeight()) row = 0;
  const Rectf bounds = layout->GetBounds();
  // An overflowing direction was laid out at the largest float, so the measured bounds replace it
  // when updateBounds asks for them.
  const float rectWidth = updateBounds && horizontalOverflow == 1 ? bounds.width : width;
  const float rectHeight = updateBounds && verticalOverflow == 1 ? bounds.height : height;
  float offsetX = 0, offsetY = 0;
  if (anchor >= 0 && anchor <= 8) {
    const float freeHeight = rectHeight - bounds.height;
    offsetX = RoundHalfUp(column == 0 ? 0 : column == 1 ? rectWidth / 2 : rectWidth);
    offsetY = RoundHalfUp(row == 0 ? 0 : row == 1 ? freeHeight / 2 : freeHeight);
    // Column 1 in a width of 100 with pivot 0.5 gives 50 - 50 = 0: centred lines already lie about
    // x = 0.
    offsetX -= pivotX * rectWidth;
    offsetY -= (1 - pivotY) * rectHeight;
  }

  const int32_t written = layout->GetPositionCount() * 4;
  // Drops the unused room, leaving four vertices for each written position.
  vertices.resize_initialized(static_cast<size_t>(written));
  for (UIVertex& v : vertices) {
    v.position[0] += offsetX;
    v.position[1] = -(v.position[1] + offsetY);
  }
  const dynamic_array<UICharInfo>& characters = layout->GetCharacters();
  generator.characters.resize_uninitialized(characters.size());
  for (size_t i = 0; i < characters.size(); ++i) {
    UICharInfo& out = generator.characters[i];
    out.cursorPosition[0] = characters[i].cursorPosition[0] + offsetX;
    out.cursorPosition[1] = -(characters[i].cursorPosition[1] + offsetY);
    out.charWidth = characters[i].charWidth;
  }
  const dynamic_array<UILineInfo>& lines = layout->GetLines();
  generator.lines.resize_uninitialized(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    generator.lines[i] = lines[i];
    generator.lines[i].topY = -(lines[i].topY + offsetY);
  }
  generator.rectExtents[0] = rectWidth;
  generator.rectExtents[1] = rectHeight;
  generator.vertexCount = written;
  generator.valid = true;
  return result;
}
