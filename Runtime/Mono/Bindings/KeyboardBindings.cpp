/*
 * Connects a managed keyboard handle to a native OnScreenKeyboard record whose pointer sits in the
 * handle's native field. The constructor helper stores the record and Destroy takes it out, both
 * by atomic exchange, so one caller alone receives a given pointer and deletes it. The accessors
 * in between look the record up afresh on each call and keep no pointer, which is what lets them
 * answer quietly once the field is empty.
 */
#include "Runtime/Mono/Bindings/KeyboardBindings.h"

#include <string>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/KeptStrings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Settings/OnScreenKeyboard.h"

namespace {

ScriptingHandleObject* HandleOf(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingHandleObject*>(object); }

// Gives null both for a null handle and for a handle whose record is gone, so callers need a
// single test.
OnScreenKeyboard* KeyboardOf(ScriptingObjectPtr self) {
  return self != nullptr ? static_cast<OnScreenKeyboard*>(HandleOf(self)->nativeHandle) : nullptr;
}

std::string Utf8(ScriptingStringPtr text) {
  if (text == nullptr) return std::string();
  const EngineString converted = ScriptingStringToStdString(text);
  return std::string(converted.c_str(), converted.size());
}

// One kept string serves the text of whichever keyboard is asked. Reading two keyboards with
// different texts in turn still gives the right text, but makes a new managed string each time.
ScriptingStringPtr TextString(const std::string& text) {
  static KeptString last;
  return last.For(text);
}

}  // namespace

void TouchScreenKeyboard_CUSTOM_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                             const TouchScreenKeyboardArguments* arguments,
                                                                             ScriptingStringPtr text,
                                                                             ScriptingStringPtr placeholder) {
  // Raised before the allocation, so a null handle leaves no record without an owner.
  if (self == nullptr) RaiseNullExceptionObject(self);
  // The arguments arrive as 32-bit words; a nonzero word counts as true.
  auto* keyboard = new OnScreenKeyboard(Utf8(text), static_cast<int>(arguments->keyboardType),
                                        arguments->autocorrection != 0, arguments->multiline != 0,
                                        arguments->secure != 0, arguments->alert != 0, Utf8(placeholder));
  // A handle constructed twice lets its first record go.
  delete static_cast<OnScreenKeyboard*>(__atomic_exchange_n(&HandleOf(self)->nativeHandle, keyboard, __ATOMIC_ACQ_REL));
}

// The field is emptied before the record goes, so a second Destroy, or a read after it, finds nothing.
// The platform's keyboard is not touched: this may run on the finalizer's thread.
void TouchScreenKeyboard_CUSTOM_Destroy(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  // The exchange returns the old pointer and empties the field in one step, so two racing calls
  // cannot both delete the record. Deleting null is harmless, which covers a handle already
  // emptied.
  delete static_cast<OnScreenKeyboard*>(__atomic_exchange_n(&HandleOf(self)->nativeHandle, nullptr, __ATOMIC_ACQ_REL));
}

ScriptingStringPtr TouchScreenKeyboard_Get_Custom_PropText(ScriptingObjectPtr self) {
  const OnScreenKeyboard* keyboard = KeyboardOf(self);
  return TextString(keyboard != nullptr ? keyboard->GetText() : std::string());
}

void TouchScreenKeyboard_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text) {
  if (OnScreenKeyboard* keyboard = KeyboardOf(self)) keyboard->SetText(Utf8(text));
}

// Takes no handle: the setting is static and applies to the keyboard class as a whole, not to one
// record.
void TouchScreenKeyboard_Set_Custom_PropHideInput(bool hidden) { OnScreenKeyboard::SetInputHidden(hidden); }

bool TouchScreenKeyboard_Get_Custom_PropActive(ScriptingObjectPtr self) {
  const OnScreenKeyboard* keyboard = KeyboardOf(self);
  return keyboard != nullptr && keyboard->IsActive();
}

void TouchScreenKeyboard_Set_Custom_PropActive(ScriptingObjectPtr self, bool active) {
  if (OnScreenKeyboard* keyboard = KeyboardOf(self)) keyboard->SetActive(active);
}

// After Destroy a handle reads as neither active nor done, so script code that waits for done
// alone would not see it on such a handle.
bool TouchScreenKeyboard_Get_Custom_PropDone(ScriptingObjectPtr self) {
  const OnScreenKeyboard* keyboard = KeyboardOf(self);
  return keyboard != nullptr && keyboard->IsDone();
}

bool TouchScreenKeyboard_Get_Custom_PropWasCanceled(ScriptingObjectPtr self) {
  const OnScreenKeyboard* keyboard = KeyboardOf(self);
  return keyboard != nullptr && keyboard->WasCanceled();
}

namespace {

const InternalCallEntry kKeyboardCalls[] = {
#include "Runtime/Mono/Bindings/KeyboardBindings.inc"
};
const InternalCallRegistrationUnit gKeyboardCalls(kKeyboardCalls);

}  // namespace
