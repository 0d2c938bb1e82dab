#pragma once
// The input event the immediate-mode GUI works on. The platform input glue builds events on the stack,
// the GUI event queue keeps copies, and the GUI copies them out again, so every copy owns its own text.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

// Event types, as the GUI and scripts number them.
enum : uint64_t {
  kInputEventMouseDown = 0,
  kInputEventMouseUp = 1,
  kInputEventMouseMove = 2,
  kInputEventMouseDrag = 3,
  kInputEventKeyDown = 4,
  kInputEventScrollWheel = 6,
  kInputEventRepaint = 7,
  kInputEventLayout = 8,
  kInputEventTypeNone = 11,  // a freshly initialised record that carries no event; never queued
  kInputEventUsed = 12,
};

// Modifier bits.
enum : int32_t { kInputEventShift = 1, kInputEventControl = 2, kInputEventAlt = 4, kInputEventCommand = 8 };

struct InputEvent {
  uint64_t type;           // first in the record
  Vector2f mousePosition;  // GUI pixels, y growing downwards
  Vector2f delta;
  int32_t button;
  int32_t modifiers;
  float pressure;
  int32_t clickCount;
  uint16_t character;  // UTF-16 code unit
  uint16_t keyCode;
  int32_t targetIndex;  // the display; the GUI keeps one current event per index 0 to 7
  char* text;           // the command name: owned, zero-terminated; null when the event carries none

  explicit InputEvent(int32_t target);
  InputEvent(const InputEvent& other);
  InputEvent& operator=(const InputEvent& other);
  ~InputEvent();
};
