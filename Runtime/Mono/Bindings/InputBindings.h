#pragma once
// The natives behind the managed Input, registered by InputBindings.inc: keys, mouse buttons, the
// virtual axes and buttons of the input manager, touches, acceleration and the text-composition state.
// Key and button numbers are checked here and bad ones raised into the calling script. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct Vector2f;
struct Vector3f;
struct TouchRecord;

// Key 0 is no key: false. Codes outside 1..569 raise System.ArgumentException "Invalid KeyCode enum.".
bool Input_CUSTOM_GetKeyInt(int32_t key);
bool Input_CUSTOM_GetKeyDownInt(int32_t key);
float Input_CUSTOM_GetAxis(ScriptingStringPtr axisName);
float Input_CUSTOM_GetAxisRaw(ScriptingStringPtr axisName);
bool Input_CUSTOM_GetButton(ScriptingStringPtr buttonName);
bool Input_CUSTOM_GetButtonDown(ScriptingStringPtr buttonName);
ScriptingArrayPtr Input_CUSTOM_GetJoystickNames();
// Buttons outside 0..6 raise System.ArgumentException "Invalid mouse button index.".
bool Input_CUSTOM_GetMouseButton(int32_t button);
bool Input_CUSTOM_GetMouseButtonDown(int32_t button);
bool Input_CUSTOM_GetMouseButtonUp(int32_t button);
void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f* out);
void Input_CUSTOM_INTERNAL_get_mouseScrollDelta(Vector2f* out);
bool Input_Get_Custom_PropMousePresent();
bool Input_Get_Custom_PropSimulateMouseWithTouches();
void Input_Set_Custom_PropSimulateMouseWithTouches(bool value);
void Input_CUSTOM_INTERNAL_get_acceleration(Vector3f* out);
// An index outside this frame's touches raises System.ArgumentException "Index out of bounds.".
void Input_CUSTOM_INTERNAL_CALL_GetTouch(int32_t index, TouchRecord* out);
int32_t Input_Get_Custom_PropTouchCount();
bool Input_Get_Custom_PropMultiTouchEnabled();
void Input_Set_Custom_PropMultiTouchEnabled(bool value);
void Input_Set_Custom_PropImeCompositionMode(int32_t mode);
ScriptingStringPtr Input_Get_Custom_PropCompositionString();
void Input_CUSTOM_INTERNAL_set_compositionCursorPos(const Vector2f* position);
