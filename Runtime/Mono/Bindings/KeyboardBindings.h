#pragma once
// The natives behind the managed TouchScreenKeyboard, registered by KeyboardBindings.inc: each handle
// keeps its OnScreenKeyboard in its native-pointer field. Without a native keyboard the reads answer ""
// or false and the writes do nothing. Main thread, except Destroy, which the finalizer's thread may run.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// The managed argument record: the keyboard type, then autocorrection, multiline, secure and alert as
// 1 or 0.
struct TouchScreenKeyboardArguments {
  uint32_t keyboardType;
  uint32_t autocorrection;
  uint32_t multiline;
  uint32_t secure;
  uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboardArguments) == 20, "five words");

void TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                             const TouchScreenKeyboardArguments* arguments,
                                                                             ScriptingStringPtr text,
                                                                             ScriptingStringPtr placeholder);
void TouchScreenKeyboard_CUSTOM_Destroy(ScriptingObjectPtr self);
ScriptingStringPtr TouchScreenKeyboard_Get_Custom_PropText(ScriptingObjectPtr self);
void TouchScreenKeyboard_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text);
void TouchScreenKeyboard_Set_Custom_PropHideInput(bool hidden);
bool TouchScreenKeyboard_Get_Custom_PropActive(ScriptingObjectPtr self);
void TouchScreenKeyboard_Set_Custom_PropActive(ScriptingObjectPtr self, bool active);
bool TouchScreenKeyboard_Get_Custom_PropDone(ScriptingObjectPtr self);
bool TouchScreenKeyboard_Get_Custom_PropWasCanceled(ScriptingObjectPtr self);
