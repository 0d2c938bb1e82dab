#pragma once
// The records laid-out text shares with the canvas and with scripts: one vertex of a text or UI quad, a
// character's cursor position and width, and a line's start, height and top. Their fields are in the order
// the managed structs and the canvas vertex buffers put them, so arrays of them are copied as they are.
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"

struct UIVertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, -1};
  ColorRGBA32 color{255, 255, 255, 255};
  float uv0[2] = {0, 0};
  float uv1[2] = {0, 0};
  float tangent[4] = {1, 0, 0, -1};
};
static_assert(sizeof(UIVertex) == 60, "the canvas vertex format is 60 bytes");

struct UICharInfo {
  float cursorPosition[2] = {0, 0};
  float charWidth = 0;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo {
  int32_t startCharIndex = 0;
  int32_t height = 0;
  float topY = 0;
};
static_assert(sizeof(UILineInfo) == 12);
