#include "Runtime/IMGUI/InputEvent.h"

#include <cstring>

namespace {
// A new buffer of length + 1 from the global array new; null stays null.
char* DuplicateText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = new char[size];
  // The engine's global new reports and returns null instead of throwing.
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}
}  // namespace

InputEvent::InputEvent(int32_t target)
    : type(kInputEventTypeNone),
      mousePosition(0, 0),
      delta(0, 0),
      button(0),
      modifiers(0),
      pressure(0),
      clickCount(0),
      character(0),
      keyCode(0),
      targetIndex(target),
      text(nullptr) {}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type),
      mousePosition(other.mousePosition),
      delta(other.delta),
      button(other.button),
      modifiers(other.modifiers),
      pressure(other.pressure),
      clickCount(other.clickCount),
      character(other.character),
      keyCode(other.keyCode),
      targetIndex(other.targetIndex),
      text(DuplicateText(other.text)) {}

InputEvent& InputEvent::operator=(const InputEvent& other) {
  // Duplicate before freeing: assigning a record to itself must not read the buffer it just freed.
  char* copy = DuplicateText(other.text);
  delete[] text;
  type = other.type;
  mousePosition = other.mousePosition;
  delta = other.delta;
  button = other.button;
  modifiers = other.modifiers;
  pressure = other.pressure;
  clickCount = other.clickCount;
  character = other.character;
  keyCode = other.keyCode;
  targetIndex = other.targetIndex;
  text = copy;
  return *this;
}

InputEvent::~InputEvent() { delete[] text; }
