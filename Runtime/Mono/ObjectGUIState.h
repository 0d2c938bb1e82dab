#pragma once
// What one OnGUI method remembers of its controls between the events of a frame, so that a control asking
// with the same hint in the same order keeps its ID from the layout pass to the event pass, and where the
// keyboard-focus walk stands. Each behaviour with OnGUI owns one (made on its first GUI pass), and so does
// each GUI window. The GUI module fills it; the behaviour only keeps it. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Rect.h"

struct GUIControlIDEntry {
  int32_t hint;
  int32_t id;
  uint8_t focusable;
  uint8_t padding[3];
  Rectf rect;  // (-1, -1, -1, -1) until a control stores its rectangle
};
static_assert(sizeof(GUIControlIDEntry) == 28);

struct ObjectGUIState {
  // 1 looking for the focused control, 2 found it, 3 recorded its successor.
  int32_t navigationStage = 1;
  // Focusable IDs seen in the pass; -1 for none.
  int32_t firstFocusable = -1;
  int32_t lastFocusable = -1;
  int32_t beforeFocused = -1;
  int32_t afterFocused = -1;
  bool hasKeyboardControl = false;
  std::vector<GUIControlIDEntry> ids;
  // Index of the next entry to match.
  size_t cursor = 0;

  // Ready for a new pass: the remembered IDs stay, the walk starts over.
  void BeginOnGUI() {
    cursor = 0;
    firstFocusable = lastFocusable = beforeFocused = afterFocused = -1;
    hasKeyboardControl = false;
    navigationStage = 1;
  }
};
