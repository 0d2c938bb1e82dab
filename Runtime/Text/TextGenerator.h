#pragma once
// The native side of a script TextGenerator: one call lays a text out in a rectangle (best-fit sizing,
// overflow, anchoring about a pivot) and fills the vertex, character and line lists scripts read, y up.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Text/UIVertex.h"

class Font;

struct NativeTextGenerator {
  dynamic_array<UIVertex> vertices{kMemFont};
  dynamic_array<UICharInfo> characters{kMemFont};
  dynamic_array<UILineInfo> lines{kMemFont};
  bool valid = false;
  float rectExtents[2] = {0, 0};
  int32_t vertexCount = 0;
};

// The arguments in the order of the script call. Overflow: horizontal 0 wrap, 1 overflow; vertical 0
// truncate, 1 overflow. The anchor is a TextAnchor 0-8. False when the text did not fit (the lists are
// still filled and the generator valid); nothing happens without a font.
bool PopulateTextGenerator(NativeTextGenerator& generator, const char* utf8, size_t utf8Length, Font* font,
                           const ColorRGBAf& color, int32_t fontSize, float scaleFactor, float lineSpacing,
                           uint32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
                           int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                           float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds,
                           bool alignByGeometry);
