#pragma once
// The displays cameras can target. The platform layer reports them through its hooks; a process without
// one (tests, tools) has one display, the screen, with the screen manager's size, and only display 0 is
// ever active.
#include <cstdint>

struct DisplayInfo {
  int32_t renderingWidth;
  int32_t renderingHeight;
};

struct DisplayHooks {
  int32_t (*count)();
  // False for an index that names no display.
  bool (*info)(int32_t display, DisplayInfo& out);
};
// Null functions (or the empty record) bring back the one-screen answers.
void SetDisplayHooks(const DisplayHooks& hooks);

int32_t GetDisplayCount();
bool GetDisplayInfo(int32_t display, DisplayInfo& out);
bool IsDisplayActive(int32_t display);
