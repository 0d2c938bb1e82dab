#pragma once
// Stands in for the platform glue's display list until that layer reports displays: this platform has
// one display, the screen, and only display 0 is active. Not the platform's list: no external display is
// ever reported.
#include <cstdint>

struct DisplayInfo {
  int32_t renderingWidth;
  int32_t renderingHeight;
};

int32_t GetDisplayCount();
// Display 0 has the screen manager's size (0 x 0 without one); any other index, negative ones included,
// has no record.
bool GetDisplayInfo(int32_t display, DisplayInfo& out);
bool IsDisplayActive(int32_t display);
