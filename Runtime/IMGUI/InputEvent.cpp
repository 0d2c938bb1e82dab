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

InputEvent::InputEvent(int32_t target) : type(kInputEventTypeNone), targetIndex(target), text(nullptr) {}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type),
      targetIndex(other.targetIndex),
      text(DuplicateText(other.text)),
      mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]},
      button(other.button),
      pressure(other.pressure),
      clickCount(other.clickCount) {}

InputEvent& InputEvent::operator=(const InputEvent& other) {
  // Duplicate before freeing: assigning a record to itself must not read the buffer it just freed.
  char* copy = DuplicateText(other.text);
  delete[] text;
  type = other.type;
  targetIndex = other.targetIndex;
  text = copy;
  mousePosition[0] = other.mousePosition[0];
  mousePosition[1] = other.mousePosition[1];
  delta[0] = other.delta[0];
  delta[1] = other.delta[1];
  button = other.button;
  pressure = other.pressure;
  clickCount = other.clickCount;
  return *this;
}

InputEvent::~InputEvent() { delete[] text; }
