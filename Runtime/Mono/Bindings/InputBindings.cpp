/*
 * Answers script queries about input by converting managed arguments, checking numbers, and
 * forwarding to the input manager or to the device functions. Mouse buttons have no path of their
 * own: a button number is turned into a key code and read from the same key state as the keyboard.
 * Axis and button names go through one UTF-8 conversion, while vectors and touch records are
 * written through the caller's pointer. Apart from one kept string for the composition text, no
 * state lives here, so a getter reports whatever the manager or device holds at that moment.
 */
#include "Runtime/Mono/Bindings/InputBindings.h"

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/KeptStrings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"

namespace {

// Returns the key unchanged when it is in range. With 569 as the highest code, 569 becomes 568 and
// passes, 570 becomes 569 and raises, and 0 wraps to 4294967295 and raises too, which is why
// callers deal with 0 first.
int32_t CheckedKey(int32_t key) {
  // Unsigned after the shift, so negative codes are outside too.
  if (static_cast<uint32_t>(key) - 1u >= static_cast<uint32_t>(kKeyCodeCount - 1))
    RaiseArgumentException("Invalid KeyCode enum.");
  return key;
}

// The unsigned comparison covers both ends: -1 becomes 4294967295 and raises like 7 does. A valid
// button is an offset from the first mouse key code, so the mouse codes must stay consecutive.
int32_t CheckedButtonKey(int32_t button) {
  if (static_cast<uint32_t>(button) > 6u) RaiseArgumentException("Invalid mouse button index.");
  return kMouseButtonKeyCode0 + button;
}

// A null managed string becomes an empty name instead of an exception. The length is passed
// explicitly, so a zero character inside the text does not cut it short.
std::string Utf8(ScriptingStringPtr text) {
  if (text == nullptr) return std::string();
  const EngineString converted = ScriptingStringToStdString(text);
  return std::string(converted.c_str(), converted.size());
}

}  // namespace

bool Input_CUSTOM_GetKeyInt(int32_t key) {
  // Must come before CheckedKey, which would raise for 0.
  if (key == 0) return false;
  return GetInputManager().GetKey(CheckedKey(key));
}

bool Input_CUSTOM_GetKeyDownInt(int32_t key) {
  if (key == 0) return false;
  return GetInputManager().GetKeyDown(CheckedKey(key));
}

float Input_CUSTOM_GetAxis(ScriptingStringPtr axisName) { return GetInputManager().GetAxis(Utf8(axisName)); }
float Input_CUSTOM_GetAxisRaw(ScriptingStringPtr axisName) { return GetInputManager().GetAxisRaw(Utf8(axisName)); }
bool Input_CUSTOM_GetButton(ScriptingStringPtr buttonName) { return GetInputManager().GetButton(Utf8(buttonName)); }
bool Input_CUSTOM_GetButtonDown(ScriptingStringPtr buttonName) {
  return GetInputManager().GetButtonDown(Utf8(buttonName));
}

ScriptingArrayPtr Input_CUSTOM_GetJoystickNames() {
  std::vector<std::string> names;
  GetJoystickNames(names);
  ScriptingClassPtr stringClass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "String");
  // The array is sized from the finished list, so no joysticks gives an empty array, not null.
  ScriptingArrayPtr array = ScriptingArrayNew(stringClass, sizeof(ScriptingStringPtr), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i)
    ScriptingArrayStoreString(array, static_cast<int>(i), ScriptingStringNewLen(names[i].data(), names[i].size()));
  return array;
}

bool Input_CUSTOM_GetMouseButton(int32_t button) { return GetInputManager().GetKey(CheckedButtonKey(button)); }
bool Input_CUSTOM_GetMouseButtonDown(int32_t button) {
  return GetInputManager().GetKeyDown(CheckedButtonKey(button));
}
bool Input_CUSTOM_GetMouseButtonUp(int32_t button) { return GetInputManager().GetKeyUp(CheckedButtonKey(button)); }

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f* out) {
  // Screen positions have two components; the managed vector has three, so z is set to 0.
  const InputManager& input = GetInputManager();
  *out = Vector3f(input.mousePosition.x, input.mousePosition.y, 0.0f);
}

void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* out) {
  const InputManager& input = GetInputManager();
  *out = Vector2f(input.mouseScrollDelta.x, input.mouseScrollDelta.y);
}

bool Input_Get_Custom_PropMousePresent() { return IsMousePresent(); }
bool Input_Get_Custom_PropSimulateMouseWithTouches() { return GetInputManager().simulateMouseWithTouches; }
void Input_Set_Custom_PropSimulateMouseWithTouches(bool value) { GetInputManager().simulateMouseWithTouches = value; }

void Input_CUSTOM_INTERNAL_get_acceleration(Vector3f* out) {
  const AccelerationSample sample = GetAcceleration();
  *out = Vector3f(sample.x, sample.y, sample.z);
}

void Input_CUSTOM_INTERNAL_CALL_GetTouch(int32_t index, TouchRecord* out) {
  if (index < 0 || index >= GetTouchCount()) RaiseArgumentException("Index out of bounds.");
  // Filled locally first, so the caller's record stays unwritten when the read fails.
  TouchRecord touch;
  if (!GetTouch(index, touch)) RaiseOrvexException("Internal error.");
  *out = touch;
}

int32_t Input_Get_Custom_PropTouchCount() { return GetTouchCount(); }
bool Input_Get_Custom_PropMultiTouchEnabled() { return IsMultiTouchEnabled(); }
void Input_Set_Custom_PropMultiTouchEnabled(bool value) { SetMultiTouchEnabled(value); }
void Input_Set_Custom_PropImeCompositionMode(int32_t mode) { GetInputManager().imeCompositionMode = mode; }

ScriptingStringPtr Input_Get_Custom_PropCompositionString() {
  // Belongs to this getter alone. KeptString remembers a single text, so sharing it with another
  // getter would make differing texts replace each other on each read.
  static KeptString last;
  return last.For(GetInputManager().compositionString);
}

void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f* position) {
  GetInputManager().compositionCursorPos = {position->x, position->y};
}

namespace {

const InternalCallEntry kInputCalls[] = {
#include "Runtime/Mono/Bindings/InputBindings.inc"
};
// Constructed during static initialisation, so no function here has to be called to register the
// table.
const InternalCallRegistrationUnit gInputCalls(kInputCalls);

}  // namespace
