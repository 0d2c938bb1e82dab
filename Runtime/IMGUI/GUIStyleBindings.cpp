/*
 * Connects managed style and rectangle-offset objects to native records, one allocated by each
 * Init and freed by the matching Cleanup. The record's address lives in the managed object's
 * handle field, and allocation and release use the same memory label.
 */
#include "Runtime/IMGUI/GUIStyleBindings.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/Fields/ScriptFieldValues.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace {
// Returns a reference, so the same helper reads and writes the field.
void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }
}  // namespace

void RectOffset_CUSTOM_Init(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  HandleField(self) = NewObjectWithLabel<RectOffset>(kMemDefault, __FILE__, __LINE__);
}

void RectOffset_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  // Init raises an exception for a null object, while clean-up ignores one.
  if (self == nullptr) return;
  auto* offsets = static_cast<RectOffset*>(HandleField(self));
  // Cleared before the record is freed, so the managed object never holds a dead address.
  HandleField(self) = nullptr;
  DeleteObjectWithLabel(offsets, kMemDefault);
}

void GUIStyle_CUSTOM_Init(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  HandleField(self) = NewObjectWithLabel<GUIStyle>(kMemDefault, __FILE__, __LINE__, MakeDefaultScriptGUIStyle());
}

void GUIStyle_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* style = static_cast<GUIStyle*>(HandleField(self));
  HandleField(self) = nullptr;
  DeleteObjectWithLabel(style, kMemDefault);
}

namespace {

const InternalCallEntry kGUIStyleCalls[] = {
#include "Runtime/IMGUI/GUIStyleBindings.inc"
};
const InternalCallRegistrationUnit gGUIStyleCalls(kGUIStyleCalls);

}  // namespace
