#include "Runtime/IMGUI/IMGUIBindings.h"

#include <string>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/Settings/InputManager.h"

namespace {

// The engine's copy buffer: scripts copy and paste through it, never through a system pasteboard.
std::string& CopyBuffer() {
  static std::string buffer;
  return buffer;
}

RectOffset& GetRef(ScriptingObjectPtr self) {
  void* native = self != nullptr ? reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle : nullptr;
  if (native == nullptr) RaiseNullException("GetRef");
  return *static_cast<RectOffset*>(native);
}

GUIState& State() { return GetCurrentGUIState(); }

}  // namespace

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint() { return State().pixelsPerPoint; }

int32_t GUIUtility_CUSTOM_GetControlID(int32_t hint, int32_t focusType) {
  return State().GetControlID(hint, focusType, nullptr);
}

int32_t GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect) {
  return State().GetControlID(hint, focusType, rect);
}

int32_t GUIUtility_CUSTOM_Internal_GetHotControl() { return GetGUIControlIDState().hotControl; }
void GUIUtility_CUSTOM_Internal_SetHotControl(int32_t value) { GetGUIControlIDState().hotControl = value; }
int32_t GUIUtility_Get_Custom_PropKeyboardControl() { return State().keyboardControl; }
void GUIUtility_Set_Custom_PropKeyboardControl(int32_t value) { State().keyboardControl = value; }

ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer() { return ScriptingStringNew(CopyBuffer().c_str()); }

void GUIUtility_Set_Custom_PropSystemCopyBuffer(ScriptingStringPtr value) {
  CopyBuffer() = value != nullptr ? ScriptingStringToStdString(value).c_str() : "";
}

void GUIUtility_CUSTOM_Internal_ExitGUI() {}
int32_t GUIUtility_CUSTOM_Internal_GetGUIDepth() { return State().onGUIDepth; }
bool GUIUtility_Get_Custom_PropMouseUsed() { return State().mouseUsed != 0; }
void GUIUtility_Set_Custom_PropMouseUsed(bool value) { State().mouseUsed = value ? 1 : 0; }

void GUIUtility_Set_Custom_PropTextFieldInput(bool value) {
  if (InputManager* input = GetInputManagerPtr()) input->textFieldInput = value;
}

void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset,
                                       const Vector2f* renderOffset, bool resetOffset) {
  GUIState& state = State();
  state.GetClipState().Push(state.GetEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset);
}

void GUIClip_CUSTOM_Pop() {
  GUIState& state = State();
  state.GetClipState().Pop(state.GetEvent());
}

void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* point) { *point = State().GetClipState().Unclip(*point); }
void GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix(Matrix4x4f* matrix) { *matrix = State().GetClipState().GetMatrix(); }

void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix) {
  GUIState& state = State();
  state.GetClipState().SetMatrix(state.GetEvent(), *matrix);
}

int32_t RectOffset_Get_Custom_PropLeft(ScriptingObjectPtr self) { return GetRef(self).left; }
void RectOffset_Set_Custom_PropLeft(ScriptingObjectPtr self, int32_t value) { GetRef(self).left = value; }
int32_t RectOffset_Get_Custom_PropRight(ScriptingObjectPtr self) { return GetRef(self).right; }
void RectOffset_Set_Custom_PropRight(ScriptingObjectPtr self, int32_t value) { GetRef(self).right = value; }
int32_t RectOffset_Get_Custom_PropTop(ScriptingObjectPtr self) { return GetRef(self).top; }
void RectOffset_Set_Custom_PropTop(ScriptingObjectPtr self, int32_t value) { GetRef(self).top = value; }
int32_t RectOffset_Get_Custom_PropBottom(ScriptingObjectPtr self) { return GetRef(self).bottom; }
void RectOffset_Set_Custom_PropBottom(ScriptingObjectPtr self, int32_t value) { GetRef(self).bottom = value; }

int32_t RectOffset_Get_Custom_PropHorizontal(ScriptingObjectPtr self) {
  const RectOffset& offsets = GetRef(self);
  return offsets.left + offsets.right;
}

int32_t RectOffset_Get_Custom_PropVertical(ScriptingObjectPtr self) {
  const RectOffset& offsets = GetRef(self);
  return offsets.top + offsets.bottom;
}

void RectOffset_CUSTOM_INTERNAL_CALL_Add(ScriptingObjectPtr self, const Rectf* rect, Rectf* out) {
  const RectOffset& o = GetRef(self);
  const float left = static_cast<float>(o.left), right = static_cast<float>(o.right);
  const float top = static_cast<float>(o.top), bottom = static_cast<float>(o.bottom);
  *out = Rectf(rect->x - left, rect->y - top, rect->width + left + right, rect->height + top + bottom);
}

void RectOffset_CUSTOM_INTERNAL_CALL_Remove(ScriptingObjectPtr self, const Rectf* rect, Rectf* out) {
  const RectOffset& o = GetRef(self);
  const float left = static_cast<float>(o.left), right = static_cast<float>(o.right);
  const float top = static_cast<float>(o.top), bottom = static_cast<float>(o.bottom);
  *out = Rectf(rect->x + left, rect->y + top, rect->width - left - right, rect->height - top - bottom);
}

namespace {

const InternalCallEntry kIMGUICalls[] = {
#include "Runtime/IMGUI/IMGUIBindings.inc"
};
const InternalCallRegistrationUnit gIMGUICalls(kIMGUICalls);

}  // namespace
