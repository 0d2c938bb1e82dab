#pragma once
// The input event the immediate-mode GUI works on. The platform input glue builds events on the stack,
// the GUI event queue keeps copies, and the GUI copies them out again, so every copy owns its own text.
// Only the parts the queue and the copies rely on are laid out here; the rest of an event's meaning
// belongs to the GUI.
#include <cstdint>

// Type words the event queue looks at.
enum : uint64_t {
  kInputEventTypeMouseDown = 0,
  kInputEventTypeMouseUp = 1,
  kInputEventTypeMouseMove = 2,
  kInputEventTypeMouseDrag = 3,
  kInputEventTypeNone = 11,  // a freshly initialised record that carries no event; never queued
};

struct InputEvent {
  uint64_t type;        // first in the record
  int32_t targetIndex;  // the GUI keeps one current event per index 0 to 7
  char* text;           // owned, zero-terminated; null when the event carries no text
  // Mouse events: the position in screen pixels (origin top-left), the movement since the last event,
  // the button (0 left, 1 right), the pressure and the click count; all 0 after construction.
  float mousePosition[2] = {0.0f, 0.0f};
  float delta[2] = {0.0f, 0.0f};
  int32_t button = 0;
  float pressure = 0.0f;
  int32_t clickCount = 0;

  explicit InputEvent(int32_t target);
  InputEvent(const InputEvent& other);
  InputEvent& operator=(const InputEvent& other);
  ~InputEvent();
};
